// The engine channel on a real libmpv core: reply codes from libmpv, reads through the property
// reader, observation, file events, a held load hook, the reply wait, shutdown, and glyph
// reports from libass rendering into memory.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/engine/bare_core.h"
#include "domain/engine/core_test_clients.h"
#include "domain/engine/mpv_channel.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;
using test::startTask;
using test::SoftwareRender;
using test::TestClient;

// Runs an MpvChannel against a real core that is built anew for a test. open() makes the core,
// gives the channel its address and starts collecting file events in fileEvents. Requests then go
// out through the channel, and runTask or processEventsUntil turns the UI loop until their replies
// and events arrive. Where a test must hold a load or see the raw log, it puts a TestClient with
// its own event queue on the same core. TearDown ends the core while the channel and the event
// list still exist.
class MpvChannelEngineTest : public test::TempDirTest {
protected:
    // Tests that use core or channel call this first. The ASSERT inside returns from open() alone,
    // so after a failure here the test body still runs, with fileEvents not connected.
    void open(const velune::MpvOptions& options = {{"vo", "null"}, {"ao", "null"}},
              CancellableTimerStarter timers = {}) {
        core = std::make_unique<test::BareCore>(options);
        channel = std::make_unique<MpvChannel>(std::move(timers));
        const qint64 address = core->address();
        // The second argument is the factory for a fallback backend. It stays empty because this
        // core must be found, which isAsync() then confirms.
        runTask(channel->open([address]() -> QCoro::Task<qint64> { co_return address; }, {}));
        ASSERT_TRUE(channel->isAsync());
        QObject::connect(channel.get(), &MpvChannel::fileEvent,
                         [this](const MpvFileEvent& event) { fileEvents.push_back(event); });
    }
    // core is null in a test that never called open(). A test that has already shut its core down
    // is fine too, since BareCore::shutdown() returns at once the second time.
    void TearDown() override {
        if (core)
            core->shutdown();
    }

    QString clip(const test::ClipPlan& clipSpec) const {
        return test::ClipMaker(temp.path()).make(clipSpec);
    }
    // Looks at the newest event only, so it is false before the first event and turns false again
    // when another file starts. After START_FILE(1), END_FILE(1, reason=0), endedWith(0) is true
    // and endedWith(MPV_END_FILE_REASON_ERROR) is false.
    bool endedWith(int reason) const {
        return !fileEvents.empty() && std::holds_alternative<MpvFileEnded>(fileEvents.back()) &&
               std::get<MpvFileEnded>(fileEvents.back()).reason == reason;
    }

    // For the tests that run the channel's timers on a scripted clock; they outlive the channel.
    std::optional<test::ScriptedClock> clock;
    // Built over *clock, so clock must be set first; the order of declaration also destroys it
    // after the timers.
    std::optional<test::ScriptedTimers> timers;
    std::unique_ptr<test::BareCore> core;
    // Declared after core and therefore destroyed before it.
    std::unique_ptr<MpvChannel> channel;
    std::vector<MpvFileEvent> fileEvents;
};

