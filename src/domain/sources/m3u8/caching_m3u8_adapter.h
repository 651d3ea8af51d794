#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "core/network/http_client.h"
#include "data/models/m3u8_config.h"
#include "data/models/media_source.h"
#include "domain/capabilities/streamable.h"
#include "domain/sources/m3u8/m3u8_adapter.h"
#include "domain/sources/m3u8/m3u8_playlist.h"
#include "domain/sources/m3u8/playlist_disk_cache.h"
#include "domain/sources/m3u8/playlist_fetch_progress.h"
#include "toolkit/kestro_error.h"
#include "toolkit/text_map.h"

namespace kestro {

// A failure of the playlist adapter itself (an empty answer, a missing file, an unknown
// channel). Its text form, as the status and the connection test show it, is "Exception: "
// followed by the message.
class M3u8AdapterError : public KestroError {
public:
    using KestroError::KestroError;
    QString textForm() const { return QStringLiteral("Exception: ") + message(); }
};

// The adapter of an IPTV source, over HTTP (or a local file) with a memory copy and the disk
// cache behind it. A load with a copy in memory answers at once and revalidates in the
// background when the copy is due; a fetch is conditional (ETag, Last-Modified), and at most
// one runs at a time: concurrent loads, refreshes and revalidations share it.
class CachingM3u8Adapter final : public M3u8Adapter, public Streamable {
public:
    // Read at once: playlists are capped at the disk cache's length.
    static constexpr qsizetype kMaxTextLength = PlaylistDiskCache::kMaxTextLength;
    // No charset takes more than four bytes for one UTF-16 unit, so no body above this can
    // decode to an accepted text.
    static constexpr qint64 kMaxBodyBytes = 4 * qint64(kMaxTextLength);
    // After a failed fetch, background checks wait at least this long.
    static constexpr std::chrono::seconds kFailureBackoff{300};

    // The HTTP client's options for a configuration: its user agent and headers, the time-outs,
    // redirects and the body cap. The form's playlist test requests with the same.
    static HttpClientOptions clientOptionsFor(const M3u8Config& config);
    // The configuration's own headers, every one sealed: each fetch that carries them marks them
    // secret, so a redirect to another origin takes none of them along.
    static QStringList secretHeadersOf(const M3u8Config& config);

    // Decodes the configuration and makes the HTTP client and the disk cache; sends nothing.
    explicit CachingM3u8Adapter(MediaSource source);
    ~CachingM3u8Adapter() override;
    CachingM3u8Adapter(const CachingM3u8Adapter&) = delete;
    CachingM3u8Adapter& operator=(const CachingM3u8Adapter&) = delete;

    const MediaSource& source() const;
    const M3u8Config& config() const;

    // How often the playlist is checked; absent when never automatically.
    std::optional<std::chrono::microseconds> checkInterval() const;

    // M3u8Adapter
    std::optional<M3u8Playlist> playlist() const override;
    int revision() const override;
    M3u8PlaylistUpdates& playlistUpdates() override;
    ValueNotifier<std::optional<PlaylistFetchProgress>>& fetchProgress() override;
    std::optional<TextMap> httpHeaders() const override;
    QCoro::Task<QStringList> getGroups() override;
    QCoro::Task<> revalidateIfStale() override;
    bool isDirectStream() const override;
    bool isDisposed() const override;
    ValueNotifier<PlaylistStatus>& statusNotifier() override;
    QCoro::Task<> primeStatus() override;

    // SourceAdapter
    QCoro::Task<ConnectionResult> testConnection() override;
    QCoro::Task<RefreshResult> refresh() override;
    QCoro::Task<> dispose() override;

    // The stream URL of a channel or of the direct stream, without the headers: playing goes
    // through getPlaybackHandle.
    QCoro::Task<QString> getPlaybackUrl(QString path);

    // FolderBrowsable: the root lists the groups, by name; a group lists its channels.
    // showHidden is ignored.
    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder = SortOrder::nameAsc,
                                         bool showHidden = false) override;

    // Streamable
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override;
    QCoro::Task<> reportPlaybackStart(MediaItem item, std::optional<PlaybackSession> session,
                                      std::chrono::microseconds position, bool paused) override;
    QCoro::Task<> reportPlaybackStop(MediaItem item,
                                     std::optional<std::chrono::microseconds> position,
                                     std::optional<PlaybackSession> session) override;
    bool positionlessStopIsExact() const override { return false; }

    struct State;

private:
    // Shared with the work in flight, which may outlive the adapter object.
    std::shared_ptr<State> state_;
};

} // namespace kestro
