// The folder browser in the app's window. Goals: a 10,000-entry WebDAV folder served by
// `rclone serve webdav` reaches its first drawn rows within 1.3 times a raw PROPFIND of the same
// folder (curl, the same request); in a 10,000-entry local folder whose row 9,000 was played
// last, that row stands focused and wholly in view at most 2 frames after the first drawn rows.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "await_task.h"
#include "ui_frames.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "data/models/webdav_config.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "domain/sources/webdav/webdav_client.h"
#include "presentation/pages/browser/browser_page_model.h"
#include "presentation/providers/app_providers.h"
#include "router/route_pages.h"
#include "toolkit/clock.h"
#include "support/app_view_fixture.h"
#include "support/rclone_webdav.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;
using namespace std::chrono_literals;
using bench::turnUntil;

constexpr int kEntries = 10'000;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString entryName(int i) {
    return QStringLiteral("f%1.mkv").arg(i, 5, 10, QLatin1Char('0'));
}

// The item named `name` at or below `item`, in the visual tree.
QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name))
            return found;
    return nullptr;
}

// The browser in the app's window over a WebDAV source "dav" served by rclone from a folder
// "/Movies" of 10,000 empty video files, and a local source "local" over the same folder, with
// the real history store.
class Rig {
public:
    Rig() {
        QDir(folder.path()).mkpath(QStringLiteral("root/Movies"));
        for (int i = 0; i < kEntries; ++i)
            QFile(folder.filePath(QStringLiteral("root/Movies/") + entryName(i)))
                .open(QIODevice::WriteOnly);
        bodyFile = folder.filePath(QStringLiteral("propfind.xml"));
        QFile body(bodyFile);
        body.open(QIODevice::WriteOnly);
        body.write(WebDavClient::propfindBody());
        body.close();
        ready = server.start(folder.filePath(QStringLiteral("root")),
                             folder.filePath(QStringLiteral("rclone.conf")));
        if (!ready) {
            std::fprintf(stderr, "rclone: %s\n", qPrintable(server.error()));
            return;
        }
        WebdavConfig config;
        config.serverUrl = server.serverUrl();
        config.basePath = server.options().basePath;
        config.username = server.options().user;
        config.password = server.options().password;
        MediaSource webdav = MediaSource::webdav(config, QStringLiteral("NAS"));
        webdav.id = QStringLiteral("dav");
        manager->adapters[webdav.id] = std::make_shared<WebDavAdapter>(webdav);
        MediaSource local =
            MediaSource::local(LocalConfig{folder.filePath(QStringLiteral("root")), std::nullopt},
                               QStringLiteral("Disk"));
        local.id = QStringLiteral("local");
        manager->adapters[local.id] =
            std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });

        ProviderContainer& c = app.container();
        c.provide(databaseProvider, kestro::test::unowned(*db));
        c.provide(routerProvider, kestro::test::unowned(app.router()));
        c.provide(sharedPreferencesProvider,
                  std::shared_ptr<PreferencesStore>(bench::await(PreferencesStore::open(
                      folder.filePath(QStringLiteral("prefs.json"))))));
        c.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        attachBuiltPages(app.router());
    }

    QString url() const { return server.serverUrl() + QStringLiteral("/dav/Movies"); }

    // curl's own time for the PROPFIND of the folder, in ms.
    double rawPropfindMs() {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-w"), QStringLiteral("%{time_total}"), QStringLiteral("-u"),
                    server.options().user + QLatin1Char(':') + server.options().password,
                    QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                    QStringLiteral("Depth: 1"), QStringLiteral("-H"),
                    QStringLiteral("Content-Type: application/xml; charset=utf-8"),
                    QStringLiteral("--data-binary"), QLatin1Char('@') + bodyFile, url()});
        curl.waitForFinished(60'000);
        return curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;
    }

    // Opens the folder; answers the ms until the first frame that shows its rows.
    double open() {
        double firstRowsMs = -1;
        QElapsedTimer since;
        const QMetaObject::Connection counting =
            QObject::connect(&app.window(), &QQuickWindow::frameSwapped, [&] {
                if (firstRowsMs < 0 && rowShown(entryName(0)))
                    firstRowsMs = since.nsecsElapsed() / 1e6;
            });
        since.start();
        app.router().goToBrowser(QStringLiteral("dav"), QStringLiteral("/Movies"));
        turnUntil([&] { return firstRowsMs >= 0; });
        QObject::disconnect(counting);
        return firstRowsMs;
    }
    // Opens the local folder, whose row 9,000 was played last; answers the frames drawn after
    // the first one with rows until the one where that row is focused and wholly in view, and
    // the ms between the two. None when that frame never came.
    std::optional<std::pair<int, double>> reveal() {
        const QString target = QStringLiteral("browserRow_/Movies/") + entryName(9000);
        int framesAfterRows = -1;
        double revealedMs = -1;
        QElapsedTimer sinceRows;
        // The UI thread's frames: the render thread may draw more of its own animations while
        // the UI thread is busy, and those show nothing new of the rows.
        const QMetaObject::Connection counting =
            QObject::connect(&app.window(), &QQuickWindow::afterAnimating, &app.window(), [&] {
                if (revealedMs >= 0)
                    return;
                if (framesAfterRows < 0) {
                    if (!find(app.window().contentItem(), QStringLiteral("browserRow_/Movies/") +
                                                              entryName(0)) &&
                        !find(app.window().contentItem(), target))
                        return;
                    framesAfterRows = 0;
                    sinceRows.start();
                } else {
                    ++framesAfterRows;
                }
                QQuickItem* focused = app.window().activeFocusItem();
                if (focused && focused->objectName() == target && rowShown(entryName(9000)))
                    revealedMs = sinceRows.nsecsElapsed() / 1e6;
            });
        app.router().goToBrowser(QStringLiteral("local"), QStringLiteral("/Movies"));
        const bool revealed = turnUntil([&] { return revealedMs >= 0; }, 30s);
        QObject::disconnect(counting);
        if (!revealed)
            return std::nullopt;
        return std::pair(framesAfterRows, revealedMs);
    }
    void close() {
        app.router().pop();
        turnUntil([&] { return !find(app.window().contentItem(), QStringLiteral("browserPage")); });
        // The app's event loop deletes the popped page, and its listing with it; these turns
        // of the loop do not by themselves, so the next open would find the folder listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool rowShown(const QString& name) {
        QQuickItem* row = find(app.window().contentItem(), QStringLiteral("browserRow_/Movies/") + name);
        QQuickItem* list = find(app.window().contentItem(), QStringLiteral("browserList"));
        if (!row || !list || !row->isVisible())
            return false;
        const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    }

    QTemporaryDir folder;
    QString bodyFile;
    kestro::test::RcloneWebDav server;
    bool ready = false;
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(folder.filePath(QStringLiteral("kestro.db")));
    std::shared_ptr<kestro::test::AdapterMapSourceManager> manager =
        std::make_shared<kestro::test::AdapterMapSourceManager>();
    kestro::test::AppViewFixture app;
};

