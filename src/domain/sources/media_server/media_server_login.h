#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/media_source.h"
#include "toolkit/kestro_error.h"

namespace kestro {

class EmbyApiClient;
struct MediaServerClientOptions;

// What a media-server client calls when the server refuses or accepts the saved login.
struct SavedLoginObserver {
    std::function<void()> rejected;
    std::function<void()> accepted;
};

// The server refused the saved login; HTTP client failures carry it as their cause.
class MediaServerLoginRejected : public KestroError {
public:
    explicit MediaServerLoginRejected(int status)
        : KestroError(QStringLiteral("MediaServerLoginRejected(HTTP %1)").arg(status)),
          status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// The login of a media-server source that can be ended on its server.
struct MediaServerLogin {
    MediaSource source;
    QString serverUrl;
    QString accessToken; // never empty

    // The login of an emby or jellyfin source whose configuration holds a non-empty access
    // token; nothing for other kinds or a configuration that does not decode.
    static std::optional<MediaServerLogin> of(const MediaSource& source);

    // A new client for the source without an observer: Jellyfin's for a jellyfin source, else
    // Emby's. Throws when the configuration does not decode.
    std::unique_ptr<EmbyApiClient> client(MediaServerClientOptions options) const;
    // The server for log lines: scheme, "://", host and a port that is not the scheme's
    // default; "<unparseable server URL>" without a host.
    QString serverForLog() const;
    static QString serverForLog(const QString& serverUrl);
};

} // namespace kestro
