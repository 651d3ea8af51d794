#include "tamb_status/pii_scrubber.h"

#include <QStringList>
#include <QStringView>
#include <stdexcept>
#include <string>

#include "core/logging/log_redaction.h"
#include "domain/media/unicode_blank.h"

namespace kestro {

namespace {
// Named, so that the helpers cannot meet another file's in a batched build.
namespace pii {

// The steps are hand-written scanners rather than regular expressions: a backtracking engine
// tries a run again from each of its starts, so one long line of a path-like shape took
// seconds. Each scanner decides a run once for all its starts, and skips past it.

const QString kPathToken = QStringLiteral("<path>");
const QString kEmailToken = QStringLiteral("<email>");
const std::string kDepthLimitToken = "<depth-limit>";
// Nested objects and arrays are walked down to this depth (the given object is depth 0).
constexpr int kDeepestWalked = 11;

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isAlnum(char16_t c) {
    return isLetter(c) || isDigit(c);
}
bool isWordChar(char16_t c) {
    return isAlnum(c) || c == u'_';
}
bool isSchemeChar(char16_t c) {
    return isAlnum(c) || c == u'+' || c == u'.' || c == u'-';
}
bool isLocalPartChar(char16_t c) {
    return isAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}
bool isDomainChar(char16_t c) {
    return isAlnum(c) || c == u'.' || c == u'-';
}
bool isClosing(char16_t c) {
    switch (c) {
    case u',':
    case u';':
    case u':':
    case u')':
    case u']':
    case u'}':
    case u'>':
    case u'\'':
    case u'"':
        return true;
    default:
        return false;
    }
}
// What a path's tail may hold: blanks too, but no quote, angle bracket or wildcard.
bool isPathTailChar(char16_t c) {
    switch (c) {
    case u'\'':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
    case u'*':
    case u'?':
    case u'\r':
    case u'\n':
        return false;
    default:
        return true;
    }
}
// What a path's first run may hold: the tail's characters but blanks (ECMAScript's \s,
// which counts the no-break and ideographic spaces among them).
bool isPathChar(char16_t c) {
    return isPathTailChar(c) && !isUnicodeBlank(c);
}
// A URL runs to the first blank, quote or angle bracket.
bool isUrlChar(char16_t c) {
    return !isUnicodeBlank(c) && c != u'\'' && c != u'"' && c != u'<' && c != u'>';
}
// A relative path's first name holds no separator.
bool isRelativeHeadChar(char16_t c) {
    return isPathChar(c) && c != u'\\' && c != u'/';
}

// Where a trailing ":line" or ":line:column" begins; the size when there is none.
qsizetype lineSuffixStart(QStringView text) {
    const auto digitsEndingAt = [text](qsizetype end) {
        qsizetype k = end;
        while (k > 0 && isDigit(text[k - 1].unicode()))
            --k;
        return k;
    };
    const qsizetype last = digitsEndingAt(text.size());
    if (last == text.size() || last == 0 || text[last - 1] != u':')
        return text.size();
    const qsizetype lastColon = last - 1;
    const qsizetype first = digitsEndingAt(lastColon);
    if (first < lastColon && first > 0 && text[first - 1] == u':')
        return first - 1;
    return lastColon;
}

// Where the trailing closing characters begin.
qsizetype closingStart(QStringView text) {
    qsizetype k = text.size();
    while (k > 0 && isClosing(text[k - 1].unicode()))
        --k;
    return k;
}

// The lower-case extension of a path's last name, with its dot; empty when it has none.
QString extensionOf(QStringView path) {
    qsizetype separator = path.size() - 1;
    while (separator >= 0 && path[separator] != u'/' && path[separator] != u'\\')
        --separator;
    QStringView name = path.mid(separator + 1);
    name = name.left(lineSuffixStart(name));
    name = name.left(closingStart(name));
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    const QStringView part = name.mid(dot + 1);
    if (part.size() > 10)
        return {};
    for (const QChar c : part)
        if (!isAlnum(c.unicode()))
            return {};
    return u'.' + part.toString().toLower();
}

// "<path>" with the path's extension, keeping its line suffix and the closing characters
// after it.
QString redactPath(QStringView match) {
    const qsizetype kept = closingStart(match);
    const QStringView tail = match.mid(kept);
    QStringView rest = match.left(kept);
    if (rest.isEmpty())
        return tail.toString();
    const qsizetype suffixAt = lineSuffixStart(rest);
    const QStringView suffix = rest.mid(suffixAt);
    rest = rest.left(suffixAt);
    QString out = kPathToken + extensionOf(rest);
    out += suffix;
    out += tail;
    return out;
}

bool hasUrlPrefix(QStringView text) {
    if (text.isEmpty() || !isLetter(text[0].unicode()))
        return false;
    qsizetype k = 1;
    while (k < text.size() && isSchemeChar(text[k].unicode()))
        ++k;
    return text.mid(k).startsWith(u"://");
}

// A URL that is not a file URL stays as it is.
bool staysAsUrl(QStringView text) {
    return hasUrlPrefix(text) && !text.startsWith(u"file://", Qt::CaseInsensitive);
}

// QML names the app's own and Qt's sources by resource URLs in its traces.
bool beginsWithCodeLocation(QStringView text) {
    return text.startsWith(u"qrc:");
}

// Builds a step's output from its input and the spans it replaces, left to right; the input
// comes back as it is when nothing is replaced.
class Rewrite {
public:
    explicit Rewrite(const QString& input) : input_(input) {}

