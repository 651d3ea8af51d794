// The background thumbnail queue over two real kestro-thumbnail-worker processes, making the
// thumbnails of a local folder of twenty 1080p H.264 clips (GOP 10 s), against twenty sequential
// `ffmpeg -ss T -i clip -frames:v 1 -s 320x180` runs at the same capture times. Goals: the queue's
// wall time at most 1.0 x the ffmpeg runs', and the UI thread's CPU while it serves the twenty
// jobs at most 5 % of the workers' CPU (counters ui_cpu_ms and workers_cpu_ms; the JPEG work is
// the workers').
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include "await_task.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/models/local_config.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/thumbnail/background_thumbnail_service.h"
#include "domain/thumbnail/engine/frame_grabber.h"
#include "domain/thumbnail/mpv_thumbnail_generator.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "domain/thumbnail/thumbnail_self_heal.h"
#include "support/clip_maker.h"
#include "support/memory_self_heal_store.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace {

using namespace std::chrono_literals;
using namespace kestro;

constexpr int kClips = 20;
constexpr std::chrono::milliseconds kClipLength{12000};

// The promise is never completed, so the future from left() stays pending and the service is never
// told that the foreground was left.
class NeverLeavingWatch : public ForegroundWatch {
public:
    SharedFuture<void> left() const override { return promise_.future(); }
    void dispose() override {}

private:
    SharedFuture<void>::Promise promise_;
};

// The clips, made once per run (and cached by ClipMaker across runs).
const QStringList& clips(const QString& folder) {
    // Filled by the first call and shared by both benchmarks; later calls return the same list and
    // do not look at their folder argument.
    static QStringList made;
    if (made.isEmpty()) {
        QDir().mkpath(folder);
        // The number is padded to two digits, so the names run from clip00.mkv to clip19.mkv.
        for (int i = 0; i < kClips; ++i)
            made << test::ClipMaker(folder).make(
                test::ClipPlan{.duration = kClipLength, .size = {1920, 1080}, .frameRate = 25},
                QStringLiteral("clip%1.mkv").arg(i, 2, 10, QLatin1Char('0')));
    }
    return made;
}

// The static folder lasts until the program exits, so the clips made for one benchmark are still
// there for the next.
QString clipFolder() {
    static QTemporaryDir dir;
    return dir.path() + QStringLiteral("/clips");
}

