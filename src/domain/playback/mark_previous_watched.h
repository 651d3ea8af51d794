#pragma once

#include <QCoroTask>
#include <functional>
#include <vector>

#include "domain/capabilities/played_markable.h"
#include "domain/media/media_item.h"

namespace kestro {

struct MarkPreviousResult {
    int marked = 0; // episodes the server accepted
    int total = 0;  // episodes asked for
    bool operator==(const MarkPreviousResult&) const = default;
};

// Marks the episodes played, four at a time, reporting (marked, total) after each batch; stops
// after the batch in which more than two refusals came in a row. A refusal or a failure counts
// the same; nothing is thrown.
QCoro::Task<MarkPreviousResult>
markEpisodesWatched(std::vector<MediaItem> episodes, PlayedMarkable& adapter,
                    std::function<void(int marked, int total)> onProgress = {});

} // namespace kestro
