#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "domain/engine/playback_tls.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"
#include "toolkit/text_map.h"

namespace kestro {

// The URL an open plays, with the request headers that go with it.
struct PlaybackUrl {
    bool isLocal = false;
    QString url;
    std::optional<TextMap> headers;
    // The handle the source's playback route gave, when it gave one.
    std::optional<PlaybackHandle> handle;
};

// The steps of an open that the run's recovery takes again when it re-opens the stream and
// that its subtitle choice asks for, as the screen's opener offers them.
class PlaybackOpenSteps {
public:
    virtual ~PlaybackOpenSteps() = default;

    // The URL to play: a finished local copy, a file or network URL as it is, else the
    // source's playback route. With `strict` a route failure is thrown on.
    virtual QCoro::Task<PlaybackUrl> getPlaybackUrl(PlayerMediaItem item, bool strict) = 0;
    virtual QCoro::Task<PlaybackTlsPolicy> tlsPolicyFor(PlayerMediaItem item) = 0;
    // A fresh handle of the current item from its source's adapter; none when there is no
    // adapter to ask or it failed (logged).
    virtual QCoro::Task<std::optional<PlaybackHandle>> resolvePlaybackHandle(QString sourceId,
                                                                             QString path) = 0;
    // The intro and credits markers a server's handle carries.
    virtual void applyMarkersFromHandle(const PlaybackHandle& handle) = 0;
    // The engine refused the video: its card shows, and the answer is true.
    virtual bool showUnsupportedVideoIfRefused() = 0;
    // A starting open that now plays counts as started.
    virtual void checkStarted() = 0;
    // A starting open that recovery gave up on counts as timed out.
    virtual void openTimedOut() = 0;
};

} // namespace kestro
