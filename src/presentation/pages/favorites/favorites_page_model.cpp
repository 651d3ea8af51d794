/*
 * Loads the liked playlist, the media sources and the play histories, and keeps the page's rows,
 * focus and playback in step with them. loadItems() is the centre: start(), refresh(), a removal
 * and its undo all pass through it, and it replaces the list, renews the history watch and
 * schedules the first jump. Later history emissions reach onHistories(), which redraws only when
 * something drawn differs. The asynchronous steps hold a QPointer to the page and check it after a
 * wait before touching members again. Row indexes are shared between rows_ and items_, so the two
 * must hold the same list in the same order.
 */
#include "presentation/pages/favorites/favorites_page_model.h"

#include <QQuickWindow>
#include <QSet>
#include <algorithm>

#include "core/localization/texts.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "data/models/source_type.h"
#include "domain/media/filename_parser.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/playback/history_playback_helper.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/settings_providers.h"
#include "presentation/widgets/focus_kit/focus_kit_control.h"
#include "presentation/widgets/media/library_item_actions.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kFavoritesPageTag = QStringLiteral("[FavoritesPage]");
// Past this offset the back-to-top button shows.
constexpr qreal kBackToTopOffset = 400;
// ListView.Center: the jump leaves the last played row in the middle of the viewport.
constexpr int kPositionCenter = 1;

bool isServerSource(const MediaSource& source) {
    return source.type == SourceType::emby || source.type == SourceType::jellyfin;
}

QStringList refIdsOf(const std::vector<PlaylistItemModel>& items) {
    QStringList ids;
    ids.reserve(qsizetype(items.size()));
    for (const PlaylistItemModel& item : items)
        ids << item.mediaRefId;
    return ids;
}

