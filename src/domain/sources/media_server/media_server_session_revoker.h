#pragma once

#include <QCoroTask>
#include <chrono>

#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/media_server/media_server_login.h"

namespace kestro {

// Ends a login on its server within the logout's 5 s and logs the outcome under
// "MediaServerSession"; never fails. It keeps no state, so revokes may overlap.
class MediaServerSessionRevoker {
public:
    static constexpr std::chrono::milliseconds budget{5000};

    // The clients' settings; tests shorten the time-outs and script the budget's timer.
    explicit MediaServerSessionRevoker(MediaServerClientOptions options = {});
    virtual ~MediaServerSessionRevoker() = default;

    virtual QCoro::Task<> revoke(MediaServerLogin login);

private:
    MediaServerClientOptions options_;
};

} // namespace kestro
