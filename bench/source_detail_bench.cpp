// The title page in the app's window over the fake Jellyfin server:
// - a season of 30 episodes chosen: from the fake's last answer (the season's episodes, held
//   until the clock starts) to the first swapped frame that shows the cards, in both layouts,
//   with the longest turn of the UI thread meanwhile (goals: at most 50 ms, no turn over 16 ms);
// - the ambient backdrop's blur of a 1920 × 1080 picture, decoded at 256 (and 512 on a pixel
//   ratio of 2) on the blur pool, and what a new URL costs the UI thread until its blur shows
//   (goal: at most 5 ms);
// - a Page Down in a landscape grid of 300 episodes: the frames swapped from the key to the
//   first frame that shows the card ten on focused (goal: at most 2).

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/localization/locale_settings.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/detail/source_detail_fixture.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/cinema_ambient_backdrop.h"
#include "router/route_pages.h"
#include "router/route_table.h"
#include "support/app_view_fixture.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;
using namespace std::chrono_literals;

// The app's window showing the series "show" of a DetailLibrary on the fake.
class TitleScene {
public:
    explicit TitleScene(const test::DetailLibrary& library) {
        LocaleSettings::instance().setLocale(AppLocale::en);
        attachBuiltPages(app.router());
        app.container().provide(routerProvider, test::unowned(app.router()));
        server.addItems(library.items());
        manager->adapters["src-1"] =
            std::make_shared<JellyfinAdapter>(test::mediaServerSource(server), std::nullopt);
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(manager));
    }
    // Opens the title at this window size; false when it did not load its first season.
    bool open(int width, int height) {
        app.window().resize(width, height);
        app.router().push(sourceDetailLocation(QStringLiteral("src-1"), QStringLiteral("show")));
        return test::processEventsUntil([&] { return episodeCount() == 10; }, 20s);
    }
    QQuickItem* find(const QString& name) {
        return test::findVisualItem(app.window().contentItem(), name);
    }
    QObject* viewModel() {
        QQuickItem* page = find(QStringLiteral("sourceDetailPage"));
        QQuickItem* layout = page ? page->property("layoutItem").value<QQuickItem*>() : nullptr;
        return layout ? layout->property("vm").value<QObject*>() : nullptr;
    }
    int episodeCount() {
        for (const char* name : {"detailList", "detailGrid"})
            if (QQuickItem* view = find(QString::fromLatin1(name)))
                return view->property("count").toInt();
        return -1;
    }
    // Chooses a season and waits until its cards stand.
    bool select(const QString& seasonId, int episodes) {
        QMetaObject::invokeMethod(viewModel(), "selectSeason", Q_ARG(QString, seasonId));
        return test::processEventsUntil([&] { return episodeCount() == episodes; }, 20s);
    }
    std::size_t episodeReads() const { return server.journalOf("/Shows/show/Episodes").size(); }

    test::FakeMediaServer server{test::MediaServerKind::Jellyfin};
    std::shared_ptr<test::AdapterMapSourceManager> manager =
        std::make_shared<test::AdapterMapSourceManager>();
    test::AppViewFixture app;
};

// Runs the event loop until `done` holds on a turn of the loop, then until the next swapped
// frame; answers the milliseconds from the start and the longest single turn meanwhile, or none
// after `limit`.
struct Drawn {
    double ms = 0;
    double longestTurnMs = 0;
    int frames = 0;
};
std::optional<Drawn> untilDrawn(QQuickWindow& window, const std::function<bool()>& done,
                                std::chrono::milliseconds limit = 10s) {
    QEventLoop loop;
    QElapsedTimer whole;
    QElapsedTimer turn;
    Drawn drawn;
    bool met = false;
    bool finished = false;
    // A zero timer fires once a turn of the loop: the gap between two is the longest the UI
    // thread was busy with one thing.
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        drawn.longestTurnMs = std::max(drawn.longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
        turn.restart();
        if (!met && done()) {
            met = true;
            window.update();
        }
    });
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        ++drawn.frames;
        if (met) {
            drawn.ms = double(whole.nsecsElapsed()) / 1e6;
            finished = true;
            loop.quit();
        }
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    whole.start();
    turn.start();
    turns.start();
    loop.exec();
    if (!finished)
        return std::nullopt;
    return drawn;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

void BM_SeasonOfThirtyFromLastAnswerToDrawnPage(benchmark::State& state) {
    const bool landscape = state.range(0) == 1;
    test::DetailLibrary library;
    library.seasonTwoCount = 30;
    TitleScene scene(library);
    if (!(landscape ? scene.open(1280, 720) : scene.open(480, 800))) {
        state.SkipWithError("the title did not load");
        return;
    }
    std::vector<double> times;
    double longestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The season's episodes are the page's last answer: held until the clock starts.
        scene.server.fault("GET", "/Shows/show/Episodes", {.hold = true, .times = 1});
        const std::size_t reads = scene.episodeReads();
        QMetaObject::invokeMethod(scene.viewModel(), "selectSeason", Q_ARG(QString, "s2"));
        if (!test::processEventsUntil([&] { return scene.episodeReads() > reads; }, 20s)) {
            state.SkipWithError("the season was not asked for");
            return;
        }
        state.ResumeTiming();
        scene.server.releaseHeld();
        const std::optional<Drawn> drawn = untilDrawn(scene.app.window(), [&] {
            return scene.episodeCount() == 30 && scene.find(QStringLiteral("episodeCard0"));
        });
        state.PauseTiming();
        if (!drawn) {
            state.SkipWithError("the season's cards were never drawn");
            return;
        }
        state.SetIterationTime(drawn->ms / 1e3);
        times.push_back(drawn->ms);
        longestTurn = std::max(longestTurn, drawn->longestTurnMs);
        scene.server.clearFaults();
        if (!scene.select(QStringLiteral("s1a"), 10)) {
            state.SkipWithError("the first season did not come back");
            return;
        }
        test::processEventsFor(300ms);
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["max_ms"] = percentile(times, 1.0);
    state.counters["longest_ui_turn_ms"] = longestTurn;
}
BENCHMARK(BM_SeasonOfThirtyFromLastAnswerToDrawnPage)
    ->ArgName("landscape")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A 1920 × 1080 picture with detail at every scale, so the decoder and the blur do real work.
