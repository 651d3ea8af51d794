// Off-thread read round trip: a property read as text by the read worker on its own client of
// a bare libmpv core, posted back to the UI loop. Goal: median below 2 ms.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

#include "await_task.h"
#include "mpv/core_clients.h"
#include "player/native/core/initializer.h"
#include "player/velune.h"
#include "video/utils/mpv_read_workers.h"

namespace {

using namespace kestro;
using Clock = std::chrono::steady_clock;

// A core with null outputs and the client registry adopted for it. It must outlive the workers
// that read through its handle.
struct Core {
    mpv_handle* handle = nullptr;
    std::shared_ptr<velune::CoreClients> clients;

    Core() {
        velune::Velune::ensureInitialized();
        velune::Initializer& initializer = velune::Initializer::instance();
        handle = initializer.create([](mpv_event*) -> QCoro::Task<> { co_return; },
                                    {{"vo", "null"}, {"ao", "null"}});
        clients = velune::CoreClients::adopt(initializer.mpv(), handle);
    }
    ~Core() {
        velune::Initializer::instance().dispose(handle);
        // Joined straight away, so clients is still alive for as long as the thread uses it.
        std::thread stopping([this] { clients->shutdown(); });
        stopping.join();
    }
    // Read requests carry the handle as an integer.
    qint64 address() const { return static_cast<qint64>(reinterpret_cast<quintptr>(handle)); }
};

// Request arrives with handle 0, since the core doesn't exist until this function makes it. It is
// taken by value, so filling in the address touches only this copy.
template <typename Read> void reads(benchmark::State& state, MpvReadRequest request, Read read) {
    Core core;
    request.handle = core.address();
    std::vector<double> micros;
    {
        // The inner block destroys the workers before core goes out of scope, so none of them is
        // left when the handle is disposed of.
        MpvReadWorkers workers;
        for (auto _ : state) {
            // The first sample also includes whatever the workers set up on their first request,
            // as nothing is asked before the loop.
            const auto started = Clock::now();
            benchmark::DoNotOptimize(read(workers, request));
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - started).count());
        }
    }
    std::sort(micros.begin(), micros.end());
    // The index is rounded down: 100 samples give index 49 for p50 and 98 for p99, while the
    // maximum is index 99.
    const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

void BM_OffWorkerTextRead(benchmark::State& state) {
    reads(state, {MpvReadKind::string, 0, QStringLiteral("volume")},
          [](MpvReadWorkers& workers, const MpvReadRequest& request) {
              // Returns just the index of the answer, a small value that keeps the result in use.
              return bench::await(workers.ask(request, MpvReadWorkers::kTextDeadline)).index();
          });
}
BENCHMARK(BM_OffWorkerTextRead)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// Asks for the decoder list, which needs no property name, under its own deadline. It runs 100
// times against 1000 for the text read.
void BM_OffWorkerDecoderList(benchmark::State& state) {
    reads(state, {MpvReadKind::decoders, 0, QString()},
          [](MpvReadWorkers& workers, const MpvReadRequest& request) {
              return bench::await(workers.ask(request, MpvReadWorkers::kDecoderDeadline)).index();
          });
}
BENCHMARK(BM_OffWorkerDecoderList)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
