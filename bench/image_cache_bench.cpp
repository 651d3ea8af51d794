// Warm-cache poster loads through the QML image provider: the index look-up on the UI loop,
// the decode at the shown size on the provider's workers. Reports milliseconds per image and
// the longest stall of the UI loop while a grid of posters loads.
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "core/image_cache/kestro_image_cache_manager.h"
#include "core/image_cache/kestro_image_provider.h"
#include "poster_server.h"
#include "toolkit/async/spawn.h"

using namespace kestro;
using kestro::bench::PosterServer;

namespace {

// The number of distinct poster URLs: the constructor of Bench fills the cache with all of them,
// and load() wraps its indices at this count, so a measured request stays within the filled set.
constexpr int kPosters = 200;
// Same 2:3 shape as the 1000 x 1500 source, so a decode that keeps the proportions comes out at
// exactly 200 x 300, the size load() checks for.
const QSize kShownSize(200, 300);

// A 1000 x 1500 JPEG with some detail, about the weight of a media-server poster.
QByteArray posterJpeg() {
    QImage image(1000, 1500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1000, 1500);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::darkYellow);
    painter.fillRect(image.rect(), gradient);
    // The remainders keep each 80-pixel square inside the image: left edges stay below 900 of
    // 1000, tops below 1400 of 1500. The hue ends at 59 * 6 = 354, under the limit of 360.
    for (int i = 0; i < 60; ++i)
        painter.fillRect((i * 97) % 900, (i * 211) % 1400, 80, 80,
                         QColor::fromHsv(i * 6, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Measures the longest gap between ticks of a 1 ms timer on the UI loop.
class StallProbe {
public:
    StallProbe() {
        timer_.setInterval(1);
        // The timer is a member, so the connection, and with it the captured pointer, ends when
        // the probe does.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        // Zero is the moment the clock started, so the wait for the first tick counts as a gap
        // too.
        last_ = 0;
        timer_.start();
    }
    // Gives milliseconds. An idle loop reads about 1 and not 0, because the ticks themselves are 1
    // ms apart.
    double stop() {
        timer_.stop();
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Members are destroyed in reverse order: the provider goes before the manager it points to, then
// the server, and the temporary folder last. Keep this order when adding members.
struct Bench {
    QTemporaryDir home;
    std::unique_ptr<PosterServer> server;
    std::unique_ptr<KestroImageCacheManager> manager;
    std::unique_ptr<KestroImageProvider> provider;
    bool ready = false;

    // Made by main() inside the application's lifetime, since the cache owns a network client.
    static Bench*& current() {
        static Bench* bench = nullptr;
        return bench;
    }
    // Valid only between the two assignments in main(); outside them the pointer is null.
    static Bench& get() { return *current(); }

    Bench() {
        // The variables must be set before the manager is made, so that a path it looks up through
        // them falls in the temporary folder and the user's own cache is left alone.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        server = std::make_unique<PosterServer>(posterJpeg());
        manager = std::make_unique<KestroImageCacheManager>();
        provider = std::make_unique<KestroImageProvider>(manager.get());
        int filled = 0;
        int failed = 0;
        for (int n = 0; n < kPosters; ++n) {
            // The coroutine takes everything as parameters, which are copied into its frame.
            // Captures would live in the temporary lambda and be gone after the first suspension.
            spawn(
                [](KestroImageCacheManager* cache, QUrl url, int* done, int* bad) -> QCoro::Task<> {
                    try {
                        co_await cache->getSingleFile(url);
                    } catch (...) {
                        ++*bad;
                    }
                    // Counted after a failure as well, so the wait below can end: with 3 failed
                    // downloads, filled reaches 200, failed is 3 and ready stays false.
                    ++*done;
                }(manager.get(), server->url(n), &filled, &failed),
                QStringLiteral("bench fill"));
        }
        QElapsedTimer deadline;
        deadline.start();
        while (filled < kPosters && deadline.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ready = filled == kPosters && failed == 0;
    }

    // Rebuilds the id that the QML engine hands to a provider: the source URL without scheme and
    // provider name, and without the leading slash, so "/abc" becomes "abc".
    QString idOf(int n) const {
        return KestroImageProvider::sourceFor(server->url(n))
            .toString(QUrl::RemoveScheme | QUrl::RemoveAuthority)
            .mid(1);
    }

    // Requests the posters [first, first + count) at once and waits for all; answers false
    // when one failed.
    bool load(int first, int count) {
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        int finished = 0;
        for (int n = first; n < first + count; ++n) {
            responses.emplace_back(provider->requestImageResponse(idOf(n % kPosters), kShownSize));
            QObject::connect(responses.back().get(), &QQuickImageResponse::finished,
                             [&finished] { ++finished; });
        }
        while (finished < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bool ok = true;
        for (const auto& response : responses) {
            // The caller owns the factory it gets here. After a first failure the remaining ones
            // are still fetched and freed, but no longer checked.
            std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
            ok = ok && factory && factory->textureSize() == QSize(200, 300);
        }
        return ok;
    }
};

// A grid of 200 posters shown at once.
void BM_WarmPosterGrid(benchmark::State& state) {
    Bench& bench = Bench::get();
    if (!bench.ready) {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    StallProbe probe;
    double longestStall = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        // Each pass starts the probe afresh, so the longest stall over all passes is kept outside
        // it.
        probe.start();
        QElapsedTimer timer;
        timer.start();
        const bool ok = bench.load(0, kPosters);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        totalSeconds += seconds;
        state.SetIterationTime(seconds);
        longestStall = std::max(longestStall, probe.stop());
        if (!ok) {
            state.SkipWithError("a poster did not load");
            return;
        }
    }
    // Ten passes of 200 posters make 2,000 images: 3 seconds in total would give 1.5 ms per image.
    state.counters["ms_per_image"] = totalSeconds * 1000.0 / double(state.iterations() * kPosters);
    state.counters["ui_longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_WarmPosterGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One poster at a time: the latency a single view sees.
void BM_WarmPosterSingle(benchmark::State& state) {
    Bench& bench = Bench::get();
    if (!bench.ready) {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The index runs on to 399 and load() wraps it, so each poster is asked for twice.
        const bool ok = bench.load(n++, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!ok) {
            state.SkipWithError("a poster did not load");
            return;
        }
    }
}
BENCHMARK(BM_WarmPosterSingle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// The decode alone, on one worker thread's worth of work.
void BM_PosterDecodeAtShownSize(benchmark::State& state) {
    Bench& bench = Bench::get();
    if (!bench.ready) {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    QString path;
    bool done = false;
    // The path is fetched before the timed loop, which leaves only the decode in the measurement.
    spawn(
        [](KestroImageCacheManager* cache, QUrl url, QString* out, bool* flag) -> QCoro::Task<> {
            *out = co_await cache->getSingleFile(url);
            *flag = true;
        }(bench.manager.get(), bench.server->url(0), &path, &done),
        QStringLiteral("bench path"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        QString error;
        benchmark::DoNotOptimize(KestroImageProvider::decodeAtSize(path, kShownSize, &error));
    }
}
BENCHMARK(BM_PosterDecodeAtShownSize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is made, so this comes first; a value set
    // by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // The block destroys the bench while the application still exists. Its constructor also
        // needs the application, since it turns the event loop to fill the cache.
        Bench bench;
        Bench::current() = &bench;
        benchmark::RunSpecifiedBenchmarks();
        Bench::current() = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
