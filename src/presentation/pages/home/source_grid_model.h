#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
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
class SourceGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool sortMode READ sortMode NOTIFY sortModeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The grid's first card, set by the view as cards come and go.
    Q_PROPERTY(QQuickItem* firstCard READ firstCard WRITE setFirstCard NOTIFY firstCardChanged)
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        KindRole,      // "source", "playlist" or "quickAccess"
        TypeKeyRole,   // the source type's brand key, "liked"/"playlist", or the shortcut's name
        TitleRole,
        SubtitleRole,
        IconRole,
        LogoRole,
        GradientStartRole,
        GradientEndRole,
        SortableRole,
    };
    Q_ENUM(Role)

    explicit SourceGridModel(QObject* parent = nullptr);
    ~SourceGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return loading_; }
    QString errorText() const { return errorText_; }
    bool sortMode() const { return sortMode_; }
    int count() const { return int(rows_.size()); }
    QQuickItem* firstCard() const { return firstCard_; }
    void setFirstCard(QQuickItem* card);

    // A card's focus change, reported by the view; in sort mode it is the row's.
    Q_INVOKABLE void noteFocus(const QString& entryId, bool focused);
    // Opens the entry: its screen, the browser or live TV.
    Q_INVOKABLE void open(int row);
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
    // The view focuses the card of this row (after the frame it was laid out in).
    void focusRequested(int row);

private:
    struct Row {
        QString id;
        MediaLibraryItem item;
    };
    void itemsChanged();
    void applyItems(const std::vector<MediaLibraryItem>& items);
    void publishFirstCard();
    void requestFocusOn(const QString& id);
    int rowOf(const QString& id) const;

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
