#include "domain/thumbnail/engine/frame_encoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestro {

namespace {

int normalisedRotation(int rotation) {
    const int r = ((rotation % 360) + 360) % 360;
    return r == 90 || r == 180 || r == 270 ? r : 0;
}

void checkFrame(const RawFrameView& frame) {
    if (frame.width < 1 || frame.height < 1)
        throw InvalidFrameError("frame has no pixels");
    if (frame.stride < 4 * frame.width)
        throw InvalidFrameError("frame stride is shorter than its row");
    const qint64 needed =
        4LL * frame.width + static_cast<qint64>(frame.stride) * (frame.height - 1);
    if (frame.data.size() < needed)
        throw InvalidFrameError("frame data is shorter than its rows");
}

// The byte offset of oriented pixel (x, y) in the source frame.
struct Orientation {
    int rotation;
    int width;  // source
    int height; // source
    int stride;

    int orientedWidth() const { return rotation == 90 || rotation == 270 ? height : width; }
    int orientedHeight() const { return rotation == 90 || rotation == 270 ? width : height; }
    qint64 offset(int x, int y) const {
        int row = y;
        int column = x;
        switch (rotation) {
        case 90:
            row = height - 1 - x;
            column = y;
            break;
        case 180:
            row = height - 1 - y;
            column = width - 1 - x;
            break;
        case 270:
            row = x;
            column = width - 1 - y;
            break;
        default:
            break;
        }
        return static_cast<qint64>(row) * stride + static_cast<qint64>(column) * 4;
    }
};

QImage render(const RawFrameView& frame, std::optional<std::pair<int, int>> target) {
    checkFrame(frame);
    const Orientation o{normalisedRotation(frame.rotation), frame.width, frame.height,
                        frame.stride};
    const int w = o.orientedWidth();
    const int h = o.orientedHeight();
    const auto* src = reinterpret_cast<const unsigned char*>(frame.data.constData());
    if (!target) {
        QImage image(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            unsigned char* out = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = src + o.offset(x, y);
                out[3 * x] = p[2];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[0];
            }
        }
        return image;
    }
    const auto [tw, th] = *target;
    const double r = static_cast<double>(tw) / th;
    double cw = w;
    double ch = h;
    double x0 = 0;
    double y0 = 0;
    const double shape = static_cast<double>(w) / h;
    if (r < shape) {
        cw = h * r;
        x0 = (w - cw) / 2;
    } else if (r > shape) {
        ch = w / r;
        y0 = (h - ch) / 2;
    }
    std::vector<int> xs0(tw);
    std::vector<int> xs1(tw);
    for (int j = 0; j < tw; ++j) {
        xs0[j] = std::clamp(static_cast<int>(std::floor(x0 + cw / tw * j)), 0, w - 1);
        xs1[j] = std::clamp(
            std::max(xs0[j] + 1, static_cast<int>(std::ceil(x0 + cw / tw * (j + 1)))), 1, w);
    }
    QImage image(tw, th, QImage::Format_RGB888);
    for (int i = 0; i < th; ++i) {
        const int ya = std::clamp(static_cast<int>(std::floor(y0 + ch / th * i)), 0, h - 1);
        const int yb = std::clamp(
            std::max(ya + 1, static_cast<int>(std::ceil(y0 + ch / th * (i + 1)))), 1, h);
        unsigned char* out = image.scanLine(i);
        for (int j = 0; j < tw; ++j) {
            std::uint64_t red = 0;
            std::uint64_t green = 0;
            std::uint64_t blue = 0;
            for (int y = ya; y < yb; ++y) {
                for (int x = xs0[j]; x < xs1[j]; ++x) {
                    const unsigned char* p = src + o.offset(x, y);
                    blue += p[0];
                    green += p[1];
                    red += p[2];
                }
            }
            const std::uint64_t count =
                static_cast<std::uint64_t>(yb - ya) * static_cast<std::uint64_t>(xs1[j] - xs0[j]);
            out[3 * j] = static_cast<unsigned char>(red / count);
            out[3 * j + 1] = static_cast<unsigned char>(green / count);
            out[3 * j + 2] = static_cast<unsigned char>(blue / count);
        }
    }
    return image;
}

struct TurboJpegDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

QImage renderThumbnailFrame(const RawFrameView& frame, int targetWidth, int targetHeight) {
    return render(frame, std::pair(targetWidth, targetHeight));
}

QImage renderStillFrame(const RawFrameView& frame) {
    return render(frame, std::nullopt);
}

QByteArray encodeRgbJpeg(const QImage& image, int quality) {
    std::unique_ptr<void, TurboJpegDeleter> handle(tjInitCompress());
    if (!handle)
        throw std::runtime_error("TurboJPEG could not start");
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle.get(), image.constBits(), image.width(),
                                   static_cast<int>(image.bytesPerLine()), image.height(),
                                   TJPF_RGB, &jpeg, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    if (failed != 0) {
        const std::string reason = tjGetErrorStr2(handle.get());
        tjFree(jpeg);
        throw std::runtime_error("JPEG encoding failed: " + reason);
    }
    QByteArray bytes(reinterpret_cast<const char*>(jpeg), static_cast<qsizetype>(size));
    tjFree(jpeg);
    return bytes;
}

QByteArray encodeThumbnailJpeg(const RawFrameView& frame) {
    return encodeRgbJpeg(renderThumbnailFrame(frame), 75);
}

QByteArray encodeStillJpeg(const RawFrameView& frame) {
    return encodeRgbJpeg(renderStillFrame(frame), 90);
}

} // namespace kestro
