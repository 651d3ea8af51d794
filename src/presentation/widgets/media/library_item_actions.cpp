/*
 * Shows the actions for one library item in a modal sheet and waits for it to close. The sheet's
 * result is a string, which is translated back into the enum here.
 */
#include "presentation/widgets/media/library_item_actions.h"

#include <QVariantList>
#include <QVariantMap>

#include "core/localization/texts.h"
#include "router/app_route.h"
#include "router/app_router.h"

namespace kestro {

QCoro::Task<std::optional<LibraryItemAction>> showLibraryItemActions(AppRouter& router,
                                                                      QString title,
                                                                      bool redDelete) {
    // The "action" value is the key compared after the sheet closes; change both together, or the
    // choice is taken for a dismissal.
    const QVariantList rows{QVariantMap{
        {QStringLiteral("action"), QStringLiteral("remove")},
        {QStringLiteral("icon"), QStringLiteral("delete")},
        {QStringLiteral("label"), trId("common.delete")},
        {QStringLiteral("destructive"), redDelete},
    }};
    const QVariantMap properties{{QStringLiteral("title"), title}, {QStringLiteral("rows"), rows}};
    AppRoute* route = router.openModal(
        RouteComponent::ofType(QStringLiteral("LibraryItemActionsSheet"), properties));
    // With no route there is nothing to await, so the caller gets the same answer as for a
    // dismissal.
    if (!route)
        co_return std::nullopt;
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant chosen = co_await closed;
    if (chosen.toString() == QStringLiteral("remove"))
        co_return LibraryItemAction::remove;
    co_return std::nullopt;
}

} // namespace kestro
