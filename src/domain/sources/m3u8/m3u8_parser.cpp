#include "domain/sources/m3u8/m3u8_parser.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/sources/m3u8/channel_ids.h"
#include "core/formatting/iso_date_time.h"
#include "domain/sources/m3u8/playlist_lines.h"
#include "domain/sources/m3u8/playlist_refresh_policy.h"

namespace kestro {

namespace {

using namespace Qt::StringLiterals;

const QString kUncategorized = QStringLiteral("Uncategorized");

// Real lines stay below a few kilobytes (a data: logo can reach tens); a longer one is skipped
// whole, so that no single line can hold the one parse worker for long.
constexpr qsizetype kMaxLineLength = 256 * 1024;

// ---- characters

using playlist_lines::findFirst;
using playlist_lines::isBlank;
using playlist_lines::trim;

// Exact-case prefix and suffix tests against literals, without the general comparison's
// overhead: every line meets several of them.
template <size_t N> bool hasPrefix(QStringView text, const char16_t (&prefix)[N]) {
    constexpr qsizetype length = N - 1;
    return text.size() >= length &&
           std::char_traits<char16_t>::compare(text.utf16(), prefix, length) == 0;
}

template <size_t N> bool hasSuffix(QStringView text, const char16_t (&suffix)[N]) {
    constexpr qsizetype length = N - 1;
    return text.size() >= length && std::char_traits<char16_t>::compare(
                                        text.utf16() + text.size() - length, suffix, length) == 0;
}

// Attribute names are ASCII: compared without case by folding A-Z only.
char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    }
    return true;
}

// The same against a lower-case literal, for the names the parser knows.
template <size_t N> bool isName(QStringView name, const char16_t (&lower)[N]) {
    if (name.size() != qsizetype(N - 1))
        return false;
    for (size_t i = 0; i + 1 < N; ++i) {
        if (foldAscii(name[qsizetype(i)].unicode()) != lower[i])
            return false;
    }
    return true;
}

// `text` lower-cased as QString::toLower does it: in `ascii` when it is all ASCII, the usual
// case, which makes no string; else in `other`.
QStringView lowerCase(QStringView text, QVarLengthArray<char16_t, 32>& ascii, QString& other) {
    ascii.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            other = text.toString().toLower();
            return other;
        }
        ascii[i] = foldAscii(c);
    }
    return QStringView(ascii.data(), ascii.size());
}

bool isNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
}

bool isCjkIdeograph(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// FNV-1a over the UTF-16 units, ASCII letters folded when `Folded`: the texts hashed here are
// short, and Qt's string hash costs several times as much on them.
template <bool Folded> struct UnitHash {
    size_t operator()(QStringView text) const {
        size_t hash = 14695981039346656037ull;
        for (QChar c : text)
            hash = (hash ^ (Folded ? foldAscii(c.unicode()) : c.unicode())) * 1099511628211ull;
        return hash;
    }
};
using TextHash = UnitHash<false>;

// One text per distinct short value met in a parse: group names, attribute names and the
// values and names of headers repeat on thousands of channels, and each then holds a share of
// one text instead of a copy. Bounded, so a list of all-distinct values costs no more than
// before.
class SharedTexts {
public:
    QString text(QStringView view) {
        QString spare;
        const QString& text = this->text(view, spare);
        if (&text == &spare)
            return spare;
        return text;
    }

    // The same without a copy: the shared text, or `spare` holding one that is not shared.
    const QString& text(QStringView view, QString& spare) {
        if (view.size() <= kLongest) {
            if (const auto found = texts_.find(view); found != texts_.end())
                return found->second;
            if (texts_.size() < kMostTexts) {
                QString text = view.toString();
                return texts_.emplace(QStringView(text), text).first->second;
            }
        }
        spare = view.toString();
        return spare;
    }

    // The lower-cased form of an attribute name, without a copy when it is known.
    QString lowerName(QStringView name) {
        QVarLengthArray<char16_t, 32> folded;
        QString spare;
        return text(lowerCase(name, folded, spare));
    }

private:
    static constexpr qsizetype kLongest = 64;
    static constexpr size_t kMostTexts = 4096;
    // The keys view the values' own characters, which stay where they are while shared.
    std::unordered_map<QStringView, QString, TextHash> texts_;
};

// ---- headers

// Header names are HTTP tokens; anything else could smuggle a second header line.
bool isHeaderName(QStringView name) {
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c > 0x7E || c <= 0x20)
            return false;
        switch (c) {
        case u'"':
        case u'(':
        case u')':
        case u',':
        case u'/':
        case u':':
        case u';':
        case u'<':
        case u'=':
        case u'>':
        case u'?':
        case u'@':
        case u'[':
        case u'\\':
        case u']':
        case u'{':
        case u'}':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool isHeaderValue(QStringView value) {
    for (QChar ch : value) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\t') || c == 0x7F)
            return false;
    }
    return true;
}

// The canonical header for an alias, compared without case, or null.
const QString* headerForAlias(QStringView key) {
    struct Alias {
        QStringView key;
        QString header;
    };
    static const Alias kAliases[] = {
        {u"http-user-agent", u"User-Agent"_s},
        {u"user-agent", u"User-Agent"_s},
        {u"ua", u"User-Agent"_s},
        {u"http-referrer", u"Referer"_s},
        {u"http-referer", u"Referer"_s},
        {u"referrer", u"Referer"_s},
        {u"referer", u"Referer"_s},
        {u"http-origin", u"Origin"_s},
        {u"origin", u"Origin"_s},
        {u"http-cookie", u"Cookie"_s},
        {u"cookie", u"Cookie"_s},
    };
    for (const Alias& alias : kAliases) {
        if (sameName(alias.key, key))
            return &alias.header;
    }
    return nullptr;
}

void putHeader(TextMap& headers, QStringView rawKey, QStringView rawValue, SharedTexts& texts) {
    const QStringView key = trim(rawKey);
    const QStringView value = trim(rawValue);
    if (key.isEmpty() || value.isEmpty())
        return;
    // A playlist is outside input: a header that is not well formed is dropped rather than
    // passed on to the request.
    if (!isHeaderName(key) || !isHeaderValue(value))
        return;
    // A header name is ASCII (checked above), so folding A-Z finds every alias.
    const QString* canonical = headerForAlias(key);
    headers.insert(canonical ? *canonical : texts.text(key), texts.text(value));
}

void putHeaderQuery(TextMap& headers, QStringView query, SharedTexts& texts) {
    for (QStringView part : query.tokenize(u'&')) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq <= 0)
            continue;
        putHeader(headers, part.first(eq), part.sliced(eq + 1), texts);
    }
}

