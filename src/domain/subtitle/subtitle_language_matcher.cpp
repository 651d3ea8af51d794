/*
 * Picks the subtitle track to show by ranking tracks against an ordered list of wanted language
 * groups, built from the user's preference and the device's locale. A track is first reduced to
 * its language tags and its title or file-name words; placeOf then finds the group and key it
 * matches, and findBestMatch orders the tracks of the first group that has any by kind,
 * completeness and usability. languageRank, lateSwitchTarget and the two sidecar functions reuse
 * the same placing, so they agree on what is more wanted. matchServerDefault instead tries a
 * series of rules, strictest first, to find the track a server stream describes. Prepared keys
 * live in a per-thread cache, and prepared lists point into it.
 */
#include "domain/subtitle/subtitle_language_matcher.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringBuilder>
#include <algorithm>
#include <array>
#include <memory>

#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/media/language_codes.h"
#include "toolkit/value_text.h"

namespace kestro::subtitle_language {

using namespace Qt::StringLiterals;

namespace {

using Tracks = std::vector<SubtitleTrackInfo>;

// Word lists are a dozen short ASCII words: comparing them one by one costs less than hashing
// the word, and the matcher asks them for every track on every pass.
template <std::size_t N> using Words = std::array<QLatin1StringView, N>;

// The comparison is exact, so callers pass words that are already lower-cased. The size is tested
// first, which rejects most words without reading a character.
template <std::size_t N> bool isOneOf(QStringView word, const Words<N>& words) {
    return std::any_of(words.begin(), words.end(), [word](QLatin1StringView w) {
        return w.size() == word.size() && word == w;
    });
}

// Words that can stand where a language is expected but name none. tagsWithTail passes over a
// language or title that begins with one and tries its next source.
bool isNotALanguageWord(QStringView word) {
    static constexpr Words<14> words{"und"_L1, "sdh"_L1, "cc"_L1,  "srt"_L1, "ass"_L1,
                                     "ssa"_L1, "sub"_L1, "sup"_L1, "vtt"_L1, "idx"_L1,
                                     "smi"_L1, "txt"_L1, "lrc"_L1, "mks"_L1};
    return isOneOf(word, words);
}

// Longer words that may sit among the language marks at the end of a file name. Without them the
// backward walk in tailOfName would stop at "forced" and miss a code standing before it.
bool isTailWord(QStringView word) {
    static constexpr Words<12> words{"chinese"_L1, "english"_L1, "simplified"_L1, "traditional"_L1,
                                     "hans"_L1,    "hant"_L1,    "forced"_L1,     "default"_L1,
                                     "sdh"_L1,     "cc"_L1,      "full"_L1,       "signs"_L1};
    return isOneOf(word, words);
}

// The order counts: a key's index here becomes Place::key, and findBestMatch gathers tracks in
// that order. "chi" is also a generic key, so a match through it is held back in placeOf.
const QStringList& simplifiedKeys() {
    static const QStringList keys{u"zh-hans"_s, u"zhs"_s, u"chs"_s, u"zh-cn"_s, u"chi"_s};
    return keys;
}

const QStringList& traditionalKeys() {
    static const QStringList keys{u"zh-hant"_s, u"zht"_s, u"cht"_s, u"zh-tw"_s, u"zh-hk"_s};
    return keys;
}

const QStringList& englishKeys() {
    static const QStringList keys{u"en"_s, u"eng"_s, u"english"_s};
    return keys;
}

// This group holds no variant key, so findBestMatch does not treat it as a Chinese group with
// loose matches; its keys count as specific there.
const QStringList& genericChineseGroup() {
    static const QStringList keys{u"zh"_s, u"chinese"_s};
    return keys;
}

// Keys that say which script the Chinese is in. A match on one of them may replace an earlier
// generic match in placeOf.
bool isChineseVariantKey(const QString& key) {
    static constexpr Words<9> keys{"zh-hans"_L1, "zhs"_L1, "chs"_L1,   "zh-cn"_L1, "zh-hant"_L1,
                                   "zht"_L1,     "cht"_L1, "zh-tw"_L1, "zh-hk"_L1};
    return isOneOf(key, keys);
}

// Keys that say Chinese without saying which script, so a match on one is weaker than a match on a
// variant key.
bool isGenericChineseKey(const QString& key) {
    static constexpr Words<4> keys{"zh"_L1, "chi"_L1, "zho"_L1, "chinese"_L1};
    return isOneOf(key, keys);
}

bool isScriptWord(const QString& word) {
    return word == u"hans"_s || word == u"hant"_s;
}

bool isFullWord(const QString& word) {
    return word == u"full"_s || word == u"dialogue"_s || word == u"dialog"_s;
}

bool isPartialWord(const QString& word) {
    return word == u"forced"_s || word == u"signs"_s || word == u"songs"_s ||
           word == u"commentary"_s;
}

// Where the subtitle extension of a lower-cased name begins (its "."), or -1: one of
// srt, ass, ssa, sub, sup, vtt, idx, smi, sami, txt, ttml, dfxp, mks, lrc.
qsizetype subtitleExtensionStart(const QString& name) {
    static constexpr Words<14> extensions{"srt"_L1, "ass"_L1, "ssa"_L1,  "sub"_L1,  "sup"_L1,
                                          "vtt"_L1, "idx"_L1, "smi"_L1,  "sami"_L1, "txt"_L1,
                                          "ttml"_L1, "dfxp"_L1, "mks"_L1, "lrc"_L1};
    const qsizetype dot = name.lastIndexOf(u'.');
    // What follows the last dot must be an extension as a whole: "movie.zh.srt" gives 8, while
    // "movie.zh" gives -1 because "zh" is not in the list.
    if (dot < 0 || !isOneOf(QStringView(name).mid(dot + 1), extensions))
        return -1;
    return dot;
}

const QRegularExpression& dashOrUnderscore() {
    static const QRegularExpression re(u"[-_]"_s);
    return re;
}

bool fullMatch(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

bool isLowerAscii(QChar c) {
    return c >= u'a' && c <= u'z';
}

// A test of shape alone, so an ordinary word such as "the" passes too. isKnownCode adds the check
// that the word is a code.
bool isShortCode(const QString& word) {
    return (word.size() == 2 || word.size() == 3) && std::all_of(word.begin(), word.end(), isLowerAscii);
}

bool isDigits(const QString& word) {
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Expects lower-case text with dashes, as tagsWithTail passes it. "zh-hant-tw" and "es-419" have
// the shape; "movie" has not, since the first part ends after three letters.
bool hasLanguageTagShape(const QString& text) {
    static const QRegularExpression re(u"^[a-z]{2,3}(-[a-z]{4})?(-([a-z]{2}|\\d{3}))?$"_s);
    // Most titles are longer than any tag of this shape (at most 12 characters) or do not begin
    // with a letter: they need no match.
    if (text.size() < 2 || text.size() > 12 || !isLowerAscii(text.front()))
        return false;
    return fullMatch(re, text);
}

// Two letters or three digits, such as "tw" or "419". Two-letter language codes pass as well, so
// fileNameTags has to rule those out itself.
bool isRegionSubtag(const QString& word) {
    if (word.size() == 2)
        return std::all_of(word.begin(), word.end(), isLowerAscii);
    return word.size() == 3 &&
           std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The ISO 639-2/T codes the two-letter codes map to.
const QSet<QString>& isoTerminologyCodes() {
    // Tries the 676 two-letter combinations once, on first use. A combination with no canonical
    // form, or one that is its own canonical form, adds nothing.
    static const QSet<QString> codes = [] {
        QSet<QString> result;
        for (char16_t a = u'a'; a <= u'z'; ++a) {
            for (char16_t b = u'a'; b <= u'z'; ++b) {
                const QString code = QString(QChar(a)) + QChar(b);
                const auto canonical = canonicalLanguageCode(code);
                if (canonical && *canonical != code)
                    result.insert(*canonical);
            }
        }
        return result;
    }();
    return codes;
}

// False for a word that is already canonical as well as for an unknown one, which is why
// isKnownCode also asks isoTerminologyCodes.
bool canonicalChanges(const QString& word) {
    const auto canonical = canonicalLanguageCode(word);
    return canonical && *canonical != word;
}

bool isKnownCode(const QString& word) {
    // The terminology codes are all three letters long; the canonical lookup, the dearest, last.
    return isShortCode(word) &&
           (isChineseVariantKey(word) ||
            (word.size() == 3 && isoTerminologyCodes().contains(word)) || canonicalChanges(word));
}

// QString::toLower with a path for ASCII text, which is what titles and codes nearly always
// are: Qt's looks every character up in the Unicode tables.
QString lowerCased(const QString& s) {
    const auto isUpper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
    qsizetype i = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Beyond ASCII the case rules are Unicode's, so the whole string goes to Qt.
        if (c >= 128)
            return s.toLower();
        if (isUpper(c))
            break;
    }
    // Nothing to change: the same string is returned and its data stays shared, with no
    // allocation.
    if (i == s.size())
        return s;
    QString lower = s;
    QChar* out = lower.data();
    // Goes on from the first capital; the characters before it were already found to be ASCII
    // without capitals.
    for (; i < lower.size(); ++i) {
        const char16_t c = out[i].unicode();
        // A character beyond ASCII can still turn up after the first capital. The half-changed
        // copy is dropped and Qt starts again from the original.
        if (c >= 128)
            return s.toLower();
        if (isUpper(c))
            out[i] = QChar(char16_t(c + (u'a' - u'A')));
    }
    return lower;
}

// Brings tags to one spelling, so " zh_TW" becomes "zh-tw". A missing value and a blank one both
// give an empty string, which callers test for.
QString normalizedTag(const std::optional<QString>& s) {
    if (!s)
        return {};
    return lowerCased(s->trimmed()).replace(u'_', u'-');
}

// The canonical code of the part before the first dash or underscore. "und" counts as no language,
// so languagesConflict does not see an undetermined track as being in a different language.
std::optional<QString> primaryLanguageCode(const std::optional<QString>& s) {
    if (!s)
        return std::nullopt;
    const QString trimmed = s->trimmed();
    const qsizetype cut = trimmed.indexOf(dashOrUnderscore());
    const auto code = canonicalLanguageCode(cut < 0 ? trimmed : trimmed.left(cut));
    if (code == u"und"_s)
        return std::nullopt;
    return code;
}

// Calls `word` with each part of `s` split at runs of anything that is not a letter or a
// digit ("[^\\p{L}\\p{N}]+"), by code point, so that letters outside the basic plane stay whole.
template <typename F> void forEachWord(QStringView s, F&& word) {
    // start is -1 between words and the index of the first character within one.
    qsizetype start = -1;
    qsizetype i = 0;
    while (i < s.size()) {
        char32_t c = s[i].unicode();
        qsizetype width = 1;
        // A pair is read as one code point and stepped over as two units. A high surrogate without
        // its partner is taken alone, so the index never runs past the end.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            width = 2;
        }
        const bool inWord = QChar::isLetterOrNumber(c);
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            word(s.mid(start, i - start));
            start = -1;
        }
        i += width;
    }
    // A word that reaches the end of the text has no separator after it to report it.
    if (start >= 0)
        word(s.mid(start));
}

// Dashes separate words too: "movie.zh-hant" gives movie, zh, hant. fileNameTags puts such tags
// together again.
QStringList words(const QString& s) {
    QStringList result;
    forEachWord(s, [&result](QStringView w) { result << w.toString(); });
    return result;
}

// The words of `s` joined by single spaces, with one before and after; empty without words.
QString spacedWords(QStringView s) {
    QString text;
    // Enough for any input: n words need n - 1 separators in the source, and the result holds n +
    // 1 spaces, at most two more characters than the source.
    text.reserve(s.size() + 2);
    forEachWord(s, [&text](QStringView w) {
        text += u' ';
        text += w;
    });
    if (!text.isEmpty())
        text += u' ';
    return text;
}

bool isAscii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

bool sameLanguageCode(const QString& a, const QString& b) {
    return isSameLanguageCode(a, b);
}

QString firstPart(const QString& tag) {
    const qsizetype dash = tag.indexOf(u'-');
    return dash < 0 ? tag : tag.left(dash);
}

// Rebuilds tags from the separate words of a file-name tail. With "zh" a known code, the words zh,
// hant, tw give the single tag "zh-hant-tw". Words that neither are a code nor follow one as
// script or region are dropped.
QStringList fileNameTags(const QStringList& tail) {
    QStringList tags;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (!isKnownCode(tail[i]))
            continue;
        QString tag = tail[i];
        // The increment consumes the script word, so the region test below looks at the word after
        // it.
        if (i + 1 < tail.size() && isScriptWord(tail[i + 1]))
            tag += u'-' + tail[++i];
        if (i + 1 < tail.size()) {
            const QString& next = tail[i + 1];
            // A word that is itself a language code is not taken as a region: it begins a tag of
            // its own, so a name listing two languages keeps both.
            if (isRegionSubtag(next) && !isChineseVariantKey(next) && !canonicalChanges(next) &&
                !isoTerminologyCodes().contains(next)) {
                tag += u'-' + next;
                ++i;
            }
        }
        tags << tag;
    }
    return tags;
}

// The pattern list of a Chinese or English key, shared by the keys of its kind; null for
// any other key, whose one pattern is the key itself.
const QStringList* sharedPatternsOf(const QString& key) {
    // These lists are static because their addresses serve as identities: keys store the pointer
    // and TextMatches compares it. They must outlive the cached keys and stay separate objects.
    static const QStringList simplified{u"简体"_s, u"简中"_s, u"簡體"_s,     u"簡中"_s,
                                        u"chs"_s,  u"sc"_s,   u"simplified"_s};
    static const QStringList traditional{u"繁体"_s, u"繁體"_s, u"繁中"_s,
                                         u"cht"_s,  u"tc"_s,   u"traditional"_s};
    // Holds the simplified and traditional marks as well, so a title with 繁中 matches both a
    // generic and a traditional key; placeOf then lets the variant win. "sc" and "tc" are absent
    // here and match the variant keys alone.
    static const QStringList generic{u"中文"_s, u"chinese"_s, u"chi"_s,        u"zho"_s,  u"汉语"_s,
                                     u"漢語"_s, u"中字"_s,    u"简体"_s,       u"简中"_s, u"簡體"_s,
                                     u"簡中"_s, u"chs"_s,     u"simplified"_s, u"繁体"_s, u"繁體"_s,
                                     u"繁中"_s, u"cht"_s,     u"traditional"_s};
    static const QStringList english{u"english"_s, u"eng"_s, u"英文"_s, u"英语"_s};
    static const QHash<QString, const QStringList*> byKey{
        {u"zh-hans"_s, &simplified}, {u"zhs"_s, &simplified},  {u"chs"_s, &simplified},
        {u"zh-cn"_s, &simplified},   {u"zh-hant"_s, &traditional}, {u"zht"_s, &traditional},
        {u"cht"_s, &traditional},    {u"zh-tw"_s, &traditional},   {u"zh-hk"_s, &traditional},
        {u"zh"_s, &generic},         {u"chi"_s, &generic},          {u"zho"_s, &generic},
        {u"chinese"_s, &generic},    {u"en"_s, &english},           {u"eng"_s, &english},
        {u"english"_s, &english}};
    // A key that is not in the table gives a null pointer, the default value of the pointer type.
    return byKey.value(key);
}

QStringList patternsOf(const QString& key) {
    if (const QStringList* patterns = sharedPatternsOf(key))
        return *patterns;
    return QStringList{key};
}

// A tag or key split once, with the canonical codes its comparisons use.
struct Code {
    QString text;
    // Holds at least one entry, also for an empty text, so front() can be called without a check.
    QStringList parts;
    std::optional<QString> canonical;
    // The canonical code of the first part, which lets a one-part key match a longer tag in
    // another spelling of the same language.
    std::optional<QString> firstCanonical;
};

Code codeOf(const QString& raw) {
    Code code;
    code.text = normalizedTag(raw);
    code.parts = code.text.contains(u'-') ? code.text.split(u'-') : QStringList{code.text};
    code.canonical = canonicalLanguageCode(code.text);
    // For a one-part text the two codes are the same, so the second lookup is spared.
    code.firstCanonical =
        code.parts.size() == 1 ? code.canonical : canonicalLanguageCode(code.parts.front());
    return code;
}

// languageTagMatches over prepared codes.
bool codesMatch(const Code& tag, const Code& key) {
    // The test that tag.canonical is present matters: two unknown codes both have none, and
    // comparing those would make them equal.
    if (tag.text == key.text || (tag.canonical && tag.canonical == key.canonical))
        return true;
    // From here on the key may match only a tag with more parts than its own. The tag "zh" does
    // not satisfy the key "zh-hans", since it does not say which script it is in.
    if (key.parts.size() >= tag.parts.size())
        return false;
    // A one-part key covers the longer tags of its language: "zh" matches "zh-hant-tw" through the
    // first part.
    if (key.parts.size() == 1)
        return key.text == tag.parts.front() ||
               (tag.firstCanonical && tag.firstCanonical == key.canonical);
    // A longer key must be a leading run of the tag's parts: "zh-hant" matches "zh-hant-tw", and
    // "zh-tw" does not at this step.
    return std::equal(key.parts.begin(), key.parts.end(), tag.parts.begin());
}

// What matching reads of a track, worked out once: its tags and the words of its tail (or of
// its title without one), joined by single spaces with one before and after.
struct Facts {
    std::vector<Code> tags;
    QString text;
    // No pattern with other characters can be found in an ASCII text.
    bool asciiText = true;
};

// Declared ahead because factsOf uses both; they are defined further down in another unnamed
// namespace block of this source, which is the same namespace.
std::optional<QStringList> tailOfName(const QString& name);
QStringList tagsWithTail(const SubtitleTrackInfo& track, const QString& lowerTitle,
                         const std::optional<QStringList>& tail);

Facts factsOf(const SubtitleTrackInfo& track) {
    Facts facts;
    // Lower-cased once: the tail, the title as a tag and the title's words all read it.
    const QString lowerTitle = lowerCased(track.title.trimmed());
    // Only an external track's title is read as a file name. An embedded title that happens to end
    // in ".srt" is still treated as a title.
    const std::optional<QStringList> tail =
        track.isExternal ? tailOfName(lowerTitle) : std::nullopt;
    for (const QString& tag : tagsWithTail(track, lowerTitle, tail))
        facts.tags.push_back(codeOf(tag));
    // A missing tail and an empty one differ. Without a tail the whole title is searched; with an
    // empty one the text stays empty, so the film's name is not. For "The.English.Patient.srt" the
    // walk stops at "patient", and "english" does not make the file an English one.
    if (!tail)
        facts.text = spacedWords(lowerTitle);
    else if (!tail->isEmpty())
        facts.text = u' ' % tail->join(u' ') % u' ';
    facts.asciiText = isAscii(facts.text);
    return facts;
}

// A key of a wanted list with what placing and matching need of it.
struct Key {
    Code code;
    // A match on such a key is held back by placeOf in case a variant key further on matches too.
    bool generic = false;
    // Lets the key replace a generic match found earlier.
    bool variant = false;
    // Keys with the same pattern list match a track's text alike.
    const QStringList* patternSet = nullptr;
    // The key's patterns as they are looked for in a track's text: ASCII ones as their words
    // with a space before and after, others as they are.
    QStringList asciiNeedles;
    QStringList otherNeedles;
};

Key makeKey(const QString& raw) {
    Key key;
    key.code = codeOf(raw);
    key.generic = isGenericChineseKey(key.code.text);
    key.variant = isChineseVariantKey(key.code.text);
    key.patternSet = sharedPatternsOf(key.code.text);
    for (const QString& pattern : patternsOf(key.code.text)) {
        // An ASCII pattern is looked for as whole words: "eng" becomes " eng " and is not found
        // inside "bengali", and "pt-br" becomes " pt br ", the way spacedWords writes it. Other
        // patterns are looked for bare, so 简体 is found within 简体中文, where no space separates the
        // words.
        if (isAscii(pattern))
            key.asciiNeedles << u' ' + words(pattern).join(u' ') + u' ';
        else
            key.otherNeedles << pattern;
    }
    return key;
}

// Keys are few (the lists' and the preferences'), so each is prepared once. The matcher runs on
// the UI thread only.
// Each key is held by pointer, so a prepared list's pointers stay valid as keys are added.
const Key& keyOf(const QString& raw) {
    // One cache per thread, with entries that are not removed while the thread lives. References
    // and prepared lists must not be used after that thread has ended. The unnormalised key is the
    // hash key, so two spellings of one tag have an entry each.
    thread_local QHash<QString, std::shared_ptr<const Key>> keys;
    if (const auto found = keys.constFind(raw); found != keys.constEnd())
        return **found;
    return **keys.insert(raw, std::make_shared<const Key>(makeKey(raw)));
}

// Points into the key cache.
using PreparedList = std::vector<std::vector<const Key*>>;

// Keeps the positions of the list: prepared[i][j] is the key list[i][j]. findBestMatch relies on
// this when it uses a Place to index the wanted groups.
PreparedList prepare(const LanguageGroups& list) {
    PreparedList prepared;
    prepared.reserve(list.size());
    for (const QStringList& group : list) {
        std::vector<const Key*> keys;
        keys.reserve(std::size_t(group.size()));
        for (const QString& key : group)
            keys.push_back(&keyOf(key));
        prepared.push_back(std::move(keys));
    }
    return prepared;
}

// Text answers already found for one track, by shared pattern list. There are four such lists,
// so a few slots on the stack hold them all.
class TextMatches {
public:
    // Compares addresses, not contents. No answer means the list has not been searched for yet,
    // which differs from a recorded false.
    std::optional<bool> find(const QStringList* patterns) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (slots_[i].first == patterns)
                return slots_[i].second;
        }
        return std::nullopt;
    }
    // When the slots are full the answer is not kept; it would be worked out again, so the result
    // stays right.
    void insert(const QStringList* patterns, bool matches) {
        if (count_ < slots_.size())
            slots_[count_++] = {patterns, matches};
    }

