#pragma once

#include "toolkit/state/provider_container.h"

namespace kestro {

class DownloadManager;

// Slots the downloads subsystem provides; readers check `exists` first.
extern const Provider<DownloadManager> downloadManagerProvider;

} // namespace kestro
