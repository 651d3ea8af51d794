/*
 * Connects the download pages to playback, modal routes and the stored manager. Playing fills the
 * queue before the player route opens. Deleting awaits a menu, then a question, then the manager,
 * and stops at the first answer that is not a yes. Followers of the manager's state get a snapshot
 * at once and another on each change signal.
 */
#include "presentation/widgets/download/download_page_actions.h"

#include <QColor>
#include <QPointer>
#include <algorithm>

#include "core/localization/texts.h"
#include "domain/download/download_playback.h"
#include "domain/download/download_providers.h"
#include "domain/download/stored_download_manager.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

void playDownloads(ProviderContainer& registry, const std::vector<DownloadItem>& downloads,
                   const QString& directoryPath, int startIndex) {
    if (downloads.empty())
        return;
    std::vector<PlayerMediaItem> items;
    items.reserve(downloads.size());
    for (const DownloadItem& download : downloads)
        items.push_back(playerItemForDownload(download));
    // With 3 items, an index of 7 starts at 2 and -1 starts at 0. The empty check above also keeps
    // the upper bound from falling below the lower one, which std::clamp does not allow.
    const int start = std::clamp(startIndex, 0, int(items.size()) - 1);
    // Copied before the list is moved into the queue, because the route needs it afterwards.
    const PlayerMediaItem first = items[size_t(start)];
    registry.read(playQueueProvider)
        .setQueue(std::move(items), start,
                  {directoryPath, downloads[size_t(start)].sourceId});
    registry.read(routerProvider).goToPlayer(QVariant::fromValue(first));
}

QCoro::Task<bool> askDownloadQuestion(AppRouter& router, DownloadQuestion question) {
    AppRoute* dialog = router.openModal(RouteComponent::ofType(
        QStringLiteral("DownloadConfirmDialog"),
        {{QStringLiteral("title"), question.title},
         {QStringLiteral("message"), question.message},
         {QStringLiteral("confirmLabel"), question.confirmLabel},
         {QStringLiteral("dangerous"), question.dangerous},
         {QStringLiteral("icon"), question.icon}}));
    if (!dialog)
        co_return false;
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    // Only a bool that is true counts as a yes. The string "yes", which toBool() alone would turn
    // into true, is still a no.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// The item is taken by value, so its title and id stay valid in the coroutine through the waits.
QCoro::Task<> offerDownloadDelete(ProviderContainer& registry, DownloadItem download) {
    AppRouter& router = registry.read(routerProvider);
    // Shared ownership keeps the manager alive while the menu and the question are open.
    const std::shared_ptr<StoredDownloadManager> manager =
        registry.shared(storedDownloadManagerProvider);
    TVMenuEntry remove;
    remove.value = QStringLiteral("delete");
    remove.label = trId("download.delete");
    remove.icon = QStringLiteral("delete_outline");
    remove.color = QColor(0xEF, 0x44, 0x44);
    QCoro::Task<std::optional<QVariant>> choosing = showTVMenu(router, {remove});
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!chosen || chosen->toString() != u"delete")
        co_return;
    QCoro::Task<bool> asking = askDownloadQuestion(
        router, {trId("download.deleteConfirm"),
                 download.title + QStringLiteral("\n\n") + trId("download.deleteMessage"),
                 trId("download.delete"), true, {}});
    if (!co_await std::move(asking))
        co_return;
    QCoro::Task<> deleting = manager->deleteDownload(download.id);
    co_await std::move(deleting);
}

StoredDownloadManager& downloadsOf(ProviderContainer& registry) {
    return registry.read(storedDownloadManagerProvider);
}

} // namespace kestro

namespace kestro {

void followDownloadStates(ProviderContainer& registry, QObject* receiver,
                          std::function<void(const DownloadManagerState&)> apply) {
    StoredDownloadManager& manager = downloadsOf(registry);
    // The receiver is the connection's context, so Qt drops the connection when it is destroyed.
    QObject::connect(&manager, &NotifierBase::changed, receiver,
                     [manager = QPointer<StoredDownloadManager>(&manager), apply] {
                         if (manager)
                             apply(manager->snapshot());
                     });
    // The connection is made first, so a change published while this first call runs still reaches
    // `apply`.
    apply(manager.snapshot());
}

} // namespace kestro
