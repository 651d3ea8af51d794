#include "core/logging/log_redaction.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <vector>

namespace kestro {

namespace {

const QString kRedacted = QStringLiteral("<redacted>");
const QString kUrlToken = QStringLiteral("<url>");
const QString kProxyToken = QStringLiteral("<proxy>");

// ---------------------------------------------------------------------------------------------
// Patterns
//
// The patterns are written with `\s` in the ECMAScript sense and spelled out before compiling:
// PCRE2's `\s` is ASCII only, so U+00A0, U+3000 and friends would otherwise end a key's
// separator early or let a value slip past. Runs are possessive: PCRE2's JIT gives up on a
// backtracking run of tens of thousands of characters, and a match it could not run must not
// leave a secret in clear. The runs never need to give characters back, so the matches are
// the same as with plain greedy runs.

const QString& whitespaceClassBody() {
    static const QString body = QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
        "\\x{205F}\\x{3000}\\x{FEFF}");
    return body;
}

QString spellOutWhitespace(QStringView pattern) {
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            if (next == u's') {
                if (inClass)
                    out += whitespaceClassBody();
                else
                    out += u'[' + whitespaceClassBody() + u']';
            } else {
                out += c;
                out += next;
            }
            ++i;
            continue;
        }
        if (c == u'[' && !inClass)
            inClass = true;
        else if (c == u']' && inClass)
            inClass = false;
        out += c;
    }
    return out;
}

QRegularExpression compile(const QString& pattern, bool caseInsensitive) {
    QRegularExpression re(spellOutWhitespace(pattern),
                          caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                          : QRegularExpression::NoPatternOption);
    // Compiling up front keeps later matching free of lazy set-up, so any thread may match.
    re.optimize();
    Q_ASSERT_X(re.isValid(), "log redaction", qPrintable(re.errorString()));
    return re;
}

// Groups: 1 URL; 2 stream-proxy extension; 3 panel kind; 4 "hlsr".
const QString kLocationPattern = QStringLiteral(
    R"(((?<![a-zA-Z0-9+.\-])[a-zA-Z][a-zA-Z0-9+.\-]{0,31}+://)"
    R"((?:[^\s"'<>|]++|<(?:redacted|url|proxy)>|\|(?![a-zA-Z][a-zA-Z0-9\-]{0,63}=))++))"
    R"(|/stream/[A-Za-z0-9+/=_%\-]{16,}+(\.[A-Za-z0-9]{1,5}+(?![A-Za-z0-9]))?)"
    R"(|/(live|movie|series|timeshift|playlist)/[^/\s"'<>?#|]{1,128}+)"
    R"(/[^/\s"'<>?#|]{1,128}+/(?=[1-9]|m3u))"
    R"(|/(hlsr)/[^\s"'<>|]++)");

// Every location match holds one of these within 32 characters of its start.
const QString kLocationNeedles =
    QStringLiteral(R"(://|/(?:stream|live|movie|series|timeshift|playlist|hlsr)/)");

// Groups: 1 header name and separator; 2 "http-header-fields"; 3 key and separator; 4 value.
// A backslash escape takes any character but a line terminator, as ECMAScript's "." does.
const QString kNamedValuePattern = QStringLiteral(
    R"(((?:x-emby-token|x-mediabrowser-token|x-emby-authorization|authorization)"
    R"(|set-cookie|cookie)(?:\\?["'])?\s*+[:=]\s*+)[^\r\n]*+)"
    R"(|(http-header-fields)\b[^\r\n]*+)"
    R"(|((?<![a-zA-Z0-9_\-])[a-zA-Z0-9_\-]{0,40}?)"
    R"((?:token|pass(?:word|wd|phrase)(?:md5|sha1|hash)?|pwd|(?<!\.)pw)"
    R"(|(?<![a-zA-Z0-9_\-])pass|secret|api[_\-]?key|auth[_\-]?(?:key|sign)|hdn(?:ts|ea))"
    R"(|signature(?=\\?["']|\s*+=))(?:\\?["'])?\s*+[:=]\s*+))"
    R"(("(?:[^"\\\r\n]++|\\[^\r\n\x{2028}\x{2029}])*+")"
    R"(|'(?:[^'\\\r\n]++|\\[^\r\n\x{2028}\x{2029}])*+'|[^\r\n]*+))");

