/*
 * Builds the download manager once and derives the download slots from it, so that their readers
 * see the same queue. The "any" flag and the total follow the manager's published state, while the
 * title page's callbacks call the manager directly. The manager's own slot is also how
 * beginDownloads finds it again later.
 */
#include "app/download_slots.h"

#include "data/database/database_providers.h"
#include "domain/download/download_providers.h"
#include "domain/download/stored_download_manager.h"
#include "presentation/pages/media_server/detail/source_detail_controller.h"
#include "presentation/providers/library_providers.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

void provideDownloadSlots(ProviderContainer& container) {
    if (!container.exists(databaseProvider))
        return;
    const std::shared_ptr<StoredDownloadManager> manager = makeDownloadManager(container);
    container.provide(storedDownloadManagerProvider, manager);
    // Shares the ownership count of the pointer above, so both slots keep one object alive under
    // two types.
    container.provide(downloadManagerProvider, std::shared_ptr<DownloadManager>(manager, manager.get()));
    container.provide(hasAnyDownloadsProvider,
                      followDownloadState<bool>(*manager, [](const DownloadManagerState& state) {
                          return !state.downloads.empty();
                      }));
    container.provide(totalDownloadCountProvider,
                      followDownloadState<qint64>(*manager, [](const DownloadManagerState& state) {
                          return qint64(state.downloads.size());
                      }));
    // The callbacks below hold a plain pointer and do not prolong the manager's life: they may run
    // only while another owner keeps it.
    StoredDownloadManager* queue = manager.get();
    container.provide(titleDownloadsProvider,
                      std::make_shared<TitleDownloads>(TitleDownloads{
                          [queue](DownloadRequest request) { return queue->addDownload(request); },
                          [queue] { return queue->snapshot().downloads; }}));
}

void beginDownloads(ProviderContainer& container) {
    // Null when no manager was provided, as without a database; then there is no queue to begin.
    if (const std::shared_ptr<StoredDownloadManager> manager =
            container.shared(storedDownloadManagerProvider))
        manager->begin();
}

} // namespace kestro
