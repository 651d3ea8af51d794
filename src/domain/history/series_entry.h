#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/media/media_item.h"
#include "domain/media/shared_list.h"
#include "toolkit/timestamp.h"

namespace kestro {

// How a series opens: from its first episode, resuming one, on the next one, or all watched.
enum class SeriesEntryMode { start, resume, nextUp, complete };

// "SeriesEntryMode.nextUp" and so on.
QString toString(SeriesEntryMode mode);

// Which episode a series opens on, with the episodes in watching order.
struct SeriesEntry {
    // The episode to focus and play.
    std::optional<MediaItem> episode;
    SeriesEntryMode mode = SeriesEntryMode::start;
    // The episode the decision started from, the latest watched one.
    std::optional<MediaItem> anchor;
    std::optional<Timestamp> lastActivity;
    // The last activity is more than 30 days old.
    bool isStale = false;
    // Episodes before the target still in progress.
    std::vector<MediaItem> unfinishedBefore;
    // Held once by every copy of the entry: the cache, the awaiting pages and their rows.
    SharedList<MediaItem> episodes;
    // The target's index in `episodes`; -1 in the empty entry.
    int focusIndex = -1;
    // The server list was as long as the episode request fetches at most.
    bool mayBeTruncated = false;

    // No episode, mode start, nothing known.
    static SeriesEntry empty() { return {}; }
    bool operator==(const SeriesEntry&) const = default;
};

} // namespace kestro
