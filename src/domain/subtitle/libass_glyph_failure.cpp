/*
 * Turns an engine log line into a missing-glyph record, or into nothing. The prefix is tested
 * first, then one shared pattern extracts the hexadecimal code point, and the range table drops
 * characters that draw nothing. The functions share no mutable state; the pattern is built on
 * first use and then just read.
 */
#include "domain/subtitle/libass_glyph_failure.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace kestro {

namespace {

// Closed ranges of code points that draw nothing.
constexpr std::array<std::pair<char32_t, char32_t>, 12> kInvisibleRanges = {{
    {0x0000, 0x0020},
    {0x007F, 0x00A0},
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x180B, 0x180F},
    {0x200B, 0x200F},
    {0x2028, 0x202F},
    {0x205F, 0x206F},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
    {0xE0000, 0xE0FFF},
}};

const QRegularExpression& glyphLine() {
    // The first form is fontselect's, the second the font's own lookup.
    static const QRegularExpression pattern(
        QStringLiteral("failed to find any fallback with glyph 0x([0-9A-Fa-f]+)"
                       "|Glyph 0x([0-9A-Fa-f]+) not found in font for"));
    return pattern;
}

} // namespace

// Both values are substituted in one pass, so a "%1" inside the log line stays as it is. Code
// point 0x41 is padded to "U+0041", while 0x1F600 keeps its five digits.
QString LibassGlyphFailure::toString() const {
    return QStringLiteral("U+%1: %2")
        .arg(QString::number(codepoint, 16).toUpper().rightJustified(4, QLatin1Char('0')), message);
}

bool isInvisibleCodepoint(char32_t codepoint) {
    for (const auto& [first, last] : kInvisibleRanges) {
        if (codepoint >= first && codepoint <= last)
            return true;
    }
    return false;
}

std::optional<LibassGlyphFailure> libassGlyphFailure(const QString& prefix, const QString& text) {
    if (!prefix.startsWith(QLatin1String("sub")))
        return std::nullopt;
    const QRegularExpressionMatch match = glyphLine().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A match fills one capture group, depending on the report form, so an empty first group means
    // the digits are in the second.
    const QString digits = match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    // Beyond any code point: a garbled line, not a glyph.
    if (!ok || value > 0x7FFFFFFF)
        return std::nullopt;
    const int codepoint = static_cast<int>(value);
    if (isInvisibleCodepoint(static_cast<char32_t>(codepoint)))
        return std::nullopt;
    return LibassGlyphFailure{codepoint, text.trimmed()};
}

} // namespace kestro
