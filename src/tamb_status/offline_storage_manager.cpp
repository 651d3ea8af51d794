#include "tamb_status/offline_storage_manager.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

#include "core/preferences/preferences_store.h"
#include "tamb_status/pii_scrubber.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;

const QString kOfflineQueueTag = QStringLiteral("OfflineStorageManager");

constexpr OfflineDataType kOfflineTypes[] = {OfflineDataType::event, OfflineDataType::pageView,
                                             OfflineDataType::error, OfflineDataType::heartbeat};

OfflineDataType offlineTypeNamed(const std::string& name) {
    for (const OfflineDataType type : kOfflineTypes)
        if (toName(type).toStdString() == name)
            return type;
    return OfflineDataType::event;
}

OfflineQueueItem itemFromJson(const Json& json) {
    OfflineQueueItem item;
    item.id = QString::fromStdString(json.at("id").get<std::string>());
    const auto type = json.find("type");
    item.type = type != json.end() && type->is_string() ? offlineTypeNamed(type->get<std::string>())
                                                        : OfflineDataType::event;
    if (!json.at("data").is_object())
        throw std::invalid_argument("data is no object");
    item.data = json.at("data");
    item.timestamp = integerMember(json, "timestamp");
    item.retryCount = json.contains("retry_count") ? static_cast<int>(integerMember(json, "retry_count"))
                                                   : 0;
    return item;
}

bool usable(const std::vector<ConnectionKind>& kinds) {
    return !kinds.empty() &&
           std::find(kinds.begin(), kinds.end(), ConnectionKind::none) == kinds.end();
}

// Queued as sent: the scrubbed object, and an id from the scrubbed name.
OfflineQueueItem scrubbedItem(OfflineDataType type, const Json& request, const QString& name,
                              std::optional<qint64> timestamp) {
    const qint64 now = tambNowMs();
    OfflineQueueItem item;
    item.id = PiiScrubber::scrub(name) + QLatin1Char('_') + QString::number(now);
    item.type = type;
    item.data = PiiScrubber::scrubMap(request);
    item.timestamp = timestamp.value_or(now);
    return item;
}
} // namespace

QString toName(OfflineDataType type) {
    switch (type) {
    case OfflineDataType::event:
        return QStringLiteral("event");
    case OfflineDataType::pageView:
        return QStringLiteral("pageView");
    case OfflineDataType::error:
        return QStringLiteral("error");
    case OfflineDataType::heartbeat:
        return QStringLiteral("heartbeat");
    }
    return {};
}

Json OfflineQueueItem::toJson() const {
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["type"] = toName(type).toStdString();
    json["data"] = data;
    json["timestamp"] = timestamp;
    json["retry_count"] = retryCount;
    return json;
}

OfflineStorageManager::OfflineStorageManager(PreferencesStore& preferences,
                                             std::shared_ptr<Connectivity> connectivity,
                                             CancellableTimerStarter timers)
    : preferences_(preferences), connectivity_(std::move(connectivity)),
      timers_(orQtTimers(std::move(timers))) {}

OfflineStorageManager::~OfflineStorageManager() {
    *alive_ = false;
    connectivity_->watch({});
}

void OfflineStorageManager::init() {
    load();
    connectivity_->watch([this](const std::vector<ConnectionKind>& kinds) {
        onConnectivityChanged(kinds);
    });
}

void OfflineStorageManager::load() {
    queue_.clear();
    encoded_.clear();
    const std::optional<QString> stored = preferences_.getString(QString::fromLatin1(kQueueKey));
    if (!stored || stored->isEmpty())
        return;
    try {
        const QByteArray bytes = stored->toUtf8();
        const Json list = Json::parse(bytes.constBegin(), bytes.constEnd());
        if (!list.is_array())
            throw std::invalid_argument("the queue is no array");
        std::vector<OfflineQueueItem> loaded;
        for (const Json& entry : list)
            loaded.push_back(itemFromJson(entry));
        queue_ = std::move(loaded);
        for (const OfflineQueueItem& item : queue_)
            encoded_.push_back(item.toJson().dump());
    } catch (const std::exception&) {
        // A corrupt queue is dropped; its text stays until the next save replaces it.
        bestEffort(FailureLevel::warning, kOfflineQueueTag, QStringLiteral("Loading the queue"));
    }
}