QString writePicture(const QString& path, int seed) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 180, 60));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 13 + seed) % 360, 150, 40 + i % 200));
        painter.drawEllipse(QPoint((i * 211 + seed) % 1920, (i * 97) % 1080), 10 + i % 90, 8 + i % 60);
    }
    painter.end();
    image.save(path, "JPG", 90);
    return path;
}

void BM_AmbientBlurOfOnePicture(benchmark::State& state) {
    test::TempDir temp;
    const QString file = writePicture(temp.filePath(QStringLiteral("backdrop.jpg")), 1);
    const int decodeWidth = ambientDecodeWidth(double(state.range(0)));
    const double sigma = ambientBlurSigma(QSizeF(1920, 1080), CinemaAmbientIntensity::hero, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(ambientBlurredImage(file, decodeWidth, sigma, 1920));
    state.counters["decode_width"] = decodeWidth;
    state.counters["sigma"] = sigma;
}
BENCHMARK(BM_AmbientBlurOfOnePicture)->ArgName("ratio")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AmbientBackdropNewUrlOnTheUiThread(benchmark::State& state) {
    constexpr int kUrls = 20;
    test::TempDir temp;
    std::vector<QString> urls;
    for (int i = 0; i < kUrls; ++i)
        urls.push_back(QStringLiteral("file://") +
                       writePicture(temp.filePath(QStringLiteral("b%1.jpg").arg(i)), i));
    QQuickWindow window;
    window.resize(1280, 720);
    BlurredBackdrop backdrop(window.contentItem());
    backdrop.setSize(QSizeF(1280, 720));
    backdrop.setScreenWidth(1280);
    backdrop.setSigma(ambientBlurSigma(QSizeF(1280, 720), CinemaAmbientIntensity::page, false));
    window.show();
    bench::waitForFrame(window);
    std::vector<double> uiCpu;
    std::vector<double> wall;
    std::size_t next = 0;
    for (auto _ : state) {
        const double cpuBefore = bench::threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        backdrop.setUrl(urls[next++ % urls.size()]);
        const bool ready = test::processEventsUntil([&] { return backdrop.ready(); }, 10s);
        bench::waitForFrame(window);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        uiCpu.push_back(bench::threadCpuMs() - cpuBefore);
        state.SetIterationTime(wall.back() / 1e3);
        if (!ready) {
            state.SkipWithError("the blur never came");
            return;
        }
    }
    state.counters["ui_cpu_p50_ms"] = percentile(uiCpu, 0.5);
    state.counters["ui_cpu_max_ms"] = percentile(uiCpu, 1.0);
    state.counters["to_shown_p50_ms"] = percentile(wall, 0.5);
}
BENCHMARK(BM_AmbientBackdropNewUrlOnTheUiThread)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PageDownInAGridOfThreeHundred(benchmark::State& state) {
    test::DetailLibrary library;
    library.seasonTwoCount = 300;
    TitleScene scene(library);
    if (!scene.open(1280, 720) || !scene.select(QStringLiteral("s2"), 300)) {
        state.SkipWithError("the season did not load");
        return;
    }
    QQuickItem* start = nullptr;
    test::processEventsUntil([&] { return (start = scene.find(QStringLiteral("episodeCard5"))); });
    if (!start) {
        state.SkipWithError("no card to start from");
        return;
    }
    start->forceActiveFocus();
    test::processEventsFor(500ms);
    std::vector<double> frames;
    std::vector<double> times;
    int from = 5;
    for (auto _ : state) {
        const QString target = QStringLiteral("episodeCard%1").arg(from + 10);
        QTest::keyPress(&scene.app.window(), Qt::Key_PageDown);
        const std::optional<Drawn> drawn = untilDrawn(scene.app.window(), [&] {
            QQuickItem* card = scene.find(target);
            return card && card->hasActiveFocus();
        });
        QTest::keyRelease(&scene.app.window(), Qt::Key_PageDown);
        if (!drawn) {
            state.SkipWithError("the card ten on never took the focus");
            return;
        }
        state.SetIterationTime(drawn->ms / 1e3);
        frames.push_back(drawn->frames);
        times.push_back(drawn->ms);
        from += 10;
        state.PauseTiming();
        // The jump's scroll and label settle before the next key.
        test::processEventsFor(1200ms);
        state.ResumeTiming();
    }
    state.counters["frames_p50"] = percentile(frames, 0.5);
    state.counters["frames_max"] = percentile(frames, 1.0);
    state.counters["ms_p50"] = percentile(times, 0.5);
}
BENCHMARK(BM_PageDownInAGridOfThreeHundred)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
