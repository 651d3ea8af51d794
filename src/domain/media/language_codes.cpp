/*
 * Turns language codes into one ISO 639-2/T spelling and tells whether a code is listed. Both
 * public functions first trim and lower the input, then pack its two or three letters into a
 * number and binary-search sorted vectors. Those vectors are built from the two constant tables on
 * first use and are shared, read-only, by later calls. Input that does not pack gives nothing or
 * false without touching the tables.
 */
#include "domain/media/language_codes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "domain/media/unicode_blank.h"

namespace kestro {

namespace {

// Both pointers must be set. An array size larger than its list of pairs would leave null pointers
// at the end, and pack would read through them.
struct CodePair {
    const char* from;
    const char* to;
};

// ISO 639-1 to ISO 639-2/T, in the order the player's language lists use.
constexpr std::array<CodePair, 71> kTwoLetterCodes{{
    {"zh", "zho"}, {"en", "eng"}, {"ja", "jpn"}, {"ko", "kor"}, {"fr", "fra"}, {"de", "deu"},
    {"es", "spa"}, {"it", "ita"}, {"ru", "rus"}, {"pt", "por"}, {"nl", "nld"}, {"cs", "ces"},
    {"el", "ell"}, {"fa", "fas"}, {"ro", "ron"}, {"sk", "slk"}, {"ms", "msa"}, {"sq", "sqi"},
    {"hy", "hye"}, {"eu", "eus"}, {"my", "mya"}, {"ka", "kat"}, {"is", "isl"}, {"mk", "mkd"},
    {"mi", "mri"}, {"bo", "bod"}, {"cy", "cym"}, {"ar", "ara"}, {"th", "tha"}, {"vi", "vie"},
    {"sv", "swe"}, {"no", "nor"}, {"da", "dan"}, {"fi", "fin"}, {"pl", "pol"}, {"tr", "tur"},
    {"he", "heb"}, {"iw", "heb"}, {"hi", "hin"}, {"id", "ind"}, {"in", "ind"}, {"hu", "hun"},
    {"uk", "ukr"}, {"bg", "bul"}, {"hr", "hrv"}, {"sr", "srp"}, {"sl", "slv"}, {"et", "est"},
    {"lv", "lav"}, {"lt", "lit"}, {"ca", "cat"}, {"gl", "glg"}, {"ta", "tam"}, {"te", "tel"},
    {"bn", "ben"}, {"ur", "urd"}, {"ml", "mal"}, {"kn", "kan"}, {"mr", "mar"}, {"tl", "tgl"},
    {"km", "khm"}, {"lo", "lao"}, {"mn", "mon"}, {"kk", "kaz"}, {"uz", "uzb"}, {"az", "aze"},
    {"af", "afr"}, {"sw", "swa"}, {"ga", "gle"}, {"la", "lat"}, {"be", "bel"},
}};

// ISO 639-2 bibliographic codes that differ from the terminology code.
constexpr std::array<CodePair, 20> kBibliographicCodes{{
    {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "zho"},
    {"cze", "ces"}, {"dut", "nld"}, {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"},
    {"gre", "ell"}, {"ice", "isl"}, {"mac", "mkd"}, {"mao", "mri"}, {"may", "msa"},
    {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"}, {"tib", "bod"}, {"wel", "cym"},
}};

// Codes of two or three letters a to z packed into one number, so lookups allocate nothing.
using Packed = std::uint32_t;

// One byte per letter, first letter highest: "zh" gives 0x7A68 and "chi" gives 0x636869. Two
// letters stay below 0x10000 and three lie above it, so codes of different length never collide.
constexpr Packed pack(const char* code) {
    Packed packed = 0;
    for (const char* c = code; *c; ++c)
        packed = (packed << 8) | Packed(static_cast<unsigned char>(*c));
    return packed;
}

// The packed form of a code that is two or three letters a to z, else nothing.
std::optional<Packed> packLetters(QStringView code) {
    // Expects lowered input, as capitals fail the range test below. The length limit also keeps
    // the result within 24 bits.
    if (code.size() < 2 || code.size() > 3)
        return std::nullopt;
    Packed packed = 0;
    for (QChar c : code) {
        if (c < u'a' || c > u'z')
            return std::nullopt;
        packed = (packed << 8) | Packed(c.unicode());
    }
    return packed;
}

// The trimmed, lower-cased code; ASCII codes, the common case, are lowered without Unicode
// tables.
QString normalised(QStringView code) {
    const QStringView trimmed = trimUnicodeBlanks(code);
    const bool ascii =
        std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Some non-ASCII characters lower to ASCII letters, such as the Kelvin sign U+212A to k, so
    // this path can still yield a usable code.
    if (!ascii)
        return trimmed.toString().toLower();
    QString lowered(trimmed.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        lowered[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return lowered;
}

struct PackedTables {
    std::vector<std::pair<Packed, const char*>> canonical; // both tables, sorted by key
    std::vector<Packed> known;                             // keys and values, sorted
};

const PackedTables& tables() {
    // A function-local static is built once, on the first call, even when threads race for it. The
    // stored const char* values point at string literals, so they outlive every caller.
    static const PackedTables built = [] {
        PackedTables t;
        const auto add = [&t](const auto& table) {
            for (const CodePair& pair : table) {
                t.canonical.emplace_back(pack(pair.from), pair.to);
                t.known.push_back(pack(pair.from));
                t.known.push_back(pack(pair.to));
            }
        };
        // The key sets are disjoint (two letters against three).
        add(kBibliographicCodes);
        add(kTwoLetterCodes);
        // lower_bound and binary_search rely on this order.
        std::sort(t.canonical.begin(), t.canonical.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::sort(t.known.begin(), t.known.end());
        // Values repeat, since "ger" and "de" both give "deu". unique drops only adjacent equals,
        // so it has to follow the sort.
        t.known.erase(std::unique(t.known.begin(), t.known.end()), t.known.end());
        return t;
    }();
    return built;
}

} // namespace

// " Ger" becomes "ger", packs to 0x676572 and gives "deu". "deu" itself is no key, so it comes
// back lowered but otherwise unchanged.
std::optional<QString> canonicalLanguageCode(const std::optional<QString>& code) {
    if (!code)
        return std::nullopt;
    QString lowered = normalised(*code);
    const auto packed = packLetters(lowered);
    if (!packed)
        return std::nullopt;
    const auto& canonical = tables().canonical;
    const auto found =
        std::lower_bound(canonical.begin(), canonical.end(), *packed,
                         [](const auto& entry, Packed key) { return entry.first < key; });
    // lower_bound gives the first key not below the wanted one, which may be the end or a
    // different code, so both tests are needed.
    if (found != canonical.end() && found->first == *packed)
        return QString::fromLatin1(found->second);
    return lowered;
}

// Stricter than a result from canonicalLanguageCode: "xx" passes through there but is not known
// here, while "deu" is known as a value.
bool isKnownLanguageCode(QStringView code) {
    const auto packed = packLetters(normalised(code));
    if (!packed)
        return false;
    const auto& known = tables().known;
    return std::binary_search(known.begin(), known.end(), *packed);
}

} // namespace kestro
