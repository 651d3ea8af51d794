// The settings page in the tests' app window over the app's real registry (a preferences file,
// a library file, the vault over the keystore plug-in, the comment servers): the time from the
// push to the first swapped frame with its last row made, against a bare page of 19 rows of two
// Texts pushed the same way in the same run (goal: at most 3 times the bare page); and the log
// viewer over 500 log lines, from its opening to the first frame showing them, against a bare
// Text holding the same text (goal: at most 2 times the bare Text), and qt6-base's licence text
// in its dialog against the same (the same goal); and the storage row's
// measure and clear of 20,000 cached thumbnails against a bare std::filesystem walk and removal
// of the same files (goal: at most 1.5 times the walk), with the longest gap between two turns
// of the UI loop meanwhile (goal: at most a tenth of the walk).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <functional>
#include <vector>

#include "await_task.h"
#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/pages/settings/cache_settings_tile_model.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "presentation/providers/app_providers.h"
#include "router/route_pages.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;
using bench::await;

// The bare page: the settings page's 19 rows as two Texts each, in the same scrolling column.
const QByteArray kBareRowsPage = R"(
import QtQuick
import Kestro
Rectangle {
    objectName: "bareRows"
    property AppRoute route: null
    color: Theme.background
    Flickable {
        anchors.fill: parent
        contentHeight: rows.height
        Column {
            id: rows
            width: parent.width
            spacing: 8
            Repeater {
                model: 19
                Column {
                    objectName: "bareRow" + index
                    required property int index
                    width: rows.width
                    Text { text: "Row " + index; color: Theme.textPrimary; font.pixelSize: 16 }
                    Text { text: "Subtitle " + index; color: Theme.textSecondary; font.pixelSize: 13 }
                }
            }
        }
    }
}
)";

// The yardstick of the log viewer and the licence text: the text in one plain Text of the
// dialog's width and font.
const QByteArray kBareTextPage = R"(
import QtQuick
import Kestro
Rectangle {
    objectName: "bareText"
    property AppRoute route: null
    property string logText
    property int textWidth: 552
    property int fontSize: 11
    color: Theme.background
    Text {
        objectName: "bareTextBody"
        x: 24
        width: parent.textWidth
        wrapMode: Text.Wrap
        font.family: "monospace"
        font.pixelSize: parent.fontSize
        color: Theme.textPrimary
        text: parent.logText
    }
}
)";

struct SettingsWindow {
    // The app's own name first, so that its folders are the app's below the temporary homes.
    bool named = [] {
        QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
        return true;
    }();
    test::TempDir temp;
    test::XdgEnvGuard xdg{temp.path()};
    test::AppViewFixture app;
    test::MediaServerFormRegistry parts{temp, app.container()};

    SettingsWindow() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ProviderContainer& c = app.container();
        c.provide(routerProvider, test::unowned(app.router()));
        c.provide(sharedPreferencesProvider,
                  std::shared_ptr<PreferencesStore>(
                      await(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))))));
        attachBuiltPages(app.router());
        await(c.read(credentialVaultProvider).open().wait());
        installDanmaku(c);
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Pushes a page and times it to the first frame that shows `lastItem` (with its text, when
// asked); pops it and waits until it is deleted, so that its teardown is no part of the next
// push.
std::optional<double> timeToFirstFrame(test::AppViewFixture& app, const std::function<void()>& push,
                                       const QString& pageName, const QString& lastItem,
                                       bool withText = false) {
    QElapsedTimer clock;
    clock.start();
    push();
    const bool shown = bench::turnUntil([&] {
        QQuickItem* last = test::findVisualItem(app.window().contentItem(), lastItem);
        return last && last->isVisible() &&
               (!withText || !last->property("text").toString().isEmpty());
    });
    bench::waitForFrame(app.window());
    const double ms = clock.nsecsElapsed() / 1e6;
    QPointer<QQuickItem> page = test::findVisualItem(app.window().contentItem(), pageName);
    app.router().pop();
    bench::turnUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    });
    if (!shown)
        return std::nullopt;
    return ms;
}

