/*
 * Checks how a loaded file gets its video route, from the engine's answers to the final verdict.
 * EngineLoadWatch gathers a load report by polling properties and listening to log lines, file
 * events and wakes; judgeEngineLoad weighs that report against the decoder table; the cache keeps
 * verdicts by path, and LoadErrorHold keeps load errors back while a file is being judged. Timers
 * and event sources are scripted, so after each step a test must turn the event loop with
 * settleRoute before it looks at the result.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/player/video_codec_route.h"
#include "support/run_task.h"
#include "support/scripted_timers.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// One resumed coroutine can queue the next event, so a single turn may not be enough. The fixed
// number of turns waits for no condition and leaves the scripted clock alone.
void settleRoute() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The count is the length of the list, so a name given twice would be counted twice.
MpvDecoderCapability capabilityOf(std::initializer_list<const char*> codecs) {
    MpvDecoderCapability capability;
    for (const char* codec : codecs)
        capability.codecs.insert(QString::fromLatin1(codec));
    capability.count = int(codecs.size());
    return capability;
}

TEST(JudgeEngineLoadTest, Routes) {
    const MpvDecoderCapability unknown = MpvDecoderCapability::unknown();
    const MpvDecoderCapability h264 = capabilityOf({"h264", "mjpeg"});
    const MpvDecoderCapability real = capabilityOf({"h264", "rv60"});
    // The two flags say whether the track is selected and whether it is cover art.
    const EngineVideoTrack cover{QStringLiteral("mjpeg"), true, true};
    const EngineVideoTrack hevc{QStringLiteral("hevc"), false, false};
    const EngineVideoTrack selectedH264{QStringLiteral("h264"), true, false};
    const EngineVideoTrack unnamed{QString(), true, false};
    // Verdicts are compared as text, which checks route, reason and the provisional mark together.
    // With h264 and mjpeg in the table, a selected h264 track wins over the hevc track before it;
    // with neither selected, the first one, hevc, decides and is refused. An unknown table gives a
    // provisional direct route, but a track without a codec name is refused even then. The
    // container name matches in either case, RM or rm.
    const struct {
        const char* name;
        EngineLoadReport report;
        MpvDecoderCapability capability;
        const char* verdict;
    } cases[] = {
        {"unrecognised", EngineLoadReport::unrecognized(), h264,
         "VideoRouteVerdict(unsupported, unrecognized format)"},
        {"cover art only", {false, QStringLiteral("mp3"), {cover}}, h264,
         "VideoRouteVerdict(direct)"},
        {"rm, table unknown", {false, QStringLiteral("RM"), {}}, unknown,
         "VideoRouteVerdict(direct, provisional)"},
        {"rm with rv60", {false, QStringLiteral("rm"), {}}, real, "VideoRouteVerdict(direct)"},
        {"rm without rv60", {false, QStringLiteral("rm"), {}}, h264,
         "VideoRouteVerdict(unsupported, unknown RealVideo)"},
        {"the selected track decides", {false, QStringLiteral("matroska"), {hevc, selectedH264}},
         h264, "VideoRouteVerdict(direct)"},
        {"else the first", {false, QStringLiteral("matroska"), {hevc, {QStringLiteral("h264"), false, false}}},
         h264, "VideoRouteVerdict(unsupported, hevc)"},
        {"table unknown", {false, QStringLiteral("matroska"), {hevc}}, unknown,
         "VideoRouteVerdict(direct, provisional)"},
        {"unnamed codec", {false, QStringLiteral("matroska"), {unnamed}}, unknown,
         "VideoRouteVerdict(unsupported, unnamed codec)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgeEngineLoad(c.report, c.capability).toString(), QString::fromUtf8(c.verdict))
            << c.name;
}

TEST(VideoRouteCacheTest, KeepsThe256MostRecentlyUsedPaths) {
    VideoRouteCache cache;
    const auto path = [](int i) { return QStringLiteral("/media/%1.mkv").arg(i); };
    for (int i = 0; i < 256; ++i)
        cache.remember(path(i), VideoRouteVerdict::direct());
    // Exactly full: paths 0 to 255 are all in and nothing has been evicted yet.
    EXPECT_EQ(cache.size(), 256);
    // Looking the oldest up makes it the newest: the second oldest goes with the 257th path.
    ASSERT_TRUE(cache.lookup(path(0)));
    cache.remember(path(256), VideoRouteVerdict::refused({QStringLiteral("hevc"),
                                                          UnsupportedVideoKind::codec}));
    EXPECT_EQ(cache.size(), 256);
    EXPECT_TRUE(cache.lookup(path(0)));
    EXPECT_FALSE(cache.lookup(path(1)));
    EXPECT_EQ(cache.lookup(path(256))->route(), VideoRoute::unsupported);
    // Remembering a path again replaces its verdict.
    cache.remember(path(256), VideoRouteVerdict::direct());
    // Replacing uses the entry that is there, so the size stays at 256 and no other path is pushed
    // out.
    EXPECT_EQ(cache.lookup(path(256)), VideoRouteVerdict::direct());
    EXPECT_EQ(cache.size(), 256);
}

TEST(LoadErrorHoldTest, HoldsForTheJudgedFileAndDropsForTheRefusedOne) {
    qint64 current = 1;
    const auto isCurrent = [&](qint64 file) { return file == current; };
    LoadErrorHold hold;
    // With no watch begun there is nothing to wait for, and the error goes out at once.
    EXPECT_EQ(hold.offer(QStringLiteral("a"), isCurrent), LoadErrorFate::publish);
    const auto watch = EngineLoadWatch::start({}, {}, {});
    hold.begin(watch, 1);
    EXPECT_EQ(hold.offer(QStringLiteral("a"), isCurrent), LoadErrorFate::hold);
    EXPECT_EQ(hold.offer(QStringLiteral("b"), isCurrent), LoadErrorFate::hold);
    // Ending with a foreign watch gives nothing and leaves the held texts alone; the right watch
    // then gets both, in the order they came.
    EXPECT_FALSE(hold.end(EngineLoadWatch::start({}, {}, {})));
    EXPECT_EQ(hold.end(watch), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The first end closed the hold, so this one returns no list at all, unlike the empty list at
    // the end of the test.
    EXPECT_FALSE(hold.end(watch));

    // Another watch cancels the one it replaces.
    hold.begin(watch, 1);
    // The hold belongs to file 1. Once file 2 is current, an error is no longer the judged file's
    // and is published.
    current = 2;
    EXPECT_EQ(hold.offer(QStringLiteral("c"), isCurrent), LoadErrorFate::publish);
    const auto next = EngineLoadWatch::start({}, {}, {});
    hold.begin(next, 2);
    // The replaced watch is cancelled through the event loop, so its state is checked only after
    // some turns.
    settleRoute();
    EXPECT_TRUE(watch->cancelled());
    // The refused file is judged apart from the hold: with file 3 current its error is dropped,
    // although the hold for file 2 is still open.
    hold.setRefusedFile(3);
    current = 3;
    EXPECT_EQ(hold.offer(QStringLiteral("d"), isCurrent), LoadErrorFate::drop);
    // An open hold that kept no text: c was published and d dropped, so the list is there but
    // empty.
    EXPECT_EQ(hold.end(next), QStringList{});
}

// A watch whose streams and reads the test drives.
class EngineLoadWatchTest : public ::testing::Test {
protected:
    // Each source stores the watch's callback in a sink and clears it when the subscription ends,
    // so an empty sink proves that the watch has let go of that source.
    EngineLoadWatchTest() {
        watch = EngineLoadWatch::start(
            [this](std::function<void(const QString&)> onLine) {
                lineSink = std::move(onLine);
                return std::make_unique<Subscription>([this] { lineSink = {}; });
            },
            [this](std::function<void(const MpvFileEvent&)> onEvent) {
                fileSink = std::move(onEvent);
                return std::make_unique<Subscription>([this] { fileSink = {}; });
            },
            {[this](std::function<void()> onEvent) {
                wakeSink = std::move(onEvent);
                return std::make_unique<Subscription>([this] { wakeSink = {}; });
            }},
            timers.starter());
    }

    // The wait asks current whether its file is still the one loaded, and each property read is
    // counted before it answers, so reads tells how often the watch polled.
    SharedFuture<std::optional<EngineLoadReport>> waitForReport() {
        return startTask(watch->wait([this] { return current; },
                                     [this](QStringList) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
                                         ++reads;
                                         // A copy: co_return would move the member away.
                                         std::optional<MpvPropertyTexts> copy = answer;
                                         co_return copy;
                                     }));
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::function<void(const QString&)> lineSink;
    std::function<void(const MpvFileEvent&)> fileSink;
    std::function<void()> wakeSink;
    bool current = true;
    int reads = 0;
    // An empty format while the engine is not idle decides nothing, so by default the watch goes
    // on polling.
    std::optional<MpvPropertyTexts> answer = MpvPropertyTexts{
        {QStringLiteral("file-format"), QString()}, {QStringLiteral("idle-active"), QStringLiteral("no")}};
    // Declared last, so it goes first: its subscriptions clear the sinks as they end, and those
    // must still exist.
    std::shared_ptr<EngineLoadWatch> watch;
};

TEST_F(EngineLoadWatchTest, PollsUntilTheReportAndThenEndsItsSubscriptions) {
    const auto report = waitForReport();
    settleRoute();
    // The first read needs no timer; each later one comes 250 ms after the last unless a wake
    // arrives earlier.
    EXPECT_EQ(reads, 1);
    timers.advance(250ms);
    settleRoute();
    EXPECT_EQ(reads, 2);
    // A wake reads at once.
    answer = MpvPropertyTexts{{QStringLiteral("file-format"), QStringLiteral("mp3")},
                              {QStringLiteral("track-list"),
                               QStringLiteral(R"([{"type":"video","codec":"mjpeg","albumart":true}])")}};
    // The clock stands still here, so the read that finds the new answer can only come from the
    // wake.
    wakeSink();
    settleRoute();
    ASSERT_TRUE(report.isFinished());
    EXPECT_EQ(runTask(report.wait())->toString(),
              QStringLiteral("EngineLoadReport(mp3, [video(mjpeg, cover)])"));
    EXPECT_TRUE(watch->cancelled());
    EXPECT_FALSE(fileSink);
    EXPECT_FALSE(wakeSink);
    EXPECT_FALSE(lineSink);
}

TEST_F(EngineLoadWatchTest, GivesUpAfterTwentySeconds) {
    const auto report = waitForReport();
    // 79 steps of 250 ms make 19.75 s, and the one after the loop reaches 20 s. The loop is turned
    // after each step because the next timer starts only once the read is done.
    for (int i = 0; i < 79; ++i) {
        timers.advance(250ms);
        settleRoute();
    }
    EXPECT_FALSE(report.isFinished());
    timers.advance(250ms);
    settleRoute();
    ASSERT_TRUE(report.isFinished());
    EXPECT_FALSE(runTask(report.wait()));
    // One read at the start and one for each of the 79 steps; the step that reaches the limit ends
    // the wait without reading again.
    EXPECT_EQ(reads, 80);
}

TEST_F(EngineLoadWatchTest, TheThirdIdleAnswerEndsTheWait) {
    // The spaces around the word must not keep it from counting as idle.
    answer->insert(QStringLiteral("idle-active"), QStringLiteral(" yes "));
    const auto report = waitForReport();
    settleRoute();
    timers.advance(250ms);
    settleRoute();
    EXPECT_FALSE(report.isFinished());
    // Idle was answered at 0 and 250 ms, which is not enough; the answer at 500 ms is the third
    // and ends the wait without a report.
    timers.advance(250ms);
    settleRoute();
    ASSERT_TRUE(report.isFinished());
    EXPECT_FALSE(runTask(report.wait()));
    EXPECT_EQ(reads, 3);
}

TEST_F(EngineLoadWatchTest, FileEventsOfTheAdoptedEntry) {
    // An end event holds the entry, the reason and the error. After entry 4 starts, its end with
    // error -17 yields the unrecognised report and one with -13 ends the wait with none, while an
    // end of entry 5 changes nothing. Reason 5 is the redirect: the watch lets entry 4 go and
    // adopts the next start, so 5 is then the entry whose end counts.
    const struct {
        const char* name;
        std::vector<MpvFileEvent> events;
        // none: still waiting; else whether the unrecognised report came.
        std::optional<bool> unrecognized;
    } cases[] = {
        {"error -17", {MpvFileStarted{4}, MpvFileEnded{4, 4, -17}}, true},
        {"another end", {MpvFileStarted{4}, MpvFileEnded{4, 4, -13}}, false},
        {"another entry's end is ignored", {MpvFileStarted{4}, MpvFileEnded{5, 4, -17}},
         std::nullopt},
        {"an end before a start is ignored", {MpvFileEnded{4, 0, 0}}, std::nullopt},
        {"a redirect adopts the next start",
         {MpvFileStarted{4}, MpvFileEnded{4, 5, 0}, MpvFileStarted{5}, MpvFileEnded{5, 4, -17}},
         true},
        {"the redirect's own end no longer counts",
         {MpvFileStarted{4}, MpvFileEnded{4, 5, 0}, MpvFileEnded{4, 0, 0}}, std::nullopt},
    };
    // The fixture's watch would clear the sinks when it goes.
    watch.reset();
    for (const auto& c : cases) {
        watch = EngineLoadWatch::start(
            {},
            [this](std::function<void(const MpvFileEvent&)> onEvent) {
                fileSink = std::move(onEvent);
                // This subscription clears nothing when it ends. The next case starts its watch,
                // which fills the sink, before the assignment releases the old one, and a clearing
                // subscription would then empty the new sink.
                return std::make_unique<Subscription>();
            },
            {}, timers.starter());
        const auto report = waitForReport();
        settleRoute();
        // The events are delivered back to back, without a turn of the loop between them, so the
        // watch must take them in order by itself.
        for (const MpvFileEvent& event : c.events)
            fileSink(event);
        settleRoute();
        ASSERT_EQ(report.isFinished(), c.unrecognized.has_value()) << c.name;
        if (c.unrecognized) {
            const std::optional<EngineLoadReport> got = runTask(report.wait());
            EXPECT_EQ(got.has_value(), *c.unrecognized) << c.name;
            if (got) {
                EXPECT_TRUE(got->unrecognizedFormat) << c.name;
            }
        } else {
            // A case that is still waiting is brought to an end here: the next poll sees that the
            // file is no longer current and gives up without a report. The flag is set back for
            // the next case.
            current = false;
            timers.advance(250ms);
            settleRoute();
            EXPECT_FALSE(runTask(report.wait())) << c.name;
            current = true;
        }
    }
}

TEST_F(EngineLoadWatchTest, TheUnrecognisedLineAndCancellation) {
    const auto report = waitForReport();
    settleRoute();
    // A failed open does not say the format is unknown, so the wait goes on.
    lineSink(QStringLiteral("Failed to open x."));
    settleRoute();
    EXPECT_FALSE(report.isFinished());
    // Recognised despite the spaces on both sides.
    lineSink(QStringLiteral(" Failed to recognize file format. "));
    settleRoute();
    ASSERT_TRUE(report.isFinished());
    EXPECT_EQ(runTask(report.wait()), EngineLoadReport::unrecognized());

    // The first watch is used up by its report, so cancelling needs a fresh one. It has no
    // sources, only the timers.
    watch = EngineLoadWatch::start({}, {}, {}, timers.starter());
    const auto cancelled = waitForReport();
    settleRoute();
    // Cancelling ends the pending wait without a report, and without the clock having to reach the
    // next poll.
    runTask(watch->cancel());
    settleRoute();
    ASSERT_TRUE(cancelled.isFinished());
    EXPECT_FALSE(runTask(cancelled.wait()));
}

} // namespace
} // namespace kestro::test