Rig* rig = nullptr;

// Raw PROPFIND and the browser's first drawn rows, run alternately.
void BM_WebDavFolderToFirstRows(benchmark::State& state) {
    if (!rig->ready) {
        state.SkipWithError("rclone did not start");
        return;
    }
    // Warms rclone's folder cache, curl and the page's QML once.
    rig->rawPropfindMs();
    rig->open();
    rig->close();
    std::vector<double> raw;
    std::vector<double> browser;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double r = rig->rawPropfindMs();
        const double b = rig->open();
        rig->close();
        raw.push_back(r);
        browser.push_back(b);
        ratios.push_back(b / r);
        state.SetIterationTime(b / 1000.0);
    }
    state.counters["propfind_ms_p50"] = median(raw);
    state.counters["first_rows_ms_p50"] = median(browser);
    state.counters["ratio_p50"] = median(ratios);
    std::printf("%d-entry WebDAV folder: first drawn rows %.1f ms, raw PROPFIND %.1f ms, "
                "median ratio %.2f (goal <= 1.3)\n",
                kEntries, median(browser), median(raw), median(ratios));
}
BENCHMARK(BM_WebDavFolderToFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// Row 9,000 of a 10,000-entry folder, played last, revealed and focused as the folder opens.
void BM_RevealOfTheLastPlayedRow(benchmark::State& state) {
    bench::await(rig->db->historyDao().upsertHistoryWithOrigin(
        QStringLiteral("local:/Movies/") + entryName(9000), 1000, 10000, false,
        Clock::instance().now(), PlaybackOrigin::browser));
    // Warms the page's QML and the folder's listing once.
    if (!rig->reveal()) {
        state.SkipWithError("row 9,000 was never focused in view");
        return;
    }
    rig->close();
    std::vector<double> frames;
    std::vector<double> times;
    for (auto _ : state) {
        const auto revealed = rig->reveal();
        rig->close();
        if (!revealed) {
            state.SkipWithError("row 9,000 was never focused in view");
            return;
        }
        frames.push_back(revealed->first);
        times.push_back(revealed->second);
        state.SetIterationTime(revealed->second / 1000.0);
    }
    state.counters["frames_p50"] = median(frames);
    state.counters["frames_max"] = *std::max_element(frames.begin(), frames.end());
    state.counters["reveal_ms_p50"] = median(times);
    std::printf("row 9,000 of %d: focused in view %.0f frames (at most %.0f) and %.1f ms after "
                "the first drawn rows (goal <= 2 frames)\n",
                kEntries, median(frames), *std::max_element(frames.begin(), frames.end()),
                median(times));
}
BENCHMARK(BM_RevealOfTheLastPlayedRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv) {
    qputenv("KESTRO_LAN_DISCOVERY", "off");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Rig made;
        rig = &made;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
