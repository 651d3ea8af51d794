#include "data/models/emby/emby_user.h"

#include <type_traits>

#include "data/database/record_fields.h"
#include "data/models/emby/emby_json.h"

namespace kestro {

namespace {

constexpr auto kUserFields = valueFields<EmbyUser>(
    "EmbyUser", valueField("id", &EmbyUser::id), valueField("name", &EmbyUser::name),
    valueField("serverId", &EmbyUser::serverId),
    valueField("primaryImageTag", &EmbyUser::primaryImageTag),
    valueField("hasPassword", &EmbyUser::hasPassword),
    valueField("hasConfiguredPassword", &EmbyUser::hasConfiguredPassword),
    valueField("lastLoginDate", &EmbyUser::lastLoginDate),
    valueField("lastActivityDate", &EmbyUser::lastActivityDate));

constexpr auto kAuthFields = valueFields<EmbyAuthResult>(
    "EmbyAuthResult", valueField("user", &EmbyAuthResult::user),
    valueField("accessToken", &EmbyAuthResult::accessToken),
    valueField("serverId", &EmbyAuthResult::serverId));

} // namespace

EmbyUser EmbyUser::fromServer(const nlohmann::ordered_json& json, bool withPasswordFlags) {
    const EmbyJsonObject o(json, "EmbyUser");
    EmbyUser user;
    user.id = o.text("Id").value_or(QString());
    user.name = o.text("Name").value_or(QString());
    user.serverId = o.text("ServerId");
    user.primaryImageTag = o.text("PrimaryImageTag");
    if (withPasswordFlags) {
        user.hasPassword = o.flag("HasPassword").value_or(false);
        user.hasConfiguredPassword = o.flag("HasConfiguredPassword").value_or(false);
    }
    return user;
}

nlohmann::ordered_json EmbyUser::toJson() const {
    return valueJson(kUserFields, *this, embyJsonOf);
}

QString EmbyUser::toString() const {
    return valueText(kUserFields, *this, embyTextOf);
}

EmbyAuthResult EmbyAuthResult::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyAuthResult");
    const auto* user = o.object("User");
    if (!user)
        throw MediaServerFormatError(QStringLiteral("EmbyAuthResult: the answer has no \"User\""));
    EmbyAuthResult result;
    result.user = EmbyUser::fromServer(*user, false);
    result.accessToken = o.text("AccessToken").value_or(QString());
    result.serverId = o.text("ServerId").value_or(QString());
    return result;
}

nlohmann::ordered_json EmbyAuthResult::toJson() const {
    return valueJson(kAuthFields, *this, embyJsonOf);
}

QString EmbyAuthResult::toString() const {
    return valueText(kAuthFields, *this, [this](const auto& value) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QString>)
            return &value == &accessToken ? QStringLiteral("<redacted>") : value;
        else
            return embyText(value);
    });
}

size_t qHash(const EmbyUser& user, size_t seed) {
    return embyHash(user.toJson(), seed);
}
size_t qHash(const EmbyAuthResult& result, size_t seed) {
    return embyHash(result.toJson(), seed);
}

} // namespace kestro
