/*
 * Paints four coloured bands around a clear picture area and sends that area's rectangle to a
 * native video plane. Setters, resizes and scene or visibility changes all go through relayout(),
 * which requests a repaint and starts at most one waiting coroutine. After the frame wait, that
 * coroutine computes the rectangle, and pushRect() sends it if it differs from the last one
 * accepted. Views also share a process-wide hold count that switches the screen lock on its first
 * hold and off on its last.
 */
#include "presentation/widgets/playback/video_plane_view.h"

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <algorithm>
#include <cmath>
#include <limits>

#include "domain/player/video_plane.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/playback/video_rect.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "video/utils/wakelock.h"

namespace kestro {

namespace {

// Never destroyed: a lock still held at exit would otherwise ask the bus after Qt is gone.
velune::Wakelock& processLock() {
    static auto* lock = new velune::Wakelock;
    return *lock;
}

std::optional<int> roundedInt(double value) {
    const double rounded = std::round(value); // halves away from zero
    // The range is checked before the cast because converting a NaN, an infinity or an
    // out-of-range double to int is undefined behaviour.
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<int>::min()) ||
        rounded > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(rounded);
}

QCoro::Task<> sendRect(QPointer<VideoPlaneView> view, VideoPlane* plane,
                       VideoPlanePhysicalRect physical, std::array<int, 4> rect,
                       std::function<void(const VideoPlanePhysicalRect&)> remember) {
    try {
        QCoro::Task<> sending = plane->setRect(rect[0], rect[1], rect[2], rect[3]);
        co_await std::move(sending);
    } catch (...) {
        co_return; // the next layout tries again
    }
    // The callback writes into the view through a plain pointer, so it may run only while the view
    // still exists. A failed call returns earlier, leaving the rectangle unremembered.
    if (view)
        remember(physical);
}

// Takes just the plane, because the destructor starts this coroutine and the view may be gone
// before it finishes.
QCoro::Task<> parkQuietly(VideoPlane* plane) {
    try {
        QCoro::Task<> parking = plane->park();
        co_await std::move(parking);
    } catch (...) {
        bestEffort(FailureLevel::debug, QStringLiteral("VideoPlaneView"),
                   QStringLiteral("Parking the video plane"));
    }
}

} // namespace

ScreenAwakeHolds& ScreenAwakeHolds::instance() {
    static ScreenAwakeHolds holds;
    return holds;
}

void ScreenAwakeHolds::acquire() {
    if (++count_ == 1)
        apply(true);
}

// An extra release is ignored, so the count stays at zero and the next acquire() still reaches 1
// and switches the lock on.
void ScreenAwakeHolds::release() {
    if (count_ == 0)
        return;
    if (--count_ == 0)
        apply(false);
}

void ScreenAwakeHolds::apply(bool awake) const {
    if (toggle)
        toggle(awake);
    else if (awake)
        processLock().enable();
    else
        processLock().disable();
}

VideoPlanePhysicalRect videoPlanePhysicalRect(const QRectF& picture, double ratio) {
    const double left = picture.left() * ratio;
    const double top = picture.top() * ratio;
    return {left, top, left + picture.width() * ratio, top + picture.height() * ratio};
}

std::optional<std::array<int, 4>> videoPlaneRoundedRect(const VideoPlanePhysicalRect& rect) {
    const std::optional<int> left = roundedInt(rect.left);
    const std::optional<int> top = roundedInt(rect.top);
    // Width comes from the unrounded edges, not from rounded ones: 0.4 to 10.6 gives round(10.2) =
    // 10, although the edges alone would round to 0 and 11.
    const std::optional<int> width = roundedInt(rect.right - rect.left);
    const std::optional<int> height = roundedInt(rect.bottom - rect.top);
    if (!left || !top || !width || !height)
        return std::nullopt;
    return std::array{*left, *top, *width, *height};
}

std::array<QRectF, 4> videoPlaneBands(QSizeF size, const QRectF& picture) {
    const double w = size.width();
    const double h = size.height();
    // Clamping gives a picture zoomed past an edge an empty band there. A 1920x800 picture centred
    // in 1920x1080 leaves bands 140 high above and below and zero-width ones at the sides.
    const double left = std::clamp(picture.left(), 0.0, w);
    const double right = std::clamp(picture.right(), 0.0, w);
    const double top = std::clamp(picture.top(), 0.0, h);
    const double bottom = std::clamp(picture.bottom(), 0.0, h);
    return {QRectF(0, 0, w, top), QRectF(0, bottom, w, h - bottom),
            QRectF(0, top, left, bottom - top), QRectF(right, top, w - right, bottom - top)};
}

