/*
 * Converts servers found on the network to and from JSON and prints them. Reading is strict: a
 * missing field, a wrong type, an unknown server type or an unreadable date throws a KestroError
 * that names the problem, so the caller gets a complete server or none. The type's wire names live
 * in one switch that both directions use.
 */
#include "domain/sources/discovery/discovered_server.h"

#include "core/formatting/iso_date_time.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// Returns a reference into the given JSON, so the result must not outlive it.
const Json& field(const Json& json, const char* key) {
    if (!json.is_object() || !json.contains(key))
        throw KestroError(QStringLiteral("DiscoveredServer: missing \"%1\"").arg(key));
    return json.at(key);
}

QString serverTextField(const Json& json, const char* key) {
    const Json& value = field(json, key);
    if (!value.is_string())
        throw KestroError(QStringLiteral("DiscoveredServer: \"%1\" is not a text").arg(key));
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

QString toWire(DiscoveredServerType type) {
    switch (type) {
    case DiscoveredServerType::smb:
        return QStringLiteral("smb");
    case DiscoveredServerType::emby:
        return QStringLiteral("emby");
    case DiscoveredServerType::jellyfin:
        return QStringLiteral("jellyfin");
    }
    return {};
}

std::optional<DiscoveredServerType> discoveredServerTypeFromWire(const QString& wire) {
    // Searching through toWire keeps reading and writing in step, but a new type has to be added
    // to this list as well. The match is exact: "smb" is found, "SMB" is not.
    for (auto type :
         {DiscoveredServerType::smb, DiscoveredServerType::emby, DiscoveredServerType::jellyfin}) {
        if (toWire(type) == wire)
            return type;
    }
    return std::nullopt;
}

Json DiscoveredServer::toJson() const {
    Json json = Json::object();
    json["host"] = host.toStdString();
    json["port"] = port;
    json["type"] = toWire(type).toStdString();
    json["name"] = name.toStdString();
    // The key is written even without a value, as null, which fromJson reads back as absent.
    json["serverInfo"] = serverInfo ? Json(serverInfo->toStdString()) : Json(nullptr);
    json["discoveredAt"] = formatIsoDateTime(discoveredAt).toStdString();
    return json;
}

DiscoveredServer DiscoveredServer::fromJson(const Json& json) {
    DiscoveredServer server;
    server.host = serverTextField(json, "host");
    const Json& port = field(json, "port");
    // The number 8096 passes; the text "8096" and the fraction 8096.5 are refused, where get would
    // convert the fraction silently.
    if (!port.is_number_integer())
        throw KestroError(QStringLiteral("DiscoveredServer: \"port\" is not an integer"));
    server.port = port.get<int>();
    const QString typeText = serverTextField(json, "type");
    const auto type = discoveredServerTypeFromWire(typeText);
    if (!type)
        throw KestroError(QStringLiteral("DiscoveredServer: unknown type \"%1\"").arg(typeText));
    server.type = *type;
    server.name = serverTextField(json, "name");
    // Missing and null both mean no info, but a value of another type still throws.
    if (json.contains("serverInfo") && !json.at("serverInfo").is_null())
        server.serverInfo = serverTextField(json, "serverInfo");
    const QString at = serverTextField(json, "discoveredAt");
    const auto discoveredAt = parseIsoDateTime(at);
    if (!discoveredAt)
        throw KestroError(QStringLiteral("DiscoveredServer: \"discoveredAt\" is not a date"));
    server.discoveredAt = *discoveredAt;
    return server;
}

QString DiscoveredServer::toString() const {
    // The single arg call does not rescan inserted text, so a server named "%5" prints as it is.
    return QStringLiteral("DiscoveredServer(host: %1, port: %2, type: %3, name: %4, serverInfo: "
                          "%5, discoveredAt: %6)")
        .arg(host, QString::number(port), QStringLiteral("DiscoveredServerType.") + toWire(type),
             name, serverInfo.value_or(QStringLiteral("null")), formatDateTimeText(discoveredAt));
}

} // namespace kestro