// Every named-value match holds one of these within 48 characters of its start: a key prefix
// of up to 40 characters, then the needle at most 4 characters into the keyword ("api-key").
const QString kNamedValueNeedles =
    QStringLiteral(R"(token|pass|pw|secret|key|auth|hdn|sign|cookie|http-header-fields)");

// Finds the matches of a pattern left to right without overlap. Searching for a cheap needle
// first skips the long stretches where no match can start; the full pattern then only runs in
// a window of `reach` start positions before each needle.
class NeedleSearch {
public:
    // `withinLines`: no match crosses a line feed, so a window never reaches back over one.
    NeedleSearch(const QString& pattern, const QString& needles, int reach, bool withinLines)
        : full_(compile(pattern, true)), needles_(compile(needles, true)),
          // Anchored by \G in the pattern itself: an anchored match requested at match time
          // would run without the JIT.
          windowed_(
              compile(QStringLiteral("\\G(?s:.){0,%1}?\\K(?:").arg(reach) + pattern + u')', true)),
          reach_(reach), withinLines_(withinLines) {}

    const QRegularExpression& full() const { return full_; }

    struct Result {
        enum class Kind { found, none, failed };
        Kind kind;
        QRegularExpressionMatch match;
        qsizetype failedAt = -1; // where a search the engine could not run began
    };

    // `frontier`: no match starts before it. `needleFrom`: where the next needle is looked for.
    // Both only grow; after a match or failure the caller moves them past it.
    Result next(const QString& subject, qsizetype& frontier, qsizetype& needleFrom) const;

private:
    QRegularExpression full_;
    QRegularExpression needles_;
    QRegularExpression windowed_;
    int reach_;
    bool withinLines_;
};

const NeedleSearch& locationSearch() {
    static const NeedleSearch search(kLocationPattern, kLocationNeedles, 32, true);
    return search;
}

const NeedleSearch& namedValueSearch() {
    static const NeedleSearch search(kNamedValuePattern, kNamedValueNeedles, 48, false);
    return search;
}

const QRegularExpression& maskedStreamProxyPattern() {
    static const QRegularExpression re = compile(
        QStringLiteral(R"(^/stream/(?:<redacted>|%3Credacted%3E)(?:\.[A-Za-z0-9]{1,5})?$)"), true);
    return re;
}

const QRegularExpression& hlsRelayPathPattern() {
    static const QRegularExpression re = compile(QStringLiteral(R"(^/hlsr/.)"), true);
    return re;
}

const QRegularExpression& prefixedPanelPattern() {
    static const QRegularExpression re =
        compile(QStringLiteral(
                    R"(^/(?:live|movie|series)/[^/]++/[^/]++/[1-9]\d*+(?:\.[A-Za-z0-9]{1,5})?$)"),
                true);
    return re;
}

const QRegularExpression& timeshiftPanelPattern() {
    static const QRegularExpression re =
        compile(QStringLiteral(R"(^/timeshift/[^/]++/[^/]++/[1-9]\d*+/[^/]++/[1-9]\d*+)"
                               R"((?:\.[A-Za-z0-9]{1,5})?$)"),
                true);
    return re;
}

const QRegularExpression& playlistPanelPattern() {
    static const QRegularExpression re =
        compile(QStringLiteral(R"(^/playlist/[^/]++/[^/]++/m3u(?:_plus)?$)"), true);
    return re;
}

const QRegularExpression& shortPanelPattern() {
    static const QRegularExpression re = compile(
        QStringLiteral(R"(^/(?!(?:live|movie|series|timeshift|hlsr|playlist|hls|emby|jellyfin)/))"
                       R"([^/]++/[^/]++/[1-9]\d*+(?:\.(?:ts|m3u8))?$)"),
        true);
    return re;
}

// Every subject is valid UTF-16 (free text is cleaned on the way in, URL parts are encoded), so
// the engine's own check is skipped: it scans the whole subject on every call, which would make
// a search through a long text quadratic. Subjects are whole QStrings for the same reason: this
// Qt copies a QStringView subject on every call.
QRegularExpressionMatch matchAt(const QRegularExpression& re, const QString& subject,
                                qsizetype offset = 0) {
    return re.match(subject, offset, QRegularExpression::NormalMatch,
                    QRegularExpression::DontCheckSubjectStringMatchOption);
}