void mergeHeaders(TextMap& into, const TextMap& from) {
    for (const auto& [key, value] : from.entries())
        into.insert(key, value);
}

// The members of an #EXTHTTP: object, read as events so that no depth of nesting makes
// anything recurse. A member is kept with the text of a string, number or boolean; an array or
// object is no header and is skipped whole. A repeated name keeps its first place and takes
// the last value, as the object itself would.
class HeaderObjectReader : public nlohmann::json_sax<nlohmann::json> {
public:
    using Json = nlohmann::json;

    // In order; no text for a member that gives no header (null, array, object).
    std::vector<std::pair<std::string, std::optional<std::string>>> members;
    bool isObject = false;

    bool null() override { return scalar(std::nullopt); }
    bool boolean(bool value) override { return scalar(Json(value).dump()); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value).dump()); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value).dump()); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(Json(value).dump());
    }
    bool string(string_t& value) override { return scalar(std::move(value)); }
    bool binary(binary_t&) override { return scalar(std::nullopt); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ == 1)
            key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool open(bool object) {
        if (depth_ == 0)
            isObject = object;
        else if (depth_ == 1)
            put(std::nullopt);
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    bool scalar(std::optional<std::string> text) {
        if (depth_ == 1)
            put(std::move(text));
        return true;
    }
    void put(std::optional<std::string> text) {
        const auto [at, added] = positions_.try_emplace(key_, members.size());
        if (added)
            members.emplace_back(key_, std::move(text));
        else
            members[at->second].second = std::move(text);
    }

    int depth_ = 0;
    std::string key_;
    std::unordered_map<std::string, size_t> positions_;
};

// Adds the headers of an #EXTVLCOPT:, #EXTHTTP: or #KODIPROP: line; other lines add nothing.
void collectHeaderDirective(QStringView line, TextMap& headers, SharedTexts& texts) {
    if (hasPrefix(line, u"#EXTVLCOPT:")) {
        const QStringView rest = line.sliced(11);
        const qsizetype eq = rest.indexOf(u'=');
        if (eq > 0) {
            QVarLengthArray<char16_t, 32> folded;
            QString spare;
            const QStringView option = lowerCase(trim(rest.first(eq)), folded, spare);
            if (headerForAlias(option))
                putHeader(headers, option, rest.sliced(eq + 1), texts);
        }
        return;
    }
    if (hasPrefix(line, u"#EXTHTTP:")) {
        const QByteArray body = trim(line.sliced(9)).toUtf8();
        HeaderObjectReader reader;
        const bool parsed = nlohmann::json::sax_parse(body.constData(),
                                                      body.constData() + body.size(), &reader);
        if (parsed && reader.isObject) {
            for (const auto& [name, text] : reader.members) {
                if (text)
                    putHeader(headers, QString::fromStdString(name), QString::fromStdString(*text),
                              texts);
            }
        }
        return;
    }
    if (hasPrefix(line, u"#KODIPROP:")) {
        const QStringView rest = line.sliced(10);
        const qsizetype eq = rest.indexOf(u'=');
        if (eq > 0) {
            QVarLengthArray<char16_t, 32> folded;
            QString spare;
            const QStringView property = lowerCase(trim(rest.first(eq)), folded, spare);
            if (property.endsWith(u"stream_headers") || property.endsWith(u"manifest_headers"))
                putHeaderQuery(headers, rest.sliced(eq + 1), texts);
        }
    }
}