private:
    std::array<std::pair<const QStringList*, bool>, 8> slots_{};
    std::size_t count_ = 0;
};

// Tags and text are alternatives: a track tagged with one language still matches another that its
// title names. `known` must belong to the same facts, since it records answers for one text.
bool factsMatch(const Facts& facts, const Key& key, TextMatches* known = nullptr) {
    if (std::any_of(facts.tags.begin(), facts.tags.end(),
                    [&](const Code& tag) { return codesMatch(tag, key.code); }))
        return true;
    if (facts.text.isEmpty())
        return false;
    // Looked up after the tags, because keys that share a pattern list can still differ in how
    // they match a tag.
    if (known && key.patternSet) {
        if (const std::optional<bool> found = known->find(key.patternSet))
            return *found;
    }
    const auto found = [&](const QString& needle) { return facts.text.contains(needle); };
    // The needles with other characters are skipped for an ASCII text, which cannot contain them.
    const bool matches =
        std::any_of(key.asciiNeedles.begin(), key.asciiNeedles.end(), found) ||
        (!facts.asciiText && std::any_of(key.otherNeedles.begin(), key.otherNeedles.end(), found));
    if (known && key.patternSet)
        known->insert(key.patternSet, matches);
    return matches;
}

// A position in a wanted list. The first group is the most wanted, and the group index is what
// languageRank returns.
struct Place {
    int group = 0;
    int key = 0;
    bool operator==(const Place&) const = default;
};

