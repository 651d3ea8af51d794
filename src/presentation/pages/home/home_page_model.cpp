/*
 * Decides what Back does on the home page, in order: nothing while the exit question is open,
 * leaving sort mode if it is on, else asking to quit. The question is a coroutine that waits for
 * the modal's completion, while exitDialogOpen_ holds off further Back presses. A true answer
 * becomes an exit request.
 */
#include "presentation/pages/home/home_page_model.h"

#include <QPointer>

#include "core/localization/texts.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "router/app_router.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

void HomePageModel::back() {
    if (exitDialogOpen_)
        return;
    ProviderContainer& container = registryOf(this);
    if (container.read(isMediaLibrarySortModeProvider).state()) {
        container.read(sortModeProvider).exitSortMode();
        return;
    }
    spawn(askToExit(), QStringLiteral("home exit question"));
}

QCoro::Task<> HomePageModel::askToExit() {
    ProviderContainer* container = &registryOf(this);
    const QVariantMap texts{
        {QStringLiteral("title"), trId("app.exitConfirm.title")},
        {QStringLiteral("message"), trId("app.exitConfirm.message")},
        {QStringLiteral("cancelLabel"), trId("common.cancel")},
        {QStringLiteral("confirmLabel"), trId("app.exitConfirm.exit")},
    };
    ModalOptions options;
    options.name = QStringLiteral("exit-confirm");
    options.barrierColor = QColor(0, 0, 0, 178);
    AppRoute* route = container->read(routerProvider)
                          .openModal(RouteComponent::ofType(QStringLiteral("ExitConfirmDialog"),
                                                            texts),
                                     options);
    // The page can go away while the dialog is up, so members are touched after the wait through
    // this check alone.
    QPointer<HomePageModel> alive(this);
    exitDialogOpen_ = true;
    emit exitDialogOpenChanged();
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant answer = co_await closed;
    // Just the flag depends on the model; a confirmed exit below goes ahead even when the model is
    // gone.
    if (alive) {
        exitDialogOpen_ = false;
        emit exitDialogOpenChanged();
    }
    // Cancel, Back and the barrier close it without a true answer: the app stays.
    if (answer.typeId() == QMetaType::Bool && answer.toBool())
        AppExitRequest::instance().request();
}

} // namespace kestro
