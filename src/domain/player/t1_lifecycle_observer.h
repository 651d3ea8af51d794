#pragma once

#include <QCoroTask>
#include <QObject>
#include <QWindow>
#include <functional>
#include <memory>

#include "domain/player/foreground_tracker.h"
#include "toolkit/subscription.h"

namespace kestro {

class AppExitRequest;

// Follows whether the app is in the foreground for T1 (ForegroundTracker's rule), and lets an exit
// end the T1 session first. UI thread only.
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
    bool active() const { return watch_.active(); }

private:
    ForegroundTracker watch_;
    std::unique_ptr<Subscription> exitHandler_;
};

} // namespace kestro
