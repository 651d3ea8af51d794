#include "tamb_status/heartbeat_manager.h"

#include <QGuiApplication>
#include <QUuid>

#include "tamb_status/device_info_collector.h"
#include "tamb_status/tamb_http_client.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/subscription.h"

namespace kestro {

namespace {
const QString kHeartbeatTag = QStringLiteral("HeartbeatManager");

QCoro::Task<> heartbeatsStopped() {
    co_return;
}
} // namespace

HeartbeatManager::HeartbeatManager(TambStatusConfig config, TambHttpClient& http,
                                   DeviceInfoCollector& device, CancellableTimerStarter timers)
    : config_(std::move(config)), http_(http), device_(device),
      timers_(orQtTimers(std::move(timers))) {}

HeartbeatManager::~HeartbeatManager() {
    *alive_ = false;
}

void HeartbeatManager::newSession() {
    sessionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    lastSuccess_.reset();
}

void HeartbeatManager::beat() {
    timer_.start(timers_, std::chrono::seconds(config_.heartbeatIntervalSeconds),
                 [this] { spawn(send(false), kHeartbeatTag); });
}

QCoro::Task<> HeartbeatManager::start() {
    if (running_ && !paused_)
        co_return;
    running_ = true;
    paused_ = false;
    if (!sessionId_)
        newSession();
    const std::weak_ptr<bool> alive = alive_;
    co_await send(true);
    // A pause or stop while the first beat was out starts no timer.
    if (alive.expired() || !running_ || paused_)
        co_return;
    timer_.cancel();
    beat();
}

void HeartbeatManager::pause() {
    if (!running_ || paused_)
        return;
    timer_.cancel();
    paused_ = true;
}

QCoro::Task<> HeartbeatManager::resume() {
    if (!running_ || !paused_)
        co_return;
    paused_ = false;
    const auto timeout = std::chrono::seconds(config_.sessionSpanSeconds);
    if (lastSuccess_ && std::chrono::duration_cast<std::chrono::seconds>(
                            Clock::instance().monotonic() - *lastSuccess_) > timeout)
        newSession();
    const std::weak_ptr<bool> alive = alive_;
    co_await send(false);
    if (alive.expired() || !running_ || paused_)
        co_return;
    timer_.cancel();
    beat();
}

void HeartbeatManager::stop() {
    timer_.cancel();
    running_ = false;
    paused_ = false;
    sessionId_.reset();
    lastSuccess_.reset();
}

QCoro::Task<> HeartbeatManager::send(bool isSessionStart) {
    const std::weak_ptr<bool> alive = alive_;
    ++sending_;
    try {
        HeartbeatRequest request;
        request.deviceInfo = co_await device_.collectDeviceInfo();
        if (alive.expired())
            co_return;
        const std::chrono::microseconds now = Clock::instance().monotonic();
        request.appKey = config_.appKey;
        request.sessionId = sessionId_;
        request.duration = isSessionStart || !lastSuccess_
                               ? 0
                               : std::chrono::duration_cast<std::chrono::seconds>(now - *lastSuccess_)
                                     .count();
        request.timestamp = tambNowMs();
        const HeartbeatResponse response = co_await http_.sendHeartbeat(std::move(request));
        if (alive.expired())
            co_return;
        if (response.success)
            lastSuccess_ = Clock::instance().monotonic();
    } catch (const std::exception&) {
        // A beat without a device description is skipped; the next one tries again.
        bestEffort(FailureLevel::debug, kHeartbeatTag, QStringLiteral("A heartbeat"));
    }
    if (!alive.expired())
        --sending_;
}

TambLifecycleObserver::~TambLifecycleObserver() = default;

void TambLifecycleObserver::didChangeAppLifecycleState(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::detached:
        heartbeats_.stop();
        return;
    case AppLifecycleState::resumed:
        spawn(heartbeats_.resume(), QStringLiteral("TambLifecycleObserver"));
        return;
    case AppLifecycleState::inactive:
        return;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        heartbeats_.pause();
        return;
    }
}

void TambLifecycleObserver::registerWithApp() {
    exitHandler_ = AppExitRequest::instance().addHandler(
        QStringLiteral("telemetry heartbeats"), std::chrono::seconds(1), [this] {
            didChangeAppLifecycleState(AppLifecycleState::detached);
            return heartbeatsStopped();
        });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    context_ = std::make_unique<QObject>();
    QObject::connect(app, &QGuiApplication::applicationStateChanged, context_.get(),
                     [this](Qt::ApplicationState state) {
                         if (const auto mapped = lifecycleStateFromQt(state))
                             didChangeAppLifecycleState(*mapped);
                     });
}

} // namespace kestro
