// One kestro-thumbnail-worker process making the thumbnail of a local 1080p H.264 clip (GOP 10 s).
// Goals: a warm job at most 1.3 x a bare in-process libmpv handle with the same options doing the
// same load, keyframe seek, scaled "screenshot-raw" and tjCompress2 of that frame; the first job,
// which starts the process and its engine, at most 3 x a warm one. `ffmpeg -ss T -i clip
// -frames:v 1 -s 320x180` of the same clip is printed beside them, as a figure and no goal.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <mpv/client.h>
#include <turbojpeg.h>

#include "await_task.h"
#include "domain/thumbnail/engine/frame_grabber.h"
#include "domain/thumbnail/engine/headless_mpv.h"
#include "domain/thumbnail/process_thumbnail_worker.h"
#include "support/clip_maker.h"

namespace {

using namespace std::chrono_literals;
using namespace kestro;

constexpr std::chrono::milliseconds kWorkerClipLength{12000};

// The first call makes the clip and later calls return its path. The folder is declared before the
// path because the clip is written into it.
QString workerClip() {
    static QTemporaryDir dir;
    static const QString made = test::ClipMaker(dir.path()).make(
        test::ClipPlan{.duration = kWorkerClipLength, .size = {1920, 1080}, .frameRate = 25},
        QStringLiteral("clip.mkv"));
    return made;
}

MpvWorkerConfig workerConfig() {
    MpvWorkerConfig config;
    config.libraryPath = QStringLiteral("/usr/lib/x86_64-linux-gnu/libmpv.so.2");
    return config;
}

// Sets only the address and the output file, so every other field of the job, the capture time
// among them, keeps its default.
ThumbnailMessage thumbnailJob(const QString& output) {
    return MpvThumbnailJob{.url = workerClip(), .output = output}.toMap();
}

// A reply alone is not success: the map is decoded and the status of the grab decides.
bool madeIt(const ThumbnailMessage& result) {
    return MpvThumbnailJobResult::fromMap(result).grab.status == GrabStatus::ok;
}

void BM_FirstJobOfANewWorker(benchmark::State& state) {
    QTemporaryDir out;
    // Called for its side effect: the clip is made here, so the first timed iteration does not
    // include encoding it.
    workerClip();
    for (auto _ : state) {
        // Each iteration starts a new process, so the time runs from the spawn to the first
        // finished thumbnail. The job id can be 1 every time because no worker gets a second job.
        std::shared_ptr<ProcessThumbnailWorker> worker =
            bench::await(ProcessThumbnailWorker::spawn(workerConfig()));
        if (!madeIt(bench::await(worker->run(1, thumbnailJob(out.filePath("first.jpg"))))))
            state.SkipWithError("the first job failed");
        // Ending the process is not part of a first job, so it is left out of the time.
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
    // This untimed job pays for starting the process and its engine, so the loop sees a worker
    // that is already running. Ids keep counting up because all jobs go to the same worker.
    bench::await(worker->run(id++, thumbnailJob(out.filePath("warm.jpg"))));
    for (auto _ : state) {
        if (!madeIt(bench::await(worker->run(id++, thumbnailJob(out.filePath("warm.jpg"))))))
            state.SkipWithError("a warm job failed");
    }
    bench::await(worker->shutdown());
}
BENCHMARK(BM_WarmJob)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Waits for the event, or fails after 10 s.
bool waitFor(HeadlessMpv& engine, int id) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        // Waits in slices of 0.1 s, so the limit is checked even when no event arrives. Events
        // other than the wanted one are consumed and lost, so callers must wait for events in the
        // order in which they occur.
        const HeadlessMpvEvent event = engine.waitEvent(0.1);
        if (event.id == id)
            return true;
        // The end of the file means the wanted event will not come for this load, so the wait
        // fails at once instead of using up its 10 s. The test comes after the id check, so
        // waiting for this event itself would still succeed.
        if (event.id == MPV_EVENT_END_FILE)
            return false;
    }
    return false;
}

