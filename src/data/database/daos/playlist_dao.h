#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/playlist_item_row.h"
#include "data/database/rows/playlist_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The playlists and their items ("playlists", "playlist_items"). Each operation has an async
// form that runs on the connection thread and a form over a DbConnection that joins the
// caller's running transaction. Forms that stamp a time take it as an argument; the async
// forms read it from the process clock.
class PlaylistDao {
public:
    explicit PlaylistDao(AppDatabase& db) : db_(db) {}

    // Every row, in no particular order.
    QCoro::Task<std::vector<PlaylistRow>> getAllPlaylists();
    std::vector<PlaylistRow> getAllPlaylists(DbConnection& c) const;

    // Every row by sort_order ascending.
    QCoro::Task<std::vector<PlaylistRow>> getAllPlaylistsOrdered();
    std::vector<PlaylistRow> getAllPlaylistsOrdered(DbConnection& c) const;

    QCoro::Task<std::optional<PlaylistRow>> getPlaylistById(QString id);
    std::optional<PlaylistRow> getPlaylistById(DbConnection& c, const QString& id) const;

    // A plain insert: an existing id fails with SQLite's constraint error.
    QCoro::Task<> insertPlaylist(PlaylistsCompanion playlist);
    void insertPlaylist(DbConnection& c, const PlaylistsCompanion& playlist) const;

    // Writes the present slots to the row named by the change set's id, which must be present.
    QCoro::Task<> updatePlaylist(PlaylistsCompanion playlist);
    void updatePlaylist(DbConnection& c, const PlaylistsCompanion& playlist) const;

    // Deletes the "playlists" row only; its items stay.
    QCoro::Task<> deletePlaylist(QString id);
    void deletePlaylist(DbConnection& c, const QString& id) const;

    // Sets item_count and updated_at.
    QCoro::Task<> updateItemCount(QString playlistId, qint64 count);
    void updateItemCount(DbConnection& c, const QString& playlistId, qint64 count,
                         const Timestamp& now) const;

    // Sets sort_order; updated_at stays.
    QCoro::Task<> updateSortOrder(QString playlistId, qint64 order);
    void updateSortOrder(DbConnection& c, const QString& playlistId, qint64 order) const;

    // (playlist id, sort order) pairs, written as one transaction; updated_at stays.
    using SortOrders = std::vector<std::pair<QString, qint64>>;
    QCoro::Task<> batchUpdateSortOrders(SortOrders orders);
    void batchUpdateSortOrders(DbConnection& c, const SortOrders& orders) const;

    // The largest sort_order, or -1 for an empty table.
    QCoro::Task<qint64> getMaxSortOrder();
    qint64 getMaxSortOrder(DbConnection& c) const;

    // The playlist's items by position ascending.
    QCoro::Task<std::vector<PlaylistItemRow>> getPlaylistItems(QString playlistId);
    std::vector<PlaylistItemRow> getPlaylistItems(DbConnection& c, const QString& playlistId) const;

    // Inserts an item and answers the id the database gave it.
    QCoro::Task<qint64> addItemToPlaylist(PlaylistItemsCompanion item);
    qint64 addItemToPlaylist(DbConnection& c, const PlaylistItemsCompanion& item) const;

    // Deletes the playlist's rows of that media reference.
    QCoro::Task<> removeItemFromPlaylist(QString playlistId, QString mediaRefId);
    void removeItemFromPlaylist(DbConnection& c, const QString& playlistId,
                                const QString& mediaRefId) const;

    // The largest position of the playlist's items, or 0 when it has none.
    QCoro::Task<qint64> getMaxPosition(QString playlistId);
    qint64 getMaxPosition(DbConnection& c, const QString& playlistId) const;

    QCoro::Task<> updateItemPosition(qint64 itemId, qint64 position);
    void updateItemPosition(DbConnection& c, qint64 itemId, qint64 position) const;

private:
    AppDatabase& db_;
};

} // namespace kestro