// The first focus stop of the kit within `item`, breadth first.
QQuickItem* firstFocusStopIn(QQuickItem* item) {
    std::vector<QQuickItem*> level;
    if (item)
        level.push_back(item);
    // Goes level by level, so a stop near the top wins over one nested deeper. A null item leaves
    // the first level empty and the result is null.
    while (!level.empty()) {
        std::vector<QQuickItem*> next;
        for (QQuickItem* candidate : level) {
            if (qobject_cast<FocusKitControl*>(candidate) && candidate->isVisible())
                return candidate;
            const QList<QQuickItem*> children = candidate->childItems();
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    return nullptr;
}

favorites::HistoryMap historyMapOf(const std::vector<PlayHistoryRow>& rows) {
    favorites::HistoryMap map;
    map.reserve(qsizetype(rows.size()));
    for (const PlayHistoryRow& row : rows)
        map.insert(row.mediaRefId, row);
    return map;
}

// One favourite as the player's queue holds it; an id without ":" has an empty path.
PlayerMediaItem favoriteQueueItem(const PlaylistItemModel& item) {
    const HistoryPlaybackHelper::MediaRefParts parts =
        HistoryPlaybackHelper::parseMediaRefId(item.mediaRefId);
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = item.thumbnailUrl;
    extras.metadata = FilenameParser::buildPlayerMetadata(item.title, parts.path);
    extras.origin = PlaybackOrigin::favorites;
    return PlayerMediaItem(parts.path, item.title, parts.sourceId, parts.path, std::move(extras));
}

} // namespace

FavoritesPageModel::FavoritesPageModel(QObject* parent) : QObject(parent) {}

// Defined here because the header only forward declares QueryWatch, and std::unique_ptr needs the
// complete type to delete it.
FavoritesPageModel::~FavoritesPageModel() = default;

ProviderContainer& FavoritesPageModel::container() const {
    return registryOf(this);
}

void FavoritesPageModel::setRowsView(QQuickItem* view) {
    if (view == rowsView_)
        return;
    rowsView_ = view;
    emit rowsViewChanged();
}

QQuickWindow* FavoritesPageModel::window() const {
    // Null while no view is set or after the view is destroyed, as rowsView_ is a QPointer.
    return rowsView_ ? rowsView_->window() : nullptr;
}

QString FavoritesPageModel::contentState() const {
    // Loading comes first. A refresh over an existing list leaves loading_ false, so the state
    // stays "content"; server entries alone are enough for "content" too.
    if (loading_)
        return QStringLiteral("loading");
    if (hasItems() || !serverSources_.empty())
        return QStringLiteral("content");
    return QStringLiteral("empty");
}

QVariantList FavoritesPageModel::serverSources() const {
    QVariantList list;
    for (const MediaSource& source : serverSources_)
        list.append(QVariantMap{{QStringLiteral("id"), source.id},
                                {QStringLiteral("name"), source.name}});
    return list;
}

std::optional<QString> FavoritesPageModel::lastPlayedRefId() const {
    if (!items_)
        return std::nullopt;
    // Worked out afresh on each call from items_ and histories_, so it follows a history write
    // without a stored copy to keep up to date.
    return favorites::lastPlayedRefId(*items_, histories_);
}

int FavoritesPageModel::focusIndex() const {
    const std::optional<QString> last = lastPlayedRefId();
    const int lastIndex = last ? rows_.indexOf(*last) : -1;
    if (lastIndex >= 0)
        return lastIndex;
    // This is 0 even for an empty list with no servers, so a caller must check it against the row
    // count before using it.
    return serverSources_.empty() ? 0 : -1;
}

bool FavoritesPageModel::isGridView() const {
    return container().read(favoritesGridViewProvider).state();
}

void FavoritesPageModel::start() {
    // A second call would connect the grid signal twice and load again.
    if (started_)
        return;
    started_ = true;
    connect(&container().read(favoritesGridViewProvider), &NotifierBase::changed, this,
            &FavoritesPageModel::gridViewChanged);
    spawn(loadItems(), kFavoritesPageTag + QStringLiteral(" load"));
}

void FavoritesPageModel::refresh() {
    spawn(loadItems(), kFavoritesPageTag + QStringLiteral(" refresh"));
}

QCoro::Task<> FavoritesPageModel::loadItems() {
    // The page can be destroyed during any wait below, so members are touched again only after
    // this pointer is checked.
    QPointer<FavoritesPageModel> self(this);
    // Numbers this load. If load 2 starts while load 1 is waiting, load 1 later finds 1 != 2 and
    // drops its result instead of overwriting the newer list.
    const quint64 generation = ++loadGeneration_;
    // loading_ starts out true, so the first load announces nothing here. The branch serves a
    // retry after a failed first load, when there is still no list to keep showing.
    if (!items_ && !loading_) {
        loading_ = true;
        emit changed();
    }
    ProviderContainer& c = container();
    try {
        QCoro::Task<std::vector<PlaylistItemModel>> reading =
            c.read(playlistManagerProvider).getPlaylistItems(kLikedPlaylistId);
        std::vector<PlaylistItemModel> liked = co_await std::move(reading);
        if (!self)
            co_return;
        QCoro::Task<std::vector<MediaSource>> listing = c.read(sourceManagerProvider).getAllSources();
        const std::vector<MediaSource> sources = co_await std::move(listing);
        if (!self)
            co_return;
        std::vector<MediaSource> servers;
        QSet<QString> serverIds;
        for (const MediaSource& source : sources) {
            if (isServerSource(source)) {
                servers.push_back(source);
                serverIds.insert(source.id);
            }
        }
        // A media server keeps its own favourites: its entry leads to them.
        std::vector<PlaylistItemModel> kept;
        for (PlaylistItemModel& item : liked) {
            // The part of the id that names the source decides: a favourite from a listed server
            // is left out of the local rows, the history query and the play queue.
            if (!serverIds.contains(favorites::sourceIdOf(item.mediaRefId)))
                kept.push_back(std::move(item));
        }
        const QStringList ids = refIdsOf(kept);
        QCoro::Task<std::vector<PlayHistoryRow>> historyReading =
            c.read(databaseProvider).historyDao().getHistoriesByRefIds(ids);
        const std::vector<PlayHistoryRow> rows = co_await std::move(historyReading);
        // No member holding the result is written before this check, and there is no wait after
        // it, so the new list, histories and servers appear together.
        if (!self || generation != loadGeneration_)
            co_return;

        histories_ = historyMapOf(rows);
        serverSources_ = std::move(servers);
        loading_ = false;
        // The first load that finds a played favourite fixes the jump target for good.
        if (!jumpTargetRefId_)
            jumpTargetRefId_ = favorites::lastPlayedRefId(kept, histories_);
        // play() and itemAt() look up a view's row index in items_, so both are filled from the
        // same list. rows_ goes first because kept is moved away on the next line.
        rows_.setItems(kept, histories_);
        items_ = std::move(kept);
        emit changed();
        // Started once items_ and histories_ hold the new list, since each emission is weighed
        // against them.
        watchHistory(ids);
        // Thumbnails are queued only when the registry already holds the service and there is
        // something to queue.
        if (!ids.isEmpty() && c.exists(smbThumbnailServiceProvider))
            c.read(smbThumbnailServiceProvider).enqueueMediaRefItems(ids);
        // An empty page does not use up the one jump; a later load that finds content can still
        // schedule it.
        if (contentState() == QStringLiteral("content"))
            scheduleJump();
    } catch (...) {
        // The previous list stays; after a failed first load the empty state shows.
        if (self && generation == loadGeneration_ && loading_) {
            // Only the newest load ends the loading state; a superseded one that fails leaves that
            // to its successor.
            loading_ = false;
            emit changed();
        }
    }
}

void FavoritesPageModel::watchHistory(const QStringList& ids) {
    // The old watch is let go before its replacement is made, so the page holds at most one, for
    // the current ids.
    historyWatch_.reset();
    QPointer<FavoritesPageModel> self(this);
    historyWatch_ = container().read(databaseProvider).historyDao().watchHistoriesByRefIds(
        ids, [self](const std::vector<PlayHistoryRow>& rows) {
            if (self)
                self->onHistories(rows);
        });
}

// A progress write changes one row of the same ids: the changed rows are written into the map
// and only they are weighed; rows that came or went build the map again.
std::optional<bool> FavoritesPageModel::takeChangedHistories(
    const std::vector<PlayHistoryRow>& rows) {
    // Equal counts plus a stored entry for each row mean the same ids. Both checks finish before
    // the first write, so a return of nothing leaves the map untouched for the full comparison in
    // onHistories().
    if (!items_ || qsizetype(rows.size()) != histories_.size())
        return std::nullopt;
    // These pointers lead into the caller's rows, which outlive this call.
    std::vector<const PlayHistoryRow*> changed;
    for (const PlayHistoryRow& row : rows) {
        const PlayHistoryRow* stored = favorites::historyIn(histories_, row.mediaRefId);
        if (!stored)
            return std::nullopt;
        if (!(*stored == row))
            changed.push_back(&row);
    }
    bool redraw = false;
    bool lastPlayedMoved = false;
    for (const PlayHistoryRow* row : changed) {
        const PlayHistoryRow* stored = favorites::historyIn(histories_, row->mediaRefId);
        redraw = redraw || favorites::cardStateOf(stored) != favorites::cardStateOf(row);
        lastPlayedMoved =
            lastPlayedMoved || stored->lastPlayedFromFavorites != row->lastPlayedFromFavorites;
    }
    // Must be asked before the map is written. If the answer was favourite A and becomes B after
    // the writes, the mark moves and the rows redraw, even when no card state differs.
    const std::optional<QString> lastPlayed =
        lastPlayedMoved ? favorites::lastPlayedRefId(*items_, histories_) : std::nullopt;
    for (const PlayHistoryRow* row : changed)
        histories_.insert(row->mediaRefId, *row);
    if (lastPlayedMoved)
        redraw = redraw || favorites::lastPlayedRefId(*items_, histories_) != lastPlayed;
    // False still means that the map has taken the new rows; only the drawing is skipped.
    return redraw;
}

void FavoritesPageModel::onHistories(const std::vector<PlayHistoryRow>& rows) {
    // The outer test asks whether the quick path applied, the inner one whether it calls for a
    // redraw. Without a value, the whole map is built and compared below.
    if (const std::optional<bool> redraw = takeChangedHistories(rows)) {
        if (*redraw) {
            ++historyRedraws_;
            rows_.setHistories(histories_);
            emit changed();
        }
        return;
    }
    favorites::HistoryMap next = historyMapOf(rows);
    // Compared before histories_ is replaced, as the old map is gone after the move.
    const bool redraw = !items_ || favorites::changesRenderedState(*items_, histories_, next);
    // Replaced even when nothing is redrawn, so resume() and the next comparison start from the
    // latest rows.
    histories_ = std::move(next);
    if (!redraw)
        return;
    ++historyRedraws_;
    rows_.setHistories(histories_);
    emit changed();
}

void FavoritesPageModel::scheduleJump() {
    if (jumpScheduled_)
        return;
    // Never set back, so later reloads leave the user's scroll position alone.
    jumpScheduled_ = true;
    spawn(jumpOnce(), kFavoritesPageTag + QStringLiteral(" jump"));
}

QCoro::Task<> FavoritesPageModel::jumpOnce() {
    QPointer<FavoritesPageModel> self(this);
    QCoro::Task<bool> drawn = afterNextFrame(window());
    // The new rows were only just announced; a frame passes before the view is asked to move or
    // hand out an item.
    co_await std::move(drawn);
    if (!self)
        co_return;
    const int target = jumpTargetRefId_ ? rows_.indexOf(*jumpTargetRefId_) : -1;
    // Row 0 needs no move, and -1 means there was no played favourite or it has left the list.
    // With the target at row 12 the view is centred there; in the other cases the focus step
    // follows directly.
    if (target > 0 && rowsView_) {
        // The rows are built lazily: the view makes the target's row where it puts it.
        QMetaObject::invokeMethod(rowsView_, "positionViewAtIndex", Q_ARG(int, target),
                                  Q_ARG(int, kPositionCenter));
        // Another frame passes so that the target's row can exist when focusInitialStop() asks for
        // it.
        QCoro::Task<bool> placed = afterNextFrame(window());
        co_await std::move(placed);
        if (!self)
            co_return;
    }
    focusInitialStop();
    // Cleared even if the focus is still waited for; that wait goes on through initialFocusWait_.
    initialFocusPending_ = false;
    emit changed();
}

void FavoritesPageModel::focusInitialStop() {
    if (!rowsView_)
        return;
    // Drops an earlier wait first. This method runs again from that very connection, and leaving
    // it in place would pull the focus back to the initial stop each time the rows regain it.
    QObject::disconnect(initialFocusWait_);
    if (!rowsView_->hasActiveFocus()) {
        // The rows can be drawn while the page is still on its way in: the stop is taken once
        // they get the focus.
        initialFocusWait_ = connect(rowsView_, &QQuickItem::activeFocusChanged, this,
                                    [this](bool hasFocus) {
                                        if (hasFocus)
                                            focusInitialStop();
                                    });
        return;
    }
    const int index = focusIndex();
    QQuickItem* holder = nullptr;
    // With servers but no last played row the index is -1, and an empty list fails the upper
    // bound; both lead to the header.
    if (index >= 0 && index < rows_.rowCount()) {
        QMetaObject::invokeMethod(rowsView_, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, holder),
                                  Q_ARG(int, index));
    } else {
        // No local favourite to start on: the first server entry.
        holder = rowsView_->property("headerItem").value<QQuickItem*>();
    }
    // holder stays null when the view has no item built for that row; then no stop is found and
    // the focus stays where it is.
    if (QQuickItem* stop = firstFocusStopIn(holder))
        stop->forceActiveFocus(Qt::OtherFocusReason);
}

