#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "data/models/emby/emby_item.h"
#include "data/models/emby/emby_library.h"
#include "domain/media/media_item.h"

class QThreadPool;

namespace kestro {

class EmbyApiClient;

// Where answers are read and converted off the UI thread: a page of 500 episodes takes
// milliseconds to read and as long again to convert.
QThreadPool& mediaServerReadPool();

// A server item as the app's media item; image URLs are built on the client's base, never
// fetched. `raw` is the record's JSON form.
MediaItem embyItemToMediaItem(const EmbyItem& item, const EmbyApiClient& client,
                              const QString& sourceId);
// The same, taking over the record's texts and lists instead of copying them.
MediaItem embyItemToMediaItem(EmbyItem&& item, const EmbyApiClient& client,
                              const QString& sourceId);
// A library as a folder item.
MediaItem embyLibraryToMediaItem(const EmbyLibrary& library, const EmbyApiClient& client,
                                 const QString& sourceId);

MediaKind mediaKindOf(EmbyItemType type);
// "Actor", "Director", ... compared exactly; anything else is other.
MediaPersonKind mediaPersonKindOf(const std::optional<QString>& type);

} // namespace kestro
