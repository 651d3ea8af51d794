#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/media/media_item.h"

namespace kestro {

// The player metadata map that goes with an item to the player screen, and from there to
// history, downloads and comment matching: "embyType" always, then the item's series, season,
// episode, year, whole seconds of duration and provider ids where it has them, then the
// caller's season count and episode name where given.
nlohmann::ordered_json toPlayerMetadata(const MediaItem& item,
                                        const std::optional<QString>& episodeName = std::nullopt,
                                        std::optional<int> totalSeasons = std::nullopt);

} // namespace kestro