// Lone surrogates become U+FFFD, as they would in the UTF-8 that logs are written in.
QString withValidUtf16(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        break;
    }
    if (i == n)
        return text;
    QString clean = text;
    for (; i < n; ++i) {
        const char16_t c = clean[i].unicode();
        if (!QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(clean[i + 1].unicode()))
            ++i;
        else
            clean[i] = QChar(QChar::ReplacementCharacter);
    }
    return clean;
}

NeedleSearch::Result NeedleSearch::next(const QString& subject, qsizetype& frontier,
                                        qsizetype& needleFrom) const {
    for (;;) {
        const QRegularExpressionMatch needle = matchAt(needles_, subject, needleFrom);
        if (!needle.isValid()) {
            // No shortcut: search with the full pattern.
            QRegularExpressionMatch m = matchAt(full_, subject, frontier);
            if (!m.isValid())
                return {Result::Kind::failed, {}, frontier};
            if (!m.hasMatch())
                return {Result::Kind::none, {}, -1};
            return {Result::Kind::found, std::move(m), -1};
        }
        if (!needle.hasMatch())
            return {Result::Kind::none, {}, -1};
        const qsizetype at = needle.capturedStart();
        qsizetype windowStart = std::max(frontier, at - reach_);
        if (withinLines_) {
            for (qsizetype i = at - 1; i >= windowStart; --i) {
                if (subject[i] == u'\n') {
                    windowStart = i + 1;
                    break;
                }
            }
        }
        // The window tries the starts windowStart .. windowStart + reach in order.
        QRegularExpressionMatch m = matchAt(windowed_, subject, windowStart);
        if (!m.isValid())
            return {Result::Kind::failed, {}, windowStart};
        if (m.hasMatch())
            return {Result::Kind::found, std::move(m), -1};
        frontier = windowStart + reach_ + 1;
        needleFrom = at + 1;
    }
}

// A pattern that decides whether to mask counts as matching when the engine could not run it.
bool matchesOrUnknown(const QRegularExpression& re, const QString& subject) {
    const QRegularExpressionMatch m = matchAt(re, subject);
    return !m.isValid() || m.hasMatch();
}

// ---------------------------------------------------------------------------------------------
// Small text helpers

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiAlnum(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c);
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool holdsNestedUrl(QStringView text) {
    return text.contains(u"://") || text.contains(kUrlToken) || text.contains(kProxyToken);
}

// The first "|" that starts request headers appended to a URL ("|Name=value").
qsizetype findHeaderPipe(const QString& url) {
    const qsizetype n = url.size();
    for (qsizetype i = url.indexOf(u'|'); i >= 0; i = url.indexOf(u'|', i + 1)) {
        qsizetype j = i + 1;
        if (j >= n || !isAsciiLetter(url[j]))
            continue;
        ++j;
        int run = 0;
        while (j < n && run < 63 && (isAsciiAlnum(url[j]) || url[j] == u'-')) {
            ++j;
            ++run;
        }
        if (j < n && url[j] == u'=')
            return i;
    }
    return -1;
}

qsizetype trailingPunctuationStart(const QString& url) {
    static constexpr std::array<char16_t, 7> kPunctuation{u',', u';', u':', u'.', u')', u']', u'}'};
    qsizetype i = url.size();
    while (i > 0 && std::find(kPunctuation.begin(), kPunctuation.end(), url[i - 1].unicode()) !=
                        kPunctuation.end())
        --i;
    return i;
}

// ---------------------------------------------------------------------------------------------
// URIs
//
// A small RFC 3986 splitter and builder. Components are normalised as they are read: valid
// escapes keep upper-case hex (unreserved ones are decoded), and every character a component may
// not hold is percent-encoded as UTF-8, so a URL always comes out fully encoded.

enum class Component { host, path, query, fragment };

