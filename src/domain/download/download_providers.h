#pragma once

#include <QString>
#include <optional>
#include <set>
#include <utility>

#include "data/models/download_record.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class DownloadManager;
class StoredDownloadManager;
class SupplementaryDownloadService;

// Slots the downloads subsystem provides; readers check `exists` first.
extern const Provider<DownloadManager> downloadManagerProvider;

// The queue over the app's database; start-up hands it to the slot above too.
extern const Provider<StoredDownloadManager> storedDownloadManagerProvider;
extern const Provider<SupplementaryDownloadService> supplementaryDownloadServiceProvider;

// A manager over the registry's database, not yet begun: start-up begins it after the first
// frame, the provider above at once.
std::shared_ptr<StoredDownloadManager> makeDownloadManager(ProviderContainer& container);
// A value that follows one selection of the manager's state and publishes only when the
// selection changes.
template <typename T, typename Select>
std::shared_ptr<ValueNotifier<T>> followDownloadState(StoredDownloadManager& manager, Select select);

// A transfer is running (the sweeper waits for an idle app).
bool downloadsKeepAppBusy(ProviderContainer& container);

// A record's source file: its source id and path.
struct DownloadSourceKey {
    QString sourceId;
    QString sourcePath;
    QString familyKey() const { return sourceId + QLatin1Char('\n') + sourcePath; }
    bool operator==(const DownloadSourceKey&) const = default;
};

// Narrow views of the manager's state; each publishes only when its own value changes.
extern const ProviderFamily<ValueNotifier<std::optional<DownloadItem>>, DownloadSourceKey>
    downloadStatusProvider;
extern const ProviderFamily<ValueNotifier<double>, QString> downloadProgressProvider;
extern const ProviderFamily<ValueNotifier<double>, QString> downloadSpeedProvider;
extern const Provider<ValueNotifier<std::set<QString>>> pendingOperationIdsProvider;

} // namespace kestro

#include "domain/download/stored_download_manager.h"

namespace kestro {

template <typename T, typename Select>
std::shared_ptr<ValueNotifier<T>> followDownloadState(StoredDownloadManager& manager,
                                                      Select select) {
    auto value = std::make_shared<ValueNotifier<T>>(select(manager.snapshot()));
    QObject::connect(&manager, &NotifierBase::changed, value.get(),
                     [notifier = value.get(), &manager, select] {
                         notifier->set(select(manager.snapshot()));
                     });
    return value;
}

} // namespace kestro
