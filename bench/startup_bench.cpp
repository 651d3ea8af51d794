// Whole-process start-up: from launching Kestro to the first frame of its root view, which
// the app marks with one debug-console line. Needs a display (run under xvfb-run).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QByteArray kFirstFrameLine = "[Startup] first frame of the root view";

QString kestroPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kestro"));
}

// Answers the milliseconds to the first frame, or a negative value when it never came.
double launchOnce(const QString& home) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRO_LAN_DISCOVERY"), QStringLiteral("off"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(kestroPath(), {});
    QByteArray seen;
    double elapsed = -1;
    while (timer.elapsed() < 20'000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        seen += process.readAll();
        if (seen.contains(kFirstFrameLine)) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    QTemporaryDir home;
    launchOnce(home.path()); // warm the file cache and create the folders once
    for (auto _ : state) {
        const double ms = launchOnce(home.path());
        if (ms < 0) {
            state.SkipWithError("Kestro did not reach its first frame");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
