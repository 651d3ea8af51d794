/*
 * Checks the parts of the simplified effects that need no engine. One parameterised suite compares
 * the list of option writes, value by value and in order, for simplifying and for restoring from
 * different engine defaults. Another test takes the drop list apart the way the engine does and
 * runs its patterns over sample ASS events. The last one follows what is known about the filter
 * after a write that was accepted, refused or never answered.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

#include "domain/subtitle/subtitle_effects.h"

using namespace kestro;

namespace {

using Writes = std::vector<EngineOptionWrite>;

// Two patterns separated by a comma; the comma inside {0\,6} is escaped so that it doesn't split
// the second one. The first matches a tag block with move, org, clip, iclip or p1 to p9. The
// second matches an event with \pos and at most six characters outside its tag blocks. It is
// spelled out here, so a change to the list in the code must be repeated on purpose.
const QString kDropList = QStringLiteral(
    R"(\{[^}]*\\(move|org|i?clip|p[1-9]),^(\{[^}]*\})*\{[^}]*\\pos[^}]*\}(\{[^}]*\})*([^{}](\{[^}]*\})*){0\,6}$)");

struct EffectsCase {
    std::optional<QString> engineDefault;
    bool simplify;
    bool wasSimplified;
    Writes writes;
};

// gtest finds this by argument-dependent lookup and uses it to describe a failing parameter in
// place of raw bytes.
void PrintTo(const EffectsCase& c, std::ostream* os) {
    *os << "default " << c.engineDefault.value_or("none").toStdString()
        << (c.simplify ? ", simplify" : "") << (c.wasSimplified ? ", was simplified" : "");
}

class SubtitleEffectsWrites : public ::testing::TestWithParam<EffectsCase> {};

TEST_P(SubtitleEffectsWrites, GivesTheWritesInOrder) {
    const EffectsCase& c = GetParam();
    EXPECT_EQ(subtitleEffectsWrites(c.engineDefault, c.simplify, c.wasSimplified), c.writes);
}

// The order counts: the options that say how to read the list and what is in it come before the
// one that enables the filter, so it never runs with an old list.
const Writes kSimplifyWrites{{"sub-filter-regex-plain", "no"},
                             {"sub-filter-regex", kDropList},
                             {"sub-filter-regex-enable", "yes"},
                             {"sub-ass-override", "strip"}};

// "yes", "scale" and "force" are restored as they are. "no", "strip" and a missing default become
// "scale" instead. The second row writes everything again although effects were already
// simplified: skipping a repeated request isn't this function's job.
INSTANTIATE_TEST_SUITE_P(
    States, SubtitleEffectsWrites,
    ::testing::Values(
        EffectsCase{std::nullopt, true, false, kSimplifyWrites},
        EffectsCase{QStringLiteral("scale"), true, true, kSimplifyWrites},
        EffectsCase{QStringLiteral("yes"), false, true, {{"sub-ass-override", "yes"}}},
        EffectsCase{QStringLiteral("scale"), false, true, {{"sub-ass-override", "scale"}}},
        EffectsCase{QStringLiteral("force"), false, true, {{"sub-ass-override", "force"}}},
        EffectsCase{QStringLiteral("no"), false, true, {{"sub-ass-override", "scale"}}},
        EffectsCase{QStringLiteral("strip"), false, true, {{"sub-ass-override", "scale"}}},
        EffectsCase{std::nullopt, false, true, {{"sub-ass-override", "scale"}}},
        EffectsCase{QStringLiteral("yes"), false, false, {}}));

// The engine splits the list at unescaped commas; each pattern must then drop exactly the
// effect-heavy events.
TEST(SimplifiedAssDropList, PatternsDropEffectsAndKeepDialogue) {
    // Splits at commas with no backslash before them, then unescapes the rest, so {0\,6} reaches
    // the regex as {0,6}.
    QStringList patterns;
    for (const QString& part : kSimplifiedAssDropList.split(QRegularExpression(R"((?<!\\),)")))
        patterns << QString(part).replace(QStringLiteral("\\,"), QStringLiteral(","));
    // Fatal, since an unescaped comma would cut a pattern in half and make the checks below
    // meaningless.
    ASSERT_EQ(patterns.size(), 2);
    const auto dropped = [&](const QString& event) {
        for (const QString& pattern : patterns) {
            if (QRegularExpression(pattern).match(event).hasMatch())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(dropped(R"({\move(0,0,100,100)}Flying)"));
    EXPECT_TRUE(dropped(R"({\an8\clip(0,0,10,10)}Clipped text)"));
    EXPECT_TRUE(dropped(R"({\p1}m 0 0 l 100 0 100 100)"));
    // "EXIT" has 4 visible characters and falls under the limit of six; the positioned line below
    // has 19 and stays.
    EXPECT_TRUE(dropped(R"({\pos(10,10)}EXIT)"));
    EXPECT_FALSE(dropped(R"({\pos(10,10)}A whole spoken line)"));
    // \i1 begins like \iclip, so this guards against a pattern that is too loose about the tag
    // name.
    EXPECT_FALSE(dropped(R"({\i1}Plain dialogue{\i0} goes on)"));
    EXPECT_FALSE(dropped("No tags at all"));
}

} // namespace

namespace {

// Whether the filter may still be on after a "sub-filter-regex-enable" write: only an accepted
// "no" turns it off for sure, and a write libmpv refused changed nothing.
TEST(AssFilterMayBeOnAfter, FollowsTheValueAndTheReply) {
    struct Case {
        bool before;
        int code;
        const char* value;
        bool after;
    };
    // A "yes" gives true even when refused, which errs towards the filter being on. For "no", 0
    // means off, while -4 and -20 leave the earlier answer standing. After -1000, -1001 or an
    // unexpected positive 3 the filter may still be on, even if it was off before.
    for (const Case& c : std::vector<Case>{{false, 0, "yes", true},
                                           {false, -4, "yes", true},
                                           {true, 0, "no", false},
                                           {true, -4, "no", true},
                                           {false, -20, "no", false},
                                           {false, -1000, "no", true},
                                           {false, -1001, "no", true},
                                           {false, 3, "no", true}}) {
        EXPECT_EQ(assFilterMayBeOnAfter(c.before, c.code, c.value), c.after)
            << c.before << " " << c.code << " " << c.value;
    }
}

} // namespace
