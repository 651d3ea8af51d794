// Decoder attempt-failure bursts through the session's decoder error router: 5,000 attempt
// lines a second for 15 s of simulated time. Per line O(1), at most 8 lines kept, one log
// line per fall-back window.
// Goal: at most 1 µs per line.

#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

#include "domain/player/decoder_error_router.h"
#include "toolkit/clock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Simulated time: the burst's clock and the timers that fire on it.
class SimulatedTime final : public kestro::Clock {
public:
    microseconds monotonic() const override { return now_; }
    kestro::Timestamp now() const override { return kestro::Timestamp::fromMicros(now_.count()); }

    // Makes the function that the code under test starts its timers with. The handle it returns
    // holds a null pointer, but a shared_ptr runs its deleter all the same when the last copy
    // goes, and that cancels the timer. The deleter uses this object, which must therefore outlive
    // the handles.
    kestro::CancellableTimerStarter starter() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            const quint64 id = nextId_++;
            // The id keeps the key unique: two timers due at the same microsecond both stay in the
            // map and fire in the order they were started.
            timers_.emplace(std::make_pair(now_ + delay, id), std::move(fire));
            return std::shared_ptr<void>(nullptr, [this, id, at = now_ + delay](void*) {
                timers_.erase(std::make_pair(at, id));
            });
        };
    }

    // Fires the due timers in order of time, moving now_ to each one's due time first, so a
    // callback sees the moment it was set for. A timer started by a callback fires in the same
    // call if it is due by then. Callers must pass rising times, as the last line sets now_
    // unchecked.
    void advanceTo(microseconds to) {
        while (!timers_.empty() && timers_.begin()->first.first <= to) {
            // Taken out of the map before it runs, so the callback can drop its own handle without
            // destroying the function that is running.
            auto due = timers_.extract(timers_.begin());
            now_ = due.key().first;
            due.mapped()();
        }
        now_ = to;
    }

private:
    microseconds now_{0};
    quint64 nextId_ = 1;
    std::map<std::pair<microseconds, quint64>, std::function<void()>> timers_;
};

void BM_AttemptLineBurst(benchmark::State& state) {
    constexpr int kLinesPerSecond = 5000;
    constexpr int kSeconds = 15;
    constexpr int kLines = kLinesPerSecond * kSeconds;
    const QString line = QStringLiteral("Could not open codec.");
    int logLines = 0;
    int published = 0;
    // Not reset per pass, unlike the two counts above: it holds the largest over all passes.
    int keptMax = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SimulatedTime time;
        kestro::Clock::setInstance(&time);
        logLines = 0;
        published = 0;
        kestro::DecoderErrorRouter::Inputs inputs;
        inputs.publish = [&](const QString&) { ++published; };
        inputs.fileHasNoSound = [] { return false; };
        inputs.errorSerial = [] { return qint64(0); };
        inputs.onVerdicts = [](kestro::VideoVerdictSettlement) {};
        inputs.videoCodecs = [] { return QSet<QString>{}; };
        inputs.framesSeen = [] { return true; };
        inputs.engineReadable = [] { return true; };
        // Matches the file number 1 given to offer below, so the answer is yes for each line of
        // the burst.
        inputs.isCurrent = [](qint64 file) { return file == 1; };
        inputs.fallbackOutcome = [&](kestro::DecoderFallbackOutcome, const QStringList& kept, int,
                                     const QString&) {
            ++logLines;
            keptMax = std::max(keptMax, int(kept.size()));
        };
        inputs.holdingChanged = [] {};
        inputs.readFacts = [](QStringList) -> QCoro::Task<std::optional<kestro::MpvPropertyTexts>> {
            co_return std::nullopt;
        };
        inputs.standing = [] { return std::optional<kestro::VideoUndecodable>(); };
        inputs.videoTrackId = [] { return std::optional<qint64>(); };
        inputs.timers = time.starter();
        auto router = std::make_unique<kestro::DecoderErrorRouter>(std::move(inputs));
        state.ResumeTiming();
        for (int i = 0; i < kLines; ++i) {
            // A line every 200 µs: the last, i = 74,999, comes at 14,999,800 µs, which still fits
            // in an int.
            time.advanceTo(microseconds(i * (1'000'000 / kLinesPerSecond)));
            router->offer(line, 1);
        }
        // Ten more simulated seconds, so that timers due after the burst fire inside the timed
        // part.
        time.advanceTo(microseconds(kSeconds * 1'000'000 + 10'000'000));
        state.PauseTiming();
        // The router goes before time, since timer handles it still holds erase from time's map.
        router.reset();
        kestro::Clock::setInstance(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    // Rate and invert together turn lines per second into seconds per line: a pass of 75,000 lines
    // in 75 ms gives 1 µs.
    state.counters["per_line"] = benchmark::Counter(
        double(kLines) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["log_lines"] = logLines;
    state.counters["kept_max"] = keptMax;
    state.counters["published"] = published;
}
BENCHMARK(BM_AttemptLineBurst)->Unit(benchmark::kMillisecond);

// The same burst with a 1.1 s pause after every 30 lines: each window settles on its timers
// (recovered), so windows open and close all the way through.
void BM_AttemptLinesInWindows(benchmark::State& state) {
    const QString line = QStringLiteral("Failed to allocate hw frames.");
    int logLines = 0;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SimulatedTime time;
        kestro::Clock::setInstance(&time);
        logLines = 0;
        lines = 0;
        kestro::DecoderFallbackHold hold(kestro::DecoderFallbackHold::Inputs{
            [](qint64) { return true; },
            [&](kestro::DecoderFallbackOutcome, const QStringList&, int, const QString&) {
                ++logLines;
            },
            [](const QStringList&) {}, time.starter()});
        state.ResumeTiming();
        microseconds at{0};
        // A round takes 30 steps of 200 µs plus 6 s, 6.006 s in all. Rounds start at 0, 6.006 and
        // 12.012 s, so a pass makes three rounds and 90 lines.
        while (at < 15s) {
            for (int i = 0; i < 30; ++i, ++lines) {
                at += 200us;
                time.advanceTo(at);
                hold.offer(line, 1);
            }
            at += 6s;
            time.advanceTo(at);
        }
        state.PauseTiming();
        kestro::Clock::setInstance(nullptr);
        state.ResumeTiming();
    }
    // lines is the count of the last pass; multiplying it by the iterations holds because every
    // pass offers the same number.
    state.counters["per_line"] = benchmark::Counter(
        double(lines) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["log_lines"] = logLines;
}
BENCHMARK(BM_AttemptLinesInWindows)->Unit(benchmark::kMicrosecond);

} // namespace