void FavoritesPageModel::play(int index) {
    if (openingPlayer_ || !items_ || index < 0 || index >= int(items_->size()))
        return;
    const PlaylistItemModel& tapped = (*items_)[std::size_t(index)];
    // An id without a colon yields no path to open, so a tap on it does nothing.
    if (!tapped.mediaRefId.contains(QLatin1Char(':')))
        return;
    std::vector<PlayerMediaItem> queue;
    queue.reserve(items_->size());
    // All favourites are queued, even those without a usable path, so that index means the same
    // entry in the queue as in items_.
    for (const PlaylistItemModel& item : *items_)
        queue.push_back(favoriteQueueItem(item));
    // Copied out before the queue is moved into the provider.
    const PlayerMediaItem opened = queue[std::size_t(index)];
    container().read(playQueueProvider).setQueue(std::move(queue), index);
    // Selects within one frame open the player once.
    openingPlayer_ = true;
    spawn(clearOpeningAfterFrame(), kFavoritesPageTag + QStringLiteral(" opening"));
    container().read(routerProvider).goToPlayer(QVariant::fromValue(opened));
}

QCoro::Task<> FavoritesPageModel::clearOpeningAfterFrame() {
    QPointer<FavoritesPageModel> self(this);
    QCoro::Task<bool> drawn = afterNextFrame(window());
    // The awaited result is ignored: drawn or not, the flag must be cleared, or play() would
    // refuse every later tap.
    co_await std::move(drawn);
    if (self)
        openingPlayer_ = false;
}