void BM_BareInProcessLibmpvHandle(benchmark::State& state) {
    const std::unique_ptr<HeadlessMpv> engine = HeadlessMpv::create(workerConfig().libraryPath);
    // Uses the set-up function of the thumbnail engine, which keeps the options equal on both
    // sides of the comparison. A negative code is an mpv error.
    if (!engine || setUpThumbnailEngine(*engine, 2).initializeCode < 0) {
        state.SkipWithError("no engine");
        return;
    }
    const QString at = QString::number(smartCaptureSeconds(double(kWorkerClipLength.count()) / 1000.0));
    tjhandle jpeg = tjInitCompress();
    for (auto _ : state) {
        // The engine is reused, so the track and the filter of the previous iteration are switched
        // off before the load. The video is turned on again only once the filter is in place.
        engine->setProperty(QStringLiteral("vid"), QStringLiteral("no"));
        engine->setProperty(QStringLiteral("vf"), QString());
        engine->command(QStringLiteral("loadfile"), {{QStringLiteral("url"), workerClip()},
                                                     {QStringLiteral("flags"), QStringLiteral("replace")}});
        // Choosing the track and seeking need a loaded file, so nothing below may run before this
        // event.
        if (!waitFor(*engine, MPV_EVENT_FILE_LOADED)) {
            state.SkipWithError("load failed");
            break;
        }
        // Set before the track is enabled, so frames arrive already scaled from 1920 x 1080 to 640
        // x 360 and the screenshot copies far less data.
        engine->setProperty(QStringLiteral("vf"), QStringLiteral("format=w=640:h=360:convert=yes"));
        engine->setProperty(QStringLiteral("vid"), QStringLiteral("1"));
        // A keyframe seek stops at a keyframe near the target and does not decode on to the exact
        // time, which would be costly with keyframes 10 s apart.
        engine->command(QStringLiteral("seek"), {{QStringLiteral("target"), at},
                                                 {QStringLiteral("flags"), QStringLiteral("absolute+keyframes")}});
        // The first restart is the load's, before the track is on: the sought frame comes with
        // the restart after the video's reconfiguration, as in the worker.
        if (!waitFor(*engine, MPV_EVENT_VIDEO_RECONFIG) || !waitFor(*engine, MPV_EVENT_PLAYBACK_RESTART)) {
            state.SkipWithError("no restart after the seek");
            break;
        }
        std::optional<velune::MpvValue> frame;
        // The screenshot can fail while no frame is ready yet, so it is tried up to 100 times. The
        // waits between tries last at most 0.02 s each, about 2 s in all.
        for (int attempt = 0; attempt < 100 && !frame; ++attempt) {
            MpvCommandResult shot = engine->commandWithResult(
                QStringLiteral("screenshot-raw"), {{QStringLiteral("flags"), QStringLiteral("video")}});
            // The reply is used only if the command succeeded and returned a map with pixel data,
            // because the lines below read its fields without further checks.
            if (shot.code >= 0 && shot.data && shot.data->is_object() && shot.data->contains("data"))
                frame = std::move(shot.data);
            else
                engine->waitEvent(0.02);
        }
        if (!frame) {
            state.SkipWithError("no frame");
            break;
        }
        const auto& bytes = (*frame)["data"].get_binary();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // The row length comes from the reply's stride and not from w * 4, since mpv may pad the
        // rows. The fourth byte of each pixel is ignored.
        tjCompress2(jpeg, bytes.data(), (*frame)["w"].get<int>(), (*frame)["stride"].get<int>(),
                    (*frame)["h"].get<int>(), TJPF_BGRX, &out, &size, TJSAMP_444, 75, 0);
        // TurboJPEG allocates a new buffer in each iteration because out starts as null; the
        // compressor handle itself is shared by all of them.
        tjFree(out);
        engine->command(QStringLiteral("stop"));
        waitFor(*engine, MPV_EVENT_IDLE);
    }
    // The failures inside the loop leave it with break and not return, so the handle and the
    // engine are released on those paths too.
    tjDestroy(jpeg);
    engine->terminateDestroy();
}
BENCHMARK(BM_BareInProcessLibmpvHandle)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FfmpegStillOfTheClip(benchmark::State& state) {
    QTemporaryDir out;
    // The same helper and clip length as in the libmpv benchmark, so both seek to the same time.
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