bool isUnreserved(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

bool isSubDelimiter(char16_t c) {
    switch (c) {
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=':
        return true;
    default:
        return false;
    }
}

bool isAllowedIn(char16_t c, Component component) {
    if (c >= 0x80)
        return false;
    if (isUnreserved(c) || isSubDelimiter(c))
        return true;
    switch (component) {
    case Component::host:
        return false;
    case Component::path:
        return c == u':' || c == u'@' || c == u'/';
    case Component::query:
    case Component::fragment:
        return c == u':' || c == u'@' || c == u'/' || c == u'?';
    }
    return false;
}

// Walks a component and hands each output code unit to `sink`: once to count, once to write.
template <typename Emit> void walkComponent(QStringView text, Component component, Emit&& sink) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    const auto escape = [&sink](unsigned byte) {
        sink(u'%');
        sink(kHex[(byte >> 4) & 0xF]);
        sink(kHex[byte & 0xF]);
    };
    const bool lowerCase = component == Component::host;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c == u'%') {
            const int hi = i + 2 < n ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < n ? hexValue(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                const unsigned byte = unsigned(hi * 16 + lo);
                if (byte < 0x80 && isUnreserved(char16_t(byte)))
                    sink(char16_t(lowerCase && byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
                else
                    escape(byte);
                i += 3;
            } else {
                escape('%');
                ++i;
            }
            continue;
        }
        if (isAllowedIn(c, component)) {
            sink(lowerCase && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            ++i;
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            i += 2;
        } else {
            if (QChar::isSurrogate(c))
                cp = 0xFFFD;
            ++i;
        }
        if (cp < 0x80) {
            escape(unsigned(cp));
        } else if (cp < 0x800) {
            escape(0xC0 | (cp >> 6));
            escape(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            escape(0xE0 | (cp >> 12));
            escape(0x80 | ((cp >> 6) & 0x3F));
            escape(0x80 | (cp & 0x3F));
        } else {
            escape(0xF0 | (cp >> 18));
            escape(0x80 | ((cp >> 12) & 0x3F));
            escape(0x80 | ((cp >> 6) & 0x3F));
            escape(0x80 | (cp & 0x3F));
        }
    }
}

QString normalizeComponent(QStringView text, Component component) {
    const bool lowerCase = component == Component::host;
    bool clean = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'%' || !isAllowedIn(u, component) || (lowerCase && u >= u'A' && u <= u'Z')) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text.toString();

    qsizetype length = 0;
    walkComponent(text, component, [&length](char16_t) { ++length; });
    QString out(length, Qt::Uninitialized);
    char16_t* write = reinterpret_cast<char16_t*>(out.data());
    walkComponent(text, component, [&write](char16_t unit) { *write++ = unit; });
    return out;
}

struct ParsedUri {
    QString scheme; // lower case; empty when the text has none
    bool hasAuthority = false;
    QString userInfo;
    QString host; // a registered name in lower case, or an IP literal without its brackets
    bool hostIsLiteral = false;
    QString port; // digits; empty when none is given
    QString path;
    bool hasQuery = false;
    QString query;
    bool hasFragment = false;
    QString fragment;
};

bool isValidScheme(QStringView scheme) {
    if (scheme.isEmpty() || !isAsciiLetter(scheme[0]))
        return false;
    for (QChar c : scheme)
        if (!isAsciiAlnum(c) && c != u'+' && c != u'.' && c != u'-')
            return false;
    return true;
}

bool isValidIpLiteral(QStringView host) {
    if (!host.contains(u':'))
        return false;
    for (QChar c : host)
        if (hexValue(c) < 0 && c != u':' && c != u'.')
            return false;
    return true;
}

std::optional<ParsedUri> parseUri(QStringView text) {
    ParsedUri uri;
    QStringView rest = text;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        uri.hasFragment = true;
        uri.fragment = normalizeComponent(rest.mid(hash + 1), Component::fragment);
        rest = rest.left(hash);
    }
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        uri.hasQuery = true;
        uri.query = normalizeComponent(rest.mid(mark + 1), Component::query);
        rest = rest.left(mark);
    }
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'/')
            break;
        if (rest[i] == u':') {
            if (!isValidScheme(rest.left(i)))
                return std::nullopt;
            uri.scheme = rest.left(i).toString().toLower();
            rest = rest.mid(i + 1);
            break;
        }
    }
    if (rest.startsWith(u"//")) {
        uri.hasAuthority = true;
        const qsizetype slash = rest.indexOf(u'/', 2);
        QStringView authority = slash < 0 ? rest.mid(2) : rest.mid(2, slash - 2);
        rest = slash < 0 ? QStringView() : rest.mid(slash);
        if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
            uri.userInfo = authority.left(at).toString();
            authority = authority.mid(at + 1);
        }
        QStringView port;
        bool hasPort = false;
        if (authority.startsWith(u'[')) {
            const qsizetype close = authority.indexOf(u']');
            if (close < 0)
                return std::nullopt;
            const QStringView literal = authority.mid(1, close - 1);
            const QStringView after = authority.mid(close + 1);
            if (!after.isEmpty()) {
                if (after[0] != u':')
                    return std::nullopt;
                port = after.mid(1);
                hasPort = true;
            }
            if (!isValidIpLiteral(literal))
                return std::nullopt;
            uri.hostIsLiteral = true;
            uri.host = literal.toString().toLower();
        } else {
            QStringView host = authority;
            if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
                port = authority.mid(colon + 1);
                host = authority.left(colon);
                hasPort = true;
            }
            for (QChar c : host)
                if (c == u':' || c == u'[' || c == u']' || c == u'@')
                    return std::nullopt;
            uri.host = normalizeComponent(host, Component::host);
        }
        if (hasPort) {
            for (QChar c : port)
                if (!isAsciiDigit(c))
                    return std::nullopt;
            uri.port = port.toString();
        }
    }
    uri.path = normalizeComponent(rest, Component::path);
    return uri;
}

