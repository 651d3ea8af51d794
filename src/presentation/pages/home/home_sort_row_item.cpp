/*
 * Lets a row of the home sort list be moved by remote keys or by pointer, with SourceGridModel
 * doing the actual reordering. Keys go through handleKey, which changes the selection and spawns
 * runMove; movePending_ then blocks the next step until setMoving sees the row at its new place or
 * settled gives up waiting. A pointer press starts a hold timer, and after it the drag offset is
 * tracked until release turns it into a gap for dropRow. Leaving sort mode clears the state of
 * both paths.
 */
#include "presentation/pages/home/home_sort_row_item.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/home/source_grid_model.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/async/spawn.h"

namespace kestro {

// With pitch 100 and row 1 of 4 dragged by 120, the middle goes from 150 to 270; the middles at
// 50, 150 and 250 lie above it, so the gap is 3. A pitch of zero or less gives no scale and
// returns the row's own index.
int sortDropIndex(int oldIndex, qreal dy, qreal pitch, int rowCount) {
    if (pitch <= 0)
        return oldIndex;
    const qreal middle = (oldIndex + 0.5) * pitch + dy;
    int gap = 0;
    for (int row = 0; row < rowCount; ++row) {
        if ((row + 0.5) * pitch < middle)
            ++gap;
    }
    // The row's own middle counts only once it moved down past it.
    if (dy <= 0 && gap > oldIndex)
        gap = oldIndex;
    return gap;
}

// Taking the row out shifts the later ones up by one: row 1 dropped into gap 3 ends at 2, while
// gaps 1 and 2 both leave it at 1.
int sortDropTarget(int oldIndex, int dropIndex) {
    return oldIndex < dropIndex ? dropIndex - 1 : dropIndex;
}

HomeSortRowItem::HomeSortRowItem(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFiltersChildMouseEvents(true);
}

// A row destroyed while focused reports the loss itself, so the model is not left with a focused
// entry that is gone.
HomeSortRowItem::~HomeSortRowItem() {
    if (focused_ && model_)
        model_->noteFocus(entryId_, false);
}

void HomeSortRowItem::setModel(SourceGridModel* model) {
    if (model_ == model)
        return;
    model_ = model;
    emit modelChanged();
}

void HomeSortRowItem::setEntryId(const QString& id) {
    if (entryId_ == id)
        return;
    entryId_ = id;
    emit entryIdChanged();
}

void HomeSortRowItem::setIndex(int index) {
    if (index_ == index)
        return;
    index_ = index;
    emit indexChanged();
}

void HomeSortRowItem::setSorting(bool sorting) {
    if (sorting_ == sorting)
        return;
    sorting_ = sorting;
    // In sort mode the row is the focus stop; the card inside it is not.
    setActiveFocusOnTab(sorting);
    setAcceptedMouseButtons(sorting ? Qt::LeftButton : Qt::NoButton);
    if (!sorting) {
        selectHeld_ = false;
        movePending_ = false;
        settleTimer_.reset();
        endDrag();
    }
    emit sortingChanged();
}

void HomeSortRowItem::setMoving(bool moving) {
    if (moving_ == moving)
        return;
    moving_ = moving;
    // Shown as moving again with a move pending: the entry has arrived at its new index, and
    // the next arrow may move it again.
    if (moving_ && movePending_)
        movePending_ = false;
    emit movingChanged();
}

void HomeSortRowItem::setPitch(qreal pitch) {
    if (qFuzzyCompare(pitch_, pitch))
        return;
    pitch_ = pitch;
    emit pitchChanged();
}

void HomeSortRowItem::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    if (!focused)
        selectHeld_ = false;
    emit isFocusedChanged();
    if (model_)
        model_->noteFocus(entryId_, focused);
    if (focused)
        ensureFocusedVisible(this, 0.5);
}

void HomeSortRowItem::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    setFocused(true);
}

void HomeSortRowItem::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    setFocused(false);
}

void HomeSortRowItem::keyPressEvent(QKeyEvent* event) {
    handleKey(event);
}

void HomeSortRowItem::keyReleaseEvent(QKeyEvent* event) {
    handleKey(event);
}

