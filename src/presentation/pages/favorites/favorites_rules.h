#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "data/database/rows/play_history_row.h"
#include "domain/playlist/playlist_manager.h"

namespace kestro::favorites {

// What a favourite's card draws of its history: the rounded percentage and the watched mark.
struct CardState {
    std::optional<int> percent;
    bool watched = false;
    bool operator==(const CardState&) const = default;
};

// The histories of the listed favourites by media reference id.
using HistoryMap = QHash<QString, PlayHistoryRow>;

// The remaining time ("-30:00") while the progress lies strictly between 0 and 1, else the
// whole duration; none without a duration above zero.
std::optional<QString> durationTextFor(std::optional<std::chrono::milliseconds> duration,
                                       std::optional<double> progress);
// The folder of the path after the first ":" ("/movies" for "s:/movies/a.mkv"); none when the
// path has no "/" past its first character.
std::optional<QString> parentPathOf(const QString& mediaRefId);
// The last segment of parentPathOf; none when it is empty.
std::optional<QString> parentFolderNameOf(const QString& mediaRefId);
// The text before the first ":" when that ":" is not the first character; else empty.
QString sourceIdOf(const QString& mediaRefId);

CardState cardStateOf(const PlayHistoryRow* history);
std::optional<double> progressOf(const PlayHistoryRow* history);
// The stored duration when above zero, else the history's total when above zero.
std::optional<std::chrono::milliseconds> runtimeOf(const PlaylistItemModel& item,
                                                   const PlayHistoryRow* history);
const PlayHistoryRow* historyIn(const HistoryMap& histories, const QString& mediaRefId);

// The favourite last played from this page, by media reference id; on a tie the earlier one.
std::optional<QString> lastPlayedRefId(const std::vector<PlaylistItemModel>& items,
                                       const HistoryMap& histories);
// Whether a new history map changes anything the page draws: a card's state, or which
// favourite is the last played.
bool changesRenderedState(const std::vector<PlaylistItemModel>& items, const HistoryMap& before,
                          const HistoryMap& after);

// The grid over a window `width` wide: ceil((width - 32) / 212) columns, 2 to 10.
int gridColumns(qreal width);
qreal gridTileWidth(qreal width);
// The tile's thumbnail (16:9) and 56 px of captions.
qreal gridTileHeight(qreal tileWidth);

} // namespace kestro::favorites