TEST_F(MpvChannelEngineTest, RequestsAnswerLibmpvsCodes) {
    open();
    struct Case {
        QStringList request; // name and value, or "command" and its arguments
        int code;
    };
    // The cases run in order on one core, and the read below depends on what they leave: the
    // refused "loud" keeps volume at 35. The last case answers 0 for a file that does not exist
    // because "append" only adds a playlist entry and opens nothing.
    const std::vector<Case> cases = {
        {{"pause", "yes"}, 0},
        {{"volume", "35"}, 0},
        {{"no-such-property", "1"}, MPV_ERROR_PROPERTY_NOT_FOUND},
        {{"volume", "loud"}, MPV_ERROR_PROPERTY_FORMAT},
        {{"command", "set", "speed", "1.5"}, 0},
        {{"command", "no-such-command"}, MPV_ERROR_INVALID_PARAMETER},
        {{"command", "loadfile", temp.filePath("missing.mkv"), "append"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.join(' ').toStdString());
        // A leading "command" is dropped and the rest sent as one command, so {"command", "set",
        // "speed", "1.5"} runs set speed 1.5, while {"pause", "yes"} becomes set("pause", "yes").
        const int code = c.request[0] == "command"
                             ? runTask(channel->command(c.request.mid(1)))
                             : runTask(channel->set(c.request[0], c.request[1]));
        EXPECT_EQ(code, c.code);
    }
    // Reads go through the property reader and see the writes.
    EXPECT_EQ(runTask(channel->read({"pause", "volume", "speed", "no-such-property"})),
              (MpvPropertyTexts{{"pause", "yes"},
                                {"volume", "35.000000"},
                                {"speed", "1.500000"},
                                {"no-such-property", ""}}));
    // One bad name does not stop the batch: the answer is its error, yet the volume listed after
    // it is written, as the next read shows.
    EXPECT_EQ(
        runTask(channel->setAll({{"mute", "yes"}, {"no-such-property", "x"}, {"volume", "20"}})),
        MPV_ERROR_PROPERTY_NOT_FOUND);
    EXPECT_EQ(runTask(channel->readOrEmpty("volume")), "20.000000");
}

TEST_F(MpvChannelEngineTest, ObservationsAndFileEventsFollowTheEngine) {
    open();
    // Shared with the listeners: the channel outlives this body and may still report changes
    // while the fixture tears down.
    auto pauseChangesCell = std::make_shared<int>(0);
    auto volumesCell = std::make_shared<std::vector<QString>>();
    // These references serve the body only. The listeners hold the shared pointers by value, so
    // their counters last as long as they do.
    int& pauseChanges = *pauseChangesCell;
    std::vector<QString>& volumes = *volumesCell;
    ASSERT_TRUE(channel->observe("pause", [pauseChangesCell] { ++*pauseChangesCell; }));
    ASSERT_TRUE(channel->observeValue("volume", [volumesCell](QString value) {
        volumesCell->push_back(value);
        return []() -> QCoro::Task<bool> { co_return true; }();
    }));
    // Both first reports must be in before the baseline below is taken; a late one would otherwise
    // pass for the change that the test makes.
    ASSERT_TRUE(processEventsUntil([&] { return pauseChanges >= 1 && !volumes.empty(); }))
        << "libmpv reports the first value of an observed property";
    const int before = pauseChanges;
    EXPECT_EQ(runTask(channel->set("pause", "yes")), 0);
    EXPECT_EQ(runTask(channel->set("volume", "42")), 0);
    EXPECT_TRUE(processEventsUntil([&] { return pauseChanges > before; }));
    // Compares the newest value, so reports that come before 42 do no harm. The list cannot be
    // empty here, as the first value was waited for above.
    EXPECT_TRUE(processEventsUntil([&] { return volumes.back() == "42.000000"; }));

    const QString path = clip({.duration = 1000ms});
    // The player is still paused from the step above, so the file loads without running; setting
    // pause to "no" lets it play to its end.
    EXPECT_EQ(runTask(channel->command({"loadfile", path, "append-play"})), 0);
    EXPECT_EQ(runTask(channel->set("pause", "no")), 0);
    ASSERT_TRUE(processEventsUntil([&] { return endedWith(0); }, 15s));
    // endedWith() sees just the last event, so the exact count is what rules out extra or repeated
    // ones.
    ASSERT_EQ(fileEvents.size(), 2u);
    EXPECT_EQ(toString(fileEvents[0]), "START_FILE(1)");
    EXPECT_EQ(toString(fileEvents[1]), "END_FILE(1, reason=0, error=0)");
    EXPECT_EQ(channel->startFileCount(), 1);

    // A file that cannot be opened ends with libmpv's error.
    EXPECT_EQ(runTask(channel->command({"loadfile", temp.filePath("missing.mkv"), "append-play"})),
              0);
    // The newest event is still the first file's END_FILE with reason 0, which cannot satisfy this
    // wait. The command itself answered 0 because the open fails only later, and the failed file
    // still counts as started: entry 2, count 2.
    ASSERT_TRUE(processEventsUntil([&] { return endedWith(MPV_END_FILE_REASON_ERROR); }, 15s));
    EXPECT_EQ(std::get<MpvFileEnded>(fileEvents.back()).entryId, 2);
    EXPECT_LT(std::get<MpvFileEnded>(fileEvents.back()).error, 0);
    EXPECT_EQ(channel->startFileCount(), 2);
}

TEST_F(MpvChannelEngineTest, HeldLoadHookKeepsTheFileFromPlayingWhileTheChannelAnswers) {
    open();
    TestClient hooks(*core, "test_hooks");
    // The hook has to be in place before loadfile, or the load could pass on_load without
    // stopping.
    ASSERT_GE(core->mpv().mpv_hook_add(hooks.get(), "on_load"), 0);

    const QString path = clip({.duration = 1000ms});
    EXPECT_EQ(runTask(channel->command({"loadfile", path, "append-play"})), 0);
    const std::optional<quint64> hook = hooks.waitForHook();
    ASSERT_TRUE(hook) << "the on_load hook never ran";
    // Kept because mpv_hook_continue needs the id of the very hook that is being held.
    const quint64 hookId = *hook;

    // Held: nothing of the file is open, and the channel still answers.
    EXPECT_EQ(runTask(channel->set("volume", "55")), 0);
    EXPECT_EQ(runTask(channel->readOrEmpty("volume")), "55.000000");
    EXPECT_EQ(runTask(channel->readOrEmpty("duration")), "");
    // That nothing happens cannot be waited for, so the loop turns for a while and the same check
    // is made again.
    test::processEventsFor(300ms);
    EXPECT_EQ(runTask(channel->readOrEmpty("duration")), "");
    EXPECT_FALSE(endedWith(0));

    ASSERT_GE(core->mpv().mpv_hook_continue(hooks.get(), hookId), 0);
    EXPECT_TRUE(processEventsUntil([&] { return endedWith(0); }, 15s)) << "the file never played";
    // The destructor would do this as well; after this call it finds a null handle and does
    // nothing.
    hooks.destroy();
}

TEST_F(MpvChannelEngineTest, RequestWithoutAReplyInThreeSecondsAnswersNoReply) {
    // The three seconds pass on scripted timers, so the subprocess need only outlive the step.
    clock.emplace();
    timers.emplace(*clock);
    open({{"vo", "null"}, {"ao", "null"}}, timers->starter());
    // A subprocess that outlives the reply wait: libmpv replies once it ends, too late.
    const auto slow = startTask(channel->command({"subprocess", "sleep,1", "no"}));
    // The clock may move only once the request has started its timer. Advanced earlier, the three
    // seconds would be spent before there was a timer to run out.
    processEventsUntil([&] { return timers->pending() > 0; });
    timers->advance(MpvChannel::kReplyWait);
    EXPECT_EQ(test::outcomeOf(slow, 10s), kMpvReplyTimedOut);
    // Real time, unlike the wait above: the subprocess sleeps one second, so 1.5 seconds leave
    // room for its reply.
    test::processEventsFor(1500ms); // the late reply arrives and is dropped
    EXPECT_EQ(test::outcomeOf(slow), kMpvReplyTimedOut);
    // A request that timed out does not spoil the channel; the next one gets its own answer.
    EXPECT_EQ(runTask(channel->set("pause", "yes")), 0);
}

TEST_F(MpvChannelEngineTest, ShutdownTurnsPendingRequestsIntoClosed) {
    open();
    int changes = 0;
    ASSERT_TRUE(channel->observe("pause", [&] { ++changes; }));
    // Sleeps two seconds so that the request is still unanswered when the core goes down. The "no"
    // turns off playback_only, which would tie the subprocess to a playing file, and there is none
    // here.
    const auto pending = startTask(channel->command({"subprocess", "sleep,2", "no"}));
    core->shutdown();
    EXPECT_EQ(test::outcomeOf(pending), kMpvReplyClosed);
    EXPECT_TRUE(channel->isClosed());
    // From here on each kind of request shows its own form of refusal: a code from set and
    // command, false from observe, nullopt from read.
    EXPECT_EQ(runTask(channel->set("pause", "no")), kMpvReplyClosed);
    EXPECT_EQ(runTask(channel->command({"stop"})), kMpvReplyClosed);
    EXPECT_FALSE(channel->observe("volume", [] {}));
    // Differs from an unknown property on an open channel, which gives a map with an empty text.
    EXPECT_EQ(runTask(channel->read({"pause"})), std::nullopt);
}

TEST_F(MpvChannelEngineTest, ChannelFallsBackWhenTheCoreHasNoClientOwner) {
    // Fails every call, so the -1 at the end of the test shows that the request reached this
    // backend.
    class Refusing final : public MpvObservingBackend {
    public:
        int setAsync(quint64, const QString&, const QString&) override { return -1; }
        int commandAsync(quint64, const QStringList&) override { return -1; }
        int observe(quint64, const QString&) override { return -1; }
        QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList,
                                                          std::chrono::milliseconds) override {
            co_return std::nullopt;
        }
    };
    MpvChannel fallback;
    bool made = false;
    // Address 0 is no core.
    runTask(fallback.open([]() -> QCoro::Task<qint64> { co_return 0; },
                          [&](MpvChannel&) {
                              made = true;
                              return std::make_unique<Refusing>();
                          }));
    EXPECT_TRUE(made);
    EXPECT_FALSE(fallback.isAsync());
    EXPECT_EQ(runTask(fallback.set("pause", "yes")), -1);
}

