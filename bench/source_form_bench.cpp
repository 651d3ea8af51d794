// A keystroke in the Emby form's host field, in a real window: the key reaches the text input,
// the form's model resets its sign-in state, the port helper and the bindings follow, and the
// window draws. Reports the UI thread's CPU time per keystroke (its 95th percentile, and the
// worst), from the key until the frame is swapped. Goal: at most 4 ms at p95.
//
// The IPTV form's test of a 10 MB GBK playlist of 50,000 channels from a loopback server: the
// whole test, the bare download of the same body, the longest gap of the UI thread's 1 ms timer
// meanwhile (and when it came), the UI thread's own CPU time in its busiest gap, and the peak
// resident growth over the body's size. Goals: at most 400 ms after the download, no gap over
// 16 ms, a peak of at most 3 times the body. On a loaded machine a gap can exceed its busy time
// by the scheduler's wait; the busy time is the test's own. The peak counts only in a process's
// first run: later ones reuse the pages the first one took. The server runs in a child process,
// so that its own copies of the body do not count as the test's memory.
//
// The add-source page in the app's window while the discovery holder keeps 50 servers of an
// earlier scan (scripted hosts: no packet leaves): from the route's push to its first drawn
// frame, and to the first frame that shows all 50 server cards (the page reads the holder after
// its first frame). Goal: the first frame within 150 ms.

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringEncoder>
#include <QTimer>

#include <gtest/gtest.h>

#include "await_task.h"
#include "domain/sources/discovery/fake_discovery_parts.h"
#include "domain/sources/discovery/network_discovery_notifier.h"
#include "domain/sources/registry/source_registry.h"
#include "presentation/pages/source_setup/m3u8_playlist_probe.h"
#include "resident_memory.h"
#include "support/app_view_fixture.h"
#include "support/loopback_http_server.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using kestro::bench::threadCpuMs;
using kestro::bench::waitForFrame;

constexpr int kKeystrokes = 400;

const QByteArray kForm = R"(
import QtQuick
import Kestro
Flickable {
    width: 1000; height: 900
    contentHeight: form.implicitHeight
    EmbySourceForm { id: form; width: 960; focus: true }
}
)";

void sendKey(QQuickWindow& window, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &release);
}

void BM_FormKeystroke(benchmark::State& state) {
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kForm, QUrl(QStringLiteral("qrc:/kestro-bench/Form.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            const std::string errors = component.errorString().toStdString();
            state.SkipWithError(errors.c_str());
            return;
        }
        QQuickWindow window;
        window.resize(1000, 900);
        root->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        waitForFrame(window);
        auto* host = root->findChild<QQuickItem*>(QStringLiteral("hostField"));
        if (host) {
            if (auto* editor = host->property("editor").value<QQuickItem*>())
                editor->forceActiveFocus();
        }
        waitForFrame(window);
        if (!window.activeFocusItem() ||
            window.activeFocusItem()->objectName() != QLatin1String("premiumTextFieldInput")) {
            state.SkipWithError("the host field has no focus");
            return;
        }

        std::vector<double> strokes;
        for (int i = 0; i < kKeystrokes; ++i) {
            const double start = threadCpuMs();
            // Typing a host: characters, and now and then one taken back.
            if (i % 5 == 4)
                sendKey(window, Qt::Key_Backspace, QString());
            else
                sendKey(window, Qt::Key_A, QString(QChar(u'a' + i % 26)));
            if (!waitForFrame(window)) {
                state.SkipWithError("the window stopped drawing");
                return;
            }
            strokes.push_back(threadCpuMs() - start);
        }
        // 400 strokes, one in five a backspace: 240 characters stay.
        if (host->property("text").toString().size() != kKeystrokes * 3 / 5) {
            state.SkipWithError("the keys did not reach the host field");
            return;
        }
        std::sort(strokes.begin(), strokes.end());
        state.counters["keystrokes"] = double(strokes.size());
        state.counters["ui_ms_p95"] = strokes[std::size_t(double(strokes.size() - 1) * 0.95)];
        state.counters["ui_ms_max"] = strokes.back();
    }
}
BENCHMARK(BM_FormKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);

QByteArray gbkPlaylist(int channels) {
    QString text = QStringLiteral("#EXTM3U\n");
    text.reserve(channels * 210);
    for (int i = 0; i < channels; ++i) {
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"ch%1\" tvg-logo=\"http://127.0.0.1/logos/%1.png\" "
                               "tvg-name=\"中央电视台频道%1\" group-title=\"分组%2\",中央电视台频道%1 高清\n"
                               "http://127.0.0.1/live/stream/%1/index.m3u8?token=abcdef\n")
                    .arg(i)
                    .arg(i % 40);
    }
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

constexpr char kServePlaylistFlag[] = "--serve-gbk-playlist";

