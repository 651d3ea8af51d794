/*
 * Connects the download queue to the provider registry and derives small observable values from
 * its state. The queue's provider builds a manager over the registry's database and begins it; the
 * status, progress, speed and pending-id values read that provider and follow its manager. Each of
 * them passes followDownloadState a selector, which runs once for the first value and again
 * whenever the manager reports a change. The selectors therefore have to be cheap and free of side
 * effects.
 */
#include "domain/download/download_providers.h"

#include "data/database/database_providers.h"
#include "domain/download/download_manager.h"
#include "domain/download/stored_download_manager.h"
#include "domain/download/supplementary_download_service.h"

namespace kestro {

namespace {

// An id without an entry reads as 0, so a download that is not being transferred needs no special
// case in the views.
double valueOr0(const std::map<QString, double>& map, const QString& id) {
    const auto found = map.find(id);
    return found == map.end() ? 0.0 : found->second;
}

} // namespace

std::shared_ptr<StoredDownloadManager> makeDownloadManager(ProviderContainer& container) {
    container.read(databaseProvider);
    return std::make_shared<StoredDownloadManager>(container, container.shared(databaseProvider));
}

bool downloadsKeepAppBusy(ProviderContainer& container) {
    const std::shared_ptr<StoredDownloadManager> manager =
        container.shared(storedDownloadManagerProvider);
    // Without a manager the app counts as idle. Only items that are downloading count here;
    // pending ones do not keep the app busy.
    return manager && manager->snapshot().activeCount > 0;
}

// Carries a message instead of a factory: the manager has to be handed in from outside, unlike the
// provider below, which builds its own.
const Provider<DownloadManager> downloadManagerProvider{
    "downloadManagerProvider", "downloadManagerProvider is provided by the downloads subsystem"};

const Provider<StoredDownloadManager> storedDownloadManagerProvider{
    "storedDownloadManagerProvider", [](ProviderContainer& container) {
        auto manager = makeDownloadManager(container);
        // Begun before it is returned, so whoever obtains the manager through this provider gets
        // one that is already running.
        manager->begin();
        return manager;
    }};

const Provider<SupplementaryDownloadService> supplementaryDownloadServiceProvider{
    "supplementaryDownloadServiceProvider", [](ProviderContainer& container) {
        return std::make_shared<SupplementaryDownloadService>(container);
    }};

const ProviderFamily<ValueNotifier<std::optional<DownloadItem>>, DownloadSourceKey>
    downloadStatusProvider{"downloadStatusProvider",
                           [](ProviderContainer& container, const DownloadSourceKey& key) {
                               // The key is captured by value because the selector stays in the
                               // change connection long after this call has returned.
                               return followDownloadState<std::optional<DownloadItem>>(
                                   container.read(storedDownloadManagerProvider), [key](const DownloadManagerState& state) {
                                       std::optional<DownloadItem> found;
                                       for (const DownloadItem& item : state.downloads) {
                                           if (item.sourceId == key.sourceId &&
                                               item.sourcePath == key.sourcePath) {
                                               // The first match in list order wins, and the item
                                               // is copied out, so the published value does not
                                               // point into the manager's state. Without a match
                                               // the value is none, which is also what it becomes
                                               // when the row is deleted.
                                               found = item;
                                               break;
                                           }
                                       }
                                       return found;
                                   });
                           }};

const ProviderFamily<ValueNotifier<double>, QString> downloadProgressProvider{
    "downloadProgressProvider", [](ProviderContainer& container, const QString& id) {
        // Only this id's number is compared between changes, so progress of other downloads does
        // not disturb its followers.
        return followDownloadState<double>(container.read(storedDownloadManagerProvider), [id](const DownloadManagerState& state) {
            return valueOr0(state.progressMap, id);
        });
    }};

const ProviderFamily<ValueNotifier<double>, QString> downloadSpeedProvider{
    "downloadSpeedProvider", [](ProviderContainer& container, const QString& id) {
        return followDownloadState<double>(container.read(storedDownloadManagerProvider), [id](const DownloadManagerState& state) {
            return valueOr0(state.speedMap, id);
        });
    }};

const Provider<ValueNotifier<std::set<QString>>> pendingOperationIdsProvider{
    "pendingOperationIdsProvider", [](ProviderContainer& container) {
        // Publishes the whole set of ids, so a follower is told when any id joins or leaves it.
        return followDownloadState<std::set<QString>>(container.read(storedDownloadManagerProvider), [](const DownloadManagerState& state) {
            return state.pendingOperationIds;
        });
    }};

} // namespace kestro
