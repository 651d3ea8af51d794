/*
 * Keeps the playlists and their items in the database and publishes the list of playlists as
 * observable state. Construction starts a task that first ensures the liked list and then loads;
 * later writes go to the store first and then reload, so the published state comes from stored
 * rows. Changes to items that read before they write run in one transaction, which keeps positions
 * and item counts consistent. Items themselves are not part of the state and are read on request.
 * A free function at the end hands liked items over to media servers, working only through the
 * manager's public methods.
 */
#include "domain/playlist/playlist_manager.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <algorithm>

#include "core/logging/debug_console.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/source_dao.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// "s1:/movies/a.mkv" gives "a.mkv", "s1:abc" gives "abc", an id without ":" itself.
QString titleFromRefId(const QString& refId) {
    // Only the first colon separates the source, so the rest is joined again before the path is
    // cut. "s1:/movies/a:b.mkv" splits into three parts, becomes "/movies/a:b.mkv" and yields
    // "a:b.mkv".
    const QStringList parts = refId.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return refId;
    return parts.mid(1).join(QLatin1Char(':')).split(QLatin1Char('/')).last();
}

// Adding, isLiked() and toggleLiked() all decide membership here, by reference id alone; title or
// thumbnail play no part.
bool holds(const std::vector<PlaylistItemRow>& items, const QString& mediaRefId) {
    return std::any_of(items.begin(), items.end(),
                       [&](const PlaylistItemRow& item) { return item.mediaRefId == mediaRefId; });
}

} // namespace

// The values are matched to the fields by position, so this list must follow the declaration order
// of PlaylistModel.
PlaylistModel PlaylistModel::fromDb(const PlaylistRow& row) {
    return {row.id, row.name, row.isDefault, row.itemCount, row.sortOrder, row.updatedAt};
}

PlaylistItemModel PlaylistItemModel::fromDb(const PlaylistItemRow& item,
                                            const std::optional<MediaRefRow>& ref) {
    PlaylistItemModel model;
    model.id = item.id;
    model.mediaRefId = item.mediaRefId;
    // An empty stored title counts as missing, so the item still gets a name from its reference
    // id.
    model.title = ref && !ref->title.isEmpty() ? ref->title : titleFromRefId(item.mediaRefId);
    // Without a media reference the thumbnail and duration stay unset, yet the item is still
    // listed.
    if (ref) {
        model.thumbnailUrl = ref->thumbnail;
        model.durationMs = ref->durationMs;
    }
    model.position = item.position;
    model.addedAt = item.addedAt;
    return model;
}

// An unknown duration stays empty instead of turning into 0 ms, which would read as a real length.
std::optional<std::chrono::milliseconds> PlaylistItemModel::duration() const {
    if (!durationMs)
        return std::nullopt;
    return std::chrono::milliseconds(*durationMs);
}

PlaylistManager::PlaylistManager(AppDatabase& db, QObject* parent)
    : Notifier<PlaylistManagerState>({}, parent), db_(db) {
    spawn(initialize(), QStringLiteral("PlaylistManager"));
}

QCoro::Task<> PlaylistManager::initialize() {
    // The manager may be destroyed while a coroutine is suspended. The guarded pointer becomes
    // null then, and it has to be checked after each await before any member is touched.
    QPointer<PlaylistManager> alive(this);
    // The playlists already in the state are carried along, so only the loading flag and the error
    // change.
    publish({state().playlists, true, std::nullopt});
    try {
        // This has to finish before the load, or the first published list could lack the liked
        // playlist.
        co_await ensureLikedPlaylist();
        if (!alive)
            co_return;
        co_await load();
    } catch (...) {
        if (!alive)
            co_return;
        // Loading must be switched off here as well, because load() publishes its final state only
        // on success.
        publish({state().playlists, false, describeException(std::current_exception())});
    }
}