// The text form. User info is never written: a URI that keeps its user info is never printed.
QString uriText(const ParsedUri& uri) {
    QString out;
    out.reserve(uri.scheme.size() + uri.host.size() + uri.port.size() + uri.path.size() +
                uri.query.size() + uri.fragment.size() + 8);
    if (!uri.scheme.isEmpty())
        out += uri.scheme + u':';
    if (uri.hasAuthority) {
        out += QStringLiteral("//");
        out += uri.hostIsLiteral ? u'[' + uri.host + u']' : uri.host;
        if (!uri.port.isEmpty())
            out += u':' + uri.port;
    }
    out += uri.path;
    if (uri.hasQuery)
        out += u'?' + uri.query;
    if (uri.hasFragment)
        out += u'#' + uri.fragment;
    return out;
}

bool isLoopbackHost(const QString& host) {
    return host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
}

// ---------------------------------------------------------------------------------------------
// Secret pairs

const QStringList& secretNames() {
    static const QStringList names{QStringLiteral("api_key"),
                                   QStringLiteral("apikey"),
                                   QStringLiteral("api-key"),
                                   QStringLiteral("password"),
                                   QStringLiteral("pwd"),
                                   QStringLiteral("pass"),
                                   QStringLiteral("sig"),
                                   QStringLiteral("sign"),
                                   QStringLiteral("signature"),
                                   QStringLiteral("_upt"),
                                   QStringLiteral("hmac"),
                                   QStringLiteral("hdnts"),
                                   QStringLiteral("hdnea"),
                                   QStringLiteral("__gda__"),
                                   QStringLiteral("md5"),
                                   QStringLiteral("auth"),
                                   QStringLiteral("authorization"),
                                   QStringLiteral("key"),
                                   QStringLiteral("secret"),
                                   QStringLiteral("x-emby-token"),
                                   QStringLiteral("x-mediabrowser-token")};
    return names;
}

const QStringList& secretEndings() {
    static const QStringList endings{
        QStringLiteral("secret"),    QStringLiteral("authkey"),   QStringLiteral("authsign"),
        QStringLiteral("apikey"),    QStringLiteral("secretkey"), QStringLiteral("privatekey"),
        QStringLiteral("signature"), QStringLiteral("password"),  QStringLiteral("passwd"),
        QStringLiteral("pwd"),       QStringLiteral("pw"),        QStringLiteral("passphrase")};
    return endings;
}

const QStringList& passwordEndings() {
    static const QStringList endings{QStringLiteral("password"), QStringLiteral("passwd"),
                                     QStringLiteral("pwd"), QStringLiteral("pw"),
                                     QStringLiteral("passphrase")};
    return endings;
}

const QStringList& userNames() {
    static const QStringList names{QStringLiteral("username"), QStringLiteral("user"),
                                   QStringLiteral("usr"), QStringLiteral("uname"),
                                   QStringLiteral("login")};
    return names;
}

bool endsWithAny(const QString& text, const QStringList& endings) {
    for (const QString& ending : endings)
        if (text.endsWith(ending))
            return true;
    return false;
}

// Form-decodes a query component ("+" is a blank); nothing on a malformed encoding.
std::optional<QString> decodeFormComponent(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'+') {
            bytes += ' ';
        } else if (c == u'%') {
            const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return std::nullopt;
            bytes += char(hi * 16 + lo);
            i += 2;
        } else if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

struct PairClass {
    bool secret = false;
    bool passwordLike = false;
    bool userLike = false;
};

