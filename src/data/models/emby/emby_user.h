#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

// A user, from the public user list or from a sign-in.
struct EmbyUser {
    QString id;
    QString name;
    std::optional<QString> serverId;
    std::optional<QString> primaryImageTag;
    bool hasPassword = false;
    bool hasConfiguredPassword = false;
    std::optional<Timestamp> lastLoginDate;    // not read
    std::optional<Timestamp> lastActivityDate; // not read

    // withPasswordFlags false: the sign-in's user, whose password flags stay false.
    static EmbyUser fromServer(const nlohmann::ordered_json& json, bool withPasswordFlags = true);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyUser&) const = default;
};

// The answer of a sign-in.
struct EmbyAuthResult {
    EmbyUser user;
    QString accessToken;
    QString serverId;

    // Throws MediaServerFormatError without a "User" object.
    static EmbyAuthResult fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // The access token is never shown.
    QString toString() const;
    bool operator==(const EmbyAuthResult&) const = default;
};

size_t qHash(const EmbyUser& user, size_t seed = 0);
size_t qHash(const EmbyAuthResult& result, size_t seed = 0);

} // namespace kestro
