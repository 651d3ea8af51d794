#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace kestro {

class PlayQueueManager;
struct PlayQueueState;

// One row of the play queue sheet. `key` names the queued item: its media reference, and
// which of the queue's items with that reference it is.
struct PlayQueueRowData {
    QString key;
    QString title;
    int number = 0;
    bool isCurrent = false;
    QString thumbnailUrl;
    QString mediaRef;
    bool operator==(const PlayQueueRowData&) const = default;
};
std::vector<PlayQueueRowData> playQueueRowsOf(const PlayQueueState& state);

// The sheet's rows, keyed by item: a new queue keeps the rows its items keep (only those whose
// texts or mark changed are told so), and inserts and removes the rest, so a change under the
// open sheet keeps every other row alive, with its focus.
class PlayQueueRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PlayQueueSheetModel")
public:
    enum Role { titleRole = Qt::UserRole + 1, numberRole, isCurrentRole, thumbnailUrlRole, mediaRefRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<PlayQueueRowData> rows);

private:
    std::vector<PlayQueueRowData> rows_;
};

// The play queue sheet's view model: the rows, the position text and where the list starts.
// It follows the queue while the sheet is open.
class PlayQueueSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(PlayQueueRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
public:
    explicit PlayQueueSheetModel(QObject* parent = nullptr);

    // Follows the play queue of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}

    PlayQueueRowsModel* rows() { return &rows_; }
    int currentIndex() const;
    // "3 / 12"; "0 / 0" for an empty queue.
    QString positionText() const;
    double rowHeight() const;

    // The offset the list starts at.
    Q_INVOKABLE double initialOffset() const;
    // The first-frame correction: the offset to jump to, or undefined to stay.
    Q_INVOKABLE QVariant correctedOffset(double offset, double maxOffset) const;
    // Whether a pick of this row moves the queue (it is not the current item).
    Q_INVOKABLE bool picksAnother(int index) const { return index != currentIndex(); }

signals:
    void changed();

private:
    void queueChanged();

    PlayQueueManager* queue_ = nullptr;
    PlayQueueRowsModel rows_;
};

} // namespace kestro