// ---- URL lines

struct SplitUrl {
    QStringView url;
    TextMap headers;
    std::optional<QStringView> label;
};

SplitUrl splitCandidate(QStringView candidate, SharedTexts& texts) {
    SplitUrl split;
    QStringView url = trim(candidate);
    const qsizetype bar = url.indexOf(u'|');
    if (bar >= 0) {
        putHeaderQuery(split.headers, url.sliced(bar + 1), texts);
        url = trim(url.first(bar));
    }
    const qsizetype dollar = url.lastIndexOf(u'$');
    if (dollar > 0) {
        const QStringView after = url.sliced(dollar + 1);
        bool usable = !after.isEmpty() && after.size() <= 24;
        bool hasIdeograph = false;
        for (qsizetype i = 0; usable && i < after.size(); ++i) {
            const char16_t c = after[i].unicode();
            switch (c) {
            case u'/':
            case u':':
            case u'?':
            case u'&':
            case u'=':
            case u'%':
            case u'{':
            case u'}':
            case u'.':
            case u'#':
                usable = false;
                break;
            default:
                if (isCjkIdeograph(c))
                    hasIdeograph = true;
            }
        }
        const QStringView before = url.first(dollar);
        if (usable && hasIdeograph && M3u8Parser::isStreamUrl(before)) {
            split.label = trim(after);
            url = before;
        }
    }
    split.url = url;
    return split;
}

// Views into the playlist text until a channel keeps them.
struct UrlEntry {
    QStringView url;
    std::optional<QStringView> label;
};

struct UnpackedUrl {
    QVarLengthArray<UrlEntry, 2> urls;
    TextMap headers;
};

// The URLs already taken from one line: searched one by one while few, hashed past that so a
// line of thousands of "#"-joined URLs stays linear.
class SeenUrls {
public:
    // False when `url` was added before.
    bool add(QStringView url) {
        if (hashed_.empty()) {
            if (std::find(few_.cbegin(), few_.cend(), url) != few_.cend())
                return false;
            few_.append(url);
            if (few_.size() == kFew)
                hashed_.insert(few_.cbegin(), few_.cend());
            return true;
        }
        return hashed_.insert(url).second;
    }

private:
    static constexpr qsizetype kFew = 8;
    QVarLengthArray<QStringView, kFew> few_;
    std::unordered_set<QStringView, TextHash> hashed_;
};

std::optional<UnpackedUrl> unpackUrl(QStringView rawLine, SharedTexts& texts) {
    const QStringView line = trim(rawLine);
    // Most lines are one plain URL: one search for the marks of anything else settles that.
    const char16_t* units = line.utf16();
    const qsizetype size = line.size();
    const qsizetype mark = findFirst(units, 0, size, u'#', u'|', u'$');
    if (mark == size) {
        if (!M3u8Parser::isStreamUrl(line))
            return std::nullopt;
        UnpackedUrl plain;
        plain.urls.append(UrlEntry{line, std::nullopt});
        return plain;
    }
    QVarLengthArray<SplitUrl, 4> candidates;
    if (findFirst(units, mark, size, u'#') < size) {
        bool allStreams = true;
        for (QStringView part : line.tokenize(u'#')) {
            if (trim(part).isEmpty())
                continue;
            candidates.append(splitCandidate(part, texts));
            allStreams = allStreams && M3u8Parser::isStreamUrl(candidates.back().url);
        }
        if (candidates.size() < 2 || !allStreams)
            candidates.clear();
    }
    // One URL, so a media fragment after it stays part of it.
    if (candidates.isEmpty())
        candidates.append(splitCandidate(line, texts));

    UnpackedUrl result;
    SeenUrls seen;
    for (const SplitUrl& candidate : candidates) {
        mergeHeaders(result.headers, candidate.headers);
        if (!M3u8Parser::isStreamUrl(candidate.url))
            continue;
        if (!seen.add(candidate.url))
            continue;
        result.urls.append(UrlEntry{candidate.url, candidate.label});
    }
    if (result.urls.isEmpty())
        return std::nullopt;
    return result;
}

// ---- groups

class GroupSet {
public:
    void add(const QString& group) {
        if (!order_.isEmpty() && order_.constLast() == group)
            return;
        if (!seen_.insert(group).second)
            return;
        order_.append(group);
    }

    // Insertion order, with "Uncategorized" moved to the end.
    QStringList inPublisherOrder() const {
        QStringList result = order_;
        if (result.removeOne(kUncategorized))
            result.append(kUncategorized);
        return result;
    }

private:
    std::unordered_set<QString, TextHash> seen_;
    QStringList order_;
};

// ---- #EXTINF

