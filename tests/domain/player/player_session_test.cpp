/*
 * Drives the session's own logic against fakes for the engine, the property backend, the audio
 * session, the clock and the timers, so that no test depends on real time or real media. Each test
 * calls start() before it touches the session, then either calls the session or makes the fake
 * engine report something. Work and signals that are queued run in settle(), so state is often
 * checked before it and signals after it. A test that needs to stop halfway sets a gate, a future
 * that the fake waits for, and completes it later. The results are read from the session's state,
 * the recorded calls and the log.
 */
#include <gtest/gtest.h>

#include "domain/player/player_providers.h"
#include "domain/player/session_fixture.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PlayerSessionTest : public SessionFixture {};

// Pins what a new session tells the engine and what it reports before anything is opened, so that
// a changed default shows up here first.
TEST_F(PlayerSessionTest, StartsTheEngineAsConfiguredAndPublishesTheDefaultState) {
    start();
    EXPECT_EQ(configurationUsed.videoOutput, QStringLiteral("null"));
    EXPECT_TRUE(configurationUsed.renderSubtitles);
    EXPECT_EQ(configurationUsed.logLevel, velune::MPVLogLevel::error);
    // The engine is configured to be able to render subtitles, yet starts with them hidden.
    EXPECT_EQ(backend->lastSet(QStringLiteral("sub-visibility")), QStringLiteral("no"));
    EXPECT_EQ(backend->lastSet(QStringLiteral("tls-verify")), QStringLiteral("no"));
    EXPECT_EQ(session->outputPath(), MpvVideoOutputPath::textureDefault);
    EXPECT_FALSE(session->mpvOwnsAllSubtitles());
    EXPECT_FALSE(session->mpvAppliesSubtitleStyle());
    EXPECT_TRUE(session->canRenderNatively(QStringLiteral("hdmv_pgs_subtitle"), true));
    EXPECT_FALSE(session->imageSubtitleBlockFor(QStringLiteral("hdmv_pgs_subtitle")));
    ASSERT_EQ(logLines("Device performance: ").size(), 1);
    EXPECT_TRUE(
        logLines("Device performance: ")[0].endsWith("useHighPerfMode: false, platform: linux"));
    // The fake backend gives no version and no decoder list. The session treats that as unknown,
    // not as empty, so no codec is ruled out.
    EXPECT_TRUE(session->decoderKnowledgeLoaded().isFinished());
    EXPECT_EQ(
        logLines("[Decoder] lib mpv= ffmpeg= decoders=unknown (every codec counts as decodable)")
            .size(),
        1);
    EXPECT_FALSE(session->state().currentMediaUrl);
    EXPECT_FALSE(session->isEngagedNow());
}

// A lease is the right to control the player, and the newest one wins. The test passes the player
// from holder to holder and checks both what the new one gets and what the old one can no longer
// do.
TEST_F(PlayerSessionTest, LeasesDecideWhoMayOpenStopAndRelease) {
    start();
    // A missing lease holds nothing, even while nobody else holds the player.
    EXPECT_FALSE(session->holds(std::nullopt));
    const PlayerLease first = session->acquire();
    EXPECT_TRUE(session->holds(first));
    EXPECT_EQ(engagements, std::vector<bool>{true});
    EXPECT_EQ(openNow(QStringLiteral("/media/a.mkv"), first), PlayerOpenOutcome::opened);

    // A newer lease stops what the old holder left, returning before that stop ends.
    engine->gate = SharedFuture<void>::Promise().future();
    // While this gate is open, the fake's stop doesn't finish, which makes the moment between
    // asking for the stop and its end visible.
    SharedFuture<void>::Promise stopGate;
    engine->gate = stopGate.future();
    const int stopsBefore = engine->stops;
    const PlayerLease second = session->acquire();
    // The stop has been requested by the time acquire() returns, but the old address stays in the
    // state until the stop has finished.
    EXPECT_EQ(engine->stops, stopsBefore + 1);
    EXPECT_TRUE(session->state().currentMediaUrl);
    stopGate.complete();
    // Without the reset, later calls to the fake would still go through this gate.
    engine->gate.reset();
    settle();
    EXPECT_FALSE(session->state().currentMediaUrl);
    EXPECT_EQ(logLines("acquire(): stopping what the previous holder left loaded").size(), 1);

    // The stale lease: its open is refused and nothing is stopped; its stop and release log.
    EXPECT_EQ(openNow(QStringLiteral("/media/b.mkv"), second), PlayerOpenOutcome::opened);
    // Taken after the second lease's open, so any difference below could only come from the stale
    // lease.
    const int stops = engine->stops;
    EXPECT_EQ(openNow(QStringLiteral("/media/c.mkv"), first), PlayerOpenOutcome::superseded);
    runTask(session->stop(first));
    runTask(session->release(first));
    EXPECT_EQ(engine->stops, stops);
    EXPECT_EQ(session->state().currentMediaUrl, QStringLiteral("/media/b.mkv"));
    // Leases are numbered from 1 within a session, so the lines also prove which lease was turned
    // away.
    EXPECT_EQ(logLines("open() refused: PlayerLease#1 no longer holds the player").size(), 1);
    EXPECT_EQ(logLines("stop() ignored: PlayerLease#1 no longer holds the player").size(), 1);
    EXPECT_EQ(logLines("release() ignored: PlayerLease#1 was superseded").size(), 1);

    // An open without a lease takes the player from its holder.
    EXPECT_EQ(openNow(QStringLiteral("/media/d.mkv")), PlayerOpenOutcome::opened);
    EXPECT_FALSE(session->holds(second));
    runTask(session->release(second));
    EXPECT_EQ(logLines("release() ignored: PlayerLease#2 was superseded").size(), 1);

    // A stop without a lease stops whoever holds the player.
    const PlayerLease third = session->acquire();
    // Lets the stop of the unleased media, which the acquire set off, finish before the next open.
    settle();
    EXPECT_EQ(openNow(QStringLiteral("/media/e.mkv"), third), PlayerOpenOutcome::opened);
    runTask(session->stop());
    EXPECT_FALSE(session->state().currentMediaUrl);
    // Stopping without a lease ends the media but leaves the lease in force: the first release is
    // accepted silently and only the second is logged as superseded, hence one line for two calls.
    runTask(session->release(third));
    runTask(session->release(third));
    EXPECT_EQ(logLines("release() ignored: PlayerLease#3 was superseded").size(), 1);
    EXPECT_FALSE(session->isEngagedNow());
    EXPECT_EQ(engagements.back(), false);
}

