#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/storage/app_storage.h"
#include "presentation/pages/storage_failure/storage_failure_view_model.h"

namespace kestro {

class AppWindow;

// Start-up's hold on the database location: completes at once with false when storage is
// fine; otherwise shows the storage-failure page in the window and completes with true once
// Retry or Start a New Library reports the location as decided.
QCoro::Task<bool> waitForDatabaseLocation(AppWindow& window);

namespace storage_failure {
// The page's language before the app's own locale step: the preference "app_locale" when it
// is set and not "system", else (and when it cannot be read) the device's language.
QCoro::Task<> applySavedLocale();

// Runs an action and logs its outcome under "AppStorage", then flushes the log.
QCoro::Task<std::optional<AppStorageException>> logged(QString label,
                                                       StorageFailureViewModel::Action action);
} // namespace storage_failure

} // namespace kestro