// Views into the playlist text, which outlives the parse; texts are made only for entries
// that reach a URL line.
struct ExtinfEntry {
    qint64 duration = -1;
    QStringView title;
    std::optional<QStringView> groupTitle;
    std::optional<QStringView> logo;
    std::optional<QStringView> tvgId;
    std::optional<QStringView> tvgName;
    TextMap extras;
    TextMap headers;
};

void applyAttribute(ExtinfEntry& entry, QStringView name, QStringView value, SharedTexts& texts) {
    if (isName(name, u"group-title")) {
        // An empty group title counts as none.
        entry.groupTitle = value.isEmpty() ? std::nullopt : std::optional(value);
    } else if (isName(name, u"tvg-logo")) {
        entry.logo = value;
    } else if (isName(name, u"tvg-id")) {
        entry.tvgId = value;
    } else if (isName(name, u"tvg-name")) {
        entry.tvgName = value;
    } else {
        const QString lowerName = texts.lowerName(name);
        entry.extras.insert(lowerName, texts.text(value));
        if (headerForAlias(lowerName))
            putHeader(entry.headers, lowerName, value, texts);
    }
}

qint64 leadingDuration(QStringView attributes) {
    qsizetype i = 0;
    while (i < attributes.size() && isBlank(attributes[i].unicode()))
        ++i;
    const qsizetype start = i;
    if (i < attributes.size() && attributes[i] == u'-')
        ++i;
    const bool negative = i > start;
    const qsizetype digits = i;
    quint64 value = 0;
    bool overflow = false;
    for (; i < attributes.size(); ++i) {
        const char16_t c = attributes[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        overflow =
            overflow || value > (quint64(std::numeric_limits<qint64>::max()) - (c - u'0')) / 10;
        value = value * 10 + (c - u'0');
    }
    if (i == digits || overflow)
        return -1;
    return negative ? -qint64(value) : qint64(value);
}

// Attribute names met so far in one entry, compared without case (names are ASCII): searched
// one by one while few, hashed past that so an entry of thousands of names stays linear.
class SeenNames {
public:
    void add(QStringView name) {
        if (hashed_.empty()) {
            few_.append(name);
            if (few_.size() == kFew)
                hashed_.insert(few_.cbegin(), few_.cend());
            return;
        }
        hashed_.insert(name);
    }

    bool contains(QStringView name) const {
        if (hashed_.empty())
            return std::any_of(few_.cbegin(), few_.cend(),
                               [name](QStringView s) { return sameName(s, name); });
        return hashed_.contains(name);
    }

private:
    struct FoldedEqual {
        bool operator()(QStringView a, QStringView b) const { return sameName(a, b); }
    };

    static constexpr qsizetype kFew = 12;
    QVarLengthArray<QStringView, kFew> few_;
    std::unordered_set<QStringView, UnitHash<true>, FoldedEqual> hashed_;
};

// The unquoted name=value pairs of one stretch of the attribute text that holds no quoted
// attribute; a name already seen is skipped.
void applyUnquoted(ExtinfEntry& entry, QStringView text, SeenNames& seen, SharedTexts& texts) {
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype eq = text.indexOf(u'=', from);
        if (eq < 0)
            return;
        qsizetype nameStart = eq;
        while (nameStart > from && isNameChar(text[nameStart - 1].unicode()))
            --nameStart;
        // Without a name the value is not looked at: scanning it at every "=" of a long run
        // would make the line quadratic.
        if (nameStart == eq) {
            from = eq + 1;
            continue;
        }
        qsizetype valueEnd = eq + 1;
        while (valueEnd < text.size()) {
            const char16_t c = text[valueEnd].unicode();
            if (c == u'"' || c == u',' || isBlank(c))
                break;
            ++valueEnd;
        }
        if (valueEnd == eq + 1) {
            from = eq + 1;
            continue;
        }
        const QStringView name = text.sliced(nameStart, eq - nameStart);
        if (!seen.contains(name)) {
            seen.add(name);
            applyAttribute(entry, name, text.sliced(eq + 1, valueEnd - eq - 1), texts);
        }
        from = valueEnd;
    }
}

// The quoted attributes of an #EXTINF line, in order (a later duplicate wins): a name is the
// run of name characters before '="', its value runs to the next quote. The stretches between
// them are kept for the unquoted ones.
struct QuotedAttributes {
    struct Gap {
        QStringView text;
        bool hasEquals;
        // The name of the quoted attribute after the stretch; empty after the last one.
        QStringView quotedName;
    };
    QVarLengthArray<Gap, 8> gaps;
    bool anyEquals = false;
};

