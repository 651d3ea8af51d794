// The live page's switch away from a line that drops, in the tests' app window over the real
// engine: channel "Two" plays line 1, an MPEG-TS clip that a LiveLineProxy on loopback sends at
// its bitrate, while line 2 is the same clip from a loopback server. Timed, each round on a fresh
// page and fresh line addresses:
// - the cut: from the proxy dropping line 1 to line 2's first frame (the controller's `first`);
// - the yardstick, a direct tune of line 2: line 2 picked in the switcher while line 1 plays,
//   from its tune (after the pick's debounce) to its first frame.
// Goal: cut <= 1 s (the reopen wait) + 2 x the direct tune, from the medians of the rounds.
// The cut is also split where its time goes: libmpv playing out the picture it held at the cut
// until it reports the end of the file (beside how much picture that was), the reopen wait, the
// reopen's own failing open, and line 2's tune.
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/localization/locale_settings.h"
#include "engine_bench_main.h"
#include "player/native/native_player.h"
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
                .make(test::ClipPlan{.duration = 60s, .container = test::ClipContainer::Ts},
                      QStringLiteral("live.ts"));
        QFile file(clip);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        server.route("GET", "/good.ts",
                     test::HttpReply{.body = bytes.toStdString(), .contentType = "video/mp2t"});
        proxy = std::make_unique<test::LiveLineProxy>(bytes, 60s);
        app.window().requestActivate();
        turnUntil([&] { return app.window().isActive(); }, 5s);
        watchTheEngine();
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
    // The moments of one cut, in ms on `clock` (-1 until seen), and the picture libmpv held.
    struct CutMoments {
        double cut = -1, fileEnd = -1, reopen = -1, reopenFailed = -1;
        double mediaAtCutMs = -1, mediaAtEndMs = -1;
    };
    // Cuts line 1 and notes where its playback stood.
    void cut() {
        moments = CutMoments{};
        moments.cut = nowMs();
        proxy->cutAfter(0);
        auto& engine = static_cast<velune::NativePlayer&>(player.notifier().player().platform());
        bool read = false;
        const double seconds = test::runTask(engine.getProperty(QStringLiteral("time-pos")))
                                   .toDouble(&read);
        moments.mediaAtCutMs = read ? seconds * 1e3 : -1;
    }
    double nowMs() const { return double(clock.nsecsElapsed()) / 1e6; }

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
    QElapsedTimer clock;
    CutMoments moments;

private:
    static void stamp(double& moment, double value) {
        if (moment < 0)
            moment = value;
    }
    // Stamps each moment of a cut once, in order, from the session's own reports.
    void watchTheEngine() {
        clock.start();
        PlayerNotifier& notifier = player.notifier();
        const auto fileEnded = [this](const PlaybackEndSignal& end) {
            if (moments.cut < 0)
                return;
            stamp(moments.fileEnd, nowMs());
            stamp(moments.mediaAtEndMs, double(end.position.count()) / 1e3);
        };
        QObject::connect(&notifier, &PlayerNotifier::ended, &app.window(), fileEnded);
        QObject::connect(&notifier, &PlayerNotifier::interrupted, &app.window(), fileEnded);
        QObject::connect(&notifier, &PlayerNotifier::changed, &app.window(), [this] {
            const PlayerState& state = player.notifier().state();
            // The reopen's open clears the completed file; its failure is an end-file error.
            if (moments.fileEnd >= 0 && !state.isCompleted)
                stamp(moments.reopen, nowMs());
            if (moments.reopen >= 0 && state.fileEndError)
                stamp(moments.reopenFailed, nowMs());
        });
    }
};

SwitchRig* rig = nullptr;

struct SwitchFigures {
    std::vector<double> cutMs;
    std::vector<double> directMs;
    int firstLines = 0;
    // Per round: the picture libmpv held at the cut; cut → libmpv's end of file, → the reopen's
    // open, → its failure, → line 2's first frame.
    std::vector<double> heldMs;
    std::array<std::vector<double>, 4> phasesMs;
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
        rig->cut();
        if (!rig->playsLine(1, 30s)) {
            state.SkipWithError("line 2 never showed its first frame after the cut");
            return;
        }
        const double firstAt = rig->nowMs();
        const SwitchRig::CutMoments& m = rig->moments;
        const double cutMs = firstAt - m.cut;
        const std::array<double, 5> at = {m.cut, m.fileEnd, m.reopen, m.reopenFailed, firstAt};
        for (size_t i = 0; i + 1 < at.size(); ++i)
            figures.phasesMs[i].push_back(at[i] >= 0 && at[i + 1] >= 0 ? at[i + 1] - at[i] : -1);
        figures.heldMs.push_back(m.mediaAtCutMs >= 0 && m.mediaAtEndMs >= 0
                                     ? m.mediaAtEndMs - m.mediaAtCutMs
                                     : -1);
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
    const auto phase = [](size_t i) { return medianOfRounds(figures.phasesMs[i]); };
    std::printf("where the cut's time goes (medians; -1: not seen): libmpv playing out the %.0f "
                "ms of picture it held at the cut until it reports the end of the file %.0f ms; "
                "the reopen wait %.0f ms; the reopen's failing open %.0f ms; line 2's tune %.0f "
                "ms\n",
                medianOfRounds(figures.heldMs), phase(0), phase(1), phase(2), phase(3));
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
