#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/startup/stats_config.h"
#include "tamb_status/device_id_store.h"
#include "tamb_status/tamb_records.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/kestro_error.h"

namespace kestro {

class Connectivity;
class DeviceInfoCollector;
class ErrorTracker;
class HeartbeatManager;
class TambLifecycleObserver;
class OfflineStorageManager;
struct OfflineQueueItem;
class PreferencesStore;
class TambHttpClient;
class TambNavigatorObserver;

// An operation of the telemetry client before `TambStatus::init` made it.
class TambStatusStateError : public KestroError {
public:
    TambStatusStateError();
};

// What the client runs on; each part left empty takes the platform's.
struct TambEnvironment {
    PreferencesStore* preferences = nullptr; // the shared store
    std::optional<DeviceBinding> binding;    // this machine's id
    std::shared_ptr<Connectivity> connectivity;
    CancellableTimerStarter timers; // Qt timers
    std::optional<QString> dmiFolder; // /sys/class/dmi/id
};

class TambStatus;

// The process's one telemetry client, empty until `TambStatus::init` fills it; a test replaces
// it through ScopedInstance.
class TambStatusSlot {
public:
    static TambStatusSlot& instance();
    std::unique_ptr<TambStatus> status;
};

// The telemetry client: events, buffered playback heartbeats, page views. Off unless the build
// names a base URL (https, or http on a loopback address): then nothing is made at all, no
// preference, timer, hook or request. Everything runs on the UI thread.
class TambStatus {
public:
    static constexpr int kBatchSize = 20;

    // Makes the client once; a later call does nothing. With no usable base URL it makes nothing.
    static QCoro::Task<> init(TambStatusConfig config, TambEnvironment environment = {});
    // Throws TambStatusStateError before init made the client.
    static TambStatus& instance();
    static bool isInitialized();

    ~TambStatus();
    TambStatus(const TambStatus&) = delete;
    TambStatus& operator=(const TambStatus&) = delete;

    // Sends one event at once; a failed one is queued when asked. Answers whether it was taken.
    QCoro::Task<bool> track(QString category, QString eventName,
                            std::optional<nlohmann::ordered_json> properties,
                            bool queueOnFailure = true);
    // Buffers one playback heartbeat; the 20th starts a flush.
    void trackBuffered(nlohmann::ordered_json properties);
    // Sends the buffer as one batch; a failed batch goes back behind what came meanwhile.
    QCoro::Task<bool> flushEvents();
    QCoro::Task<> trackPageView(qint64 durationMs, QString pageName,
                                std::optional<QString> pageTitle);
    QCoro::Task<QString> getDeviceId();
    // The device id once resolved (init resolves it first), else none.
    std::optional<QString> cachedDeviceId() const;
    std::optional<QString> currentSessionId() const;
    std::shared_ptr<TambNavigatorObserver> createNavigatorObserver();

    OfflineStorageManager& offlineStorage() { return *offline_; }
    HeartbeatManager& heartbeats() { return *heartbeats_; }
    TambLifecycleObserver& lifecycle() { return *lifecycle_; }
    std::size_t bufferedCount() const { return buffer_.size(); }
    // The page of the last page view sent or queued.
    const std::optional<QString>& lastPageName() const { return lastPageName_; }

private:
    TambStatus(TambStatusConfig config, TambEnvironment environment, PreferencesStore& preferences);
    QCoro::Task<> start();
    QCoro::Task<bool> replay(OfflineQueueItem item);

    TambStatusConfig config_;
    TambEnvironment environment_;
    std::unique_ptr<DeviceInfoCollector> device_;
    std::unique_ptr<OfflineStorageManager> offline_;
    std::unique_ptr<HeartbeatManager> heartbeats_;
    std::unique_ptr<TambLifecycleObserver> lifecycle_;
    std::unique_ptr<ErrorTracker> errors_;
    std::vector<EventData> buffer_;
    std::optional<QString> lastPageName_;
    // Last: it goes first, and a request it cancels still finds the rest in place.
    std::unique_ptr<TambHttpClient> http_;
};

} // namespace kestro
