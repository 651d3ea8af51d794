#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "domain/live/failover/live_failover_controller.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"

namespace kestro {

// The statistics overlay's rows of the live page, from the failover controller's snapshot:
// the line, its host, its stalls, the failover mode and the lines cooling down. No rows while
// nothing is tuned. `lineLabelOf` gives a line's own label, none when it has none.
std::vector<HudRow> liveStatsRows(const LiveHudSnapshot& snapshot,
                                  const std::function<std::optional<QString>(int)>& lineLabelOf);

} // namespace kestro