QCoro::Task<> PlaylistManager::ensureLikedPlaylist() {
    PlaylistDao& dao = db_.playlistDao();
    const std::optional<PlaylistRow> existing = co_await dao.getPlaylistById(kLikedPlaylistId);
    // An existing row is left untouched, so its item count and sort order survive every later
    // start.
    if (existing)
        co_return;
    const Timestamp createdAt = Clock::instance().now();
    const Timestamp updatedAt = Clock::instance().now();
    // Sort order, cover and item count take the column defaults.
    const PlaylistsCompanion row = PlaylistsCompanion::insert(
        kLikedPlaylistId, kLikedPlaylistName, createdAt, updatedAt, Slot<QString>(), true);
    co_await dao.insertPlaylist(row);
}

// Reads all playlists and replaces the state in one publish, which also clears the loading flag
// and any earlier error. The other operations call it after their write; if the manager is gone by
// the time the rows arrive, nothing is published.
QCoro::Task<> PlaylistManager::load() {
    QPointer<PlaylistManager> alive(this);
    const std::vector<PlaylistRow> rows = co_await db_.playlistDao().getAllPlaylistsOrdered();
    if (!alive)
        co_return;
    std::vector<PlaylistModel> playlists;
    playlists.reserve(rows.size());
    for (const PlaylistRow& row : rows)
        playlists.push_back(PlaylistModel::fromDb(row));
    publish({std::move(playlists), false, std::nullopt});
}

QCoro::Task<> PlaylistManager::refresh() {
    co_await load();
}

QCoro::Task<PlaylistModel> PlaylistManager::createPlaylist(QString name) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Timestamp now = Clock::instance().now();
    const SourceDao& sources = db_.sourceDao();
    const PlaylistDao& playlists = db_.playlistDao();
    // Sources and playlists share the home grid's order: a new playlist goes after both.
    auto maxima = [&sources, &playlists](DbConnection& c) {
        return std::max(sources.getMaxSortOrder(c), playlists.getMaxSortOrder(c));
    };
    // With a highest order of 4 among sources and 6 among playlists, the new playlist gets 7.
    const qint64 sortOrder = 1 + co_await db_.run(std::move(maxima));
    const PlaylistsCompanion row = PlaylistsCompanion::insert(
        id, name, now, now, Slot<QString>::null(), Slot<bool>(), Slot<qint64>(), sortOrder);
    co_await db_.playlistDao().insertPlaylist(row);
    co_await load();
    // The returned model is put together from the values just written, not looked up in the
    // reloaded state.
    co_return PlaylistModel{id, name, false, 0, sortOrder, now};
}

QCoro::Task<> PlaylistManager::updatePlaylist(QString playlistId, QString name) {
    const auto row = co_await db_.playlistDao().getPlaylistById(playlistId);
    // The guard goes by the stored default flag, not by the id or name. A refused rename ends
    // before the write and causes no reload.
    if (!row || row->isDefault)
        co_return;
    PlaylistsCompanion change;
    change.id = playlistId;
    change.name = name;
    change.updatedAt = Clock::instance().now();
    co_await db_.playlistDao().updatePlaylist(change);
    co_await load();
}

QCoro::Task<bool> PlaylistManager::deletePlaylist(QString playlistId) {
    const auto row = co_await db_.playlistDao().getPlaylistById(playlistId);
    if (!row || row->isDefault)
        co_return false;
    co_await db_.playlistDao().deletePlaylist(playlistId);
    co_await load();
    // True is returned only after both the delete and the reload have completed; an error in
    // either reaches the caller instead.
    co_return true;
}

