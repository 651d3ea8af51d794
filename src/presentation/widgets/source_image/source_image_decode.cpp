#include "presentation/widgets/source_image/source_image_decode.h"

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>

#include "core/formatting/file_extensions.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

// What one picture may take once decoded, as Qt's readers count it.
qint64 allocationLimitBytes() {
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

// The scaled size for a file of `size` so that it is at most `width` wide, aspect kept.
QSize narrowed(QSize size, int width) {
    if (width <= 0 || size.width() <= width)
        return size;
    const int height = std::max(1, int(std::lround(double(size.height()) * width / size.width())));
    return {width, height};
}

[[noreturn]] void failDecode(const QString& what) {
    throw PictureDecodeError(QStringLiteral("Cannot decode the picture: ") + what);
}

// Frees libheif's objects at scope end.
template <typename T, auto Release> struct HeifHandle {
    T* value = nullptr;
    ~HeifHandle() {
        if (value)
            Release(value);
    }
};

void throwIfHeifFailed(const heif_error& error) {
    if (error.code != heif_error_Ok)
        failDecode(QString::fromUtf8(error.message));
}

} // namespace

PictureKind pictureKindOf(const QString& fileName) {
    const QString extension = FileExtensions::extensionOf(fileName).value_or(QString());
    if (extension == u"svg")
        return PictureKind::vector;
    if (extension == u"gif" || extension == u"webp")
        return PictureKind::animated;
    if (extension == u"heic" || extension == u"heif")
        return PictureKind::heif;
    return PictureKind::raster;
}

QThreadPool& pictureDecodeThreads() {
    return threadPool(QStringLiteral("PictureDecode"), 4);
}

QImage decodeRasterPicture(const QByteArray& bytes, int decodeWidth) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        failDecode(reader.errorString());
    // The decode width counts the picture as shown, so a turn in its metadata swaps the sides.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize target = narrowed(shown, decodeWidth);
    if (target != shown)
        reader.setScaledSize(turned ? target.transposed() : target);
    QImage image = reader.read();
    if (image.isNull())
        failDecode(reader.errorString());
    return image;
}

QImage decodeHeifPicture(const QByteArray& bytes, int decodeWidth) {
    HeifHandle<heif_context, heif_context_free> context{heif_context_alloc()};
    throwIfHeifFailed(heif_context_read_from_memory_without_copy(
        context.value, bytes.constData(), size_t(bytes.size()), nullptr));
    HeifHandle<heif_image_handle, heif_image_handle_release> handle;
    throwIfHeifFailed(heif_context_get_primary_image_handle(context.value, &handle.value));
    const int width = heif_image_handle_get_width(handle.value);
    const int height = heif_image_handle_get_height(handle.value);
    if (width <= 0 || height <= 0)
        failDecode(QStringLiteral("no picture size"));
    if (qint64(width) * height * 4 > allocationLimitBytes())
        failDecode(QStringLiteral("%1 x %2 exceeds the allocation limit").arg(width).arg(height));
    HeifHandle<heif_image, heif_image_release> decoded;
    throwIfHeifFailed(heif_decode_image(handle.value, &decoded.value, heif_colorspace_RGB,
                                        heif_chroma_interleaved_RGBA, nullptr));
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded.value, heif_channel_interleaved, &stride);
    if (!pixels)
        failDecode(QStringLiteral("no pixels"));
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        failDecode(QStringLiteral("out of memory"));
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + qsizetype(y) * stride, size_t(width) * 4);
    const QSize target = narrowed(image.size(), decodeWidth);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage renderVectorPicture(const QByteArray& bytes, QSize box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        failDecode(reader.errorString());
    const QSize target = box.isEmpty() ? natural : natural.scaled(box, Qt::KeepAspectRatio);
    reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        failDecode(reader.errorString());
    return image;
}

AnimatedFrames::AnimatedFrames(QByteArray bytes) : bytes_(std::move(bytes)) {
    rewind();
}

void AnimatedFrames::rewind() {
    reader_.reset();
    buffer_.close();
    buffer_.setData(bytes_);
    buffer_.open(QIODevice::ReadOnly);
    reader_ = std::make_unique<QImageReader>(&buffer_);
}

AnimatedFrames::Frame AnimatedFrames::next() {
    QImage image = reader_->read();
    if (image.isNull() && framesRead_ > 0) {
        rewind();
        image = reader_->read();
    }
    if (image.isNull())
        failDecode(reader_->errorString());
    ++framesRead_;
    const bool single = reader_->imageCount() == 1 || !reader_->supportsAnimation();
    // Browsers show frames that ask for no delay at 100 ms; so do we.
    const int delay = reader_->nextImageDelay();
    return {std::move(image), single ? -1 : (delay > 10 ? delay : 100)};
}

} // namespace kestro
