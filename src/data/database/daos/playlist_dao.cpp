/*
 * Reads and writes playlists and the items in them, two tables that are changed independently
 * here. The coroutine forms copy their arguments into a closure, await it through db_ and end up
 * in the DbConnection overload, which runs the SQL. No write to one table adjusts the other, so a
 * caller that adds or removes items also has to call updateItemCount. Writes to existing rows drop
 * the number of rows changed, so an id without a row passes silently.
 */
#include "data/database/daos/playlist_dao.h"

#include "toolkit/clock.h"

namespace kestro {

namespace {

// Guards updates that take their target row from the change set. updatePlaylist dereferences the
// id right after this check, which is valid only when the slot holds a value.
void requireId(const PlaylistsCompanion& playlist) {
    if (!playlist.id.value()) {
        throw InvalidChangeSetError(playlist.toString(),
                                    {QStringLiteral("id: must be present to name the row")});
    }
}

} // namespace

QCoro::Task<std::vector<PlaylistRow>> PlaylistDao::getAllPlaylists() {
    auto body = [this](DbConnection& c) { return getAllPlaylists(c); };
    co_return co_await db_.run(std::move(body));
}

std::vector<PlaylistRow> PlaylistDao::getAllPlaylists(DbConnection& c) const {
    return c.selectRows<PlaylistRow>(QStringLiteral("SELECT * FROM \"playlists\""));
}

QCoro::Task<std::vector<PlaylistRow>> PlaylistDao::getAllPlaylistsOrdered() {
    auto body = [this](DbConnection& c) { return getAllPlaylistsOrdered(c); };
    co_return co_await db_.run(std::move(body));
}

// Playlists that share a sort_order come back in no fixed order among themselves.
std::vector<PlaylistRow> PlaylistDao::getAllPlaylistsOrdered(DbConnection& c) const {
    return c.selectRows<PlaylistRow>(
        QStringLiteral("SELECT * FROM \"playlists\" ORDER BY \"sort_order\" ASC"));
}

QCoro::Task<std::optional<PlaylistRow>> PlaylistDao::getPlaylistById(QString id) {
    auto body = [=, this](DbConnection& c) { return getPlaylistById(c, id); };
    co_return co_await db_.run(std::move(body));
}

std::optional<PlaylistRow> PlaylistDao::getPlaylistById(DbConnection& c, const QString& id) const {
    return c.selectSingleRow<PlaylistRow>(
        QStringLiteral("SELECT * FROM \"playlists\" WHERE \"id\" = ?"), {id});
}

QCoro::Task<> PlaylistDao::insertPlaylist(PlaylistsCompanion playlist) {
    auto body = [=, this](DbConnection& c) { insertPlaylist(c, playlist); };
    co_await db_.run(std::move(body));
}

void PlaylistDao::insertPlaylist(DbConnection& c, const PlaylistsCompanion& playlist) const {
    c.insert(playlist);
}

QCoro::Task<> PlaylistDao::updatePlaylist(PlaylistsCompanion playlist) {
    auto body = [=, this](DbConnection& c) { updatePlaylist(c, playlist); };
    co_await db_.run(std::move(body));
}

// The check comes first, so a change set without an id throws before any SQL runs. Slots that are
// absent leave their columns as they are.
void PlaylistDao::updatePlaylist(DbConnection& c, const PlaylistsCompanion& playlist) const {
    requireId(playlist);
    c.update(playlist, kWhereIdIs, {*playlist.id.value()});
}

QCoro::Task<> PlaylistDao::deletePlaylist(QString id) {
    auto body = [=, this](DbConnection& c) { deletePlaylist(c, id); };
    co_await db_.run(std::move(body));
}

void PlaylistDao::deletePlaylist(DbConnection& c, const QString& id) const {
    c.remove(playlistsTable(), kWhereIdIs, {id});
}

QCoro::Task<> PlaylistDao::updateItemCount(QString playlistId, qint64 count) {
    // Read before the work is handed over, so the stamp is the time of the request and not of a
    // later turn on the connection thread.
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { updateItemCount(c, playlistId, count, now); };
    co_await db_.run(std::move(body));
}

// The count is stored as given and not computed from "playlist_items"; keeping it true to the
// items is up to the caller.
void PlaylistDao::updateItemCount(DbConnection& c, const QString& playlistId, qint64 count,
                                  const Timestamp& now) const {
    PlaylistsCompanion change;
    change.itemCount = count;
    change.updatedAt = now;
    c.update(change, kWhereIdIs, {playlistId});
}

QCoro::Task<> PlaylistDao::updateSortOrder(QString playlistId, qint64 order) {
    auto body = [=, this](DbConnection& c) { updateSortOrder(c, playlistId, order); };
    co_await db_.run(std::move(body));
}

void PlaylistDao::updateSortOrder(DbConnection& c, const QString& playlistId, qint64 order) const {
    PlaylistsCompanion change;
    change.sortOrder = order;
    c.update(change, kWhereIdIs, {playlistId});
}

QCoro::Task<> PlaylistDao::batchUpdateSortOrders(SortOrders orders) {
    // Returns before anything is handed to the connection, so an empty list costs no thread hop.
    if (orders.empty())
        co_return;
    // Passed to run and not to db_.transaction, because the DbConnection form opens the
    // transaction itself.
    auto body = [=, this](DbConnection& c) { batchUpdateSortOrders(c, orders); };
    co_await db_.run(std::move(body));
}

// Either all the new orders are stored or none, so readers don't meet a half-reordered list. Pairs
// are written in sequence, so for a repeated id the last one counts: (a, 0), (b, 1), (a, 2) leaves
// a at 2.
void PlaylistDao::batchUpdateSortOrders(DbConnection& c, const SortOrders& orders) const {
    if (orders.empty())
        return;
    c.transaction([&](DbConnection& t) {
        for (const auto& [playlistId, order] : orders)
            updateSortOrder(t, playlistId, order);
    });
}

QCoro::Task<qint64> PlaylistDao::getMaxSortOrder() {
    auto body = [this](DbConnection& c) { return getMaxSortOrder(c); };
    co_return co_await db_.run(std::move(body));
}

// MAX over an empty table still yields one row, holding NULL, so it is value_or that covers the
// empty table. With -1 as the answer, a caller that appends at maximum + 1 starts at 0.
qint64 PlaylistDao::getMaxSortOrder(DbConnection& c) const {
    const auto row =
        c.selectSingle(QStringLiteral("SELECT MAX(sort_order) as max_order FROM playlists"));
    if (!row)
        return -1;
    return RowReader(*row).optInteger(QStringLiteral("max_order")).value_or(-1);
}

QCoro::Task<std::vector<PlaylistItemRow>> PlaylistDao::getPlaylistItems(QString playlistId) {
    auto body = [=, this](DbConnection& c) { return getPlaylistItems(c, playlistId); };
    co_return co_await db_.run(std::move(body));
}

// An id without items, or without a playlist, gives an empty vector. Items with equal positions
// have no fixed order among themselves.
std::vector<PlaylistItemRow> PlaylistDao::getPlaylistItems(DbConnection& c,
                                                           const QString& playlistId) const {
    return c.selectRows<PlaylistItemRow>(
        QStringLiteral("SELECT * FROM \"playlist_items\" WHERE \"playlist_id\" = ? "
                       "ORDER BY \"position\" ASC"),
        {playlistId});
}

QCoro::Task<qint64> PlaylistDao::addItemToPlaylist(PlaylistItemsCompanion item) {
    auto body = [=, this](DbConnection& c) { return addItemToPlaylist(c, item); };
    co_return co_await db_.run(std::move(body));
}

// The position is whatever the change set carries; none is worked out here. getMaxPosition gives a
// caller the current end of the list.
qint64 PlaylistDao::addItemToPlaylist(DbConnection& c, const PlaylistItemsCompanion& item) const {
    // The id column is the row id, so the new row id is the item's id.
    return c.insert(item);
}

QCoro::Task<> PlaylistDao::removeItemFromPlaylist(QString playlistId, QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { removeItemFromPlaylist(c, playlistId, mediaRefId); };
    co_await db_.run(std::move(body));
}

// The match is on the media reference and not on the item id, so a reference listed twice loses
// both rows. The others keep their positions: removing the item at 2 from 1, 2, 3 leaves 1 and 3,
// and getMaxPosition still answers 3.
void PlaylistDao::removeItemFromPlaylist(DbConnection& c, const QString& playlistId,
                                         const QString& mediaRefId) const {
    c.remove(playlistItemsTable(), QStringLiteral("\"playlist_id\" = ? AND \"media_ref_id\" = ?"),
             {playlistId, mediaRefId});
}

QCoro::Task<qint64> PlaylistDao::getMaxPosition(QString playlistId) {
    auto body = [=, this](DbConnection& c) { return getMaxPosition(c, playlistId); };
    co_return co_await db_.run(std::move(body));
}

// The fallback is 0 here and not the -1 of getMaxSortOrder, so maximum + 1 gives 1 for the first
// item of an empty playlist. An only item at position 0 gives the same answer as no items.
qint64 PlaylistDao::getMaxPosition(DbConnection& c, const QString& playlistId) const {
    const auto row = c.selectSingle(
        QStringLiteral("SELECT MAX(\"position\") AS max_position FROM \"playlist_items\" "
                       "WHERE \"playlist_id\" = ?"),
        {playlistId});
    if (!row)
        return 0;
    return RowReader(*row).optInteger(QStringLiteral("max_position")).value_or(0);
}

QCoro::Task<> PlaylistDao::updateItemPosition(qint64 itemId, qint64 position) {
    auto body = [=, this](DbConnection& c) { updateItemPosition(c, itemId, position); };
    co_await db_.run(std::move(body));
}

// The item id is the row id that addItemToPlaylist returned, so it names one row without the
// playlist id. No other item is shifted; a reorder takes one call for each item that moves.
void PlaylistDao::updateItemPosition(DbConnection& c, qint64 itemId, qint64 position) const {
    PlaylistItemsCompanion change;
    change.position = position;
    c.update(change, kWhereIdIs, {itemId});
}

} // namespace kestro
