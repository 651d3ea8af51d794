#include "core/formatting/natural_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestro {

namespace {

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Only A-Z fold: locale-aware case mapping would make the order depend on the user's language.
char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

int sign(qsizetype v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

int compareNatural(QStringView a, QStringView b) {
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    // Names in one folder often share long prefixes, and identical text compares equal in the
    // walk: skip it (four code units at a time), backing up to the start of a digit run that the
    // first difference falls into, since that run must be compared whole.
    const qsizetype common = std::min(na, nb);
    qsizetype k = 0;
    while (k + 4 <= common) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, pa + k, sizeof x);
        std::memcpy(&y, pb + k, sizeof y);
        if (x != y)
            break;
        k += 4;
    }
    while (k < common && pa[k] == pb[k])
        ++k;
    while (k > 0 && isAsciiDigit(pa[k - 1]))
        --k;
    qsizetype i = k;
    qsizetype j = k;
    while (i < na && j < nb) {
        const char16_t ca = pa[i];
        const char16_t cb = pb[j];
        if (!isAsciiDigit(ca) || !isAsciiDigit(cb)) {
            const char16_t la = foldAscii(ca);
            const char16_t lb = foldAscii(cb);
            if (la != lb)
                return la < lb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        qsizetype startA = i;
        while (i < na && isAsciiDigit(pa[i]))
            ++i;
        qsizetype startB = j;
        while (j < nb && isAsciiDigit(pb[j]))
            ++j;
        // Leading zeros carry no value; a run of zeros keeps its last one.
        while (startA < i - 1 && pa[startA] == u'0')
            ++startA;
        while (startB < j - 1 && pb[startB] == u'0')
            ++startB;
        // Compared as digit strings, so runs longer than any integer type still order right.
        const qsizetype lenA = i - startA;
        const qsizetype lenB = j - startB;
        if (lenA != lenB)
            return lenA < lenB ? -1 : 1;
        for (qsizetype k = 0; k < lenA; ++k) {
            if (pa[startA + k] != pb[startB + k])
                return pa[startA + k] < pb[startB + k] ? -1 : 1;
        }
    }
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    return sign(std::u16string_view(pa, size_t(na)).compare(std::u16string_view(pb, size_t(nb))));
}

} // namespace kestro
