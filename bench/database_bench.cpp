// The database core on a real file: a keyed single-row read from the UI thread (goal: p50 at
// most 0.3 ms), the re-run of a watched history query over 10,000 rows after a write (goal: at
// most 15 ms per re-run), and creating a fresh file with its schema and seed rows (goal: at
// most 150 ms).

#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

#include "await_task.h"
#include "data/database/app_database.h"
#include "data/database/row_reader.h"
#include "data/database/table_info.h"

namespace {

using namespace kestro;
using Clock = std::chrono::steady_clock;

using bench::await;

// CPU time of the calling thread, which stands still while that thread sleeps or waits. Only the
// difference of two readings taken on the same thread means anything, so the watched query below
// takes both within one run.
double threadCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the samples by value because it sorts them. The index q * (n - 1) is cut down to a whole
// number, with no interpolation: 50 samples give index 24 for p50 and 48 for p99, the second
// largest. unit ends the counter's name, so "rerun_ms" yields p50_rerun_ms.
void setPercentiles(benchmark::State& state, std::vector<double> samples, const char* unit) {
    // With no samples, size() - 1 would wrap round to a huge unsigned number and the index would
    // run far past the end.
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[size_t(q * double(samples.size() - 1))]; };
    state.counters[std::string("p50_") + unit] = at(0.5);
    state.counters[std::string("p99_") + unit] = at(0.99);
}

