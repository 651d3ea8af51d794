#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "data/models/credential_status.h"
#include "data/models/source_type.h"
#include "domain/engine/playback_tls.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/player_page_rules.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

class PlaybackRun;

// The URL an open plays, with the request headers that go with it.
struct PlaybackUrl {
    bool isLocal = false;
    QString url;
    std::optional<TextMap> headers;
    // The handle the source's playback route gave, when it gave one.
    std::optional<PlaybackHandle> handle;
};

// What an open of the run asks of its sources and downloads: the URL to play, the source's
// handle and type, the TLS policy (decided once per source and kept in the run's OpenState),
// and what a failed open's source says about itself.
class PlaybackOpenRoutes {
public:
    explicit PlaybackOpenRoutes(PlaybackRun& run) : run_(run) {}

    // The URL to play: a finished local copy, a file or network URL as it is, else the
    // source's playback route. With `strict` a route failure is thrown on.
    QCoro::Task<PlaybackUrl> getPlaybackUrl(PlayerMediaItem item, bool strict);
    // A fresh handle of the current item from its source's adapter; none when there is no
    // adapter to ask or it failed (logged).
    QCoro::Task<std::optional<PlaybackHandle>> resolvePlaybackHandle(QString sourceId, QString path);
    SharedFuture<std::optional<SourceType>> resolveSourceType();
    QCoro::Task<PlaybackTlsPolicy> tlsPolicyFor(PlayerMediaItem item);
    QCoro::Task<OpenFailureKind> classifyResolveFailure(std::optional<QString> sourceId);
    QCoro::Task<std::optional<CredentialStatus>>
    credentialProblemAfterFailure(std::optional<QString> sourceId);

private:
    // The source's playback route for the item; throws what the adapter throws.
    QCoro::Task<PlaybackHandle> handleFromAdapter(QString sourceId, QString path, QString title);

    PlaybackRun& run_;
};

} // namespace kestro
