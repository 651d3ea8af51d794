// Engine-channel round trip: a property write or read through the weak client, its reply pump
// and the post back to the UI loop, against a bare libmpv core. Goal: p50 <= 1 ms.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

#include "await_task.h"
#include "domain/engine/mpv_channel.h"
#include "mpv/core_clients.h"
#include "player/native/core/initializer.h"
#include "player/velune.h"

namespace {

using namespace kestro;
using Clock = std::chrono::steady_clock;

// A core and the channel opened on it. The constructor returns only once the open has been
// awaited, so the first timed request meets a working channel.
struct Core {
    mpv_handle* handle = nullptr;
    std::shared_ptr<velune::CoreClients> clients;
    std::unique_ptr<MpvChannel> channel;

    Core() {
        velune::Velune::ensureInitialized();
        velune::Initializer& initializer = velune::Initializer::instance();
        // Null video and audio outputs keep windows and sound devices out of the measurement.
        handle = initializer.create([](mpv_event*) -> QCoro::Task<> { co_return; },
                                    {{"vo", "null"}, {"ao", "null"}});
        clients = velune::CoreClients::adopt(initializer.mpv(), handle);
        channel = std::make_unique<MpvChannel>();
        // The open callback hands over the handle as an integer, so the pointer is converted once
        // here.
        const qint64 address = static_cast<qint64>(reinterpret_cast<quintptr>(handle));
        bench::await(channel->open([address]() -> QCoro::Task<qint64> { co_return address; }, {}));
    }
    ~Core() {
        velune::Initializer::instance().dispose(handle);
        // The thread captures this and is joined at once, so shutdown has ended before the channel
        // and the other members go.
        std::thread stopping([this] { clients->shutdown(); });
        stopping.join();
        channel.reset();
    }
};

void report(benchmark::State& state, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    // Picks a sorted sample by rounding the index down: with 1000 samples p50 is index 499 and p99
    // is index 989. The list must not be empty, which the fixed iteration counts ensure.
    const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// Request must block until its reply has arrived and return a value, because one call is one
// sample. The core is built before the loop and so stays out of the timing.
template <typename Request> void roundTrips(benchmark::State& state, Request request) {
    Core core;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto started = Clock::now();
        benchmark::DoNotOptimize(request(*core.channel));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    report(state, std::move(micros));
}

void BM_ChannelSet(benchmark::State& state) {
    int i = 0;
    roundTrips(state, [&](MpvChannel& channel) {
        // The value runs from 0 to 99 and starts again, so no write repeats the value of the one
        // before it.
        return bench::await(channel.set(QStringLiteral("volume"), QString::number(i++ % 100)));
    });
}
BENCHMARK(BM_ChannelSet)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_ChannelRead(benchmark::State& state) {
    roundTrips(state, [](MpvChannel& channel) {
        return bench::await(channel.readOrEmpty(QStringLiteral("volume"))).size();
    });
}
BENCHMARK(BM_ChannelRead)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// One sample covers the whole list of 100 writes, so p50_us here is the time of a batch and not of
// a single write.
void BM_ChannelBatchOf100(benchmark::State& state) {
    MpvWrites writes;
    for (int i = 0; i < 100; ++i)
        writes.emplace_back(QStringLiteral("volume"), QString::number(i));
    roundTrips(state, [&](MpvChannel& channel) { return bench::await(channel.setAll(writes)); });
}
BENCHMARK(BM_ChannelBatchOf100)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