// Counts the CPU time of the calling thread only, so other threads of this process do not blur the
// UI figure. 2 s and 500,000,000 ns give 2500 ms.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// User plus system time of the children that have ended and been waited for. A running worker
// contributes nothing yet, and earlier children such as ffmpeg stay in the sum, so callers must
// subtract a first reading from one taken after the workers were reaped.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_TwentySequentialFfmpegStills(benchmark::State& state) {
    const QStringList& files = clips(clipFolder());
    QTemporaryDir out;
    // The clip length is turned from milliseconds into seconds first, so the helper receives 12.0.
    const QString at = QString::number(smartCaptureSeconds(double(kClipLength.count()) / 1000.0));
    for (auto _ : state) {
        // One iteration is the whole series of runs, each started after the previous one ended; -y
        // lets them overwrite the same still.jpg.
        for (const QString& file : files) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-y", "-loglevel", "error", "-ss", at, "-i", file, "-frames:v", "1", "-s",
                          "320x180", out.filePath("still.jpg")});
            if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
                state.SkipWithError("ffmpeg failed");
        }
    }
}
// The decoding happens in child processes, so wall time is reported instead of this process's own
// CPU time.
BENCHMARK(BM_TwentySequentialFfmpegStills)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TwentyThumbnailsThroughTheQueue(benchmark::State& state) {
    const QStringList& files = clips(clipFolder());
    double uiCpu = 0;
    double workersCpu = 0;
    for (auto _ : state) {
        // Everything up to the matching resume is set-up and stays out of the wall time.
        state.PauseTiming();
        QTemporaryDir temp;
        // Points the cache at a folder that is new in each iteration, so thumbnails of an earlier
        // one cannot be found and skipped. It has to come before the two scoped instances below,
        // which replace resolved storage paths with fresh ones.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(temp.filePath("cache")));
        ScopedInstance<AppStorageResolution> freshResolution{AppStorageResolution{}};
        ScopedInstance<ThumbnailBaseDirectory> freshBase{ThumbnailBaseDirectory{}};
        std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
        test::SourceMapSourceManager sources;
        MediaSource local = MediaSource::local(LocalConfig{clipFolder(), std::nullopt}, "L");
        // The same id keys the source, its adapter and the enqueue call below; if they differed,
        // the items could not be matched to this folder.
        local.id = "loc";
        sources.sources.insert("loc", local);
        sources.adapters["loc"] =
            std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
        sources.answersAtOnce = true;
        ThumbnailRunGate gate;
        ThumbnailSelfHeal selfHeal(std::make_shared<test::MemorySelfHealStore>(),
                                   {[&temp] { return temp.filePath("thumb_engine"); },
                                    [] { return QStringLiteral("1"); }, [] { return std::int64_t{1}; }});
        auto headless = std::make_shared<MpvThumbnailGenerator>(MpvThumbnailGenerator::Dependencies{
            [] { return std::function<void()>([] {}); }, []() -> QCoro::Task<> { co_return; }, gate,
            selfHeal, makeProcessThumbnailScheduler,
            [] { return std::optional<QString>("/usr/lib/x86_64-linux-gnu/libmpv.so.2"); }});
        // The generators are layered: headless does the work with worker processes, the facade
        // wraps it, and the service receives the facade through one more wrapper. The headless
        // pointer is kept here because it has to be disposed separately.
        auto facade = std::make_shared<VideoFrameThumbnailGenerator>(
            VideoFrameThumbnailGenerator::Dependencies{headless, gate, [] { return true; }});
        BackgroundThumbnailService service(BackgroundThumbnailService::Dependencies{
            *db, sources, std::make_shared<SmbThumbnailGenerator>(facade),
            [] { return std::make_unique<NeverLeavingWatch>(); }});
        int completed = 0;
        QEventLoop loop;
        // Leaves the event loop when the last of the twenty completions arrives, which ends the
        // measured part.
        QObject::connect(&service, &SmbThumbnailService::thumbnailCompleted, [&](const QString&) {
            if (++completed == kClips)
                loop.quit();
        });
        std::vector<SourceItem> items;
        for (const QString& file : files) {
            // The source is rooted at the clip folder, so a bare name with a leading slash is the
            // full path of an item.
            const QString name = QFileInfo(file).fileName();
            items.push_back(SourceItem::fromFile(name, QStringLiteral("/") + name, QStringLiteral("/")));
        }
        // The total already holds the ffmpeg runs and the workers of earlier iterations, hence a
        // reading before the start.
        const double childrenBefore = childrenCpuMs();
        state.ResumeTiming();

        const double uiBefore = threadCpuMs();
        service.enqueueDirectoryItems(items, QStringLiteral("loc"));
        loop.exec();
        // Covers the enqueue and the event loop up to the last completion; set-up and clean-up are
        // not counted.
        uiCpu += threadCpuMs() - uiBefore;

        state.PauseTiming();
        // The service goes first because it still uses the generator, whose disposal ends the
        // workers.
        service.dispose();
        bench::await(headless->dispose());
        // The workers' CPU counts once they have ended and been reaped.
        QElapsedTimer reaping;
        reaping.start();
        // Turns the event loop for the full two seconds, as nothing here tells when the last
        // worker was reaped. The timer is paused, so the wait does not show in the result.
        while (reaping.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        workersCpu += childrenCpuMs() - childrenBefore;
        if (completed != kClips)
            state.SkipWithError("not every thumbnail was made");
        state.ResumeTiming();
    }
    // The two CPU counters are averages per iteration, while the share is taken from the sums: 30
    // ms of UI time against 1500 ms in the workers is 2 %. The zero test avoids a division by zero
    // when no child time was recorded.
    state.counters["ui_cpu_ms"] = uiCpu / double(state.iterations());
    state.counters["workers_cpu_ms"] = workersCpu / double(state.iterations());
    state.counters["ui_share_pct"] = workersCpu > 0 ? 100.0 * uiCpu / workersCpu : 0;
}
BENCHMARK(BM_TwentyThumbnailsThroughTheQueue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
