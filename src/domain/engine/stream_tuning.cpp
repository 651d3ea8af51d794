/*
 * Sorts a URL into one of three tuning kinds by its scheme and host, and builds the option texts
 * and the timeout that go with each kind. A caller classifies the URL once and passes the kind to
 * the text builders, which do not look at the URL again. The builders join fixed option lists with
 * the caller's TLS options. No state is kept between calls.
 */
#include "domain/engine/stream_tuning.h"

#include <QStringList>
#include <QUrl>

namespace kestro {

namespace {

// Matched with case, so the entries are lower case and so must be the scheme looked up; parse()
// sees to that for whole URLs.
const QStringList kNetworkSchemes{
    QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtsp"),
    QStringLiteral("rtsps"), QStringLiteral("rtspu"), QStringLiteral("rtmp"),
    QStringLiteral("rtmps"), QStringLiteral("rtmpe"), QStringLiteral("rtmpt"),
    QStringLiteral("rtp"),   QStringLiteral("udp"),   QStringLiteral("srt"),
    QStringLiteral("mms"),   QStringLiteral("mmsh"),  QStringLiteral("mmst")};

// What FFmpeg may open for an http(s) stream (HLS segments and keys included).
const QStringList kRemoteHttpProtocols{QStringLiteral("udp"),   QStringLiteral("rtp"),
                                       QStringLiteral("tcp"),   QStringLiteral("tls"),
                                       QStringLiteral("data"),  QStringLiteral("http"),
                                       QStringLiteral("https"), QStringLiteral("crypto")};

// What FFmpeg's protocols behind the other network schemes open: RTSP runs over tcp, udp, rtp
// and tls (and http when tunnelled), RTMP over its own variants, MMS over mmsh/mmst.
const QStringList kOtherRemoteProtocols{
    QStringLiteral("udp"),         QStringLiteral("rtp"),        QStringLiteral("srtp"),
    QStringLiteral("tcp"),         QStringLiteral("tls"),        QStringLiteral("data"),
    QStringLiteral("http"),        QStringLiteral("https"),      QStringLiteral("crypto"),
    QStringLiteral("rtmp"),        QStringLiteral("rtmps"),      QStringLiteral("rtmpe"),
    QStringLiteral("rtmpt"),       QStringLiteral("rtmpte"),     QStringLiteral("rtmpts"),
    QStringLiteral("ffrtmpcrypt"), QStringLiteral("ffrtmphttp"), QStringLiteral("srt"),
    QStringLiteral("libsrt"),      QStringLiteral("mmsh"),       QStringLiteral("mmst")};

// The brackets keep the commas of the list from being read as separators between options: tcp and
// tls give "protocol_whitelist=[tcp,tls]".
QString protocolWhitelist(const QStringList& protocols) {
    return QStringLiteral("protocol_whitelist=[") + protocols.join(QLatin1Char(',')) +
           QLatin1Char(']');
}

// The retry count and the extension rule are options of FFmpeg's HLS demuxer; "ALL" accepts
// segments whatever their file extension.
QString demuxerDefaultsWith(const QStringList& protocols) {
    return QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,") +
           protocolWhitelist(protocols);
}

// Knows just these three spellings, and an IPv6 host may come with or without brackets: "[::1]" is
// cut to "::1" before the comparison.
bool isLoopbackHost(QString host) {
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

struct ParsedUrl {
    QString scheme; // lower case
    QString host;
    QString path;
};

// Tolerant parsing, as the engine itself takes URLs; a URL without a scheme is not a
// network URL.
std::optional<ParsedUrl> parse(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    // A plain path such as "/media/a.mkv" has no scheme and ends here, which later makes it
    // localOrLoopback.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return std::nullopt;
    return ParsedUrl{parsed.scheme().toLower(), parsed.host(), parsed.path()};
}

bool isRemoteWithScheme(const QString& url, const QStringList& schemes) {
    const std::optional<ParsedUrl> parsed = parse(url);
    // No host (udp://@:1234 listens on every interface) is no loopback host either.
    return parsed && schemes.contains(parsed->scheme) && !isLoopbackHost(parsed->host);
}

// An absent or empty extra leaves the base; an empty base gives the extra.
QString appendOptions(const QString& base, const std::optional<QString>& extra) {
    if (!extra || extra->isEmpty())
        return base;
    if (base.isEmpty())
        return *extra;
    return base + QLatin1Char(',') + *extra;
}

} // namespace

QString toString(StreamTuningKind kind) {
    switch (kind) {
    case StreamTuningKind::remoteHttp:
        return QStringLiteral("StreamTuningKind.remoteHttp");
    case StreamTuningKind::otherRemote:
        return QStringLiteral("StreamTuningKind.otherRemote");
    case StreamTuningKind::localOrLoopback:
        return QStringLiteral("StreamTuningKind.localOrLoopback");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

bool isRemoteHttpStreamUrl(const QString& url) {
    return isRemoteWithScheme(url, {QStringLiteral("http"), QStringLiteral("https")});
}

bool isRemoteStreamUrl(const QString& url) {
    return isRemoteWithScheme(url, kNetworkSchemes);
}

// Takes the scheme as given, without lowering its case: "HTTP" is not found.
bool isNetworkStreamScheme(const QString& scheme) {
    return kNetworkSchemes.contains(scheme);
}

StreamTuningKind classifyForTuning(const QString& url) {
    if (isRemoteHttpStreamUrl(url))
        return StreamTuningKind::remoteHttp;
    if (isRemoteStreamUrl(url))
        return StreamTuningKind::otherRemote;
    return StreamTuningKind::localOrLoopback;
}

// Trims the URL first, which the classification does not. The closing slash of the prefix counts:
// the path "/stream/a" passes, "/streams/a" does not.
bool needsSmbProxyTuning(const QString& url) {
    const std::optional<ParsedUrl> parsed = parse(url.trimmed());
    return parsed &&
           (parsed->scheme == QLatin1String("http") || parsed->scheme == QLatin1String("https")) &&
           isLoopbackHost(parsed->host) && parsed->path.startsWith(QLatin1String("/stream/"));
}

// Options of FFmpeg's http protocol. Among HTTP errors only the 5xx range is retried, so a 404
// still fails at once; the longest delay is in seconds.
QString httpReconnectOptions() {
    return QStringLiteral("reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,"
                          "reconnect_on_http_error=5xx,reconnect_delay_max=5");
}

// The one whitelist here that contains "file", so it must not be used for a remote kind.
QString veluneDemuxerDefaults() {
    return demuxerDefaultsWith({QStringLiteral("udp"), QStringLiteral("rtp"), QStringLiteral("tcp"),
                                QStringLiteral("tls"), QStringLiteral("data"),
                                QStringLiteral("file"), QStringLiteral("http"),
                                QStringLiteral("https"), QStringLiteral("crypto")});
}

QString streamLavfOptions(StreamTuningKind kind, const std::optional<QString>& tlsOptions) {
    // Only remoteHttp has a base text. The other kinds get the TLS options alone, or an empty text
    // when there are none.
    const QString base = kind == StreamTuningKind::remoteHttp ? httpReconnectOptions() : QString();
    return appendOptions(base, tlsOptions);
}

QString demuxerLavfOptions(StreamTuningKind kind, const std::optional<QString>& tlsOptions) {
    QString base;
    switch (kind) {
    case StreamTuningKind::remoteHttp:
        // The reconnect options are repeated here because the HLS demuxer opens playlists and
        // segments itself, apart from the main stream.
        base =
            demuxerDefaultsWith(kRemoteHttpProtocols) + QLatin1Char(',') + httpReconnectOptions();
        break;
    case StreamTuningKind::otherRemote:
        // Takes the whitelist alone, without the HLS options or the http reconnect options.
        base = protocolWhitelist(kOtherRemoteProtocols);
        break;
    case StreamTuningKind::localOrLoopback:
        base = veluneDemuxerDefaults();
        break;
    }
    // The TLS options go last, after a comma. The base is not empty for any of the three kinds, so
    // the whitelist stays in place whether or not TLS options are given.
    return appendOptions(base, tlsOptions);
}

// The live flag matters only for the remote kinds, where a live stream gives up after a third of
// the usual time.
QString networkTimeout(StreamTuningKind kind, bool live) {
    if (kind == StreamTuningKind::localOrLoopback)
        return QStringLiteral("0");
    return live ? QStringLiteral("10") : QStringLiteral("30");
}

} // namespace kestro
