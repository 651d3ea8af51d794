#pragma once

#include <QString>
#include <optional>

#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"

namespace kestro {

// The player page's own fields: the page's lifecycle and the item switch. The item, its
// lease and what the run holds per concern live in its PlaybackRun. Times are monotonic.
struct PlayerPageFields {
    // Page and lifecycle.
    bool attached = false;
    bool sessionFinalized = false;
    bool exitConfirmVisible = false;
    std::optional<double> boostRestoreSpeed;

    // Item switch: the title it goes to, and the engine signals about the new file it holds
    // back until it ends.
    std::optional<QString> switchingToTitle;
    std::optional<VideoRouteChange> deferredRouteChange;
    std::optional<FileEndError> deferredFileEnd;
};

} // namespace kestro