VideoPlaneView::VideoPlaneView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    ScreenAwakeHolds::instance().acquire();
}

VideoPlaneView::~VideoPlaneView() {
    ScreenAwakeHolds& holds = ScreenAwakeHolds::instance();
    // Released before the count is read, so the count covers just the other views.
    holds.release();
    // Another plane view still shows the picture.
    if (holds.count() > 0 || !plane_)
        return;
    spawn(parkQuietly(plane_), QStringLiteral("VideoPlaneView"));
}

void VideoPlaneView::setPlane(VideoPlane* plane) {
    if (plane == plane_)
        return;
    plane_ = plane;
    // The new plane has not received any rectangle, so an unchanged one must not be taken for
    // already sent.
    lastPushed_.reset();
    relayout();
}

void VideoPlaneView::setAspect(double aspect) {
    if (aspect == aspect_)
        return;
    aspect_ = aspect;
    relayout();
}

void VideoPlaneView::setFitValue(int fit) {
    // The integer is checked against the enum's range before the cast; a value outside it leaves
    // the current fit in place.
    if (fit == int(fit_) || fit < 0 || fit > int(velune::BoxFit::scaleDown))
        return;
    fit_ = velune::BoxFit(fit);
    relayout();
}

void VideoPlaneView::setZoom(double zoom) {
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    relayout();
}

void VideoPlaneView::setBackground(const QColor& color) {
    if (color == background_)
        return;
    background_ = color;
    emit layoutChanged();
    // A colour moves nothing, so this repaints without scheduling a push.
    update();
}

QRectF VideoPlaneView::pictureRect() const { return videoRectFor(size(), fit_, aspect_, zoom_); }

void VideoPlaneView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void VideoPlaneView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // relayout() schedules no push without a window or while hidden, so gaining either has to
    // trigger it again.
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        relayout();
}

void VideoPlaneView::relayout() {
    emit layoutChanged();
    update();
    if (pushScheduled_ || !window() || !isVisible())
        return;
    // Further changes during the wait start no second coroutine; the waiting one reads the
    // geometry when it resumes and so sends the latest.
    pushScheduled_ = true;
    spawn(pushAfterFrame(QPointer(this)), QStringLiteral("VideoPlaneView"));
}

QCoro::Task<> VideoPlaneView::pushAfterFrame(QPointer<VideoPlaneView> view) {
    QQuickWindow* window = view->window();
    const double ratio = window->effectiveDevicePixelRatio();
    QCoro::Task<bool> drawing =
        afterNextFrame(window, std::chrono::seconds(1), ViewTimers::instance().starter);
    const bool drawn = co_await std::move(drawing);
    if (!view)
        co_return;
    // Cleared before the conditions below, so that a skipped push does not block later ones.
    view->pushScheduled_ = false;
    if (drawn && view->window() && view->isVisible())
        view->pushRect(view->pictureRect(), ratio);
}

void VideoPlaneView::pushRect(const QRectF& picture, double ratio) {
    const VideoPlanePhysicalRect physical = videoPlanePhysicalRect(picture, ratio);
    if (!plane_ || lastPushed_ == physical)
        return;
    const std::optional<std::array<int, 4>> rounded = videoPlaneRoundedRect(physical);
    if (!rounded)
        return;
    spawn(sendRect(QPointer(this), plane_, physical, *rounded,
                   [this](const VideoPlanePhysicalRect& sent) { lastPushed_ = sent; }),
          QStringLiteral("VideoPlaneView"));
}

QSGNode* VideoPlaneView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGNode* root = old;
    if (!root) {
        root = new QSGNode;
        // The four children are created once and reused; their order matches bands(), which lets
        // the loop below walk both together.
        for (int i = 0; i < 4; ++i)
            root->appendChildNode(window()->createRectangleNode());
    }
    const std::array<QRectF, 4> parts = bands();
    QSGNode* child = root->firstChild();
    for (const QRectF& band : parts) {
        auto* node = static_cast<QSGRectangleNode*>(child);
        node->setRect(band);
        node->setColor(background_);
        child = child->nextSibling();
    }
    return root;
}

} // namespace kestro
