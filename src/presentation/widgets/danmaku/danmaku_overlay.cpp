#include "presentation/widgets/danmaku/danmaku_overlay.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QSGImageNode>
#include <QSGTexture>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <memory>

#include "presentation/widgets/danmaku/danmaku_texture_cache.h"
#include "presentation/widgets/playback/glyph_shapes.h"
#include "presentation/widgets/playback/video_rect.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {
namespace {

QFont danmakuFont(double fontSize) {
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(std::max(1, qRound(fontSize)));
    return font;
}

} // namespace

// Pictures of the comments due soon, made on a worker thread so that the scene update, which
// would otherwise raster a new comment's text itself, only uploads them. The UI thread asks;
// the render thread takes. A picture not ready when its comment shows is made where it is
// needed, and the late one is dropped with the others its comments never took.
class DanmakuPicturesAhead : public std::enable_shared_from_this<DanmakuPicturesAhead> {
public:
    // Starts making the picture unless it is made or being made; `due` is its comment's time.
    void ask(const DanmakuTextureKey& key, double width, double height, double due) {
        {
            const QMutexLocker lock(&mutex_);
            if (pictures_.contains(key))
                return;
            pictures_.insert(key, Picture{QImage(), due, false});
        }
        const std::weak_ptr<DanmakuPicturesAhead> self = weak_from_this();
        const std::uint64_t round = round_.load();
        threadPool(QStringLiteral("DanmakuPictures"), 1).start([self, key, width, height, round] {
            const std::shared_ptr<DanmakuPicturesAhead> pictures = self.lock();
            if (!pictures || pictures->round_.load() != round)
                return;
            QImage image = danmakuPicture(key.picture, width, height, key.ratio);
            const QMutexLocker lock(&pictures->mutex_);
            const auto found = pictures->pictures_.find(key);
            if (found != pictures->pictures_.end() && pictures->round_.load() == round) {
                found->image = std::move(image);
                found->ready = true;
            }
        });
    }

    // The picture if it is ready, taken out; a null image otherwise.
    QImage take(const DanmakuTextureKey& key) {
        const QMutexLocker lock(&mutex_);
        const auto found = pictures_.find(key);
        if (found == pictures_.end() || !found->ready)
            return {};
        QImage image = std::move(found->image);
        pictures_.erase(found);
        return image;
    }

    // Drops the pictures whose comments fell due more than a second before `now` and were not
    // taken: the dispatch passed them over, or they were made too late.
    void dropDueBefore(double now) {
        const QMutexLocker lock(&mutex_);
        for (auto it = pictures_.begin(); it != pictures_.end();)
            it = it->due < now - 1 ? pictures_.erase(it) : std::next(it);
    }

    // Drops every picture, and the ones being made as they finish.
    void clear() {
        const QMutexLocker lock(&mutex_);
        ++round_;
        pictures_.clear();
    }

private:
    struct Picture {
        QImage image;
        double due = 0;
        bool ready = false;
    };

    QMutex mutex_;
    std::atomic<std::uint64_t> round_{0};
    QHash<DanmakuTextureKey, Picture> pictures_;
};

namespace {

// One comment's node and what it shows.
struct DanmakuShownComment {
    QSGImageNode* node = nullptr;
    DanmakuTextureKey key;
    std::shared_ptr<QSGTexture> texture;
    std::uint64_t frame = 0;
};

// The overlay's scene: one rectangular clip over the comment area, the scrolling, top and
// bottom comments each under their own node so that each kind draws over the one before, and
// the pictures. It lives on the render thread, so the textures go with it.
class DanmakuSceneRoot : public QSGClipNode {
public:
    DanmakuSceneRoot() : geometry_(QSGGeometry::defaultAttributes_Point2D(), 4) {
        setIsRectangular(true);
        setGeometry(&geometry_);
        for (QSGNode& kind : kinds_)
            appendChildNode(&kind);
    }
    // The kinds are members: the base must not delete them. They delete their comments' nodes
    // before the textures go.
    ~DanmakuSceneRoot() override {
        for (QSGNode& kind : kinds_)
            removeChildNode(&kind);
    }

    void clipTo(const QRectF& rect) {
        if (rect == clipRect())
            return;
        setClipRect(rect);
        QSGGeometry::updateRectGeometry(&geometry_, rect);
        markDirty(DirtyGeometry);
    }

    // The pictures made ahead, shared with the item; set while the item waits for the scene.
    void takePicturesFrom(std::shared_ptr<DanmakuPicturesAhead> ahead) { ahead_ = std::move(ahead); }

