// The viewers' decoding: browser tiles of 4000 x 3000 JPEGs decoded at 240 pixels on the
// picture workers, off the UI loop (goal: 40 ms or less per tile, 20 tiles on screen), and a
// text PDF page rendered 1080 pixels wide (goal: 50 ms or less).
#include <QBuffer>
#include <QElapsedTimer>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "presentation/widgets/source_image/source_image_decode.h"

using namespace kestro;

namespace {

constexpr int kTiles = 20;

// A 4000 x 3000 camera-sized JPEG with detail across the frame.
QByteArray photoJpeg(int seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor::fromHsv(seed * 17 % 360, 180, 120));
    gradient.setColorAt(1, Qt::darkYellow);
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97 + seed) % 3900, (i * 211) % 2900, 100, 100,
                         QColor::fromHsv((i * 6 + seed) % 360, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

const std::vector<QByteArray>& photos() {
    static const std::vector<QByteArray> made = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < kTiles; ++i)
            all.push_back(photoJpeg(i));
        return all;
    }();
    return made;
}

// A screen of tiles: every picture decoded at 240 on the picture workers at once. Reports the
// slowest tile's own decode time and the time until the whole screen is decoded.
void BM_TwentyTilesAt240(benchmark::State& state) {
    const std::vector<QByteArray>& bytes = photos();
    double slowestMs = 0;
    double screenMs = 0;
    for (auto _ : state) {
        QElapsedTimer screen;
        screen.start();
        std::vector<QFuture<double>> tiles;
        for (const QByteArray& photo : bytes) {
            tiles.push_back(QtConcurrent::run(&pictureDecodeThreads(), [photo] {
                QElapsedTimer own;
                own.start();
                const QImage tile = decodeRasterPicture(photo, 240);
                benchmark::DoNotOptimize(tile.constBits());
                return own.nsecsElapsed() / 1e6;
            }));
        }
        double slowest = 0;
        for (QFuture<double>& tile : tiles)
            slowest = std::max(slowest, tile.result());
        screenMs = screen.nsecsElapsed() / 1e6;
        slowestMs = std::max(slowestMs, slowest);
    }
    state.counters["slowest_tile_ms"] = slowestMs;
    state.counters["screen_ms"] = screenMs;
}
BENCHMARK(BM_TwentyTilesAt240)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OneTileAt240(benchmark::State& state) {
    const QByteArray& photo = photos().front();
    for (auto _ : state) {
        const QImage tile = decodeRasterPicture(photo, 240);
        benchmark::DoNotOptimize(tile.constBits());
    }
}
BENCHMARK(BM_OneTileAt240)->Unit(benchmark::kMillisecond);

// A page of running text, as a manual's.
QByteArray textPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    for (int line = 0; line < 60; ++line)
        painter.drawText(QPointF(600, 800 + line * lineHeight * 1.2),
                         QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, "
                                        "again and again, until the page is full.")
                             .arg(line));
    painter.end();
    return bytes;
}

void BM_TextPdfPageAt1080(benchmark::State& state) {
    QBuffer buffer;
    buffer.setData(textPdf());
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    while (document.status() == QPdfDocument::Status::Loading)
        QCoreApplication::processEvents();
    const QSizeF points = document.pagePointSize(0);
    const QSize size(1080, int(1080 * points.height() / points.width()));
    for (auto _ : state) {
        const QImage page = document.render(0, size);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_TextPdfPageAt1080)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
