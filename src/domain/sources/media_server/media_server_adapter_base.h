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
#include "domain/sources/source_adapter.h"

namespace kestro {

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
};

} // namespace kestro
