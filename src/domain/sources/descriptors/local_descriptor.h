#pragma once

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/local_config.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

// The "local" kind as the source registry holds it.
std::shared_ptr<const SourceDescriptor<LocalConfig>> localDescriptor();

// Makes the adapter of a local folder source; the registry's factory and the source
// manager's own fallback both call it.
std::shared_ptr<SourceAdapter> createLocalSourceAdapter(const MediaSource& source,
                                                        const AdapterContext& context);

// What a local adapter calls with its folder's renewed bookmark (absent clears it).
using LocalBookmarkRenewal = std::function<QCoro::Task<>(std::optional<QString> bookmarkData)>;

// Stores the source again with the renewed bookmark through the context's updateSource. The
// update disposes the adapter that asked, and the next one is made with the stored bookmark.
LocalBookmarkRenewal localBookmarkRenewal(MediaSource source, AdapterContext context);

} // namespace kestro
