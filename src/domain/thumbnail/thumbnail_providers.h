#pragma once

#include <QString>

#include "domain/thumbnail/network_thumbnail_service.h"
#include "domain/thumbnail/smb_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The item thumbnails and hero images cut from player stills, over the database.
extern const Provider<ThumbnailService> thumbnailServiceProvider;
// Provided by the thumbnails subsystem (provideThumbnailSlots).
extern const Provider<SmbThumbnailService> smbThumbnailServiceProvider;
// The network thumbnail cache folder, measured and cleared by the storage settings; provided by
// provideThumbnailSlots.
extern const Provider<NetworkThumbnailService> networkThumbnailServiceProvider;
// Whether a thumbnail task for the media reference is queued or running.
extern const ProviderFamily<ValueNotifier<bool>, QString> isThumbnailGeneratingProvider;

struct ThumbnailSlotTiming {
    // The main player's engine exists (start-up's player warm-up has ended).
    SharedFuture<void> engineReady;
    // The services' folders and measures wait for it (the first frame).
    SharedFuture<void> startAfter;
};

// With a database: the background thumbnail queue over the headless engine (its run gate wired
// to the main player and the lifecycle at the first job, self-heal, generator and facade), and
// the network thumbnail cache. Without one, nothing.
void provideThumbnailSlots(ProviderContainer& container, ThumbnailSlotTiming timing);

} // namespace kestro
