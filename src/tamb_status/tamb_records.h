#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace kestro {

// The telemetry service's wire records. Each `toJson` writes its keys in the service's order and
// leaves out an optional member that has no value; timestamps are milliseconds since the epoch.

// The current time in milliseconds since the epoch, from the process clock.
qint64 tambNowMs();

// The integer member `key`; throws std::invalid_argument when it is of another type and
// nlohmann::json::exception when it is missing.
qint64 integerMember(const nlohmann::ordered_json& json, const char* key);

struct EventRequest {
    QString appKey;
    QString deviceId;
    std::optional<QString> sessionId;
    QString eventName;
    std::optional<QString> eventCategory;
    std::optional<nlohmann::ordered_json> properties;
    qint64 timestamp = tambNowMs();

    nlohmann::ordered_json toJson() const;
    // Throws nlohmann::json::exception when a member is missing or of another type.
    static EventRequest fromJson(const nlohmann::ordered_json& json);
};

// One buffered event inside a batch.
struct EventData {
    std::optional<QString> sessionId;
    QString eventName;
    QString eventCategory;
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    qint64 timestamp = 0;

    nlohmann::ordered_json toJson() const;
};

struct BatchEventRequest {
    QString appKey;
    QString deviceId;
    std::vector<EventData> events;

    nlohmann::ordered_json toJson() const;
};

struct ErrorRequest {
    QString appKey;
    QString deviceId;
    std::optional<QString> sessionId;
    QString errorType;
    QString errorName;
    QString message;
    std::optional<QString> stackTrace;
    std::optional<QString> platform;
    std::optional<QString> osVersion;
    std::optional<nlohmann::ordered_json> extraData;
    std::optional<QMap<QString, QString>> tags;
    qint64 timestamp = tambNowMs();

    nlohmann::ordered_json toJson() const;
    // Stamped now; the error name is "Error" when absent and every tag value becomes text.
    static ErrorRequest fromJson(const nlohmann::ordered_json& json);
};

struct DeviceInfoModel {
    QString deviceId;
    QString platform;
    QString osVersion;
    QString appVersion;
    QString deviceModel;
    QString deviceBrand;
    QString locale;
    QString timezone;

    nlohmann::ordered_json toJson() const;
};

struct HeartbeatRequest {
    QString appKey;
    DeviceInfoModel deviceInfo;
    std::optional<QString> sessionId;
    qint64 duration = 0; // whole seconds
    qint64 timestamp = tambNowMs();

    nlohmann::ordered_json toJson() const;
};

struct PageViewRequest {
    QString appKey;
    QString deviceId;
    std::optional<QString> sessionId;
    QString pageUrl;
    std::optional<QString> pageTitle;
    std::optional<QString> pagePath;
    std::optional<QString> referrer;
    qint64 duration = 0; // milliseconds
    std::optional<QString> platform;

    nlohmann::ordered_json toJson() const;
    static PageViewRequest fromJson(const nlohmann::ordered_json& json);
};

// What the route observer hands over; only the name, title and duration are sent.
struct PageViewData {
    QString pageName;
    std::optional<QString> pageTitle;
    std::optional<nlohmann::ordered_json> properties;
    qint64 timestamp = 0;
    std::optional<qint64> duration;

    nlohmann::ordered_json toJson() const;
};

struct EventResponse {
    bool success = false;
};

struct ErrorResponse {
    bool success = false;
};

struct HeartbeatResponse {
    bool success = false;
    std::optional<QString> message;
    bool isNewUser = false;
};

} // namespace kestro
