// Open to first frame (the first playback-restart event) of local clips: through the native
// player against a bare libmpv handle with the same options, in the same process, in pairs
// whose order alternates. Pairs are added until the median of the per-pair ratios settles;
// that median is the figure (goal <= 1.10 on each clip).
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "await_task.h"
#include "mpv/core_clients.h"
#include "player/native/core/initializer.h"
#include "player/native/native_player.h"
#include "player/velune.h"

namespace {

using namespace kestro;
using namespace kestro::velune;
using Clock = std::chrono::steady_clock;

// Pairs are taken in rounds; the run ends once the median ratio after each of the last three
// rounds lies within kSettled, and never before kMinPairs or after kMaxPairs. On a loaded
// machine single pairs scatter by tens of percent, so it takes many.
constexpr int kRound = 20;
// Both limits are multiples of kRound, because the stop test runs only when a round is full: the
// earliest end is after 4 rounds, the latest after 15.
constexpr int kMinPairs = 80;
constexpr int kMaxPairs = 300;
// An absolute spread between ratios: round medians of 1.052, 1.047 and 1.049 differ by 0.005 and
// count as settled.
constexpr double kSettled = 0.01;

// Takes a copy because it sorts, leaving the caller's samples in the order they were measured. The
// list must not be empty. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Makes five seconds of test pattern at 25 frames a second with a sine tone, encoded at the given
// size. An ffmpeg run that ends with an error code yields an empty string, which the caller tests
// for.
QString makeClip(const QString& folder, const QString& size) {
    const QString path = folder + QStringLiteral("/clip-%1.mkv").arg(size);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=%1:rate=25:duration=5").arg(size),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    ffmpeg.waitForFinished(300'000);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 ? path
                                                                                 : QString();
}

// Sleeps in the UI loop until something is posted to it, as the app's own loop does: spinning
// it would take a core from libmpv's decoders and slow the native side only.
void waitUntil(const std::function<bool()>& done) {
    // The condition is tested before each sleep, and only an event ends a sleep. Whoever makes it
    // true from another thread must therefore post to this loop afterwards, as RestartWatcher
    // does.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Pauses in a nested event loop, so queued events and coroutines keep running during the wait; a
// plain sleep would hold them up.
void settle(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Watches a core's playback-restart events through a weak client of its own, as any other
// worker of the core does, and wakes the UI loop for each.
class RestartWatcher {
public:
    explicit RestartWatcher(mpv_handle* core) : clients_(CoreClients::of(core)) {
        // CoreClients gets a callback that stops this worker, and workerId_ receives the id later
        // needed to remove it.
        client_ = clients_->createWeakClient(
            "bench", [this] { stop(); }, &workerId_);
        // Started in the constructor body, when client_ is set and the atomics declared after
        // thread_ are already initialised.
        thread_ = std::thread([this] {
            const MPV& mpv = clients_->mpv();
            while (!stopping_) {
                // A timeout of -1 blocks until an event arrives, so setting stopping_ alone would
                // not end the loop; stop() also has to wake the client.
                mpv_event* event = mpv.mpv_wait_event(client_, -1);
                if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                    // The time is stored before the count goes up, so a reader that sees the new
                    // count also finds the time of that restart or a later one. Taking it on this
                    // thread leaves the UI loop's wake-up delay out of the figure.
                    last_.store(Clock::now().time_since_epoch().count());
                    ++count_;
                    // The posted function is empty: its arrival is what ends the sleep in
                    // waitUntil.
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {},
                                              Qt::QueuedConnection);
                }
            }
            // The waiting thread destroys the client itself once its loop is over, so no wait can
            // still be using it.
            mpv.mpv_destroy(client_);
        });
    }
    // The thread is joined before the worker is removed, and before the members it uses are
    // destroyed.
    ~RestartWatcher() {
        stop();
        clients_->removeWorker(workerId_);
    }

    int count() const { return count_.load(); }
    Clock::time_point last() const { return Clock::time_point(Clock::duration(last_.load())); }

private:
    // May be called more than once, by the callback and by the destructor: after the first join
    // the thread is no longer joinable and the call returns at once.
    void stop() {
        if (!thread_.joinable())
            return;
        // Set before the wake-up, so that the woken thread finds it true and leaves instead of
        // blocking again.
        stopping_ = true;
        clients_->mpv().mpv_wakeup(client_);
        thread_.join();
    }

    // Shared ownership keeps the registry, and the mpv function table taken from it, alive until
    // the thread has been joined.
    std::shared_ptr<CoreClients> clients_;
    mpv_handle* client_ = nullptr;
    int workerId_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> count_{0};
    std::atomic<Clock::rep> last_{0};
};

// A bare handle with the options the native player writes, all set before initialisation.
mpv_handle* bareHandle(const MPV& mpv, const QString& configDir, const QString& cacheDir) {
    mpv_handle* handle = mpv.mpv_create();
    // Named variables, because the option table below keeps raw pointers into both byte arrays
    // until the loop has passed them to mpv.
    const QByteArray config = configDir.toUtf8();
    const QByteArray cache = cacheDir.toUtf8();
    const std::pair<const char*, const char*> options[] = {
        {"vid", "auto"},
        {"ao", "null"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"config", "yes"},
        {"config-dir", config.constData()},
        {"cache-dir", cache.constData()},
        {"idle", "yes"},
        {"pause", "no"},
        {"keep-open", "yes"},
        {"audio-display", "no"},
        {"network-timeout", "5"},
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"dither", "no"},
        {"cache", "yes"},
        {"cache-on-disk", "yes"},
        {"hr-seek", "yes"},
        {"hr-seek-framedrop", "no"},
        {"correct-downscaling", "no"},
        {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},
        {"hdr-compute-peak", "no"},
        {"subs-with-matching-audio", "yes"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"demuxer-max-bytes", "33554432"},
        {"demuxer-max-back-bytes", "33554432"},
        {"vo", "null"},
        {"demuxer-lavf-o", "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                           "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"},
        {"sub-ass", "yes"},
        {"sub-visibility", "yes"},
        {"secondary-sub-visibility", "yes"},
    };
    for (const auto& [name, value] : options)
        mpv.mpv_set_option_string(handle, name, value);
    mpv.mpv_initialize(handle);
    return handle;
}

// Skips other events until playback restarts. MPV_EVENT_NONE means that ten seconds went by
// without any event, which ends the wait so that a clip that doesn't start can't block the run for
// good.
void waitForRestart(const MPV& mpv, mpv_handle* handle) {
    for (;;) {
        mpv_event* event = mpv.mpv_wait_event(handle, 10);
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART || event->event_id == MPV_EVENT_NONE)
            return;
    }
}

