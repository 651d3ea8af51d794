#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "domain/playlist/playlist_manager.h"

namespace kestro {

// The folder a playlist row names under its title: the part of the media reference's path
// before its last "/", empty when the path has none.
QString playlistItemFolderOf(const QString& mediaRefId);
// The final index of a row dragged from `oldIndex` to the gap `gapIndex` (the gap counts the
// rows before it, the dragged one included): a gap below the row is one past its new place.
int playlistReorderTarget(int oldIndex, int gapIndex);
// The gap a dragged row's centre at `centerY` (from the list's top, rows `stride` apart) falls
// into, in the same terms: the number of rows whose resting centre lies above it.
int playlistDropGap(qreal centerY, qreal stride, int count);

// The rows of a playlist's detail page, keyed by the item's row id; a reorder moves a row.
class PlaylistItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the playlist detail page's model")
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        MediaRefIdRole,
        TitleRole,
        FolderRole,
        ThumbnailUrlRole,
        DurationTextRole,
        AddedTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<PlaylistItemModel>& items() const { return items_; }
    void setItems(std::vector<PlaylistItemModel> items);
    void move(int from, int to);

private:
    std::vector<PlaylistItemModel> items_;
};

// The page of one playlist's items: opened with the playlist itself (from the playlists page)
// or with its id only (a route). Plays the rows as a queue, reorders them on screen before the
// store, and removes them.
class PlaylistDetailPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The view whose frames end a player navigation's guard.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(kestro::PlaylistItemsModel* items READ itemsModel CONSTANT)

public:
    explicit PlaylistDetailPageModel(QObject* parent = nullptr);
    ~PlaylistDetailPageModel() override;

    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    bool loading() const { return loading_; }
    QString content() const;
    QString errorText() const;
    QString title() const;
    PlaylistItemsModel* itemsModel() { return &items_; }
    const std::optional<PlaylistModel>& playlist() const { return playlist_; }

    // Starts the page with its inputs: the playlist's map, else its id.
    Q_INVOKABLE void open(const QVariantMap& playlist, const QString& playlistId);
    // The list's drop: `gapIndex` as playlistReorderTarget takes it.
    Q_INVOKABLE void reorder(int oldIndex, int gapIndex);
    Q_INVOKABLE void removeAt(int index);
    Q_INVOKABLE void playAt(int index);
    Q_INVOKABLE void showRowMenu(int index);
    Q_INVOKABLE int dropGap(qreal centerY, qreal stride) const;

    QCoro::Task<> loadData();
    QCoro::Task<> reorderItems(int oldIndex, int gapIndex);
    QCoro::Task<> removeItem(PlaylistItemModel item);
    QCoro::Task<> showRowMenuFor(PlaylistItemModel item);

signals:
    void viewChanged();
    void changed();

private:
    PlaylistManager& manager() const;
    QCoro::Task<> awaitFirstLoad();
    QCoro::Task<> clearOpeningAfterFrame();

    QPointer<QQuickItem> view_;
    std::optional<PlaylistModel> playlist_;
    std::optional<QString> playlistId_;
    PlaylistItemsModel items_;
    bool loaded_ = false;
    bool loading_ = true;
    std::optional<QString> errorText_;
    bool openingPlayer_ = false;
    quint64 generation_ = 0;
};

} // namespace kestro