// Reads the quoted attributes of `attributes` into `entry`. Only "=" starts anything: the loop
// runs from one to the next and looks back for the name. With `UntilComma`, `attributes` is the
// body and the first comma outside quotes ends it, found on the way: that answers the
// attributes' end (or the body's size). It answers -1 instead at a quote that opens no
// attribute, after which quotes no longer pair the same way for both readings.
template <bool UntilComma>
qsizetype readQuoted(QStringView attributes, ExtinfEntry& entry, QuotedAttributes& quoted,
                     SharedTexts& texts) {
    const char16_t* text = attributes.utf16();
    qsizetype size = attributes.size();
    qsizetype gapStart = 0;
    bool gapHasEquals = false;
    for (qsizetype i = 0;;) {
        i = UntilComma ? findFirst(text, i, size, u'=', u',', u'"')
                       : findFirst(text, i, size, u'=');
        if (i == size)
            break;
        if (UntilComma && text[i] == u',') {
            size = i;
            break;
        }
        if (UntilComma && text[i] == u'"')
            return -1;
        qsizetype nameStart = i;
        while (nameStart > 0 && isNameChar(text[nameStart - 1]))
            --nameStart;
        if (nameStart < i && i + 1 < size && text[i + 1] == u'"') {
            const qsizetype close = findFirst(text, i + 2, size, u'"');
            // Without a closing quote no later '="' can have one either, and no comma counts.
            if (close == size)
                break;
            const QStringView name = attributes.sliced(nameStart, i - nameStart);
            applyAttribute(entry, name, attributes.sliced(i + 2, close - i - 2), texts);
            quoted.gaps.append(
                {attributes.sliced(gapStart, nameStart - gapStart), gapHasEquals, name});
            quoted.anyEquals = quoted.anyEquals || gapHasEquals;
            gapStart = close + 1;
            gapHasEquals = false;
            i = close + 1;
        } else {
            gapHasEquals = true;
            ++i;
        }
    }
    const QStringView rest = attributes.first(size).sliced(gapStart);
    quoted.gaps.append({rest, gapHasEquals || rest.contains(u'='), {}});
    quoted.anyEquals = quoted.anyEquals || quoted.gaps.back().hasEquals;
    return size;
}

// The first comma outside double quotes, or -1; each quote toggles the inside state, and a
// quote never closed hides every comma after it.
qsizetype commaOutsideQuotes(QStringView body) {
    const char16_t* units = body.utf16();
    const qsizetype size = body.size();
    for (qsizetype i = findFirst(units, 0, size, u',', u'"'); i < size;) {
        if (units[i] == u',')
            return i;
        const qsizetype close = findFirst(units, i + 1, size, u'"');
        if (close == size)
            return -1;
        i = findFirst(units, close + 1, size, u',', u'"');
    }
    return -1;
}

ExtinfEntry parseExtinf(QStringView line, SharedTexts& texts) {
    const QStringView body = line.sliced(8); // after "#EXTINF:"
    ExtinfEntry entry;
    QuotedAttributes quoted;
    // Usually every quote opens or closes an attribute value: one pass then finds the title's
    // comma and the attributes together. Otherwise the comma is found first, and the
    // attributes before it read alone.
    qsizetype end = readQuoted<true>(body, entry, quoted, texts);
    if (end < 0) {
        entry = ExtinfEntry();
        quoted = QuotedAttributes();
        const qsizetype comma = commaOutsideQuotes(body);
        end = comma < 0 ? body.size() : comma;
        readQuoted<false>(body.first(end), entry, quoted, texts);
    }
    const QStringView attributes = body.first(end);
    if (end < body.size())
        entry.title = trim(body.sliced(end + 1));
    entry.duration = leadingDuration(attributes);

    // Most entries have quoted attributes only; the names are gathered just when an unquoted
    // one could repeat them.
    if (!quoted.anyEquals)
        return entry;
    SeenNames seen;
    for (const QuotedAttributes::Gap& gap : quoted.gaps) {
        if (!gap.quotedName.isEmpty())
            seen.add(gap.quotedName);
    }
    for (const QuotedAttributes::Gap& gap : quoted.gaps) {
        if (gap.hasEquals)
            applyUnquoted(entry, gap.text, seen, texts);
    }
    return entry;
}

// ---- #EXTM3U header attributes

struct HeaderValues {
    std::optional<QString> epgUrl;
    std::optional<std::chrono::microseconds> refreshInterval;
    std::optional<Timestamp> refreshAt;
};

// The value of `name` at the start of the line or after white space: quoted, else unquoted.
std::optional<QString> headerAttribute(const QString& line, const QRegularExpression& quoted,
                                       const QRegularExpression& unquoted) {
    QRegularExpressionMatch m = quoted.match(line);
    if (m.hasMatch())
        return m.captured(1);
    m = unquoted.match(line);
    if (m.hasMatch())
        return m.captured(1);
    return std::nullopt;
}