// The first open is caught inside the engine while the second arrives. It must notice on its way
// back that it is outdated and leave the state to the second.
TEST_F(PlayerSessionTest, TwoOpensInARowLeaveOnlyTheSecond) {
    start();
    SharedFuture<void>::Promise loading;
    engine->gate = loading.future();
    const SharedFuture<PlayerOpenOutcome> first = startTask(open(QStringLiteral("/media/one.mkv")));
    settle();
    ASSERT_EQ(engine->opens.size(), 1u);
    // An open without a lease counts as engagement for as long as it runs.
    EXPECT_TRUE(session->isEngagedNow());
    const SharedFuture<PlayerOpenOutcome> second =
        startTask(open(QStringLiteral("/media/two.mkv")));
    settle();
    // Only now can the first load return; it finds the newer open and gives up, and the second
    // goes on to its unload and wait.
    loading.complete();
    engine->gate.reset();
    settle();
    // The second open waits out the decoder release after its unload: one 100 ms delay.
    EXPECT_EQ(timers.started, std::vector<std::chrono::milliseconds>{100ms});
    timers.advance(100ms);
    settle();
    ASSERT_TRUE(first.isFinished());
    ASSERT_TRUE(second.isFinished());
    // The first caller gets an outcome of its own and no error, so a page can tell being replaced
    // from failing.
    EXPECT_EQ(runTask(first.wait()), PlayerOpenOutcome::superseded);
    EXPECT_EQ(runTask(second.wait()), PlayerOpenOutcome::opened);
    EXPECT_EQ(session->state().currentMediaUrl, QStringLiteral("/media/two.mkv"));
    EXPECT_EQ(logLines("open() superseded after loading: /media/one.mkv").size(), 1);
    // Media is still loaded here. Engagement follows leases and running opens, not loaded media,
    // and two overlapping opens give one true and one false, not two pairs.
    EXPECT_FALSE(session->isEngagedNow());
    EXPECT_EQ(engagements, (std::vector<bool>{true, false}));
}

