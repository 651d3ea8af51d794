/*
 * Builds the More menu for the item that plays and carries out what its rows and the like button
 * ask for. followItem resets the like and watched states for a new item and starts loadStatus,
 * which asks the item's media server first and falls back to the local playlists. showMoreMenu
 * shows the rows from moreMenuEntries and hands the chosen value to runMenuAction, which starts
 * the matching coroutine. These coroutines can outlive the object and the item, so they note an
 * ItemKey at the start and, after most waits, test a QPointer, often together with stillOn, before
 * they touch members. Services that were not injected come from the registry when they are needed.
 */
#include "presentation/pages/player/player_item_actions.h"

#include <QColor>
#include <exception>
#include <memory>

#include "core/localization/texts.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "data/database/database_providers.h"
#include "domain/history/history_providers.h"
#include "domain/history/history_service.h"
#include "domain/player/play_queue_manager.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_queue.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/file_operation_providers.h"
#include "presentation/widgets/download/player_download_dialog_model.h"
#include "presentation/widgets/tag/tag_selector_sheet_model.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/provider_container.h"

namespace kestro {
namespace {

const QString kPlayerItemActionsTag = QStringLiteral("Player");
// moreMenuEntries writes these values into the rows and runMenuAction compares against them, so a
// new row needs a branch at both ends; a value without a branch does nothing.
const QString kTagsAction = QStringLiteral("tags");
const QString kPlaylistAction = QStringLiteral("playlist");
const QString kDownloadAction = QStringLiteral("download");
const QString kWatchedAction = QStringLiteral("watched");
const QString kDeleteAction = QStringLiteral("delete");

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Gives null both for an empty pointer and for an adapter of another kind. The result is borrowed:
// a caller has to keep its shared_ptr in the coroutine's frame for as long as it uses the server.
MediaServerAdapterBase* asMediaServer(const std::shared_ptr<SourceAdapter>& adapter) {
    return dynamic_cast<MediaServerAdapterBase*>(adapter.get());
}

} // namespace

std::optional<QString> serverItemIdOf(const std::optional<QString>& sourceId,
                                      const std::optional<QString>& path) {
    if (!sourceId || !path)
        return std::nullopt;
    // Section -1 is the text after the last slash: "/items/42" gives "42", and "42" without a
    // slash gives itself. "/items/" ends in an empty section and so has no id.
    const QString last = path->section(u'/', -1);
    if (last.isEmpty())
        return std::nullopt;
    return last;
}

// The rows depend on what is known of the item. A source, a path and a watched state of false give
// tags, download, playlist, watched and delete; a source alone with no watched state gives an
// empty list.
QList<TVMenuEntry> moreMenuEntries(bool hasSourceId, bool hasPath,
                                   std::optional<bool> serverWatched) {
    QList<TVMenuEntry> entries;
    if (!hasSourceId)
        return entries;
    if (hasPath) {
        TVMenuEntry tags;
        tags.value = kTagsAction;
        tags.label = qtTrId("tag.addTags");
        tags.icon = QStringLiteral("label_outline");
        entries.append(tags);
        TVMenuEntry download;
        download.value = kDownloadAction;
        download.label = qtTrId("download.download");
        download.icon = QStringLiteral("download");
        entries.append(download);
        TVMenuEntry playlist;
        playlist.value = kPlaylistAction;
        playlist.label = qtTrId("player.addPlaylist");
        playlist.icon = QStringLiteral("playlist_add");
        entries.append(playlist);
    }
    // This tests whether a state is known, not whether it is true: a known false still gets its
    // row, labelled as the step to watched.
    if (serverWatched) {
        TVMenuEntry watched;
        watched.value = kWatchedAction;
        watched.label = *serverWatched ? qtTrId("player.markUnwatched")
                                       : qtTrId("player.markWatched");
        watched.icon = *serverWatched ? QStringLiteral("check_circle")
                                      : QStringLiteral("check_circle_outline");
        entries.append(watched);
    }
    if (hasPath) {
        TVMenuEntry remove;
        remove.value = kDeleteAction;
        remove.label = qtTrId("player.deleteVideo");
        remove.icon = QStringLiteral("delete_outline");
        remove.color = QColor(0xE5, 0x39, 0x35);
        entries.append(remove);
    }
    return entries;
}

PlayerItemActions::PlayerItemActions(QObject* parent) : QObject(parent) {}

// Forgetting the followed key makes the next followItem load again, even when the new controller
// shows the same item as the old one.
void PlayerItemActions::setController(PlayerPageController* controller) {
    controller_ = controller;
    followed_.reset();
}

// `registry` has to be callable whenever playlists, fileOperations or history is left null, and
// for downloads in every case, because calling an empty std::function throws.
void PlayerItemActions::setServices(Services services) {
    services_ = std::move(services);
}

bool PlayerItemActions::available() const {
    return controller_ && controller_->currentItem() && controller_->currentItem()->sourceId();
}

// A key needs an item with both a source and a path. Callers rely on this: a non-empty key also
// proves that controller_ and its current item were there at that moment.
std::optional<PlayerItemActions::ItemKey> PlayerItemActions::currentKey() const {
    if (!controller_ || !controller_->currentItem())
        return std::nullopt;
    const PlayerMediaItem& item = *controller_->currentItem();
    if (!item.sourceId() || !item.path())
        return std::nullopt;
    return ItemKey{*item.sourceId(), *item.path()};
}

// Asked after a wait, before an answer is stored: false once the controller is gone, the page is
// closing or another item is current. Without it a slow answer for one item would show on the
// next.
bool PlayerItemActions::stillOn(const std::optional<ItemKey>& key) const {
    return controller_ && !controller_->closing() && currentKey() == key;
}

AppRouter* PlayerItemActions::router() const {
    return services_.router ? services_.router() : nullptr;
}

PlaylistManager* PlayerItemActions::playlists() const {
    if (services_.playlists)
        return services_.playlists;
    // The playlists live in the library; without one open there are none to use.
    ProviderContainer& container = services_.registry();
    return container.exists(databaseProvider) ? &container.read(playlistManagerProvider)
                                              : nullptr;
}

void PlayerItemActions::snackBar(const QString& text, bool error) {
    AppRouter* shown = router();
    if (!shown)
        return;
    shown->snackBars().show({.text = text, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

void PlayerItemActions::showFloatingSnackBar(const QString& text, int durationMs) {
    if (AppRouter* shown = router())
        shown->snackBars().show({.text = text, .durationMs = durationMs, .floating = true});
}

// Can be called on every change of the page, since a key already followed returns early. An item
// without a key leaves followed_ empty, so it never counts as already followed.
void PlayerItemActions::followItem() {
    if (!controller_ || !controller_->fields().attached)
        return;
    const std::optional<ItemKey> key = currentKey();
    if (followed_ && *followed_ == key)
        return;
    const bool first = !followed_.has_value();
    followed_ = key;
    // On the first item with states still at their defaults there is nothing to reset. In the
    // other cases the old item's states go before the signal, so the view doesn't show them for
    // the new item.
    if (!first || liked_ || serverWatched_) {
        liked_ = false;
        serverWatched_.reset();
    }
    emit changed();
    spawn(loadStatus(), kPlayerItemActionsTag);
}

// The order matters: the server's answer sets liked_ first, and loadLikeStatus then leaves media
// server items alone, so the local list can't overwrite the server's favorite flag.
QCoro::Task<> PlayerItemActions::loadStatus() {
    const std::optional<ItemKey> key = currentKey();
    if (!key)
        co_return;
    QPointer<PlayerItemActions> self(this);
    co_await loadServerUserData(*key);
    if (self)
        co_await loadLikeStatus(*key);
}

// The key comes by value, so it lives in this coroutine's frame across the waits. A failure is
// only logged and leaves the states as followItem reset them.
QCoro::Task<> PlayerItemActions::loadServerUserData(ItemKey key) {
    const std::optional<QString> serverId = serverItemIdOf(key.sourceId, key.path);
    SourceManager* sources = controller_ ? controller_->runtime().services.sources : nullptr;
    if (!serverId || !sources)
        co_return;
    QPointer<PlayerItemActions> self(this);
    try {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(key.sourceId);
        MediaServerAdapterBase* server = asMediaServer(adapter);
        if (!self || !server)
            co_return;
        const MediaItem details = co_await server->getItemDetails(*serverId);
        if (!self || !self->stillOn(key))
            co_return;
        // One answer fills both states, so the view hears of them with one signal. From here on
        // the More menu has its watched row.
        serverWatched_ = details.isPlayed;
        liked_ = details.isFavorite;
        emit changed();
    } catch (const std::exception& error) {
        debugConsole(QStringLiteral("[Player] loadServerUserData error: ") + errorText(error));
    }
}

QCoro::Task<> PlayerItemActions::loadLikeStatus(ItemKey key) {
    QPointer<PlayerItemActions> self(this);
    SourceManager* sources = controller_ ? controller_->runtime().services.sources : nullptr;
    // Finds out whether a media server owns the item's like state. An id alone doesn't prove it,
    // since any path with a last segment yields one; the adapter's type decides.
    if (serverItemIdOf(key.sourceId, key.path) && sources) {
        try {
            const std::shared_ptr<SourceAdapter> adapter =
                co_await sources->getAdapter(key.sourceId);
            if (asMediaServer(adapter))
                co_return;
        } catch (const std::exception& error) {
            debugConsole(QStringLiteral("[Player] loadLikeStatus: ") + errorText(error));
            // With the adapter lookup failed it is unknown who owns the state, so the local list
            // isn't asked either and liked_ stays as it is.
            co_return;
        }
    }
    if (!self)
        co_return;
    PlaylistManager* manager = playlists();
    if (!manager)
        co_return;
    try {
        const bool liked = co_await manager->isLiked(key.path, key.sourceId);
        if (!self || !self->stillOn(key))
            co_return;
        liked_ = liked;
        emit changed();
    } catch (const std::exception& error) {
        debugConsole(QStringLiteral("[Player] loadLikeStatus: ") + errorText(error));
    }
}

void PlayerItemActions::toggleLike() {
    spawn(toggleLikeNow(), kPlayerItemActionsTag);
}

// A media server item changes at once on screen and is rolled back if the server refuses; other
// items wait for the playlist manager and show the state it returns.
QCoro::Task<> PlayerItemActions::toggleLikeNow() {
    const std::optional<ItemKey> key = currentKey();
    if (!key)
        co_return;
    QPointer<PlayerItemActions> self(this);
    // A copy, because the current item can change during the waits while the title and thumbnail
    // must stay those of the item that was liked.
    const PlayerMediaItem item = *controller_->currentItem();
    const std::optional<QString> serverId = serverItemIdOf(key->sourceId, key->path);
    SourceManager* sources = controller_->runtime().services.sources;
    if (serverId && sources) {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(key->sourceId);
        if (!self)
            co_return;
        if (MediaServerAdapterBase* server = asMediaServer(adapter)) {
            // With liked_ false, `wanted` is true and shows right away; if setFavorite then
            // answers false, liked_ goes back to false and a message appears. If the page has
            // moved on, nothing is rolled back, since liked_ belongs to another item by then.
            const bool wanted = !liked_;
            liked_ = wanted;
            emit changed();
            const bool ok = co_await server->setFavorite(*serverId, wanted);
            if (!self || !self->stillOn(key) || ok)
                co_return;
            liked_ = !wanted;
            emit changed();
            snackBar(qtTrId("mediaServer.favoriteFailed"));
            co_return;
        }
    }
    PlaylistManager* manager = playlists();
    if (!manager)
        co_return;
    QCoro::Task<bool> toggling =
        manager->toggleLiked(key->path, key->sourceId, item.thumbnailUrl(), item.title());
    const bool liked = co_await std::move(toggling);
    if (!self || !self->stillOn(key))
        co_return;
    liked_ = liked;
    emit changed();
}

void PlayerItemActions::showMoreMenu() {
    AppRouter* shown = router();
    if (!shown || !available())
        return;
    const PlayerMediaItem& item = *controller_->currentItem();
    // available() has already proved the source, hence the fixed true. The path may still be
    // missing, which leaves at most the watched row.
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(*shown, moreMenuEntries(true, item.path().has_value(), serverWatched_),
                   qtTrId("common.more"));
    // The object and the task go in as parameters, not captures: parameters are copied or moved
    // into the coroutine's frame, while captures would die with the temporary lambda at its first
    // suspension.
    spawn(
        [](QPointer<PlayerItemActions> self,
           QCoro::Task<std::optional<QVariant>> choosing) -> QCoro::Task<> {
            const std::optional<QVariant> chosen = co_await std::move(choosing);
            // The page takes its keys back once the chosen action is done: asking sooner
            // would take them from the dialog the action opens.
            if (self && chosen)
                co_await self->runMenuAction(chosen->toString());
            // Also sent when the menu was dismissed without a choice; otherwise the page would
            // stay without its keys.
            if (self)
                emit self->focusRestoreRequested();
        }(this, std::move(choosing)),
        kPlayerItemActionsTag);
}

// The download branch tests the controller and item itself because it dereferences them here; the
// other actions make their own checks and return quietly when something is absent.
QCoro::Task<> PlayerItemActions::runMenuAction(QString action) {
    if (action == kTagsAction)
        co_await showTagSelector();
    else if (action == kDownloadAction && controller_ && controller_->currentItem()) {
        QCoro::Task<> downloading =
            handlePlayerDownloadTap(services_.registry(), *controller_->currentItem(), this,
                                    [this](QString text) { snackBar(text); });
        co_await std::move(downloading);
    } else if (action == kPlaylistAction)
        co_await showAddToPlaylistDialog();
    else if (action == kWatchedAction)
        co_await toggleServerWatched();
    else if (action == kDeleteAction)
        co_await deleteCurrentVideo();
}

// Unlike the like button, this waits for the server's consent before the shown state changes, so a
// refusal needs only a message and no rollback.
QCoro::Task<> PlayerItemActions::toggleServerWatched() {
    const std::optional<ItemKey> key = currentKey();
    SourceManager* sources = controller_ ? controller_->runtime().services.sources : nullptr;
    const std::optional<QString> serverId =
        key ? serverItemIdOf(key->sourceId, key->path) : std::nullopt;
    if (!serverId || !sources)
        co_return;
    QPointer<PlayerItemActions> self(this);
    const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(key->sourceId);
    MediaServerAdapterBase* server = asMediaServer(adapter);
    if (!self || !server)
        co_return;
    // An unknown state counts as unwatched, so the first toggle then marks the item watched.
    const bool wanted = !serverWatched_.value_or(false);
    const bool ok = co_await server->setPlayed(*serverId, wanted);
    if (!self || !self->controller_)
        co_return;
    if (!ok) {
        snackBar(qtTrId("player.actionFailed"));
        co_return;
    }
    serverWatched_ = wanted;
    emit changed();
    // Only marking as watched reaches the local history; marking as unwatched leaves the history
    // entry alone. A history failure is logged and doesn't undo what the server accepted.
    if (wanted) {
        HistoryNotifier* history = services_.history;
        if (!history && services_.registry().exists(historyProvider))
            history = &services_.registry().read(historyProvider);
        if (history) {
            try {
                QCoro::Task<> finishing =
                    history->markAsFinished(HistoryItemKey{key->path, key->sourceId});
                co_await std::move(finishing);
            } catch (const std::exception& error) {
                debugConsole(QStringLiteral("[Player] markAsFinished after markWatched failed: ") +
                             errorText(error));
            }
        }
    }
    // Touches only the server, which `adapter` keeps alive in this frame, so it also runs when the
    // object went away during the history wait. The check for the message comes after it.
    server->invalidateSeriesEntry();
    if (self && self->controller_ && !self->controller_->closing())
        snackBar(wanted ? qtTrId("player.markedWatched") : qtTrId("player.markedUnwatched"));
}

QCoro::Task<> PlayerItemActions::showTagSelector() {
    const std::optional<ItemKey> key = currentKey();
    AppRouter* shown = router();
    if (!key || !shown)
        co_return;
    // The selector gets source and path joined by a colon: source "nas" with path "/films/a.mkv"
    // becomes "nas:/films/a.mkv". Everything is read before the wait, and no member is touched
    // after it.
    QCoro::Task<std::optional<bool>> showing =
        TagSelectorSheet::show(*shown, key->sourceId + u':' + key->path,
                               controller_->currentItem()->title());
    co_await std::move(showing);
}

QCoro::Task<> PlayerItemActions::showAddToPlaylistDialog() {
    const std::optional<ItemKey> key = currentKey();
    PlaylistManager* manager = playlists();
    AppRouter* shown = router();
    if (!key || !manager || !shown)
        co_return;
    const PlayerMediaItem item = *controller_->currentItem();
    QList<TVMenuEntry> entries;
    for (const PlaylistModel& playlist : manager->state().playlists) {
        // The liked list is left out of the choices; toggleLikeNow is what changes it.
        if (playlist.isLiked())
            continue;
        TVMenuEntry entry;
        entry.value = playlist.id;
        entry.label = playlist.name;
        entry.icon = QStringLiteral("playlist_play");
        entries.append(entry);
    }
    if (entries.isEmpty()) {
        snackBar(qtTrId("player.noPlaylistsAvailable"));
        co_return;
    }
    QPointer<PlayerItemActions> self(this);
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(*shown, entries, qtTrId("player.addPlaylist"));
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!self)
        co_return;
    // Sent before the choice is examined, so a cancelled picker gives the keys back too. When the
    // picker was opened from the More menu, showMoreMenu sends the signal a second time.
    emit focusRestoreRequested();
    if (!chosen || !self->controller_ || self->controller_->closing())
        co_return;
    QString name;
    for (const TVMenuEntry& entry : entries) {
        if (entry.value == *chosen)
            name = entry.label;
    }
    // The key and item noted before the picker opened are used, so the playlist gets the item the
    // user was looking at then, even if playback has moved on.
    QCoro::Task<> adding = manager->addToPlaylist(key->path, chosen->toString(), key->sourceId,
                                                  item.thumbnailUrl(), item.title());
    co_await std::move(adding);
    if (self && self->controller_ && !self->controller_->closing())
        snackBar(trId("player.addedToPlaylist", {name}));
}

// Asks for confirmation, stops playback, deletes the item and then plays what the queue has next,
// or closes the page when nothing is left. The page is watched by its own QPointer, as it can go
// separately from this object.
QCoro::Task<> PlayerItemActions::deleteCurrentVideo() {
    const std::optional<ItemKey> key = currentKey();
    AppRouter* shown = router();
    if (!key || !shown)
        co_return;
    QPointer<PlayerItemActions> self(this);
    QPointer<PlayerPageController> page = controller_;
    const PlayerMediaItem item = *page->currentItem();
    AppRoute* route = shown->openModal(RouteComponent::ofType(
        QStringLiteral("ExitConfirmDialog"),
        QVariantMap{{QStringLiteral("title"), qtTrId("player.deleteVideo")},
                    {QStringLiteral("message"), trId("player.deleteConfirm", {item.title()})},
                    {QStringLiteral("cancelLabel"), qtTrId("common.cancel")},
                    {QStringLiteral("confirmLabel"), qtTrId("common.delete")}}));
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant answer = co_await closed;
    if (!self || !page)
        co_return;
    emit focusRestoreRequested();
    // Only a bool that is true confirms. A dialog closed in another way, for example with an
    // invalid QVariant, counts as a cancel.
    if (answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    PlayerPageRuntime& runtime = page->runtime();
    // Playback is stopped and waited for before the file operation, so the player doesn't keep
    // using the item while it is being deleted.
    if (PlayerSession* session = runtime.session()) {
        const std::optional<PlayerLease> lease = page->run().lease;
        co_await session->stop(lease);
    }
    if (!self || !page)
        co_return;
    // Leaving the page while the stop was under way gives the deletion up, although it was
    // confirmed; nothing has been deleted at this point.
    if (page->closing()) {
        fileLog().info(kPlayerItemActionsTag,
                       QStringLiteral("Delete abandoned: player left before deleting"));
        co_return;
    }
    FileOperationNotifier* operations = services_.fileOperations;
    if (!operations)
        operations = &services_.registry().read(fileOperationProvider);
    try {
        const FileOperationResult result = co_await operations->deleteItem(key->path, key->sourceId);
        if (!self || !page)
            co_return;
        // The deletion is over but the page is leaving: the result only goes to the log, and the
        // queue is not advanced.
        if (page->closing()) {
            fileLog().info(kPlayerItemActionsTag,
                           QStringLiteral("Delete finished after leaving (success: ") +
                               (result.success ? QStringLiteral("true") : QStringLiteral("false")) +
                               u')');
            co_return;
        }
        if (!result.success) {
            // An item in use has a message of its own; other errors are redacted before they are
            // shown, because their text is free-form.
            snackBar(result.errorCode == QStringLiteral("busy")
                         ? qtTrId("player.deleteInUse")
                         : trId("player.failedDelete", {redactFreeText(result.error.value_or(QString()))}),
                     true);
            co_return;
        }
        snackBar(trId("fileOperations.itemsDeleted", {QStringLiteral("1")}));
        PlayQueueManager* queue = runtime.queue();
        if (queue)
            queue->removeCurrent();
        const std::optional<PlayerMediaItem> next = queue ? queue->state().currentItem() : std::nullopt;
        // `next` is empty whenever there is no queue, so the first test also guards the queue
        // pointer in the second.
        if (!next || queue->state().length() == 0) {
            page->closePlayer();
            co_return;
        }
        QCoro::Task<> switching = runtime.queueing->switchToItem(*next, QStringLiteral("delete"));
        co_await std::move(switching);
    } catch (const std::exception& error) {
        if (self && page && !page->closing())
            snackBar(trId("player.failedDelete", {redactFreeText(errorText(error))}), true);
    }
}

} // namespace kestro
