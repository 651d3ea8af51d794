#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/media_source.h"
#include "presentation/pages/favorites/favorites_rows_model.h"
#include "presentation/pages/favorites/favorites_rules.h"

namespace kestro {

class ProviderContainer;
class QueryWatch;

// The app-wide favourites screen: one entry per media server, whose favourites live on the
// server, and the local favourites (the "liked" playlist) with their live histories. It marks
// the favourite last played from here, jumps to it once when the page first opens, plays the
// favourites as a queue, removes with undo and switches between list and grid.
class FavoritesPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::FavoritesRowsModel* rows READ rows CONSTANT)
    // The ListView or GridView that shows the rows; the one-time jump moves it.
    Q_PROPERTY(QQuickItem* rowsView READ rowsView WRITE setRowsView NOTIFY rowsViewChanged)
    // "loading", "content" or "empty".
    Q_PROPERTY(QString contentState READ contentState NOTIFY changed)
    // {id, name} per Emby or Jellyfin source, in the database's order.
    Q_PROPERTY(QVariantList serverSources READ serverSources NOTIFY changed)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(bool hasLastPlayed READ hasLastPlayed NOTIFY changed)
    // The row that takes the first focus: the last played, else the first one unless a server
    // entry takes it (-1).
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY changed)
    // Rows may still take the first focus: until the one-time jump is over.
    Q_PROPERTY(bool initialFocusPending READ initialFocusPending NOTIFY changed)
    Q_PROPERTY(bool isGridView READ isGridView NOTIFY gridViewChanged)
    Q_PROPERTY(bool backToTopVisible READ backToTopVisible NOTIFY backToTopVisibleChanged)

public:
    explicit FavoritesPageModel(QObject* parent = nullptr);
    ~FavoritesPageModel() override;

    FavoritesRowsModel* rows() { return &rows_; }
    QQuickItem* rowsView() const { return rowsView_; }
    void setRowsView(QQuickItem* view);

    QString contentState() const;
    QVariantList serverSources() const;
    bool hasItems() const { return items_ && !items_->empty(); }
    bool hasLastPlayed() const { return lastPlayedRefId().has_value(); }
    int focusIndex() const;
    bool initialFocusPending() const { return initialFocusPending_; }
    bool isGridView() const;
    bool backToTopVisible() const { return backToTopVisible_; }
    // How many times an emission of the histories redrew the rows.
    int historyRedraws() const { return historyRedraws_; }

    // The grid's layout over a page `width` wide.
    Q_INVOKABLE int gridColumns(qreal width) const { return favorites::gridColumns(width); }
    Q_INVOKABLE qreal gridTileWidth(qreal width) const { return favorites::gridTileWidth(width); }
    Q_INVOKABLE qreal gridTileHeight(qreal width) const {
        return favorites::gridTileHeight(favorites::gridTileWidth(width));
    }

    Q_INVOKABLE void start();
    // The pull-to-refresh: the list stays while the new one loads.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void play(int index);
    // The last played favourite, else the first.
    Q_INVOKABLE void resume();
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void openActions(int index);
    Q_INVOKABLE void openServerFavorites(const QString& sourceId);
    Q_INVOKABLE void toggleGridView();
    // The view's offset below its top; the back-to-top button shows past 400 px.
    Q_INVOKABLE void setScrollOffset(qreal offset);

signals:
    void changed();
    void rowsViewChanged();
    void gridViewChanged();
    void backToTopVisibleChanged();
    // The page lays the rows out again before the one-time jump moves them.
    void jumpRequested(int index);

private:
    ProviderContainer& container() const;
    QCoro::Task<> loadItems();
    QCoro::Task<> removeItem(PlaylistItemModel item);
    QCoro::Task<> undoRemove(PlaylistItemModel item);
    QCoro::Task<> showActions(PlaylistItemModel item);
    QCoro::Task<> clearOpeningAfterFrame();
    QCoro::Task<> jumpOnce();
    void watchHistory(const QStringList& ids);
    void onHistories(const std::vector<PlayHistoryRow>& rows);
    // Whether the rows change what is drawn, when they hold the same ids as the map; then the
    // map holds them. Nothing when ids came or went.
    std::optional<bool> takeChangedHistories(const std::vector<PlayHistoryRow>& rows);
    std::optional<QString> lastPlayedRefId() const;
    std::optional<PlaylistItemModel> itemAt(int index) const;
    void scheduleJump();
    // The row at focusIndex, or the first server entry, takes the focus the page holds.
    void focusInitialStop();
    QQuickWindow* window() const;

    FavoritesRowsModel rows_;
    QPointer<QQuickItem> rowsView_;
    // Held while the initial stop waits for the rows to take the focus.
    QMetaObject::Connection initialFocusWait_;
    std::optional<std::vector<PlaylistItemModel>> items_;
    std::vector<MediaSource> serverSources_;
    favorites::HistoryMap histories_;
    std::unique_ptr<QueryWatch> historyWatch_;
    bool loading_ = true;
    bool started_ = false;
    std::optional<QString> jumpTargetRefId_;
    bool jumpScheduled_ = false;
    bool initialFocusPending_ = true;
    bool openingPlayer_ = false;
    bool backToTopVisible_ = false;
    int historyRedraws_ = 0;
    quint64 loadGeneration_ = 0;
};

} // namespace kestro
