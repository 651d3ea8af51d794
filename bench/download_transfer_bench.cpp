// One download of a 200 MB file from a loopback `rclone serve webdav` as the download service
// runs it (HEAD, the GET streamed into the partial file, the final rename), and two at once,
// each against the same run's bare QNetworkAccessManager GET of the same URL into a file.
// Goals: wall time ≤ 1.25 × the bare GET's (two at once: ≤ 1.25 × two bare GETs at once),
// process CPU per MB ≤ 1.3 × the bare GET's, resident memory rise ≤ the bare GET's + 8 MiB.
// curl's time is printed as a reference: Qt's transport is its own floor; so is a bare GET whose
// reply holds at most 1 MiB, as the service's client's does. Wall time and CPU are
// medians of alternating rounds in this process; each memory rise is a fresh process's peak.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "await_task.h"
#include "domain/download/download_service.h"
#include "resident_memory.h"
#include "support/rclone_webdav.h"
#include "toolkit/async/spawn.h"

namespace {

using namespace kestro;
using kestro::test::RcloneWebDav;

constexpr qint64 kFileBytes = 200LL * 1000 * 1000;
constexpr int kRounds = 5;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wallMs = 0;
    double cpuMsPerMb = 0;
    double rssRiseMib = 0;
};

// Runs `transfer` (which turns the event loop until its downloads end) once. The memory rise is
// the peak over the resident size before, so it means something only in a fresh process.
Figures measure(const std::function<void()>& transfer, int files) {
    const long before = residentKb();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    transfer();
    Figures f;
    f.wallMs = double(wall.nsecsElapsed()) / 1e6;
    f.cpuMsPerMb = (cpuSeconds() - cpuBefore) * 1000.0 / (double(kFileBytes) * files / 1e6);
    f.rssRiseMib = double(statusKb("VmHWM:") - before) / 1024.0;
    return f;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Series {
    std::vector<double> wall, cpu, rss;
    void add(const Figures& f) {
        wall.push_back(f.wallMs);
        cpu.push_back(f.cpuMsPerMb);
        rss.push_back(f.rssRiseMib);
    }
    Figures median() const { return {medianOf(wall), medianOf(cpu), medianOf(rss)}; }
};

class Bench {
public:
    explicit Bench(QTemporaryDir& dir) : dir_(dir) {}
    // A child's bench: the server's URL and login as the parent passes them.
    Bench(QTemporaryDir& dir, QUrl url, QByteArray authorization)
        : dir_(dir), url_(std::move(url)), authorization_(std::move(authorization)) {}
    const QUrl& url() const { return url_; }
    const QByteArray& authorization() const { return authorization_; }

    bool start() {
        QDir().mkpath(dir_.filePath(QStringLiteral("dav")));
        QFile file(dir_.filePath(QStringLiteral("dav/big.bin")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        std::mt19937_64 random(7);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < kFileBytes; written += block.size()) {
            for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
                const std::uint64_t value = random();
                std::memcpy(block.data() + i, &value, 8);
            }
            file.write(block.constData(), std::min<qint64>(block.size(), kFileBytes - written));
        }
        file.close();
        if (!dav_.start(dir_.filePath(QStringLiteral("dav")), dir_.filePath(QStringLiteral("rclone.conf")))) {
            std::fprintf(stderr, "rclone: %s\n", qPrintable(dav_.error()));
            return false;
        }
        url_ = QUrl(dav_.serverUrl() + dav_.options().basePath + QStringLiteral("/big.bin"));
        authorization_ = "Basic " + (dav_.options().user + QLatin1Char(':') + dav_.options().password)
                                        .toUtf8()
                                        .toBase64();
        return true;
    }

    QString target(int n) const { return dir_.filePath(QStringLiteral("out/file-%1.bin").arg(n)); }
    void clearTargets() {
        QDir(dir_.filePath(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(dir_.filePath(QStringLiteral("out")));
    }

    // The download service, as the queue runs it: `count` transfers at once.
    void serviceDownloads(int count) {
        DownloadService service;
        int ended = 0;
        QEventLoop loop;
        for (int i = 0; i < count; ++i) {
            DownloadTarget target{url_, {}, {QStringLiteral("Authorization")}};
            target.headers.set(QStringLiteral("Authorization"), QString::fromLatin1(authorization_));
            spawn(
                [](DownloadService& s, QString id, QString path, DownloadTarget t, int& done,
                   QEventLoop& l) -> QCoro::Task<> {
                    QCoro::Task<bool> transferring = s.downloadFile(id, path, std::move(t));
                    if (!co_await std::move(transferring))
                        std::fprintf(stderr, "download %s failed\n", qPrintable(id));
                    ++done;
                    l.quit();
                }(service, QStringLiteral("d%1").arg(i), this->target(i), std::move(target), ended,
                  loop),
                QStringLiteral("bench download"));
        }
        while (ended < count)
            loop.exec();
    }

    // The yardstick: a bare QNetworkAccessManager GET of the same URL written into a file. With
    // `readBuffer` the reply holds at most that much, as the service's client does; without,
    // Qt reads ahead of the file without bound.
    void bareDownloads(int count, qint64 readBuffer = 0) {
        QNetworkAccessManager manager;
        int ended = 0;
        QEventLoop loop;
        std::vector<std::unique_ptr<QFile>> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(std::make_unique<QFile>(target(i)));
            QFile* file = files.back().get();
            file->open(QIODevice::WriteOnly);
            QNetworkRequest request(url_);
            request.setRawHeader("Authorization", authorization_);
            QNetworkReply* reply = manager.get(request);
            if (readBuffer > 0)
                reply->setReadBufferSize(readBuffer);
            QObject::connect(reply, &QNetworkReply::readyRead, [reply, file] { file->write(reply->readAll()); });
            QObject::connect(reply, &QNetworkReply::finished, [reply, file, &ended, &loop] {
                file->write(reply->readAll());
                file->close();
                if (reply->error() != QNetworkReply::NoError)
                    std::fprintf(stderr, "bare GET failed: %s\n", qPrintable(reply->errorString()));
                reply->deleteLater();
                ++ended;
                loop.quit();
            });
        }
        while (ended < count)
            loop.exec();
    }

    double curlMs() {
        QProcess curl;
        QElapsedTimer wall;
        wall.start();
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), target(0), QStringLiteral("-u"),
                    dav_.options().user + QLatin1Char(':') + dav_.options().password, url_.toString()});
        curl.waitForFinished(120'000);
        return double(wall.nsecsElapsed()) / 1e6;
    }

    bool targetsWhole(int count) const {
        for (int i = 0; i < count; ++i) {
            if (QFileInfo(target(i)).size() != kFileBytes)
                return false;
        }
        return true;
    }

private:
    QTemporaryDir& dir_;
    RcloneWebDav dav_;
    QUrl url_;
    QByteArray authorization_;
};