PairClass classifyPairName(const QString& rawName) {
    QString name = rawName;
    if (name.contains(u'%') || name.contains(u'+')) {
        if (auto decoded = decodeFormComponent(name))
            name = *decoded;
    }
    const QString lower = name.toLower();
    QString compact = lower;
    compact.remove(u'_').remove(u'.').remove(u'-');
    PairClass kind;
    kind.secret = lower.contains(u"token") || secretNames().contains(lower) ||
                  endsWithAny(compact, secretEndings());
    kind.passwordLike = compact == u"pass" || endsWithAny(compact, passwordEndings());
    kind.userLike = userNames().contains(compact);
    return kind;
}

// The query or fragment text without its secret pairs; nothing when no pair is dropped.
std::optional<QString> dropSecretPairs(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QStringList pairs = text.split(u'&');
    std::vector<PairClass> kinds;
    kinds.reserve(pairs.size());
    bool anyPasswordLike = false;
    for (const QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(u'=');
        kinds.push_back(classifyPairName(equals < 0 ? pair : pair.left(equals)));
        anyPasswordLike = anyPasswordLike || kinds.back().passwordLike;
    }
    QStringList kept;
    bool dropped = false;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const PairClass& kind = kinds[size_t(i)];
        const bool drop = pairs[i].isEmpty() || kind.secret || (anyPasswordLike && kind.userLike);
        if (drop)
            dropped = true;
        else
            kept << pairs[i];
    }
    if (!dropped)
        return std::nullopt;
    return kept.join(u'&');
}

// ---------------------------------------------------------------------------------------------
// Panel paths

void maskSegments(QStringList& segments, qsizetype first, qsizetype second) {
    if (segments.size() <= second) {
        segments = QStringList{QString(), kRedacted};
        return;
    }
    segments[first] = kRedacted;
    segments[second] = kRedacted;
}

// The path with panel credential segments masked; nothing when it stays as it is.
std::optional<QString> panelPathMask(const QString& path, bool queryRemains) {
    if (matchesOrUnknown(hlsRelayPathPattern(), path))
        return QStringLiteral("/hlsr/<redacted>");

    qsizetype cut = path.indexOf(QStringLiteral("%7C"));
    if (cut < 0)
        cut = path.size();
    for (;;) {
        if (cut > 1 && path[cut - 1] == u'/')
            --cut;
        else if (cut >= 10 && QStringView(path).mid(cut - 9, 9) == u"%E2%80%A6")
            cut -= 9;
        else
            break;
    }
    const QString head = path.left(cut);
    const QString tail = path.mid(cut);
    QStringList segments = head.split(u'/');
    if (matchesOrUnknown(prefixedPanelPattern(), head) ||
        matchesOrUnknown(timeshiftPanelPattern(), head) ||
        matchesOrUnknown(playlistPanelPattern(), head)) {
        maskSegments(segments, 2, 3);
    } else if (!queryRemains && matchesOrUnknown(shortPanelPattern(), head)) {
        maskSegments(segments, 1, 2);
    } else {
        return std::nullopt;
    }
    return segments.join(u'/') + tail;
}

// ---------------------------------------------------------------------------------------------
// URL rules

// The URI without user info and secret pairs (and, for a web URL, with panel credentials
// masked); nothing when there is nothing to remove.
std::optional<ParsedUri> rewriteUri(const ParsedUri& uri, bool webUrl) {
    const std::optional<QString> newQuery =
        uri.hasQuery ? dropSecretPairs(uri.query) : std::nullopt;
    const std::optional<QString> newFragment = uri.hasFragment && uri.fragment.contains(u'=')
                                                   ? dropSecretPairs(uri.fragment)
                                                   : std::nullopt;
    std::optional<QString> newPath;
    if (webUrl) {
        const bool queryRemains = !(newQuery ? *newQuery : uri.query).isEmpty();
        newPath = panelPathMask(uri.path, queryRemains);
    }
    if (!newQuery && !newFragment && !newPath && uri.userInfo.isEmpty())
        return std::nullopt;

    ParsedUri built;
    built.scheme = uri.scheme;
    built.hasAuthority = uri.hasAuthority;
    built.host = uri.host;
    built.hostIsLiteral = uri.hostIsLiteral;
    built.port = uri.port;
    built.path = newPath ? normalizeComponent(*newPath, Component::path) : uri.path;
    const QString query = newQuery ? *newQuery : uri.query;
    built.hasQuery = !query.isEmpty();
    built.query = query;
    const QString fragment = newFragment ? *newFragment : uri.fragment;
    built.hasFragment = !fragment.isEmpty();
    built.fragment = fragment;
    return built;
}

