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

// Calls `visit` with every trimmed, non-empty line until it answers false. Lines end at "\n",
// "\r" or "\r\n"; the empty stretch between "\r" and "\n" is skipped like every empty line.
template <typename Visit> void forEachLine(QStringView text, Visit&& visit) {
    qsizetype pos = 0;
    const qsizetype size = text.size();
    // Most files have no "\r" at all; then no line needs searching for one.
    const bool hasCarriageReturn = text.contains(u'\r');
    while (pos <= size) {
        qsizetype newline = text.indexOf(u'\n', pos);
        if (newline < 0)
            newline = size;
        QStringView segment = text.sliced(pos, newline - pos);
        for (;;) {
            const qsizetype cr = hasCarriageReturn ? segment.indexOf(u'\r') : -1;
            const QStringView line = trim(cr < 0 ? segment : segment.first(cr));
            if (!line.isEmpty() && !visit(line))
                return;
            if (cr < 0)
                break;
            segment = segment.sliced(cr + 1);
        }
        pos = newline + 1;
    }
}

} // namespace kestro::playlist_lines
