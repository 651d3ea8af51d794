// The parser of libass missing-glyph lines: both report forms, the "sub" prefix rule, and the
// invisible code points that are never reported, checked at the edges of every range.
#include <gtest/gtest.h>

#include "domain/subtitle/libass_glyph_failure.h"

namespace kestro {
namespace {

// Feeds lines shaped like libass messages to libassGlyphFailure and checks whether it answers a
// record or nothing. The two builders insert the hex digits exactly as given, so each test
// controls their case and length. A table covers prefixes and malformed lines, a second test
// covers the stored message and its printed form, and the last sweeps the invisible ranges.
QString fallbackLine(const QString& hex) {
    return QStringLiteral("fontselect: failed to find any fallback with glyph 0x%1 for font: "
                          "(sans-serif, 400, 0)")
        .arg(hex);
}

QString fontLine(const QString& hex) {
    return QStringLiteral("Glyph 0x%1 not found in font for (Noto Sans, 400, 0)").arg(hex);
}

TEST(LibassGlyphFailureTest, ReadsTheCodepointOfEitherFormUnderASubPrefix) {
    struct Case {
        const char* prefix;
        QString text;
        std::optional<int> codepoint;
    };
    // The prefix only has to begin with "sub", so "subtitle" passes while "osd/libass" does not.
    // The wording is case-sensitive ("glyph" is refused) but the hex digits are not. Twelve F
    // digits exceed an int and must give nothing, not a truncated number.
    const std::vector<Case> cases = {
        {"sub/ass", fontLine("4E2D"), 0x4E2D},
        {"sub/ass", fallbackLine("10FFFD"), 0x10FFFD},
        {"sub", fallbackLine("e000"), 0xE000}, // lower-case digits
        {"subtitle", fontLine("41"), 0x41},
        {"osd/libass", fontLine("4E2D"), std::nullopt}, // not a subtitle prefix
        {"", fontLine("4E2D"), std::nullopt},
        {"sub/ass", QStringLiteral("glyph 0x4E2D not found in font for x"), std::nullopt},
        {"sub/ass", QStringLiteral("Glyph 0x not found in font for x"), std::nullopt},
        {"sub/ass", QStringLiteral("fontselect: using fallback font"), std::nullopt},
        {"sub/ass", fontLine("FFFFFFFFFFFF"), std::nullopt}, // no code point is that large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 | %2").arg(QString::fromLatin1(c.prefix), c.text).toStdString());
        const auto failure = libassGlyphFailure(QString::fromLatin1(c.prefix), c.text);
        // This has to be an ASSERT: the body below dereferences c.codepoint, which is set only if
        // both sides agree.
        ASSERT_EQ(failure.has_value(), c.codepoint.has_value());
        if (failure) {
            EXPECT_EQ(failure->codepoint, *c.codepoint);
        }
    }
}

TEST(LibassGlyphFailureTest, KeepsTheTrimmedLineAndPrintsTheCodepointAsUPlus) {
    const QString line = fontLine("4E2D");
    const auto failure = libassGlyphFailure(QStringLiteral("sub/ass"), "  " + line + "\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, line);
    EXPECT_EQ(failure->toString(), "U+4E2D: " + line);
    // The number is padded to at least four digits, so 0x41 prints as U+0041, while six digits
    // stay as they are.
    EXPECT_EQ((LibassGlyphFailure{0x41, "m"}).toString(), "U+0041: m");
    EXPECT_EQ((LibassGlyphFailure{0x10FFFD, "m"}).toString(), "U+10FFFD: m");
}

TEST(LibassGlyphFailureTest, NeverReportsInvisibleCodepoints) {
    // Each range of invisible code points with its visible neighbours.
    struct Range {
        int first;
        int last;
    };
    // The ranges must neither touch nor overlap, because the code point on either side of each is
    // expected to be reported.
    const std::vector<Range> invisible = {
        {0x0000, 0x0020}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F},
        {0x180B, 0x180F}, {0x200B, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F},
        {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE0FFF},
    };
    const auto reported = [](int codepoint) {
        return libassGlyphFailure(QStringLiteral("sub/ass"),
                                  fontLine(QString::number(codepoint, 16)))
            .has_value();
    };
    for (const Range& range : invisible) {
        SCOPED_TRACE(QString::number(range.first, 16).toStdString());
        EXPECT_FALSE(reported(range.first));
        EXPECT_FALSE(reported(range.last));
        // The midpoint catches a check that handles only the edges: for 0x7F to 0xA0 it is 0x8F.
        // For a range of one code point it is that same point.
        EXPECT_FALSE(reported((range.first + range.last) / 2));
        // The first range starts at 0, which has no code point below it.
        if (range.first > 0) {
            EXPECT_TRUE(reported(range.first - 1));
        }
        EXPECT_TRUE(reported(range.last + 1));
    }
}

} // namespace
} // namespace kestro
