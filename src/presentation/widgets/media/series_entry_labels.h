#pragma once

#include <QString>
#include <optional>

#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"

namespace kestro {

// The texts and flags of a series' entry point, in the current text table (watch-next texts).
class SeriesEntryLabels {
public:
    // "PICKED UP EARLIER" for a stale entry, else "CONTINUE" (resume) or "NEXT UP" (next up);
    // none without an episode or in another mode.
    static std::optional<QString> badge(const SeriesEntry& entry);
    // "S03E12" past the first season, "E05" otherwise; the title without an episode number;
    // empty without an item.
    static QString episodeMarker(const std::optional<MediaItem>& item);
    // "Continue · E05", "Watch again · E05" or "Play · E05"; "Play" without a marker.
    static QString primaryAction(const std::optional<SeriesEntry>& entry);
    // Whether the entry point also offers to start the series from its first episode.
    static bool showsPlayFromStart(const SeriesEntry& entry);
    // The note on earlier episodes left unfinished; none when there are none.
    static std::optional<QString> staleNote(const SeriesEntry& entry);
};

} // namespace kestro
