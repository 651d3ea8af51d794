/*
 * Reads a file's bytes, has them decoded on worker threads and draws the result as one textured
 * node. Changes of source or path go through reload and startPending to read, which stores the
 * bytes; decode then starts either a single decode or a frame loop. Results arrive in showFrame
 * and errors in fail. The coroutines can outlive the item, so after each wait they check a
 * QPointer and a generation number before they touch a member. The bytes are kept, so a new width
 * or box needs no second read.
 */
#include "presentation/widgets/source_image/source_image_view.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "domain/sources/source_bytes_loader.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

const QString kSourceImageViewTag = QStringLiteral("SourceImage");

} // namespace

SourceImageView::SourceImageView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

SourceImageView::~SourceImageView() {
    if (cancelToken_)
        cancelToken_->cancel(QStringLiteral("disposed"));
}

void SourceImageView::setSourceId(const QString& sourceId) {
    if (sourceId == sourceId_)
        return;
    sourceId_ = sourceId;
    emit sourceIdChanged();
    reload(QStringLiteral("source changed"));
}

void SourceImageView::setPath(const QString& path) {
    if (path == path_)
        return;
    path_ = path;
    emit pathChanged();
    reload(QStringLiteral("source changed"));
}

void SourceImageView::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    emit titleChanged();
}

void SourceImageView::setFit(Fit fit) {
    if (fit == fit_)
        return;
    fit_ = fit;
    // A covering picture overflows its box.
    setClip(fit_ == Fit::Cover);
    emit fitChanged();
    update();
}

void SourceImageView::setCacheWidth(int width) {
    if (width == cacheWidth_)
        return;
    cacheWidth_ = width;
    emit cacheWidthChanged();
    // Animations are decoded at full size, so a new width would only restart them. While no bytes
    // are there yet, the decode after the read picks up the new width.
    if (bytes_ && pictureKindOf(title_) != PictureKind::animated)
        decode();
}

void SourceImageView::setMaxBytes(qint64 maxBytes) {
    if (maxBytes == maxBytes_)
        return;
    // Counts from the next read on; a read that has begun keeps the limit it started with.
    maxBytes_ = maxBytes;
    emit maxBytesChanged();
}

void SourceImageView::setQuarterTurns(int turns) {
    if (turns == quarterTurns_)
        return;
    quarterTurns_ = turns;
    emit quarterTurnsChanged();
    update();
}

void SourceImageView::retry() {
    reload(QStringLiteral("retried"));
}

void SourceImageView::componentComplete() {
    // The base call comes first because it makes isComponentComplete true, which startPending
    // tests. Until then the setters only store their values, and this starts the first read.
    QQuickItem::componentComplete();
    startPending();
}

void SourceImageView::reload(const QString& reason) {
    if (cancelToken_) {
        cancelToken_->cancel(reason);
        cancelToken_.reset();
    }
    // Raising both numbers makes results still under way stale, including a decode, which the
    // cancel token does not reach.
    ++readGeneration_;
    ++decodeGeneration_;
    bytes_.reset();
    frameTimer_.reset();
    setStatus(Status::Loading);
    // With a start already queued there is nothing to add: it reads the values that are current
    // when it runs.
    if (!isComponentComplete() || pending_)
        return;
    pending_ = true;
    // With `this` as context, the call is dropped if the item is destroyed first.
    QTimer::singleShot(0, this, &SourceImageView::startPending);
}

void SourceImageView::startPending() {
    pending_ = false;
    // Called by the timer and by componentComplete. A token that is set means the read for the
    // current values has already started; only reload clears it. An empty path starts no read and
    // leaves the status as it is.
    if (!isComponentComplete() || cancelToken_ || path_.isEmpty())
        return;
    ++readGeneration_;
    const CancelToken token;
    cancelToken_ = token;
    spawn(read(readGeneration_, token), kSourceImageViewTag);
}