// A dialog timed the same way, to the first frame that shows `body` with its text.
std::optional<double> timeModalToFirstFrame(test::AppViewFixture& app, const RouteComponent& dialog,
                                            const QString& dialogName, const QString& body) {
    return timeToFirstFrame(
        app, [&] { app.router().openModal(dialog); }, dialogName, body, true);
}

void BM_SettingsPageFirstFrame(benchmark::State& state) {
    SettingsWindow window;
    test::AppViewFixture& app = window.app;
    const QUrl bare = app.writeQml(QStringLiteral("BareRows.qml"), kBareRowsPage);
    std::vector<double> settings;
    std::vector<double> yardstick;
    for (auto _ : state) {
        const std::optional<double> page = timeToFirstFrame(
            app, [&] { app.router().goToSettings(); }, QStringLiteral("settingsPage"),
            QStringLiteral("settingsPrivacy"));
        const std::optional<double> rows = timeToFirstFrame(
            app, [&] { app.router().pushPage(RouteComponent{bare, {}, {}}); },
            QStringLiteral("bareRows"), QStringLiteral("bareRow18"));
        if (!page || !rows) {
            state.SkipWithError("a page never showed its last row");
            break;
        }
        settings.push_back(*page);
        yardstick.push_back(*rows);
        state.SetIterationTime(*page / 1e3);
    }
    state.counters["settings_p50_ms"] = median(settings);
    state.counters["bare_rows_p50_ms"] = median(yardstick);
    state.counters["ratio"] = median(yardstick) > 0 ? median(settings) / median(yardstick) : 0;
}
BENCHMARK(BM_SettingsPageFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kLogLines = 600;

void BM_LogViewerFirstFrame(benchmark::State& state) {
    SettingsWindow window;
    test::AppViewFixture& app = window.app;
    FileLogService& log = fileLog();
    await(log.initialize());
    for (int i = 0; i < kLogLines; ++i)
        log.info(QStringLiteral("SettingsBench"),
                 QStringLiteral("line %1: a player event with a few words of detail").arg(i));
    await(log.flush());
    const QString text = await(log.readRecentLogs());
    const QUrl bare = app.writeQml(QStringLiteral("BareText.qml"), kBareTextPage);
    std::vector<double> viewer;
    std::vector<double> yardstick;
    for (auto _ : state) {
        const std::optional<double> opened = timeModalToFirstFrame(
            app, RouteComponent::ofType(QStringLiteral("LogViewerDialog")),
            QStringLiteral("logViewerDialog"), QStringLiteral("logViewerText"));
        const std::optional<double> plain = timeToFirstFrame(
            app,
            [&] {
                app.router().pushPage(
                    RouteComponent{bare, {}, {{QStringLiteral("logText"), text}}});
            },
            QStringLiteral("bareText"), QStringLiteral("bareTextBody"));
        if (!opened || !plain) {
            state.SkipWithError("the viewer or the bare text never showed");
            break;
        }
        viewer.push_back(*opened);
        yardstick.push_back(*plain);
        state.SetIterationTime(*opened / 1e3);
    }
    state.counters["lines"] = double(text.count(QLatin1Char('\n')));
    state.counters["viewer_p50_ms"] = median(viewer);
    state.counters["bare_text_p50_ms"] = median(yardstick);
    state.counters["ratio"] = median(yardstick) > 0 ? median(viewer) / median(yardstick) : 0;
}
BENCHMARK(BM_LogViewerFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// qt6-base's copyright file, as the licences page shows it for the package.
constexpr const char* kQtBaseCopyright = "/usr/share/doc/libqt6core6/copyright";

void BM_LicenceTextFirstFrame(benchmark::State& state) {
    SettingsWindow window;
    test::AppViewFixture& app = window.app;
    QFile file(QString::fromLatin1(kQtBaseCopyright));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no qt6-base copyright file");
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QUrl bare = app.writeQml(QStringLiteral("BareLicence.qml"), kBareTextPage);
    // The dialog is at most 720 wide: its body is 48 narrower.
    const int width = 720 - 48;
    std::vector<double> dialog;
    std::vector<double> yardstick;
    for (auto _ : state) {
        const std::optional<double> opened = timeModalToFirstFrame(
            app,
            RouteComponent::ofType(QStringLiteral("LicenceTextDialog"),
                                   {{QStringLiteral("title"), QStringLiteral("qt6-base")},
                                    {QStringLiteral("text"), text}}),
            QStringLiteral("licenceTextDialog"), QStringLiteral("licenceText"));
        const std::optional<double> plain = timeToFirstFrame(
            app,
            [&] {
                app.router().pushPage(RouteComponent{bare,
                                                     {},
                                                     {{QStringLiteral("logText"), text},
                                                      {QStringLiteral("textWidth"), width},
                                                      {QStringLiteral("fontSize"), 12}}});
            },
            QStringLiteral("bareText"), QStringLiteral("bareTextBody"));
        if (!opened || !plain) {
            state.SkipWithError("the licence or the bare text never showed");
            break;
        }
        dialog.push_back(*opened);
        yardstick.push_back(*plain);
        state.SetIterationTime(*opened / 1e3);
    }
    state.counters["bytes"] = double(text.toUtf8().size());
    state.counters["dialog_p50_ms"] = median(dialog);
    state.counters["bare_text_p50_ms"] = median(yardstick);
    state.counters["ratio"] = median(yardstick) > 0 ? median(dialog) / median(yardstick) : 0;
}
BENCHMARK(BM_LicenceTextFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kCachedFiles = 20'000;

// Fills the folder with the cached files, 2 KB each.
bool fillFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray bytes(2048, 'j');
    for (int i = 0; i < kCachedFiles; ++i) {
        QFile file(QStringLiteral("%1/thumb_%2.jpg").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The yardstick: the folder's size by a walk, then each file removed.
std::uintmax_t walkAndRemove(const std::filesystem::path& folder) {
    std::uintmax_t total = 0;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            total += entry.file_size();
            files.push_back(entry.path());
        }
    }
    for (const auto& file : files)
        std::filesystem::remove(file);
    return total;
}

void BM_CacheMeasureAndClear(benchmark::State& state) {
    SettingsWindow window;
    ProviderContainer& c = window.app.container();
    const QString folder = window.xdg.appCacheDir() + QStringLiteral("/thumbnails");
    ThumbnailService& thumbnails = c.read(thumbnailServiceProvider);
    // The service makes its folders when it is first read; the clear needs them known.
    bench::turnUntil([&] { return QDir(folder).exists(); });
    bench::turnUntil([] { return false; }, std::chrono::milliseconds(200));
    std::vector<double> clears;
    std::vector<double> walks;
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!fillFolder(folder)) {
            state.SkipWithError("could not fill the folder");
            break;
        }
        state.ResumeTiming();
        // The UI loop turns on a zero timer; the gap is the longest time between two turns.
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        double gap = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            gap = std::max(gap, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        QElapsedTimer clock;
        clock.start();
        turns.start();
        await(thumbnails.measureCacheSize());
        await(clearThumbnailCaches(c));
        const double cleared = clock.nsecsElapsed() / 1e6;
        turns.stop();
        if (!QDir(folder).isEmpty(QDir::Files)) {
            state.SkipWithError("the clear left files");
            break;
        }
        state.PauseTiming();
        if (!fillFolder(folder)) {
            state.SkipWithError("could not fill the folder");
            break;
        }
        state.ResumeTiming();
        clock.restart();
        benchmark::DoNotOptimize(walkAndRemove(folder.toStdString()));
        walks.push_back(clock.nsecsElapsed() / 1e6);
        clears.push_back(cleared);
        longestGap = std::max(longestGap, gap);
        state.SetIterationTime(cleared / 1e3);
    }
    const double walk = median(walks);
    state.counters["files"] = kCachedFiles;
    state.counters["clear_p50_ms"] = median(clears);
    state.counters["walk_p50_ms"] = walk;
    state.counters["ratio"] = walk > 0 ? median(clears) / walk : 0;
    state.counters["longest_ui_gap_ms"] = longestGap;
    state.counters["gap_to_walk"] = walk > 0 ? longestGap / walk : 0;
}
BENCHMARK(BM_CacheMeasureAndClear)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