    // Shows `drawn` at `origin` (the frame's top-left), pictures at `ratio`.
    void show(QQuickWindow& window, const std::vector<DrawnDanmaku>& drawn, QPointF origin,
              double ratio) {
        ++frame_;
        for (const DrawnDanmaku& d : drawn) {
            auto it = shown_.find(d.id);
            const bool added = it == shown_.end();
            if (added) {
                DanmakuShownComment made;
                made.node = window.createImageNode();
                made.node->setOwnsTexture(false);
                made.node->setFiltering(QSGTexture::Linear);
                it = shown_.insert(d.id, std::move(made));
            }
            DanmakuShownComment& shown = *it;
            if (!shown.texture || shown.key.ratio != ratio || !(shown.key.picture == *d.picture)) {
                shown.key = DanmakuTextureKey{*d.picture, ratio};
                shown.texture = cache_.acquire(window, shown.key, [&] {
                    QImage image = ahead_ ? ahead_->take(shown.key) : QImage();
                    return image.isNull() ? danmakuPicture(shown.key.picture, d.width, d.height,
                                                           shown.key.ratio)
                                          : image;
                });
                shown.node->setTexture(shown.texture.get());
                shown.node->setSourceRect(QRectF(QPointF(), shown.texture->textureSize()));
            }
            // Whole device pixels, so that a moving picture stays sharp.
            const QPointF at((std::round((origin.x() + d.x) * ratio)) / ratio,
                             (std::round((origin.y() + d.y) * ratio)) / ratio);
            const QRectF rect(at, QSizeF(shown.texture->textureSize()) / ratio);
            if (shown.node->rect() != rect)
                shown.node->setRect(rect);
            // Only a node with its texture and place joins the scene: the software renderer
            // reads both as soon as it does.
            if (added)
                kinds_[size_t(kindIndex(d.mode))].appendChildNode(shown.node);
            shown.frame = frame_;
        }
        for (auto it = shown_.begin(); it != shown_.end();) {
            if (it->frame == frame_) {
                ++it;
                continue;
            }
            delete it->node;
            it = shown_.erase(it);
        }
    }

private:
    static int kindIndex(DanmakuMode mode) {
        switch (mode) {
        case DanmakuMode::top:
            return 1;
        case DanmakuMode::bottom:
            return 2;
        case DanmakuMode::scroll:
            break;
        }
        return 0;
    }

    QSGGeometry geometry_;
    std::shared_ptr<DanmakuPicturesAhead> ahead_;
    DanmakuTextureCache cache_;
    QHash<std::uint64_t, DanmakuShownComment> shown_;
    std::array<QSGNode, 3> kinds_;
    std::uint64_t frame_ = 0;
};

} // namespace

DanmakuTextSize measureDanmakuText(const QString& text, double fontSize) {
    const QFontMetricsF metrics(danmakuFont(fontSize));
    return {metrics.horizontalAdvance(text), metrics.height()};
}

QImage danmakuPicture(const DanmakuPictureKey& key, double width, double height, double ratio) {
    QImage image(std::max(1, int(std::ceil((width + 4) * ratio))),
                 std::max(1, int(std::ceil((height + 4) * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QTextLayout layout(key.text, danmakuFont(key.fontSize));
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(2, 2);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // The outline glyph by glyph in opaque black, then taken to its alpha at once, so that
    // where two glyphs' outlines meet they are not darker; the fill goes over it.
    const double stroke = key.fontSize * 0.08;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            painter.fillPath(glyphOutline(font, glyphs[i], stroke).translated(positions[i]),
                             Qt::black);
    }
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRectF(0, 0, width + 4, height + 4),
                     QColor(0, 0, 0, qRound(255 * std::clamp(key.opacity * 0.7, 0.0, 1.0))));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.translate(2, 2);
    QColor fill(QRgb(0xFF000000u | (quint32(key.color) & 0xFFFFFFu)));
    fill.setAlphaF(float(std::clamp(key.opacity, 0.0, 1.0)));
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            painter.fillPath(glyphShape(font, glyphs[i]).translated(positions[i]), fill);
    }
    return image;
}

DanmakuOverlay::DanmakuOverlay(QQuickItem* parent) : DanmakuOverlay(DanmakuOverlayLimits{}, parent) {}

DanmakuOverlay::DanmakuOverlay(DanmakuOverlayLimits limits, QQuickItem* parent)
    : QQuickItem(parent), limits_(limits), ahead_(std::make_shared<DanmakuPicturesAhead>()) {
    setFlag(ItemHasContents, true);
}

DanmakuOverlay::~DanmakuOverlay() = default;

QRectF DanmakuOverlay::videoFrameFor(QSizeF size, const std::optional<QRectF>& videoRect,
                                     double aspectRatio, double zoomScale) {
    if (videoRect && videoRect->left() < videoRect->right() &&
        videoRect->top() < videoRect->bottom())
        return *videoRect;
    return videoRectFor(size, velune::BoxFit::contain, aspectRatio, zoomScale);
}

qint64 DanmakuOverlay::position() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(pending_.position).count();
}

void DanmakuOverlay::setPosition(qint64 milliseconds) {
    const std::chrono::microseconds next = std::chrono::milliseconds(milliseconds);
    if (next == pending_.position)
        return;
    pending_.position = next;
    inputChanged();
}

void DanmakuOverlay::setPlaying(bool playing) {
    if (playing == pending_.playing)
        return;
    pending_.playing = playing;
    inputChanged();
}