// Returns the first match in list order, except that a generic Chinese match waits for a variant.
// On a list with simplified first, the embedded title "Chi Cht" matches "chi" at group 0, key 4,
// then "zh-hant", and is placed at group 1, key 0.
std::optional<Place> placeOf(const Facts& facts, const PreparedList& list) {
    std::optional<Place> generic;
    TextMatches known;
    for (int i = 0; i < int(list.size()); ++i) {
        for (int j = 0; j < int(list[i].size()); ++j) {
            const Key& key = *list[i][j];
            if (key.code.text.isEmpty() || !factsMatch(facts, key, &known))
                continue;
            if (key.generic) {
                if (!generic)
                    generic = Place{i, j};
                continue;
            }
            // Once a generic match is held, other languages cannot displace it: "Chi Eng" stays at
            // the Chinese key although the English group matches too.
            if (generic && !key.variant)
                continue;
            return Place{i, j};
        }
    }
    return generic;
}

bool tailNamesPartial(const QStringList& tail) {
    // all_of is true for an empty list, so a file name without a tail would otherwise count as
    // partial.
    if (tail.isEmpty())
        return false;
    if (std::all_of(tail.begin(), tail.end(), isPartialWord))
        return true;
    // In a mixed tail a partial word counts only after a language code, since before it the word
    // may belong to the film's name. The tail signs, eng is not partial; eng, signs is, with "eng"
    // a known code.
    bool codeSeen = false;
    for (const QString& word : tail) {
        if (codeSeen && isPartialWord(word))
            return true;
        codeSeen = codeSeen || isKnownCode(word);
    }
    return false;
}

