#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class PlayQueueManager;

// The play queue sheet's view model: a row per queued item (maps of "title", "number",
// "isCurrent", "thumbnailUrl" and "mediaRef"), the position text and where the list starts. It
// follows the queue while the sheet is open.
class PlayQueueSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
public:
    explicit PlayQueueSheetModel(QObject* parent = nullptr);

    QVariantList rows() const;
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
    PlayQueueManager* queue_ = nullptr;
};

} // namespace kestro
