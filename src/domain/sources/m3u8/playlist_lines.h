#pragma once

#include <QChar>
#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestro::playlist_lines {

// White space as trimming sees it; a byte-order mark counts too, so one in front of the first
// line never hides "#EXTM3U" (QString::trimmed keeps it).
inline bool isBlank(char16_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    // Unicode has no space past U+3000, where most non-Latin names end (CJK ideographs).
    if (c > 0x3000)
        return c == 0xFEFF;
    return QChar::isSpace(c);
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

// The first of `wanted` in `units` at or after `from`, or `size`. Eight units at a time where
// the target has SSE2 (every x86-64), so that a long stretch costs a few compares.
template <typename... Units>
inline qsizetype findFirst(const char16_t* units, qsizetype from, qsizetype size, Units... wanted) {
    qsizetype i = from;
#if defined(__SSE2__)
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(chunk, _mm_set1_epi16(short(wanted))))), ...);
        if (const int found = _mm_movemask_epi8(hits))
            return i + __builtin_ctz(unsigned(found)) / 2;
    }
#endif
    for (; i < size; ++i) {
        if (((units[i] == wanted) || ...))
            return i;
    }
    return size;
}

// The first "\n" or "\r" at or after `from`, or the size: the text is read once for both.
inline qsizetype lineBreak(QStringView text, qsizetype from) {
    return findFirst(text.utf16(), from, text.size(), u'\n', u'\r');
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
