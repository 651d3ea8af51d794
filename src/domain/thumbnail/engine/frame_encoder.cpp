#include "domain/thumbnail/engine/frame_encoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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

// How the upright picture walks the source frame: where its pixel (0, 0) sits, and the byte
// steps to its next column and its next row.
struct Walk {
    int width;  // upright
    int height; // upright
    qint64 origin;
    qint64 columnStep;
    qint64 rowStep;
};

Walk walkOf(const RawFrameView& frame) {
    const qint64 stride = frame.stride;
    const qint64 lastRow = (frame.height - 1) * stride;
    const qint64 lastColumn = (frame.width - 1) * 4LL;
    switch (normalisedRotation(frame.rotation)) {
    case 90:
        return {frame.height, frame.width, lastRow, -stride, 4};
    case 180:
        return {frame.width, frame.height, lastRow + lastColumn, -4, -stride};
    case 270:
        return {frame.height, frame.width, lastColumn, stride, -4};
    default:
        return {frame.width, frame.height, 0, 4, stride};
    }
}

// Half-open source spans of each of `count` target cells over [start, start + length) of an
// axis of `size` pixels: floor to ceil, at least one pixel, inside the axis.
struct Spans {
    std::vector<int> from;
    std::vector<int> to;
    int widest = 0;
};

Spans spansOf(int count, double start, double length, int size) {
    Spans spans{std::vector<int>(count), std::vector<int>(count)};
    for (int j = 0; j < count; ++j) {
        const int a = std::clamp(static_cast<int>(std::floor(start + length / count * j)), 0, size - 1);
        const int b = std::clamp(
            std::max(a + 1, static_cast<int>(std::ceil(start + length / count * (j + 1)))), 1, size);
        spans.from[j] = a;
        spans.to[j] = b;
        spans.widest = std::max(spans.widest, b - a);
    }
    return spans;
}

QImage uprightFrame(const unsigned char* src, const Walk& walk) {
    QImage image(walk.width, walk.height, QImage::Format_RGB888);
    for (int y = 0; y < walk.height; ++y) {
        unsigned char* out = image.scanLine(y);
        const unsigned char* p = src + walk.origin + y * walk.rowStep;
        for (int x = 0; x < walk.width; ++x, p += walk.columnStep, out += 3) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    }
    return image;
}

// Boxes up to this many pixels are averaged with 32-bit sums and a multiply by the reciprocal:
// floor(n / c) == (n * ceil(2^40 / c)) >> 40 for every n <= 255 c once 255 c^2 <= 2^40, since
// the rounding error n * (ceil(2^40 / c) * c - 2^40) then stays below 2^40.
constexpr std::uint64_t kReciprocalBoxLimit = 65536;
constexpr int kReciprocalShift = 40;

// Adds `count` upright pixels walked from `p` to the sums (sets them for a cell row's `first`
// source row), four a pixel as the frame holds them (blue, green, red, unused). Frames stored
// upright add their rows' bytes as they lie, a loop the compiler widens.
template <typename Sum>
void addPixels(const unsigned char* p, qint64 step, int count, Sum* sums, bool first) {
    if (step == 4) {
        if (first) {
            for (int n = 0; n < 4 * count; ++n)
                sums[n] = p[n];
        } else {
            for (int n = 0; n < 4 * count; ++n)
                sums[n] += p[n];
        }
        return;
    }
    for (int x = 0; x < count; ++x, p += step, sums += 4) {
        sums[0] = (first ? 0 : sums[0]) + p[0];
        sums[1] = (first ? 0 : sums[1]) + p[1];
        sums[2] = (first ? 0 : sums[2]) + p[2];
    }
}