TEST_F(MpvChannelEngineTest, GlyphMissingFromEveryFontIsReportedAtMostOncePerSecond) {
    // libass draws with the bundled font alone: an installed font claiming the code point
    // (an icon font's private-use ranges, say) would hide the failure.
    const QString engineFolder = temp.filePath(QStringLiteral("engine_config"));
    // Must come before open(), which passes the folder to the core as its config-dir.
    ASSERT_EQ(mirrorBundledSubtitleFonts(engineFolder, bundledSubtitleFontsDirectory()),
              std::nullopt);
    // With vo=libmpv the frames go to the render API that SoftwareRender uses; with the null
    // output no subtitle would be drawn and no glyph looked up. sub-font-provider=none keeps the
    // system's fonts out.
    open({{"vo", "libmpv"},
          {"ao", "null"},
          {"config", "yes"},
          {"config-dir", engineFolder},
          {"sub-font-provider", "none"},
          {"sub-font", "Noto Sans CJK SC"}});
    // A code point the font does not have, in the clip's own subtitle track.
    const QString text = QStringLiteral("Kestro ") + QString::fromUcs4(U"\U0010FFFD") + " end";
    const QString path =
        clip({.duration = 3000ms, .subtitle = test::ClipSubtitle{.cues = {{0ms, 3000ms, text}}}});
    std::vector<StampedGlyphFailure> reports;
    QObject::connect(channel.get(), &MpvChannel::subtitleGlyphFailure,
                     [&](const StampedGlyphFailure& failure) { reports.push_back(failure); });
    // What libass logs, unlimited, on a client of the test's own.
    TestClient logs(*core, "test_logs");
    // The lines queue on this client until the loop below drains them.
    core->mpv().mpv_request_log_messages(logs.get(), "info");
    int loggedLines = 0;

    QElapsedTimer elapsed;
    elapsed.start();
    {
        // The block frees the render context before TearDown ends the core, an order that libmpv
        // requires.
        SoftwareRender render(*core);
        ASSERT_TRUE(render.created());
        // The clip's track is not marked default: select it for the file.
        EXPECT_EQ(runTask(channel->set("sid", "1")), 0);
        EXPECT_EQ(runTask(channel->command({"loadfile", path, "append-play"})), 0);
        // The condition also does the work: each pass renders a due frame, empties the log queue
        // and only then looks for the end of the file.
        processEventsUntil(
            [&] {
                render.renderIfDue();
                for (mpv_event* e = core->mpv().mpv_wait_event(logs.get(), 0);
                     e->event_id != MPV_EVENT_NONE; e = core->mpv().mpv_wait_event(logs.get(), 0)) {
                    // Not every event carries a log line, so the pointer is read only after the
                    // event id has been checked.
                    const auto* line = static_cast<mpv_event_log_message*>(e->data);
                    if (e->event_id == MPV_EVENT_LOG_MESSAGE &&
                        QByteArray(line->text).contains("0x10FFFD"))
                        ++loggedLines;
                }
                return endedWith(0);
            },
            20s);
    }
    const double seconds = elapsed.elapsed() / 1000.0;
    logs.destroy();

    ASSERT_FALSE(reports.empty()) << "no glyph report (libass logged " << loggedLines << " lines)";
    // Strictly more lines than reports shows that the limit really held some back.
    EXPECT_GT(loggedLines, static_cast<int>(reports.size())) << "the pump passed every line on";
    // One report at the start and one for each full second: 3.4 seconds allow 1 + 3 = 4. The time
    // runs from before the load, so the bound is never too tight.
    EXPECT_LE(static_cast<double>(reports.size()), 1 + std::floor(seconds));
    for (const StampedGlyphFailure& report : reports) {
        EXPECT_EQ(report.failure.codepoint, 0x10FFFD);
        EXPECT_TRUE(report.failure.message.contains("0x10FFFD"));
        // The stamps tie a report to the first started file and to the track selected above.
        EXPECT_EQ(report.startFileCount, 1);
        EXPECT_EQ(report.sid, std::optional<QString>("1"));
    }
}

} // namespace
} // namespace kestro
