// Whole-process start-up against a yardstick: Kestro and startup_yardstick (a bare Qt Quick
// Controls window set up as the host sets up its own) are launched alternately on the same
// display, and each pair gives three ratios: wall time to the first frame, CPU time to the first
// frame, and resident memory 10 s after it. The figures are the medians of the per-pair ratios,
// so that load which comes and goes on the machine touches both sides of a pair alike. Needs a
// display (run under xvfb-run).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <ctime>
#include <vector>

namespace {

const QByteArray kFirstFrameLine = "[Startup] first frame of the root view";
constexpr qint64 kIdleAfterFirstFrameMs = 10'000;
constexpr double kMiB = 1024.0 * 1024.0;

struct Launch {
    double wallMs = -1; // to the first frame
    double cpuMs = 0;   // user and system time of every thread, to the first frame
    double rssMiB = 0;  // resident set kIdleAfterFirstFrameMs after the first frame
    double anonMiB = 0; // of which anonymous memory
};

QString binary(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

// The child's CPU clock: user and system time of all its threads, ended ones included, in
// nanoseconds, up to the moment it is read (the child's rusage after it is killed would count the
// idle wait too, and /proc/<pid>/stat counts in 10 ms ticks).
double cpuMsOf(qint64 pid) {
    clockid_t clock{};
    timespec spent{};
    if (::clock_getcpuclockid(pid_t(pid), &clock) != 0 || ::clock_gettime(clock, &spent) != 0)
        return 0;
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

// One "Name:   1234 kB" value of /proc/<pid>/status, in MiB.
double statusMiB(qint64 pid, const QByteArray& name) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return double(line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong()) *
                   1024.0 / kMiB;
    }
    return 0;
}

Launch launchOnce(const QString& program, const QString& home, bool waitForIdle) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRO_LAN_DISCOVERY"), QStringLiteral("off"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    process.setProcessEnvironment(env);
    Launch launch;
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray seen;
    while (timer.elapsed() < 20'000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        seen += process.readAll();
        if (seen.contains(kFirstFrameLine)) {
            launch.wallMs = double(timer.nsecsElapsed()) / 1e6;
            launch.cpuMs = cpuMsOf(process.processId());
            break;
        }
    }
    if (launch.wallMs >= 0 && waitForIdle) {
        // Keep draining the pipe meanwhile: a child blocked on a full pipe is not idle.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < kIdleAfterFirstFrameMs && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(int(kIdleAfterFirstFrameMs - idle.elapsed()));
            process.readAll();
        }
        launch.rssMiB = statusMiB(process.processId(), "VmRSS");
        launch.anonMiB = statusMiB(process.processId(), "RssAnon");
    }
    process.kill();
    process.waitForFinished(5000);
    return launch;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Pairs {
    std::vector<double> wallRatio, cpuRatio, rssRatio, rssExtra;
    std::vector<double> kestroWall, yardWall, kestroCpu, yardCpu, kestroRss, yardRss;
    std::vector<double> kestroAnon, yardAnon;
};

Pairs& pairs() {
    static Pairs collected;
    return collected;
}

void BM_StartupAgainstYardstick(benchmark::State& state) {
    QTemporaryDir kestroHome;
    QTemporaryDir yardHome;
    const QString kestro = binary("Kestro");
    const QString yardstick = binary("startup_yardstick");
    // Warm the file cache and create Kestro's folders once on each side.
    launchOnce(kestro, kestroHome.path(), false);
    launchOnce(yardstick, yardHome.path(), false);
    Pairs& p = pairs();
    bool kestroFirst = true;
    for (auto _ : state) {
        Launch k;
        Launch y;
        if (kestroFirst) {
            k = launchOnce(kestro, kestroHome.path(), true);
            y = launchOnce(yardstick, yardHome.path(), true);
        } else {
            y = launchOnce(yardstick, yardHome.path(), true);
            k = launchOnce(kestro, kestroHome.path(), true);
        }
        kestroFirst = !kestroFirst;
        if (k.wallMs < 0 || y.wallMs < 0) {
            state.SkipWithError(k.wallMs < 0 ? "Kestro did not reach its first frame"
                                             : "the yardstick did not reach its first frame");
            return;
        }
        state.SetIterationTime(k.wallMs / 1000.0);
        p.wallRatio.push_back(k.wallMs / y.wallMs);
        p.cpuRatio.push_back(y.cpuMs > 0 ? k.cpuMs / y.cpuMs : 0);
        p.rssRatio.push_back(k.rssMiB / y.rssMiB);
        p.rssExtra.push_back(k.rssMiB - y.rssMiB);
        p.kestroWall.push_back(k.wallMs);
        p.yardWall.push_back(y.wallMs);
        p.kestroCpu.push_back(k.cpuMs);
        p.yardCpu.push_back(y.cpuMs);
        p.kestroRss.push_back(k.rssMiB);
        p.yardRss.push_back(y.rssMiB);
        p.kestroAnon.push_back(k.anonMiB);
        p.yardAnon.push_back(y.anonMiB);
    }
    state.counters["wall_ratio"] = median(p.wallRatio);
    state.counters["cpu_ratio"] = median(p.cpuRatio);
    state.counters["rss_ratio"] = median(p.rssRatio);
    state.counters["rss_extra_MiB"] = median(p.rssExtra);
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

void printSummary() {
    const Pairs& p = pairs();
    if (p.wallRatio.empty())
        return;
    std::printf("\npairs: %zu (medians; Kestro / yardstick)\n", p.wallRatio.size());
    std::printf("  wall to first frame: %7.1f ms / %7.1f ms, ratio %.3f\n", median(p.kestroWall),
                median(p.yardWall), median(p.wallRatio));
    std::printf("  CPU to first frame:  %7.1f ms / %7.1f ms, ratio %.3f\n", median(p.kestroCpu),
                median(p.yardCpu), median(p.cpuRatio));
    std::printf("  RSS 10 s after it:   %7.1f MiB / %7.1f MiB (anonymous %.1f / %.1f), "
                "ratio %.3f, extra %.1f MiB\n",
                median(p.kestroRss), median(p.yardRss), median(p.kestroAnon), median(p.yardAnon),
                median(p.rssRatio), median(p.rssExtra));
    std::printf("goal wall <= 1.30x: %s; CPU <= 2.00x: %s; RSS <= yardstick + 30 MiB: %s\n",
                verdict(median(p.wallRatio) <= 1.30), verdict(median(p.cpuRatio) <= 2.00),
                verdict(median(p.rssExtra) <= 30.0));
}

// --pairs=N launches N pairs instead of 9 (scripts/startup-check.sh takes 3, about a minute).
int pairsArgument(int& argc, char** argv) {
    int pairs = 9;
    const std::string_view flag = "--pairs=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, flag.size()) != flag)
            continue;
        pairs = std::max(1, std::atoi(argv[i] + flag.size()));
        std::copy(argv + i + 1, argv + argc, argv + i);
        argv[--argc] = nullptr;
        break;
    }
    return pairs;
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = pairsArgument(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_StartupAgainstYardstick", BM_StartupAgainstYardstick)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