// Only the rest of the 100 ms since the last stop is waited for, rounded up to whole milliseconds.
// After 30 ms that leaves 70; after 99.5 ms the remaining half becomes 1; from 100 ms on no timer
// is started.
TEST_F(PlayerSessionTest, AnOpenWaitsOutTheDecoderReleaseSinceTheLastStop) {
    start();
    const struct {
        microseconds sinceStop;
        std::vector<std::chrono::milliseconds> delays;
    } cases[] = {{0us, {100ms}}, {30ms, {70ms}}, {99'500us, {1ms}}, {100ms, {}}, {150ms, {}}};
    for (const auto& c : cases) {
        runTask(session->stop());
        // The clock tells the session how long ago the stop was, while the timers only fire the
        // delay it then asks for. They are moved separately, so the requested delay can be read
        // before it passes.
        clock.advance(c.sinceStop);
        timers.started.clear();
        const SharedFuture<PlayerOpenOutcome> opening =
            startTask(session->open(QStringLiteral("/media/a.mkv"), std::nullopt, std::nullopt,
                                    PlaybackTlsPolicy::notApplicable));
        settle();
        EXPECT_EQ(timers.started, c.delays) << c.sinceStop.count();
        timers.advance(100ms);
        settle();
        ASSERT_TRUE(opening.isFinished());
        EXPECT_EQ(runTask(opening.wait()), PlayerOpenOutcome::opened);
    }
}

// The address is checked before anything else happens. An open without a lease would normally take
// the player from its holder, so these calls would do visible harm if the check came later.
TEST_F(PlayerSessionTest, AddressesOutsideFilesAndNetworkSchemesAreRefusedBeforeAnyUnload) {
    start();
    const PlayerLease lease = session->acquire();
    ASSERT_EQ(openNow(QStringLiteral("/media/kept.mkv"), lease), PlayerOpenOutcome::opened);
    // Snapshots taken with the kept file loaded; the refusals below have to leave all three
    // unchanged.
    const qint64 epoch = session->mediaEpoch();
    const int stops = engine->stops;
    const size_t opens = engine->opens.size();
    const struct {
        const char* url;
        const char* error;
    } cases[] = {{"edl://%10%/etc/passwd", "Unsupported address: edl"},
                 {"av://lavfi:color=c=black:s=16x16:d=0.1", "Unsupported address: av"},
                 {"fd://3", "Unsupported address: fd"},
                 {"memory://abc", "Unsupported address: memory"},
                 {"DVD://1", "Unsupported address: dvd"},
                 {"relative/clip.mkv", "Unsupported address: "}};
    for (const auto& c : cases) {
        EXPECT_EQ(openNow(QString::fromLatin1(c.url)), PlayerOpenOutcome::failed) << c.url;
        EXPECT_EQ(session->state().error, QString::fromLatin1(c.error));
        EXPECT_EQ(session->state().currentMediaUrl, QStringLiteral("/media/kept.mkv"));
    }
    EXPECT_EQ(engine->stops, stops);
    EXPECT_EQ(engine->opens.size(), opens);
    // Nor do they take the player from its holder or start a new epoch.
    EXPECT_TRUE(session->holds(lease));
    EXPECT_EQ(session->mediaEpoch(), epoch);
    // The other side of the rule: these schemes get past the check. The test only asks that they
    // don't fail, as their outcome beyond that is not its subject.
    for (const char* url :
         {"https://example.invalid/a.m3u8", "rtsp://cam.lan/live", "udp://239.0.0.1:1234"}) {
        timers.advance(100ms);
        EXPECT_NE(openNow(QString::fromLatin1(url)), PlayerOpenOutcome::failed) << url;
    }
}

// A file address becomes a path only if nothing is lost by it. Percent escapes are decoded and the
// host localhost is dropped, but an address with another host or a query goes to the engine
// unchanged.
TEST_F(PlayerSessionTest, FileUrlsLoadAsPathsAndTheStateKeepsTheUrl) {
    start();
    const struct {
        const char* url;
        const char* loaded;
    } cases[] = {{"file:///media/My%20Clip.mkv", "/media/My Clip.mkv"},
                 {"file://localhost/media/a.mkv", "/media/a.mkv"},
                 {"file://server/share/a.mkv", "file://server/share/a.mkv"},
                 {"file:///media/a.mkv?x=1", "file:///media/a.mkv?x=1"}};
    for (const auto& c : cases) {
        timers.advance(100ms);
        ASSERT_EQ(openNow(QString::fromLatin1(c.url)), PlayerOpenOutcome::opened) << c.url;
        // The expected value goes through the same normalisation the engine's media type applies,
        // so the comparison is about the path and not its spelling.
        EXPECT_EQ(engine->opens.back().uri,
                  velune::Media::normalizeURI(QString::fromLatin1(c.loaded)));
        EXPECT_EQ(session->state().currentMediaUrl, QString::fromLatin1(c.url));
    }
    EXPECT_EQ(logLines("Converted file URI to path: /media/My Clip.mkv").size(), 1);
    // Two lines, one for the address with a foreign host and one for the address with a query.
    EXPECT_EQ(logLines("Failed to convert file URI, using original: ").size(), 2);
}

// Two separate reasons lead to a file that loads but doesn't play: a pause the user chose earlier,
// and a system that refuses the audio focus.
TEST_F(PlayerSessionTest, AHeldPauseOrARefusedFocusLoadsPaused) {
    start();
    // Made before any media is loaded, this pause is remembered and applies to the next open.
    // Focus is then not requested, because nothing is going to sound.
    runTask(session->pause(PlaybackCause::user));
    ASSERT_EQ(openNow(QStringLiteral("/media/a.mkv")), PlayerOpenOutcome::opened);
    EXPECT_FALSE(engine->opens.back().play);
    EXPECT_EQ(audio->focusRequests, 0);
    // Only the cause differs between the two calls: the system may not lift a pause the user
    // chose, while the user may.
    EXPECT_FALSE(runTask(session->play(PlaybackCause::system)));
    EXPECT_EQ(logLines("[AudioSession] play(system) skipped: a chosen pause is held").size(), 1);
    EXPECT_TRUE(runTask(session->play(PlaybackCause::user)));
    EXPECT_EQ(engine->plays, 1);

    int refusals = 0;
    QObject::connect(session.get(), &PlayerNotifier::playRefused, [&] { ++refusals; });
    audio->answer = AudioFocusResult::refused;
    timers.advance(100ms);
    ASSERT_EQ(openNow(QStringLiteral("/media/b.mkv")), PlayerOpenOutcome::opened);
    EXPECT_FALSE(engine->opens.back().play);
    // The open itself reports the refusal once, although it still counts as opened; the play that
    // follows adds the second report.
    EXPECT_EQ(refusals, 1);
    EXPECT_FALSE(runTask(session->play(PlaybackCause::user)));
    settle();
    EXPECT_EQ(refusals, 2);
    // Each line names what asked for the focus, the open or the play, so the two refusals can be
    // told apart.
    EXPECT_EQ(logLines("[AudioSession] play refused: no audio focus (open, app ").size(), 1);
    EXPECT_EQ(logLines("[AudioSession] play refused: no audio focus (play(user), app ").size(), 1);
}

// The focus answer can take a while. In that time the session already counts as playing, so that a
// toggle would pause, and a pause made meanwhile must win over the late answer.
TEST_F(PlayerSessionTest, AWaitingPlayCountsAsPlayingAndAPauseSupersedesIt) {
    start();
    SharedFuture<void>::Promise answer;
    audio->gate = answer.future();
    const SharedFuture<bool> playing = startTask(session->play(PlaybackCause::user));
    settle();
    EXPECT_TRUE(session->isPlayingNow());
    runTask(session->pause(PlaybackCause::user));
    answer.complete();
    settle();
    // The answer arrives after the pause, and the play then ends as not started without ever
    // reaching the engine.
    EXPECT_FALSE(runTask(playing.wait()));
    EXPECT_EQ(engine->plays, 0);
}

// The engine reports far more often than listeners need. The session keeps each value but
// publishes only after 100 ms, or at once when the position jumps.
TEST_F(PlayerSessionTest, PositionsArePublishedAtMostEveryHundredMillisecondsUnlessTheyJump) {
    start();
    int published = 0;
    QObject::connect(session.get(), &NotifierBase::changed, [&] { ++published; });
    engine->position(20ms);
    EXPECT_EQ(published, 1) << "the first report is published";
    // With 20 ms between reports, one in five is published: after the first come the 6th, the 11th
    // and so on up to the 46th. That is nine more, ten in all, and the 46th stands at 46 × 20 =
    // 920 ms, while the engine's own position has reached 1000 ms.
    for (int i = 2; i <= 50; ++i) {
        clock.advance(20ms);
        engine->position(i * 20ms);
    }
    EXPECT_EQ(published, 10);
    EXPECT_EQ(session->enginePosition(), 1000ms);
    EXPECT_EQ(session->state().position, 920ms);

    const size_t transports = audio->transports.size();
    // Only 80 ms have passed since the last publication, so it is the ten-second jump that forces
    // this one. The audio session gets a new snapshot with it.
    engine->position(11s);
    EXPECT_EQ(published, 11);
    EXPECT_EQ(session->state().position, 11s);
    EXPECT_EQ(audio->transports.size(), transports + 1);
    // The verdicts hear of each of the 51 reports: 11 marked as published and 40 as not.
    EXPECT_EQ(verdicts->calls.filter(QStringLiteral("position(1)")).size(), 11);
    EXPECT_EQ(verdicts->calls.filter(QStringLiteral("position(0)")).size(), 40);
}

// An engine that fills its buffer while paused is not stalling. The published flag is therefore
// buffering and playing together, and either input may complete or break it.
TEST_F(PlayerSessionTest, BufferingCountsOnlyWhilePlaying) {
    start();
    std::vector<bool> changes;
    QObject::connect(session.get(), &PlayerNotifier::bufferingChanges,
                     [&](bool b) { changes.push_back(b); });
    engine->buffering(true);
    settle();
    EXPECT_FALSE(session->state().isBuffering);
    EXPECT_TRUE(changes.empty());
    // The state changes at once, but the signal is queued and arrives with settle().
    engine->playing(true);
    EXPECT_TRUE(session->state().isBuffering);
    EXPECT_TRUE(session->state().isPlaying);
    EXPECT_TRUE(changes.empty()) << "queued";
    settle();
    EXPECT_EQ(changes, std::vector<bool>{true});
    // The logged duration runs from the moment both conditions were met, not from the engine's
    // first buffering report.
    clock.advance(1500ms);
    engine->buffering(false);
    EXPECT_FALSE(session->state().isBuffering);
    EXPECT_EQ(logLines("Buffering ended (duration: 1500ms)").size(), 1);
    // Without a fold change, the playing flag still follows the engine.
    engine->playing(false);
    EXPECT_FALSE(session->state().isPlaying);
    settle();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// The engine reports buffered time, not bytes, so the speed is worked out: buffered seconds
// gained, times the assumed bytes per second, divided by the time that passed.
TEST_F(PlayerSessionTest, TheNetworkSpeedIsSampledFromTheBufferWhileBuffering) {
    start();
    engine->audioBitrate(128'000); // assumed 1,280,000 bits/s: 160,000 bytes/s of media
    engine->buffering(true);
    engine->playing(true);
    clock.advance(500ms);
    engine->buffer(1s);
    // One second of media in half a second gives 160,000 / 0.5 = 320,000 bytes per second. Divided
    // by 1024 that is 312.5, shown as 313 KB/s.
    EXPECT_DOUBLE_EQ(*session->state().networkSpeed, 320'000.0);
    EXPECT_EQ(session->state().formattedNetworkSpeed(), QStringLiteral("313 KB/s"));
    clock.advance(1000ms);
    engine->buffer(2s);
    // The next sample gains one second in one second, or 160,000. It is mixed in at 30 percent,
    // which gives 224,000 + 48,000 = 272,000, so that a single sample can't make the figure leap.
    EXPECT_DOUBLE_EQ(*session->state().networkSpeed, 0.7 * 320'000 + 0.3 * 160'000);
    // Within 100 ms of the last sample: no new figure.
    clock.advance(100ms);
    // Eight seconds more in the buffer would give a huge rate over so short a time; exactly 100 ms
    // is still too soon.
    engine->buffer(10s);
    EXPECT_DOUBLE_EQ(*session->state().networkSpeed, 0.7 * 320'000 + 0.3 * 160'000);
    engine->buffering(false);
    // The figure means something only while buffering, so it is removed and not left to go stale.
    EXPECT_FALSE(session->state().networkSpeed);
}

// Streams that break off also report an end, so the position decides. The rows fit a window of one
// percent of the duration, at least 5 s and at most 60 s: 5 s for 100 s, 18 s for 1800 s, and 60 s
// for 7200 s, where one percent would be 72. An unknown duration doesn't count as a completion.
TEST_F(PlayerSessionTest, TheEndIsACompletionWithinTheTailWindow) {
    start();
    const struct {
        microseconds position;
        microseconds duration;
        bool completion;
    } cases[] = {{94s, 100s, false},    {95s, 100s, true},    {7140s, 7200s, true},
                 {7139s, 7200s, false}, {1782s, 1800s, true}, {1781s, 1800s, false},
                 {0s, 0s, false},       {10s, 0s, false}};
    std::vector<PlaybackEndSignal> endedSignals;
    int interruptions = 0;
    QObject::connect(session.get(), &PlayerNotifier::ended,
                     [&](const PlaybackEndSignal& s) { endedSignals.push_back(s); });
    QObject::connect(session.get(), &PlayerNotifier::interrupted,
                     [&](const PlaybackEndSignal&) { ++interruptions; });
    int completions = 0;
    for (const auto& c : cases) {
        engine->duration(c.duration);
        engine->position(c.position);
        engine->completed(true);
        settle();
        completions += c.completion ? 1 : 0;
        EXPECT_EQ(static_cast<int>(endedSignals.size()), completions) << c.position.count();
        // Takes the engine's flag back, so that the next row is a new end and not a repeat.
        engine->completed(false);
    }
    // Five of the eight rows are not completions, and each is reported as an interruption, so no
    // end is lost.
    EXPECT_EQ(interruptions, 5);
    EXPECT_EQ(endedSignals[0].position, 95s);
    EXPECT_DOUBLE_EQ(endedSignals[0].progress(), 0.95);
    EXPECT_EQ(logLines("End of media at 95s/100s").size(), 1);
    EXPECT_EQ(logLines("Premature EOF at 0s/0s - stream interrupted, not a completion").size(), 1);
}

// The engine's text line is a substitute for a proper file-end event. It may end the file only
// when the channel that delivers such events is absent, or the same end could be handled twice.
TEST_F(PlayerSessionTest, NoStreamsSelectedEndsTheFileOnlyWithoutTheAsyncChannel) {
    for (const bool async : {true, false}) {
        start(async);
        ASSERT_EQ(openNow(QStringLiteral("/media/a.mkv")), PlayerOpenOutcome::opened);
        QStringList errors;
        QObject::connect(session.get(), &PlayerNotifier::playbackError,
                         [&](const QString& line) { errors << line; });
        // Cleared after the open, so the first call found below is the one the error line caused.
        verdicts->calls.clear();
        // The surrounding spaces are deliberate: the line is recognised in spite of them, and the
        // state keeps the text as it came.
        engine->error(QStringLiteral(" No video or audio streams selected. "));
        settle();
        EXPECT_EQ(errors.size(), 1) << async;
        if (async) {
            // With the channel present, the line still reaches the listeners but passes no verdict
            // on the file.
            EXPECT_TRUE(verdicts->calls.isEmpty());
            EXPECT_FALSE(session->state().fileEndError);
        } else {
            // Here the session supplies the code -16 by itself and files it under the current
            // epoch, so it can't be charged to another file.
            EXPECT_EQ(verdicts->calls.first(),
                      QStringLiteral("fileEnded(%1,-16)").arg(session->mediaEpoch()));
            EXPECT_EQ(session->state().fileEndError, (FileEndError{-16, std::nullopt}));
            EXPECT_EQ(session->state().error,
                      QStringLiteral(" No video or audio streams selected. "));
        }
        // Each round needs a fresh session with its own channel setting, so the old one is
        // disposed before the loop calls start() again.
        session->dispose();
        session.reset();
    }
}

// Follows one file through the collaborators that judge it: they hear that the old file leaves,
// are reset for the new epoch, and get that file's errors and its end.
TEST_F(PlayerSessionTest, ErrorLinesAndFileEndsReachTheVerdictsOncePerFile) {
    start();
    ASSERT_EQ(openNow(QStringLiteral("/media/a.mkv")), PlayerOpenOutcome::opened);
    const qint64 epoch = session->mediaEpoch();
    EXPECT_TRUE(verdicts->calls.contains(QStringLiteral("fileLeaving")));
    EXPECT_TRUE(verdicts->calls.contains(QStringLiteral("resetForFile(%1)").arg(epoch)));
    EXPECT_TRUE(subtitles->calls.contains(QStringLiteral("beforeOpen(0)")));
    EXPECT_TRUE(subtitles->calls.contains(QStringLiteral("newFile(0)")));

    // A failed screenshot says nothing about the file, so of these two lines only the second is
    // passed on and kept as the error.
    engine->error(QStringLiteral("Taking screenshot failed."));
    engine->error(QStringLiteral("Failed to recognize file format."));
    EXPECT_EQ(
        verdicts->calls.filter(QStringLiteral("errorLine")),
        QStringList{QStringLiteral("errorLine(Failed to recognize file format.,%1)").arg(epoch)});
    EXPECT_EQ(session->state().error, QStringLiteral("Failed to recognize file format."));

    channel->deliverFileEvent(MpvFileStarted{1});
    // The same end is delivered twice on purpose; the verdicts must hear of it once.
    channel->deliverFileEvent(MpvFileEnded{1, 4, -17});
    channel->deliverFileEvent(MpvFileEnded{1, 4, -17});
    EXPECT_EQ(verdicts->calls.filter(QStringLiteral("fileEnded")),
              QStringList{QStringLiteral("fileEnded(%1,-17)").arg(epoch)});
    EXPECT_EQ(session->state().fileEndError, (FileEndError{-17, std::nullopt}));

    // The next open clears the verdict fields.
    timers.advance(100ms);
    ASSERT_EQ(openNow(QStringLiteral("/media/b.mkv")), PlayerOpenOutcome::opened);
    EXPECT_FALSE(session->state().fileEndError);
    EXPECT_FALSE(session->state().error);
    runTask(session->stop());
    EXPECT_TRUE(subtitles->calls.contains(QStringLiteral("mediaUnloaded")));
    // Dispose has to be the last call both collaborators receive, so nothing may be reported to
    // them after it.
    session->dispose();
    EXPECT_TRUE(verdicts->calls.endsWith(QStringLiteral("dispose")));
    EXPECT_TRUE(subtitles->calls.endsWith(QStringLiteral("dispose")));
}

// Checks what the session does to a value before writing it to the engine, and that its state
// follows only writes that succeeded.
TEST_F(PlayerSessionTest, TransportWritesAndSeeks) {
    start();
    engine->duration(100s);
    engine->position(4s);
    runTask(session->seekBackward(10));
    engine->position(97s);
    runTask(session->seekForward(10));
    // Relative seeks are held within the file: 4 s minus 10 s stops at 0, and 97 s plus 10 s stops
    // at the duration of 100 s.
    EXPECT_EQ(engine->seeks, (std::vector<microseconds>{0s, 100s}));
    // A duration of zero means unknown and sets no upper limit, so the same step from 97 s now
    // goes to 107 s.
    engine->duration(0s);
    runTask(session->seekForward(10));
    EXPECT_EQ(engine->seeks.back(), 107s);
    EXPECT_EQ(logLines("seek() to 107s").size(), 1);

    // Volume is held between 0 and 1 and written as a percentage with one decimal. The state keeps
    // the exact 0.3333 while the engine is sent 33.3, so the rounding doesn't feed back into the
    // state.
    const struct {
        double volume;
        double stored;
        const char* written;
    } volumes[] = {
        {1.7, 1.0, "100.0"}, {0.25, 0.25, "25.0"}, {-1.0, 0.0, "0.0"}, {0.3333, 0.3333, "33.3"}};
    for (const auto& c : volumes) {
        runTask(session->setVolume(c.volume));
        EXPECT_DOUBLE_EQ(session->state().volume, c.stored);
        EXPECT_EQ(backend->lastSet(QStringLiteral("volume")), QString::fromLatin1(c.written));
    }
    EXPECT_TRUE(runTask(session->setAudioDelay(0.1)));
    EXPECT_EQ(backend->lastSet(QStringLiteral("audio-delay")), QStringLiteral("0.100"));

    // A failed mute leaves the state as it was.
    backend->codes[QStringLiteral("mute")] = -5;
    runTask(session->setMuted(true));
    EXPECT_FALSE(session->state().isMuted);
    backend->codes.erase(QStringLiteral("mute"));
    runTask(session->setMuted(true));
    EXPECT_TRUE(session->state().isMuted);
    // Takes back the mute in the engine as well as in the state; clearing the state alone would
    // leave the sound off.
    runTask(session->resetPageAudio());
    EXPECT_FALSE(session->state().isMuted);
    EXPECT_EQ(backend->lastSet(QStringLiteral("mute")), QStringLiteral("no"));

    runTask(session->setPlaybackSpeed(1.5));
    EXPECT_EQ(engine->rates, std::vector<double>{1.5});
    EXPECT_EQ(session->state().playbackSpeed, 1.5);
    runTask(session->reloadAudioOutput());
    EXPECT_EQ(backend->commands.back(), QStringList{QStringLiteral("ao-reload")});
}

// The audio session shows what the system's media controls display. Its snapshots depend on more
// than the engine: on whether the stream is live, on a parked stop and on a running switch of
// media.
TEST_F(PlayerSessionTest, TransportSnapshotsFollowTheSession) {
    start();
    const SharedFuture<PlayerOpenOutcome> opening =
        startTask(session->open(QStringLiteral("udp://239.0.0.1:1234"), std::nullopt, std::nullopt,
                                PlaybackTlsPolicy::legacyUnverified, std::nullopt, true));
    settle();
    EXPECT_EQ(runTask(opening.wait()), PlayerOpenOutcome::opened);
    engine->duration(3600s);
    engine->position(30s);
    engine->playing(true);
    const AudioSessionTransport live = audio->transports.back();
    EXPECT_EQ(live.status, TransportStatus::playing);
    // The last argument of the open marks the stream as live, so the 30 s and 3600 s the engine
    // reported are withheld; a live stream has no meaningful place or length to show.
    EXPECT_EQ(live.position, 0us);
    EXPECT_FALSE(live.duration);

    runTask(session->stop(std::nullopt, true));
    engine->playing(false);
    EXPECT_EQ(audio->transports.back().status, TransportStatus::paused) << "parked";

    // Two switches overlap. Engagement and the buffering status last until the final token is
    // ended, in whichever order the ends arrive.
    const PlayerNotifier::MediaSwitchToken a = session->beginMediaSwitch(true);
    const PlayerNotifier::MediaSwitchToken b = session->beginMediaSwitch(false);
    EXPECT_EQ(audio->transports.back().status, TransportStatus::buffering);
    session->endMediaSwitch(a);
    // This number matches neither token. Ending an unknown switch must be ignored, or it would cut
    // off the one still running.
    session->endMediaSwitch(a + b + 100);
    EXPECT_TRUE(session->isEngagedNow());
    session->endMediaSwitch(b);
    EXPECT_FALSE(session->isEngagedNow());
    // The first pair comes from the open without a lease, the second from the two switches
    // together.
    EXPECT_EQ(engagements, (std::vector<bool>{true, false, true, false}));
}

// The warm-up loads and unloads media in the same engine that pages use. It must stay invisible
// when alone and must not unload what a page has opened in the meantime.
TEST_F(PlayerSessionTest, TheWarmUpLeavesAPagesMediaAlone) {
    start();
    runTask(session->warmUp());
    ASSERT_EQ(engine->opens.size(), 1u);
    EXPECT_EQ(engine->opens[0].uri, QString::fromLatin1(PlayerNotifier::kWarmUpUrl));
    // Loaded paused and stopped once, with no engagement reported, so that nothing outside can
    // mistake it for playback.
    EXPECT_FALSE(engine->opens[0].play);
    EXPECT_EQ(engine->stops, 1);
    EXPECT_TRUE(engagements.empty());
    EXPECT_FALSE(session->state().currentMediaUrl);

    // A page that opened while the warm-up loaded keeps its media.
    SharedFuture<void>::Promise loading;
    engine->gate = loading.future();
    const SharedFuture<void> warming = startTask(session->warmUp());
    settle();
    // Removed before the page opens, so that only the warm-up's load hangs on it and the page's
    // open goes straight through.
    engine->gate.reset();
    const PlayerLease lease = session->acquire();
    const SharedFuture<PlayerOpenOutcome> opening =
        startTask(open(QStringLiteral("/media/a.mkv"), lease));
    loading.complete();
    timers.advance(100ms);
    settle();
    ASSERT_TRUE(warming.isFinished());
    EXPECT_EQ(runTask(opening.wait()), PlayerOpenOutcome::opened);
    // Still the single stop of the first warm-up: the second one saw a newer caller and left the
    // engine alone.
    EXPECT_EQ(engine->stops, 1);
    EXPECT_EQ(session->state().currentMediaUrl, QStringLiteral("/media/a.mkv"));
    EXPECT_EQ(logLines("warm-up superseded; leaving its unload to the newer caller").size(), 1);
}

// Signals are queued, so some may be waiting when the session is disposed. They must be dropped,
// as their listeners may expect a live session.
TEST_F(PlayerSessionTest, NothingIsEmittedAfterDispose) {
    start();
    int emitted = 0;
    QObject::connect(session.get(), &PlayerNotifier::bufferingChanges, [&](bool) { ++emitted; });
    QObject::connect(session.get(), &PlayerNotifier::engagementChanges, [&](bool) { ++emitted; });
    QObject::connect(session.get(), &NotifierBase::changed, [&] { ++emitted; });
    engine->buffering(true);
    engine->playing(true);
    // Called before settle(), with the buffering signal still in the queue; only the immediate
    // state change has been counted.
    session->dispose();
    settle();
    EXPECT_EQ(emitted, 1) << "the state change before dispose only";
    // Even a call that normally reports engagement stays silent on a disposed session.
    session->acquire();
    settle();
    EXPECT_EQ(emitted, 1);
}

// The check is asked from outside the player, so it must not create a session merely to find that
// nothing is playing.
TEST_F(PlayerSessionTest, ThePlayerKeepsTheAppBusyOnlyOnceMadeAndPlayingOrHoldingMedia) {
    ProviderContainer container;
    EXPECT_FALSE(playerKeepsAppBusy(container));
    EXPECT_FALSE(container.exists(playerProvider)) << "looking never makes the session";

    start();
    // The deleter does nothing because the fixture's unique_ptr owns the session; with a normal
    // one the container would delete it a second time.
    container.provide(playerProvider,
                      std::shared_ptr<PlayerNotifier>(session.get(), [](PlayerNotifier*) {}));
    EXPECT_FALSE(playerKeepsAppBusy(container));
    engine->buffering(true);
    engine->playing(true);
    EXPECT_TRUE(playerKeepsAppBusy(container));
    engine->playing(false);
    EXPECT_FALSE(playerKeepsAppBusy(container));
    // The engine last reported that it isn't playing, so from here on the loaded media alone keeps
    // the app busy, until the stop unloads it.
    ASSERT_EQ(openNow(QStringLiteral("/media/a.mkv")), PlayerOpenOutcome::opened);
    EXPECT_TRUE(playerKeepsAppBusy(container));
    runTask(session->stop());
    EXPECT_FALSE(playerKeepsAppBusy(container));
}

} // namespace
} // namespace kestro::test
