/*
 * Drives the playback statistics overlay's model without a window or a real engine, and checks the
 * layout and row rules behind it. Scripted timers start a poll each scripted second; the poll
 * reads property texts through a reader whose engine answers from a script the test edits between
 * polls, and the model turns them into figures that the tests look at directly or as rows. Two
 * clocks are in play: scripted time moves only by advance(), while the engine's answers arrive in
 * real time, so a test advances the timers first and then runs the event loop until the poll is
 * over.
 */
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "domain/diagnostics/engine_environment.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/state/scoped_instance.h"

using namespace kestro;
using namespace std::chrono_literals;

namespace {

// Engine answers the test changes between polls; while `hold` is set a read blocks.
struct EngineScript {
    // The reader calls the engine away from the test's thread, so the script's values are changed
    // under this lock.
    QMutex mutex;
    MpvPropertyTexts values;
    bool hold = false;
    // Counts answered reads only; a read that is still held has not been counted.
    int reads = 0;

    void set(const QString& name, const QString& value) {
        QMutexLocker lock(&mutex);
        values[name] = value;
    }
};

class ScriptedEngine final : public MpvPropertyEngine {
public:
    explicit ScriptedEngine(std::shared_ptr<EngineScript> script) : script_(std::move(script)) {}
    std::optional<QString> read(const QString& name) override {
        for (;;) {
            {
                // The lock lives only in this inner block, so it is free during the sleep and
                // set() can get in while a read is held. A held read answers with the values of
                // the moment it is let go, not of the moment it was asked.
                QMutexLocker lock(&script_->mutex);
                if (!script_->hold) {
                    ++script_->reads;
                    return script_->values.value(name);
                }
            }
            QThread::msleep(2);
        }
    }
    void write(const QString&, const QString&) override {}
    void close() override {}

private:
    // Shared with the fixture, so the script stays valid for as long as the reader's engine
    // exists, even if that is longer than the test body.
    std::shared_ptr<EngineScript> script_;
};

class PlaybackStatsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }

    // An overlay whose reader runs over the script.
    std::unique_ptr<PlaybackStatsOverlayModel> overlay(
        bool withReader = true, const std::function<void(PlaybackStatsSources&)>& more = {},
        bool frameTiming = false) {
        // The order matters: frame timing and the sources are in place before start(), because
        // start() already runs a first poll without waiting for a tick.
        auto model = std::make_unique<PlaybackStatsOverlayModel>();
        model->setFrameTiming(frameTiming);
        PlaybackStatsSources sources;
        if (more)
            more(sources);
        if (withReader) {
            // The script is captured by value as a shared pointer and handed on to the engine. The
            // timer starter is the scripted one, so the reader's own timeout also runs on scripted
            // time.
            sources.startReader = [script = script, starter = timers.starter()]()
                -> QCoro::Task<std::unique_ptr<MpvPropertyReader>> {
                co_return MpvPropertyReader::startWith(std::make_unique<ScriptedEngine>(script), true,
                                                       starter);
            };
        }
        // Reads the fixture's flag at the time of the call, so a test may flip it after the model
        // has started. This and the timers are set after `more`, which therefore cannot replace
        // them.
        sources.buffering = [this] { return buffering; };
        sources.timers = timers.starter();
        model->setSources(std::move(sources));
        model->start();
        // The reader arrives asynchronously; without this wait the first tick could run before
        // there is anything to read from, and the tests that count ticks would be off by one.
        if (withReader)
            EXPECT_TRUE(test::processEventsUntil([&] { return model->hasReader(); }, 5s));
        return model;
    }

    // One tick of the poll timer, and the poll's read answered.
    void tick(PlaybackStatsOverlayModel& model) {
        // Advancing only starts the poll. The 5 s in the next line are real time, a limit for a
        // poll that hangs and not a delay.
        timers.advance(1s);
        EXPECT_TRUE(test::processEventsUntil([&] { return !model.isPolling(); }, 5s));
    }

    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    test::ScriptedClock clock;
    // Built over the clock, so it has to be declared after it.
    test::ScriptedTimers timers{clock};
    bool buffering = false;
    int published = 0;
};

