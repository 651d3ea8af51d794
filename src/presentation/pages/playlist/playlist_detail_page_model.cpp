/*
 * Backs the page that shows, plays, reorders and trims one playlist. open() stores the inputs and
 * spawns loadData(), which finds the playlist, reads its items from the playlist manager and fills
 * the row model; a removal ends by running the same load again. loading_, errorText_ and the row
 * count together decide which content QML shows. The work runs in coroutines that can outlive the
 * page, so those that touch members after a wait hold a QPointer to it, and a load also checks its
 * generation number so that only the newest one writes its result.
 */
#include "presentation/pages/playlist/playlist_detail_page_model.h"

#include <QColor>
#include <QQuickWindow>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "domain/media/filename_parser.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/pages/playlist/playlist_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_router.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kPlaylistDetailPageModelTag = QStringLiteral("PlaylistDetail");
// How long the page waits for the playlist manager's first load before it gives up.
constexpr std::chrono::seconds kFirstLoadLimit{30};

// The media reference id's source id and path ("s1:/a:b.mkv" gives "s1" and "/a:b.mkv").
std::optional<std::pair<QString, QString>> splitPlaylistRef(const QString& mediaRefId) {
    // Only the first colon separates; the later pieces are joined again so that a path keeps its
    // own colons. A reference without a colon gives nothing.
    const QStringList parts = mediaRefId.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    return std::pair{parts.first(), parts.mid(1).join(QLatin1Char(':'))};
}

// A reference that cannot be split still gives an item, with empty source id and path. playAt()
// relies on this: one item per row keeps queue positions equal to row indexes.
PlayerMediaItem playlistPlayerItem(const PlaylistItemModel& item) {
    const auto ref = splitPlaylistRef(item.mediaRefId);
    const QString sourceId = ref ? ref->first : QString();
    const QString path = ref ? ref->second : QString();
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = item.thumbnailUrl;
    extras.metadata = FilenameParser::buildPlayerMetadata(item.title, path);
    return PlayerMediaItem(path, item.title, sourceId, path, std::move(extras));
}

} // namespace

