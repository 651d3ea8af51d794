// The worker's render and encode of a grabbed "bgr0" frame against Qt's scaling and rotation
// followed by the same TurboJPEG call. Goals: a 320 x 180 thumbnail from a 640 x 360 frame at
// most 1.5 x QImage::scaled + tjCompress2 (q75, 4:4:4), and a 1080p still turned 90 degrees at most
// 1.5 x QImage::transformed + tjCompress2 (q90, 4:4:4).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QTransform>

#include <turbojpeg.h>

#include "domain/thumbnail/engine/frame_encoder.h"

namespace {

using kestro::RawFrameView;

// Colour bars with a gradient over them, so the encoder has real detail to work on.
QByteArray bgr0Frame(int width, int height) {
    // Four bytes per pixel and no row padding, so the stride is width * 4, as the callers pass it:
    // 640 x 360 needs 921,600 bytes. The loop writes three bytes of each pixel; the fourth stays
    // 0.
    QByteArray data(width * height * 4, '\0');
    auto* pixel = reinterpret_cast<unsigned char*>(data.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, pixel += 4) {
            // Divides the width into eight bars, 0 to 7, whose bits switch blue, green and red
            // between a dark and a bright base. At width 640, x = 400 falls in bar 5, so blue and
            // red are bright and green is dark.
            const int bar = x * 8 / width;
            // The gradient adds at most 39, so the largest value is 239 and the cast never wraps.
            pixel[0] = static_cast<unsigned char>((bar & 1 ? 200 : 20) + y % 40);
            pixel[1] = static_cast<unsigned char>((bar & 2 ? 200 : 20) + x % 40);
            pixel[2] = static_cast<unsigned char>((bar & 4 ? 200 : 20) + (x + y) % 40);
        }
    }
    return data;
}

// Expects an RGB888 image. TurboJPEG allocates the output because out starts as null, so the bytes
// are copied into the result before tjFree releases them. The row length comes from the image,
// since QImage aligns rows to four bytes.
QByteArray tjJpeg(const QImage& rgb, int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(), TJPF_RGB,
                &out, &size, TJSAMP_444, quality, 0);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

void BM_WorkerThumbnailFrom640x360(benchmark::State& state) {
    const QByteArray data = bgr0Frame(640, 360);
    for (auto _ : state) {
        QByteArray jpeg = kestro::encodeThumbnailJpeg(RawFrameView{data, 640, 360, 640 * 4, 0});
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_WorkerThumbnailFrom640x360)->Unit(benchmark::kMicrosecond);

void BM_QtScaledThenTjCompressFrom640x360(benchmark::State& state) {
    const QByteArray data = bgr0Frame(640, 360);
    for (auto _ : state) {
        // Wraps the buffer without copying, so data must outlive the image. On a little-endian
        // machine Format_RGB32 lies in memory as blue, green, red, unused, which matches the
        // frame.
        const QImage frame(reinterpret_cast<const uchar*>(data.constData()), 640, 360, 640 * 4,
                           QImage::Format_RGB32);
        // Both sizes are 16:9, so ignoring the aspect ratio distorts nothing and guarantees
        // exactly 320 x 180.
        const QImage scaled = frame.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB888);
        QByteArray jpeg = tjJpeg(scaled, 75);
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_QtScaledThenTjCompressFrom640x360)->Unit(benchmark::kMicrosecond);

void BM_WorkerStillOf1080pTurned90(benchmark::State& state) {
    const QByteArray data = bgr0Frame(1920, 1080);
    for (auto _ : state) {
        QByteArray jpeg = kestro::encodeStillJpeg(RawFrameView{data, 1920, 1080, 1920 * 4, 90});
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_WorkerStillOf1080pTurned90)->Unit(benchmark::kMillisecond);

void BM_QtTransformedThenTjCompress1080pTurned90(benchmark::State& state) {
    const QByteArray data = bgr0Frame(1920, 1080);
    for (auto _ : state) {
        const QImage frame(reinterpret_cast<const uchar*>(data.constData()), 1920, 1080, 1920 * 4,
                           QImage::Format_RGB32);
        // Turns the 32-bit image first and converts afterwards to the RGB888 that tjJpeg expects;
        // the result is 1080 wide and 1920 high.
        const QImage turned =
            frame.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB888);
        QByteArray jpeg = tjJpeg(turned, 90);
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_QtTransformedThenTjCompress1080pTurned90)->Unit(benchmark::kMillisecond);

} // namespace
