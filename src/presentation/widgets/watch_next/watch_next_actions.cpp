/*
 * Builds the rows of the actions sheet and shows two modal routes, turning the untyped value each
 * closes with into a typed answer. An action travels to the view as its enum number inside the row
 * map, and the sheet's result is read as that same number. Both coroutines open the route, await
 * its completion and treat a result of the wrong kind as no choice or no confirmation.
 */
#include "presentation/widgets/watch_next/watch_next_actions.h"

#include <QVariantMap>

#include "core/localization/texts.h"
#include "router/app_route.h"
#include "router/app_router.h"

namespace kestro {

namespace {

// Both pointers refer to string literals, so a look can be copied and kept freely.
struct ActionLook {
    const char* icon;
    const char* labelId;
};

// Each action needs its own case here; the text id is only looked up later, when the rows are
// built.
ActionLook lookOf(WatchNextAction action) {
    switch (action) {
    case WatchNextAction::play:
        return {"play_arrow", "watchNext.actions.play"};
    case WatchNextAction::playFromStart:
        return {"replay", "watchNext.actions.playFromStart"};
    case WatchNextAction::markWatched:
        return {"check_circle", "watchNext.actions.markWatched"};
    case WatchNextAction::markUnwatched:
        return {"remove_circle", "watchNext.actions.markUnwatched"};
    case WatchNextAction::markPreviousWatched:
        return {"playlist_add_check", "watchNext.actions.markPrevious"};
    case WatchNextAction::clearResume:
        return {"restart_alt", "watchNext.actions.clearPosition"};
    case WatchNextAction::removeFromRow:
        return {"close", "watchNext.actions.remove"};
    case WatchNextAction::goToSeries:
        return {"video_library", "watchNext.actions.goToSeries"};
    }
    // Reached only by a value that is none of the enumerators, which then looks like play.
    return {"play_arrow", "watchNext.actions.play"};
}

// Relies on goToSeries being the last enumerator and on numbering from 0 without gaps: 7 + 1 gives
// 8. An action added after it would be refused as a result until this line names the new last one.
constexpr int kActionCount = int(WatchNextAction::goToSeries) + 1;

} // namespace

std::vector<WatchNextActionRow> watchNextActionRows(const std::vector<WatchNextAction>& actions,
                                                    bool removeKeepsWatchedMarks) {
    std::vector<WatchNextActionRow> rows;
    rows.reserve(actions.size());
    for (const WatchNextAction action : actions) {
        const ActionLook look = lookOf(action);
        WatchNextActionRow row;
        row.action = action;
        row.icon = QString::fromLatin1(look.icon);
        row.label = trId(look.labelId);
        // Removal is the only destructive action, so the hint below can appear on no other row.
        row.destructive = action == WatchNextAction::removeFromRow;
        if (row.destructive && removeKeepsWatchedMarks)
            row.hint = trId("watchNext.actions.removeHint");
        rows.push_back(std::move(row));
    }
    return rows;
}

QVariantList watchNextActionRowsForView(const std::vector<WatchNextActionRow>& rows) {
    QVariantList list;
    for (const WatchNextActionRow& row : rows) {
        // The action goes out as a plain int, so reordering the enumerators changes the numbers
        // the view sees.
        list.append(QVariantMap{
            {QStringLiteral("action"), int(row.action)},
            {QStringLiteral("icon"), row.icon},
            {QStringLiteral("label"), row.label},
            {QStringLiteral("hint"), row.hint.value_or(QString())},
            {QStringLiteral("destructive"), row.destructive},
        });
    }
    return list;
}

QCoro::Task<std::optional<WatchNextAction>>
showWatchNextActionsSheet(AppRouter& router, std::vector<WatchNextAction> actions,
                          std::optional<QString> secondaryLine, QString title,
                          bool removeKeepsWatchedMarks) {
    if (actions.empty())
        co_return std::nullopt;
    const QVariantMap properties{
        {QStringLiteral("rows"),
         watchNextActionRowsForView(watchNextActionRows(actions, removeKeepsWatchedMarks))},
        {QStringLiteral("title"), title},
        {QStringLiteral("secondaryLine"), secondaryLine.value_or(QString())},
    };
    AppRoute* route =
        router.openModal(RouteComponent::ofType(QStringLiteral("WatchNextActionsSheet"), properties));
    // Holding the future rather than the route matters here, because the route may be gone by the
    // time the coroutine resumes.
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant result = co_await closed;
    // A dismissed sheet closes without a result.
    bool ok = false;
    const int chosen = result.toInt(&ok);
    // A failed conversion yields 0, which is also the number of play, so the ok flag has to be
    // checked besides the range. Numbers 0 to 7 pass and 8 is refused.
    if (!result.isValid() || !ok || chosen < 0 || chosen >= kActionCount)
        co_return std::nullopt;
    co_return WatchNextAction(chosen);
}

QCoro::Task<bool> showMarkPreviousWatchedDialog(AppRouter& router, QString episodeLabel,
                                                int count) {
    // The count selects the plural form of the title, while the episode label fills the message.
    const QVariantMap properties{
        {QStringLiteral("title"), trIdPlural("watchNext.markPrevious.title", count)},
        {QStringLiteral("message"), trId("watchNext.markPrevious.message", {episodeLabel})},
    };
    AppRoute* route = router.openModal(
        RouteComponent::ofType(QStringLiteral("MarkPreviousWatchedDialog"), properties));
    const SharedFuture<QVariant> closed = route->completion();
    // Only a result of type bool can confirm. A number 1 or a text "true" would convert to true,
    // but the type check refuses them.
    const QVariant result = co_await closed;
    // The back key and the barrier close it without a result: not confirmed.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace kestro
