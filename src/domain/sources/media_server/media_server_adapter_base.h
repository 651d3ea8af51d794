#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/emby/emby_item.h"
#include "data/models/emby/emby_library.h"
#include "data/models/emby/emby_playback_info.h"
#include "data/models/media_source.h"
#include "domain/capabilities/collection_browsable.h"
#include "domain/capabilities/continue_watchable.h"
#include "domain/capabilities/favorite_markable.h"
#include "domain/capabilities/favorites_browsable.h"
#include "domain/capabilities/library_browsable.h"
#include "domain/capabilities/metadata_provider.h"
#include "domain/capabilities/played_markable.h"
#include "domain/capabilities/progress_syncable.h"
#include "domain/capabilities/searchable.h"
#include "domain/capabilities/streamable.h"
#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"
#include "domain/sources/source_adapter.h"
#include "domain/sources/source_item.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/timestamp.h"

namespace kestro {

class EmbyApiClient;

// A server item's details as the older screens read them: the item and its two images.
struct MediaServerItemDetails {
    MediaItem item;
    // The primary image at most 400 px wide.
    QString posterUrl;
    // The backdrop at most 1920 px wide.
    QString backdropUrl;
};

// Every capability of an Emby or Jellyfin source, over the source's REST client. The two
// kinds differ only through the client they are made with (its kind()); EmbyAdapter and
// JellyfinAdapter are constructors. Everything runs on the UI thread; the state-writing calls
// answer a success flag and never throw.
class MediaServerAdapterBase : public SourceAdapter,
                               public Streamable,
                               public CollectionBrowsable,
                               public ContinueWatchable,
                               public FavoriteMarkable,
                               public FavoritesBrowsable,
                               public LibraryBrowsable,
                               public MetadataProvider,
                               public PlayedMarkable,
                               public ProgressSyncable,
                               public Searchable {
public:
    // The client is shared with work that may outlive the adapter (abandoned fetches); the
    // timers run the continue-watching budget (QTimer when empty).
    MediaServerAdapterBase(MediaSource source, std::shared_ptr<EmbyApiClient> client,
                           CancellableTimerStarter timers = {});
    ~MediaServerAdapterBase() override;
    MediaServerAdapterBase(const MediaServerAdapterBase&) = delete;
    MediaServerAdapterBase& operator=(const MediaServerAdapterBase&) = delete;

    const MediaSource& source() const { return source_; }
    EmbyApiClient& client() const { return *client_; }
    // "EmbyAdapter" or "JellyfinAdapter", the tag of the adapter's log and console lines.
    QString className() const;

    // ---- source ----
    // The server's public information; a failure is the result's message.
    QCoro::Task<ConnectionResult> testConnection() override;
    QCoro::Task<> dispose() override;
    // A cheap authenticated call (the library list, uncached), so that a refused saved login
    // reaches the login observer. Its failure reaches the caller.
    virtual QCoro::Task<> verifySavedLogin();

    // ---- browsing ----
    QCoro::Task<std::vector<MediaItem>> getLibraries() override;
    // Pages of 50 whatever `limit` says; box-set libraries list the whole server's box sets.
    QCoro::Task<LibraryPage> getLibraryItems(std::optional<LibraryFilter> filter, QString libraryId,
                                             int limit, LibrarySort sort, int startIndex) override;
    QCoro::Task<std::vector<MediaItem>>
    getRecentlyAdded(int limit, std::optional<QString> libraryId = {}) override;
    QCoro::Task<std::vector<MediaItem>> getCollectionItems(QString collectionId) override;
    // Pages of 60 by name whatever `limit` and `sort` say.
    QCoro::Task<LibraryPage> getFavorites(int limit, LibrarySort sort, int startIndex) override;
    // An item that cannot be converted is skipped with an ERROR line.
    QCoro::Task<std::vector<MediaItem>> search(QString query, int limit) override;
    QCoro::Task<MediaItem> getItemDetails(QString itemId) override;
    QCoro::Task<std::vector<MediaItem>> getSeasons(QString seriesId) override;
    // The season's episodes; fails when the season names no series.
    QCoro::Task<std::vector<MediaItem>> getEpisodes(QString seasonId) override;
    // Every episode of the series, at most 10 pages of 500.
    virtual QCoro::Task<std::vector<MediaItem>> getSeriesEpisodes(QString seriesId);
    // Server errors reach the caller.
    virtual QCoro::Task<MediaServerItemDetails> getItemDetailsLegacy(QString itemId);
    // The season's episodes as browse entries; each path ends with "/" + the episode id.
    virtual QCoro::Task<std::vector<SourceItem>> getEpisodesLegacy(QString seasonId);
    // Which episode the series opens on, cached per series unless `forceRefresh`. Never
    // fails: any failure answers the empty entry, which is not cached.
    virtual QCoro::Task<SeriesEntry> getSeriesEntry(QString seriesId, bool forceRefresh);
    // Drops the series' cached entry, or every entry without an id.
    void invalidateSeriesEntry(const std::optional<QString>& seriesId = std::nullopt);

    // ---- playback ----
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override;
    // The static stream of the item named by the path's last segment, with the token.
    QCoro::Task<QString> getPlaybackUrl(QString path);
    // The raw playback information of the item named by the path's last segment.
    QCoro::Task<EmbyPlaybackInfo> getPlaybackInfo(QString path);
    // The handle of the answer's first media source, or of the item's static stream.
    PlaybackHandle buildPlaybackHandle(const EmbyPlaybackInfo& info, const MediaItem& item,
                                       const QString& itemId) const;
    // Each stream's position among the source's embedded streams; none for an external one.
    static std::vector<std::optional<int>>
    embeddedFfIndices(const std::vector<EmbyMediaStream>& streams);

    // ---- progress, played and favourite state ----
    // None at position 0 and on any failure; without a server date, updated now.
    QCoro::Task<std::optional<PlaybackProgress>> getProgress(MediaItem item) override;
    // Without a session a position of 90 % or more also marks the item played. False on any
    // failure, so that the caller can queue the report.
    QCoro::Task<bool> syncProgress(MediaItem item, std::chrono::microseconds position,
                                   std::optional<std::chrono::microseconds> duration,
                                   std::optional<PlaybackSession> session, bool paused) override;
    // Replays a queued report as user data with its recorded date.
    virtual QCoro::Task<bool> pushRecordedProgress(QString itemId, Timestamp lastPlayedDate,
                                                   std::chrono::microseconds position);
    // Nothing without a session; a failure is only written to the console.
    QCoro::Task<> reportPlaybackStart(MediaItem item, std::optional<PlaybackSession> session,
                                      std::chrono::microseconds position, bool paused) override;
    // A failure is only written to the console.
    QCoro::Task<> reportPlaybackStop(MediaItem item,
                                     std::optional<std::chrono::microseconds> position,
                                     std::optional<PlaybackSession> session) override;
    // False for Emby, whose position-less stop may resend a position; true for Jellyfin.
    bool positionlessStopIsExact() const override;
    // Clears every cached series entry after a success.
    QCoro::Task<bool> setPlayed(QString itemId, bool played) override;
    // False without a signed-in user id, sending nothing.
    QCoro::Task<bool> setFavorite(QString itemId, bool favorite) override;
    // True when the server holds no resume point afterwards; drops the series' entry.
    QCoro::Task<bool> clearResumePosition(QString itemId) override;

    // ---- continue watching ----
    QCoro::Task<std::vector<MediaItem>> getContinueWatching(int limit) override;

    // How long the continue-watching row waits for its best-effort lists.
    static constexpr std::chrono::milliseconds continueWatchingBudget{3000};

private:
    QCoro::Task<EmbyLibraryType> libraryTypeOf(QString libraryId);
    QCoro::Task<std::optional<QString>> recentlyPlayedEpisodeId(QString seriesId);
    MediaItem converted(const EmbyItem& item) const;
    std::vector<MediaItem> converted(const std::vector<EmbyItem>& items) const;
    void consoleLine(const QString& operation, std::exception_ptr error) const;

    MediaSource source_;
    std::shared_ptr<EmbyApiClient> client_;
    CancellableTimerStarter timers_;
    std::optional<std::vector<EmbyLibrary>> libraryCache_;
    QHash<QString, SeriesEntry> seriesEntryCache_;
};

} // namespace kestro