void OfflineStorageManager::onConnectivityChanged(const std::vector<ConnectionKind>& kinds) {
    if (!usable(kinds) || queue_.empty())
        return;
    std::weak_ptr<bool> alive = alive_;
    retryTimer_ = timers_(kRetryDelay, [this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        spawn(processQueue(), kOfflineQueueTag);
    });
}

QCoro::Task<> OfflineStorageManager::queueEvent(const EventRequest& request) {
    OfflineQueueItem item = scrubbedItem(OfflineDataType::event, request.toJson(),
                                         request.eventName, request.timestamp);
    co_await add(std::move(item));
}

QCoro::Task<> OfflineStorageManager::queuePageView(const PageViewRequest& request) {
    OfflineQueueItem item =
        scrubbedItem(OfflineDataType::pageView, request.toJson(), request.pageUrl, std::nullopt);
    co_await add(std::move(item));
}

QCoro::Task<> OfflineStorageManager::add(OfflineQueueItem item) {
    if (static_cast<int>(queue_.size()) >= kMaxItems) {
        const auto excess = static_cast<std::ptrdiff_t>(queue_.size()) - kMaxItems + 1;
        queue_.erase(queue_.begin(), queue_.begin() + excess);
        encoded_.erase(encoded_.begin(), encoded_.begin() + excess);
    }
    encoded_.push_back(item.toJson().dump());
    queue_.push_back(std::move(item));
    co_await save();
}

QCoro::Task<> OfflineStorageManager::save() {
    // The array as its compact dump writes it: the items' own texts, comma-separated.
    std::size_t size = 2;
    for (const std::string& text : encoded_)
        size += text.size() + 1;
    std::string list;
    list.reserve(size);
    list += '[';
    for (std::size_t i = 0; i < encoded_.size(); ++i) {
        if (i > 0)
            list += ',';
        list += encoded_[i];
    }
    list += ']';
    const QString text = QString::fromStdString(list);
    const QString key = QString::fromLatin1(kQueueKey);
    try {
        co_await preferences_.setString(key, text);
    } catch (const PreferencesWriteError&) {
        // Not retried: the queue in memory stands until the next save writes it.
        bestEffort(FailureLevel::warning, kOfflineQueueTag, QStringLiteral("Saving the queue"));
    }
}

QCoro::Task<> OfflineStorageManager::processQueue() {
    if (processing_ || queue_.empty() || !replay_)
        co_return;
    if (!usable(connectivity_->current()))
        co_return;
    processing_ = true;
    // The flag clears however the pass ends, or the queue would never be replayed again.
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{processing_};
    const std::vector<OfflineQueueItem> snapshot = queue_;
    const Replay replay = replay_;
    QSet<QString> done;
    std::vector<OfflineQueueItem> retries;
    for (const OfflineQueueItem& item : snapshot) {
        bool delivered = false;
        try {
            delivered = co_await replay(item);
        } catch (const std::exception&) {
            // A replay that throws is a failed delivery of this item.
            bestEffort(FailureLevel::debug, kOfflineQueueTag, QStringLiteral("Replaying ") + item.id);
        }
        done.insert(item.id);
        if (!delivered && item.retryCount < kMaxRetries) {
            OfflineQueueItem retry = item;
            ++retry.retryCount;
            retries.push_back(std::move(retry));
        }
    }
    std::vector<OfflineQueueItem> kept;
    std::vector<std::string> keptEncoded;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        if (done.contains(queue_[i].id))
            continue;
        kept.push_back(std::move(queue_[i]));
        keptEncoded.push_back(std::move(encoded_[i]));
    }
    for (OfflineQueueItem& retry : retries) {
        keptEncoded.push_back(retry.toJson().dump());
        kept.push_back(std::move(retry));
    }
    queue_ = std::move(kept);
    encoded_ = std::move(keptEncoded);
    co_await save();
}

} // namespace kestro
