#include <gtest/gtest.h>

#include "presentation/theme/tag_colors.h"

namespace kestro {
namespace {

TEST(TagColors, HexToColor) {
    const std::pair<const char*, QRgb> cases[] = {
        {"#10B981", 0xFF10B981},
        {"#6366f1", 0xFF6366F1},
        {"#000000", 0xFF000000},
        // eight digits keep their own alpha
        {"#8010B981", 0x8010B981},
        {"#00FFFFFF", 0x00FFFFFF},
        // short forms are read as the number they are
        {"#FFF", 0x000FFFFF},
        // no "#": decimal, or hexadecimal after "0x"
        {"4294901760", 0xFFFF0000},
        {"0xFF00FF00", 0xFF00FF00},
        // only the first "#" is replaced
        {"#12#456", TagColors::fallback},
        {"red", TagColors::fallback},
        {"", TagColors::fallback},
        // "#" alone becomes "0xFF"
        {"#", 0x000000FFu},
        {"#GGGGGG", TagColors::fallback},
        // surrounding blanks are ignored, inner ones are not
        {" #10B981\n", 0xFF10B981},
        {"#10 B981", TagColors::fallback},
        // more than 64 bits does not parse
        {"#FFFFFFFFFFFFFFFF", TagColors::fallback},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(TagColors::hexToColor(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(TagColors, BackgroundIsTheColourAtFifteenPercent) {
    EXPECT_EQ(TagColors::getBackgroundColor(QStringLiteral("#10B981")), 0x2610B981u);
    EXPECT_EQ(TagColors::getBackgroundColor(QStringLiteral("#8010B981")), 0x2610B981u);
    EXPECT_EQ(TagColors::getBackgroundColor(QStringLiteral("nope")), 0x266366F1u);
}

} // namespace
} // namespace kestro
