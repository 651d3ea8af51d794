// The player session's hot path and its open.
// Goals: one engine position report costs at most 2 us, and one that is not published
// allocates nothing beyond what the binding's stream itself allocates; an open of a local
// file, past the decoder release of the last stop, reaches the engine's loaded file within
// 40 ms.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>

#include "allocation_counter.h"
#include "await_task.h"
#include "domain/player/player_notifier.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "test_clip.h"

namespace {

using namespace kestro;
using namespace std::chrono_literals;

// A player whose position reports the benchmark sends, as the engine would.
class ReportingPlayer : public velune::PlatformPlayer {
public:
    ReportingPlayer() : PlatformPlayer({}) {}
    void position(std::chrono::microseconds t) { controllers().position.add(t); }
};

PlayerSessionSetup scriptedSetup(ReportingPlayer** engine) {
    PlayerSessionSetup setup;
    setup.engine.makePlayer = [engine](velune::PlayerConfiguration) {
        auto platform = std::make_unique<ReportingPlayer>();
        *engine = platform.get();
        return std::make_unique<velune::Player>(std::move(platform));
    };
    setup.engine.channelOf = {};
    setup.engine.makeVideoController = {};
    return setup;
}

// Reports 10 ms apart, so that only about one in ten (by the session's 100 ms) is published
// when the loop runs at 10 us per report, and all but the first are left unpublished when it
// runs faster.
void BM_PositionReport(benchmark::State& state) {
    ReportingPlayer* engine = nullptr;
    PlayerNotifier session(scriptedSetup(&engine));
    std::chrono::microseconds t = 1s;
    engine->position(t);
    for (auto _ : state) {
        t += 10ms;
        engine->position(t);
    }
    benchmark::DoNotOptimize(session.enginePosition());
}
BENCHMARK(BM_PositionReport)->Unit(benchmark::kNanosecond);

// Allocations of an unpublished report beyond the stream's own delivery, which is measured
// with a listener that does nothing.
void BM_UnpublishedReportAllocations(benchmark::State& state) {
    constexpr int kReports = 1000;
    ReportingPlayer* engine = nullptr;
    PlayerNotifier session(scriptedSetup(&engine));
    ReportingPlayer bare;
    const std::unique_ptr<Subscription> listening =
        bare.stream().position.listen([](std::chrono::microseconds) {});
    double extra = 0;
    for (auto _ : state) {
        // First report published; the next ones, within 100 ms of it on the wall clock and
        // 1 ms apart, are not.
        engine->position(100s);
        const long long before = allocations.load();
        for (int i = 1; i <= kReports; ++i)
            engine->position(100s + std::chrono::microseconds(i * 10));
        const long long session_ = allocations.load() - before;
        const long long bareBefore = allocations.load();
        for (int i = 1; i <= kReports; ++i)
            bare.position(100s + std::chrono::microseconds(i * 10));
        const long long stream = allocations.load() - bareBefore;
        extra = static_cast<double>(session_ - stream) / kReports;
    }
    state.counters["extra_allocations_per_report"] = extra;
}
BENCHMARK(BM_UnpublishedReportAllocations)->Iterations(20);

void turnLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// open() of a local file until it answers opened: the engine has loaded the file. The stop
// before each open and the decoder release after it are outside the timing.
void BM_OpenLocalFile(benchmark::State& state) {
    velune::Velune::ensureInitialized();
    QTemporaryDir folder;
    const QString clip = bench::makeClip(folder.path());
    if (clip.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    PlayerSessionSetup setup;
    setup.engine.makeVideoController = {};
    auto session = std::make_unique<PlayerNotifier>(std::move(setup));
    auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
    bench::await(native.initialized().wait());
    bench::await(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    const PlayerLease lease = session->acquire();
    for (auto _ : state) {
        const PlayerOpenOutcome outcome = bench::await(
            session->open(clip, lease, std::nullopt, PlaybackTlsPolicy::notApplicable));
        state.PauseTiming();
        if (outcome != PlayerOpenOutcome::opened)
            state.SkipWithError("the open did not succeed");
        bench::await(session->stop(lease));
        turnLoopFor(PlayerNotifier::kDecoderRelease + 20ms);
        state.ResumeTiming();
    }
    session->dispose();
    turnLoopFor(velune::NativePlayer::coreDestroyDelay() + 500ms);
}
BENCHMARK(BM_OpenLocalFile)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
