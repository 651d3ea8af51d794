/*
 * Works out what a favourite's card shows from plain values: times, folder names, progress and
 * watched marks from an item, its media reference id and its history row, and grid sizes from a
 * width. The functions keep no state and build on one another: progressOf feeds cardStateOf, and
 * changesRenderedState compares cardStateOf and lastPlayedRefId under two history maps. A null
 * history pointer stands for a favourite without a history row.
 */
#include "presentation/pages/favorites/favorites_rules.h"

#include <algorithm>
#include <cmath>

#include "core/formatting/formatters.h"
#include "domain/history/playback_origin_context.h"
#include "domain/playback/resume_progress.h"
#include "domain/playback/watch_rules.h"

namespace kestro::favorites {

namespace {

constexpr qreal kGridSideInsets = 32;
constexpr qreal kGridSpacing = 12;
constexpr qreal kGridTargetCell = 212;

} // namespace

std::optional<QString> durationTextFor(std::optional<std::chrono::milliseconds> duration,
                                       std::optional<double> progress) {
    if (!duration || duration->count() <= 0)
        return std::nullopt;
    const std::chrono::microseconds micros = *duration;
    if (progress && *progress > 0 && *progress < 1)
        return Formatters::formatRemaining(micros, *progress);
    return Formatters::formatDuration(micros);
}

std::optional<QString> parentPathOf(const QString& mediaRefId) {
    const qsizetype colon = mediaRefId.indexOf(QLatin1Char(':'));
    // Without a ":" past the first character `rest` stays empty, so no slash is found. "s:/a.mkv"
    // has its slash at 0 and gives no folder either.
    const QString rest = colon >= 1 ? mediaRefId.mid(colon + 1) : QString();
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    if (slash < 1)
        return std::nullopt;
    return rest.left(slash);
}

std::optional<QString> parentFolderNameOf(const QString& mediaRefId) {
    const std::optional<QString> parent = parentPathOf(mediaRefId);
    if (!parent)
        return std::nullopt;
    // A doubled slash leaves an empty last segment: "s:/movies//a.mkv" has the parent "/movies/"
    // and no folder name.
    const QString name = parent->section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString sourceIdOf(const QString& mediaRefId) {
    const qsizetype colon = mediaRefId.indexOf(QLatin1Char(':'));
    return colon >= 1 ? mediaRefId.left(colon) : QString();
}

std::optional<double> progressOf(const PlayHistoryRow* history) {
    if (!history)
        return std::nullopt;
    return ResumeProgress::fraction(history->finished, history->positionMs, history->totalMs);
}

CardState cardStateOf(const PlayHistoryRow* history) {
    if (!history)
        return {};
    CardState state;
    // 0.456 becomes 46; without a fraction `percent` stays empty, which is not the same as 0.
    if (const std::optional<double> fraction = progressOf(history))
        state.percent = int(std::lround(*fraction * 100));
    // A set flag is enough; otherwise the total must be above zero before it divides the position.
    state.watched =
        history->finished ||
        (history->totalMs > 0 && isWatched(double(history->positionMs) / double(history->totalMs)));
    return state;
}

std::optional<std::chrono::milliseconds> runtimeOf(const PlaylistItemModel& item,
                                                   const PlayHistoryRow* history) {
    if (const auto stored = item.duration(); stored && stored->count() > 0)
        return stored;
    if (history && history->totalMs > 0)
        return std::chrono::milliseconds(history->totalMs);
    return std::nullopt;
}

const PlayHistoryRow* historyIn(const HistoryMap& histories, const QString& mediaRefId) {
    const auto found = histories.constFind(mediaRefId);
    // The pointer leads into the map itself and holds only while that map lives unchanged.
    return found == histories.cend() ? nullptr : &*found;
}

std::optional<QString> lastPlayedRefId(const std::vector<PlaylistItemModel>& items,
                                       const HistoryMap& histories) {
    const std::optional<PlaylistItemModel> picked = mostRecentlyPlayedIn(
        items, histories, [](const PlaylistItemModel& item) { return item.mediaRefId; });
    if (!picked)
        return std::nullopt;
    return picked->mediaRefId;
}

bool changesRenderedState(const std::vector<PlaylistItemModel>& items, const HistoryMap& before,
                          const HistoryMap& after) {
    for (const PlaylistItemModel& item : items) {
        // Compared after rounding: 0.451 and 0.454 are both 45 percent and count as no change.
        if (cardStateOf(historyIn(before, item.mediaRefId)) !=
            cardStateOf(historyIn(after, item.mediaRefId)))
            return true;
    }
    return lastPlayedRefId(items, before) != lastPlayedRefId(items, after);
}

int gridColumns(qreal width) {
    const qreal available = width - kGridSideInsets;
    // A width of 1000 leaves 968, or 4.57 cells, rounded up to 5 columns. The lower bound also
    // covers widths under the insets, where the quotient is negative.
    return std::clamp(int(std::ceil(available / kGridTargetCell)), 2, 10);
}

qreal gridTileWidth(qreal width) {
    const int columns = gridColumns(width);
    // 5 columns have 4 gaps, so a width of 1000 gives (1000 - 32 - 48) / 5 = 184.
    return (width - kGridSideInsets - (columns - 1) * kGridSpacing) / columns;
}

qreal gridTileHeight(qreal tileWidth) {
    return tileWidth * 9 / 16 + 56;
}

} // namespace kestro::favorites