// Two tracks without a language are not taken to share one, so an unlabelled track is not swapped
// for another unlabelled one.
bool sameLanguage(const SubtitleTrackInfo& a, const SubtitleTrackInfo& b) {
    const QString x = a.language.value_or(QString()).trimmed().toLower();
    const QString y = b.language.value_or(QString()).trimmed().toLower();
    if (x.isEmpty() || y.isEmpty())
        return false;
    return x == y || sameLanguageCode(x, y);
}

// Keeps the given order within the full tracks and within the partial ones. `among` is the wider
// set isPartial needs to judge a forced track, which `tracks` alone may not contain.
Tracks fullFirst(const Tracks& tracks, const Tracks& among) {
    Tracks full;
    Tracks partial;
    for (const SubtitleTrackInfo& track : tracks)
        (isPartial(track, among) ? partial : full).push_back(track);
    full.insert(full.end(), partial.begin(), partial.end());
    return full;
}

std::optional<SubtitleTrackInfo> firstUsable(const Tracks& tracks, const UsableTest& usable) {
    for (const SubtitleTrackInfo& track : tracks) {
        if (usable(track))
            return track;
    }
    return std::nullopt;
}

// Tries the track itself, then the candidates in order, then any usable track of the same
// language. If none is usable it returns the track unchanged, so callers get a result that may
// still fail the test.
SubtitleTrackInfo preferUsable(const SubtitleTrackInfo& track, const Tracks& tracks,
                               const UsableTest& usable, const Tracks& candidates = {}) {
    if (usable(track))
        return track;
    if (auto candidate = firstUsable(candidates, usable))
        return *candidate;
    for (const SubtitleTrackInfo& other : tracks) {
        if (usable(other) && sameLanguage(other, track))
            return other;
    }
    return track;
}

