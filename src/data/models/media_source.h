#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/credential_status.h"
#include "data/models/source_type.h"
#include "toolkit/timestamp.h"

namespace kestro {

struct EmbyConfig;
struct JellyfinConfig;
struct SmbConfig;
struct WebdavConfig;
struct M3u8Config;
struct LocalConfig;
struct MediaSourceChanges;

// One configured source. In memory its config holds the secret fields too, so neither its
// JSON form nor the config map may reach a log, a file or the database.
struct MediaSource {
    QString id;
    QString name;
    SourceType type = SourceType::smb;
    std::optional<QString> icon;
    // The kind's configuration in its JSON form; always a JSON object.
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    bool isOnline = false;
    std::optional<Timestamp> lastAccess;
    Timestamp createdAt;
    Timestamp updatedAt;
    CredentialStatus credentialStatus = CredentialStatus::ok;

    // A new source of the kind: a fresh UUID, no icon, offline, created and updated now.
    static MediaSource emby(const EmbyConfig& config, const QString& name);
    static MediaSource jellyfin(const JellyfinConfig& config, const QString& name);
    static MediaSource smb(const SmbConfig& config, const QString& name);
    static MediaSource webdav(const WebdavConfig& config, const QString& name);
    static MediaSource local(const LocalConfig& config, const QString& name);
    static MediaSource m3u8(const M3u8Config& config, const QString& name);

    MediaSource copyWith(const MediaSourceChanges& changes) const;

    // The configuration as the kind's typed record, read by the kind's own reader (the source
    // registry's route is typedConfigOf in domain/sources/registry/typed_config.h). Throws the
    // reader's error, or ConfigTypeError when the kind's record is not a T. Defined for the six
    // configuration records.
    template <typename T> T configByKind() const;

    // Keys id, name, type, icon, config, isOnline, lastAccess, createdAt, updatedAt; the
    // credential status is never serialised.
    nlohmann::ordered_json toJson() const;
    // The secret fields of the kind are hidden and the rest of the config redacted.
    QString toString() const;

    // The config compares as a deep, unordered map.
    bool operator==(const MediaSource& other) const;
};
size_t qHash(const MediaSource& source, size_t seed = 0);

// The fields a copy replaces; unset members keep the original's value, and a nullable field
// set to std::nullopt inside is cleared.
struct MediaSourceChanges {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<SourceType> type;
    std::optional<std::optional<QString>> icon;
    std::optional<nlohmann::ordered_json> config;
    std::optional<bool> isOnline;
    std::optional<std::optional<Timestamp>> lastAccess;
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> updatedAt;
    std::optional<CredentialStatus> credentialStatus;
};

} // namespace kestro
