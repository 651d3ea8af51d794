#pragma once

#include <QStringList>

#include "domain/playback/run/playback_run.h"
#include "presentation/pages/player/scripted_player_session.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"

namespace kestro::test {

// A media server that records the stop reports it is given, answers a scripted progress and
// has no playback route.
class StopRecordingServer : public UnscriptedMediaServerAdapter {
public:
    std::vector<std::optional<std::chrono::microseconds>> stops;
    std::optional<PlaybackProgress> progress;
    int handleLookups = 0;
    // When set, the next handle lookup waits for it.
    std::optional<SharedFuture<void>> heldHandle;

    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem) override {
        ++handleLookups;
        if (heldHandle)
            co_await *std::exchange(heldHandle, std::nullopt);
        throw std::runtime_error("no playback route");
    }

    QCoro::Task<> reportPlaybackStart(MediaItem, std::optional<PlaybackSession>,
                                      std::chrono::microseconds, bool) override {
        co_return;
    }
    QCoro::Task<> reportPlaybackStop(MediaItem, std::optional<std::chrono::microseconds> position,
                                     std::optional<PlaybackSession>) override {
        stops.push_back(position);
        co_return;
    }
    bool positionlessStopIsExact() const override { return false; }
    QCoro::Task<std::optional<PlaybackProgress>> getProgress(MediaItem) override {
        co_return progress;
    }
    QCoro::Task<bool> syncProgress(MediaItem, std::chrono::microseconds,
                                   std::optional<std::chrono::microseconds>,
                                   std::optional<PlaybackSession>, bool) override {
        co_return true;
    }
    QCoro::Task<bool> pushRecordedProgress(QString, Timestamp, std::chrono::microseconds) override {
        co_return true;
    }
};

// A screen that notes the snack bars it was asked for, and in `calls` the markers it was
// handed and the ends it was told of.
class NotingRunView : public PlaybackRunView {
public:
    QStringList snackBars;
    QStringList calls;

    void runChanged() override {}
    void showSnackBar(const QString& text) override { snackBars << text; }
    void hideSnackBar() override {}
    void showFloatingSnackBar(const QString& text, std::chrono::milliseconds duration) override {
        snackBars << text + QStringLiteral(" (%1 ms)").arg(duration.count());
    }
    void showPlayerError(const std::optional<QString>& error,
                         const std::optional<UnsupportedVideo>&) override {
        snackBars << QStringLiteral("error: ") + error.value_or(QString());
    }
    void restoreFocus() override {}
    void applyMarkersFromHandle(const PlaybackHandle&) override { calls << QStringLiteral("markers"); }
    void mediaEnded() override { calls << QStringLiteral("ended"); }
};

// A run of one server item, started and holding the session's player, with no window.
struct ScriptedRun {
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScriptedPlayerSession session;
    SourceMapSourceManager sources;
    std::shared_ptr<StopRecordingServer> server = std::make_shared<StopRecordingServer>();
    std::vector<HistoryPlayback> historyWrites;
    // What the local history holds for the item.
    std::optional<HistoryItem> historyEntry;
    PlaybackRunServices services;
    NotingRunView view;
    // What the run asked of the screen's side of the open.
    NotingRunView& opener = view;
    std::unique_ptr<PlaybackRun> run;

    // `withSource`: the item is the server's "/films/m.mkv" of source "s1"; else a bare URL.
    void start(bool withSource = true) {
        sources.adapters[QStringLiteral("s1")] = server;
        services.session = &session;
        services.sources = &sources;
        services.timers = timers.starter();
        services.history = PlaybackHistoryAccess{
            [this](HistoryPlayback playback) -> QCoro::Task<> {
                historyWrites.push_back(std::move(playback));
                co_return;
            },
            [this](QString, QString) -> QCoro::Task<std::optional<HistoryItem>> { co_return historyEntry; }};
        run = std::make_unique<PlaybackRun>(view, services);
        run->item = withSource
                        ? PlayerMediaItem(QStringLiteral("http://127.0.0.2/m.mkv"), QStringLiteral("Movie"),
                                          QStringLiteral("s1"), QStringLiteral("/films/m.mkv"), {})
                        : PlayerMediaItem(QStringLiteral("http://127.0.0.2/m.mkv"), QStringLiteral("Movie"),
                                          std::nullopt, std::nullopt, {});
        run->lease = session.acquire();
        run->open.openPhase = PlayerOpenPhase::started;
        run->resume.resumeSettled = true;
        run->report.playbackObserved = true;
    }
    void play(std::chrono::microseconds position, bool buffering = false) {
        PlayerState state = session.playerState;
        state.position = position;
        state.duration = std::chrono::seconds(600);
        state.isPlaying = true;
        state.isBuffering = buffering;
        session.publish(state);
    }
    // Lets queued coroutine steps run.
    void settle() {
        for (int i = 0; i < 6; ++i)
            runTask(QCoro::sleepFor(std::chrono::milliseconds(0)));
    }
    void tick(std::chrono::milliseconds by) {
        timers.advance(by);
        settle();
    }
};

} // namespace kestro::test
