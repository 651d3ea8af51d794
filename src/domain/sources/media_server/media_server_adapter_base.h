#pragma once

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

namespace kestro {

// A server item's details as the older screens read them: the item and its two images.
struct MediaServerItemDetails {
    MediaItem item;
    // The primary image at most 400 px wide.
    QString posterUrl;
    // The backdrop at most 1920 px wide.
    QString backdropUrl;
};

// The common base of the Emby and Jellyfin adapters.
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
    // A cheap authenticated call, so that a refused saved login reaches the login observer.
    virtual QCoro::Task<> verifySavedLogin() = 0;
    // Server errors reach the caller.
    virtual QCoro::Task<MediaServerItemDetails> getItemDetailsLegacy(QString itemId) = 0;
    // The season's episodes as browse entries; each path ends with "/" + the episode id.
    virtual QCoro::Task<std::vector<SourceItem>> getEpisodesLegacy(QString seasonId) = 0;
    // Which episode the series opens on, cached per series unless `forceRefresh`. Never
    // fails: any failure answers the empty entry, which is not cached.
    virtual QCoro::Task<SeriesEntry> getSeriesEntry(QString seriesId, bool forceRefresh) = 0;
};

} // namespace kestro
