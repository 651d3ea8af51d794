#include "domain/media/playback_session.h"

#include "domain/media/playback_handle.h"

namespace kestro {

std::optional<PlaybackSession> PlaybackSession::fromHandle(const PlaybackHandle* handle) {
    if (!handle || !handle->sessionId || handle->sessionId->isEmpty())
        return std::nullopt;
    PlaybackSession session;
    session.playSessionId = *handle->sessionId;
    if (handle->mediaSourceId && !handle->mediaSourceId->isEmpty())
        session.mediaSourceId = handle->mediaSourceId;
    session.playMethod = handle->playMethod.value_or(QStringLiteral("DirectPlay"));
    return session;
}

} // namespace kestro
