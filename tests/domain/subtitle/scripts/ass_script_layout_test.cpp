// The bottom band of a styled ASS script, read from its header.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "domain/subtitle/ass_script_layout.h"

namespace kestro {
namespace {

// Feeds small hand-written ASS headers to AssScriptLayout::parse and checks the play height and
// the list of bottom styles it returns. The tables vary one field at a time, so a failing case
// points at one rule. parse gives no layout at all when no bottom style is left, which is why the
// play height cases also carry a valid style. The last test skips parsing and builds layouts by
// hand to check topFraction, equality and hashing.
const char* const kV4PlusFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding";

// A v4+ style line: font size, ScaleY, outline, alignment and MarginV where the default
// field list has them.
QString v4PlusStyle(const QString& size, const QString& scaleY, const QString& outline,
                    const QString& alignment, const QString& marginV) {
    // The five values go in with one arg call, so a value is never searched for place markers
    // itself. ScaleY is field 13, outline 17, alignment 19 and MarginV 22 of the 23.
    return QStringLiteral("Style: Default,Arial,%1,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
                          "0,0,0,0,100,%2,0,0,1,%3,0,%4,10,10,%5,1")
        .arg(size, scaleY, outline, alignment, marginV);
}

TEST(AssScriptLayoutTest, PlayHeightFollowsTheRendererDefaults) {
    struct Case {
        const char* info;
        double playResY;
    };
    // A usable PlayResY wins; zero counts as not given, so PlayResX 640 then yields 640 * 3 / 4 =
    // 480. The result is rounded down but never below 1: PlayResX 1 gives 0.75, expected as 1.
    // 1280 is the exception to the ratio, with 1024 instead of 960.
    for (const Case& c : std::vector<Case>{
             {"PlayResX: 1280", 1024},
             {"PlayResX: 640", 480},
             {"PlayResX: 1", 1},
             {"PlayResX: 641", 480}, // floor(480.75)
             {"", 288},
             {"PlayResY: 0\nPlayResX: 640", 480},
             {"PlayResY: 720\nPlayResX: 1280", 720},
             {"playresy :  1080 ", 1080},
             {"PlayResY: -5", 288},
             // "inf" and "nan" read as doubles, but are no play height.
             {"PlayResY: inf\nPlayResX: nan", 288},
             {"PlayResY: abc", 288},
         }) {
        const QString text = QStringLiteral("[Script Info]\n%1\n[V4+ Styles]\n%2\n%3")
                                 .arg(QString::fromUtf8(c.info), QString::fromUtf8(kV4PlusFormat),
                                      v4PlusStyle("24", "100", "2", "2", "15"));
        const std::optional<AssScriptLayout> layout = AssScriptLayout::parse(text);
        ASSERT_TRUE(layout.has_value()) << c.info;
        EXPECT_EQ(layout->playResY, c.playResY) << c.info;
        // The fraction is a division by the play height, so a zero or NaN height that slipped
        // through would show up here.
        EXPECT_TRUE(std::isfinite(layout->topFraction(1.0))) << c.info;
    }
}

TEST(AssScriptLayoutTest, ReadsBottomStylesByTheirFields) {
    struct Case {
        QString style;
        std::optional<AssBottomStyle> read;
    };
    // The expected triple is MarginV, line height, outline. The line height is font size times
    // ScaleY in percent: 40 at 50 gives 20. An infinite scale falls back to 100 and leaves 24 as
    // it is, while a negative one gives 0.
    for (const Case& c : std::vector<Case>{
             {v4PlusStyle("24", "100", "2", "2", "15"), AssBottomStyle{15, 24, 2}},
             {v4PlusStyle("40", "50", "0", "1", "0"), AssBottomStyle{0, 20, 0}},
             {v4PlusStyle("24", "100", "2", "3", "15"), AssBottomStyle{15, 24, 2}},
             // Top and middle alignments are no bottom styles; an empty one counts as 2.
             {v4PlusStyle("24", "100", "2", "8", "15"), std::nullopt},
             {v4PlusStyle("24", "100", "2", "5", "15"), std::nullopt},
             {v4PlusStyle("24", "100", "2", "", "15"), AssBottomStyle{15, 24, 2}},
             {v4PlusStyle("24", "100", "2", "x", "15"), AssBottomStyle{15, 24, 2}},
             // An unreadable font size drops the style; a negative one counts as 0.
             {v4PlusStyle("big", "100", "2", "2", "15"), std::nullopt},
             {v4PlusStyle("nan", "100", "2", "2", "15"), std::nullopt},
             {v4PlusStyle("-3", "100", "2", "2", "15"), AssBottomStyle{15, 0, 2}},
             // Negative or unreadable margins, scales and outlines.
             {v4PlusStyle("24", "-10", "-1", "2", "-7"), AssBottomStyle{0, 0, 0}},
             {v4PlusStyle("24", "inf", "inf", "2", "inf"), AssBottomStyle{0, 24, 0}},
             // A short line leaves the later fields absent.
             {QStringLiteral("Style: Short,Arial,30"), AssBottomStyle{0, 30, 0}},
         }) {
        // There is no Format line here, so the fields are found by the default v4+ order.
        const QString text = QStringLiteral("[Script Info]\nPlayResY: 288\n[V4+ Styles]\n") +
                             c.style;
        const std::optional<AssScriptLayout> layout = AssScriptLayout::parse(text);
        // The case's style is the only one in the script, so dropping it leaves no layout.
        if (!c.read) {
            EXPECT_FALSE(layout.has_value()) << c.style.toStdString();
            continue;
        }
        ASSERT_TRUE(layout.has_value()) << c.style.toStdString();
        EXPECT_EQ(layout->bottomStyles, std::vector<AssBottomStyle>{*c.read})
            << c.style.toStdString();
    }
}

TEST(AssScriptLayoutTest, FormatLinesSectionsAndTheEndOfTheHeader) {
    // Each section tests one rule: a Style line under Events is not read, section names match in
    // any letter case and with spaces around them, and PlayResY may follow the styles. Fonts ends
    // the header, so the style named Late must not appear.
    const QString text = QStringLiteral(
        "; a comment\n"
        "[Events]\n"
        "Format: Layer, Start, End, Style, Text\n"
        "Style: Skipped,Arial,99\n"
        "[V4+ Styles]\n"
        "Format: Name, Alignment, Fontsize, MarginV\n"
        "Style: First, 2, 30, 12\n"
        "Style: Top, 8, 30, 12\n"
        "[v4 styles]\n"
        // The header reset the list: the v4 defaults put the font size third, outline
        // eleventh, alignment thirteenth and MarginV sixteenth.
        "Style: Second,Arial,20,0,0,0,0,0,0,1,3,0,1,10,10,25,0,1\n"
        "  [Script Info]  \n"
        "PlayResY: 360\n"
        "[Fonts]\n"
        "[V4+ Styles]\n"
        "Style: Late,Arial,50\n");
    const std::optional<AssScriptLayout> layout = AssScriptLayout::parse(text);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->playResY, 360);
    // Styles keep the order of the script. The first has no Outline field in its Format line,
    // hence 0.
    EXPECT_EQ(layout->bottomStyles,
              (std::vector<AssBottomStyle>{{12, 30, 0}, {25, 20, 3}}));
    EXPECT_EQ(layout->toString(), "AssScriptLayout(PlayResY 360.0, [AssBottomStyle(marginV: "
                                  "12.0, line: 30.0, outline: 0.0), AssBottomStyle(marginV: 25.0, "
                                  "line: 20.0, outline: 3.0)])");

