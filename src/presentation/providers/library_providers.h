#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "data/models/media_source.h"
#include "data/models/tag_model.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/epg/epg_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/m3u8/playlist_status.h"
#include "domain/sources/source_providers.h"
#include "domain/tag/tag_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/timestamp.h"

namespace kestro {

class SourceAdapter;
class SourceManager;

// ---- The home grid's items

// The quick-access cards after the sources and playlists, in this order.
enum class QuickAccessType { favorites, history, tags, downloads };
QString toWire(QuickAccessType type);   // "favorites", ...
QString toString(QuickAccessType type); // "QuickAccessType.favorites"

// The cards of the home grid.
namespace media_library {

struct SourceCard {
    MediaSource source;
    qint64 sortOrder = 0;
    bool operator==(const SourceCard&) const = default;
};

// A user playlist; the liked list is shown as the favourites card instead.
struct PlaylistCard {
    PlaylistModel playlist;
    bool operator==(const PlaylistCard&) const = default;
};

struct QuickAccessCard {
    QuickAccessType type = QuickAccessType::history;
    // Shown where the card has a count; 0 otherwise.
    qint64 count = 0;
    qint64 sortOrder = 0;
    bool operator==(const QuickAccessCard&) const = default;
};

} // namespace media_library

using MediaLibraryItem = std::variant<media_library::SourceCard, media_library::PlaylistCard,
                                      media_library::QuickAccessCard>;

// The source's id, the playlist's id, or the quick-access type's name.
QString mediaLibraryItemId(const MediaLibraryItem& item);
qint64 mediaLibraryItemSortOrder(const MediaLibraryItem& item);

// Which update settings the settings page shows.
enum class UpdateSettingsKind { apk, sparkle, none };
QString toString(UpdateSettingsKind kind); // "UpdateSettingsKind.sparkle"

// ---- Entry types

// The home grid's list: sources and user playlists by sort order, then the quick-access cards.
// Recomputed when the sources, the playlists, the liked count or the downloads flag change;
// the tagged-media count is read at each recomputation. Without the downloads subsystem
// (`hasAnyDownloads` null) no download exists, so there is no downloads card.
class MediaLibraryItems : public Notifier<AsyncValue<std::vector<MediaLibraryItem>>> {
public:
    MediaLibraryItems(SourcesStream& sources, PlaylistManager& playlists,
                      ValueNotifier<qint64>& likedCount, TagManager& tags,
                      ValueNotifier<bool>* hasAnyDownloads);

private:
    void scheduleRecompute();
    QCoro::Task<> recompute();

    SourcesStream& sources_;
    PlaylistManager& playlists_;
    ValueNotifier<qint64>& likedCount_;
    TagManager& tags_;
    ValueNotifier<bool>* hasAnyDownloads_;
    bool recomputeQueued_ = false;
    std::uint64_t generation_ = 0;
};

// The argument of the IPTV status entry: a changed source row names a new entry.
struct PlaylistStatusArgs {
    QString sourceId;
    Timestamp updatedAt;

    QString familyKey() const;
    bool operator==(const PlaylistStatusArgs&) const = default;
};

// The status of an IPTV playlist source while someone watches it. Sources of other kinds, and
// direct streams, end without a value.
class PlaylistStatusStream : public Notifier<AsyncValue<PlaylistStatus>> {
public:
    PlaylistStatusStream(SourceManager& sourceManager, const QString& sourceId);

    // The stream has ended: without a value, or with an error.
    bool isDone() const { return done_; }

private:
    QCoro::Task<> run(SourceManager& sourceManager, QString sourceId);
    // Keeps the adapter whose status notifier this follows.
    std::shared_ptr<SourceAdapter> adapter_;
    bool done_ = false;
};

// The completion events of the thumbnail service, rebroadcast; each one first has the
// thumbnail entry of its media reference reloaded.
class ThumbnailCompletion : public QObject {
    Q_OBJECT
public:
    // `registry` is the one that holds this entry, whose thumbnails the completions refresh.
    ThumbnailCompletion(SmbThumbnailService& service, ProviderContainer& registry);

signals:
    void completed(const QString& mediaRefId);
};

// ---- Entries

extern const Provider<MediaLibraryItems> mediaLibraryItemsProvider;
// Lives while a view holds it (container.watch).
extern const AutoDisposeFamily<PlaylistStatusStream, PlaylistStatusArgs> playlistStatusProvider;

// Read once by start-up so that its listener runs from then on.
extern const Provider<ThumbnailCompletion> thumbnailCompletionProvider;

// On this platform: the appcast updater's settings when a feed is configured, else none.
extern const Provider<UpdateSettingsKind> updateSettingsKindProvider;

// True while the download manager holds at least one download.
extern const Provider<ValueNotifier<bool>> hasAnyDownloadsProvider;
// The number of download records, kept up to date; the home grid's downloads card shows it.
extern const Provider<ValueNotifier<qint64>> totalDownloadCountProvider;

} // namespace kestro