// Returns only once the rows are in, so a caller's timing starts on a filled file. Source ids run
// from source-0 without gaps, and the keyed read depends on that.
std::unique_ptr<AppDatabase> openFilled(const QString& path, int sources, int histories) {
    auto db = AppDatabase::openFile(path);
    auto fill = [sources, histories](DbConnection& c) {
        // One transaction around all the inserts, so that the fill is one commit and not one for
        // each of up to 11,000 rows.
        c.transaction([&](DbConnection& c) {
            for (int i = 0; i < sources; ++i) {
                const QString id = QStringLiteral("source-%1").arg(i);
                c.insert(sourcesTable(),
                         {{"id", id},
                          {"name", QStringLiteral("Source %1").arg(i)},
                          {"type", QStringLiteral("webdav")},
                          {"config", QStringLiteral("{\"url\":\"https://nas/%1\"}").arg(i)},
                          {"created_at", qint64(1'700'000'000 + i)},
                          {"updated_at", qint64(1'700'000'000 + i)}});
            }
            // i % 7 spreads the films over seven source ids: film 10 lands on source-3, the very
            // key the watched benchmark updates. last_played rises by one with i, so the
            // newest-first query returns the rows in reverse order of insertion.
            for (int i = 0; i < histories; ++i) {
                c.insert(playHistoriesTable(),
                         {{"media_ref_id",
                           QStringLiteral("source-%1:/Movies/Film %2.mkv").arg(i % 7).arg(i)},
                          {"position_ms", qint64(i * 1000)},
                          {"total_ms", qint64(5'400'000)},
                          {"last_played", qint64(1'700'000'000 + i)},
                          {"last_playback_origin", QStringLiteral("browser")}});
            }
        });
        return 0;
    };
    await(db->run(std::move(fill)));
    return db;
}

void BM_KeyedRowRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = openFilled(dir.filePath(QStringLiteral("kestro.db")), 1000, 0);
    std::vector<double> samples;
    int i = 0;
    for (auto _ : state) {
        // Made before the clock starts, so building the key is not counted.
        const QString id = QStringLiteral("source-%1").arg(i++ % 1000);
        const auto start = Clock::now();
        auto read = [id](DbConnection& c) {
            auto row =
                c.selectSingle(QStringLiteral("SELECT * FROM \"sources\" WHERE \"id\" = ?"), {id});
            // row is dereferenced without a test; that holds because i++ % 1000 names only ids
            // that openFilled inserted.
            return RowReader(*row).text(QStringLiteral("name"));
        };
        QString name = await(db->run(std::move(read)));
        samples.push_back(millisSince(start));
        benchmark::DoNotOptimize(name);
    }
    setPercentiles(state, std::move(samples), "ms");
}
BENCHMARK(BM_KeyedRowRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000);

struct HistoryEntry {
    QString mediaRefId;
    qint64 positionMs;
    qint64 totalMs;
    bool finished;
    Timestamp lastPlayed;
    std::optional<QString> origin;
};

// Sets up one watch, then repeats: write a row, wait for the watch to deliver, note the times. The
// query times itself and leaves the figures in lastQueryMs and lastQueryCpuMs, which are picked up
// after the callback has ended the loop.
void BM_WatchedHistoryRerun(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = openFilled(dir.filePath(QStringLiteral("kestro.db")), 7, 10'000);
    QEventLoop loop;
    size_t lastSize = 0;
    double lastQueryMs = 0;
    double lastQueryCpuMs = 0;
    auto query = [&lastQueryMs, &lastQueryCpuMs](DbConnection& c) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMillis();
        std::vector<HistoryEntry> entries;
        c.selectEach(
            QStringLiteral("SELECT * FROM \"play_histories\" ORDER BY \"last_played\" DESC"), {},
            [&entries](const SqlRow& row) {
                const RowReader r(row);
                entries.push_back({r.text(QStringLiteral("media_ref_id")),
                                   r.integer(QStringLiteral("position_ms")),
                                   r.integer(QStringLiteral("total_ms")),
                                   r.boolean(QStringLiteral("finished")),
                                   r.timestamp(QStringLiteral("last_played")),
                                   r.optText(QStringLiteral("last_playback_origin"))});
            });
        lastQueryMs = millisSince(start);
        lastQueryCpuMs = threadCpuMillis() - cpuStart;
        return entries;
    };
    // Declared after db, loop and the variables the callbacks write to, so watch is destroyed
    // before them.
    auto watch = db->watch<std::vector<HistoryEntry>>(
        {QStringLiteral("play_histories")}, query, [&](const std::vector<HistoryEntry>& entries) {
            lastSize = entries.size();
            loop.quit();
        });
    loop.exec(); // the first result
    std::vector<double> reruns, rerunCpu, cycles;
    qint64 position = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // position grows with each pass, so the row really changes: film 10 is filled in at 10,000
        // ms and then gets 1, 2, 3 and so on.
        auto write = [p = ++position](DbConnection& c) {
            return c.update(playHistoriesTable(), {{"position_ms", p}},
                            QStringLiteral("\"media_ref_id\" = ?"),
                            {QStringLiteral("source-3:/Movies/Film 10.mkv")});
        };
        await(db->run(std::move(write)));
        loop.exec(); // the result after the write
        cycles.push_back(millisSince(start));
        reruns.push_back(lastQueryMs);
        rerunCpu.push_back(lastQueryCpuMs);
    }
    // Guards the figures: a query that returned fewer rows would look fast and say nothing about
    // 10,000.
    if (lastSize != 10'000)
        state.SkipWithError("the watch did not see 10,000 rows");
    setPercentiles(state, reruns, "rerun_ms");
    setPercentiles(state, rerunCpu, "rerun_cpu_ms");
    setPercentiles(state, cycles, "write_and_rerun_ms");
}
BENCHMARK(BM_WatchedHistoryRerun)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_CreateFreshFile(benchmark::State& state) {
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        // A new name on each pass, since a file left by an earlier pass would not have to be
        // created.
        auto db = AppDatabase::openFile(dir.filePath(QStringLiteral("fresh-%1.db").arg(n++)));
        // Awaiting the answer to this small read keeps the pass open until the connection has
        // served a call. The close below counts in the time as well.
        auto open = [](DbConnection& c) { return c.userVersion(); };
        benchmark::DoNotOptimize(await(db->run(std::move(open))));
        await(db->close());
    }
}
BENCHMARK(BM_CreateFreshFile)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