QCoro::Task<> SourceImageView::read(quint64 generation, CancelToken token) {
    QPointer<SourceImageView> self(this);
    // -1 becomes no limit, while 0 is passed on as a real limit of 0 bytes.
    const std::optional<qint64> limit =
        maxBytes_ >= 0 ? std::optional<qint64>(maxBytes_) : std::nullopt;
    try {
        SourceBytesLoader& loader = registryOf(this).read(sourceBytesLoaderProvider);
        QCoro::Task<QByteArray> reading = loader.readBytes(sourceId_, path_, token, limit);
        QByteArray bytes = co_await std::move(reading);
        // `self` must be tested first: the generation is a member and cannot be read once the item
        // is gone.
        if (!self || generation != readGeneration_ || token.isCancelled())
            co_return;
        bytes_ = std::move(bytes);
    } catch (...) {
        // The error of a replaced or cancelled read is dropped, since it would overwrite the state
        // of the newer one.
        if (self && generation == readGeneration_ && !token.isCancelled())
            fail(std::current_exception());
        co_return;
    }
    decode();
}

void SourceImageView::decode() {
    if (!bytes_)
        return;
    const quint64 generation = ++decodeGeneration_;
    // Ends the wait for the next frame of an earlier animation.
    frameTimer_.reset();
    // The kind comes from the title, not from the path.
    const PictureKind kind = pictureKindOf(title_);
    if (kind == PictureKind::animated) {
        // The frames are shared so that the reader and its position survive from one showFrames
        // call to the next.
        spawn(showFrames(generation, std::make_shared<AnimatedFrames>(*bytes_)),
              kSourceImageViewTag);
        return;
    }
    // Remembered so that geometryChange can tell whether the drawing still fits its box.
    vectorRendered_ = kind == PictureKind::vector ? vectorBox() : QSize();
    spawn(decodeStill(generation, *bytes_, kind, cacheWidth_, vectorRendered_),
          kSourceImageViewTag);
}

QCoro::Task<> SourceImageView::decodeStill(quint64 generation, QByteArray bytes, PictureKind kind,
                                           int width, QSize box) {
    QPointer<SourceImageView> self(this);
    try {
        // The worker gets copies of everything it needs and never touches the item, which may be
        // destroyed during the decode.
        QCoro::Task<QImage> decoding =
            runOn(pictureDecodeThreads(), [bytes = std::move(bytes), kind, width, box] {
                switch (kind) {
                case PictureKind::vector:
                    return renderVectorPicture(bytes, box);
                case PictureKind::heif:
                    return decodeHeifPicture(bytes, width);
                // Raster only; decode sends animated pictures to showFrames.
                default:
                    return decodeRasterPicture(bytes, width);
                }
            });
        QImage image = co_await std::move(decoding);
        if (!self || generation != decodeGeneration_)
            co_return;
        showFrame(std::move(image));
    } catch (...) {
        if (self && generation == decodeGeneration_)
            fail(std::current_exception());
    }
}

QCoro::Task<> SourceImageView::showFrames(quint64 generation,
                                          std::shared_ptr<AnimatedFrames> frames) {
    QPointer<SourceImageView> self(this);
    try {
        // The next call starts only after this one has finished and its delay has passed, which
        // keeps AnimatedFrames to one caller at a time.
        QCoro::Task<AnimatedFrames::Frame> reading =
            runOn(pictureDecodeThreads(), [frames] { return frames->next(); });
        AnimatedFrames::Frame frame = co_await std::move(reading);
        if (!self || generation != decodeGeneration_)
            co_return;
        showFrame(std::move(frame.image));
        if (frame.delayMs < 0)
            co_return;
        // The next frame is read once this one has had its time; the timer's end starts it.
        frameTimer_ = ViewTimers::start(std::chrono::milliseconds(frame.delayMs),
                                        [self, generation, frames] {
                                            // Each frame runs in its own coroutine. The delay
                                            // starts when the frame is handed over, and decoding
                                            // adds to it: 40 ms plus a decode of 15 ms gives about
                                            // 55 ms per frame.
                                            if (self && generation == self->decodeGeneration_)
                                                spawn(self->showFrames(generation, frames),
                                                      kSourceImageViewTag);
                                        });
    } catch (...) {
        if (self && generation == decodeGeneration_)
            fail(std::current_exception());
    }
}

