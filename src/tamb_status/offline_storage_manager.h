#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tamb_status/tamb_connectivity.h"
#include "tamb_status/tamb_records.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class PreferencesStore;

enum class OfflineDataType { event, pageView, error, heartbeat };
QString toName(OfflineDataType type); // "pageView"

// One request the service did not take. `data` is the request's object as it is sent, scrubbed,
// so a secret never reaches the preferences file; scrubbing again on replay changes nothing.
struct OfflineQueueItem {
    QString id; // the scrubbed name, "_" and the queueing time in milliseconds
    OfflineDataType type = OfflineDataType::event;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    qint64 timestamp = 0;
    int retryCount = 0;

    nlohmann::ordered_json toJson() const;
};

// The events and page views the telemetry service did not take, kept in the preferences
// ("tamb_status_offline_queue", oldest first, at most 1,000) and replayed once at start and 30 s
// after a change to a usable connection. An item is offered to four passes at most.
class OfflineStorageManager {
public:
    static constexpr const char* kQueueKey = "tamb_status_offline_queue";
    static constexpr int kMaxItems = 1000;
    static constexpr int kMaxRetries = 3;
    static constexpr std::chrono::seconds kRetryDelay{30};

    // Answers whether the item was delivered; a throw counts as not delivered.
    using Replay = std::function<QCoro::Task<bool>(OfflineQueueItem item)>;

    OfflineStorageManager(PreferencesStore& preferences, std::shared_ptr<Connectivity> connectivity,
                          CancellableTimerStarter timers = {});
    ~OfflineStorageManager();
    OfflineStorageManager(const OfflineStorageManager&) = delete;
    OfflineStorageManager& operator=(const OfflineStorageManager&) = delete;

    // Loads the stored queue and starts watching connectivity.
    void init();
    void setReplay(Replay replay) { replay_ = std::move(replay); }

    QCoro::Task<> queueEvent(const EventRequest& request);
    QCoro::Task<> queuePageView(const PageViewRequest& request);
    // One replay pass; does nothing while another runs.
    QCoro::Task<> processQueue();

    const std::vector<OfflineQueueItem>& items() const { return queue_; }
    bool isProcessing() const { return processing_; }

private:
    QCoro::Task<> add(OfflineQueueItem item);
    QCoro::Task<> save();
    void load();
    void onConnectivityChanged(const std::vector<ConnectionKind>& kinds);

    PreferencesStore& preferences_;
    std::shared_ptr<Connectivity> connectivity_;
    CancellableTimerStarter timers_;
    std::vector<OfflineQueueItem> queue_;
    // Each item's JSON text, beside it in `queue_`: a save joins them instead of encoding all.
    std::vector<std::string> encoded_;
    std::shared_ptr<void> retryTimer_;
    bool processing_ = false;
    Replay replay_;
    // False once the manager is gone: the retry timer may fire after it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
