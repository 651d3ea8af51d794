#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "video/video/video_box_layout.h"

namespace kestro {

class VideoPlane;

// Keeps the screen awake while at least one holder (a video-plane view) exists. One per
// process; UI thread. The switch is the process's one screen-awake lock unless replaced, so
// these holds and the texture video view share one inhibition.
struct ScreenAwakeHolds {
    // Keeps the screen on (true) or lets it sleep; empty is the process's lock.
    std::function<void(bool)> toggle;

    explicit ScreenAwakeHolds(std::function<void(bool)> toggle = {}) : toggle(std::move(toggle)) {}
    static ScreenAwakeHolds& instance();
    // Adds a hold; the first switches the screen awake.
    void acquire();
    // Removes one, never below none; the last lets the screen sleep.
    void release();
    int count() const { return count_; }

private:
    void apply(bool awake) const;

    int count_ = 0;
};

// A pushed rectangle in physical pixels, before rounding.
struct VideoPlanePhysicalRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const VideoPlanePhysicalRect&) const = default;
};
VideoPlanePhysicalRect videoPlanePhysicalRect(const QRectF& picture, double ratio);
// Left, top, width and height rounded halves away from zero; none when one is not finite or
// leaves the int range.
std::optional<std::array<int, 4>> videoPlaneRoundedRect(const VideoPlanePhysicalRect& rect);
// The top, bottom, left and right bands outside the picture in a box of `size`, clamped to
// it; the left and right ones at the picture's height.
std::array<QRectF, 4> videoPlaneBands(QSizeF size, const QRectF& picture);

// The window onto the native video plane beneath the UI: paints the area around the picture
// in `background`, leaves the picture clear, and after each drawn layout tells the plane the
// picture's rectangle in physical pixels (once per change; a refused push is tried again at the
// next layout). While it exists it holds the screen awake; the last one removed parks the
// plane. Plane calls fail quietly: on this platform no plane answers.
class VideoPlaneView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double aspect READ aspect WRITE setAspect NOTIFY layoutChanged)
    // A velune::BoxFit: fill, contain, cover, ….
    Q_PROPERTY(int fit READ fitValue WRITE setFitValue NOTIFY layoutChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY layoutChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY layoutChanged)
public:
    explicit VideoPlaneView(QQuickItem* parent = nullptr);
    ~VideoPlaneView() override;

    // The session's plane; none steers nothing.
    void setPlane(VideoPlane* plane);
    double aspect() const { return aspect_; }
    void setAspect(double aspect);
    int fitValue() const { return int(fit_); }
    void setFitValue(int fit);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QColor background() const { return background_; }
    void setBackground(const QColor& color);

    QRectF pictureRect() const;
    std::array<QRectF, 4> bands() const { return videoPlaneBands(size(), pictureRect()); }
    const std::optional<VideoPlanePhysicalRect>& lastPushed() const { return lastPushed_; }

signals:
    void layoutChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void relayout();
    static QCoro::Task<> pushAfterFrame(QPointer<VideoPlaneView> view);
    void pushRect(const QRectF& picture, double ratio);

    VideoPlane* plane_ = nullptr;
    double aspect_ = 16.0 / 9.0;
    velune::BoxFit fit_ = velune::BoxFit::contain;
    double zoom_ = 1;
    QColor background_ = Qt::black;
    bool pushScheduled_ = false;
    std::optional<VideoPlanePhysicalRect> lastPushed_;
};

} // namespace kestro
