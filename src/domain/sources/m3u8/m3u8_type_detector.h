#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/m3u8_playlist.h"
#include "domain/sources/m3u8/playlist_charset.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// What the text behind a URL is.
enum class M3u8ContentType { iptvPlaylist, hlsMasterPlaylist, hlsMediaPlaylist, unknown };

// "iptvPlaylist", "hlsMasterPlaylist", "hlsMediaPlaylist", "unknown".
QString toWire(M3u8ContentType type);
std::optional<M3u8ContentType> m3u8ContentTypeFromWire(const QString& name);

// One quality of an HLS master playlist.
struct HlsVariant {
    // Absolute.
    QString url;
    // Bits per second.
    qint64 bandwidth = 0;
    // As written, for example "1920x1080".
    std::optional<QString> resolution;
    std::optional<QString> codecs;
    std::optional<double> frameRate;

    // "5.0Mbps", or "1080p 5.0Mbps" with a resolution.
    QString displayLabel() const;

    // Keys "url", "bandwidth", "resolution", "codecs", "frameRate".
    nlohmann::ordered_json toJson() const;
    static HlsVariant fromJson(const nlohmann::ordered_json& json);

    bool operator==(const HlsVariant&) const = default;
};

struct M3u8DetectionResult {
    M3u8ContentType type = M3u8ContentType::unknown;
    // The URL examined, as passed in (not the redirected one).
    QString originalUrl;
    // From the URL for HLS results, the playlist's own name for channel lists.
    std::optional<QString> suggestedName;
    // Only for iptvPlaylist.
    std::optional<M3u8Playlist> iptvPlaylist;
    // A master playlist's variants, highest bandwidth first; empty otherwise.
    QList<HlsVariant> hlsVariants;

    // Keys "type", "originalUrl", "suggestedName", "iptvPlaylist", "hlsVariants".
    nlohmann::ordered_json toJson() const;
    static M3u8DetectionResult fromJson(const nlohmann::ordered_json& json);

    bool operator==(const M3u8DetectionResult&) const = default;
};

// A detection that counts a channel list instead of keeping it.
struct M3u8DetectionSummary {
    // Its iptvPlaylist stays empty.
    M3u8DetectionResult detection;
    // Only for iptvPlaylist.
    std::optional<M3u8PlaylistSummary> playlist;
};

// A master playlist whose FRAME-RATE attribute is not a number.
class PlaylistFormatError : public KestroError {
public:
    using KestroError::KestroError;
};

// Says whether the text behind a URL the user entered is a channel list, an HLS master or
// media playlist, or something else.
class M3u8TypeDetector {
public:
    // `content` is the decoded text, `url` where it came from and `baseUrl` (default `url`)
    // what relative variant URIs are resolved against. Throws PlaylistFormatError for a
    // malformed frame rate in a master playlist.
    static M3u8DetectionResult detect(QStringView content, const QString& url,
                                      const std::optional<QString>& baseUrl = std::nullopt);
    static M3u8DetectionResult detect(const PlaylistText& content, const QString& url,
                                      const std::optional<QString>& baseUrl = std::nullopt);
    // The same, with a channel list's parse as the last reading of `content`
    // (PlaylistText::forEachLastLine).
    static M3u8DetectionResult detect(PlaylistText&& content, const QString& url,
                                      const std::optional<QString>& baseUrl = std::nullopt);
    // The same detection with the list's summary (M3u8Parser::summarize) in place of its
    // playlist: what a look at the list needs, at a fraction of the memory.
    static M3u8DetectionSummary summarize(PlaylistText&& content, const QString& url);

    // The address reached from `url` by following the redirect locations in turn; `url` itself
    // when there are none or one cannot be resolved.
    static QString finalUrlAfterRedirects(const QString& url, const QList<QUrl>& redirects);
};

} // namespace kestro
