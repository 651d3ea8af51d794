#pragma once

#include <optional>

#include "domain/engine/playback_tls.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"

namespace kestro {

// The statistics overlay's "TLS" row for the current open's decision; none without one. An
// open that verifies against the system trust store (no usable bundle, or the re-open after
// the engine rejected it) reads as verified.
std::optional<HudRow> playbackTlsHudRow(const std::optional<PlaybackTlsDecision>& decision);

} // namespace kestro