// The entry that stands for no subtitles must not win a match or serve as a fallback. The order of
// the others is kept.
Tracks withoutOff(const Tracks& tracks) {
    Tracks result;
    result.reserve(tracks.size());
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(result),
                 [](const SubtitleTrackInfo& t) { return !t.isOff(); });
    return result;
}

std::optional<SubtitleTrackInfo> findTrackByLanguage(const Tracks& tracks,
                                                     const std::optional<QString>& language,
                                                     const UsableTest& usable) {
    const QString p = normalizedTag(language);
    if (p.isEmpty())
        return std::nullopt;
    const auto matching = [&](const QString& key) {
        Tracks result;
        std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(result),
                     [&](const SubtitleTrackInfo& t) { return matchesLanguage(t, key); });
        return result;
    };
    Tracks matches = matching(p);
    const QString head = firstPart(p);
    // A regional tag falls back to its language: "pt-br" without a match tries "pt". Chinese does
    // not, because "zh" would accept either script when one was asked for.
    if (matches.empty() && head != p && !sameLanguageCode(head, u"zh"_s))
        matches = matching(head);
    if (matches.empty())
        return std::nullopt;
    // The other matches go in as candidates, so a usable one is taken before preferUsable compares
    // plain language values.
    return preferUsable(matches.front(), tracks, usable, matches);
}

// A conflict needs two known languages. A missing or undetermined one on either side leaves the
// titles to decide.
bool languagesConflict(const std::optional<QString>& a, const std::optional<QString>& b) {
    const auto x = primaryLanguageCode(a);
    const auto y = primaryLanguageCode(b);
    return x && y && *x != *y;
}

QString lowerTrimmed(const std::optional<QString>& s) {
    return s.value_or(QString()).trimmed().toLower();
}

// The place of the device's own language in the wanted list, where external files that name no
// language are ranked. On an English device with "fr" preferred the list is French, English,
// Chinese and the result is 1. It is 0 when no group holds all the device's first keys.
int homeIndex(const LanguageGroups& wanted, const LanguageGroups& device) {
    if (device.empty())
        return 0;
    for (int i = 0; i < int(wanted.size()); ++i) {
        const QStringList& group = wanted[i];
        if (std::all_of(device.front().begin(), device.front().end(),
                        [&](const QString& key) { return group.contains(key); }))
            return i;
    }
    return 0;
}

QString textOf(const std::optional<QString>& s) {
    return s ? *s : u"null"_s;
}

} // namespace

DeviceLocale parseDeviceLocale(const QString& tag) {
    QString text = tag.trimmed();
    // POSIX forms carry an encoding and a modifier: "zh_CN.UTF-8@pinyin".
    text = text.section(u'.', 0, 0).section(u'@', 0, 0);
    // Compared before lower-casing, so these names must be in capitals. No usable locale means
    // English without script or region.
    if (text.isEmpty() || text == u"C"_s || text == u"POSIX"_s)
        return {u"en"_s, {}, {}};
    const QStringList parts = text.toLower().split(dashOrUnderscore());
    // Former language codes are replaced by their present ones, so the rest of the matcher meets
    // one spelling.
    static const QHash<QString, QString> languages{{u"iw"_s, u"he"_s}, {u"in"_s, u"id"_s},
                                                   {u"ji"_s, u"yi"_s}, {u"jw"_s, u"jv"_s},
                                                   {u"mo"_s, u"ro"_s}};
    // The same for withdrawn region codes.
    static const QHash<QString, QString> regions{{u"bu"_s, u"mm"_s}, {u"dd"_s, u"de"_s},
                                                 {u"fx"_s, u"fr"_s}, {u"tp"_s, u"tl"_s},
                                                 {u"yd"_s, u"ye"_s}, {u"zr"_s, u"cd"_s}};
    DeviceLocale locale;
    locale.language = languages.value(parts.front(), parts.front());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A script is taken once and only before a region, as in "zh-hant-tw". Parts that fit
        // neither test are passed over.
        if (part.size() == 4 && locale.script.isEmpty() && locale.region.isEmpty())
            locale.script = part;
        else if (locale.region.isEmpty() && isRegionSubtag(part))
            locale.region = regions.value(part, part);
    }
    return locale;
}

DeviceLocale deviceLocale() {
    const QStringList languages = LocaleSettings::deviceLanguages();
    // An empty device list becomes an empty tag, which parses as English.
    return parseDeviceLocale(languages.isEmpty() ? QString() : languages.front());
}

LanguageGroups systemLanguages(const DeviceLocale& locale) {
    const LanguageGroups simplifiedFirst{simplifiedKeys(), traditionalKeys(), genericChineseGroup(),
                                         englishKeys()};
    const LanguageGroups traditionalFirst{traditionalKeys(), simplifiedKeys(),
                                          genericChineseGroup(), englishKeys()};
    if (!sameLanguageCode(locale.language, u"zh"_s)) {
        // An English device gets no separate fallback language of its own kind: Chinese without a
        // script comes second.
        if (sameLanguageCode(locale.language, u"en"_s))
            return {englishKeys(), genericChineseGroup()};
        return {{locale.language}, englishKeys()};
    }
    // The script is asked before the region, so "zh-hans-hk" puts simplified first although its
    // region alone would give traditional.
    if (locale.script == u"hans"_s)
        return simplifiedFirst;
    if (locale.region == u"cn"_s)
        return simplifiedFirst;
    if (locale.script == u"hant"_s || locale.region == u"tw"_s || locale.region == u"hk"_s)
        return traditionalFirst;
    // Chinese with neither a script nor a region named above, such as plain "zh" or "zh-sg".
    return simplifiedFirst;
}

