#pragma once

#include <QAbstractAnimation>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "domain/danmaku/render/danmaku_overlay_engine.h"

namespace kestro {

// Keeps the window drawing frame after frame while it runs, as a running animation does: a
// request for the next frame made while the render loop prepares this one is not kept.
class DanmakuFrameRequests : public QAbstractAnimation {
public:
    using QAbstractAnimation::QAbstractAnimation;
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override {}
};

class DanmakuPicturesAhead;

// A comment's picture: its text outlined in translucent black, then filled in its colour at
// the options' opacity, at `ratio` device pixels a unit, (width + 4) × (height + 4) units.
QImage danmakuPicture(const DanmakuPictureKey& key, double width, double height, double ratio);

// A comment's text laid out on one line at `fontSize` pixels, weight 600.
DanmakuTextSize measureDanmakuText(const QString& text, double fontSize);

// The bullet comments over the video. While armed and playing it advances on every frame the
// window animates and asks for the next; paused, it makes no frame until its inputs change.
// Each drawn comment is one image node under one rectangular clip; a frame that adds or
// removes no comment only moves their rectangles.
class DanmakuOverlay : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The player position in milliseconds.
    Q_PROPERTY(qint64 position READ position WRITE setPosition NOTIFY inputsChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY inputsChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY inputsChanged)
    // Video width over height; 16 / 9 while the player has no size yet.
    Q_PROPERTY(double aspectRatio READ aspectRatio WRITE setAspectRatio NOTIFY inputsChanged)
    Q_PROPERTY(double zoomScale READ zoomScale WRITE setZoomScale NOTIFY inputsChanged)
    // The picture's exact rectangle when the player lays it out itself; empty otherwise.
    Q_PROPERTY(QRectF videoRect READ videoRect WRITE setVideoRect NOTIFY inputsChanged)

public:
    explicit DanmakuOverlay(QQuickItem* parent = nullptr);
    // Raised limits, for benchmarks only.
    DanmakuOverlay(DanmakuOverlayLimits limits, QQuickItem* parent = nullptr);
    ~DanmakuOverlay() override;

    // The picture's rectangle in a view of `size`: the given rectangle when it is not empty,
    // else a picture of `aspectRatio` fitted and zoomed about the centre.
    static QRectF videoFrameFor(QSizeF size, const std::optional<QRectF>& videoRect,
                                double aspectRatio, double zoomScale);

    qint64 position() const;
    void setPosition(qint64 milliseconds);
    bool playing() const { return pending_.playing; }
    void setPlaying(bool playing);
    double rate() const { return pending_.rate; }
    void setRate(double rate);
    double aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(double ratio);
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale);
    QRectF videoRect() const { return videoRect_.value_or(QRectF()); }
    void setVideoRect(const QRectF& rect);
    void setComments(SharedList<DanmakuComment> comments);
    void setConfig(const DanmakuDisplayConfig& config);
    void setSubtitleBand(const DanmakuSubtitleBand& band);

    // None before the first frame took the inputs.
    const DanmakuOverlayEngine* engine() const { return engine_.get(); }

signals:
    void inputsChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void updatePolish() override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void inputChanged();
    void layoutChanged();
    // Hands the inputs gathered since the last frame to the engine in one go.
    void flushInputs();
    void updateFrame();
    void updateTicker();
    void onAfterAnimating();
    // Hands the pictures of the comments due soon to the picture threads.
    void makePicturesAhead();

    DanmakuOverlayLimits limits_;
    DanmakuOverlayInputs pending_;
    double aspectRatio_ = 16.0 / 9.0;
    double zoomScale_ = 1.0;
    std::optional<QRectF> videoRect_;
    bool inputsDirty_ = true;
    bool layoutDirty_ = true;
    std::unique_ptr<DanmakuOverlayEngine> engine_;
    QMetaObject::Connection ticker_;
    DanmakuFrameRequests frames_;
    // Shared with the scene, which takes the pictures from it on the render thread.
    std::shared_ptr<DanmakuPicturesAhead> ahead_;
    std::uint64_t aheadRestarts_ = 0;
};

} // namespace kestro
