#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace kestro {

class AppRouter;

// What the viewer may do with one item of a watch-next list; the sheet shows them in the order
// it is given, and the caller carries the chosen one out.
enum class WatchNextAction {
    play,
    playFromStart,
    markWatched,
    markUnwatched,
    markPreviousWatched,
    clearResume,
    removeFromRow,
    goToSeries,
};

// One row of the actions sheet.
struct WatchNextActionRow {
    WatchNextAction action = WatchNextAction::play;
    // The name of the row's icon in the app's icon set.
    QString icon;
    QString label;
    std::optional<QString> hint;
    // Drawn in the red accent colour.
    bool destructive = false;
    bool operator==(const WatchNextActionRow&) const = default;
};

// The rows of `actions`, in their order, with the current texts. The hint under "Remove from
// Continue Watching" is there only when the removal keeps the watched marks.
std::vector<WatchNextActionRow> watchNextActionRows(const std::vector<WatchNextAction>& actions,
                                                    bool removeKeepsWatchedMarks);

// The rows as the sheet's view reads them: maps of "action" (its number), "icon", "label",
// "hint" (empty for none) and "destructive".
QVariantList watchNextActionRowsForView(const std::vector<WatchNextActionRow>& rows);

// Shows the actions as a bottom sheet over the current route and answers the one chosen, or
// none when the sheet was dismissed. An empty list answers none at once and shows nothing.
QCoro::Task<std::optional<WatchNextAction>>
showWatchNextActionsSheet(AppRouter& router, std::vector<WatchNextAction> actions,
                          std::optional<QString> secondaryLine, QString title,
                          bool removeKeepsWatchedMarks = true);

// Asks before `count` episodes before `episodeLabel` are marked watched on the server: true
// when the viewer confirmed, false when they cancelled or dismissed the question.
QCoro::Task<bool> showMarkPreviousWatchedDialog(AppRouter& router, QString episodeLabel,
                                                int count);

} // namespace kestro
