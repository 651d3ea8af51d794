#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "domain/media/playback_handle.h"
#include "domain/player/player_state.h"

namespace kestro {

// What a playback run asks of the screen that shows it: the cards and overlays read the run
// again, snack bars come and go, the focus goes back to the screen's key item, the skip
// markers and the end of the media are the screen's to act on.
class PlaybackRunView {
public:
    virtual ~PlaybackRunView() = default;

    // The run's state changed: the screen reads its cards and overlays again.
    virtual void runChanged() = 0;
    virtual void showSnackBar(const QString& text) = 0;
    virtual void hideSnackBar() = 0;
    // A snack bar floating above the content for `duration`.
    virtual void showFloatingSnackBar(const QString& text, std::chrono::milliseconds duration) = 0;
    // The snack bar of a playback error: the unsupported-video text when the engine refused
    // the video, else the error.
    virtual void showPlayerError(const std::optional<QString>& error,
                                 const std::optional<UnsupportedVideo>& unsupported) = 0;
    // A card that held the focus went.
    virtual void restoreFocus() = 0;
    // The intro and credits markers a server's handle carries.
    virtual void applyMarkersFromHandle(const PlaybackHandle& handle) = 0;
    // The media played to its end (or, recovery spent, past its credits).
    virtual void mediaEnded() = 0;
};

} // namespace kestro