void readHeaderLine(QStringView line, HeaderValues& values) {
    const qsizetype tvg = line.indexOf(u"x-tvg-url=\"");
    if (tvg >= 0) {
        const qsizetype start = tvg + 11;
        const qsizetype close = line.indexOf(u'"', start);
        if (close >= 0)
            values.epgUrl = line.sliced(start, close - start).toString();
    }
    if (!line.contains(u"refresh"))
        return;
    static const QRegularExpression refreshQuoted(uR"re((?:^|\s)refresh="([^"]*)")re"_s);
    static const QRegularExpression refreshUnquoted(uR"re((?:^|\s)refresh=([^\s"]+))re"_s);
    static const QRegularExpression atQuoted(uR"re((?:^|\s)refresh_at="([^"]*)")re"_s);
    static const QRegularExpression atUnquoted(uR"re((?:^|\s)refresh_at=([^\s"]+))re"_s);
    const QString text = line.toString();
    if (auto refresh = headerAttribute(text, refreshQuoted, refreshUnquoted))
        values.refreshInterval = PlaylistRefreshPolicy::parseRefreshAttribute(*refresh);
    if (auto at = headerAttribute(text, atQuoted, atUnquoted)) {
        const QString trimmed = at->trimmed();
        values.refreshAt = trimmed.isEmpty() ? std::nullopt : parseIsoDateTime(trimmed);
    }
}

// ---- the two forms

bool endsWithGenre(QStringView line) {
    return hasSuffix(line, u",#genre#") || hasSuffix(line, u"，#genre#");
}

bool isTxtFormat(const PlaylistText& content) {
    bool genreSeen = false;
    bool stoppedByM3u = false;
    int urlLines = 0;
    int looked = 0;
    content.forEachLine([&](QStringView line) {
        if (looked++ >= 20)
            return false;
        if (hasPrefix(line, u"#EXTM3U") || hasPrefix(line, u"#EXTINF:")) {
            stoppedByM3u = true;
            return false;
        }
        if (endsWithGenre(line))
            genreSeen = true;
        if (!line.startsWith(u'#')) {
            const qsizetype comma = line.lastIndexOf(u',');
            if (comma >= 0 && M3u8Parser::isStreamUrl(trim(line.sliced(comma + 1))))
                ++urlLines;
        }
        return true;
    });
    return genreSeen || (urlLines >= 2 && !stoppedByM3u);
}

// ---- channels

// The texts of one channel in one allocation instead of one per field: each field's string
// shares the block at its own offset, followed by the null Qt keeps after every string. A
// field changed later detaches as any shared text does; the block goes with its last field.
class TextBlock {
public:
    // Room for `fields` strings of `units` characters in all; exactly that many are added.
    TextBlock(int fields, qsizetype units) : fields_(fields) {
        const auto [header, data] = QTypedArrayData<char16_t>::allocate(units + fields);
        Q_CHECK_PTR(data);
        // One reference for each string to come, set once instead of counted up one by one.
        header->ref_.storeRelaxed(fields);
        header_ = header;
        next_ = data;
    }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock() { Q_ASSERT(fields_ == 0); }

    // A field of `size` characters, which `fill` writes.
    template <typename Fill> QString add(qsizetype size, Fill&& fill) {
        Q_ASSERT(fields_ > 0);
        --fields_;
        char16_t* at = next_;
        fill(at);
        at[size] = u'\0';
        next_ = at + size + 1;
        return QString(QString::DataPointer(header_, at, size));
    }
    QString add(QStringView text) {
        return add(text.size(),
                   [text](char16_t* at) { std::copy_n(text.utf16(), text.size(), at); });
    }

private:
    QTypedArrayData<char16_t>* header_ = nullptr;
    char16_t* next_ = nullptr;
    int fields_;
};

class ChannelSink {
public:
    // Entries take 150 to 250 characters in real lists: reserving for one per 160 leaves
    // the usual list room enough, and the slack little enough to keep. A channel moves
    // bitwise, so growing past the guess reallocates the block and moves none.
    explicit ChannelSink(qsizetype contentSize) { channels_.reserve(contentSize / 160 + 16); }

    QList<M3u8Channel> take() {
        ids_.finish();
        // A squeeze copies every channel into a new block while the old one still lives, which
        // for a large list costs more at its peak than the slack ever does: the slack was never
        // written, so most of its pages never took any memory.
        const qsizetype slack = channels_.capacity() - channels_.size();
        if (slack > channels_.size() / 16 + 16 &&
            channels_.size() * qsizetype(sizeof(M3u8Channel)) < kSqueezedBelowBytes)
            channels_.squeeze();
        return std::move(channels_);
    }

    SharedTexts& texts() { return texts_; }

