/*
 * Turns the bytes of a picture file into images that can be drawn. The file name's extension picks
 * the kind, and each kind has its own path: raster and HEIF pictures are shrunk to a width, SVG is
 * drawn to a box, and AnimatedFrames hands out one frame per call. The decoders block, so they
 * belong on the workers of pictureDecodeThreads, and they report failures by throwing through
 * failDecode. The table of libheif functions is the one state that decodes share, and it does not
 * change once filled.
 */
#include "presentation/widgets/source_image/source_image_decode.h"

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>
#include <libheif/heif.h>

#include "core/formatting/file_extensions.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

// What one picture may take once decoded, as Qt's readers count it.
qint64 allocationLimitBytes() {
    // The limit is counted in megabytes. It is widened before the multiplication because 2048 *
    // 1024 * 1024 no longer fits an int.
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

// The scaled size for a file of `size` so that it is at most `width` wide, aspect kept.
QSize narrowed(QSize size, int width) {
    // A width of 0 or less means no limit, and a picture is never enlarged. Past this line the
    // file's width is above 0, so the division below is defined.
    if (width <= 0 || size.width() <= width)
        return size;
    // 4000 x 3000 at width 1000 gives 750. A very flat 5000 x 2 at width 100 would round to 0,
    // which is no valid image height, hence the minimum of 1.
    const int height = std::max(1, int(std::lround(double(size.height()) * width / size.width())));
    return {width, height};
}

[[noreturn]] void failDecode(const QString& what) {
    throw PictureDecodeError(QStringLiteral("Cannot decode the picture: ") + what);
}

// libheif is opened at the first HEIF picture: linked, it and its four codec libraries would
// load with the app, before a first frame that draws none of them.
struct HeifFunctions {
    // decltype only takes the type from the header and does not use the function, so these fields
    // create no link dependency on libheif.
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    QString missing; // why the library or one of its functions could not be had
};

HeifFunctions openHeif() {
    HeifFunctions heif;
    // RTLD_NOW resolves the library's symbols here, so an incomplete installation fails at opening
    // and not in the middle of a decode. The library is never closed, which keeps the pointers
    // valid for the whole process.
    void* library = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        heif.missing = QString::fromLocal8Bit(::dlerror());
        return heif;
    }
    // Looks up one function and casts it to the type of its field. Only the first missing name is
    // kept; a single one makes heifFunctions refuse the whole table.
    const auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        if (!function && heif.missing.isEmpty())
            heif.missing = QStringLiteral("libheif has no %1").arg(QLatin1String(name));
    };
    bind(heif.contextAlloc, "heif_context_alloc");
    bind(heif.contextFree, "heif_context_free");
    bind(heif.readFromMemory, "heif_context_read_from_memory_without_copy");
    bind(heif.primaryImageHandle, "heif_context_get_primary_image_handle");
    bind(heif.handleWidth, "heif_image_handle_get_width");
    bind(heif.handleHeight, "heif_image_handle_get_height");
    bind(heif.handleRelease, "heif_image_handle_release");
    bind(heif.decodeImage, "heif_decode_image");
    bind(heif.planeReadonly, "heif_image_get_plane_readonly");
    bind(heif.imageRelease, "heif_image_release");
    return heif;
}

// The functions, opened once per process (decodes run on several threads).
const HeifFunctions& heifFunctions() {
    // The language runs this initialisation once, and threads that arrive meanwhile wait for it. A
    // failed opening is kept too: each later HEIF picture fails with the same text and no new
    // dlopen.
    static const HeifFunctions opened = openHeif();
    if (!opened.missing.isEmpty())
        failDecode(opened.missing);
    return opened;
}

// Frees libheif's objects at scope end.
template <typename T, typename Release> struct HeifHandle {
    // Stays null until libheif fills it through its address, so a failed call leaves nothing to
    // release. Do not copy a handle: both copies would release the same object.
    T* value = nullptr;
    Release release = nullptr;
    ~HeifHandle() {
        if (value)
            release(value);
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
    // Everything else lands here, names without an extension included; QImageReader then detects
    // the format from the content.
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
    // Read without decoding the pixels, and still the size before the automatic turn. A format
    // that cannot tell its size counts as a failure.
    const QSize stored = reader.size();
    if (!stored.isValid())
        failDecode(reader.errorString());
    // The decode width counts the picture as shown, so a turn in its metadata swaps the sides.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // The Rotate90 bit is also set for 270 degrees. Scaling happens before the turn, so the target
    // is swapped back for the reader: stored 4000 x 3000 is shown as 3000 x 4000, width 1500 gives
    // 1500 x 2000, and the reader is asked for 2000 x 1500.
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
    const HeifFunctions& heif = heifFunctions();
    // The context reads `bytes` in place, so they must outlive it. The handles are destroyed in
    // reverse order of declaration: image, image handle, then context.
    HeifHandle<heif_context, decltype(heif.contextFree)> context{heif.contextAlloc(),
                                                             heif.contextFree};
    throwIfHeifFailed(heif.readFromMemory(context.value, bytes.constData(),
                                          size_t(bytes.size()), nullptr));
    HeifHandle<heif_image_handle, decltype(heif.handleRelease)> handle{nullptr, heif.handleRelease};
    throwIfHeifFailed(heif.primaryImageHandle(context.value, &handle.value));
    const int width = heif.handleWidth(handle.value);
    const int height = heif.handleHeight(handle.value);
    if (width <= 0 || height <= 0)
        failDecode(QStringLiteral("no picture size"));
    // Checked before the decode allocates anything, at 4 bytes per pixel: 10000 x 10000 needs
    // 400,000,000 bytes, which is above a limit of 256 MB.
    if (qint64(width) * height * 4 > allocationLimitBytes())
        failDecode(QStringLiteral("%1 x %2 exceeds the allocation limit").arg(width).arg(height));
    HeifHandle<heif_image, decltype(heif.imageRelease)> decoded{nullptr, heif.imageRelease};
    throwIfHeifFailed(heif.decodeImage(handle.value, &decoded.value, heif_colorspace_RGB,
                                       heif_chroma_interleaved_RGBA, nullptr));
    int stride = 0;
    const uint8_t* pixels = heif.planeReadonly(decoded.value, heif_channel_interleaved, &stride);
    if (!pixels)
        failDecode(QStringLiteral("no pixels"));
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        failDecode(QStringLiteral("out of memory"));
    // Copied row by row because libheif's rows may be padded beyond width * 4. The copy also lets
    // the image outlive `decoded`, which frees its pixels at the end of the function.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + qsizetype(y) * stride, size_t(width) * 4);
    // The decode above is at full size, so the shrinking comes afterwards. The target already has
    // the right aspect.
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
    // Fitting 1000 x 1 into a box of 100 x 100 gives a height of 0, which is raised to 1.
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
    // The reader goes first since it points at the buffer, and the buffer is closed because
    // QBuffer does not accept new data while open.
    reader_.reset();
    buffer_.close();
    buffer_.setData(bytes_);
    buffer_.open(QIODevice::ReadOnly);
    reader_ = std::make_unique<QImageReader>(&buffer_);
}

AnimatedFrames::Frame AnimatedFrames::next() {
    QImage image = reader_->read();
    // A null image means either the end of the file or a broken frame; both start over. Without a
    // frame read so far there is nothing to loop, so the error is thrown. The count is not reset
    // by rewind.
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
    // Delays up to 10 ms, 0 and negative ones included, become 100; 40 stays 40.
    return {std::move(image), single ? -1 : (delay > 10 ? delay : 100)};
}

} // namespace kestro
