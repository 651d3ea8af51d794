#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "toolkit/state/notifier.h"
#include "toolkit/timestamp.h"

namespace kestro {

class AppDatabase;
class SourceManager;
struct MediaRefRow;
struct PlaylistRow;
struct PlaylistItemRow;

// The id and stored name of the default playlist, the liked list.
inline const QString kLikedPlaylistId = QStringLiteral("liked");
inline const QString kLikedPlaylistName = QStringLiteral("Liked");

// A playlist as the screens show it.
struct PlaylistModel {
    QString id;
    QString name;
    bool isDefault = false;
    qint64 itemCount = 0;
    qint64 sortOrder = 0;
    Timestamp updatedAt;

    static PlaylistModel fromDb(const PlaylistRow& row);
    bool isLiked() const { return id == kLikedPlaylistId; }
    bool operator==(const PlaylistModel&) const = default;
};

// One item of a playlist joined with its media reference.
struct PlaylistItemModel {
    qint64 id = 0;
    QString mediaRefId;
    // The media reference's title; without one, the title taken from the reference id.
    QString title;
    std::optional<QString> thumbnailUrl;
    std::optional<qint64> durationMs;
    qint64 position = 0;
    Timestamp addedAt;

    static PlaylistItemModel fromDb(const PlaylistItemRow& item,
                                    const std::optional<MediaRefRow>& ref);
    std::optional<std::chrono::milliseconds> duration() const;
    bool operator==(const PlaylistItemModel&) const = default;
};

struct PlaylistManagerState {
    // Every playlist, the liked list included, by sort order.
    std::vector<PlaylistModel> playlists;
    bool isLoading = false;
    // The text of the error that ended the first load.
    std::optional<QString> error;

    bool operator==(const PlaylistManagerState&) const = default;
};

// The user's playlists and their items. An item is named by its id or path and its source id;
// its media reference id is the two joined by ":". Only the start catches store errors; every
// operation passes them to its caller.
class PlaylistManager : public Notifier<PlaylistManagerState> {
public:
    // Starts ensuring the liked list and loading the playlists, without awaiting them.
    explicit PlaylistManager(AppDatabase& db, QObject* parent = nullptr);

    QCoro::Task<PlaylistModel> createPlaylist(QString name);
    // Renames a user playlist; the liked list and a missing id are left alone.
    QCoro::Task<> updatePlaylist(QString playlistId, QString name);
    // False for the liked list and for a missing id.
    QCoro::Task<bool> deletePlaylist(QString playlistId);
    // Appends the item unless the playlist holds it already.
    QCoro::Task<> addToPlaylist(QString itemIdOrPath, QString playlistId, QString sourceId,
                                std::optional<QString> thumbnailUrl, QString title,
                                std::optional<qint64> durationMs = std::nullopt);
    QCoro::Task<> removeFromPlaylist(QString mediaRefId, QString playlistId);
    QCoro::Task<bool> isLiked(QString itemIdOrPath, QString sourceId);
    // True when the item is liked afterwards, false when it was removed from the liked list.
    QCoro::Task<bool> toggleLiked(QString itemIdOrPath, QString sourceId,
                                  std::optional<QString> thumbnailUrl, QString title);
    // The playlist's items by position.
    QCoro::Task<std::vector<PlaylistItemModel>> getPlaylistItems(QString playlistId);
    // Moves the item at `oldIndex` to `newIndex` (counted after the removal) and numbers the
    // positions 0 to n-1; an index outside the list changes nothing.
    QCoro::Task<> reorderPlaylistItems(QString playlistId, int oldIndex, int newIndex);
    QCoro::Task<> refresh();

private:
    QCoro::Task<> initialize();
    QCoro::Task<> ensureLikedPlaylist();
    QCoro::Task<> load();

    AppDatabase& db_;
};

// Moves liked items of Emby and Jellyfin sources to their servers' favourites and drops each
// one the server accepted. Never throws: failures are written to the debug console.
QCoro::Task<> migrateLocalServerFavoritesToServer(PlaylistManager& manager,
                                                  SourceManager& sourceManager);

} // namespace kestro