LanguageGroups wantedLanguages(const QString& preferred, const LanguageGroups& device) {
    const QString p = normalizedTag(preferred);
    // The test for an empty device list also guards front() and begin() + 1 below.
    if (p.isEmpty() || p == u"auto"_s || p == u"und"_s || device.empty())
        return device;
    const QStringList& first = device.front();
    const LanguageGroups rest(device.begin() + 1, device.end());
    const auto withRest = [&](QStringList head) {
        LanguageGroups list{std::move(head)};
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    };
    // The preference says Chinese and the device says which script, so the device's group leads
    // and the plain key goes last in it. With "zh" on a simplified device the first group is
    // zh-hans, zhs, chs, zh-cn, chi, zh.
    if (isGenericChineseKey(p) &&
        std::any_of(first.begin(), first.end(), [](const QString& k) {
            return isChineseVariantKey(k) || isGenericChineseKey(k);
        })) {
        QStringList head = first;
        head.removeAll(p);
        head << p;
        return withRest(head);
    }
    // The preferred tag, then its bare language: "pt-br" gives pt-br, pt. For Chinese the bare
    // "zh" is left out, since it would let the other script in at the same level.
    QStringList own{p};
    const QString head = firstPart(p);
    if (head != p && !sameLanguageCode(head, u"zh"_s))
        own << head;
    const bool shared = std::any_of(first.begin(), first.end(), [&](const QString& key) {
        return std::any_of(own.begin(), own.end(), [&](const QString& o) {
            return key == o || sameLanguageCode(key, o);
        });
    });
    // The preference and the device's first group are the same language, so they are merged rather
    // than listed twice. "en-gb" on an English device gives en-gb, en, eng, english, followed by
    // the device's remaining groups.
    if (shared) {
        QStringList group = own;
        for (const QString& key : first) {
            if (!own.contains(key))
                group << key;
        }
        return withRest(group);
    }
    // A different language goes in front of the device's groups, which keep their order.
    if (!isChineseVariantKey(p)) {
        LanguageGroups list{own};
        list.insert(list.end(), device.begin(), device.end());
        return list;
    }
    // What is left is a Chinese variant the device's first group does not share. The preferred key
    // leads its own script's keys, then come the other script and generic Chinese. "zh-tw" on an
    // English device starts with zh-tw, zh-hant, zht, cht, zh-hk.
    const bool traditional = traditionalKeys().contains(p);
    const QStringList& script = traditional ? traditionalKeys() : simplifiedKeys();
    const QStringList& other = traditional ? simplifiedKeys() : traditionalKeys();
    QStringList lead{p};
    for (const QString& key : script) {
        if (key != p)
            lead << key;
    }
    LanguageGroups list{lead, other, genericChineseGroup()};
    for (const QStringList& group : device) {
        // The device's groups follow, without those already listed in either key order, so a track
        // is not offered the same group twice.
        if (group != script && group != lead && group != other && group != genericChineseGroup())
            list.push_back(group);
    }
    return list;
}

QString describe(const LanguageGroups& groups) {
    QStringList parts;
    for (const QStringList& group : groups)
        parts << u'[' + group.join(u", "_s) + u']';
    return u'[' + parts.join(u", "_s) + u']';
}

namespace {
// The tail of a trimmed, lower-cased file name.
std::optional<QStringList> tailOfName(const QString& name) {
    const qsizetype extension = subtitleExtensionStart(name);
    // No subtitle extension means the name is not read as a file name, which factsOf and isPartial
    // treat differently from a file name with an empty tail.
    if (extension < 0)
        return std::nullopt;
    const QStringList all = words(name.left(extension));
    qsizetype start = all.size();
    // Walks back from the extension while the words could be marks rather than the film's name.
    // "movie.2020.chs.forced.srt" gives 2020, chs, forced and stops at "movie". Words with
    // characters beyond ASCII are kept, as they may be Chinese labels.
    while (start > 0) {
        const QString& word = all[start - 1];
        if (!(isShortCode(word) || isDigits(word) || isTailWord(word) || !isAscii(word)))
            break;
        --start;
    }
    return all.mid(start);
}

// `lowerTitle` is the track's title trimmed and lower-cased.
QStringList tagsWithTail(const SubtitleTrackInfo& track, const QString& lowerTitle,
                         const std::optional<QStringList>& tail) {
    const QString language = normalizedTag(track.language);
    // The first source that yields a tag wins: the track's language, then a title that is a tag as
    // a whole, then the codes in the file name's tail. The later sources are not read, so a stated
    // language is not mixed with guesses from the name.
    if (!language.isEmpty() && language != u"auto"_s && !isNotALanguageWord(firstPart(language)))
        return {language};
    const QString title = QString(lowerTitle).replace(u'_', u'-');
    if (hasLanguageTagShape(title) && !isNotALanguageWord(firstPart(title)))
        return {title};
    return tail ? fileNameTags(*tail) : QStringList{};
}
} // namespace

// None for an embedded track or a title without a subtitle extension; an empty list when the name
// ends in no mark, as in "movie.srt".
std::optional<QStringList> fileNameTail(const SubtitleTrackInfo& track) {
    if (!track.isExternal)
        return std::nullopt;
    return tailOfName(track.title.trimmed().toLower());
}

QStringList languageTags(const SubtitleTrackInfo& track) {
    const QString lowerTitle = track.title.trimmed().toLower();
    return tagsWithTail(track, lowerTitle,
                        track.isExternal ? tailOfName(lowerTitle) : std::nullopt);
}

// The order of the arguments matters: a shorter key covers a more detailed tag, so the tag
// "zh-hant-tw" matches the key "zh-hant", but a key with more parts does not match through its
// leading parts.
bool languageTagMatches(const QString& tag, const QString& key) {
    return codesMatch(codeOf(tag), codeOf(key));
}

// Works the track's facts out on each call; only the key is cached. A pass over many keys should
// prepare the facts once, as findBestMatch does.
bool matchesLanguage(const SubtitleTrackInfo& track, const QString& key) {
    return factsMatch(factsOf(track), keyOf(key));
}