QString valueOf(const PlaybackStatsOverlayModel& model, const QString& label) {
    for (const StatsRow& row : statsRowsOf(model.model()))
        if (row.label == label)
            return row.value;
    // A marker that tells a missing row from a row with an empty value.
    return QStringLiteral("<none>");
}

} // namespace

TEST_F(PlaybackStatsOverlayTest, DropRatesStartWithDashesAndRestartAfterACounterGoesDown) {
    script->set("frame-drop-count", "0");
    script->set("decoder-frame-drop-count", "0");
    auto model = overlay();
    QObject::connect(&model->modelChanges(), &NotifierBase::changed, [&] { ++published; });

    tick(*model);
    // A rate needs two readings, so the first one shows dashes although both counters were read as
    // 0.
    EXPECT_EQ(model->model().dropped, "vo \u2014  \u00b7 dec \u2014");
    script->set("frame-drop-count", "5");
    script->set("decoder-frame-drop-count", "2");
    tick(*model);
    EXPECT_EQ(model->model().dropped, "vo 5.0/s \u00b7 dec 2.0/s");
    // Only the output counter falls, from 5 to 1, yet both rates return to dashes: the pair
    // restarts together. The next second is measured from the new readings, 1 to 3 for 2.0/s and 2
    // to 2 for 0.0/s.
    script->set("frame-drop-count", "1");
    tick(*model);
    EXPECT_EQ(model->model().dropped, "vo \u2014  \u00b7 dec \u2014");
    script->set("frame-drop-count", "3");
    tick(*model);
    EXPECT_EQ(model->model().dropped, "vo 2.0/s \u00b7 dec 0.0/s");
    EXPECT_FALSE(model->model().engineStale);
}

TEST_F(PlaybackStatsOverlayTest, TheVideoOutputLatchCountsSwitchesAndIgnoresNull) {
    auto model = overlay();
    QObject::connect(&model->modelChanges(), &NotifierBase::changed, [&] { ++published; });
    // "null" and the empty name are skipped, so the model sees A, B, A. The count includes the
    // first output, which makes it 3 at the end.
    const char* outputs[] = {"A", "null", "B", "", "A"};
    for (const char* vo : outputs) {
        script->set("current-vo", vo);
        // The figure follows the publish count, so the frame rate changes between rounds even when
        // the output name is one the latch ignores.
        script->set("estimated-vf-fps", QString::number(published + 1));
        tick(*model);
    }
    EXPECT_EQ(model->model().mpvVo, "A \u00d73");
    script->set("hwdec-current", "vaapi");
    script->set("estimated-vf-fps", "25");
    tick(*model);
    EXPECT_EQ(model->model().mpvVo, "A \u00d73 \u00b7 hwdec vaapi");
    EXPECT_EQ(model->model().fps, "25.0");
}

TEST_F(PlaybackStatsOverlayTest, NetInDimsWhileBufferingOnAFrozenRate) {
    script->set("cache-speed", "125000");
    buffering = true;
    auto model = overlay();
    QObject::connect(&model->modelChanges(), &NotifierBase::changed, [&] { ++published; });
    tick(*model);
    tick(*model);
    // Two equal readings are not enough; the third freezes the rate. The figure stays visible when
    // frozen, as 125000 bytes per second or 1.0 Mbps, and a single different reading lifts the
    // state again.
    EXPECT_FALSE(model->model().inputFrozen);
    tick(*model);
    EXPECT_TRUE(model->model().inputFrozen);
    EXPECT_EQ(model->model().inputRate, "1.0 Mbps");
    script->set("cache-speed", "250000");
    tick(*model);
    EXPECT_FALSE(model->model().inputFrozen);
}

TEST_F(PlaybackStatsOverlayTest, WithoutAReaderOnlyResolutionAndADimZeroDroppedShow) {
    auto model = overlay(false);
    // The condition never holds, so this simply runs the event loop for 50 ms and lets the first
    // poll finish; there is no reader to wait for.
    test::processEventsUntil([] { return false; }, 50ms);
    const std::vector<StatsRow> rows = statsRowsOf(model->model());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (StatsRow{"Resolution", "\u2014", StatsValueStyle::plain}));
    EXPECT_EQ(rows[1], (StatsRow{"Dropped", "0", StatsValueStyle::dim}));
}

