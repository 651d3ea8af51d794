// The video output's render times while a native player plays testsrc2 through its video
// controller and the native video plug-in: RenderStats p50/p95 and the frames libmpv dropped,
// at 1280x720 60 fps and 1920x1080 30 fps (goal: 720p60 without drops, p95 < 12 ms); and T1's
// render wall time for a 640x360 clip with an SRT drawn by libass into a 1280x960 texture and
// into the three-quarter canvas of the degrade ladder, 960x720 (goal: at most 0.7 times the
// 1280x960 figure).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>

#include "await_task.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "toolkit/plugin_registry.h"
#include "velune_video_plugin.h"
#include "video/video_controller/native_video_controller.h"
#include "video/video_controller/video_controller.h"

namespace {

using namespace kestro;
using namespace kestro::velune;

QString makeClip(const QString& folder, int width, int height, int rate) {
    const QString path =
        folder + QStringLiteral("/clip-%1x%2-%3.mp4").arg(width).arg(height).arg(rate);
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-y",
         "-loglevel",
         "error",
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=8").arg(width).arg(height).arg(rate),
         "-f",
         "lavfi",
         "-i",
         "sine=duration=8",
         "-c:v",
         "libx264",
         "-preset",
         "ultrafast",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "aac",
         "-shortest",
         path});
    ffmpeg.waitForFinished(300'000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

// testsrc2 at 640x360 with one SRT line over the whole clip, as an mkv.
QString makeSubtitledClip(const QString& folder) {
    const QString srt = folder + QStringLiteral("/line.srt");
    QFile file(srt);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("1\n00:00:00,000 --> 00:00:08,000\nKestro subtitle words on the canvas\n");
    file.close();
    const QString path = folder + QStringLiteral("/t1-640x360.mkv");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc2=size=640x360:rate=30:duration=8", "-i", srt, "-c:v", "libx264",
                  "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:s", "srt", path});
    ffmpeg.waitForFinished(300'000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

// A native player with audio off, its video controller and the output it made.
struct QuietOutput {
    QuietOutput() : player(std::make_unique<NativePlayer>(PlayerConfiguration{})) {
        bench::await(native().initialized().wait());
        bench::await(native().setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        controller = std::make_unique<VideoController>(player);
        output = static_cast<NativeVideoController*>(bench::await(controller->platform().wait()));
    }
    NativePlayer& native() { return static_cast<NativePlayer&>(player.platform()); }

    Player player;
    std::unique_ptr<VideoController> controller;
    NativeVideoController* output = nullptr;
};

void turnLoopFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_VideoOutputRender(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const int rate = int(state.range(2));
    QTemporaryDir folder;
    const QString path = makeClip(folder.path(), width, height, rate);
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    QuietOutput engine;
    Player& player = engine.player;
    NativePlayer& native = engine.native();
    NativeVideoController* output = engine.output;

    for (auto _ : state) {
        bench::await(player.open(Media(path), true));
        // Past the start, then six seconds of steady playback.
        turnLoopFor(1000);
        const std::optional<VideoRenderStats> before = bench::await(output->renderStats());
        const QString dropsBefore =
            bench::await(native.getProperty(QStringLiteral("frame-drop-count")));
        turnLoopFor(6000);
        const std::optional<VideoRenderStats> stats = bench::await(output->renderStats());
        const QString drops = bench::await(native.getProperty(QStringLiteral("frame-drop-count")));
        if (!stats || !before) {
            state.SkipWithError("no render statistics");
            break;
        }
        const qint64 rendered = stats->total - before->total;
        state.SetIterationTime(double(stats->wallP50.count()) / 1e6);
        state.counters["wall_p50_us"] = double(stats->wallP50.count());
        state.counters["wall_p95_us"] = double(stats->wallP95.count());
        state.counters["wall_max_us"] = double(stats->wallMax.count());
        state.counters["cpu_p50_us"] = double(stats->cpuP50.count());
        state.counters["rendered_per_s"] = double(rendered) / 6.0;
        state.counters["dropped"] = drops.toDouble() - dropsBefore.toDouble();
        std::printf("%dx%d@%d: %s, %lld frames in 6 s, %g dropped\n", width, height, rate,
                    qPrintable(stats->toString()), qint64(rendered),
                    drops.toDouble() - dropsBefore.toDouble());
    }
    bench::await(player.dispose());
}
BENCHMARK(BM_VideoOutputRender)
    ->Args({1280, 720, 60})
    ->Args({1920, 1080, 30})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);

// T1 as the session drives it: the texture at the canvas size, margins on, the SRT selected.
void BM_T1CanvasRender(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    QTemporaryDir folder;
    const QString path = makeSubtitledClip(folder.path());
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    QuietOutput t1;
    bench::await(t1.controller->setSize(width, height));
    bench::await(t1.native().setProperty(QStringLiteral("sub-use-margins"), QStringLiteral("yes")));
    // Frames as fast as they decode: a render call then waits for no frame's due time, so its
    // wall time is the drawing alone.
    bench::await(t1.native().setProperty(QStringLiteral("untimed"), QStringLiteral("yes")));

    for (auto _ : state) {
        bench::await(t1.player.open(Media(path), true));
        turnLoopFor(500);
        bench::await(t1.native().setProperty(QStringLiteral("sid"), QStringLiteral("1")));
        turnLoopFor(1000);
        const std::optional<VideoRenderStats> before = bench::await(t1.output->renderStats());
        turnLoopFor(5000);
        const std::optional<VideoRenderStats> stats = bench::await(t1.output->renderStats());
        if (!stats || !before) {
            state.SkipWithError("no render statistics");
            break;
        }
        state.SetIterationTime(double(stats->wallP50.count()) / 1e6);
        state.counters["wall_p50_us"] = double(stats->wallP50.count());
        state.counters["wall_p95_us"] = double(stats->wallP95.count());
        state.counters["rendered_per_s"] = double(stats->total - before->total) / 5.0;
        std::printf("T1 %dx%d: %s\n", width, height, qPrintable(stats->toString()));
    }
    bench::await(t1.player.dispose());
}
BENCHMARK(BM_T1CanvasRender)
    ->Args({1280, 960})
    ->Args({960, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // As the host: Qt Quick on OpenGL with contexts shared, so that outputs render on threads of
    // their own into textures the scene graph can draw.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Velune::ensureInitialized();
    veluneVideoPluginRegisterWithRegistrar(
        PluginRegistry::instance().registrarFor(QStringLiteral("VeluneVideoPlugin")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
