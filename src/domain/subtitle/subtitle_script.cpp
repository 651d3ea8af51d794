/*
 * Works out which writing system a subtitle track or a font face belongs to, and which code points
 * test a font for it. A track's language tag is tried first against a fixed table; unless the tag
 * settles the matter, the title is searched for words and fragments that name a script, then for
 * the letters it is written in. A face is judged by its recorded locales before its family name.
 * The lookup tables are function-local statics, built at first use and constant afterwards.
 */
#include "domain/subtitle/subtitle_script.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <set>
#include <utility>

namespace kestro {

namespace {

using Script = SubtitleScript;

struct ScriptKeys {
    Script script;
    std::vector<const char*> keys;
};

// Language tags (whole, or their first part) that name a script.
const QHash<QString, Script>& aliases() {
    // Keys must have the form normalisedTag gives, lower case with hyphens, or no lookup finds
    // them. A bare zh is in no row and so falls through to the title; sr-latn has its own key
    // because sr alone means Cyrillic.
    static const QHash<QString, Script> table = [] {
        const std::vector<ScriptKeys> rows{
            {Script::hans, {"zh-hans", "zh-cn", "zh-sg", "zh-hans-cn", "zh-hans-sg", "zhs", "chs"}},
            {Script::hant, {"zh-hant", "zh-tw", "zh-hant-tw", "zht", "cht"}},
            {Script::hantHk, {"zh-hk", "zh-hant-hk", "zh-mo", "zh-hant-mo", "yue"}},
            {Script::japanese, {"ja", "jpn", "jp"}},
            {Script::korean, {"ko", "kor"}},
            {Script::latinExtended,
             {"sr-latn", "pl",  "pol", "cs",  "cze", "ces", "sk",  "slo", "slk", "hu",
              "hun",     "ro",  "rum", "ron", "tr",  "tur", "hr",  "hrv", "sl",  "slv",
              "lv",      "lav", "lt",  "lit", "et",  "est", "az",  "aze", "bs",  "bos"}},
            {Script::cyrillic,
             {"sr-cyrl", "ru",  "rus", "uk", "ukr", "be",  "bel", "bg",  "bul", "sr",  "srp",
              "mk",      "mac", "mkd", "kk", "kaz", "ky",  "kir", "mn",  "mon", "tg",  "tgk"}},
            {Script::greek, {"el", "ell", "gre"}},
            {Script::arabic, {"ar", "ara", "fa", "per", "fas", "ur", "urd", "ps", "pus"}},
            {Script::hebrew, {"he", "heb", "iw", "yi", "yid"}},
            {Script::thai, {"th", "tha"}},
            {Script::devanagari, {"hi", "hin", "mr", "mar", "ne", "nep", "sa", "san"}},
            {Script::vietnamese, {"vi", "vie"}},
            {Script::latin1,
             {"fr",  "fre", "fra", "de",  "ger", "deu", "es",  "spa", "it",  "ita",
              "pt",  "por", "nl",  "dut", "nld", "sv",  "swe", "da",  "dan", "no",
              "nor", "nb",  "nob", "nn",  "nno", "fi",  "fin", "ca",  "cat", "is",
              "ice", "isl", "ga",  "gle", "eu",  "baq", "eus", "gl",  "glg"}},
        };
        QHash<QString, Script> built;
        for (const ScriptKeys& row : rows) {
            // insert replaces, so a key listed in two rows would take the later row's script.
            for (const char* key : row.keys)
                built.insert(QString::fromLatin1(key), row.script);
        }
        return built;
    }();
    return table;
}

// Reads the words as UTF-8 because the fragment table holds Chinese, Japanese and Korean text,
// which Latin-1 would break into wrong characters.
QSet<QString> wordSetOf(std::initializer_list<const char*> words) {
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromUtf8(word));
    return set;
}

// Tags that say Chinese but not which form. None has a key in aliases(), so the title has to name
// the form.
const QSet<QString>& chineseFamily() {
    static const QSet<QString> set = wordSetOf({"zh", "chi", "zho", "chinese", "cmn"});
    return set;
}

const QSet<QString>& undetermined() {
    static const QSet<QString> set = wordSetOf({"", "und", "unk", "mis", "mul", "zxx"});
    return set;
}

// For these the answer is none without a look at the title: a track tagged en gets none even when
// its title is 日本語.
const QSet<QString>& plainLatin() {
    static const QSet<QString> set =
        wordSetOf({"en", "eng", "id", "ind", "ms", "may", "msa", "tl", "tgl", "fil", "sw", "swa"});
    return set;
}

struct TitleClues {
    Script script;
    QSet<QString> texts;
};

// Whole tokens of the lower-cased title.
const std::vector<TitleClues>& titleWords() {
    // Short clues such as sc and tc are compared with whole tokens, since as substrings they would
    // also hit "disc" and "watch".
    static const std::vector<TitleClues> table{
        {Script::hans, wordSetOf({"chs", "sc", "simplified", "zh-hans", "zh-cn", "gb2312"})},
        {Script::hant, wordSetOf({"cht", "tc", "traditional", "zh-hant", "zh-tw", "big5"})},
        {Script::hantHk, wordSetOf({"cantonese", "zh-hk"})},
        {Script::japanese, wordSetOf({"japanese", "jpn"})},
        {Script::korean, wordSetOf({"korean", "kor"})},
    };
    return table;
}

// Substrings of the title as it is.
const std::vector<TitleClues>& titleFragments() {
    // These need a substring search: the token pattern picks up only ASCII letters, digits and
    // hyphens, so no token can hold them.
    static const std::vector<TitleClues> table{
        {Script::hans, wordSetOf({"简", "簡"})},
        {Script::hant, wordSetOf({"繁", "正體", "正体"})},
        {Script::hantHk, wordSetOf({"粵", "粤", "港"})},
        {Script::japanese, wordSetOf({"日本語", "日语", "日語", "日文"})},
        {Script::korean, wordSetOf({"韩", "韓", "한국"})},
    };
    return table;
}

// Both ends belong to the range.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

struct ScriptRanges {
    Script script;
    std::vector<CodePointRange> ranges;
};

// Row order decides, not position in the title: "Ω Я" gives cyrillic although the Greek letter
// comes first. Chinese characters are in none of the ranges, so a title made only of them gives
// none.
std::optional<Script> scriptOfCharacters(const QString& title) {
    // In order: the first script with any code point of the title in its ranges wins.
    static const std::vector<ScriptRanges> table{
        {Script::korean, {{0xAC00, 0xD7AF}, {0x1100, 0x11FF}}},
        {Script::japanese, {{0x3040, 0x30FF}}},
        {Script::cyrillic, {{0x0400, 0x04FF}}},
        {Script::greek, {{0x0370, 0x03FF}}},
        {Script::arabic, {{0x0600, 0x06FF}}},
        {Script::hebrew, {{0x0590, 0x05FF}}},
        {Script::thai, {{0x0E00, 0x0E7F}}},
        {Script::devanagari, {{0x0900, 0x097F}}},
    };
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF is compared as one code point and
    // not as two halves.
    const QList<uint> codePoints = title.toUcs4();
    for (const ScriptRanges& row : table) {
        for (const uint cp : codePoints) {
            for (const CodePointRange& range : row.ranges) {
                if (cp >= range.first && cp <= range.last)
                    return row.script;
            }
        }
    }
    return std::nullopt;
}

// Collects every script the title names and answers only if one is left. "CHS 简体" names hans twice
// and gives hans; "简繁" names hans and hant and gives none.
std::optional<Script> scriptFromTitle(const QString& title, bool chinese) {
    // Hyphens inside a token are kept so that zh-hk stays whole and can match its clue. Other
    // characters split: "[SC]_v2" yields sc and v2.
    static const QRegularExpression tokenPattern(QStringLiteral("[a-z0-9]+(?:-[a-z0-9]+)*"));
    QSet<QString> tokens;
    for (QRegularExpressionMatchIterator it = tokenPattern.globalMatch(title.toLower());
         it.hasNext();)
        tokens.insert(it.next().captured());
    std::set<Script> found;
    for (const TitleClues& row : titleWords()) {
        if (row.texts.intersects(tokens))
            found.insert(row.script);
    }
    for (const TitleClues& row : titleFragments()) {
        for (const QString& fragment : row.texts) {
            if (title.contains(fragment))
                found.insert(row.script);
        }
    }
    // A Hong Kong title is traditional too; the narrower answer stands.
    if (found.count(Script::hantHk))
        found.erase(Script::hant);
    if (found.size() == 1)
        return *found.begin();
    // Contradicting clues end here and are not settled by letters. A Chinese tag ends here too, so
    // a zh track with a Cyrillic title is not taken for cyrillic.
    if (!found.empty() || chinese)
        return std::nullopt;
    return scriptOfCharacters(title);
}

// Tags pass through here before they are compared, as the tables and literals hold only this form:
// zh_Hant_TW becomes zh-hant-tw.
QString normalisedTag(const QString& tag) {
    return tag.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

QString toString(SubtitleScript script) {
    // Indexed by the enum's value, so the names must keep the order of SubtitleScript. A member
    // added at its end without a name here makes at() throw.
    static const std::array<const char*, 14> names{
        "hans",     "hant",  "hantHk", "japanese", "korean", "latin1", "latinExtended",
        "vietnamese", "cyrillic", "greek", "arabic", "hebrew", "thai", "devanagari"};
    return QStringLiteral("SubtitleScript.") + QLatin1String(names.at(size_t(script)));
}

std::optional<SubtitleScript> subtitleScriptFor(const std::optional<QString>& language,
                                                const std::optional<QString>& title) {
    const QString tag = normalisedTag(language.value_or(QString()));
    const QString first = tag.section(QLatin1Char('-'), 0, 0);
    // The whole tag goes first because it can disagree with its first part: sr-latn is
    // latinExtended, while sr-rs has no key and falls back to sr, which is cyrillic.
    if (const auto whole = aliases().constFind(tag); whole != aliases().constEnd())
        return *whole;
    if (const auto part = aliases().constFind(first); part != aliases().constEnd())
        return *part;
    // An undetermined tag, like any other unknown one, leaves it to the title.
    const bool chinese = chineseFamily().contains(first);
    if (!chinese && !undetermined().contains(tag) && plainLatin().contains(first))
        return std::nullopt;
    return scriptFromTitle(title.value_or(QString()), chinese);
}

std::optional<SubtitleScript> subtitleScriptOfFace(const QString& family,
                                                   const QStringList& locales) {
    const QString lowerFamily = family.toLower();
    // Tested before the locales, so a family with "mono" anywhere in its name gives none even if a
    // locale is ja.
    if (lowerFamily.contains(QLatin1String("mono")))
        return std::nullopt;
    QStringList tags;
    for (const QString& locale : locales)
        tags << normalisedTag(locale);
    // A separate pass over all tags, because the next loop would take zh-hant-hk for hant, and a
    // zh-hant listed ahead of zh-hk would end the search too early.
    for (const QString& tag : tags) {
        if (tag == u"zh-hant-hk" || tag == u"zh-hk" || tag == u"zh-hant-mo")
            return Script::hantHk;
    }
    // The first tag that names a script wins: ja before zh-hans gives japanese. Tags such as en
    // are passed over. Unlike in a track's tag, a bare zh counts as simplified here.
    for (const QString& tag : tags) {
        if (tag.startsWith(u"zh-hant") || tag == u"zh-tw" || tag == u"zh-bopo")
            return Script::hant;
        if (tag.startsWith(u"zh-hans") || tag == u"zh-cn" || tag == u"zh")
            return Script::hans;
        if (tag == u"ja" || tag.startsWith(u"ja-"))
            return Script::japanese;
        if (tag == u"ko" || tag.startsWith(u"ko-"))
            return Script::korean;
    }
    // Unicode white space spelled out: PCRE2's \s misses U+00A0 and its kin.
    static const QRegularExpression space(QStringLiteral(
        "[\\t\\n\\v\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
        "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]+"));
    const QStringList words = lowerFamily.split(space, Qt::SkipEmptyParts);
    // Only the last word counts: "Noto Sans CJK JP" gives japanese, but with "Bold" after it the
    // answer is none.
    static const QHash<QString, Script> lastWords{{QStringLiteral("sc"), Script::hans},
                                                  {QStringLiteral("tc"), Script::hant},
                                                  {QStringLiteral("hk"), Script::hantHk},
                                                  {QStringLiteral("hc"), Script::hantHk},
                                                  {QStringLiteral("jp"), Script::japanese},
                                                  {QStringLiteral("kr"), Script::korean}};
    // last() needs a non-empty list, and an empty or blank family name leaves no words.
    if (words.isEmpty())
        return std::nullopt;
    const auto hit = lastWords.constFind(words.last());
    return hit == lastWords.constEnd() ? std::nullopt : std::optional<Script>(*hit);
}

// Rows follow the enum's order, as in toString. hant and hantHk have equal probes, so these cannot
// tell the two apart.
const std::vector<char32_t>& subtitleScriptProbes(SubtitleScript script) {
    static const std::array<std::vector<char32_t>, 14> probes{{
        {0x8FD9, 0x4EEC},                 // hans
        {0x9019, 0x5011},                 // hant
        {0x9019, 0x5011},                 // hantHk
        {0x3042, 0x30A2},                 // japanese
        {0xD55C, 0xAE00},                 // korean
        {0x00E9, 0x00FC, 0x00F1, 0x00E7}, // latin1
        {0x0142, 0x0159, 0x015F},         // latinExtended
        {0x1EA1, 0x01B0, 0x1EC7},         // vietnamese
        {0x0416, 0x044F},                 // cyrillic
        {0x03A9, 0x03B1},                 // greek
        {0x0627, 0x0644},                 // arabic
        {0x05D0, 0x05E9},                 // hebrew
        {0x0E01, 0x0E32},                 // thai
        {0x0915, 0x093E},                 // devanagari
    }};
    return probes.at(size_t(script));
}

} // namespace kestro