// Box averages of the cells, exact integer divisions: each cell row first sums its source rows
// column by column, then each cell adds its columns. `Sum` holds a whole box of 255s.
template <typename Sum, bool reciprocal>
QImage boxAverages(const unsigned char* src, const Walk& walk, const Spans& columns,
                   const Spans& rows) {
    const int tw = static_cast<int>(columns.from.size());
    const int th = static_cast<int>(rows.from.size());
    const int first = columns.from.front();
    const int span = columns.to.back() - first;
    // Column sums of the cell row, then their running totals: a cell is the difference of two
    // (exact in unsigned arithmetic even where a total wraps, since no box overflows `Sum`).
    std::vector<Sum> columnSums(4 * static_cast<std::size_t>(span));
    std::vector<Sum> totals(4 * (static_cast<std::size_t>(span) + 1));
    std::vector<int> starts(tw);
    std::vector<int> ends(tw);
    for (int j = 0; j < tw; ++j) {
        starts[j] = 4 * (columns.from[j] - first);
        ends[j] = 4 * (columns.to[j] - first);
    }
    std::vector<std::uint64_t> reciprocals(reciprocal ? tw : 0);
    int reciprocalsHeight = 0;
    QImage image(tw, th, QImage::Format_RGB888);
    for (int i = 0; i < th; ++i) {
        for (int y = rows.from[i]; y < rows.to[i]; ++y) {
            const unsigned char* p = src + walk.origin + y * walk.rowStep + first * walk.columnStep;
            addPixels(p, walk.columnStep, span, columnSums.data(), y == rows.from[i]);
        }
        const int height = rows.to[i] - rows.from[i];
        if (reciprocal && height != reciprocalsHeight) {
            for (int j = 0; j < tw; ++j) {
                const std::uint64_t count = static_cast<std::uint64_t>(height) *
                                            static_cast<std::uint64_t>(columns.to[j] - columns.from[j]);
                reciprocals[j] = ((std::uint64_t{1} << kReciprocalShift) + count - 1) / count;
            }
            reciprocalsHeight = height;
        }
        unsigned char* out = image.scanLine(i);
        for (int n = 0; n < 4 * span; ++n)
            totals[n + 4] = totals[n] + columnSums[n];
        for (int j = 0; j < tw; ++j, out += 3) {
            const Sum* from = totals.data() + starts[j];
            const Sum* to = totals.data() + ends[j];
            const Sum blue = to[0] - from[0];
            const Sum green = to[1] - from[1];
            const Sum red = to[2] - from[2];
            if constexpr (reciprocal) {
                const std::uint64_t m = reciprocals[j];
                out[0] = static_cast<unsigned char>((red * m) >> kReciprocalShift);
                out[1] = static_cast<unsigned char>((green * m) >> kReciprocalShift);
                out[2] = static_cast<unsigned char>((blue * m) >> kReciprocalShift);
            } else {
                const Sum count = static_cast<Sum>(height) *
                                  static_cast<Sum>(columns.to[j] - columns.from[j]);
                out[0] = static_cast<unsigned char>(red / count);
                out[1] = static_cast<unsigned char>(green / count);
                out[2] = static_cast<unsigned char>(blue / count);
            }
        }
    }
    return image;
}

QImage render(const RawFrameView& frame, std::optional<std::pair<int, int>> target) {
    checkFrame(frame);
    const Walk walk = walkOf(frame);
    const int w = walk.width;
    const int h = walk.height;
    const auto* src = reinterpret_cast<const unsigned char*>(frame.data.constData());
    if (!target)
        return uprightFrame(src, walk);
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
    const Spans columns = spansOf(tw, x0, cw, w);
    const Spans rows = spansOf(th, y0, ch, h);
    // The divisions are most of the cost: the boxes of a thumbnail take the reciprocal; only
    // a box too large for it (a tiny target of a huge frame) divides.
    const std::uint64_t largestBox = static_cast<std::uint64_t>(columns.widest) *
                                     static_cast<std::uint64_t>(rows.widest);
    if (largestBox <= kReciprocalBoxLimit)
        return boxAverages<std::uint32_t, true>(src, walk, columns, rows);
    return boxAverages<std::uint64_t, false>(src, walk, columns, rows);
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
