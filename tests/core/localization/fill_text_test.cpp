#include <gtest/gtest.h>

#include "core/localization/texts.h"

using namespace kestro;

namespace {

TEST(FillTextTest, PutsEveryValueInOnce) {
    struct Case {
        QString pattern;
        QStringList values;
        QString expected;
    };
    const std::vector<Case> cases = {
        // A value holding a placeholder is not rewritten (chained arg() would give "b and b").
        {"%1 and %2", {"%2", "b"}, "%2 and b"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1 · %2% / %3s", {"4", "12", "30"}, "4 · 12% / 30s"},
        {"Scanning %1%", {"40"}, "Scanning 40%"},
        {"%1%2", {"a", "b"}, "ab"},
        {"%1 then %1", {"x"}, "x then x"},
        // Placeholders without a value, and percent signs of the text itself, stay.
        {"%1 of %2", {"x"}, "x of %2"},
        {"100% sure, %0", {"x"}, "100% sure, %0"},
        {"Seek to 0%–90%", {}, "Seek to 0%–90%"},
        {"ends with %", {"x"}, "ends with %"},
        {"", {"x"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillText(c.pattern, c.values), c.expected) << c.pattern.toStdString();
}

} // namespace
