#include "tamb_status/tamb_records.h"

#include <stdexcept>

#include "toolkit/clock.h"

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;

std::string utf8Of(const QString& text) {
    return text.toStdString();
}

void putText(Json& json, const char* key, const std::optional<QString>& value) {
    if (value)
        json[key] = utf8Of(*value);
}

std::optional<QString> textMember(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

QString requiredText(const Json& json, const char* key) {
    return QString::fromStdString(json.at(key).get<std::string>());
}
} // namespace

qint64 integerMember(const Json& json, const char* key) {
    const Json& value = json.at(key);
    if (!value.is_number_integer())
        throw std::invalid_argument(std::string(key) + " is no integer");
    return value.get<qint64>();
}

qint64 tambNowMs() {
    return Clock::instance().now().microsSinceEpoch / 1000;
}

Json EventRequest::toJson() const {
    Json json = Json::object();
    json["app_key"] = utf8Of(appKey);
    json["device_id"] = utf8Of(deviceId);
    putText(json, "session_id", sessionId);
    json["event_name"] = utf8Of(eventName);
    putText(json, "event_category", eventCategory);
    if (properties)
        json["properties"] = *properties;
    json["timestamp"] = timestamp;
    return json;
}

EventRequest EventRequest::fromJson(const Json& json) {
    EventRequest request;
    request.appKey = requiredText(json, "app_key");
    request.deviceId = requiredText(json, "device_id");
    request.sessionId = textMember(json, "session_id");
    request.eventName = requiredText(json, "event_name");
    request.eventCategory = textMember(json, "event_category");
    if (const auto found = json.find("properties"); found != json.end() && !found->is_null()) {
        if (!found->is_object())
            throw std::invalid_argument("properties is no object");
        request.properties = *found;
    }
    request.timestamp = integerMember(json, "timestamp");
    return request;
}

Json EventData::toJson() const {
    Json json = Json::object();
    putText(json, "session_id", sessionId);
    json["event_name"] = utf8Of(eventName);
    json["event_category"] = utf8Of(eventCategory);
    json["properties"] = properties;
    json["timestamp"] = timestamp;
    return json;
}

Json BatchEventRequest::toJson() const {
    Json json = Json::object();
    json["app_key"] = utf8Of(appKey);
    json["device_id"] = utf8Of(deviceId);
    Json list = Json::array();
    for (const EventData& event : events)
        list.push_back(event.toJson());
    json["events"] = std::move(list);
    return json;
}

Json ErrorRequest::toJson() const {
    Json json = Json::object();
    json["app_key"] = utf8Of(appKey);
    json["device_id"] = utf8Of(deviceId);
    putText(json, "session_id", sessionId);
    json["error_type"] = utf8Of(errorType);
    json["error_name"] = utf8Of(errorName);
    json["message"] = utf8Of(message);
    putText(json, "stack_trace", stackTrace);
    putText(json, "platform", platform);
    putText(json, "os_version", osVersion);
    if (extraData)
        json["extra_data"] = *extraData;
    if (tags) {
        Json tagJson = Json::object();
        for (auto it = tags->begin(); it != tags->end(); ++it)
            tagJson[utf8Of(it.key())] = utf8Of(it.value());
        json["tags"] = std::move(tagJson);
    }
    json["timestamp"] = timestamp;
    return json;
}

ErrorRequest ErrorRequest::fromJson(const Json& json) {
    ErrorRequest request;
    request.appKey = requiredText(json, "app_key");
    request.deviceId = requiredText(json, "device_id");
    request.sessionId = textMember(json, "session_id");
    request.errorType = requiredText(json, "error_type");
    request.errorName = textMember(json, "error_name").value_or(QStringLiteral("Error"));
    request.message = requiredText(json, "message");
    request.stackTrace = textMember(json, "stack_trace");
    request.platform = textMember(json, "platform");
    request.osVersion = textMember(json, "os_version");
    if (const auto extra = json.find("extra_data"); extra != json.end() && !extra->is_null())
        request.extraData = *extra;
    if (const auto tags = json.find("tags"); tags != json.end() && tags->is_object()) {
        QMap<QString, QString> values;
        for (const auto& [key, value] : tags->items())
            values.insert(QString::fromStdString(key),
                          QString::fromStdString(value.is_string() ? value.get<std::string>()
                                                                   : value.dump()));
        request.tags = values;
    }
    return request;
}

Json DeviceInfoModel::toJson() const {
    Json json = Json::object();
    json["device_id"] = utf8Of(deviceId);
    json["platform"] = utf8Of(platform);
    json["os_version"] = utf8Of(osVersion);
    json["app_version"] = utf8Of(appVersion);
    json["device_model"] = utf8Of(deviceModel);
    json["device_brand"] = utf8Of(deviceBrand);
    json["locale"] = utf8Of(locale);
    json["timezone"] = utf8Of(timezone);
    return json;
}

Json HeartbeatRequest::toJson() const {
    Json json = Json::object();
    json["app_key"] = utf8Of(appKey);
    json["device_info"] = deviceInfo.toJson();
    putText(json, "session_id", sessionId);
    json["duration"] = duration;
    json["timestamp"] = timestamp;
    return json;
}

Json PageViewRequest::toJson() const {
    Json json = Json::object();
    json["app_key"] = utf8Of(appKey);
    json["device_id"] = utf8Of(deviceId);
    putText(json, "session_id", sessionId);
    json["page_url"] = utf8Of(pageUrl);
    putText(json, "page_title", pageTitle);
    putText(json, "page_path", pagePath);
    putText(json, "referrer", referrer);
    json["duration"] = duration;
    putText(json, "platform", platform);
    return json;
}

PageViewRequest PageViewRequest::fromJson(const Json& json) {
    PageViewRequest request;
    request.appKey = requiredText(json, "app_key");
    request.deviceId = requiredText(json, "device_id");
    request.sessionId = textMember(json, "session_id");
    request.pageUrl = requiredText(json, "page_url");
    request.pageTitle = textMember(json, "page_title");
    request.pagePath = textMember(json, "page_path");
    request.referrer = textMember(json, "referrer");
    const auto duration = json.find("duration");
    request.duration = duration == json.end() || duration->is_null()
                           ? 0
                           : integerMember(json, "duration");
    request.platform = textMember(json, "platform");
    return request;
}

Json PageViewData::toJson() const {
    Json json = Json::object();
    json["page_name"] = utf8Of(pageName);
    putText(json, "page_title", pageTitle);
    if (properties)
        json["properties"] = *properties;
    json["timestamp"] = timestamp;
    if (duration)
        json["duration"] = *duration;
    return json;
}

} // namespace kestro
