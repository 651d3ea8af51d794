#include "domain/media/sidecar_matching.h"

#include <QSet>
#include <algorithm>
#include <numeric>

#include "core/formatting/file_extensions.h"
#include "domain/media/language_codes.h"
#include "domain/media/unicode_blank.h"

namespace kestro {

namespace {

// Every pattern of these rules is one character class, anchored at an end of the text or
// repeated between words, so they are tested character by character: the same answers as the
// expressions, without a regex engine run per word of every file of a listing.

// Separators a tail may start with: "^[\s._\-\[(（【]+".
bool isLeadingSeparator(char16_t c) {
    return isUnicodeBlank(c) || c == u'.' || c == u'_' || c == u'-' || c == u'[' || c == u'(' ||
           c == u'（' || c == u'【';
}

// Closers and blanks a tail may end with: "[\s\])）】]+$".
bool isTrailingCloser(char16_t c) {
    return isUnicodeBlank(c) || c == u']' || c == u')' || c == u'）' || c == u'】';
}

// The start of a tail that follows the video's stem without a point: "^[\s_\-\[(（【]".
bool isLooseSeparator(char16_t c) {
    return isUnicodeBlank(c) || c == u'_' || c == u'-' || c == u'[' || c == u'(' || c == u'（' ||
           c == u'【';
}

// What splits a tail into words: "[\s._\-&+,\[\]()（）【】]+".
bool isWordSeparator(char16_t c) {
    switch (c) {
    case u'.':
    case u'_':
    case u'-':
    case u'&':
    case u'+':
    case u',':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'（':
    case u'）':
    case u'【':
    case u'】':
        return true;
    default:
        return isUnicodeBlank(c);
    }
}

// The non-empty words of a text, in order.
QStringList wordsOf(QStringView text) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || isWordSeparator(text[i].unicode());
        if (separator && start >= 0) {
            words << text.sliced(start, i - start).toString();
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return words;
}

bool isAsciiDigits(QStringView word, qsizetype minLength, qsizetype maxLength) {
    return word.size() >= minLength && word.size() <= maxLength &&
           std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A Chinese, Japanese or Korean language word: "^[简繁簡体體中英日韩韓文语語字双雙粤粵]+$".
bool isCjkLanguageWord(QStringView word) {
    static const QString letters = QStringLiteral("简繁簡体體中英日韩韓文语語字双雙粤粵");
    return !word.isEmpty() &&
           std::all_of(word.begin(), word.end(), [](QChar c) { return letters.contains(c); });
}

// A region word that may follow a language word: "^([a-z]{2}|\d{3})$".
bool isRegionSubtag(QStringView word) {
    if (word.size() == 2)
        return std::all_of(word.begin(), word.end(),
                           [](QChar c) { return c >= u'a' && c <= u'z'; });
    return isAsciiDigits(word, 3, 3);
}

bool equalsAsciiIgnoringCase(QStringView word, QLatin1String lowered) {
    if (word.size() != lowered.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = word[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(lowered[i].unicode()))
            return false;
    }
    return true;
}

// A script subtag in any case: "^(hans|hant|latn|cyrl)$", case-insensitive.
bool isScriptSubtag(QStringView word) {
    return equalsAsciiIgnoringCase(word, QLatin1String("hans")) ||
           equalsAsciiIgnoringCase(word, QLatin1String("hant")) ||
           equalsAsciiIgnoringCase(word, QLatin1String("latn")) ||
           equalsAsciiIgnoringCase(word, QLatin1String("cyrl"));
}

QSet<QString> setOf(std::initializer_list<const char*> words) {
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

const QSet<QString>& languageWords() {
    static const QSet<QString> set =
        setOf({"chs",      "cht",    "zhs",        "zht",         "sc",       "tc",       "gb",
               "big5",     "jp",     "kr",         "hans",        "hant",     "english",  "chinese",
               "japanese", "korean", "simplified", "traditional", "mandarin", "cantonese"});
    return set;
}

const QSet<QString>& tagWords() {
    static const QSet<QString> set =
        setOf({"forced", "default", "sdh", "cc", "foreign", "full", "signs"});
    return set;
}

const QSet<QString>& chineseShortCodes() {
    static const QSet<QString> set = setOf({"chs", "cht", "zhs", "zht"});
    return set;
}

// The officially assigned ISO 3166-1 alpha-2 codes, and "uk", which names use for Britain.
const QSet<QString>& regionCodes() {
    static const QSet<QString> set = setOf({
        "ad", "ae", "af", "ag", "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax",
        "az", "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq",
        "br", "bs", "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck",
        "cl", "cm", "cn", "co", "cr", "cu", "cv", "cw", "cx", "cy", "cz", "de", "dj", "dk", "dm",
        "do", "dz", "ec", "ee", "eg", "eh", "er", "es", "et", "fi", "fj", "fk", "fm", "fo", "fr",
        "ga", "gb", "gd", "ge", "gf", "gg", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs",
        "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr", "ht", "hu", "id", "ie", "il", "im", "in",
        "io", "iq", "ir", "is", "it", "je", "jm", "jo", "jp", "ke", "kg", "kh", "ki", "km", "kn",
        "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt", "lu", "lv",
        "ly", "ma", "mc", "md", "me", "mf", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp", "mq",
        "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne", "nf", "ng", "ni",
        "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk", "pl", "pm",
        "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "rs", "ru", "rw", "sa", "sb", "sc",
        "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss", "st", "sv",
        "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tr",
        "tt", "tv", "tw", "tz", "ua", "ug", "um", "us", "uy", "uz", "va", "vc", "ve", "vg", "vi",
        "vn", "vu", "wf", "ws", "ye", "yt", "za", "zm", "zw", "uk",
    });
    return set;
}

bool isRegion(const QString& word) {
    return isAsciiDigits(word, 3, 3) || regionCodes().contains(word.toLower());
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The first prefix.size() characters of `text`, lower-cased, equal the lower-cased prefix.
// ASCII names, the usual ones, compare without building lower-cased copies.
bool startsWithLowered(QStringView text, QStringView prefix) {
    if (text.size() < prefix.size())
        return false;
    const QStringView head = text.first(prefix.size());
    if (isAscii(head) && isAscii(prefix))
        return head.compare(prefix, Qt::CaseInsensitive) == 0;
    return head.toString().toLower() == prefix.toString().toLower();
}

QStringView stemOf(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.first(dot);
}

// The words of a tail are all language names or codes (each maybe followed by a region), or
// tag words.
bool namesOnlyLanguages(const QString& text) {
    const QStringList words = wordsOf(text.toLower());
    if (words.isEmpty())
        return false;
    bool afterLanguage = false;
    for (const QString& word : words) {
        if (isKnownLanguageCode(word) || languageWords().contains(word) ||
            isCjkLanguageWord(word)) {
            afterLanguage = true;
        } else if (afterLanguage && isRegionSubtag(word)) {
            afterLanguage = false;
        } else if (tagWords().contains(word)) {
            afterLanguage = false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<QString> tailOfStem(QStringView stem, QStringView videoStem) {
    if (videoStem.isEmpty() || !startsWithLowered(stem, videoStem))
        return std::nullopt;
    const QStringView rest = stem.sliced(videoStem.size());
    if (rest.isEmpty())
        return QString();
    qsizetype start = 0;
    while (start < rest.size() && isLeadingSeparator(rest[start].unicode()))
        ++start;
    qsizetype end = rest.size();
    while (end > start && isTrailingCloser(rest[end - 1].unicode()))
        --end;
    const QString cleaned = rest.sliced(start, end - start).toString();
    if (rest.front() == u'.')
        return cleaned;
    if (isLooseSeparator(rest.front().unicode())) {
        if (cleaned.isEmpty() || namesOnlyLanguages(cleaned))
            return cleaned;
    }
    return std::nullopt;
}

} // namespace

QString fileStem(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

std::optional<QString> sidecarTail(const QString& fileName, const QString& videoStem) {
    return tailOfStem(stemOf(fileName), videoStem);
}

bool sidecarIsPartial(const QString& fileName, const QString& videoStem) {
    const auto tail = sidecarTail(fileName, videoStem);
    if (!tail || tail->isEmpty())
        return false;
    const QStringList words = wordsOf(tail->toLower());
    const auto has = [&words](const char* word) { return words.contains(QLatin1String(word)); };
    if (has("full") || has("dialogue"))
        return false;
    return has("forced") || has("signs") || has("songs") || has("commentary");
}

std::optional<QString> sidecarLanguageTag(const QString& fileName, const QString& videoStem) {
    const auto tail = sidecarTail(fileName, videoStem);
    if (!tail || tail->isEmpty())
        return std::nullopt;
    QStringList words;
    for (const QString& word : wordsOf(*tail)) {
        if (!tagWords().contains(word.toLower()))
            words << word;
    }
    while (!words.isEmpty() && isAsciiDigits(words.last(), 1, 2))
        words.removeLast();
    if (words.isEmpty() || words.size() > 3)
        return std::nullopt;
    const QString language = words.first().toLower();
    if (!isKnownLanguageCode(language) && !chineseShortCodes().contains(language))
        return std::nullopt;
    qsizetype position = words.size() >= 2 && isScriptSubtag(words[1]) ? 2 : 1;
    if (position < words.size() && isRegion(words[position])) {
        QString& region = words[position];
        if (equalsAsciiIgnoringCase(region, QLatin1String("uk")))
            region = region == QLatin1String("uk") ? QStringLiteral("gb") : QStringLiteral("GB");
        ++position;
    }
    if (position != words.size())
        return std::nullopt;
    return words.join(QLatin1Char('-'));
}

namespace sidecar_detail {

std::vector<QString> longerStems(const QString& videoStem, const QStringList& videoNames) {
    std::vector<QString> stems;
    for (const QString& name : videoNames) {
        const QStringView stem = stemOf(name);
        if (stem.size() > videoStem.size())
            stems.push_back(stem.toString());
    }
    return stems;
}

bool isSidecarOf(const QString& fileName, const QString& videoStem,
                 const std::vector<QString>& longerStems) {
    const QStringView stem = stemOf(fileName);
    if (!tailOfStem(stem, videoStem))
        return false;
    return std::none_of(longerStems.begin(), longerStems.end(), [stem](const QString& longer) {
        return tailOfStem(stem, longer).has_value();
    });
}

} // namespace sidecar_detail

QStringList subtitleSidecarsToLoad(const QString& videoName, const QStringList& siblingNames) {
    std::vector<QString> lowered;
    lowered.reserve(siblingNames.size());
    for (const QString& name : siblingNames)
        lowered.push_back(name.toLower());
    std::vector<qsizetype> order(siblingNames.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (const int byLowered = QString::compare(lowered[a], lowered[b]); byLowered != 0)
            return byLowered < 0;
        return siblingNames[a] < siblingNames[b];
    });

    std::vector<QString> candidates;
    QStringList videoNames;
    for (const qsizetype i : order) {
        const QString& name = siblingNames[i];
        if (FileExtensions::isSubtitle(name))
            candidates.push_back(name);
        if (FileExtensions::isVideo(name))
            videoNames << name;
    }
    const std::vector<QString> sidecars =
        sidecarsOf(videoName, candidates, videoNames, [](const QString& name) { return name; });
    return withoutVobSubData(QStringList(sidecars.begin(), sidecars.end()));
}

QStringList withoutVobSubData(const QStringList& names) {
    // The lower-cased extension, or nothing when the point is missing or first.
    const auto extensionOf = [](const QString& name) -> QString {
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
    };
    QSet<QString> indexStems;
    for (const QString& name : names) {
        if (extensionOf(name) == QLatin1String("idx"))
            indexStems.insert(fileStem(name).toLower());
    }
    QStringList kept;
    for (const QString& name : names) {
        if (extensionOf(name) == QLatin1String("sub") &&
            indexStems.contains(fileStem(name).toLower()))
            continue;
        kept << name;
    }
    return kept;
}

} // namespace kestro
