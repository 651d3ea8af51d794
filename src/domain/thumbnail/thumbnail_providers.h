#pragma once

#include <QString>

#include "domain/thumbnail/smb_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The item thumbnails and hero images cut from player stills, over the database.
extern const Provider<ThumbnailService> thumbnailServiceProvider;
// Provided by the thumbnails subsystem.
extern const Provider<SmbThumbnailService> smbThumbnailServiceProvider;
// Whether a thumbnail task for the media reference is queued or running.
extern const ProviderFamily<ValueNotifier<bool>, QString> isThumbnailGeneratingProvider;

} // namespace kestro
