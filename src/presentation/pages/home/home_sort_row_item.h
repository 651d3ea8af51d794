#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "presentation/pages/home/source_grid_model.h"

namespace kestro {

// The gap a dragged row of the sort list lands in, counted before the row leaves its place:
// the rows whose middle lies above the dragged row's middle once it moved `dy` (rows `pitch`
// apart, the dragged one at `oldIndex` among `rowCount`).
int sortDropIndex(int oldIndex, qreal dy, qreal pitch, int rowCount);
// The index a row dropped into gap `dropIndex` ends at.
int sortDropTarget(int oldIndex, int dropIndex);

// One row of the home grid's sort list around its card. Select starts moving the row and stops
// it again; while it moves, an arrow moves it one place, and further arrows are swallowed until
// the list shows the row at its new place (or 800 ms after the move ended, when the list never
// caught up). Press and hold with the pointer drags it. Outside sort mode it is a plain holder
// of the card and leaves the keys to it.
class HomeSortRowItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeSortRow)
    Q_PROPERTY(kestro::SourceGridModel* sortModel READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString entry READ entryId WRITE setEntryId NOTIFY entryIdChanged)
    Q_PROPERTY(int rowIndex READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool sorting READ sorting WRITE setSorting NOTIFY sortingChanged)
    // The sort state shows this row as the one being moved.
    Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
    // The distance from one row's top to the next one's.
    Q_PROPERTY(qreal pitch READ pitch WRITE setPitch NOTIFY pitchChanged)
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY isFocusedChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(qreal dragOffset READ dragOffset NOTIFY dragChanged)
public:
    static constexpr std::chrono::milliseconds kSettle{800};
    static constexpr std::chrono::milliseconds kDragHold{500};

    explicit HomeSortRowItem(QQuickItem* parent = nullptr);
    ~HomeSortRowItem() override;

    SourceGridModel* model() const { return model_; }
    void setModel(SourceGridModel* model);
    QString entryId() const { return entryId_; }
    void setEntryId(const QString& id);
    int index() const { return index_; }
    void setIndex(int index);
    bool sorting() const { return sorting_; }
    void setSorting(bool sorting);
    bool moving() const { return moving_; }
    void setMoving(bool moving);
    qreal pitch() const { return pitch_; }
    void setPitch(qreal pitch);
    bool isFocused() const { return focused_; }
    bool dragging() const { return dragging_; }
    qreal dragOffset() const { return dragOffset_; }
    // A move was made and the list has not shown its result yet.
    bool movePending() const { return movePending_; }

signals:
    void modelChanged();
    void entryIdChanged();
    void indexChanged();
    void sortingChanged();
    void movingChanged();
    void pitchChanged();
    void isFocusedChanged();
    void dragChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    // In sort mode a press on the card is the row's: the card never acts there.
    bool childMouseEventFilter(QQuickItem* child, QEvent* event) override;

private:
    void handleKey(QKeyEvent* event);
    void setFocused(bool focused);
    QCoro::Task<> runMove(int from, int to);
    void settled(std::uint64_t generation);
    void endDrag();

    QPointer<SourceGridModel> model_;
    QString entryId_;
    int index_ = 0;
    bool sorting_ = false;
    bool moving_ = false;
    qreal pitch_ = 152;
    bool focused_ = false;
    bool selectHeld_ = false;
    bool movePending_ = false;
    std::uint64_t moveGeneration_ = 0;
    std::shared_ptr<void> settleTimer_;
    std::shared_ptr<void> holdTimer_;
    bool pressed_ = false;
    bool dragging_ = false;
    qreal pressY_ = 0;
    qreal dragOffset_ = 0;
};

} // namespace kestro