bool isPartial(const SubtitleTrackInfo& track, const Tracks& among) {
    // A stated answer outranks anything read from names or flags.
    if (track.partial)
        return *track.partial;
    // A file name with a subtitle extension is judged by its tail alone: the forced flag is not
    // consulted. A word for full dialogue wins over a partial one.
    if (const auto tail = fileNameTail(track)) {
        if (std::any_of(tail->begin(), tail->end(), isFullWord))
            return false;
        return tailNamesPartial(*tail);
    }
    const QStringList titleWords = words(track.title.trimmed().toLower());
    if (std::any_of(titleWords.begin(), titleWords.end(), isFullWord))
        return false;
    if (std::any_of(titleWords.begin(), titleWords.end(), isPartialWord))
        return true;
    if (!track.isForced)
        return false;
    // The forced flag alone does not make a track partial. It counts only when another embedded
    // track of the same language calls itself full, so `among` should hold all the tracks, not
    // just the ones being sorted.
    return std::any_of(among.begin(), among.end(), [&](const SubtitleTrackInfo& other) {
        if (other.isExternal || other.isOff() || other.id == track.id ||
            !sameLanguage(other, track))
            return false;
        const QStringList otherWords = words(other.title.trimmed().toLower());
        return std::any_of(otherWords.begin(), otherWords.end(), isFullWord);
    });
}

std::optional<SubtitleTrackInfo> findBestMatch(const Tracks& tracks, const QString& preferred,
                                               const UsableTest& usable) {
    // Each line is built in one allocation (QStringBuilder's %): a pass writes one per track.
    debugConsole(u"[Subtitle] findBestMatch: preferredLanguage=" % preferred % u", tracks=" %
                 QString::number(tracks.size()));
    for (const SubtitleTrackInfo& t : tracks) {
        debugConsole(u"[Subtitle]   track: id=" % t.id % u", title=" % t.title % u", language=" %
                     textOf(t.language) % u", external=" % value_text::boolean(t.isExternal));
    }
    const Tracks candidates = withoutOff(tracks);
    if (candidates.empty())
        return std::nullopt;
    const LanguageGroups device = systemLanguages(deviceLocale());
    const LanguageGroups wanted = wantedLanguages(preferred, device);
    debugConsole(u"[Subtitle] Language priority: "_s + describe(wanted));
    const int home = homeIndex(wanted, device);
    const PreparedList prepared = prepare(wanted);

    // Both lists run parallel to candidates: index k means the same track in all three.
    std::vector<Facts> facts;
    std::vector<std::optional<Place>> places;
    facts.reserve(candidates.size());
    places.reserve(candidates.size());
    for (const SubtitleTrackInfo& t : candidates) {
        facts.push_back(factsOf(t));
        places.push_back(placeOf(facts.back(), prepared));
    }
    Tracks unlabelled;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const SubtitleTrackInfo& t = candidates[k];
        // External files that match no wanted key and carry no tag. They are assumed to be in the
        // device's language and join its group; a file tagged with some other language is left
        // out. Unusable ones are dropped here, unlike the tracks that matched.
        if (t.isExternal && !places[k] && facts[k].tags.empty() && usable(t))
            unlabelled.push_back(t);
    }

    for (int i = 0; i < int(wanted.size()); ++i) {
        const QStringList& group = wanted[i];
        const bool chineseGroup = std::any_of(group.begin(), group.end(), isChineseVariantKey);
        Tracks specificExternal, specificEmbedded, looseExternal, looseEmbedded;
        for (int j = 0; j < int(group.size()); ++j) {
            // In a group that names a script, a match through a generic key is loose, because the
            // track may be in the other script.
            const bool specific = !(chineseGroup && isGenericChineseKey(group[j].trimmed().toLower()));
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                // A track has at most one place, so it enters one of the four lists once. With the
                // keys in the outer loop, each list is in key order first and track order second.
                if (places[k] != Place{i, j})
                    continue;
                const SubtitleTrackInfo& t = candidates[k];
                if (specific)
                    (t.isExternal ? specificExternal : specificEmbedded).push_back(t);
                else
                    (t.isExternal ? looseExternal : looseEmbedded).push_back(t);
            }
        }
        Tracks ordered = specificExternal;
        const auto append = [&](const Tracks& more) {
            ordered.insert(ordered.end(), more.begin(), more.end());
        };
        // Outside Chinese, an unlabelled file in the device's language comes before the embedded
        // tracks.
        if (i == home && !chineseGroup)
            append(unlabelled);
        append(specificEmbedded);
        append(looseExternal);
        // In a Chinese group the unlabelled files wait until after the tracks that name the script
        // and the external ones that say Chinese, and come before the embedded loose ones.
        if (i == home && chineseGroup)
            append(unlabelled);
        append(looseEmbedded);
        if (ordered.empty())
            continue;
        const Tracks full = fullFirst(ordered, candidates);
        // The first group with any track decides. When its front track is not usable, a usable one
        // from the group or of the same language is taken; failing that the unusable one is
        // returned, and later groups are not tried.
        const SubtitleTrackInfo result = preferUsable(full.front(), candidates, usable, full);
        debugConsole(u"[Subtitle] Found match: "_s + result.title + u" ("_s +
                     textOf(result.language) + u", external="_s +
                     value_text::boolean(result.isExternal) + u") for ["_s + group.join(u", "_s) +
                     u']');
        return result;
    }

    Tracks external;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(external),
                 [](const SubtitleTrackInfo& t) { return t.isExternal; });
    // Nothing is in a wanted language: the first usable external track is taken, then any usable
    // one, full tracks before partial, and last the first track even if it is not usable.
    std::optional<SubtitleTrackInfo> result = firstUsable(fullFirst(external, candidates), usable);
    if (!result)
        result = firstUsable(fullFirst(candidates, candidates), usable);
    if (!result)
        result = candidates.front();
    debugConsole(u"[Subtitle] No match found, using: "_s + result->title);
    return result;
}