    // One channel per URL of `line`, built in place; the last one takes the texts over instead
    // of sharing them. Each channel's id and URL, and the first one's entry texts, are in one
    // block per channel.
    void emitChannels(UnpackedUrl& unpacked, QStringView name, const QString& group,
                      ExtinfEntry* entry, TextMap headers) {
        QString nameText;
        std::optional<QString> logo, tvgId, tvgName;
        // The channels of one entry hold its maps together, and with the entry before when
        // they are alike, as a user agent written on every entry is.
        SharedTextMap sharedHeaders = alike(lastHeaders_, std::move(headers));
        SharedTextMap extras =
            entry ? alike(lastExtras_, std::move(entry->extras)) : SharedTextMap();
        // The tvg name is mostly the title again: share the text then.
        const bool tvgNameIsName = entry && entry->tvgName && *entry->tvgName == name;
        const qsizetype count = unpacked.urls.size();
        for (qsizetype i = 0; i < count; ++i) {
            const UrlEntry& url = unpacked.urls[i];
            int fields = 2;
            qsizetype units = kIdLength + url.url.size();
            if (i == 0) {
                const auto room = [&](QStringView text) {
                    ++fields;
                    units += text.size();
                };
                room(name);
                if (entry) {
                    roomForOptional(entry->logo, room);
                    roomForOptional(entry->tvgId, room);
                    if (!tvgNameIsName)
                        roomForOptional(entry->tvgName, room);
                }
            }
            TextBlock block(fields, units);
            M3u8Channel& channel = channels_.emplaceBack();
            channel.id = block.add(kIdLength, [&](char16_t* hex) { ids_.add(url.url, hex); });
            channel.url = block.add(url.url);
            if (i == 0) {
                nameText = block.add(name);
                if (entry) {
                    logo = optionalText(entry->logo, block);
                    tvgId = optionalText(entry->tvgId, block);
                    tvgName = tvgNameIsName ? std::optional(nameText)
                                            : optionalText(entry->tvgName, block);
                }
            }
            channel.group = group;
            if (url.label)
                channel.lineLabel = texts_.text(*url.label);
            if (entry)
                channel.duration = entry->duration;
            if (i + 1 < count) {
                channel.name = nameText;
                channel.headers = sharedHeaders;
                channel.extras = extras;
                if (entry) {
                    channel.logo = logo;
                    channel.tvgId = tvgId;
                    channel.tvgName = tvgName;
                }
            } else {
                channel.name = std::move(nameText);
                channel.headers = std::move(sharedHeaders);
                channel.extras = std::move(extras);
                if (entry) {
                    channel.logo = std::move(logo);
                    channel.tvgId = std::move(tvgId);
                    channel.tvgName = std::move(tvgName);
                }
            }
        }
    }

private:
    static constexpr qsizetype kIdLength = 16;
    static constexpr qsizetype kSqueezedBelowBytes = 1 << 20;

    // `map`, held with `last` when the two have the same entries in the same order; else it
    // becomes the last one.
    static SharedTextMap alike(SharedTextMap& last, TextMap&& map) {
        if (map.isEmpty())
            return SharedTextMap();
        if (last.entries() != map.entries())
            last = SharedTextMap(std::move(map));
        return last;
    }

    // An empty value stays Qt's shared empty text, as its own string would be.
    template <typename Room>
    static void roomForOptional(const std::optional<QStringView>& view, const Room& room) {
        if (view && !view->isEmpty())
            room(*view);
    }
    static std::optional<QString> optionalText(const std::optional<QStringView>& view,
                                               TextBlock& block) {
        if (!view)
            return std::nullopt;
        return view->isEmpty() ? view->toString() : block.add(*view);
    }

    QList<M3u8Channel> channels_;
    ChannelIds ids_;
    SharedTexts texts_;
    SharedTextMap lastHeaders_;
    SharedTextMap lastExtras_;
};

// Counts the channels a parse finds instead of building them: a summary shows no channel.
class ChannelCount {
public:
    SharedTexts& texts() { return texts_; }
    void emitChannels(UnpackedUrl& unpacked, QStringView, const QString&, ExtinfEntry*, TextMap) {
        count_ += unpacked.urls.size();
    }
    qsizetype count() const { return count_; }

private:
    SharedTexts texts_;
    qsizetype count_ = 0;
};

// The title; when it is empty the tvg name; when that is empty too, "Unknown".
QStringView entryName(const ExtinfEntry& entry) {
    if (!entry.title.isEmpty())
        return entry.title;
    if (entry.tvgName && !entry.tvgName->isEmpty())
        return *entry.tvgName;
    return u"Unknown";
}

