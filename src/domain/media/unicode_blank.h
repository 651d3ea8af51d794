#pragma once

#include <QString>
#include <QStringView>

namespace kestro {

// The media name rules treat white space as Unicode does (a full-width U+3000 separates words in
// CJK names), while PCRE2 without Unicode properties knows only ASCII white space under \s. The
// rules keep PCRE2 in that mode so that \d and \b stay ASCII, and spell the white space out.

// The members of the white-space class, for use inside a bracket expression: "[" + this + "]".
inline QString unicodeBlankClassMembers() {
    return QStringLiteral(
        "\\s\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
        "\\x{FEFF}");
}

// One white-space character of the class above.
constexpr bool isUnicodeBlank(char16_t c) {
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The text without white space of the class above at either end.
inline QStringView trimUnicodeBlanks(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isUnicodeBlank(text[start].unicode()))
        ++start;
    while (end > start && isUnicodeBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(start, end - start);
}

} // namespace kestro
