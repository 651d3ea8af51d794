#include "presentation/widgets/media/blurred_image.h"

#include <QImageReader>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/image_cache/kestro_image_cache_manager.h"
#include "presentation/widgets/media/thumbnail_reference.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

// A blur this strong at the reduced width: enough pixels for a smooth result, few enough to
// stay cheap.
constexpr double kWorkingSigma = 4.0;
// The copy is drawn this much larger than the box, so the blurred edges stay outside.
constexpr double kEnlargement = 1.1;

// Box widths whose three passes together approximate a Gaussian of `sigma`.
std::array<int, 3> boxesFor(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) /
                   (-4.0 * lower - 4.0));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One box pass along rows (`horizontal`) or columns, radius r, over premultiplied ARGB.
void boxPass(const QImage& from, QImage& to, int r, bool horizontal) {
    const int w = from.width();
    const int h = from.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const double scale = 1.0 / (2 * r + 1);
    auto at = [&](const QImage& image, int line, int i) -> QRgb {
        return horizontal ? reinterpret_cast<const QRgb*>(image.constScanLine(line))[i]
                          : reinterpret_cast<const QRgb*>(image.constScanLine(i))[line];
    };
    for (int line = 0; line < lines; ++line) {
        std::array<double, 4> sum{};
        auto add = [&](QRgb p, double sign) {
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        for (int i = -r; i <= r; ++i)
            add(at(from, line, std::clamp(i, 0, length - 1)), 1.0);
        for (int i = 0; i < length; ++i) {
            const QRgb out = qRgba(int(sum[1] * scale + 0.5), int(sum[2] * scale + 0.5),
                                   int(sum[3] * scale + 0.5), int(sum[0] * scale + 0.5));
            if (horizontal)
                reinterpret_cast<QRgb*>(to.scanLine(line))[i] = out;
            else
                reinterpret_cast<QRgb*>(to.scanLine(i))[line] = out;
            add(at(from, line, std::min(i + r + 1, length - 1)), 1.0);
            add(at(from, line, std::max(i - r, 0)), -1.0);
        }
    }
}

} // namespace

QImage gaussianBlurred(const QImage& image, double sigma) {
    if (image.isNull() || sigma <= 0.0)
        return image;
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), QImage::Format_ARGB32_Premultiplied);
    for (const int size : boxesFor(sigma)) {
        const int r = (size - 1) / 2;
        boxPass(a, b, r, true);
        boxPass(b, a, r, false);
    }
    return a;
}

QImage blurredStill(const QString& file, double boxWidth, double sigma, int widthLimit) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || boxWidth <= 0.0)
        return {};
    // The width at which the wanted blur is kWorkingSigma pixels, never more than the file or
    // the limit.
    const double widest = widthLimit > 0 ? std::min(size.width(), widthLimit) : size.width();
    const double width =
        std::min(std::max(boxWidth * kWorkingSigma / std::max(sigma, kWorkingSigma), 16.0), widest);
    reader.setScaledSize(QSize(int(width), std::max(1, int(size.height() * width / size.width()))));
    const QImage small = reader.read();
    if (small.isNull())
        return {};
    const QImage blurred = gaussianBlurred(small, sigma * width / boxWidth);
    // An opaque picture stays opaque, so that the scene graph draws it without blending and
    // skips what lies beneath it.
    return small.hasAlphaChannel() ? blurred : blurred.convertToFormat(QImage::Format_RGB32);
}

BlurredCover::BlurredCover(double enlargement, QQuickItem* parent)
    : QQuickItem(parent), enlargement_(enlargement) {
    setFlag(ItemHasContents);
}

void BlurredCover::show(QImage image) {
    if (image.isNull() && image_.isNull())
        return;
    image_ = std::move(image);
    textureStale_ = true;
    emit readyChanged();
    update();
}

QSGNode* BlurredCover::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (image_.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        textureStale_ = true;
    }
    if (textureStale_) {
        node->setTexture(window()->createTextureFromImage(image_));
        textureStale_ = false;
    }
    // The part of the enlarged cover that falls in the box, in the picture's pixels.
    const double scale =
        std::max(width() / image_.width(), height() / image_.height()) * enlargement_;
    const QSizeF seen(width() / scale, height() / scale);
    node->setSourceRect(QRectF(QPointF((image_.width() - seen.width()) / 2.0,
                                       (image_.height() - seen.height()) / 2.0),
                               seen));
    node->setRect(boundingRect());
    return node;
}

BlurredImage::BlurredImage(QQuickItem* parent) : BlurredCover(kEnlargement, parent) {}

void BlurredImage::setPath(const QString& path) {
    if (path == path_)
        return;
    path_ = path;
    emit pathChanged();
    restart();
}

void BlurredImage::setSigma(qreal sigma) {
    if (qFuzzyCompare(sigma, sigma_))
        return;
    sigma_ = sigma;
    emit sigmaChanged();
    restart();
}

void BlurredImage::componentComplete() {
    BlurredCover::componentComplete();
    restart();
}

void BlurredImage::restart() {
    if (!isComponentComplete())
        return;
    ++generation_;
    show({});
    if (thumbnailReferenceKind(path_) == ThumbnailReferenceKind::none)
        return;
    // The blur is made for the banner's size when it is first shown; a resize only redraws.
    const double boxWidth = std::max(width(), 320.0);
    spawn(make(path_, boxWidth, sigma_, generation_), QStringLiteral("BlurredImage"));
}

QCoro::Task<> BlurredImage::make(QString path, double boxWidth, double sigma, quint64 generation) {
    QPointer<BlurredImage> alive(this);
    QString file;
    if (thumbnailReferenceKind(path) == ThumbnailReferenceKind::network) {
        try {
            QCoro::Task<QString> fetching =
                KestroImageCacheManager::instance().getSingleFile(QUrl(path));
            file = co_await std::move(fetching);
        } catch (...) {
            co_return; // nothing to blur: the layers below show through
        }
    } else {
        file = thumbnailLocalFilePath(path);
    }
    if (!alive || generation != generation_)
        co_return;
    QCoro::Task<QImage> blurring = runOn(threadPool(QStringLiteral("ImageBlur"), 2),
                                         [file, boxWidth, sigma] {
                                             return blurredStill(file, boxWidth, sigma);
                                         });
    QImage blurred = co_await std::move(blurring);
    if (!alive || generation != generation_ || blurred.isNull())
        co_return;
    show(std::move(blurred));
}

} // namespace kestro
