#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <memory>

#include "toolkit/subscription.h"

namespace kestro {

class AppExitRequest;

// Whether the app state counts as the foreground for T1: no state yet, resumed or inactive.
bool t1AppActiveNow();

// Follows whether the app is in the foreground for T1, and lets an exit end the T1 session
// first. On X11 Qt leaves the app state Active or Inactive for a hidden or minimised window, so
// the main window's visibility counts too. UI thread only.
class T1LifecycleObserver : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kExitBound{1000};

    // `window` none: the app's first top-level window, when it has one.
    T1LifecycleObserver(std::function<void(bool active)> onLifecycle,
                        std::function<QCoro::Task<>()> onExitRequested, AppExitRequest& exits,
                        QWindow* window = nullptr, QObject* parent = nullptr);
    ~T1LifecycleObserver() override;

    // The app state is resumed or inactive and the window neither hidden nor minimised.
    bool active() const;

private:
    void recheck();

    std::function<void(bool)> onLifecycle_;
    QPointer<QWindow> window_;
    bool lastActive_ = true;
    std::unique_ptr<Subscription> exitHandler_;
};

} // namespace kestro
