#pragma once

#include <optional>

#include "domain/player/player_state.h"
#include "presentation/pages/player/widgets/playback_stats_overlay.h"

namespace kestro {

// The statistics overlay's "Picture" row for an undecodable-video verdict; none without one.
std::optional<HudRow> videoUndecodableHudRow(const std::optional<VideoUndecodable>& verdict);

} // namespace kestro