void HomeSortRowItem::handleKey(QKeyEvent* event) {
    event->ignore();
    if (!sorting_ || !model_)
        return;
    const std::optional<KeyPhase> phase = keyPhaseOf(*event);
    const int key = event->key();
    if (TVRemoteKeys::isSelectKey(key)) {
        event->accept();
        // Select acts on release, and only if its press was seen here. The exchange comes before
        // the pending check, so a release during a pending move still uses the press up.
        if (phase == KeyPhase::down) {
            selectHeld_ = true;
        } else if (phase == KeyPhase::up && std::exchange(selectHeld_, false) && !movePending_) {
            if (moving_)
                model_->clearSortSelection();
            else
                model_->startMovingRow(index_);
        }
        return;
    }
    if (!TVRemoteKeys::isDirectionKey(key))
        return;
    // Neither moving nor waiting for a move: the arrows move the focus between rows.
    if (!moving_ && !movePending_)
        return;
    // Taken even when no step follows, so a swallowed arrow or one at the list's end does not move
    // the focus off the row.
    event->accept();
    if (phase != KeyPhase::down || !moving_ || movePending_)
        return;
    const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
    const int target = index_ + step;
    if (target < 0 || target >= model_->sortRowCount())
        return;
    // Set before the model is told: setMoving clears the flag only if it is already set when the
    // row shows as moving again.
    movePending_ = true;
    model_->moveSelectionTo(target);
    ++moveGeneration_;
    settleTimer_.reset();
    spawn(runMove(index_, target), QStringLiteral("home sort row move"));
}

QCoro::Task<> HomeSortRowItem::runMove(int from, int to) {
    QPointer<HomeSortRowItem> alive(this);
    const std::uint64_t generation = moveGeneration_;
    QPointer<SourceGridModel> model = model_;
    // The model logs a failed reorder; the row may move again once it settles.
    QCoro::Task<> moving = model->applyReorder(from, to);
    co_await std::move(moving);
    if (!alive)
        co_return;
    if (focused_)
        ensureFocusedVisible(this, 0.5);
    settleTimer_ = ViewTimers::start(kSettle, [this, generation] { settled(generation); });
}

// Ends the wait when the list never showed the move. A timer of an older move leaves movePending_
// alone: generation 4 firing after move 5 began does not match.
void HomeSortRowItem::settled(std::uint64_t generation) {
    settleTimer_.reset();
    if (generation != moveGeneration_ || !movePending_ || moving_)
        return;
    movePending_ = false;
}

void HomeSortRowItem::mousePressEvent(QMouseEvent* event) {
    if (!sorting_) {
        event->ignore();
        return;
    }
    event->accept();
    pressed_ = true;
    pressY_ = event->scenePosition().y();
    holdTimer_ = ViewTimers::start(kDragHold, [this] {
        holdTimer_.reset();
        if (!pressed_)
            return;
        // The page's scroll view would take a vertical drag over.
        setKeepMouseGrab(true);
        dragging_ = true;
        emit dragChanged();
    });
}

void HomeSortRowItem::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    dragOffset_ = event->scenePosition().y() - pressY_;
    emit dragChanged();
}

void HomeSortRowItem::mouseReleaseEvent(QMouseEvent* event) {
    // endDrag clears dragging_, so it is copied first. A release before the hold time drops
    // nothing.
    const bool dropped = dragging_;
    const qreal dy = event->scenePosition().y() - pressY_;
    endDrag();
    if (dropped && model_)
        model_->dropRow(index_, sortDropIndex(index_, dy, pitch_, model_->sortRowCount()));
}

bool HomeSortRowItem::childMouseEventFilter(QQuickItem*, QEvent* event) {
    if (!sorting_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        // With the grab, later moves and the release come to the row instead of the card.
        if (event->isAccepted())
            grabMouse();
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

void HomeSortRowItem::mouseUngrabEvent() {
    endDrag();
}

// Shared by release, lost grab and leaving sort mode, and may run twice for one drag; the second
// run emits nothing.
void HomeSortRowItem::endDrag() {
    pressed_ = false;
    holdTimer_.reset();
    setKeepMouseGrab(false);
    if (!dragging_ && dragOffset_ == 0)
        return;
    dragging_ = false;
    dragOffset_ = 0;
    emit dragChanged();
}

} // namespace kestro