TEST_F(PlaybackStatsOverlayTest, EnvironmentExitAndFlagLinesShowCappedAndOnlyWhenNotEmpty) {
    // Each entry adds 25 units to the first 2, so the loop stops after four entries at 102 units,
    // well over the cap of 84.
    QString fonts = QStringLiteral("5:");
    for (int i = 0; fonts.size() <= 100; ++i)
        fonts += QStringLiteral(" NotoSansCJK-%1.ttc(ttc\u00d79)").arg(i);
    auto model = overlay(false, [&](PlaybackStatsSources& sources) {
        sources.abiLine = [] { return QStringLiteral("arm64-v8a \u00b7 proc arm64-v8a (64-bit)"); };
        sources.cjkFontsLine = [&] { return fonts; };
        // An empty line gives no row, where the other three sources each give one.
        sources.lastExitLine = [] { return QString(); };
        sources.remoteFlagsLine = [] { return QStringLiteral("off (no key)"); };
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPolling(); }, 5s));
    EXPECT_EQ(valueOf(*model, "ABI"), "arm64-v8a \u00b7 proc arm64-v8a (64-bit)");
    const QString shownFonts = valueOf(*model, "CJK Fonts");
    EXPECT_LE(shownFonts.size(), 84);
    EXPECT_TRUE(shownFonts.endsWith(u'\u2026')) << shownFonts.toStdString();
    EXPECT_EQ(valueOf(*model, "Last Exit"), "<none>");
    EXPECT_EQ(valueOf(*model, "Remote Flags"), "off (no key)");
}

TEST_F(PlaybackStatsOverlayTest, ASnapshotUnderHalfASecondKeepsTheTimingFiguresAndDimsThem) {
    // Captured by reference below, so the change made further down is what the next poll reads. It
    // is declared before the model and so outlives it.
    DiagnosticsSnapshot snapshot;
    snapshot.windowSeconds = 1.0;
    snapshot.frameRateHz = 59.94;
    int tokens = 0;
    auto model = overlay(false, [&](PlaybackStatsSources& sources) {
        sources.startTiming = [&] { return PlaybackDiagnostics::Token(++tokens); };
        sources.stopTiming = [](PlaybackDiagnostics::Token) {};
        sources.snapshot = [&] { return snapshot; };
    }, true);
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPolling(); }, 5s));
    // Timing is started once, by start() and not by each poll.
    EXPECT_EQ(tokens, 1);
    EXPECT_EQ(model->model().uiFrameRate, "59.9 Hz");
    EXPECT_FALSE(model->model().timingStale);

    // Under half a second the new 30 Hz is discarded: the earlier 59.9 Hz stays and is only marked
    // stale.
    snapshot.windowSeconds = 0.4;
    snapshot.frameRateHz = 30;
    tick(*model);
    EXPECT_EQ(model->model().uiFrameRate, "59.9 Hz") << "a snapshot under 0.5 s changes no figure";
    EXPECT_TRUE(model->model().timingStale);
    EXPECT_EQ(valueOf(*model, "UI Frames"), "59.9 Hz");
}

TEST_F(PlaybackStatsOverlayTest, OnThisPlatformOnlyTheRemoteFlagsRowOfTheFourShows) {
    // Installs an empty environment for the length of the test, so the rows do not depend on what
    // another test left in the shared instance.
    ScopedInstance<EngineEnvironment> environment{EngineEnvironment{}};
    ProviderContainer registry;
    PlaybackStatsOverlayModel model(&registry); // the registry's sources
    model.start();
    // This model has no scripted timers, so the wait is for the text itself and not for a tick.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !model.isPolling() && !model.model().remoteFlags.isEmpty(); }, 5s));
    EXPECT_EQ(valueOf(model, "Remote Flags"), "off (no key)");
    EXPECT_EQ(valueOf(model, "ABI"), "<none>");
    EXPECT_EQ(valueOf(model, "CJK Fonts"), "<none>");
    EXPECT_EQ(valueOf(model, "Last Exit"), "<none>");
}