void FavoritesPageModel::resume() {
    if (!hasItems())
        return;
    const std::optional<QString> last = lastPlayedRefId();
    // indexOf() gives -1 for a row it cannot find; the maximum turns that into the first row.
    play(last ? std::max(rows_.indexOf(*last), 0) : 0);
}

std::optional<PlaylistItemModel> FavoritesPageModel::itemAt(int index) const {
    if (!items_ || index < 0 || index >= int(items_->size()))
        return std::nullopt;
    // Handed out as a copy, because the coroutines that use it outlive a reload, after which the
    // same index may mean another favourite.
    return (*items_)[std::size_t(index)];
}

void FavoritesPageModel::remove(int index) {
    if (const std::optional<PlaylistItemModel> item = itemAt(index))
        spawn(removeItem(*item), kFavoritesPageTag + QStringLiteral(" remove"));
}

// Taken by value so the item lives in the coroutine's frame; the undo needs its title, thumbnail
// and duration after the list has lost it.
QCoro::Task<> FavoritesPageModel::removeItem(PlaylistItemModel item) {
    QPointer<FavoritesPageModel> self(this);
    ProviderContainer& c = container();
    try {
        QCoro::Task<> removing =
            c.read(playlistManagerProvider).removeFromPlaylist(item.mediaRefId, kLikedPlaylistId);
        co_await std::move(removing);
    } catch (...) {
        // A failed removal shows nothing on this page.
        co_return;
    }
    if (!self)
        co_return;
    // The list is read again before the notice appears. loadItems() catches its own failures, so
    // the undo is offered even when that read fails.
    QCoro::Task<> loading = loadItems();
    co_await std::move(loading);
    if (!self)
        co_return;
    SnackBarRequest request;
    request.text = trId("favorites.removed", {item.title});
    request.floating = true;
    request.actionLabel = trId("common.undo");
    // The notice can outlive the page, so the action holds its own copy of the item and a guarded
    // pointer, and does nothing once the page is gone.
    request.action = std::make_shared<const std::function<void()>>([self, item] {
        if (self)
            spawn(self->undoRemove(item), kFavoritesPageTag + QStringLiteral(" undo"));
    });
    c.read(routerProvider).snackBars().show(request);
}

