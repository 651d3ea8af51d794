#include "domain/sources/media_server/media_server_address.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <array>
#include <cctype>

#include "core/formatting/integer_text.h"

namespace kestro {

namespace {

constexpr std::array kIssueNames{"empty",       "unsupportedScheme", "missingHost",
                                 "invalidPort", "hasCredentials",    "hasQueryOrFragment",
                                 "malformed"};

[[noreturn]] void fail(MediaServerUrlIssue issue) {
    throw MediaServerUrlException(issue);
}

const QRegularExpression& schemePrefix() {
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*)://"));
    return pattern;
}

// The position of the first "/", "?" or "#", or the text's length.
qsizetype authorityEnd(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'/' || c == u'?' || c == u'#')
            return i;
    }
    return text.size();
}

int defaultPortOf(const QString& scheme) {
    return scheme == u"https" ? 443 : 80;
}

// An IPv6 literal as typed, without brackets and without a zone.
bool isIpv6Literal(const QString& text) {
    if (text.contains(u'%'))
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isForbiddenHostChar(QChar c) {
    static const QString forbidden = QStringLiteral("/?#@[]\\%\"<>^`{}|");
    return c.isSpace() || forbidden.contains(c);
}

struct HostAndPort {
    QString host;
    std::optional<QString> portText;
};

QString validatedIpv6(const QString& inner) {
    if (inner.isEmpty())
        fail(MediaServerUrlIssue::missingHost);
    if (!isIpv6Literal(inner))
        fail(MediaServerUrlIssue::malformed);
    return inner.toLower();
}

HostAndPort splitAuthority(const QString& authority) {
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            fail(MediaServerUrlIssue::malformed);
        const QString host = validatedIpv6(authority.mid(1, close - 1));
        const QString after = authority.mid(close + 1);
        if (after.isEmpty())
            return {host, std::nullopt};
        if (!after.startsWith(u':'))
            fail(MediaServerUrlIssue::malformed);
        return {host, after.mid(1)};
    }
    const qsizetype colons = authority.count(u':');
    if (colons > 1)
        return {validatedIpv6(authority), std::nullopt};
    HostAndPort split;
    if (colons == 1) {
        const qsizetype colon = authority.indexOf(u':');
        split.host = authority.left(colon);
        split.portText = authority.mid(colon + 1);
    } else {
        split.host = authority;
    }
    if (split.host.isEmpty())
        fail(MediaServerUrlIssue::missingHost);
    for (const QChar c : split.host) {
        if (isForbiddenHostChar(c))
            fail(MediaServerUrlIssue::malformed);
    }
    split.host = split.host.toLower();
    return split;
}

// Lenient integer reading: surrounding white space, a sign, decimal or "0x" hexadecimal.
std::optional<qint64> readInteger(const QString& raw) {
    return parseInteger(raw.trimmed());
}

int portOf(const std::optional<QString>& portText, bool schemeTyped, std::optional<int> field,
           const QString& scheme) {
    if (portText) {
        const auto value = readInteger(*portText);
        if (!value || *value < 1 || *value > 65535)
            fail(MediaServerUrlIssue::invalidPort);
        return int(*value);
    }
    if (schemeTyped || !field)
        return defaultPortOf(scheme);
    if (*field < 1 || *field > 65535)
        fail(MediaServerUrlIssue::invalidPort);
    return *field;
}

