/*
 * Decides what a tap on the player's download entry does, and backs the dialog it may open. A tap
 * opens the queue sheet, adds, retries or resumes a download, or shows a dialog whose model
 * belongs to its route. The model mirrors the provider's record, and its actions run as spawned
 * coroutines that await the manager and then emit finished(). The dialog can close during such a
 * wait, so they check a QPointer before they touch the model again.
 */
#include "presentation/widgets/download/player_download_dialog_model.h"

#include "domain/download/stored_download_manager.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/source_repository.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/download/download_page_actions.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kPlayerDownloadTag = QStringLiteral("Player download");

// Opens a modal route and waits until it closes.
QCoro::Task<> showModalUntilClosed(AppRouter& router, const QString& type,
                                   QVariantMap properties, QObject* owned = nullptr) {
    // `type` may refer to a temporary of the caller, so it must be read before the first wait.
    // QCoro tasks start at once, so this line runs before the caller goes on.
    AppRoute* route = router.openModal(RouteComponent::ofType(type, std::move(properties)));
    if (!route) {
        // `owned` arrives without a parent: it is deleted here when no route opens, and otherwise
        // goes to the route, which deletes it with itself.
        delete owned;
        co_return;
    }
    if (owned)
        owned->setParent(route);
    const SharedFuture<QVariant> closed = route->completion();
    co_await closed;
}

} // namespace

PlayerDownloadDialogModel::PlayerDownloadDialogModel(ProviderContainer& registry,
                                                     DownloadItem record, QString kind,
                                                     QObject* parent)
    : QObject(parent), registry_(registry), record_(std::move(record)), kind_(std::move(kind)) {
    auto& status = registry_.read(downloadStatusProvider,
                                  DownloadSourceKey{record_.sourceId, record_.sourcePath});
    // A record the provider already holds takes the place of the one passed in.
    if (status.state())
        record_ = *status.state();
    // The captured raw pointer is used only while that same notifier emits, so it is valid
    // whenever the lambda runs.
    connect(&status, &NotifierBase::changed, this, [this, status = &status] {
        // When the provider loses its record the last one is kept, so the dialog still has a title
        // and progress to show.
        if (!status->state())
            return;
        record_ = *status->state();
        emit changed();
    });
}

QString PlayerDownloadDialogModel::percentText() const {
    // The progress is a fraction: 0.4567 reads "45.7%".
    return QString::number(record_.progress * 100, 'f', 1) + u'%';
}

QCoro::Task<> PlayerDownloadDialogModel::run(std::function<QCoro::Task<>()> work) {
    // The route owns the model and can delete it during the wait; finished() is then skipped.
    QPointer<PlayerDownloadDialogModel> self(this);
    QCoro::Task<> working = work();
    co_await std::move(working);
    if (self)
        emit self->finished();
}

void PlayerDownloadDialogModel::pause() {
    StoredDownloadManager& manager = downloadsOf(registry_);
    // The lambda captures the manager and a copy of the id instead of `this`, so the work itself
    // does not need the model to stay alive.
    spawn(run([&manager, id = record_.id] { return manager.pauseDownload(id); }), kPlayerDownloadTag);
}

void PlayerDownloadDialogModel::cancel() {
    StoredDownloadManager& manager = downloadsOf(registry_);
    spawn(run([&manager, id = record_.id] { return manager.cancelDownload(id); }), kPlayerDownloadTag);
}

void PlayerDownloadDialogModel::remove() {
    spawn(confirmRemove(), kPlayerDownloadTag);
}

QCoro::Task<> PlayerDownloadDialogModel::confirmRemove() {
    QPointer<PlayerDownloadDialogModel> self(this);
    // Copied before the question, because the record can be replaced while it is open and the
    // deletion must hit the download that was asked about.
    const QString id = record_.id;
    ProviderContainer& registry = registry_;
    // These texts are English in both languages.
    QCoro::Task<bool> asking =
        askDownloadQuestion(registry.read(routerProvider),
                            {QStringLiteral("Delete Download?"),
                             QStringLiteral("This will delete the local file."),
                             QStringLiteral("Delete"), true, {}});
    // A no returns without finished(), which leaves the dialog open. If the model went away while
    // the question was open, even a yes deletes nothing.
    if (!co_await std::move(asking) || !self)
        co_return;
    QCoro::Task<> deleting = downloadsOf(registry).deleteDownload(id);
    co_await std::move(deleting);
    if (self)
        emit self->finished();
}

QCoro::Task<> handlePlayerDownloadTap(ProviderContainer& registry, PlayerMediaItem item,
                                      QPointer<QObject> page,
                                      std::function<void(QString)> snackBar) {
    // The lookups below dereference the source id and path and read the manager, so each must
    // exist first; otherwise the tap does nothing.
    if (!item.sourceId() || !item.path() || !registry.exists(storedDownloadManagerProvider))
        co_return;
    AppRouter& router = registry.read(routerProvider);
    if (registry.read(playQueueProvider).state().items.size() >= 2) {
        QCoro::Task<> sheet =
            showModalUntilClosed(router, QStringLiteral("PlayerQueueDownloadSheet"), {});
        co_await std::move(sheet);
        co_return;
    }
    StoredDownloadManager& manager = downloadsOf(registry);
    // A copy taken at the tap, so the status and id used below do not shift when the provider
    // changes during a wait.
    const std::optional<DownloadItem> record =
        registry.read(downloadStatusProvider, DownloadSourceKey{*item.sourceId(), *item.path()})
            .state();
    if (!record) {
        // The request needs the source's type, which is read from the repository.
        QCoro::Task<std::optional<MediaSource>> reading =
            registry.read(sourceRepositoryProvider).get(*item.sourceId());
        const std::optional<MediaSource> source = co_await std::move(reading);
        if (!source)
            co_return;
        const std::optional<DownloadRequest> request = downloadRequestFor(item, source->type);
        // An item that yields no request ends the tap without a message.
        if (!request)
            co_return;
        QCoro::Task<std::optional<DownloadItem>> adding = manager.addDownload(*request);
        co_await std::move(adding);
        if (page)
            snackBar(QStringLiteral("Download started"));
        co_return;
    }
    switch (record->status) {
    case DownloadStatus::failed: {
        QCoro::Task<> retrying = manager.retryDownload(record->id);
        co_await std::move(retrying);
        if (page)
            snackBar(QStringLiteral("Retrying download..."));
        break;
    }
    case DownloadStatus::paused: {
        QCoro::Task<> resuming = manager.resumeDownload(record->id);
        co_await std::move(resuming);
        break;
    }
    case DownloadStatus::completed:
    case DownloadStatus::pending:
    case DownloadStatus::downloading: {
        // The kind is settled once from the status at the tap and does not follow later changes; a
        // pending download counts as downloading.
        const QString kind = record->status == DownloadStatus::completed
                                 ? QStringLiteral("downloaded")
                                 : QStringLiteral("downloading");
        // Made without a parent and handed to showModalUntilClosed, which parents or deletes it,
        // so it must not be used after that call.
        auto* dialog = new PlayerDownloadDialogModel(registry, *record, kind);
        QCoro::Task<> showing = showModalUntilClosed(
            router, QStringLiteral("PlayerDownloadDialog"),
            {{QStringLiteral("dialog"), QVariant::fromValue(static_cast<QObject*>(dialog))}},
            dialog);
        co_await std::move(showing);
        break;
    }
    }
}

} // namespace kestro
