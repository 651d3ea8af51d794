/*
 * Holds start-up for as long as the database location cannot be decided. Without a failure the
 * wait answers false and shows nothing. Otherwise it logs the failure, sets the language, shows
 * the failure page and answers true once one of the page's actions succeeds. Both actions run
 * through logged(), so each returned outcome reaches the log before the page acts on it.
 */
#include "presentation/pages/storage_failure/wait_for_database_location.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "presentation/app_window.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

namespace {
const QString kWaitForDatabaseLocationTag = QStringLiteral("AppStorage");
} // namespace

namespace storage_failure {

QCoro::Task<> applySavedLocale() {
    std::optional<QString> saved;
    try {
        PreferencesStore* store = co_await PreferencesStore::shared().wait();
        if (store)
            saved = store->getString(kAppLocalePreference);
    } catch (...) {
        // Unreadable preferences must not keep the failure page from appearing; they count as no
        // saved language.
        saved.reset();
    }
    // The device language applies in three cases: nothing saved, a failed read, or the system
    // choice itself.
    if (saved && *saved != kSystemLocaleChoice) {
        LocaleSettings::instance().setLocaleRaw(*saved);
    } else {
        LocaleSettings::instance().useDeviceLocale();
    }
}

QCoro::Task<std::optional<AppStorageException>> logged(QString label,
                                                       StorageFailureViewModel::Action action) {
    // An exception from the action skips the log lines here and is turned into a failure by the
    // view model's run().
    std::optional<AppStorageException> result = co_await action();
    if (!result) {
        fileLog().info(kWaitForDatabaseLocationTag,
                       label + QStringLiteral(": database location decided"));
    } else {
        fileLog().error(kWaitForDatabaseLocationTag,
                        label + QStringLiteral(": still not opened: ") + result->toString());
    }
    // The flush is awaited before the result is handed back, so start-up does not go on ahead of
    // it.
    co_await fileLog().flush();
    co_return result;
}

} // namespace storage_failure

QCoro::Task<bool> waitForDatabaseLocation(AppWindow& window) {
    const std::optional<AppStorageException> failure =
        co_await AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion);
    if (!failure)
        co_return false;
    fileLog().error(kWaitForDatabaseLocationTag,
                    QStringLiteral("startup held, database not opened: ") + failure->toString());
    // The language is set before the page exists, so its texts are right from the first one shown.
    co_await storage_failure::applySavedLocale();

    // The success callback completes its own copy of this promise, and the wait at the end sees it
    // through the state the copies share.
    SharedFuture<bool>::Promise decided;
    auto* viewModel = new StorageFailureViewModel(
        *failure,
        [] {
            return storage_failure::logged(QStringLiteral("retry"), [] {
                return AppStorage::retryDecision(AppDatabase::kSchemaVersion);
            });
        },
        [] {
            return storage_failure::logged(QStringLiteral("start a new library"), [] {
                return AppStorage::startNewLibrary(AppDatabase::kSchemaVersion);
            });
        },
        [decided]() mutable { decided.complete(true); });

    LocaleSettings::instance().attachEngine(&window.engine());
    // The title is set only if the window exists already.
    if (window.window())
        window.window()->setTitle(QStringLiteral("Kestro"));
    QQuickItem* page = window.setContent(
        QStringLiteral("StorageFailureApp"),
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel)}});
    // Without a page the view model has no parent to delete it, so it is freed here before the
    // throw.
    if (!page) {
        delete viewModel;
        throw KestroError(QStringLiteral("the storage-failure page could not be shown"));
    }
    // The page owns its state; both go when start-up replaces the window's content.
    viewModel->setParent(page);
    // There is no time limit: a failed action leaves the page up, and start-up stays held until
    // one succeeds.
    co_return co_await decided.future().wait();
}

} // namespace kestro
