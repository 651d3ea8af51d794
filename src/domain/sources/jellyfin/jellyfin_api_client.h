#pragma once

#include "data/models/jellyfin_config.h"
#include "domain/sources/emby/emby_api_client.h"

namespace kestro {

// The Emby client with Jellyfin's headers, token parameter, PGS extension, stop fields and
// documented user routes.
class JellyfinApiClient : public EmbyApiClient {
public:
    explicit JellyfinApiClient(JellyfinConfig config,
                               std::optional<SavedLoginObserver> loginObserver = std::nullopt,
                               MediaServerClientOptions options = {});

    // The eight shared fields, in order.
    static EmbyConfig toEmbyConfig(const JellyfinConfig& config);

    SourceType kind() const override { return SourceType::jellyfin; }
    QString tokenParameterName() const override { return QStringLiteral("ApiKey"); }
    HttpHeaders buildAuthHeaders() const override;
    QString subtitleFormatSegment(const std::optional<QString>& codec) const override;
    // Its older routes below /Users/{userId} are kept only as hidden aliases since 10.9.
    bool documentsUserRoutes() const override { return true; }
    // Always "Failed" = true, which keeps the resume point; no request.
    QCoro::Task<std::optional<nlohmann::ordered_json>>
    stoppedFieldsKeepingResume(QString itemId) override;

    const JellyfinConfig& jellyfinConfig() const { return jellyfinConfig_; }

private:
    JellyfinConfig jellyfinConfig_;
};

} // namespace kestro