// The playlist without its channels, which go to `sink`.
template <typename Sink>
M3u8Playlist parseM3u(PlaylistText&& content, const std::optional<QString>& playlistName, Sink& sink) {
    SharedTexts& texts = sink.texts();
    GroupSet groups;
    HeaderValues header;
    std::optional<QString> fileName;
    std::optional<ExtinfEntry> pending;
    // The pending entry's views are into this copy of its line: a line read from bytes is
    // gone once the next one is read.
    QString pendingLine;
    TextMap pendingHeaders;
    std::optional<QString> stickyGroup;

    std::move(content).forEachLastLine([&](QStringView line) {
        if (line.size() > kMaxLineLength)
            return true;
        if (line.startsWith(u'#')) {
            if (hasPrefix(line, u"#EXTINF:")) {
                pendingLine.resize(line.size());
                std::copy_n(line.utf16(), line.size(),
                            reinterpret_cast<char16_t*>(pendingLine.data()));
                pending = parseExtinf(pendingLine, texts);
                // Directives written before the #EXTINF line belong to no entry.
                pendingHeaders = std::move(pending->headers);
            } else if (hasPrefix(line, u"#EXTM3U")) {
                readHeaderLine(line, header);
            } else if (hasPrefix(line, u"#PLAYLIST:")) {
                fileName = trim(line.sliced(10)).toString();
            } else if (hasPrefix(line, u"#EXTGRP:")) {
                const QStringView group = trim(line.sliced(8));
                if (!group.isEmpty())
                    stickyGroup = texts.text(group);
            } else {
                collectHeaderDirective(line, pendingHeaders, texts);
            }
            return true;
        }
        if (!pending)
            return true;
        std::optional<UnpackedUrl> unpacked = unpackUrl(line, texts);
        if (!unpacked)
            return true;
        QString unsharedGroup;
        const QString& group = pending->groupTitle ? texts.text(*pending->groupTitle, unsharedGroup)
                               : stickyGroup       ? *stickyGroup
                                                   : kUncategorized;
        groups.add(group);
        TextMap headers = std::move(pendingHeaders);
        mergeHeaders(headers, unpacked->headers);
        sink.emitChannels(*unpacked, entryName(*pending), group, &*pending, std::move(headers));
        pending.reset();
        pendingHeaders = TextMap();
        return true;
    });

    M3u8Playlist playlist;
    playlist.groups = groups.inPublisherOrder();
    playlist.name = playlistName ? playlistName : fileName;
    playlist.epgUrl = header.epgUrl;
    playlist.refreshInterval = header.refreshInterval;
    playlist.refreshAt = header.refreshAt;
    return playlist;
}

template <typename Sink>
M3u8Playlist parseTxt(PlaylistText&& content, const std::optional<QString>& playlistName, Sink& sink) {
    SharedTexts& texts = sink.texts();
    GroupSet groups;
    QString current = kUncategorized;

    std::move(content).forEachLastLine([&](QStringView line) {
        if (line.size() > kMaxLineLength)
            return true;
        if (endsWithGenre(line)) {
            QString name = line.toString();
            name.remove(u",#genre#"_s).remove(u"，#genre#"_s);
            name = trim(name).toString();
            if (!name.isEmpty()) {
                current = name;
                groups.add(current);
            }
            return true;
        }
        if (line.startsWith(u'#'))
            return true;
        const qsizetype separator = qMax(line.lastIndexOf(u','), line.lastIndexOf(u'，'));
        if (separator <= 0)
            return true;
        const QStringView name = trim(line.first(separator));
        if (name.isEmpty())
            return true;
        std::optional<UnpackedUrl> unpacked = unpackUrl(line.sliced(separator + 1), texts);
        if (!unpacked)
            return true;
        groups.add(current);
        sink.emitChannels(*unpacked, name, current, nullptr, std::move(unpacked->headers));
        return true;
    });

    M3u8Playlist playlist;
    playlist.groups = groups.inPublisherOrder();
    playlist.name = playlistName;
    return playlist;
}

template <typename Sink>
M3u8Playlist parsePlaylistInto(PlaylistText&& content, const std::optional<QString>& playlistName, Sink& sink) {
    return isTxtFormat(content) ? parseTxt(std::move(content), playlistName, sink)
                                : parseM3u(std::move(content), playlistName, sink);
}

} // namespace

M3u8Playlist M3u8Parser::parse(QStringView content, const std::optional<QString>& playlistName) {
    return parse(PlaylistText(content), playlistName);
}

M3u8Playlist M3u8Parser::parse(const PlaylistText& content,
                               const std::optional<QString>& playlistName) {
    // A copy shares the bytes, which the reading then leaves as they are.
    return parse(PlaylistText(content), playlistName);
}

M3u8Playlist M3u8Parser::parse(PlaylistText&& content, const std::optional<QString>& playlistName) {
    ChannelSink sink(content.sizeHint());
    M3u8Playlist playlist = parsePlaylistInto(std::move(content), playlistName, sink);
    playlist.channels = sink.take();
    return playlist;
}

M3u8PlaylistSummary M3u8Parser::summarize(PlaylistText&& content) {
    ChannelCount count;
    M3u8Playlist playlist = parsePlaylistInto(std::move(content), std::nullopt, count);
    return M3u8PlaylistSummary{count.count(), std::move(playlist.groups), std::move(playlist.name)};
}

bool M3u8Parser::isStreamUrl(QStringView text) {
    static constexpr QStringView kPrefixes[] = {
        u"http://", u"https://", u"rtsp://",  u"rtsps://", u"rtspu://",
        u"rtmp://", u"rtmps://", u"rtmpe://", u"rtmpt://", u"rtp://",
        u"udp://",  u"srt://",   u"mms://",   u"mmsh://",  u"mmst://",
    };
    if (text.isEmpty())
        return false;
    for (QStringView prefix : kPrefixes) {
        if (text.size() >= prefix.size() &&
            std::char_traits<char16_t>::compare(text.utf16(), prefix.utf16(), prefix.size()) == 0)
            return true;
    }
    return false;
}

} // namespace kestro