    void replace(qsizetype start, qsizetype end, const QString& with) {
        output_ += QStringView(input_).mid(copied_, start - copied_);
        output_ += with;
        copied_ = end;
        changed_ = true;
    }

    QString result() {
        if (!changed_)
            return input_;
        output_ += QStringView(input_).mid(copied_);
        return output_;
    }

private:
    const QString& input_;
    QString output_;
    qsizetype copied_ = 0;
    bool changed_ = false;
};

QString quotedRule(QStringView match, QChar quote) {
    const QStringView inner = match.mid(1, match.size() - 2);
    if (!inner.contains(u'/') && !inner.contains(u'\\'))
        return match.toString();
    if (beginsWithCodeLocation(inner) || staysAsUrl(inner))
        return match.toString();
    return quote + kPathToken + extensionOf(inner) + quote;
}

// Quoted texts, each from a quote to the next one on the same line. A start that meets a
// carriage return first fails, and so does every start before it.
QString scrubQuoted(const QString& line, QChar quote) {
    Rewrite rewrite(line);
    const qsizetype n = line.size();
    qsizetype from = 0;
    while (true) {
        const qsizetype open = line.indexOf(quote, from);
        if (open < 0)
            break;
        qsizetype close = open + 1;
        while (close < n && line[close] != quote && line[close] != u'\r' && line[close] != u'\n')
            ++close;
        if (close >= n)
            break;
        if (line[close] != quote) {
            from = close + 1;
            continue;
        }
        const QStringView match = QStringView(line).mid(open, close + 1 - open);
        const QString replacement = quotedRule(match, quote);
        if (replacement != match)
            rewrite.replace(open, close + 1, replacement);
        from = close + 1;
    }
    return rewrite.result();
}

// The end of a path's tail: blanks included, up to a " (" that opens a remark.
qsizetype pathTailEnd(QStringView line, qsizetype from) {
    qsizetype k = from;
    while (k < line.size() && isPathTailChar(line[k].unicode()) &&
           !(line[k] == u' ' && k + 1 < line.size() && line[k + 1] == u'('))
        ++k;
    return k;
}

// URLs, drive and network paths, and absolute paths, tried in this order at each start.
// A URL's scheme run is measured once for all the starts inside it; the other two shapes
// fail or succeed on their first characters, and a match is never scanned again.
QString scrubPathLike(const QString& line) {
    Rewrite rewrite(line);
    const qsizetype n = line.size();
    const auto at = [&line, n](qsizetype k) -> char16_t { return k < n ? line[k].unicode() : 0; };
    qsizetype schemeRunEnd = -1;
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = at(p);
        qsizetype end = -1;
        if (isLetter(c)) {
            if (p >= schemeRunEnd) {
                schemeRunEnd = p;
                while (schemeRunEnd < n && isSchemeChar(at(schemeRunEnd)))
                    ++schemeRunEnd;
            }
            const qsizetype q = schemeRunEnd;
            if (at(q) == u':' && at(q + 1) == u'/' && at(q + 2) == u'/' && q + 3 < n &&
                isUrlChar(at(q + 3))) {
                end = q + 3;
                while (end < n && isUrlChar(at(end)))
                    ++end;
            }
        }
        if (end < 0) {
            qsizetype body = -1;
            if (isLetter(c) && at(p + 1) == u':' && (at(p + 2) == u'\\' || at(p + 2) == u'/'))
                body = p + 3;
            else if (c == u'\\' && at(p + 1) == u'\\')
                body = p + 2;
            if (body >= 0 && body < n && isPathChar(at(body))) {
                qsizetype k = body;
                while (k < n && isPathChar(at(k)))
                    ++k;
                end = pathTailEnd(line, k);
            }
        }
        if (end < 0 && c == u'/' && (p == 0 || (!isWordChar(at(p - 1)) && at(p - 1) != u':')) &&
            p + 1 < n && isPathChar(at(p + 1)) && at(p + 1) != u'/') {
            qsizetype k = p + 1;
            while (k < n && isPathChar(at(k)) && at(k) != u'/')
                ++k;
            end = pathTailEnd(line, k);
        }
        if (end < 0) {
            ++p;
            continue;
        }
        const QStringView match = QStringView(line).mid(p, end - p);
        if (!staysAsUrl(match))
            rewrite.replace(p, end, redactPath(match));
        p = end;
    }
    return rewrite.result();
}

// Relative paths with a backslash ("Movies\clip.mp4"). Every start inside one run of name
// characters reaches the same end of that run, so the run is decided once: it is a match from
// its first start that no word character, colon or separator precedes, when a backslash and
// a path character follow it.
QString scrubRelative(const QString& line) {
    Rewrite rewrite(line);
    const qsizetype n = line.size();
    const auto blocksStart = [](char16_t c) {
        return isWordChar(c) || c == u':' || c == u'\\' || c == u'/';
    };
    qsizetype p = 0;
    while (p < n) {
        if (!isRelativeHeadChar(line[p].unicode())) {
            ++p;
            continue;
        }
        qsizetype runEnd = p;
        while (runEnd < n && isRelativeHeadChar(line[runEnd].unicode()))
            ++runEnd;
        if (!(runEnd + 1 < n && line[runEnd] == u'\\' && isPathChar(line[runEnd + 1].unicode()))) {
            p = runEnd;
            continue;
        }
        qsizetype start = p;
        while (start < runEnd && start > 0 && blocksStart(line[start - 1].unicode()))
            ++start;
        if (start == runEnd) {
            p = runEnd;
            continue;
        }
        qsizetype end = runEnd + 1;
        while (end < n && isPathChar(line[end].unicode()))
            ++end;
        const QStringView match = QStringView(line).mid(start, end - start);
        if (!extensionOf(match).isEmpty())
            rewrite.replace(start, end, redactPath(match));
        p = end;
    }
    return rewrite.result();
}

// E-mail addresses. A local part runs to its "@" from any of its starts, so the run is decided
// once; the domain is the longest one that ends in a dot and two letters, found by one scan
// back from the end of its run.
QString scrubEmails(const QString& line) {
    Rewrite rewrite(line);
    const qsizetype n = line.size();
    qsizetype p = 0;
    while (p < n) {
        if (!isLocalPartChar(line[p].unicode())) {
            ++p;
            continue;
        }
        qsizetype at = p;
        while (at < n && isLocalPartChar(line[at].unicode()))
            ++at;
        if (at >= n || line[at] != u'@') {
            p = at;
            continue;
        }
        qsizetype domainEnd = at + 1;
        while (domainEnd < n && isDomainChar(line[domainEnd].unicode()))
            ++domainEnd;
        qsizetype lastDot = -1;
        for (qsizetype k = domainEnd - 3; k >= at + 2; --k) {
            if (line[k] == u'.' && isLetter(line[k + 1].unicode()) &&
                isLetter(line[k + 2].unicode())) {
                lastDot = k;
                break;
            }
        }
        if (lastDot < 0) {
            p = at;
            continue;
        }
        qsizetype end = lastDot + 1;
        while (end < n && isLetter(line[end].unicode()))
            ++end;
        rewrite.replace(p, end, kEmailToken);
        p = end;
    }
    return rewrite.result();
}

QString scrubLine(const QString& line) {
    // Every step needs a separator, and the last one an "@".
    if (!line.contains(u'/') && !line.contains(u'\\') && !line.contains(u'@'))
        return line;
    QString out = scrubQuoted(line, u'\'');
    out = scrubQuoted(out, u'"');
    out = scrubPathLike(out);
    out = scrubRelative(out);
    return scrubEmails(out);
}

nlohmann::ordered_json scrubValue(const nlohmann::ordered_json& value, int depth) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        return PiiScrubber::scrub(QString::fromStdString(text)).toStdString();
    }
    if (!value.is_object() && !value.is_array())
        return value;
    if (depth > kDeepestWalked)
        return kDepthLimitToken;
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const nlohmann::ordered_json& member : value)
            out.push_back(scrubValue(member, depth + 1));
        return out;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
        out.emplace(it.key(), scrubValue(it.value(), depth + 1));
    return out;
}

} // namespace pii
} // namespace

QString PiiScrubber::scrub(const QString& text) {
    if (text.isEmpty())
        return text;
    // The credentials go first: the address step would otherwise take a URL's
    // "password@host" for an address and leave the user name beside it.
    const QString redacted = redactFreeText(text);
    if (!redacted.contains(u'\n'))
        return pii::scrubLine(redacted);
    QStringList lines = redacted.split(u'\n');
    for (QString& line : lines)
        line = pii::scrubLine(line);
    return lines.join(u'\n');
}

std::optional<QString> PiiScrubber::scrubNullable(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return scrub(*text);
}

nlohmann::ordered_json PiiScrubber::scrubMap(const nlohmann::ordered_json& map) {
    if (!map.is_object())
        throw std::invalid_argument("PiiScrubber::scrubMap takes a JSON object");
    return pii::scrubValue(map, 0);
}

QMap<QString, QString> PiiScrubber::scrubStringMap(const QMap<QString, QString>& map) {
    QMap<QString, QString> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), scrub(it.value()));
    return out;
}

} // namespace kestro
