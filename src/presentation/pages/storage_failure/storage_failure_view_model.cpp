/*
 * Holds the storage failure being shown and runs the two recovery actions, one at a time. retry()
 * and a confirmed answerNewLibrary() both go through run(), where busy_ turns away a second
 * action. An action that answers nothing calls resolved_, while one that fails or throws replaces
 * the shown failure and makes the page usable again.
 */
#include "presentation/pages/storage_failure/storage_failure_view_model.h"

#include <QPointer>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "toolkit/async/spawn.h"

namespace kestro {

StorageFailureViewModel::StorageFailureViewModel(AppStorageException failure, Action retry,
                                                 Action startNewLibrary,
                                                 std::function<void()> resolved, QObject* parent)
    : QObject(parent), failure_(std::move(failure)), retry_(std::move(retry)),
      startNewLibrary_(std::move(startNewLibrary)), resolved_(std::move(resolved)) {
    // The texts this exposes are read in the current language; re-read them after a switch.
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this,
            &StorageFailureViewModel::changed);
}

QString StorageFailureViewModel::errorCodeLine() const {
    return trId("app.storageError.errorCode", {errorCode()});
}

void StorageFailureViewModel::setFailure(const AppStorageException& failure) {
    // Reporting the same failure again keeps the retry note and sends no signal.
    if (failure == failure_)
        return;
    failure_ = failure;
    retryFailed_ = false;
    emit changed();
}

void StorageFailureViewModel::retry() {
    spawn(run(retry_), QStringLiteral("StorageFailurePage"));
}

void StorageFailureViewModel::confirmNewLibrary() {
    // The question is not raised while an action runs or while it is already open.
    if (busy_ || confirming_)
        return;
    confirming_ = true;
    emit changed();
}

void StorageFailureViewModel::answerNewLibrary(bool confirmed) {
    // Only an open question can be answered. A dialog that reports twice, say on accept and again
    // on close, therefore starts one action at most.
    if (!confirming_)
        return;
    confirming_ = false;
    emit changed();
    if (confirmed)
        spawn(run(startNewLibrary_), QStringLiteral("StorageFailurePage"));
}

// The action is taken by value, so the coroutine keeps its own copy even if the model is destroyed
// while it runs.
QCoro::Task<> StorageFailureViewModel::run(Action action) {
    if (busy_)
        co_return;
    // Set before the first suspension, so a second call made while the action runs already finds
    // it.
    busy_ = true;
    emit changed();
    QPointer<StorageFailureViewModel> self(this);
    std::optional<AppStorageException> result;
    try {
        result = co_await action();
    } catch (const std::exception& error) {
        // An exception becomes an ordinary failure, so the code below still clears busy_;
        // otherwise the page would stay locked.
        result = AppStorageException(AppStorageFailure::unexpectedError,
                                     QString::fromUtf8(error.what()));
    } catch (...) {
        result = AppStorageException(AppStorageFailure::unexpectedError,
                                     QStringLiteral("unknown error"));
    }
    // The model may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (!result) {
        // Start-up goes on; the page stays busy until the app replaces it.
        if (resolved_)
            resolved_();
        co_return;
    }
    busy_ = false;
    failure_ = *result;
    // This is set after either action, so a failed start of a new library raises the same note as
    // a failed retry.
    retryFailed_ = true;
    emit changed();
}

QString StorageFailureViewModel::explanationFor(AppStorageFailure kind) {
    // Leaving out a default label lets compilers warn when a new kind is not handled; the return
    // after the switch covers values outside the enumerators.
    switch (kind) {
    case AppStorageFailure::directoriesUnavailable:
    case AppStorageFailure::unexpectedDirectories:
        return qtTrId("app.storageError.storageUnreachable");
    case AppStorageFailure::databaseIncomplete:
        return qtTrId("app.storageError.restoreIncomplete");
    case AppStorageFailure::databaseMissing:
        return qtTrId("app.storageError.databaseMissing");
    case AppStorageFailure::locationRecordUnavailable:
        return qtTrId("app.storageError.settingsUnreadable");
    case AppStorageFailure::unexpectedError:
        return qtTrId("app.storageError.unexpected");
    }
    return qtTrId("app.storageError.unexpected");
}

bool StorageFailureViewModel::offersNewLibrary(AppStorageFailure kind) {
    return kind == AppStorageFailure::databaseMissing ||
           kind == AppStorageFailure::locationRecordUnavailable;
}

} // namespace kestro