QCoro::Task<> PlaylistManager::addToPlaylist(QString itemIdOrPath, QString playlistId,
                                             QString sourceId, std::optional<QString> thumbnailUrl,
                                             QString title, std::optional<qint64> durationMs) {
    // The reference id is derived the same way in isLiked() and toggleLiked(). If one of them
    // built it differently, an added item would no longer be found.
    const QString refId = MediaRefDao::idFor(sourceId, itemIdOrPath);
    const Timestamp now = Clock::instance().now();
    const PlaylistDao& playlists = db_.playlistDao();
    const MediaRefDao& mediaRefs = db_.mediaRefDao();
    // The duplicate check, the insert and the count run as one transaction: the table has no
    // unique key on (playlist, media), so two overlapping appends must not both pass the check.
    auto append = [=, &playlists, &mediaRefs](DbConnection& c) {
        const std::vector<PlaylistItemRow> items = playlists.getPlaylistItems(c, playlistId);
        if (holds(items, refId))
            return false;
        // The largest position reads 0 for an empty list as for a list of one, so the first
        // item is placed at 0 by the emptiness: positions run 0…n−1 as a reorder writes them,
        // and the badge (position + 1) reads "1" for the first item.
        const qint64 position =
            items.empty() ? 0 : playlists.getMaxPosition(c, playlistId) + 1;
        // The media reference is ensured before the item row that names it, within the same
        // transaction.
        mediaRefs.ensureMediaRef(c, refId, sourceId, itemIdOrPath, title, thumbnailUrl, durationMs,
                                 now);
        playlists.addItemToPlaylist(
            c, PlaylistItemsCompanion::insert(playlistId, refId, position, now));
        // The list was read before the insert, hence the plus one: three items found means a count
        // of 4 is stored.
        playlists.updateItemCount(c, playlistId, qint64(items.size()) + 1, now);
        return true;
    };
    const bool added = co_await db_.transaction(std::move(append));
    // A duplicate changed nothing, so the reload and its state change are skipped.
    if (added)
        co_await load();
}

QCoro::Task<> PlaylistManager::removeFromPlaylist(QString mediaRefId, QString playlistId) {
    const Timestamp now = Clock::instance().now();
    const PlaylistDao& playlists = db_.playlistDao();
    // Recounted in the same transaction, so an append cannot slip between delete and count.
    auto remove = [=, &playlists](DbConnection& c) {
        // Nothing here renumbers the remaining items. Removing the middle one of positions 0, 1, 2
        // leaves 0 and 2, and the next append takes 3, the largest plus one. A reorder closes such
        // gaps.
        playlists.removeItemFromPlaylist(c, playlistId, mediaRefId);
        // Counting the rows left, instead of subtracting one, keeps the count right even when the
        // item was not in the playlist.
        const qint64 remaining = qint64(playlists.getPlaylistItems(c, playlistId).size());
        playlists.updateItemCount(c, playlistId, remaining, now);
    };
    co_await db_.transaction(std::move(remove));
    co_await load();
}

// Asks the store, since the published state carries only playlists and their counts, not their
// items.
QCoro::Task<bool> PlaylistManager::isLiked(QString itemIdOrPath, QString sourceId) {
    const auto items = co_await db_.playlistDao().getPlaylistItems(kLikedPlaylistId);
    co_return holds(items, MediaRefDao::idFor(sourceId, itemIdOrPath));
}

// The result tells which branch ran. Publishing the new liked count is left to the add or remove
// method called, which reloads after its write.
QCoro::Task<bool> PlaylistManager::toggleLiked(QString itemIdOrPath, QString sourceId,
                                               std::optional<QString> thumbnailUrl, QString title) {
    const QString refId = MediaRefDao::idFor(sourceId, itemIdOrPath);
    const auto items = co_await db_.playlistDao().getPlaylistItems(kLikedPlaylistId);
    if (holds(items, refId)) {
        co_await removeFromPlaylist(refId, kLikedPlaylistId);
        co_return false;
    }
    co_await addToPlaylist(itemIdOrPath, kLikedPlaylistId, sourceId, thumbnailUrl, title,
                           std::nullopt);
    co_return true;
}

QCoro::Task<std::vector<PlaylistItemModel>> PlaylistManager::getPlaylistItems(QString playlistId) {
    const PlaylistDao& playlists = db_.playlistDao();
    const MediaRefDao& mediaRefs = db_.mediaRefDao();
    // Items and their media references are read in one database call, with one reference lookup
    // per item.
    auto read = [=, &playlists, &mediaRefs](DbConnection& c) {
        std::vector<PlaylistItemModel> models;
        for (const PlaylistItemRow& item : playlists.getPlaylistItems(c, playlistId)) {
            models.push_back(
                PlaylistItemModel::fromDb(item, mediaRefs.getMediaRefById(c, item.mediaRefId)));
        }
        return models;
    };
    co_return co_await db_.run(std::move(read));
}