QCoro::Task<> FavoritesPageModel::undoRemove(PlaylistItemModel item) {
    QPointer<FavoritesPageModel> self(this);
    const HistoryPlaybackHelper::MediaRefParts parts =
        HistoryPlaybackHelper::parseMediaRefId(item.mediaRefId);
    // addToPlaylist() takes source and path separately, and an id without a colon cannot be split
    // into them.
    if (!item.mediaRefId.contains(QLatin1Char(':')))
        co_return;
    try {
        // Added back, it takes the next position: the end of the list.
        QCoro::Task<> adding = container().read(playlistManagerProvider).addToPlaylist(
            parts.path, kLikedPlaylistId, parts.sourceId, item.thumbnailUrl, item.title,
            item.durationMs);
        co_await std::move(adding);
    } catch (...) {
        co_return;
    }
    // The favourite has been added back by now; without a page only the reload is left out.
    if (!self)
        co_return;
    QCoro::Task<> loading = loadItems();
    co_await std::move(loading);
}

void FavoritesPageModel::openActions(int index) {
    if (const std::optional<PlaylistItemModel> item = itemAt(index))
        spawn(showActions(*item), kFavoritesPageTag + QStringLiteral(" actions"));
}

QCoro::Task<> FavoritesPageModel::showActions(PlaylistItemModel item) {
    QPointer<FavoritesPageModel> self(this);
    QCoro::Task<std::optional<LibraryItemAction>> showing =
        showLibraryItemActions(container().read(routerProvider), item.title, false);
    const std::optional<LibraryItemAction> chosen = co_await std::move(showing);
    // A menu closed without a choice gives an empty optional, which differs from remove and ends
    // here too.
    if (!self || chosen != LibraryItemAction::remove)
        co_return;
    // The same route as remove(), so the reload and the undo notice follow here as well.
    QCoro::Task<> removing = removeItem(item);
    co_await std::move(removing);
}

void FavoritesPageModel::openServerFavorites(const QString& sourceId) {
    container().read(routerProvider).goToServerFavorites(sourceId);
}

void FavoritesPageModel::toggleGridView() {
    // Nothing is emitted here: the provider's change comes back through the connection made in
    // start().
    spawn(container().read(favoritesGridViewProvider).toggle(),
          kFavoritesPageTag + QStringLiteral(" grid view"));
}

void FavoritesPageModel::setScrollOffset(qreal offset) {
    // An offset of exactly 400 keeps the button hidden and 401 shows it. The signal goes out only
    // when the limit is crossed, not on each scroll step.
    const bool show = offset > kBackToTopOffset;
    if (show == backToTopVisible_)
        return;
    backToTopVisible_ = show;
    emit backToTopVisibleChanged();
}

} // namespace kestro
