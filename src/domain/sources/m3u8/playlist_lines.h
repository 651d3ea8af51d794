#pragma once

#include <QChar>
#include <QStringView>

namespace kestro::playlist_lines {

// White space as trimming sees it; a byte-order mark counts too, so one in front of the first
// line never hides "#EXTM3U" (QString::trimmed keeps it).
inline bool isBlank(char16_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0xFEFF || QChar::isSpace(c);
}

inline QStringView trim(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// The first "\n" or "\r" at or after `from`, or the size. Whole blocks are tested without a
// branch per unit (the compiler turns that into vector compares), so the text is read once
// for both breaks.
inline qsizetype lineBreak(QStringView text, qsizetype from) {
    constexpr qsizetype kBlock = 16;
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
    for (; i + kBlock <= size; i += kBlock) {
        unsigned found = 0;
        for (qsizetype k = 0; k < kBlock; ++k)
            found |= unsigned(units[i + k] == u'\n') | unsigned(units[i + k] == u'\r');
        if (found)
            break;
    }
    for (; i < size; ++i) {
        if (units[i] == u'\n' || units[i] == u'\r')
            return i;
    }
    return size;
}

// Calls `visit` with every trimmed, non-empty line until it answers false. Lines end at "\n",
// "\r" or "\r\n"; the empty stretch between "\r" and "\n" is skipped like every empty line.
template <typename Visit> void forEachLine(QStringView text, Visit&& visit) {
    const qsizetype size = text.size();
    for (qsizetype pos = 0; pos <= size;) {
        const qsizetype end = lineBreak(text, pos);
        const QStringView line = trim(text.sliced(pos, end - pos));
        if (!line.isEmpty() && !visit(line))
            return;
        pos = end + 1;
    }
}

} // namespace kestro::playlist_lines
