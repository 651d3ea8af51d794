// One kestro-thumbnail-worker process making the thumbnail of a local 1080p H.264 clip (GOP 10 s):
// the first job, which starts the process and its engine, against a warm one on the same worker.
// Goal: the first job at most 3 x a warm one. `ffmpeg -ss T -i clip -frames:v 1 -s 320x180` of the
// same clip is printed beside them, as a figure and no goal.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "await_task.h"
#include "domain/thumbnail/engine/frame_grabber.h"
#include "domain/thumbnail/process_thumbnail_worker.h"
#include "support/clip_maker.h"

namespace {

using namespace std::chrono_literals;
using namespace kestro;

constexpr std::chrono::milliseconds kWorkerClipLength{12000};

QString workerClip() {
    static QTemporaryDir dir;
    static const QString made = test::ClipMaker(dir.path()).make(
        test::ClipSpec{.duration = kWorkerClipLength, .size = {1920, 1080}, .frameRate = 25},
        QStringLiteral("clip.mkv"));
    return made;
}

MpvWorkerConfig workerConfig() {
    MpvWorkerConfig config;
    config.libraryPath = QStringLiteral("/usr/lib/x86_64-linux-gnu/libmpv.so.2");
    return config;
}

ThumbnailMessage thumbnailJob(const QString& output) {
    return MpvThumbnailJob{.url = workerClip(), .output = output}.toMap();
}

bool madeIt(const ThumbnailMessage& result) {
    return MpvThumbnailJobResult::fromMap(result).grab.status == GrabStatus::ok;
}

void BM_FirstJobOfANewWorker(benchmark::State& state) {
    QTemporaryDir out;
    workerClip();
    for (auto _ : state) {
        std::shared_ptr<ProcessThumbnailWorker> worker =
            bench::await(ProcessThumbnailWorker::spawn(workerConfig()));
        if (!madeIt(bench::await(worker->run(1, thumbnailJob(out.filePath("first.jpg"))))))
            state.SkipWithError("the first job failed");
        state.PauseTiming();
        bench::await(worker->shutdown());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstJobOfANewWorker)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_WarmJob(benchmark::State& state) {
    QTemporaryDir out;
    std::shared_ptr<ProcessThumbnailWorker> worker =
        bench::await(ProcessThumbnailWorker::spawn(workerConfig()));
    std::int64_t id = 1;
    bench::await(worker->run(id++, thumbnailJob(out.filePath("warm.jpg"))));
    for (auto _ : state) {
        if (!madeIt(bench::await(worker->run(id++, thumbnailJob(out.filePath("warm.jpg"))))))
            state.SkipWithError("a warm job failed");
    }
    bench::await(worker->shutdown());
}
BENCHMARK(BM_WarmJob)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FfmpegStillOfTheClip(benchmark::State& state) {
    QTemporaryDir out;
    const QString at = QString::number(smartCaptureSeconds(double(kWorkerClipLength.count()) / 1000.0));
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-y", "-loglevel", "error", "-ss", at, "-i", workerClip(), "-frames:v", "1",
                      "-s", "320x180", out.filePath("still.jpg")});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FfmpegStillOfTheClip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
