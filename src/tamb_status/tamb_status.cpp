#include "tamb_status/tamb_status.h"

#include "core/preferences/preferences_store.h"
#include "tamb_status/device_info_collector.h"
#include "tamb_status/error_tracker.h"
#include "tamb_status/heartbeat_manager.h"
#include "tamb_status/offline_storage_manager.h"
#include "tamb_status/tamb_connectivity.h"
#include "tamb_status/tamb_http_client.h"
#include "tamb_status/tamb_navigator_observer.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {
const QString kTambStatusTag = QStringLiteral("TambStatus");
} // namespace

TambStatusStateError::TambStatusStateError()
    : KestroError(
          QStringLiteral("TambStatus has not been initialized. Call TambStatus.init() first.")) {}

TambStatusSlot& TambStatusSlot::instance() {
    static TambStatusSlot slot;
    return slot;
}

TambStatus& TambStatus::instance() {
    TambStatus* status = TambStatusSlot::instance().status.get();
    if (!status)
        throw TambStatusStateError();
    return *status;
}

bool TambStatus::isInitialized() {
    return TambStatusSlot::instance().status != nullptr;
}

TambStatus::TambStatus(TambStatusConfig config, TambEnvironment environment,
                       PreferencesStore& preferences)
    : config_(std::move(config)), environment_(std::move(environment)) {
    http_ = std::make_unique<TambHttpClient>(config_);
    device_ = std::make_unique<DeviceInfoCollector>(
        preferences, environment_.binding.value_or(DeviceBinding::forPlatform()),
        environment_.dmiFolder.value_or(QString::fromLatin1(DeviceInfoCollector::kDmiFolder)));
    if (!environment_.connectivity)
        environment_.connectivity = Connectivity::platform();
    offline_ = std::make_unique<OfflineStorageManager>(preferences, environment_.connectivity,
                                                       environment_.timers);
    heartbeats_ = std::make_unique<HeartbeatManager>(config_, *http_, *device_, environment_.timers);
    lifecycle_ = std::make_unique<TambLifecycleObserver>(*heartbeats_);
    errors_ = std::make_unique<ErrorTracker>(
        config_, *http_, [this] { return getDeviceId(); }, [this] { return currentSessionId(); });
}

TambStatus::~TambStatus() = default;

QCoro::Task<> TambStatus::init(TambStatusConfig config, TambEnvironment environment) {
    TambStatusSlot& slot = TambStatusSlot::instance();
    if (slot.status)
        co_return;
    if (config.serviceBaseUrl.isEmpty())
        co_return;
    if (!isUsableTelemetryBase(config.serviceBaseUrl)) {
        // The address itself is left out of the log: it may carry a secret.
        reportFailure(FailureLevel::warning, kTambStatusTag,
                      QStringLiteral("The telemetry base URL is neither https nor http on a "
                                     "loopback address; telemetry stays off"));
        co_return;
    }
    PreferencesStore* preferences = environment.preferences;
    if (!preferences)
        preferences = co_await PreferencesStore::shared();
    slot.status.reset(new TambStatus(std::move(config), std::move(environment), *preferences));
    TambStatus& status = *slot.status;
    co_await status.start();
}

QCoro::Task<> TambStatus::start() {
    // First: a reset for another machine removes the queue before it is loaded.
    co_await getDeviceId();
    offline_->init();
    offline_->setReplay([this](OfflineQueueItem item) { return replay(std::move(item)); });
    lifecycle_->registerWithApp();
    co_await heartbeats_->start();
    // After the app's own handlers: each error reaches the report first, then the app's log.
    errors_->start();
    spawn(offline_->processQueue(), kTambStatusTag);
}

QCoro::Task<QString> TambStatus::getDeviceId() {
    return device_->getDeviceId();
}

std::optional<QString> TambStatus::cachedDeviceId() const {
    return device_->cachedDeviceId();
}

std::optional<QString> TambStatus::currentSessionId() const {
    return heartbeats_->sessionId();
}

QCoro::Task<bool> TambStatus::track(QString category, QString eventName,
                                    std::optional<nlohmann::ordered_json> properties,
                                    bool queueOnFailure) {
    EventRequest request;
    request.deviceId = co_await getDeviceId();
    request.appKey = config_.appKey;
    request.sessionId = currentSessionId();
    request.eventName = eventName;
    request.eventCategory = category;
    request.properties = std::move(properties);
    request.timestamp = tambNowMs();
    const EventRequest sent = request;
    const EventResponse response = co_await http_->trackEvent(std::move(request));
    if (!response.success && queueOnFailure)
        co_await offline_->queueEvent(sent);
    co_return response.success;
}

void TambStatus::trackBuffered(nlohmann::ordered_json properties) {
    EventData event;
    event.sessionId = currentSessionId();
    event.eventName = QStringLiteral("playback_heartbeat");
    event.eventCategory = QStringLiteral("playback");
    event.properties = std::move(properties);
    event.timestamp = tambNowMs();
    buffer_.push_back(std::move(event));
    if (static_cast<int>(buffer_.size()) >= kBatchSize)
        spawn(flushEvents(), kTambStatusTag);
}

QCoro::Task<bool> TambStatus::flushEvents() {
    if (buffer_.empty())
        co_return true;
    BatchEventRequest request;
    request.deviceId = co_await getDeviceId();
    request.appKey = config_.appKey;
    request.events = std::exchange(buffer_, {});
    const std::vector<EventData> sent = request.events;
    const EventResponse response = co_await http_->trackBatchEvents(std::move(request));
    if (!response.success)
        buffer_.insert(buffer_.end(), sent.begin(), sent.end());
    co_return response.success;
}

QCoro::Task<> TambStatus::trackPageView(qint64 durationMs, QString pageName,
                                        std::optional<QString> pageTitle) {
    PageViewRequest request;
    request.deviceId = co_await getDeviceId();
    request.appKey = config_.appKey;
    request.sessionId = currentSessionId();
    request.pageUrl = pageName;
    request.pageTitle = pageTitle;
    request.referrer = lastPageName_;
    request.duration = durationMs;
    const PageViewRequest sent = request;
    const bool delivered = co_await http_->sendPageView(std::move(request));
    if (!delivered)
        co_await offline_->queuePageView(sent);
    lastPageName_ = pageName;
}

std::shared_ptr<TambNavigatorObserver> TambStatus::createNavigatorObserver() {
    return std::make_shared<TambNavigatorObserver>([this](const PageViewData& view) {
        spawn(trackPageView(view.duration.value_or(0), view.pageName, view.pageTitle),
              kTambStatusTag);
    });
}

QCoro::Task<bool> TambStatus::replay(OfflineQueueItem item) {
    switch (item.type) {
    case OfflineDataType::event: {
        EventRequest request = EventRequest::fromJson(item.data);
        const EventResponse response = co_await http_->trackEvent(std::move(request));
        co_return response.success;
    }
    case OfflineDataType::pageView: {
        PageViewRequest request = PageViewRequest::fromJson(item.data);
        co_return co_await http_->sendPageView(std::move(request));
    }
    case OfflineDataType::error: {
        ErrorRequest request = ErrorRequest::fromJson(item.data);
        const ErrorResponse response = co_await http_->reportError(std::move(request));
        co_return response.success;
    }
    case OfflineDataType::heartbeat:
        co_return true;
    }
    co_return true;
}

} // namespace kestro