QString playlistItemFolderOf(const QString& mediaRefId) {
    // The first colon ends the source id, as in splitPlaylistRef(). "s1:/films/x.mkv" gives
    // "/films", while "s1:/x.mkv" has its last slash at position 0 and so gives an empty folder.
    const qsizetype colon = mediaRefId.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    const QString path = mediaRefId.mid(colon + 1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Taking the row out shifts the later ones up by one. Row 1 dropped in gap 3 ends at index 2; gaps
// 1 and 2 both give 1, its own place, which reorderItems() treats as no move.
int playlistReorderTarget(int oldIndex, int gapIndex) {
    return oldIndex < gapIndex ? gapIndex - 1 : gapIndex;
}

int playlistDropGap(qreal centerY, qreal stride, int count) {
    // Without a positive stride there is nothing to measure against, and zero would be a divisor
    // below.
    if (stride <= 0)
        return 0;
    // Adding a half counts the resting centres passed. With a stride of 100 they lie at 50, 150
    // and 250, so a centre at 160 gives floor(2.1), gap 2. The clamp holds a drag above the list
    // at 0 and one below it at count.
    const int gap = int(std::floor(centerY / stride + 0.5));
    return std::clamp(gap, 0, count);
}

// ---- rows

int PlaylistItemsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: Qt expects no rows under a valid parent.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant PlaylistItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(items_.size()))
        return {};
    const PlaylistItemModel& item = items_[std::size_t(index.row())];
    switch (role) {
    case ItemIdRole:
        return item.id;
    case MediaRefIdRole:
        return item.mediaRefId;
    case TitleRole:
        return item.title;
    case FolderRole:
        return playlistItemFolderOf(item.mediaRefId);
    case ThumbnailUrlRole:
        return item.thumbnailUrl.value_or(QString());
    case DurationTextRole:
        return item.duration() ? Formatters::formatDuration(*item.duration()) : QString();
    case AddedTextRole:
        return Formatters::formatRelativeTime(item.addedAt,
                                              LocaleSettings::instance().currentLocale());
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistItemsModel::roleNames() const {
    // QML delegates bind to these names, so they must change together with the delegates.
    return {{ItemIdRole, "itemId"},
            {MediaRefIdRole, "mediaRefId"},
            {TitleRole, "title"},
            {FolderRole, "folder"},
            {ThumbnailUrlRole, "thumbnailUrl"},
            {DurationTextRole, "durationText"},
            {AddedTextRole, "addedText"}};
}

void PlaylistItemsModel::setItems(std::vector<PlaylistItemModel> items) {
    // A reset makes views drop and rebuild their delegates; a reorder goes through move() instead,
    // which tells them about a single row.
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void PlaylistItemsModel::move(int from, int to) {
    const int count = int(items_.size());
    // Equal indexes must stop here: Qt refuses to move a row onto itself, and endMoveRows() may
    // only follow a move that beginMoveRows() accepted.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Qt names the row before which the moved one lands, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    PlaylistItemModel moved = std::move(items_[std::size_t(from)]);
    items_.erase(items_.begin() + from);
    // `to` is the final index, so it fits the list as it stands after the erase. Moving 0 to 2 in
    // A B C leaves B C, and inserting at 2 gives B C A; Qt was told 3 for the same move.
    items_.insert(items_.begin() + to, std::move(moved));
    endMoveRows();
}

// ---- page

PlaylistDetailPageModel::PlaylistDetailPageModel(QObject* parent) : QObject(parent) {}

PlaylistDetailPageModel::~PlaylistDetailPageModel() = default;

void PlaylistDetailPageModel::setView(QQuickItem* view) {
    if (view_ == view)
        return;
    view_ = view;
    emit viewChanged();
}

PlaylistManager& PlaylistDetailPageModel::manager() const {
    return registryOf(this).read(playlistManagerProvider);
}

// The order of the tests matters: loading hides an earlier error, and an error hides rows that an
// earlier load left in the model. As loading_ starts out true, the page shows "loading" even
// before open().
QString PlaylistDetailPageModel::content() const {
    if (loading_)
        return QStringLiteral("loading");
    if (errorText_)
        return QStringLiteral("error");
    return items_.rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

QString PlaylistDetailPageModel::errorText() const {
    return errorText_.value_or(trId("mediaServer.errors.unknownError"));
}

QString PlaylistDetailPageModel::title() const {
    return playlist_ ? playlist_->name : trId("playlist.title");
}

// A map without an "id" leaves playlist_ empty, and loadData() then searches by playlistId_; when
// both are given, the map wins. The signal goes out before the load so that a title from the map
// shows at once.
void PlaylistDetailPageModel::open(const QVariantMap& playlist, const QString& playlistId) {
    playlist_ = playlistFromMap(playlist);
    if (!playlistId.isEmpty())
        playlistId_ = playlistId;
    emit changed();
    spawn(loadData(), kPlaylistDetailPageModelTag);
}

QCoro::Task<> PlaylistDetailPageModel::awaitFirstLoad() {
    QPointer<PlaylistDetailPageModel> self(this);
    PlaylistManager* playlists = &manager();
    QPointer<PlaylistManager> alive(playlists);
    // The manager may signal a change while it is still loading, hence the loop. The limit counts
    // for each pass, not for the whole wait, and after a timeout the caller goes on with whatever
    // the list holds.
    while (self && alive && playlists->state().isLoading) {
        QCoro::Task<bool> settling =
            awaitSignalOrTimeout(playlists, &NotifierBase::changed, kFirstLoadLimit);
        const bool changed = co_await std::move(settling);
        if (!changed)
            break;
    }
}

QCoro::Task<> PlaylistDetailPageModel::loadData() {
    QPointer<PlaylistDetailPageModel> self(this);
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, it finds 1
    // against 2 when it resumes and leaves without touching loading_, the error or the rows, which
    // now belong to load 2.
    const quint64 generation = ++generation_;
    loading_ = true;
    errorText_.reset();
    emit changed();

    if (!loaded_ && !playlist_ && playlistId_) {
        // A route may come before the manager's first load has ended; its list is empty then,
        // and every id would read as unknown.
        QCoro::Task<> waiting = awaitFirstLoad();
        co_await std::move(waiting);
        if (!self || generation != generation_)
            co_return;
    }
    if (!playlist_ && playlistId_) {
        for (const PlaylistModel& candidate : manager().state().playlists) {
            if (candidate.id == *playlistId_) {
                // The copy is kept, so later loads skip both the wait and the search.
                playlist_ = candidate;
                break;
            }
        }
    }
    // loaded_ stays false on this path, so another load by id searches the manager's list again.
    if (!playlist_) {
        errorText_ = trId("playlist.playlistNotFound");
        loading_ = false;
        emit changed();
        co_return;
    }

    std::exception_ptr failure;
    std::vector<PlaylistItemModel> items;
    try {
        // A local copy, as open() may replace playlist_ while the read is under way.
        const QString id = playlist_->id;
        QCoro::Task<std::vector<PlaylistItemModel>> reading = manager().getPlaylistItems(id);
        items = co_await std::move(reading);
    } catch (...) {
        // The exception is only stored here, so that the check for a stale load below covers
        // failure and success alike.
        failure = std::current_exception();
    }
    if (!self || generation != generation_)
        co_return;
    loaded_ = true;
    loading_ = false;
    if (failure) {
        errorText_ = failureText(failure);
        emit changed();
        co_return;
    }
    // Passed as a copy, because the thumbnail request below still needs the items. The changed()
    // after it matters too: content depends on the row count, which has no signal of its own in
    // this class.
    items_.setItems(items);
    emit changed();

    ProviderContainer& ref = registryOf(this);
    // Thumbnails of file-share items come from their generator, which not every build has.
    if (!items.empty() && ref.exists(smbThumbnailServiceProvider)) {
        QStringList refIds;
        for (const PlaylistItemModel& item : items)
            refIds << item.mediaRefId;
        ref.read(smbThumbnailServiceProvider).enqueueMediaRefItems(refIds);
    }
}

void PlaylistDetailPageModel::reorder(int oldIndex, int gapIndex) {
    spawn(reorderItems(oldIndex, gapIndex), kPlaylistDetailPageModelTag);
}

QCoro::Task<> PlaylistDetailPageModel::reorderItems(int oldIndex, int gapIndex) {
    if (!playlist_)
        co_return;
    const int target = playlistReorderTarget(oldIndex, gapIndex);
    const int count = items_.rowCount();
    if (oldIndex < 0 || oldIndex >= count || target < 0 || target >= count || target == oldIndex)
        co_return;
    // The screen first: the user sees the order they made, whatever the store answers.
    items_.move(oldIndex, target);
    try {
        const QString id = playlist_->id;
        // The store gets the final index, not the gap: the same pair that items_.move() took.
        QCoro::Task<> storing = manager().reorderPlaylistItems(id, oldIndex, target);
        co_await std::move(storing);
    } catch (...) {
        // A failure is only logged; the rows stay as dragged until the next load reads them again.
        FileLogService::instance().warning(
            kPlaylistDetailPageModelTag,
            QStringLiteral("reorder failed: ") + describeException(std::current_exception()));
    }
}

void PlaylistDetailPageModel::removeAt(int index) {
    if (index < 0 || index >= items_.rowCount())
        return;
    // The coroutine takes the item by value, since the index may name another row once the list
    // changes.
    spawn(removeItem(items_.items()[std::size_t(index)]), kPlaylistDetailPageModelTag);
}

QCoro::Task<> PlaylistDetailPageModel::removeItem(PlaylistItemModel item) {
    if (!playlist_)
        co_return;
    QPointer<PlaylistDetailPageModel> self(this);
    try {
        const QString id = playlist_->id;
        QCoro::Task<> removing = manager().removeFromPlaylist(item.mediaRefId, id);
        co_await std::move(removing);
    } catch (...) {
        // The list stays as it was; the user can try again.
        FileLogService::instance().warning(
            kPlaylistDetailPageModelTag,
            QStringLiteral("remove failed: ") + describeException(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // The rows are read again rather than one being erased, so the list follows the store; content
    // passes through "loading" meanwhile.
    QCoro::Task<> reloading = loadData();
    co_await std::move(reloading);
}

void PlaylistDetailPageModel::playAt(int index) {
    if (openingPlayer_ || index < 0 || index >= items_.rowCount())
        return;
    const std::vector<PlaylistItemModel>& items = items_.items();
    // Only the chosen row must have a usable reference; the others are queued either way.
    if (!splitPlaylistRef(items[std::size_t(index)].mediaRefId))
        return;
    std::vector<PlayerMediaItem> queue;
    queue.reserve(items.size());
    for (const PlaylistItemModel& item : items)
        queue.push_back(playlistPlayerItem(item));
    // Copied out first, because the queue is moved away in the next step and is then no longer
    // readable here.
    const PlayerMediaItem chosen = queue[std::size_t(index)];
    ProviderContainer& ref = registryOf(this);
    ref.read(playQueueProvider).setQueue(std::move(queue), index);
    // A second select within the same frame must not open a second player.
    openingPlayer_ = true;
    spawn(clearOpeningAfterFrame(), kPlaylistDetailPageModelTag);
    ref.read(routerProvider).goToPlayer(QVariant::fromValue(chosen));
}

QCoro::Task<> PlaylistDetailPageModel::clearOpeningAfterFrame() {
    QPointer<PlaylistDetailPageModel> self(this);
    // view_ is a weak pointer that stays null until QML sets it, so the window can be null as
    // well.
    QQuickWindow* window = view_ ? view_->window() : nullptr;
    QCoro::Task<bool> drawing = afterNextFrame(window);
    co_await std::move(drawing);
    if (self)
        openingPlayer_ = false;
}

void PlaylistDetailPageModel::showRowMenu(int index) {
    if (index < 0 || index >= items_.rowCount())
        return;
    spawn(showRowMenuFor(items_.items()[std::size_t(index)]), kPlaylistDetailPageModelTag);
}

// The item is held by value while the menu is open, so a reload in the meantime does not change
// what gets removed.
QCoro::Task<> PlaylistDetailPageModel::showRowMenuFor(PlaylistItemModel item) {
    QPointer<PlaylistDetailPageModel> self(this);
    TVMenuEntry remove;
    remove.value = QStringLiteral("remove");
    remove.label = trId("playlist.removeFrom");
    remove.icon = QStringLiteral("delete");
    remove.color = QColor(0xEF, 0x44, 0x44);
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(registryOf(this).read(routerProvider), {remove}, item.title,
                   QColor(0x1E, 0x29, 0x3B));
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    // A menu closed without a choice gives no value and leaves the list alone.
    if (!self || !chosen || chosen->toString() != u"remove")
        co_return;
    QCoro::Task<> removing = removeItem(item);
    co_await std::move(removing);
}

int PlaylistDetailPageModel::dropGap(qreal centerY, qreal stride) const {
    return playlistDropGap(centerY, stride, items_.rowCount());
}

} // namespace kestro