void DanmakuOverlay::setRate(double rate) {
    if (rate == pending_.rate)
        return;
    pending_.rate = rate;
    inputChanged();
}

void DanmakuOverlay::setAspectRatio(double ratio) {
    if (ratio == aspectRatio_)
        return;
    aspectRatio_ = ratio;
    layoutChanged();
}

void DanmakuOverlay::setZoomScale(double scale) {
    if (scale == zoomScale_)
        return;
    zoomScale_ = scale;
    layoutChanged();
}

void DanmakuOverlay::setVideoRect(const QRectF& rect) {
    const std::optional<QRectF> next = rect.isEmpty() ? std::nullopt : std::optional(rect);
    if (next == videoRect_)
        return;
    videoRect_ = next;
    layoutChanged();
}

void DanmakuOverlay::setComments(SharedList<DanmakuComment> comments) {
    pending_.comments = std::move(comments);
    inputChanged();
}

void DanmakuOverlay::setConfig(const DanmakuDisplayConfig& config) {
    if (config == pending_.config)
        return;
    pending_.config = config;
    inputChanged();
}

void DanmakuOverlay::setSubtitleBand(const DanmakuSubtitleBand& band) {
    if (band == pending_.subtitleBand)
        return;
    pending_.subtitleBand = band;
    inputChanged();
}

void DanmakuOverlay::inputChanged() {
    inputsDirty_ = true;
    polish();
    emit inputsChanged();
}

void DanmakuOverlay::layoutChanged() {
    layoutDirty_ = true;
    polish();
    emit inputsChanged();
}

void DanmakuOverlay::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size()) {
        layoutDirty_ = true;
        polish();
    }
}

void DanmakuOverlay::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        QObject::disconnect(ticker_);
        ticker_ = {};
        frames_.stop();
    }
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        polish();
        update();
    }
}

void DanmakuOverlay::updateFrame() {
    // A layout of no size keeps the frame it had.
    if (width() > 0 && height() > 0)
        engine_->setFrame(videoFrameFor(size(), videoRect_, aspectRatio_, zoomScale_));
}

void DanmakuOverlay::flushInputs() {
    if (!inputsDirty_ && !layoutDirty_ && engine_)
        return;
    if (!engine_) {
        engine_ = std::make_unique<DanmakuOverlayEngine>(&measureDanmakuText, pending_, limits_);
        layoutDirty_ = true;
    } else if (inputsDirty_) {
        engine_->applyInputs(pending_);
    }
    if (layoutDirty_)
        updateFrame();
    inputsDirty_ = false;
    layoutDirty_ = false;
    engine_->place(engine_->now());
    update();
}

void DanmakuOverlay::updatePolish() {
    flushInputs();
    updateTicker();
}

void DanmakuOverlay::updateTicker() {
    QQuickWindow* shown = window();
    const bool run = shown && engine_ && engine_->armed() && engine_->ticking();
    if (run == bool(ticker_))
        return;
    if (!run) {
        QObject::disconnect(ticker_);
        ticker_ = {};
        frames_.stop();
        return;
    }
    ticker_ = connect(shown, &QQuickWindow::afterAnimating, this,
                      &DanmakuOverlay::onAfterAnimating);
    frames_.start();
    update();
}

void DanmakuOverlay::onAfterAnimating() {
    if (inputsDirty_ || layoutDirty_)
        flushInputs();
    if (!engine_->armed() || !engine_->ticking()) {
        updateTicker();
        return;
    }
    engine_->tick(engine_->now());
    makePicturesAhead();
    update();
}

void DanmakuOverlay::makePicturesAhead() {
    // Far enough for a worker to have the picture before its comment's frame, near enough
    // that few are made for comments the dispatch passes over.
    constexpr double kLead = 0.5;
    if (engine_->restarts() != aheadRestarts_) {
        aheadRestarts_ = engine_->restarts();
        ahead_->clear();
    }
    const double now = engine_->now();
    ahead_->dropDueBefore(now);
    const double ratio = window()->effectiveDevicePixelRatio();
    engine_->upcoming(now + kLead * std::max(engine_->inputs().rate, 1.0),
                      [this, ratio](const DanmakuPictureKey& key, double width, double height,
                                    double due) {
                          ahead_->ask(DanmakuTextureKey{key, ratio}, width, height, due);
                      });
}

QSGNode* DanmakuOverlay::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<DanmakuSceneRoot*>(old);
    QQuickWindow* shown = window();
    if (!shown || !engine_) {
        delete root;
        return nullptr;
    }
    if (!root) {
        root = new DanmakuSceneRoot;
        root->takePicturesFrom(ahead_);
    }
    const QRectF& frame = engine_->frame();
    if (engine_->showsNothing()) {
        root->show(*shown, {}, frame.topLeft(), shown->effectiveDevicePixelRatio());
        return root;
    }
    root->clipTo(QRectF(frame.left(), frame.top(), frame.width(),
                        frame.height() * engine_->displayArea()));
    root->show(*shown, engine_->drawn(), frame.topLeft(), shown->effectiveDevicePixelRatio());
    return root;
}

} // namespace kestro
