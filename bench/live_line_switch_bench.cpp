// The live page's switch away from a line that drops, in the tests' app window over the real
// engine: channel "Two" plays line 1, an MPEG-TS clip that a LiveLineProxy on loopback sends at
// its bitrate, while line 2 is the same clip from a loopback server. Timed, each round on a fresh
// page and fresh line addresses:
// - the cut: from the proxy dropping line 1 to line 2's first frame (the controller's `first`);
// - the yardstick, a direct tune of line 2: line 2 picked in the switcher while line 1 plays,
//   from its tune (after the pick's debounce) to its first frame.
// Goal: cut <= 1 s (the reopen wait) + 2 x the direct tune, from the medians of the rounds.
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/localization/locale_settings.h"
#include "engine_bench_main.h"
#include "presentation/pages/live/live_player_page_model.h"
#include "router/app_router.h"
#include "support/app_log_tail.h"
#include "support/app_player_session.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/live_line_proxy.h"
#include "support/loopback_http_server.h"
#include "support/qml_window_fixture.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;
using bench::turnUntil;
using namespace std::chrono_literals;

double medianOfRounds(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class SwitchRig {
public:
    SwitchRig() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        const QString clip =
            test::ClipMaker(app.temp().path())
                .make(test::ClipSpec{.duration = 60s, .container = test::ClipContainer::Ts},
                      QStringLiteral("live.ts"));
        QFile file(clip);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        server.route("GET", "/good.ts",
                     test::HttpReply{.body = bytes.toStdString(), .contentType = "video/mp2t"});
        proxy = std::make_unique<test::LiveLineProxy>(bytes, 60s);
        app.window().requestActivate();
        turnUntil([&] { return app.window().isActive(); }, 5s);
    }

    // A fresh page on channel "Two", its lines new to the health registry; answers it once
    // line 1 shows its first frame, or nullptr.
    LivePlayerPageModel* openRound(int round) {
        proxy->play();
        const QString suffix = QStringLiteral("?round=%1").arg(round);
        LiveChannel two{QStringLiteral("Two"),
                        QStringLiteral("News"),
                        {LiveSource{proxy->url() + suffix},
                         LiveSource{server.baseUrl() + QStringLiteral("/good.ts") + suffix}},
                        std::nullopt};
        app.router().goToLivePlayer(
            makeLiveChannelGroupList({LiveChannelGroup{QStringLiteral("News"), {two}}}),
            std::nullopt, std::nullopt, std::nullopt, QStringLiteral("bench"));
        turnUntil([&] {
            QQuickItem* item =
                test::findVisualItem(app.window().contentItem(), QStringLiteral("livePlayerPage"));
            page = item ? item->findChild<LivePlayerPageModel*>() : nullptr;
            return !page.isNull() && page->controller() != nullptr;
        });
        return page && playsLine(0, 30s) ? page.data() : nullptr;
    }
    // Waits until the controller has seen line `index`'s first frame.
    bool playsLine(int index, std::chrono::milliseconds limit) {
        return turnUntil(
            [&] {
                if (!page)
                    return false;
                const LiveHudSnapshot hud = page->controller()->hud();
                return hud.lineIndex == index && hud.phase == AttemptPhase::playing;
            },
            limit);
    }
    void closeRound() {
        if (page)
            app.router().popRouteAndAbove(app.router().currentRoute());
        turnUntil([&] { return page.isNull(); }, 5s);
    }

    test::AppLogTail log;
    test::AppViewFixture app;
    test::AppPlayerSession player{app};
    QByteArray bytes;
    test::LoopbackHttpServer server;
    std::unique_ptr<test::LiveLineProxy> proxy;
    QPointer<LivePlayerPageModel> page;
};

SwitchRig* rig = nullptr;

struct SwitchFigures {
    std::vector<double> cutMs;
    std::vector<double> directMs;
    int firstLines = 0;
    // The controller's lines of the last cut, where the time went.
    QStringList lastCutLog;
};
SwitchFigures figures;

void BM_CutToLineTwoFirstFrame(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        ++round;
        LivePlayerPageModel* page = rig->openRound(round);
        if (!page) {
            state.SkipWithError("line 1 never showed its first frame");
            return;
        }
        // The cut: the proxy drops line 1 at once and keeps dropping it.
        rig->log.skip();
        QElapsedTimer cut;
        cut.start();
        rig->proxy->cutAfter(0);
        if (!rig->playsLine(1, 30s)) {
            state.SkipWithError("line 2 never showed its first frame after the cut");
            return;
        }
        const double cutMs = double(cut.nsecsElapsed()) / 1e6;
        figures.firstLines +=
            int(rig->log.lines(QStringLiteral("first  ch=\"Two\" line=2/2")).size());
        figures.lastCutLog = rig->log.lines(QStringLiteral("LiveLine"));

        // Back to line 1 by hand, then the direct tune of line 2.
        rig->proxy->play();
        page->selectSourceKeepMenu(0);
        if (!rig->playsLine(0, 30s)) {
            state.SkipWithError("line 1 did not come back");
            return;
        }
        // Timed from the tune itself, once the switcher's pick has waited out its debounce.
        page->selectSourceKeepMenu(1);
        if (!bench::turnUntil([&] { return page->controller()->hud().lineIndex == 1; })) {
            state.SkipWithError("the pick of line 2 never tuned");
            return;
        }
        QElapsedTimer direct;
        direct.start();
        if (!rig->playsLine(1, 30s)) {
            state.SkipWithError("the direct tune of line 2 showed no first frame");
            return;
        }
        const double directMs = double(direct.nsecsElapsed()) / 1e6;
        rig->closeRound();
        figures.cutMs.push_back(cutMs);
        figures.directMs.push_back(directMs);
        state.SetIterationTime(cutMs / 1e3);
    }
    const double cutMs = medianOfRounds(figures.cutMs);
    const double directMs = medianOfRounds(figures.directMs);
    const double goalMs = 1000 + 2 * directMs;
    state.counters["cut_to_first_ms"] = cutMs;
    state.counters["direct_tune_ms"] = directMs;
    state.counters["goal_ms"] = goalMs;
    std::printf(
        "cut of line 1 to line 2's first frame: median %.0f ms over %zu rounds (min %.0f, "
        "max %.0f); direct tune of line 2: median %.0f ms (min %.0f, max %.0f); goal <= 1000 "
        "+ 2 x %.0f = %.0f ms: %s; line 2's `first` logged %d times\n",
        cutMs, figures.cutMs.size(), *std::min_element(figures.cutMs.begin(), figures.cutMs.end()),
        *std::max_element(figures.cutMs.begin(), figures.cutMs.end()), directMs,
        *std::min_element(figures.directMs.begin(), figures.directMs.end()),
        *std::max_element(figures.directMs.begin(), figures.directMs.end()), directMs, goalMs,
        cutMs <= goalMs ? "met" : "MISSED", figures.firstLines);
    std::printf("the last cut, as the controller logged it:\n%s\n",
                qPrintable(figures.lastCutLog.join(QLatin1Char('\n'))));
}
BENCHMARK(BM_CutToLineTwoFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return kestro::bench::runEngineBenchmarks(argc, argv, [] {
        SwitchRig shared;
        rig = &shared;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    });
}