    // The last field keeps the rest of the line, commas included: "10,5" is no font size.
    EXPECT_FALSE(AssScriptLayout::parse(QStringLiteral(
                                            "[V4 Styles+]\nFormat: Name, Alignment, Fontsize\n"
                                            "Style: A, 2, 10,5"))
                     .has_value());
    // Differs from the case above only in the last field, so the comma alone is what drops that
    // style.
    EXPECT_TRUE(AssScriptLayout::parse(QStringLiteral(
                                           "[V4 Styles+]\nFormat: Name, Alignment, Fontsize\n"
                                           "Style: A, 2, 10"))
                    .has_value());
    EXPECT_FALSE(AssScriptLayout::parse(QString()).has_value());
    EXPECT_FALSE(
        AssScriptLayout::parse(QStringLiteral("[Script Info]\nPlayResY: 720\n")).has_value());
}

TEST(AssScriptLayoutTest, TopFractionTakesTheHighestTwoLineBand) {
    const AssScriptLayout one{288, {{15, 24, 2}}};
    // The band is MarginV plus two lines and the outline: 15 + 2 * 24 + 2 = 65. A scale of 2
    // doubles the 50 but not the margin, giving 115.
    EXPECT_DOUBLE_EQ(one.topFraction(1.0), (15 + 50) / 288.0);
    EXPECT_DOUBLE_EQ(one.topFraction(2.0), (15 + 100) / 288.0);
    const AssScriptLayout two{720, {{15, 24, 2}, {100, 10, 0}}};
    // The styles reach 65 and 120; the higher one counts, not the first or the sum.
    EXPECT_DOUBLE_EQ(two.topFraction(1.0), 120 / 720.0);
    EXPECT_DOUBLE_EQ((AssScriptLayout{288, {}}).topFraction(1.0), 0);

    EXPECT_EQ(one, (AssScriptLayout{288, {{15, 24, 2}}}));
    // A repeated style is kept as a second entry, so the lists differ in length.
    EXPECT_NE(one, (AssScriptLayout{288, {{15, 24, 2}, {15, 24, 2}}}));
    EXPECT_EQ(qHash(one), qHash(AssScriptLayout{288, {{15, 24, 2}}}));
    // Shows that the play height takes part in the hash, not only the styles.
    EXPECT_NE(qHash(one), qHash(AssScriptLayout{360, {{15, 24, 2}}}));
}

} // namespace
} // namespace kestro
