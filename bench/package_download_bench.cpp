// A 200 MiB package over loopback TLS: the update flow's download and verification (the
// notifier's `downloadApk` from the offer to readyToInstall: transfer, size and SHA-256) against
// the yardstick, a bare QNetworkAccessManager GET written to a file followed by `sha256sum` of
// it. Goals: at most 1.3× the yardstick's wall time, and at most 16 MiB more resident memory
// during the download than before it. The server runs in a child process, so its threads'
// CPU and memory are not the client's; the two sides alternate, three rounds each.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "await_task.h"
#include "core/preferences/preferences_store.h"
#include "domain/remote_flags/download_host.h"
#include "domain/update/package_update_notifier.h"
#include "resident_memory.h"
#include "server_child.h"
#include "support/loopback_http_server.h"
#include "support/package_update_setup.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "toolkit/state/scoped_instance.h"

using namespace kestro;

namespace {

constexpr char kServePackageFlag[] = "--serve-package";
constexpr qint64 kPackageBytes = 200LL << 20;
const std::string kPackagePath = "/Kestro/pkg-103.apk";

// The child: the old manifest offering build 103 and its 200 MiB package over HTTPS with
// TestPki's "right" leaf. Prints its base URL and serves until its input closes.
int servePackage(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    std::string bytes(std::size_t(kPackageBytes), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 24);
    const std::string sha256 = QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                                        QCryptographicHash::Sha256)
                                   .toHex()
                                   .toStdString();
    test::LoopbackHttpServer server{test::LoopbackHttpServer::TlsIdentity{
        test::TestPki::shared().path("right.pem"), test::TestPki::shared().path("right.key")}};
    server.route("GET", "/Kestro/android-update.json",
                 test::HttpReply::json({{"version", "1.103"},
                                        {"buildNumber", 103},
                                        {"apkUrl", server.baseUrl().toStdString() + kPackagePath},
                                        {"apkSize", kPackageBytes},
                                        {"sha256", sha256},
                                        {"releaseNotes", {{"en", "- Faster seeking"}}}}));
    server.route("GET", kPackagePath, test::HttpReply::bytes(std::move(bytes)));
    return bench::serveUntilInputCloses({server.baseUrl(), QString::number(server.port()), QString::fromStdString(sha256)});
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The yardstick: the package streamed into a file by a bare GET, then hashed by sha256sum.
double bareDownloadSeconds(const QUrl& url, const QString& path, const QString& expected) {
    QElapsedTimer timer;
    timer.start();
    QNetworkAccessManager manager;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    file.write(reply->readAll());
    file.close();
    const bool fetched = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    QProcess sum;
    sum.start(QStringLiteral("sha256sum"), {path});
    sum.waitForFinished(120'000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QString digest = QString::fromLatin1(sum.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    QFile::remove(path);
    return fetched && digest == expected ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kServePackageFlag)
        return servePackage(argc, argv);
    const QCoreApplication app(argc, argv);
    const bench::ServerChild server(kServePackageFlag, 3);
    if (!server.started()) {
        std::fprintf(stderr, "the package server did not start\n");
        return 1;
    }
    const QString baseUrl = server.line(0);
    const QString expected = server.line(2);
    const test::TrustedTestCa ca;
    const ScopedInstance<DownloadHost> host{DownloadHost{QStringLiteral("127.0.0.1:") + server.line(1)}};
    const test::TempDir dir;
    const std::unique_ptr<PreferencesStore> store = bench::await(PreferencesStore::open(dir.filePath("prefs.json")));
    PackageUpdateNotifier notifier(test::keylessPackageUpdateSetup(*store, dir.filePath("apk_updates"), 100));
    bench::await(notifier.pendingLoaded().wait());
    bench::await(notifier.checkForUpdate());
    if (notifier.state().status != ApkUpdateStatus::available) {
        std::fprintf(stderr, "no offer from the server\n");
        return 1;
    }
    long peakKb = 0;
    QObject::connect(&notifier, &ApkUpdateNotifier::stateChanged, [&] { peakKb = std::max(peakKb, residentKb()); });

    std::vector<double> flow;
    std::vector<double> bare;
    std::vector<double> riseMiB;
    for (int round = 1; round <= 3; ++round) {
        const long beforeKb = residentKb();
        peakKb = beforeKb;
        QElapsedTimer timer;
        timer.start();
        bench::await(notifier.downloadApk());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        peakKb = std::max(peakKb, residentKb());
        if (notifier.state().status != ApkUpdateStatus::readyToInstall) {
            std::fprintf(stderr, "round %d: the download did not end ready to install\n", round);
            return 1;
        }
        const double bareSeconds =
            bareDownloadSeconds(QUrl(baseUrl + QString::fromStdString(kPackagePath)), dir.filePath("bare.apk"), expected);
        if (bareSeconds < 0) {
            std::fprintf(stderr, "round %d: the bare download failed\n", round);
            return 1;
        }
        flow.push_back(seconds);
        bare.push_back(bareSeconds);
        riseMiB.push_back(double(peakKb - beforeKb) / 1024.0);
        std::printf("round %d: flow %.3f s, bare GET + sha256sum %.3f s (%.2fx), RSS +%.1f MiB\n", round, seconds,
                    bareSeconds, seconds / bareSeconds, riseMiB.back());
    }
    std::printf("median: flow %.3f s, yardstick %.3f s, ratio %.2fx (goal <= 1.3x); largest RSS rise %.1f MiB "
                "(goal <= 16 MiB)\n",
                median(flow), median(bare), median(flow) / median(bare),
                *std::max_element(riseMiB.begin(), riseMiB.end()));
    return 0;
}