// The child: serves the playlist on loopback, prints its base URL and serves until its input
// closes, which the parent's end closes too.
int servePlaylist() {
    kestro::test::LoopbackHttpServer server;
    server.route("GET", "/big.m3u",
                 kestro::test::HttpReply::bytes(gbkPlaylist(50000).toStdString(),
                                                "audio/x-mpegurl; charset=GBK"));
    std::printf("%s\n", server.baseUrl().toStdString().c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

void BM_IptvTestOfATenMegabyteGbkPlaylist(benchmark::State& state) {
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kServePlaylistFlag)});
    if (!server.waitForReadyRead(60'000)) {
        state.SkipWithError("the playlist server did not start");
        return;
    }
    const QUrl url(QString::fromLatin1(server.readLine().trimmed()) + QStringLiteral("/big.m3u"));
    for (auto _ : state) {
        // The bare download, for what the test adds after it.
        QNetworkAccessManager network;
        QElapsedTimer download;
        download.start();
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double downloadMs = double(download.nsecsElapsed()) / 1e6;
        const qsizetype bodySize = reply->readAll().size();
        delete reply;

        // The UI thread's timer: its longest gap is the longest the UI could not draw, and the
        // most CPU time the UI thread spent between two ticks the longest the test itself kept
        // it busy (the rest of a gap is the scheduler's, on a loaded machine). The tick's own
        // memory reading is left out of both.
        QElapsedTimer tick;
        QElapsedTimer whole;
        double longestGap = 0;
        double longestGapAt = 0;
        double longestBusy = 0;
        double lastCpu = 0;
        long peakKb = 0;
        const long baseKb = residentKb();
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const double gap = double(tick.nsecsElapsed()) / 1e6;
            if (gap > longestGap) {
                longestGap = gap;
                longestGapAt = double(whole.nsecsElapsed()) / 1e6;
            }
            const double cpu = threadCpuMs();
            longestBusy = std::max(longestBusy, cpu - lastCpu);
            peakKb = std::max(peakKb, residentKb());
            tick.restart();
            lastCpu = threadCpuMs();
        });
        kestro::M3u8FormFields fields;
        fields.playlistUrl = url.toString();
        whole.start();
        tick.start();
        lastCpu = threadCpuMs();
        timer.start();
        const kestro::M3u8ProbeResult result = kestro::bench::await(kestro::probeM3u8Playlist(fields));
        timer.stop();
        const double wholeMs = double(whole.nsecsElapsed()) / 1e6;
        if (!result.succeeded || !result.playlist || result.playlist->channelCount != 50000) {
            const std::string message = result.message.toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        state.counters["body_mb"] = double(bodySize) / 1e6;
        state.counters["test_ms"] = wholeMs;
        state.counters["download_ms"] = downloadMs;
        state.counters["after_download_ms"] = wholeMs - downloadMs;
        state.counters["ui_gap_max_ms"] = longestGap;
        state.counters["ui_gap_max_at_ms"] = longestGapAt;
        state.counters["ui_busy_max_ms"] = longestBusy;
        state.counters["peak_growth_x_body"] = double(peakKb - baseKb) * 1024 / double(bodySize);
    }
    server.closeWriteChannel();
    server.waitForFinished(10'000);
}
BENCHMARK(BM_IptvTestOfATenMegabyteGbkPlaylist)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kDiscoveredServers = 50;

// Turns the event loop until `done`, for at most 10 s; false on the limit.
bool turnUntil(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QQuickItem* shownItem(QQuickWindow& window, const QString& name) {
    QQuickItem* item = kestro::test::findVisualItem(window.contentItem(), name);
    return item && item->isVisible() ? item : nullptr;
}

void BM_AddSourcePageWithFiftyServers(benchmark::State& state) {
    using namespace kestro;
    SourceRegistry::instance().bootstrap();
    // The switch guards the real probes; these parts are scripted and send nothing.
    const QByteArray discoverySwitch = qgetenv("KESTRO_LAN_DISCOVERY");
    qunsetenv("KESTRO_LAN_DISCOVERY");
    test::CountingParts fakes;
    fakes.interfaces = {{QStringLiteral("eth0"), {QStringLiteral("192.168.9.2")}}};
    for (int i = 0; i < kDiscoveredServers; ++i)
        fakes.prober->hosts[QStringLiteral("192.168.9.%1").arg(10 + i)] =
            test::ScriptedHost{.openPorts = {445}, .reverseName = QStringLiteral("box-%1").arg(i)};
    test::AppViewFixture app;
    app.container().provide(networkDiscoveryProvider,
                            std::make_shared<NetworkDiscoveryNotifier>(
                                std::make_shared<NetworkDiscoveryService>(fakes.parts())));
    const QString lastCard = QStringLiteral("serverCard%1").arg(kDiscoveredServers - 1);
    const auto onPage = [&] {
        return app.router().currentRoute() &&
               app.router().currentRoute()->name() == QLatin1String("add-source");
    };

    // The scan of a first visit fills the holder.
    app.router().push(QStringLiteral("/add-source"));
    const bool scanned = turnUntil([&] { return shownItem(app.window(), lastCard) != nullptr; });
    app.router().pop();
    turnUntil([&] { return !onPage(); });
    waitForFrame(app.window());
    if (scanned) {
        for (auto _ : state) {
            QElapsedTimer sincePush;
            double firstFrameMs = -1;
            double cardsFrameMs = -1;
            QMetaObject::Connection frames = QObject::connect(
                &app.window(), &QQuickWindow::frameSwapped, [&] {
                    const double now = double(sincePush.nsecsElapsed()) / 1e6;
                    if (firstFrameMs < 0)
                        firstFrameMs = now;
                    if (cardsFrameMs < 0 && shownItem(app.window(), lastCard))
                        cardsFrameMs = now;
                });
            sincePush.start();
            app.router().push(QStringLiteral("/add-source"));
            const bool drawn = turnUntil([&] { return cardsFrameMs >= 0; });
            QObject::disconnect(frames);
            state.PauseTiming();
            app.router().pop();
            turnUntil([&] { return !onPage(); });
            waitForFrame(app.window());
            state.ResumeTiming();
            if (!drawn) {
                state.SkipWithError("the 50 server cards were never drawn");
                break;
            }
            state.counters["first_frame_ms"] = firstFrameMs;
            state.counters["cards_frame_ms"] = cardsFrameMs;
        }
    } else {
        state.SkipWithError("the first scan showed no 50 server cards");
    }
    if (!discoverySwitch.isNull())
        qputenv("KESTRO_LAN_DISCOVERY", discoverySwitch);
}
BENCHMARK(BM_AddSourcePageWithFiftyServers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kServePlaylistFlag)
        return servePlaylist();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
