#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "domain/playlist/playlist_manager.h"

namespace kestro {

class ProviderContainer;

// The tile colour of a playlist on the playlists page: red for the liked list, else one of six
// picked by a hash of the name that is the same in every run.
QColor playlistTileColor(const PlaylistModel& playlist);
// The playlists grid's columns: 5 on the TV layout, 3 from 600 wide, else 2.
int playlistGridColumns(QSizeF window);
// The playlists the page lists: the user's own, the most recently changed first.
std::vector<PlaylistModel> listedPlaylists(const std::vector<PlaylistModel>& all);
// A playlist name as the user typed it, without the white space around it; none when blank.
std::optional<QString> playlistNameOf(const QString& typed);
// The playlist as the detail page takes it from this page, and back.
QVariantMap playlistToMap(const PlaylistModel& playlist);
std::optional<PlaylistModel> playlistFromMap(const QVariantMap& map);

// The playlists page: the user's playlists as tiles, and their creation, renaming and removal
// through dialogs. It follows the playlist manager's state.
class PlaylistPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Per tile: id, name, countText, color, liked.
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY changed)

public:
    explicit PlaylistPageModel(QObject* parent = nullptr);
    ~PlaylistPageModel() override;

    // Follows the playlists of its engine's registry, which is known from here on.
    void classBegin() override;
    void componentComplete() override {}

    bool loading() const;
    QVariantList playlists() const;

    Q_INVOKABLE int columnsFor(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE void openPlaylist(int index);
    Q_INVOKABLE void showOptions(int index);
    Q_INVOKABLE void createPlaylist();

    QCoro::Task<> showPlaylistOptions(PlaylistModel playlist);
    QCoro::Task<> showCreatePlaylistDialog();
    QCoro::Task<> showRenameDialog(PlaylistModel playlist);
    QCoro::Task<> confirmDelete(PlaylistModel playlist);

signals:
    void changed();

private:
    ProviderContainer& container() const;
    PlaylistManager& manager() const;
    std::optional<PlaylistModel> listedAt(int index) const;
    // The name dialog's answer: a trimmed name, none when it was closed without one.
    QCoro::Task<std::optional<QString>> askName(QString title, QString confirmLabel, QString text,
                                                bool hint);

};

} // namespace kestro