std::optional<SubtitleTrackInfo> matchServerDefault(const Tracks& tracks,
                                                    const MediaSubtitleTrack& server,
                                                    const UsableTest& usable) {
    const Tracks candidates = withoutOff(tracks);
    if (candidates.empty())
        return std::nullopt;
    const auto firstWhere = [&](auto test) -> std::optional<SubtitleTrackInfo> {
        for (const SubtitleTrackInfo& t : candidates) {
            if (test(t))
                return t;
        }
        return std::nullopt;
    };
    std::optional<SubtitleTrackInfo> resolved;
    QString rule;
    // The stream index is the strictest rule. The codec must agree as well, so an index that now
    // points at another kind of stream is not accepted.
    if (!server.isExternal && server.ffIndex) {
        resolved = firstWhere([&](const SubtitleTrackInfo& t) {
            return !t.isExternal && t.ffIndex == server.ffIndex &&
                   codecsCompatible(t.codec, server.codec);
        });
        // Set whether or not the rule matched. A later rule that runs overwrites it, so the log
        // names the rule that resolved the track.
        rule = u"ffIndex"_s;
    }
    if (!resolved && server.isExternal) {
        const QString wanted = lowerTrimmed(server.displayTitle ? server.displayTitle
                                                                : server.language);
        resolved = firstWhere([&](const SubtitleTrackInfo& t) {
            // The check for an empty name keeps a stream without a title or language from matching
            // an untitled file.
            return t.isExternal && !wanted.isEmpty() && lowerTrimmed(t.title) == wanted;
        });
        rule = u"externalTitle"_s;
    }
    if (!resolved && !lowerTrimmed(server.title).isEmpty()) {
        const QString wanted = lowerTrimmed(server.title);
        resolved = firstWhere([&](const SubtitleTrackInfo& t) {
            // Equal titles are not enough when both sides name different languages: two tracks may
            // both be called "full".
            return lowerTrimmed(t.title) == wanted && !languagesConflict(t.language, server.language);
        });
        rule = u"title"_s;
    }
    if (!resolved && server.language) {
        resolved = findTrackByLanguage(candidates, server.language, usable);
        rule = u"language"_s;
    }
    if (!resolved) {
        const QString needle =
            (server.displayTitle ? *server.displayTitle : server.title.value_or(QString()))
                .toLower();
        if (!needle.isEmpty()) {
            resolved = firstWhere([&](const SubtitleTrackInfo& t) {
                const QString title = t.title.toLower();
                // Either title may contain the other, so "english" finds "English (SRT)" and the
                // reverse. Empty titles are ruled out because any text contains the empty one.
                return !title.isEmpty() && (title.contains(needle) || needle.contains(title));
            });
            rule = u"titleContains"_s;
        }
    }
    if (!resolved) {
        resolved = firstUsable(candidates, usable);
        if (!resolved)
            resolved = candidates.front();
        rule = u"first"_s;
    }
    // The rules above mostly ignore usability, so the track found is swapped here for a usable one
    // of its language when there is one.
    const SubtitleTrackInfo result = preferUsable(*resolved, candidates, usable);
    debugConsole(u"[Subtitle] matchServerDefault: stream="_s + QString::number(server.streamIndex) +
                 u" ff="_s + (server.ffIndex ? QString::number(*server.ffIndex) : u"null"_s) +
                 u" -> id="_s + result.id + u" via="_s + rule +
                 (result == *resolved ? QString() : u" (usable same-language swap)"_s));
    return result;
}

// Smaller is more wanted. With French, English and Chinese groups on an English device, the ranks
// are 0, 1 and 2, other languages get 3, and an external file without tags gets 1.
int languageRank(const SubtitleTrackInfo& track, const QString& preferred) {
    const LanguageGroups device = systemLanguages(deviceLocale());
    const LanguageGroups wanted = wantedLanguages(preferred, device);
    const Facts facts = factsOf(track);
    if (const auto place = placeOf(facts, prepare(wanted)))
        return place->group;
    if (track.isExternal && facts.tags.empty())
        return homeIndex(wanted, device);
    return int(wanted.size());
}

std::optional<SubtitleTrackInfo> lateSwitchTarget(const Tracks& tracks,
                                                  const std::optional<SubtitleTrackInfo>& current,
                                                  const QString& preferred,
                                                  const UsableTest& usable) {
    const auto best = findBestMatch(tracks, preferred, usable);
    // No switch when there is nothing to show or the best track is the one already showing.
    if (!best || best->isOff() || (current && best->id == current->id))
        return std::nullopt;
    if (!current || current->isOff())
        return best;
    SubtitleTrackInfo cur = *current;
    // The caller's copy of the current track may be older than the list, so the entry with the
    // same id is used for the tests below.
    for (const SubtitleTrackInfo& t : tracks) {
        if (t.id == current->id) {
            cur = t;
            break;
        }
    }
    // A current track that cannot be used is left for any usable one, whatever its language rank.
    if (!usable(cur))
        return usable(*best) ? best : std::nullopt;
    const int bestRank = languageRank(*best, preferred);
    const int curRank = languageRank(cur, preferred);
    // A showing track is replaced only for a more wanted language or, at equal rank, when it is
    // partial and the other is not. Other differences in order do not interrupt it.
    if (bestRank < curRank)
        return best;
    if (bestRank > curRank)
        return std::nullopt;
    return isPartial(cur, tracks) && !isPartial(*best, tracks) ? best : std::nullopt;
}

namespace {
// Presents a file as an external track, so it is ranked by the same rules as the tracks of a list.
// The id is a fixed label that ranking does not read.
SubtitleTrackInfo sidecarProbe(const QString& fileName, const std::optional<QString>& language) {
    SubtitleTrackInfo probe;
    probe.id = u"sidecar"_s;
    probe.title = fileName;
    probe.language = language;
    probe.isExternal = true;
    return probe;
}
} // namespace

bool sidecarFetchFirst(const QString& fileName, const std::optional<QString>& language,
                       const QString& preferred, bool decodable, bool partial) {
    if (partial || !decodable)
        return false;
    // Rank 0 is the most wanted group. A file that names no language reaches it too when the
    // device's language leads the list.
    return languageRank(sidecarProbe(fileName, language), preferred) == 0;
}

int sidecarPriority(const QString& fileName, const std::optional<QString>& language,
                    const QString& preferred, bool decodable, bool partial) {
    const int extra = partial ? 1 : 0;
    // Doubling the rank leaves room for the partial files between two languages: a partial file
    // comes after a full one of its language and before the next language.
    if (decodable)
        return 2 * languageRank(sidecarProbe(fileName, language), preferred) + extra;
    const LanguageGroups wanted = wantedLanguages(preferred, systemLanguages(deviceLocale()));
    // One step past the worst decodable rank. With three groups, decodable files get 0 to 7 and
    // the others 8 or 9, so a file that cannot be decoded comes last whatever its language.
    return 2 * (int(wanted.size()) + 1) + extra;
}

} // namespace kestro::subtitle_language
