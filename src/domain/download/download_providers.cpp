#include "domain/download/download_providers.h"

#include "domain/download/download_manager.h"

namespace kestro {

const Provider<DownloadManager> downloadManagerProvider{
    "downloadManagerProvider", "downloadManagerProvider is provided by the downloads subsystem"};

} // namespace kestro
