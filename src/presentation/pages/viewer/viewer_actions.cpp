/*
 * Holds what viewers share for deleting the file on screen and for leaving. The deletion is a
 * chain of waits: the dialog's answer, then the file operation, then either a refresh of the
 * folder's listing or an error message.
 */
#include "presentation/pages/viewer/viewer_actions.h"

#include <QPointer>
#include <QQmlEngine>

#include "core/localization/texts.h"
#include "core/logging/log_redaction.h"
#include "domain/sources/file_operation.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/providers/file_operation_providers.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

// The strings are taken by value because the coroutine outlives the caller's expressions while it
// waits. A result of true means the file was deleted and the view still exists.
QCoro::Task<bool> confirmAndDeleteFile(QObject* view, QString sourceId, QString path,
                                       QString title, QString directoryPath) {
    QPointer<QObject> alive(view);
    QQmlEngine* engine = qmlEngine(view);
    AppRouter* router = engine ? routerOfEngine(engine) : nullptr;
    if (!router)
        co_return false;
    // The container is looked up while the view is surely alive, before the first wait.
    ProviderContainer* container = &registryOf(view);
    AppRoute* route = router->openModal(RouteComponent::ofType(
        QStringLiteral("ExitConfirmDialog"),
        QVariantMap{{QStringLiteral("title"), qtTrId("viewer.deleteTitle")},
                    {QStringLiteral("message"), trId("viewer.deleteMessage", {title})},
                    {QStringLiteral("cancelLabel"), qtTrId("common.cancel")},
                    {QStringLiteral("confirmLabel"), qtTrId("common.delete")}}));
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant answer = co_await closed;
    // Only a real bool of true confirms. A dialog closed without an answer, or a string "true"
    // that toBool() would accept, deletes nothing.
    if (!alive || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return false;

    FileOperationNotifier& operations = container->read(fileOperationProvider);
    QCoro::Task<FileOperationResult> deleting = operations.deleteItems({path}, sourceId);
    const FileOperationResult result = co_await std::move(deleting);
    if (!alive)
        co_return false;
    if (result.success) {
        // The key joins source and folder: source "a" with folder "/docs" gives "a:/docs".
        invalidateSinglePathBrowse(*container, sourceId + u':' + directoryPath);
        co_return true;
    }
    // The error text is redacted before it reaches the screen; without one the message still
    // appears, with an empty detail.
    router->snackBars().show(
        {.text = trId("viewer.failedDelete", {redactFreeText(result.error.value_or(QString()))}),
         .floating = true,
         .tone = SnackBarTone::error});
    co_return false;
}

void markViewerExit(const QObject& viewer) {
    registryOf(&viewer).read(tvFocusManagerProvider).markNavigation();
}

} // namespace kestro