// Returns the milliseconds from issuing loadfile to the restart event, both taken on this thread.
// The handle keeps its core between runs because it was created with idle set to yes.
double bareRunMs(const MPV& mpv, mpv_handle* handle, const QByteArray& path) {
    const char* stop[] = {"stop", nullptr};
    // After the stop nothing is playing, so append-play starts the clip at once.
    const char* load[] = {"loadfile", path.constData(), "append-play", nullptr};
    mpv.mpv_command_async(handle, 0, stop);
    // Drain what the stop left before timing.
    while (mpv.mpv_wait_event(handle, 0.05)->event_id != MPV_EVENT_NONE) {
    }
    // Reached after 50 ms without an event. A restart event left over from the previous run would
    // otherwise end the next wait too early.
    const Clock::time_point start = Clock::now();
    mpv.mpv_command_async(handle, 0, load);
    waitForRestart(mpv, handle);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Measures the same span through the player. The clock stops at the time the watcher recorded, not
// when this function wakes up.
double nativeRunMs(NativePlayer& player, RestartWatcher& watcher, const QString& path) {
    bench::await(player.stop());
    // As for the bare handle: the last file is unloaded before timing starts.
    while (bench::await(player.getProperty(QStringLiteral("idle-active"))) != "yes")
        settle(std::chrono::milliseconds(2));
    // Matches the 50 ms of quiet that the bare run waits for before its clock starts.
    settle(std::chrono::milliseconds(50));
    // Read before the open begins, so even a restart that arrives very quickly changes the count
    // and is noticed.
    const int before = watcher.count();
    const Clock::time_point start = Clock::now();
    // The open is started without being awaited, since the figure ends at the first frame and not
    // when the open task completes.
    const SharedFuture<void> opened = SharedFuture<void>::fromTask(player.open(Media(path)));
    waitUntil([&] { return watcher.count() != before; });
    const double ms = std::chrono::duration<double, std::milli>(watcher.last() - start).count();
    // The open is finished here, outside the measured span, so the next run's stop doesn't overlap
    // it.
    bench::await(opened.wait());
    return ms;
}

// Sets up both players on one clip, warms them, then collects pairs until the ratio settles. The
// iteration loop runs once, and the inner loop takes all the pairs.
void openToFirstFrame(benchmark::State& state, const QString& size) {
    QTemporaryDir folder;
    const QString path = makeClip(folder.path(), size);
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    NativePlayer player{PlayerConfiguration{}};
    bench::await(player.initialized().wait());
    // The output and track selection are set to the values the bare handle gets, so both sides do
    // the same work.
    bench::await(player.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    bench::await(player.setProperty(QStringLiteral("vid"), QStringLiteral("auto")));
    const qint64 address = bench::await(player.handle());
    auto watcher = std::make_unique<RestartWatcher>(reinterpret_cast<mpv_handle*>(address));
    const QString configDir = bench::await(NativePlayer::engineConfigDirectory());

    const MPV& mpv = Initializer::instance().mpv();
    // Read back from the player, so the bare core uses the same cache folder as well as the same
    // configuration folder.
    const QString cacheDir = bench::await(player.getProperty(QStringLiteral("cache-dir")));
    mpv_handle* bare = bareHandle(mpv, configDir, cacheDir);
    const QByteArray pathUtf8 = path.toUtf8();
    // Warm the file cache and both cores once.
    bareRunMs(mpv, bare, pathUtf8);
    // The results of both warm-up runs are dropped.
    nativeRunMs(player, *watcher, path);

    std::vector<double> native;
    std::vector<double> plain;
    std::vector<double> ratios;
    std::vector<double> roundMedians;
    for (auto _ : state) {
        for (;;) {
            // Even-numbered pairs run the bare handle first and odd-numbered ones the player, so
            // an advantage from going second falls on both sides alike.
            const bool bareFirst = ratios.size() % 2 == 0;
            double b = 0;
            double n = 0;
            if (bareFirst) {
                b = bareRunMs(mpv, bare, pathUtf8);
                n = nativeRunMs(player, *watcher, path);
            } else {
                n = nativeRunMs(player, *watcher, path);
                b = bareRunMs(mpv, bare, pathUtf8);
            }
            plain.push_back(b);
            native.push_back(n);
            // Comparing within a pair lets load that slows both runs largely cancel out: 42 ms
            // against 40 ms gives 1.05, and 84 against 80 gives the same.
            ratios.push_back(n / b);
            if (ratios.size() % kRound != 0)
                continue;
            // The median covers all pairs so far, not just the latest round, so it moves less as
            // pairs are added.
            roundMedians.push_back(median(ratios));
            const std::size_t rounds = roundMedians.size();
            // Looks at the last three round medians, or at fewer while there aren't three, so the
            // start never lies before the first element.
            const auto [low, high] =
                std::minmax_element(roundMedians.end() - std::min<std::size_t>(rounds, 3),
                                    roundMedians.end());
            const bool settled = rounds >= 3 && *high - *low < kSettled;
            // With 80 pairs there are four medians, of which the last three decide. At 300 pairs
            // the run ends whether or not they agree.
            if ((settled && int(ratios.size()) >= kMinPairs) || int(ratios.size()) >= kMaxPairs)
                break;
        }
        // The library expects seconds, so 50 ms is passed as 0.05. This median becomes the
        // reported time, in place of the long run over all pairs.
        state.SetIterationTime(median(native) / 1000.0);
    }
    state.counters["pairs"] = double(ratios.size());
    state.counters["bare_ms_p50"] = median(plain);
    state.counters["native_ms_p50"] = median(native);
    state.counters["ratio_p50"] = median(ratios);
    std::printf("open to first frame, %s clip: native %.2f ms, bare %.2f ms, median ratio %.3f "
                "over %zu pairs (goal <= 1.10)\n",
                qPrintable(size), median(native), median(plain), median(ratios), ratios.size());

    // The watcher goes first, because its client belongs to the player's core, which is disposed
    // of last.
    watcher.reset();
    mpv.mpv_terminate_destroy(bare);
    bench::await(player.dispose());
}

void BM_OpenToFirstFrame_640x360(benchmark::State& state) {
    openToFirstFrame(state, QStringLiteral("640x360"));
}
void BM_OpenToFirstFrame_1920x1080(benchmark::State& state) {
    openToFirstFrame(state, QStringLiteral("1920x1080"));
}
// Manual time and a single iteration go together: openToFirstFrame decides for itself how many
// pairs to take and reports one time.
BENCHMARK(BM_OpenToFirstFrame_640x360)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OpenToFirstFrame_1920x1080)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Must exist before any benchmark runs, since the event loops and the watcher's posts to the
    // application object depend on it.
    QCoreApplication app(argc, argv);
    Velune::ensureInitialized();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