TEST_F(PlaybackStatsOverlayTest, AHeldReadGoesStaleAndATimedOutReaderStaysSilent) {
    script->set("estimated-vf-fps", "25");
    auto model = overlay();
    QObject::connect(&model->modelChanges(), &NotifierBase::changed, [&] { ++published; });
    tick(*model);
    EXPECT_EQ(model->model().fps, "25.0");
    EXPECT_FALSE(model->model().engineStale);

    // From here tick() cannot be used, because it expects the poll to finish and this one hangs on
    // the engine.
    script->hold = true;
    timers.advance(1s); // the poll waits on the held read
    test::processEventsUntil([] { return false; }, 30ms);
    // The timeout counts from the poll's read: 300 ms is still in time, and the next 100 ms reach
    // the limit of 400 ms. The last good figure stays and only the stale mark changes.
    timers.advance(300ms);
    EXPECT_FALSE(model->model().engineStale);
    timers.advance(100ms); // 400 ms: the read times out
    test::processEventsUntil([&] { return model->model().engineStale; }, 2s);
    EXPECT_TRUE(model->model().engineStale);
    EXPECT_EQ(model->model().fps, "25.0");

    script->hold = false;
    script->set("estimated-vf-fps", "30");
    // The engine answers again and three more seconds pass, but the new 30 does not appear: after
    // one timeout the reader is not used again by this model.
    for (int i = 0; i < 3; ++i) {
        timers.advance(1s);
        test::processEventsUntil([] { return false; }, 20ms);
    }
    EXPECT_TRUE(model->model().engineStale);
    EXPECT_EQ(model->model().fps, "25.0");
}

TEST_F(PlaybackStatsOverlayTest, TenPollsWithNothingChangedPublishNothing) {
    script->set("estimated-vf-fps", "25");
    auto model = overlay();
    tick(*model);
    tick(*model); // the drop rates replace their first dashes
    EXPECT_FALSE(model->model().engineStale);
    // Connected only after two ticks, since the first readings and the first real drop rates do
    // publish.
    QObject::connect(&model->modelChanges(), &NotifierBase::changed, [&] { ++published; });
    const int readsBefore = script->reads;
    for (int i = 0; i < 10; ++i)
        tick(*model);
    // 150 reads are 10 polls of 15 properties, so adding or removing a polled property changes
    // this number. It also proves that the polls really ran and that the silence is not from idle
    // timers.
    EXPECT_EQ(script->reads, readsBefore + 150);
    EXPECT_EQ(published, 0);
}

TEST(PlaybackStatsLayoutTest, ColumnsFollowTheWindow) {
    // The fields are columns, rows per column and column width: 40 rows split into 2 columns of
    // 20. One column gets 1232 of the 1280 units; two get 608 each, which leaves 16 of those 1232
    // between them.
    EXPECT_EQ(statsLayoutFor(40, QSizeF(1280, 720)), (StatsLayout{2, 20, 608}));
    EXPECT_EQ(statsLayoutFor(30, QSizeF(1280, 300)).columns, 3);
    // The same 30 rows and height gave three columns above; here the narrow width allows only one.
    EXPECT_EQ(statsLayoutFor(30, QSizeF(400, 300)).columns, 1);
    EXPECT_EQ(statsLayoutFor(10, QSizeF(1280, 720)), (StatsLayout{1, 10, 1232}));
    // No row fits at all: three columns, as the width allows.
    EXPECT_EQ(statsLayoutFor(5, QSizeF(1280, 100)).columns, 3);
}

TEST(PlaybackStatsRowsTest, ExtraRowsComeFirstAndFrameTimingRowsOnlyWithTiming) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    StatsModel model;
    model.extraRows = {HudRow{"TLS", "Not applicable", false}, HudRow{"Picture", "x", true}};
    model.lastExit = "crash";
    std::vector<StatsRow> rows = statsRowsOf(model);
    // Two extra rows, then Resolution and Dropped, which show even for an empty model, then Last
    // Exit.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (StatsRow{"TLS", "Not applicable", StatsValueStyle::plain}));
    EXPECT_EQ(rows[1].style, StatsValueStyle::warn);
    EXPECT_EQ(rows[4], (StatsRow{"Last Exit", "crash", StatsValueStyle::warn}));

    model.frameTiming = true;
    model.timingStale = true;
    rows = statsRowsOf(model);
    // Timing adds four rows and puts them after Dropped, so index 4 is now UI Frames and Last Exit
    // has moved down. With no figure yet, the row shows a dimmed dash.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[4], (StatsRow{"UI Frames", "\u2014", StatsValueStyle::dim}));
}