QCoro::Task<> PlaylistManager::reorderPlaylistItems(QString playlistId, int oldIndex,
                                                    int newIndex) {
    const PlaylistDao& playlists = db_.playlistDao();
    // Read and renumbered in one transaction, so an append meanwhile keeps its own position.
    auto reorder = [=, &playlists](DbConnection& c) {
        std::vector<PlaylistItemRow> items = playlists.getPlaylistItems(c, playlistId);
        const int count = int(items.size());
        // Both indexes are checked against the count before the removal. The last allowed target,
        // count - 1, is then the end of the shortened list, where inserting is still valid.
        if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex >= count)
            return;
        // The row is copied out before the erase, which would invalidate a reference to it. Moving
        // index 0 to 2 in A, B, C, D leaves B, C, D and then gives B, C, A, D.
        PlaylistItemRow moved = items[std::size_t(oldIndex)];
        items.erase(items.begin() + oldIndex);
        items.insert(items.begin() + newIndex, std::move(moved));
        for (std::size_t i = 0; i < items.size(); ++i) {
            playlists.updateItemPosition(c, items[i].id, qint64(i));
        }
    };
    // Positions are not part of the published state, so no reload follows; a caller that shows the
    // items has to read them again.
    co_await db_.transaction(std::move(reorder));
}

QCoro::Task<> migrateLocalServerFavoritesToServer(PlaylistManager& manager,
                                                  SourceManager& sourceManager) {
    try {
        const std::vector<PlaylistItemModel> liked =
            co_await manager.getPlaylistItems(kLikedPlaylistId);
        if (liked.empty())
            co_return;
        const std::vector<MediaSource> sources = co_await sourceManager.getAllSources();
        QSet<QString> serverSourceIds;
        for (const MediaSource& source : sources) {
            if (source.type == SourceType::emby || source.type == SourceType::jellyfin) {
                serverSourceIds.insert(source.id);
            }
        }
        if (serverSourceIds.isEmpty())
            co_return;
        // The loop runs over its own copy of the liked items, so removing entries from the store
        // does not disturb it.
        for (const PlaylistItemModel& item : liked) {
            const QString& ref = item.mediaRefId;
            const qsizetype colon = ref.indexOf(QLatin1Char(':'));
            // Skips ids without a colon (-1) as well as those with an empty source part (0).
            if (colon < 1)
                continue;
            const QString sourceId = ref.left(colon);
            if (!serverSourceIds.contains(sourceId))
                continue;
            // Keeps what follows the last slash: "s1:/lib/42" and "s1:42" both give "42".
            const QString serverItemId = ref.mid(colon + 1).section(QLatin1Char('/'), -1);
            if (serverItemId.isEmpty())
                continue;
            // The inner try confines a failure to its item, so the remaining ones are still
            // attempted. The outer one covers reading the liked items and the sources.
            try {
                // The shared pointer is held through the request below, which keeps the adapter
                // alive while the coroutine is suspended.
                const std::shared_ptr<SourceAdapter> adapter =
                    co_await sourceManager.getAdapter(sourceId);
                auto* server = dynamic_cast<MediaServerAdapterBase*>(adapter.get());
                if (!server)
                    continue;
                const bool accepted = co_await server->setFavorite(serverItemId, true);
                if (accepted) {
                    // The local like goes only after the server has accepted the favourite. On a
                    // refusal or an exception from the server call it stays in the liked list.
                    co_await manager.removeFromPlaylist(ref, kLikedPlaylistId);
                }
            } catch (...) {
                debugConsole(QStringLiteral("[FavoritesMigration] %1 failed: %2")
                                 .arg(ref, describeException(std::current_exception())));
            }
        }
    } catch (...) {
        debugConsole(QStringLiteral("[FavoritesMigration] error: %1")
                         .arg(describeException(std::current_exception())));
    }
}

} // namespace kestro
