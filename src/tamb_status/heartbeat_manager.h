#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/lifecycle/app_lifecycle_state.h"
#include "core/startup/stats_config.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/repeating_timer.h"
#include "toolkit/subscription.h"

namespace kestro {

class DeviceInfoCollector;

class TambHttpClient;

// The telemetry session and its heartbeats: every 30 s while the app is in front, each with the
// seconds since the last one the service took. A pause stops the beat; a resume after more than
// the session timeout (1800 s) since the last taken beat starts a new session. After a stop the
// manager stays stopped.
class HeartbeatManager {
public:
    HeartbeatManager(TambStatusConfig config, TambHttpClient& http, DeviceInfoCollector& device,
                     CancellableTimerStarter timers = {});
    ~HeartbeatManager();
    HeartbeatManager(const HeartbeatManager&) = delete;
    HeartbeatManager& operator=(const HeartbeatManager&) = delete;

    QCoro::Task<> start();
    void pause();
    QCoro::Task<> resume();
    void stop();

    // None before the first start and after a stop.
    std::optional<QString> sessionId() const { return sessionId_; }
    bool isRunning() const { return running_; }
    bool isPaused() const { return paused_; }
    // Whether a beat is out and its answer not yet taken.
    bool isSending() const { return sending_ > 0; }

private:
    QCoro::Task<> send(bool isSessionStart);
    void beat();
    void newSession();

    TambStatusConfig config_;
    TambHttpClient& http_;
    DeviceInfoCollector& device_;
    CancellableTimerStarter timers_;
    RepeatingTimer timer_;
    std::optional<QString> sessionId_;
    std::optional<std::chrono::microseconds> lastSuccess_; // monotonic
    bool running_ = false;
    bool paused_ = false;
    int sending_ = 0;
    // False once the manager is gone: a send in flight then records nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Follows the app's lifecycle: paused and hidden pause the heartbeats, resumed resumes them,
// detached (the exit request) stops them; inactive changes nothing.
class TambLifecycleObserver {
public:
    explicit TambLifecycleObserver(HeartbeatManager& heartbeats) : heartbeats_(heartbeats) {}
    ~TambLifecycleObserver();

    void didChangeAppLifecycleState(AppLifecycleState state);
    // Listens to the application's state and to the exit request.
    void registerWithApp();

private:
    HeartbeatManager& heartbeats_;
    std::unique_ptr<Subscription> exitHandler_;
    std::unique_ptr<QObject> context_;
};

} // namespace kestro