void SourceImageView::showFrame(QImage frame) {
    // Taken before setStatus changes the status. The frame and its count are also stored first, so
    // that handlers of statusChanged already see the new picture.
    const bool first = status_ != Status::Ready;
    frame_ = std::move(frame);
    frameDirty_ = true;
    shownFrames_ = first ? 1 : shownFrames_ + 1;
    setStatus(Status::Ready);
    emit frameChanged();
    update();
}

void SourceImageView::fail(std::exception_ptr error) {
    frameTimer_.reset();
    errorText_ = failureText(error);
    // A new decode of bytes that already failed can fail again. setStatus would return early then,
    // so the signal for the possibly changed text is sent here.
    if (status_ == Status::Failed) {
        emit statusChanged();
        return;
    }
    setStatus(Status::Failed);
}

void SourceImageView::setStatus(Status status) {
    if (status == status_)
        return;
    status_ = status;
    if (status != Status::Failed)
        errorText_.clear();
    // Leaving Ready drops the picture; with a null frame, updatePaintNode removes the node.
    if (status != Status::Ready) {
        frame_ = QImage();
        frameDirty_ = true;
        shownFrames_ = 0;
        emit frameChanged();
        update();
    }
    emit statusChanged();
}

QSize SourceImageView::vectorBox() const {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // In C++ -1 % 4 is -1; adding 4 gives 3, which is odd and so a sideways turn.
    const bool turned = ((quarterTurns_ % 4) + 4) % 2 == 1;
    // Rounded up so that the drawing is not smaller than its box: 33.3 at a ratio of 1.5 is 49.95
    // and becomes 50.
    const QSize box(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    return turned ? box.transposed() : box;
}

void SourceImageView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
    // A vector picture is drawn again for a box it no longer matches.
    if (bytes_ && pictureKindOf(title_) == PictureKind::vector && vectorBox() != vectorRendered_)
        decode();
}

// Runs on the scene graph's render thread while the GUI thread is blocked, which is why members
// can be read here without a lock.
QSGNode* SourceImageView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (frame_.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* transform = static_cast<QSGTransformNode*>(old);
    QSGImageNode* image = nullptr;
    if (!transform) {
        transform = new QSGTransformNode;
        image = window()->createImageNode();
        // The node deletes its texture when it gets a new one or is destroyed, so replaced frames
        // do not pile up.
        image->setOwnsTexture(true);
        transform->appendChildNode(image);
        // A new node has no texture, even if the frame was uploaded before, as when the item
        // shrank to nothing and grew again.
        frameDirty_ = true;
    } else {
        image = static_cast<QSGImageNode*>(transform->firstChild());
    }
    if (frameDirty_) {
        image->setTexture(window()->createTextureFromImage(frame_));
        frameDirty_ = false;
    }
    image->setFiltering(QSGTexture::Linear);

    // The picture is laid out in the turned box around its centre, then turned into place.
    const int turns = ((quarterTurns_ % 4) + 4) % 4;
    const bool turned = turns % 2 == 1;
    const double boxWidth = turned ? height() : width();
    const double boxHeight = turned ? width() : height();
    const double sx = boxWidth / frame_.width();
    const double sy = boxHeight / frame_.height();
    // For a 400 x 300 frame in a 200 x 100 item turned once, the box is 100 x 200 and the factors
    // are 0.25 and 0.67. Contain draws 100 x 75, Cover about 267 x 200.
    const double scale = fit_ == Fit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn(frame_.width() * scale, frame_.height() * scale);
    image->setRect(QRectF(-drawn.width() / 2.0, -drawn.height() / 2.0, drawn.width(),
                          drawn.height()));
    image->setSourceRect(QRectF(QPointF(0, 0), frame_.size()));
    QMatrix4x4 matrix;
    // The last operation applies first: the rectangle, centred on the origin, is turned and then
    // moved to the item's centre.
    matrix.translate(float(width() / 2.0), float(height() / 2.0));
    matrix.rotate(90.0f * turns, 0, 0, 1);
    transform->setMatrix(matrix);
    return transform;
}

} // namespace kestro
