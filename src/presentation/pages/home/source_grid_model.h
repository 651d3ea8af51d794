#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "presentation/providers/library_providers.h"

namespace kestro {

class TVFocusManager;

// The caption under a source card: its address with credentials, secret query pairs and the
// scheme removed ("http://u:p@h/get.php?password=p" shows "h/get.php"); empty without one.
QString sourceCardAddress(const MediaSource& source);

// The home grid's columns for the space it has: 2 below 600, 3 (portrait) or 4 (landscape)
// below the TV layout, 5 on it.
int homeGridColumns(qreal availableWidth, qreal windowWidth, qreal windowHeight);

// The rows of the home grid over mediaLibraryItemsProvider, keyed by entry id: a new list moves,
// inserts and removes rows, and never resets the model, so each card lives while its entry does
// and keeps its focus across a change of order. It also does the grid's focus work: the first
// card published as "home.first_source_card" while the grid shows (not while loading, failed or
// sorting), the card at the removed one's place focused when the focused entry goes, and the
// last row focused in sort mode focused again when sort mode ends.
class SourceGridModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool sortMode READ sortMode NOTIFY sortModeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The rows of the sort list: the sources and playlists, which lead the entries.
    Q_PROPERTY(int sortRowCount READ sortRowCount NOTIFY countChanged)
    // The sort list's chosen row (-1 for none) and whether it is being moved.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY sortStateChanged)
    Q_PROPERTY(bool isMoving READ isMoving NOTIFY sortStateChanged)
    // The grid's first card, set by the view as cards come and go.
    Q_PROPERTY(QQuickItem* firstCard READ firstCard WRITE setFirstCard NOTIFY firstCardChanged)
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        KindRole,      // "source", "playlist" or "quickAccess"
        TypeKeyRole,   // the source type's brand key, "liked"/"playlist", or the shortcut's name
        TitleRole,
        SubtitleRole,
        BadgeRole,     // a source's credential problem, shown instead of its subtitle
        IconRole,
        LogoRole,
        GradientStartRole,
        GradientEndRole,
        SortableRole,
    };
    Q_ENUM(Role)

    // What a row's card shows, worked out once when the row comes or changes, so the grid's
    // role reads stay cheap.
    struct CardLook {
        QString kind;
        QString typeKey;
        QString title;
        QString subtitle;
        QString badge;
        QString icon;
        QString logo;
        QColor start;
        QColor end;
        bool sortable = false;
    };

    explicit SourceGridModel(QObject* parent = nullptr);
    ~SourceGridModel() override;

    // Follows the home items of its engine's registry, which is known from here on.
    void classBegin() override;
    void componentComplete() override {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return loading_; }
    QString errorText() const { return errorText_; }
    bool sortMode() const { return sortMode_; }
    int count() const { return int(rows_.size()); }
    QQuickItem* firstCard() const { return firstCard_; }
    void setFirstCard(QQuickItem* card);
    int sortRowCount() const;
    int selectedIndex() const;
    bool isMoving() const;

    // The sort list's remote steps: select a row and start moving it, stop and clear the
    // choice, and note where the moved row goes.
    void startMovingRow(int row);
    void clearSortSelection();
    void moveSelectionTo(int row);
    // Moves sort row `from` to `to` in the store, then has the sources and the playlists read
    // again, which brings the entries back in the new order. A failure is only logged.
    QCoro::Task<> applyReorder(int from, int to);
    // A drag of sort row `oldIndex` ended over gap `dropIndex` (counted before the row left).
    Q_INVOKABLE void dropRow(int oldIndex, int dropIndex);

    // A card's focus change, reported by the view; in sort mode it is the row's.
    Q_INVOKABLE void noteFocus(const QString& entryId, bool focused);
    // Opens the entry: its screen, the browser or live TV.
    Q_INVOKABLE void open(int row);
    // A long press: the menu of a source or playlist; a shortcut has none and opens instead.
    Q_INVOKABLE void openMenu(int row);
    // Focuses the published first card; false (the key goes on) when none is published.
    Q_INVOKABLE bool focusFirstCard();
    Q_INVOKABLE void toggleSortMode();
    // Back on the home page: ends sort mode and answers true, or answers false.
    Q_INVOKABLE bool leaveSortMode();
    Q_INVOKABLE int columnsFor(qreal availableWidth, qreal windowWidth, qreal windowHeight) const {
        return homeGridColumns(availableWidth, windowWidth, windowHeight);
    }

signals:
    void statusChanged();
    void sortModeChanged();
    void countChanged();
    void firstCardChanged();
    void sortStateChanged();
    // The view focuses the card of this row (after the frame it was laid out in).
    void focusRequested(int row);

private:
    struct Row {
        QString id;
        MediaLibraryItem item;
        CardLook look;
    };
    // Sets `row`'s entry and the look that goes with it.
    void setItem(Row& row, const MediaLibraryItem& item);
    void itemsChanged();
    void applyItems(const std::vector<MediaLibraryItem>& items);
    void publishFirstCard();
    void requestFocusOn(const QString& id);
    int rowOf(const QString& id) const;
    // Follows the status of every IPTV playlist shown, for its card's freshness caption.
    void watchPlaylistStatuses();
    void rowChanged(const QString& id);
    QString subtitleOf(const Row& row, const QString& fallback) const;

    struct StatusWatch {
        PlaylistStatusArgs args;
        std::shared_ptr<PlaylistStatusStream> stream;
        QMetaObject::Connection connection;
    };
    std::map<QString, StatusWatch> statuses_;

    std::vector<Row> rows_;
    bool loading_ = true;
    QString errorText_;
    bool sortMode_ = false;
    QPointer<QQuickItem> firstCard_;
    // The item published under the name, and to whom.
    QPointer<QQuickItem> published_;
    TVFocusManager* focusManager_ = nullptr;
    std::uint64_t publishGeneration_ = 0;
    QString focusedId_;
    QString lastSortFocusId_;
};

} // namespace kestro