// Percent-decodes a path part as UTF-8; a plus sign stays. Nothing when it cannot be decoded.
std::optional<QString> decodePart(const QString& part) {
    if (!part.contains(u'%'))
        return part;
    QByteArray bytes;
    const QByteArray utf8 = part.toUtf8();
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        if (i + 2 >= utf8.size() || !std::isxdigit(uchar(utf8[i + 1])) ||
            !std::isxdigit(uchar(utf8[i + 2])))
            return std::nullopt;
        bytes.append(char(QByteArray::fromHex(utf8.mid(i + 1, 2))[0]));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString encodeSegment(const QString& segment) {
    // Unreserved characters, sub-delimiters, ":" and "@" may stand in a path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment, "!$&'()*+,;=:@"));
}

QString pathOf(const QString& tail) {
    QString rest = tail;
    bool hasFragment = false;
    bool hasQuery = false;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        hasFragment = hash + 1 < rest.size();
        rest.truncate(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        hasQuery = question + 1 < rest.size();
        rest.truncate(question);
    }

    QStringList segments;
    for (const QString& part : rest.split(u'/')) {
        const auto decoded = decodePart(part);
        if (!decoded)
            fail(MediaServerUrlIssue::malformed);
        if (decoded->isEmpty() || *decoded == u".")
            continue;
        if (*decoded == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(*decoded);
    }

    // The web client's own address stands for the server it belongs to.
    const auto is = [&](qsizetype fromEnd, const char* name) {
        return segments.size() >= fromEnd && segments[segments.size() - fromEnd].compare(
                                                 QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    bool webClient = false;
    if (is(1, "web")) {
        segments.removeLast();
        webClient = true;
    } else if (is(1, "index.html") && is(2, "web")) {
        segments.resize(segments.size() - 2);
        webClient = true;
    }
    if (!webClient && (hasQuery || hasFragment))
        fail(MediaServerUrlIssue::hasQueryOrFragment);

    QString path;
    for (const QString& segment : segments)
        path += u'/' + encodeSegment(segment);
    return path;
}

} // namespace

QString toWire(MediaServerUrlIssue issue) {
    return QString::fromLatin1(kIssueNames[static_cast<std::size_t>(issue)]);
}

QString toString(MediaServerUrlIssue issue) {
    return QStringLiteral("MediaServerUrlIssue.") + toWire(issue);
}

MediaServerUrlException::MediaServerUrlException(MediaServerUrlIssue issue)
    : KestroError(QStringLiteral("MediaServerUrlException(%1)").arg(toWire(issue))), issue_(issue) {
}

MediaServerAddress::MediaServerAddress(QString scheme, QString host, int port, QString path)
    : scheme_(std::move(scheme)), host_(std::move(host)), port_(port), path_(std::move(path)) {}

MediaServerAddress MediaServerAddress::parse(const QString& text, std::optional<int> port,
                                             const QString& defaultScheme) {
    QString rest = text.trimmed();
    if (rest.isEmpty())
        fail(MediaServerUrlIssue::empty);

    QString scheme;
    const QRegularExpressionMatch prefix = schemePrefix().match(rest);
    const bool schemeTyped = prefix.hasMatch();
    if (schemeTyped) {
        scheme = prefix.captured(1).toLower();
        rest = rest.mid(prefix.capturedLength(0));
    } else {
        scheme = defaultScheme.toLower();
    }
    if (scheme != u"http" && scheme != u"https")
        fail(MediaServerUrlIssue::unsupportedScheme);

    const qsizetype end = authorityEnd(rest);
    const QString authority = rest.left(end);
    const QString tail = rest.mid(end);
    if (authority.contains(u'@'))
        fail(MediaServerUrlIssue::hasCredentials);

    HostAndPort split = splitAuthority(authority);
    const int resolvedPort = portOf(split.portText, schemeTyped, port, scheme);
    QString path = pathOf(tail);
    MediaServerAddress address(std::move(scheme), std::move(split.host), resolvedPort,
                               std::move(path));
    // A host that passes the checks above but not QUrl's ("a..b", "-nas", U+FFFD from an
    // undecodable byte) is one no request could reach.
    if (!QUrl(address.url()).isValid())
        fail(MediaServerUrlIssue::malformed);
    return address;
}

std::optional<MediaServerAddress> MediaServerAddress::tryParse(const QString& text) {
    try {
        return parse(text, std::nullopt, QStringLiteral("http"));
    } catch (const MediaServerUrlException&) {
        return std::nullopt;
    }
}

std::optional<MediaServerUrlIssue> MediaServerAddress::issueOf(const QString& text,
                                                               const QString& defaultScheme) {
    try {
        parse(text, std::nullopt, defaultScheme);
        return std::nullopt;
    } catch (const MediaServerUrlException& error) {
        return error.issue();
    }
}

bool MediaServerAddress::overridesPortField(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (schemePrefix().match(trimmed).hasMatch())
        return true;
    const QString authority = trimmed.left(authorityEnd(trimmed));
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return close >= 0 && authority.mid(close + 1).startsWith(u':');
    }
    return authority.count(u':') == 1;
}

QString MediaServerAddress::requestBase(const QString& text) {
    QString base = text.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString MediaServerAddress::hostInUrl() const {
    return isIpv6() ? u'[' + host_ + u']' : host_;
}

QString MediaServerAddress::url() const {
    QString text = scheme_ + QStringLiteral("://") + hostInUrl();
    if (port_ != defaultPortOf(scheme_))
        text += u':' + QString::number(port_);
    return text + path_;
}

QString MediaServerAddress::hostFieldText() const {
    return hostInUrl() + path_;
}

QString MediaServerAddress::toString() const {
    return QStringLiteral("MediaServerAddress(") + url() + u')';
}

size_t qHash(const MediaServerAddress& address, size_t seed) {
    return qHash(address.url(), seed);
}

} // namespace kestro
