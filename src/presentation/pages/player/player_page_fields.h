#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "domain/playback/player_media_item.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_ownership.h"
#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"

namespace kestro {

// The player page's own fields: the page's lifecycle and the item switch. The item, its
// lease and what the run holds per concern live in its PlaybackRun. Times are monotonic.
struct PlayerPageFields {
    using Micros = std::chrono::microseconds;

    // Page and lifecycle.
    bool attached = false;
    bool sessionFinalized = false;
    bool exitConfirmVisible = false;
    std::optional<double> boostRestoreSpeed;

    // Item switch.
    bool switchingItem = false;
    std::optional<QString> switchingToTitle;
    std::optional<VideoRouteChange> deferredRouteChange;
    std::optional<FileEndError> deferredFileEnd;

    // Engine signals.
    std::optional<Micros> lastPlayRefusedNotice;
};

} // namespace kestro
