#include "data/models/m3u8_config.h"

#include <QStringList>

#include "core/logging/log_redaction.h"
#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kM3u8Record = "M3u8Config";
} // namespace

M3u8Config M3u8Config::fromJson(const nlohmann::ordered_json& map) {
    requireObject(map, kM3u8Record);
    M3u8Config c;
    c.playlistUrl = requiredText(map, kM3u8Record, "playlistUrl");
    c.isLocal = boolOr(map, kM3u8Record, "isLocal", c.isLocal);
    c.userAgent = optionalText(map, kM3u8Record, "userAgent");
    c.headers = optionalTextMap(map, kM3u8Record, "headers");
    c.isDirectStream = boolOr(map, kM3u8Record, "isDirectStream", c.isDirectStream);
    c.streamName = optionalText(map, kM3u8Record, "streamName");
    c.refreshIntervalMinutes = optionalInteger(map, kM3u8Record, "refreshIntervalMinutes");
    return c;
}

nlohmann::ordered_json M3u8Config::toJson() const {
    Json j = Json::object();
    j["playlistUrl"] = text(playlistUrl);
    j["isLocal"] = isLocal;
    j["userAgent"] = text(userAgent);
    j["headers"] = textMap(headers);
    j["isDirectStream"] = isDirectStream;
    j["streamName"] = text(streamName);
    j["refreshIntervalMinutes"] = integer(refreshIntervalMinutes);
    return j;
}

M3u8Config M3u8Config::copyWith(const M3u8ConfigChanges& changes) const {
    M3u8Config c = *this;
    if (changes.playlistUrl)
        c.playlistUrl = *changes.playlistUrl;
    if (changes.isLocal)
        c.isLocal = *changes.isLocal;
    if (changes.userAgent)
        c.userAgent = *changes.userAgent;
    if (changes.headers)
        c.headers = *changes.headers;
    if (changes.isDirectStream)
        c.isDirectStream = *changes.isDirectStream;
    if (changes.streamName)
        c.streamName = *changes.streamName;
    if (changes.refreshIntervalMinutes)
        c.refreshIntervalMinutes = *changes.refreshIntervalMinutes;
    return c;
}

QString M3u8Config::toString() const {
    QString headerText = QStringLiteral("null");
    if (headers) {
        QStringList names;
        for (const auto& entry : headers->entries())
            names << entry.first;
        headerText = QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Panel playlist URLs carry the user name and password in their path.
    const QString url = isLocal ? playlistUrl : redactUrlForDiagnostics(playlistUrl);
    return QStringLiteral("M3u8Config(playlistUrl: %1, isLocal: %2, userAgent: %3, headers: %4, "
                          "isDirectStream: %5, streamName: %6, refreshIntervalMinutes: %7)")
        .arg(url, isLocal ? QStringLiteral("true") : QStringLiteral("false"), shown(userAgent),
             headerText, isDirectStream ? QStringLiteral("true") : QStringLiteral("false"),
             shown(streamName),
             refreshIntervalMinutes ? QString::number(*refreshIntervalMinutes)
                                    : QStringLiteral("null"));
}

size_t qHash(const M3u8Config& c, size_t seed) {
    return qHashMulti(seed, c.playlistUrl, c.isLocal, hashOptional(c.userAgent),
                      hashOptional(c.headers), c.isDirectStream, hashOptional(c.streamName),
                      hashOptional(c.refreshIntervalMinutes));
}

const SecretFieldMap& M3u8ConfigCodec::secretFields() const {
    static const SecretFieldMap fields{{QStringLiteral("headers"), SecretClass::portable},
                                       {QStringLiteral("playlistPassword"), SecretClass::portable}};
    return fields;
}

} // namespace kestro
