#pragma once

#include <QString>
#include <optional>

namespace kestro {

// How an open's URL is tuned.
enum class StreamTuningKind {
    // An http or https URL whose host is not loopback.
    remoteHttp,
    // A URL of another network scheme whose host is not loopback.
    otherRemote,
    // Local files, loopback proxies and URLs that do not parse.
    localOrLoopback
};

QString toString(StreamTuningKind kind); // "StreamTuningKind.remoteHttp"

StreamTuningKind classifyForTuning(const QString& url);
// One of the network schemes the tuning knows (lower case: http, https, rtsp, rtmp, udp ...).
bool isNetworkStreamScheme(const QString& scheme);
// The URL parses, its scheme is a network scheme (http, https, rtsp, rtmp, udp, srt, mms, ...)
// and its host is not loopback.
bool isRemoteStreamUrl(const QString& url);
// As isRemoteStreamUrl, for http and https only.
bool isRemoteHttpStreamUrl(const QString& url);
// An http(s) URL of the loopback SMB proxy: its path starts with "/stream/".
bool needsSmbProxyTuning(const QString& url);

// "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_on_http_error=5xx,
// reconnect_delay_max=5"
QString httpReconnectOptions();
// The demuxer defaults of local and loopback opens: "seg_max_retry=5,strict=experimental,
// allowed_extensions=ALL,protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]".
QString veluneDemuxerDefaults();

// The "stream-lavf-o" and "demuxer-lavf-o" texts of an open, the TLS options appended. Remote
// opens never let FFmpeg read local files: their demuxer options carry a protocol whitelist
// without "file", so a remote playlist cannot name file:// segments.
QString streamLavfOptions(StreamTuningKind kind, const std::optional<QString>& tlsOptions);
QString demuxerLavfOptions(StreamTuningKind kind, const std::optional<QString>& tlsOptions);
// The "network-timeout" text in seconds: "10" live and "30" otherwise for remote opens, "0"
// (the engine's default) for local ones.
QString networkTimeout(StreamTuningKind kind, bool live);

} // namespace kestro