QString oneUrlRule(const QString& text) {
    const std::optional<ParsedUri> uri = parseUri(text);
    if (!uri)
        return text.contains(u"://") ? kUrlToken : text;
    if (uri->scheme.isEmpty())
        return text;
    if (isLoopbackHost(uri->host) && uri->path.startsWith(u"/stream/")) {
        const QRegularExpressionMatch m = matchAt(maskedStreamProxyPattern(), uri->path);
        const bool masked = uri->userInfo.isEmpty() && !uri->hasQuery && !uri->hasFragment &&
                            m.isValid() && m.hasMatch();
        return masked ? text : kProxyToken;
    }
    const bool webUrl =
        !isLoopbackHost(uri->host) && (uri->scheme == u"http" || uri->scheme == u"https");
    const std::optional<ParsedUri> rewritten = rewriteUri(*uri, webUrl);
    QString out = uriText(rewritten ? *rewritten : *uri);
    out.replace(QStringLiteral("%3Credacted%3E"), kRedacted, Qt::CaseInsensitive);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Free text

QString namedValueReplacement(const QRegularExpressionMatch& m) {
    if (m.capturedStart(1) >= 0)
        return m.captured(1) + kRedacted;
    if (m.capturedStart(2) >= 0)
        return m.captured(2) + u'=' + kRedacted;
    const QString value = m.captured(4);
    if (value.size() > 1 && (value[0] == u'"' || value[0] == u'\''))
        return m.captured(3) + value[0] + kRedacted + value[0];
    return m.captured(3) + kRedacted;
}

bool isWhitespace(QChar c) {
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case 0x0B:
    case u'\f':
    case u'\r':
    case u' ':
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

qsizetype lineEndFrom(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == u'\r' || text[i] == u'\n')
            return i;
    return text.size();
}

// Applies the named-value rule: matches are found in `scan` and replace the same spans of
// `source` (the two have the same length). Where the engine could not run a match, the rest
// of the line is masked, and so is the next line when a key's blanks and separator could run
// on into it.
QString replaceNamedValues(const QString& scan, const QString& source) {
    const NeedleSearch& search = namedValueSearch();
    const qsizetype n = scan.size();
    QString out;
    qsizetype copied = 0;
    qsizetype frontier = 0;
    qsizetype needleFrom = 0;
    while (frontier < n) {
        const NeedleSearch::Result found = search.next(scan, frontier, needleFrom);
        if (found.kind == NeedleSearch::Result::Kind::none)
            break;
        if (found.kind == NeedleSearch::Result::Kind::failed) {
            const qsizetype at = found.failedAt;
            out += QStringView(source).mid(copied, at - copied);
            out += kRedacted;
            const qsizetype end = lineEndFrom(scan, at);
            qsizetype next = end;
            while (next < n && isWhitespace(scan[next]))
                ++next;
            if (next < n && (scan[next] == u':' || scan[next] == u'=')) {
                ++next;
                while (next < n && isWhitespace(scan[next]))
                    ++next;
            }
            qsizetype nextLineStart = -1;
            for (qsizetype i = next - 1; i >= end && next < n; --i) {
                if (scan[i] == u'\r' || scan[i] == u'\n') {
                    nextLineStart = i + 1;
                    break;
                }
            }
            if (nextLineStart >= 0) {
                out += QStringView(source).mid(end, nextLineStart - end);
                out += kRedacted;
                copied = lineEndFrom(scan, nextLineStart);
            } else {
                copied = end;
            }
            frontier = needleFrom = std::max(copied, at + 1);
            continue;
        }
        const QRegularExpressionMatch& m = found.match;
        out += QStringView(source).mid(copied, m.capturedStart() - copied);
        out += namedValueReplacement(m);
        copied = m.capturedEnd();
        frontier = needleFrom = std::max(m.capturedEnd(), m.capturedStart() + 1);
    }
    if (copied == 0 && out.isEmpty())
        return source;
    out += QStringView(source).mid(copied);
    return out;
}

} // namespace