void report(const char* row, const char* yardstick, const Figures& ours, const Figures& bare,
            bool goals) {
    std::printf("%-14s service %8.1f ms %6.2f CPU-ms/MB %+7.1f MiB | %s %8.1f ms %6.2f CPU-ms/MB "
                "%+7.1f MiB | wall %.2fx%s, CPU %.2fx%s, memory %+.1f MiB over it%s\n",
                row, ours.wallMs, ours.cpuMsPerMb, ours.rssRiseMib, yardstick, bare.wallMs,
                bare.cpuMsPerMb, bare.rssRiseMib, ours.wallMs / bare.wallMs,
                goals ? " (goal <= 1.25x)" : "", ours.cpuMsPerMb / bare.cpuMsPerMb,
                goals ? " (goal <= 1.3x)" : "", ours.rssRiseMib - bare.rssRiseMib,
                goals ? " (goal <= +8 MiB)" : "");
}

constexpr qint64 kBoundedReadBuffer = 1 << 20;

// One transfer in a fresh process, for its memory rise: "--child service|bare|bounded <count>
// <url> <authorization>" prints the rise in MiB.
int runChild(char** argv) {
    QTemporaryDir dir;
    Bench bench(dir, QUrl(QString::fromLatin1(argv[4])), QByteArray(argv[5]));
    const int count = std::atoi(argv[3]);
    bench.clearTargets();
    const std::string mode = argv[2];
    const Figures f = measure(
        [&] {
            if (mode == "service")
                bench.serviceDownloads(count);
            else
                bench.bareDownloads(count, mode == "bounded" ? kBoundedReadBuffer : 0);
        },
        count);
    std::printf("%.2f\n", f.rssRiseMib);
    return bench.targetsWhole(count) ? 0 : 1;
}

double childRiseMib(const char* mode, int count, const Bench& bench) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(mode), QString::number(count),
                 bench.url().toString(), QString::fromLatin1(bench.authorization())});
    child.waitForFinished(120'000);
    if (child.exitCode() != 0)
        std::fprintf(stderr, "child %s failed\n", mode);
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv);
    QTemporaryDir dir;
    Bench bench(dir);
    if (!bench.start())
        return 1;
    for (const int count : {1, 2}) {
        Series ours, bare, bounded;
        // Alternating rounds, so that a slow spell of the machine falls on all three.
        for (int round = 0; round < kRounds; ++round) {
            bench.clearTargets();
            bare.add(measure([&] { bench.bareDownloads(count); }, count));
            if (!bench.targetsWhole(count))
                return 2;
            bench.clearTargets();
            bounded.add(measure([&] { bench.bareDownloads(count, kBoundedReadBuffer); }, count));
            if (!bench.targetsWhole(count))
                return 2;
            bench.clearTargets();
            ours.add(measure([&] { bench.serviceDownloads(count); }, count));
            if (!bench.targetsWhole(count))
                return 3;
        }
        std::vector<double> ourRise, bareRise, boundedRise;
        for (int round = 0; round < 3; ++round) {
            bareRise.push_back(childRiseMib("bare", count, bench));
            boundedRise.push_back(childRiseMib("bounded", count, bench));
            ourRise.push_back(childRiseMib("service", count, bench));
        }
        Figures o = ours.median(), b = bare.median(), c = bounded.median();
        o.rssRiseMib = medianOf(ourRise);
        b.rssRiseMib = medianOf(bareRise);
        c.rssRiseMib = medianOf(boundedRise);
        const char* row = count == 1 ? "one download" : "two at once";
        report(row, "bare", o, b, true);
        report(row, "bare, 1 MiB buffer (reference)", o, c, false);
    }
    bench.clearTargets();
    std::vector<double> curl;
    for (int round = 0; round < 3; ++round)
        curl.push_back(bench.curlMs());
    std::printf("curl, one download (reference): %.1f ms\n", medianOf(curl));
    return 0;
}
