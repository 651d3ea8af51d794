#include "presentation/pages/viewer/viewer_chrome.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include "core/device/device_utils.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// A focus stop of the top bar: shown, with a size, in the tab chain. Whether it is enabled
// does not count, since hidden controls take no input until they show again.
bool isFocusStop(const QQuickItem* item) {
    return item->isVisible() && item->width() > 0 && item->height() > 0 &&
           item->activeFocusOnTab();
}

QQuickItem* firstStopIn(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (isFocusStop(child))
            return child;
        if (QQuickItem* inner = firstStopIn(child))
            return inner;
    }
    return nullptr;
}

QCoro::Task<> focusAfterFirstFrame(QPointer<ViewerChrome> chrome) {
    QCoro::Task<bool> drawn =
        afterNextFrame(chrome->window(), std::chrono::seconds(1), ViewTimers::instance().starter);
    co_await std::move(drawn);
    if (chrome)
        chrome->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace

// No focus scope: taking the focus back must leave it on the body itself, not on the button
// of the top bar that had it last.
ViewerChrome::ViewerChrome(QQuickItem* parent) : QQuickItem(parent) {}

ViewerChrome::~ViewerChrome() = default;

void ViewerChrome::setTopBar(QQuickItem* topBar) {
    if (topBar == topBar_)
        return;
    topBar_ = topBar;
    emit topBarChanged();
}

void ViewerChrome::setKeyHandler(QObject* handler) {
    if (handler == keyHandler_)
        return;
    keyHandler_ = handler;
    emit keyHandlerChanged();
}

void ViewerChrome::setAutoHide(bool autoHide) {
    if (autoHide == autoHide_)
        return;
    autoHide_ = autoHide;
    emit autoHideChanged();
}

void ViewerChrome::componentComplete() {
    QQuickItem::componentComplete();
    focusWhenDrawn();
    if (autoHide_)
        scheduleAutoHide();
}

void ViewerChrome::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window)
        focusWhenDrawn();
}

void ViewerChrome::focusWhenDrawn() {
    // A page is made before the navigator places it in the window.
    if (focusAsked_ || !isComponentComplete() || !window())
        return;
    focusAsked_ = true;
    spawn(focusAfterFirstFrame(this), QStringLiteral("ViewerChrome"));
}

void ViewerChrome::scheduleAutoHide() {
    QPointer<ViewerChrome> self(this);
    autoHideTimer_ = ViewTimers::start(kAutoHide, [self] {
        if (self)
            self->setControlsVisible(false);
    });
}

void ViewerChrome::setControlsVisible(bool visible) {
    if (visible == controlsVisible_)
        return;
    controlsVisible_ = visible;
    emit controlsVisibleChanged();
}

void ViewerChrome::showControls() {
    setControlsVisible(true);
    scheduleAutoHide();
}

void ViewerChrome::hideControls() {
    autoHideTimer_.reset();
    setControlsVisible(false);
}

void ViewerChrome::toggleControls() {
    if (controlsVisible_)
        hideControls();
    else
        showControls();
}

void ViewerChrome::focusViewerBody() {
    forceActiveFocus(Qt::OtherFocusReason);
    showControls();
}

bool ViewerChrome::focusTopBarOnTV() {
    const QSizeF viewSize = window() ? QSizeF(window()->size()) : QSizeF();
    if (!DeviceUtils::isTV(viewSize) || !topBar_)
        return false;
    QQuickItem* first = firstStopIn(topBar_);
    if (!first)
        return false;
    setControlsVisible(true);
    // No new timer: the controls stay while the top bar has the focus.
    autoHideTimer_.reset();
    first->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

void ViewerChrome::keyPressEvent(QKeyEvent* event) {
    const bool bodyHasFocus = window() && window()->activeFocusItem() == this;
    if (TVRemoteKeys::isSystemBackKey(event->key())) {
        event->ignore();
        return;
    }
    if (!bodyHasFocus) {
        event->setAccepted(handleTopBarKey(event));
        return;
    }
    auto* handler = dynamic_cast<ViewerKeyHandler*>(keyHandler_.data());
    const std::optional<KeyPhase> phase = keyPhaseOf(*event);
    if (handler && phase == KeyPhase::down) {
        event->setAccepted(handler->handleViewerKey(event->key()));
        return;
    }
    // The pages act on key-downs only; a held arrow's repeats must not move the focus off the
    // body either.
    event->setAccepted(phase == KeyPhase::repeat && TVRemoteKeys::isDirectionKey(event->key()));
}

void ViewerChrome::keyReleaseEvent(QKeyEvent* event) {
    event->ignore();
}

bool ViewerChrome::handleTopBarKey(QKeyEvent* event) {
    if (keyPhaseOf(*event) != KeyPhase::down)
        return false;
    const int key = event->key();
    if (TVRemoteKeys::isBackKey(key) || key == Qt::Key_Down) {
        focusViewerBody();
        return true;
    }
    // The focus cannot leave the top bar upwards.
    return key == Qt::Key_Up;
}

} // namespace kestro