QString redactFreeText(const QString& input) {
    if (input.isEmpty())
        return input;
    const QString text = withValidUtf16(input);
    const qsizetype n = text.size();
    QString output;
    QString shadow;
    qsizetype copied = 0;
    bool anyMatch = false;
    bool anyBlanked = false;
    const auto copyUpTo = [&](qsizetype end) {
        const QStringView span = QStringView(text).mid(copied, end - copied);
        output += span;
        shadow += span;
        copied = end;
    };

    // No alternative of the location pattern crosses a line feed: where the engine cannot run
    // a match, the rest of that line is masked and the search goes on with the next line.
    const NeedleSearch& search = locationSearch();
    qsizetype frontier = 0;
    qsizetype needleFrom = 0;
    // Every location needle holds a "/": most lines have none and need no search at all.
    const bool mayHoldLocation = text.contains(u'/');
    while (mayHoldLocation && frontier < n) {
        const NeedleSearch::Result found = search.next(text, frontier, needleFrom);
        if (found.kind == NeedleSearch::Result::Kind::none)
            break;
        anyMatch = true;
        if (found.kind == NeedleSearch::Result::Kind::failed) {
            copyUpTo(found.failedAt);
            output += kRedacted;
            shadow += kRedacted;
            qsizetype lineEnd = text.indexOf(u'\n', found.failedAt);
            if (lineEnd < 0)
                lineEnd = n;
            copied = lineEnd;
            frontier = needleFrom = std::max(lineEnd, found.failedAt + 1);
            continue;
        }
        const QRegularExpressionMatch& m = found.match;
        copyUpTo(m.capturedStart());
        QString replacement;
        bool blank = false;
        if (m.capturedStart(1) >= 0) {
            const QString url = m.captured(1);
            const qsizetype punctuation = trailingPunctuationStart(url);
            replacement = redactUrlForDiagnostics(url.left(punctuation)) + url.mid(punctuation);
            // The leftmost match from 0 is the anchored match when it starts at 0.
            const QRegularExpressionMatch whole = matchAt(search.full(), replacement);
            blank = whole.isValid() && whole.hasMatch() && whole.capturedStart(1) == 0 &&
                    whole.capturedEnd(1) == replacement.size();
        } else if (m.capturedStart(3) >= 0) {
            replacement = u'/' + m.captured(3) + QStringLiteral("/<redacted>/<redacted>/");
        } else if (m.capturedStart(4) >= 0) {
            replacement = u'/' + m.captured(4) + QStringLiteral("/<redacted>");
        } else {
            replacement = QStringLiteral("/stream/<redacted>") + m.captured(2);
        }
        output += replacement;
        if (blank) {
            shadow += QString(replacement.size(), QChar(0));
            anyBlanked = true;
        } else {
            shadow += replacement;
        }
        copied = frontier = needleFrom = m.capturedEnd();
    }

    if (!anyMatch)
        return replaceNamedValues(text, text);
    copyUpTo(n);
    if (anyBlanked)
        return replaceNamedValues(shadow, output);
    return replaceNamedValues(output, output);
}

QString redactUrlForDiagnostics(const QString& url) {
    if (const qsizetype pipe = findHeaderPipe(url); pipe >= 0)
        return redactUrlForDiagnostics(url.left(pipe)) + u'|' + redactFreeText(url.mid(pipe + 1));

    const qsizetype hash = url.indexOf(u'#');
    if (hash >= 0 && holdsNestedUrl(QStringView(url).mid(hash))) {
        QStringList parts = url.split(u'#');
        for (QString& part : parts) {
            if (part.contains(u"://")) {
                part = oneUrlRule(part);
            } else if (part.contains(u'=')) {
                if (std::optional<QString> kept = dropSecretPairs(part))
                    part = *kept;
            }
        }
        const QString joined = parts.join(u'#');
        const qsizetype joinedHash = joined.indexOf(u'#');
        if (joinedHash >= 0 && holdsNestedUrl(QStringView(joined).mid(joinedHash)))
            return joined;
        return oneUrlRule(joined);
    }
    return oneUrlRule(url);
}

std::optional<QString> stripCredentialsFromUrl(const QString& url) {
    if (!url.contains(u"://"))
        return url;
    const std::optional<ParsedUri> uri = parseUri(url);
    if (!uri)
        return std::nullopt;
    if (!uri->scheme.isEmpty()) {
        if (const std::optional<ParsedUri> rewritten = rewriteUri(*uri, false))
            return uriText(*rewritten);
    }
    return url;
}

} // namespace kestro
