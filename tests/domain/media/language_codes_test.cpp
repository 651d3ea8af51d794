/*
 * Checks how language codes are normalised and recognised, against two tables of code pairs
 * written out here. One test feeds both tables through canonicalLanguageCode and
 * isKnownLanguageCode; the other two use hand-picked input the tables lack, such as mixed case,
 * blanks, wrong shapes and codes outside the tables. The two functions answer different questions,
 * so a code can have a canonical form and still not be known.
 */
#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

#include "domain/media/language_codes.h"
#include "support/qstring_printing.h"

namespace kestro {
namespace {

// The tables as the ISO standards give them; a typo in either shows up as one failing pair.
const std::vector<std::pair<const char*, const char*>> kTwoLetter{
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
};
// Three-letter keys that differ from their terminology code. Each value here is also a value in
// kTwoLetter, so both spellings of a language end in the same code: chi and zh both give zho.
const std::vector<std::pair<const char*, const char*>> kBibliographic{
    {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "zho"},
    {"cze", "ces"}, {"dut", "nld"}, {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"},
    {"gre", "ell"}, {"ice", "isl"}, {"mac", "mkd"}, {"mao", "mri"}, {"may", "msa"},
    {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"}, {"tib", "bod"}, {"wel", "cym"},
};

TEST(LanguageCodes, EveryTableKeyMapsToItsTerminologyCode) {
    // The sizes are pinned because the loop below would still pass with a pair missing. The 71
    // keys give 69 distinct codes, since he and iw share heb, and id and in share ind.
    ASSERT_EQ(kTwoLetter.size(), 71u);
    ASSERT_EQ(kBibliographic.size(), 20u);
    for (const auto& table : {kTwoLetter, kBibliographic}) {
        for (const auto& [from, to] : table) {
            EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(from)), QString::fromLatin1(to))
                << from;
            EXPECT_TRUE(isKnownLanguageCode(QString::fromLatin1(from))) << from;
            EXPECT_TRUE(isKnownLanguageCode(QString::fromLatin1(to))) << to;
            // A terminology code is its own canonical form.
            EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(to)), QString::fromLatin1(to));
        }
    }
}

TEST(LanguageCodes, CanonicalFormTrimsLowersAndRefusesWhatIsNoCode) {
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("Chi")), QStringLiteral("zho"));
    // Blanks and case must be dealt with before the lookup, as the raw string matches no key.
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral(" EN\t")), QStringLiteral("eng"));
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("eng")), QStringLiteral("eng"));
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("ger")),
              canonicalLanguageCode(QStringLiteral("de")));
    // Outside the tables but shaped like a code: kept as it is, lower-cased.
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("QAA")), QStringLiteral("qaa"));
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("xx")), QStringLiteral("xx"));
    // Each string breaks the shape of two or three ASCII letters: a hyphen, too short, too long, a
    // digit, nothing, only blanks, and two characters outside ASCII.
    for (const char* notACode : {"en-US", "e", "engl", "e1", "", "  ", "中文"})
        EXPECT_EQ(canonicalLanguageCode(QString::fromUtf8(notACode)), std::nullopt) << notACode;
    EXPECT_EQ(canonicalLanguageCode(std::nullopt), std::nullopt);
}

TEST(LanguageCodes, KnownCodesAreTableKeysAndValuesOnly) {
    EXPECT_TRUE(isKnownLanguageCode(u"FRE"));
    EXPECT_TRUE(isKnownLanguageCode(u" zho "));
    // Codes that exist in ISO 639 but not in the tables are not known here.
    EXPECT_FALSE(isKnownLanguageCode(u"yue"));
    // The canonical form keeps qaa for its shape, but that does not make it known.
    EXPECT_FALSE(isKnownLanguageCode(u"qaa"));
    EXPECT_FALSE(isKnownLanguageCode(u"chs"));
    EXPECT_FALSE(isKnownLanguageCode(u"en-us"));
    EXPECT_FALSE(isKnownLanguageCode(u""));
}

} // namespace
} // namespace kestro
