#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

#include "domain/engine/playback_tls.h"
#include "toolkit/kestro_error.h"
#include "toolkit/text_map.h"

namespace kestro {

// What the engine is given after the redirects were walked.
struct ResolvedThumbnailInput {
    QString url;
    TextMap headers;
    // The URL lies on another origin than the one asked for; the credential headers were removed.
    bool credentialsWithheld = false;
    bool operator==(const ResolvedThumbnailInput&) const = default;
};

// Text form "redirect check failed: " + message.
class ThumbnailRedirectCheckFailed : public KestroError {
public:
    explicit ThumbnailRedirectCheckFailed(const QString& detail);
    QString detail;
};

// An http(s) URL that parses, sent with at least one credential header ("authorization",
// "proxy-authorization", "cookie", "cookie2", any case).
bool needsRedirectCheck(const QString& url, const TextMap& headers);

// Walks the redirects the engine would follow, so that credential headers reach only the origin
// asked for: at the first hop to another origin it answers that hop without them. Fails with
// ThumbnailRedirectCheckFailed after more than `maxHops` redirects, after `timeout`, on more
// than one Location header and on any exchange error.
QCoro::Task<ResolvedThumbnailInput>
resolveCredentialedRedirects(QString url, TextMap headers, PlaybackTlsPolicy tlsPolicy,
                             int maxHops = 5,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace kestro
