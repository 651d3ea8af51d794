// The live page's steady monitor tick, as its 1 s timer runs it: the page model over a
// scripted player session on a line that plays, with the failover controller judging it, its
// timers on a scripted clock. Goal: at most 0.1 ms per tick, and no `changed` from a tick that
// changes nothing. The yardstick in the same run is the bare step of the scripted timers with a
// repeating timer that does nothing, which each measured tick includes.

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "domain/live/failover/line_health_registry.h"
#include "presentation/pages/live/live_player_page_model.h"
#include "presentation/pages/player/scripted_player_session.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/async/repeating_timer.h"

namespace {

using namespace kestro;
using namespace std::chrono_literals;

struct LivePageScene {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    test::ScriptedPlayerSession session;
    test::TempDir temp;
    std::unique_ptr<PreferencesStore> prefs =
        test::runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    const std::chrono::microseconds origin = clock.monotonic();
    LineHealthRegistry health{[this] { return LiveDuration(clock.monotonic() - origin); }};
    std::unique_ptr<LivePlayerPageModel> page = std::make_unique<LivePlayerPageModel>();

    LivePageScene() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        LivePlayerPageServices services;
        services.session = &session;
        services.preferences = prefs.get();
        services.health = &health;
        services.timers = timers.starter();
        services.wallClock = [this] { return clock.now(); };
        page->setServices(std::move(services));
        std::vector<LiveChannel> channels;
        for (int i = 0; i < 3; ++i) {
            LiveChannel channel{
                QStringLiteral("Channel %1").arg(i), QStringLiteral("News"), {}, std::nullopt};
            for (int line = 0; line < 3; ++line)
                channel.sources.push_back(
                    LiveSource{QStringLiteral("http://127.0.0.1:9/%1/%2.ts").arg(i).arg(line)});
            channels.push_back(std::move(channel));
        }
        page->setChannelGroupList(
            makeLiveChannelGroupList({LiveChannelGroup{QStringLiteral("News"), channels}}));
        page->setSourceId(QStringLiteral("bench"));
        page->start();
        settle();
        // The line starts and plays: buffering, then playing at its first frame.
        session.playerState.isBuffering = true;
        emit session.bufferingChanges(true);
        session.publish(session.playerState);
        session.playerState.isBuffering = false;
        session.playerState.isPlaying = true;
        session.playerState.currentMediaUrl = session.opens.back().url;
        emit session.bufferingChanges(false);
        session.publish(session.playerState);
        settle();
        // A minute and more of steady play: the controls hid, the line is judged stable.
        for (int i = 0; i < 70; ++i) {
            timers.advance(1s);
            settle();
        }
    }
    ~LivePageScene() {
        page.reset();
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            test::runTask(prefs->settle());
        }
    }
};

void BM_LivePageMonitorTick(benchmark::State& state) {
    LivePageScene scene;
    if (scene.session.opens.size() != 1 || !scene.page->controller() ||
        scene.page->controller()->hud().phase != AttemptPhase::playing) {
        state.SkipWithError("the set-up did not reach a line that plays");
        return;
    }
    long long changes = 0;
    QObject::connect(scene.page.get(), &LivePlayerPageModel::changed, [&] { ++changes; });
    for (auto _ : state) {
        scene.timers.advance(1s);
        QCoreApplication::processEvents();
    }
    state.counters["changed_per_tick"] = double(changes) / double(state.iterations());
    state.counters["opens"] = double(scene.session.opens.size());
}
BENCHMARK(BM_LivePageMonitorTick)->Unit(benchmark::kMicrosecond);

// The yardstick: one step of the same scripted timers with a repeating timer that does nothing.
void BM_ScriptedTimerStepAlone(benchmark::State& state) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    RepeatingTimer timer;
    long long fired = 0;
    timer.start(timers.starter(), 1s, [&] { ++fired; });
    for (auto _ : state) {
        timers.advance(1s);
        QCoreApplication::processEvents();
    }
    state.counters["fired_per_step"] = double(fired) / double(state.iterations());
}
BENCHMARK(BM_ScriptedTimerStepAlone)->Unit(benchmark::kMicrosecond);

} // namespace
