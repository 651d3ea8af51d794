/*
 * Opens the question as a modal route and suspends until it completes, then reduces the route's
 * result to yes or no.
 */
#include "router/confirm_route.h"

#include "router/app_router.h"

namespace kestro {

QCoro::Task<bool> confirmInModal(AppRouter& router, RouteComponent question) {
    AppRoute* dialog = router.openModal(question);
    if (!dialog)
        co_return false;
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    // The type is tested first, so a string "true" or a number 1 still counts as no.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace kestro
