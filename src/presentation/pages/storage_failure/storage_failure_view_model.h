#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/storage/app_storage.h"

namespace kestro {

// The storage-failure page's state and actions. The page itself only lays out what this
// exposes; every decision is asked of the storage layer through the two actions.
class StorageFailureViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool retryFailed READ retryFailed NOTIFY changed)
    Q_PROPERTY(QString errorCode READ errorCode NOTIFY changed)
    Q_PROPERTY(QString errorCodeLine READ errorCodeLine NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool offersNewLibrary READ offersNewLibrary NOTIFY changed)
    Q_PROPERTY(bool confirmingNewLibrary READ confirmingNewLibrary NOTIFY changed)

public:
    // Answers nothing when the database location is decided, else the failure to show.
    using Action = std::function<QCoro::Task<std::optional<AppStorageException>>()>;

    StorageFailureViewModel(AppStorageException failure, Action retry, Action startNewLibrary,
                            std::function<void()> resolved, QObject* parent = nullptr);

    const AppStorageException& failure() const { return failure_; }
    bool busy() const { return busy_; }
    bool retryFailed() const { return retryFailed_; }
    QString errorCode() const { return toWire(failure_.kind); }
    QString errorCodeLine() const;
    QString explanation() const { return explanationFor(failure_.kind); }
    bool offersNewLibrary() const { return offersNewLibrary(failure_.kind); }
    bool confirmingNewLibrary() const { return confirming_; }

    // A new failure from outside replaces the shown one and clears the retry note.
    void setFailure(const AppStorageException& failure);

    Q_INVOKABLE void retry();
    // Asks for confirmation first; the page shows its dialog while confirmingNewLibrary.
    Q_INVOKABLE void confirmNewLibrary();
    Q_INVOKABLE void answerNewLibrary(bool confirmed);

    // The paragraph for a failure kind, in the current language.
    static QString explanationFor(AppStorageFailure kind);
    static bool offersNewLibrary(AppStorageFailure kind);

signals:
    void changed();

private:
    QCoro::Task<> run(Action action);

    AppStorageException failure_;
    Action retry_;
    Action startNewLibrary_;
    std::function<void()> resolved_;
    bool busy_ = false;
    bool retryFailed_ = false;
    bool confirming_ = false;
};

} // namespace kestro
