// The session's verdicts over the real libmpv 0.35, playing files ffmpeg makes: what reaches
// the published state and the error stream. The verdict windows run on scripted timers, moved
// once the engine's lines arrived; the rest of the session keeps real time.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <algorithm>

#include "domain/player/decoder_fallback_hold.h"
#include "domain/player/player_notifier.h"
#include "domain/player/session_fixture.h"
#include "domain/player/session_verdicts.h"
#include "domain/player/video_undecodable.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/scripted_timers.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "toolkit/subscription.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Two kinds of time meet here. The engine works in real time, so tests wait for it with until();
// the verdict windows use the scripted timers and stay open until a test calls advance(). A test
// therefore waits until the engine's line or the window is there, checks that nothing was decided
// yet, and then moves the window on, however slow the machine is.
class SessionVerdictsEngineTest : public TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    static void SetUpTestSuite() { velune::Velune::ensureInitialized(); }

    // The log mark is taken before the session exists, so that logLines() also covers its startup
    // but nothing from earlier tests. The signals are connected before any file is opened.
    void SetUp() override {
        TempDirTest::SetUp();
        logMark_ = SessionLog::instance().mark();
        PlayerSessionSetup setup;
        // The session runs without a video output, which is why tests that need a decoder at open
        // have to set "vid" themselves.
        setup.engine.makeVideoController = {};
        // Only the verdict windows get the scripted timers.
        setup.verdictTimers = timers.starter();
        session = std::make_unique<PlayerNotifier>(std::move(setup));
        // Listens to the player directly, ahead of the session's verdicts. A line that the session
        // still holds or later drops is seen here, but not in `errors`.
        engineErrors = session->player().stream().error.listen(
            [this](const QString& line) { engineLines << line; });
        runTask(native().initialized().wait());
        // mpv's null output needs no sound device yet still consumes audio at playing speed, so
        // positions advance as they would for a listener.
        runTask(native().setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        QObject::connect(session.get(), &PlayerNotifier::playbackError,
                         [this](const QString& line) { errors << line; });
        QObject::connect(session.get(), &PlayerNotifier::videoRouteChanged,
                         [this](const VideoRouteChange& change) { routeChanges.push_back(change); });
    }

    // The future for the core's end must be fetched while the session lives, because native() goes
    // through it. Waiting for it keeps one test's core from running on into the next; the limit is
    // the core's own delay plus 10 s.
    void TearDown() override {
        engineErrors.reset();
        const SharedFuture<void> gone = native().coreDestroyed();
        session->dispose();
        session.reset();
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
    }

    // The cast holds because the setup leaves the player on its native implementation. The
    // reference is good only until session.reset().
    velune::NativePlayer& native() const {
        return static_cast<velune::NativePlayer&>(session->player().platform());
    }

    // "opened" means only that the load was started. A file that cannot be played also returns it,
    // and its error arrives later through the state.
    PlayerOpenOutcome open(const QString& url) {
        return runTask(session->open(url, session->acquire(), std::nullopt,
                                     PlaybackTlsPolicy::notApplicable),
                       30s);
    }

    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = temp.path() + u'/' + name;
        QFile file(path);
        // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void.
        // The file is flushed and closed when `file` goes out of scope, before the caller can open
        // the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList logLines(const QString& needle) const {
        return SessionLog::instance().since(logMark_, needle);
    }

    // Returns false when the time runs out, so the result has to be checked by the caller. The
    // generous default costs nothing when the condition is met early.
    static bool until(const std::function<bool()>& predicate,
                      std::chrono::milliseconds timeout = 20s) {
        return processEventsUntil(predicate, timeout);
    }

    // A window is recognised by its length alone. Two live timers of equal delay could not be told
    // apart.
    bool windowOpen(std::chrono::milliseconds length) const {
        const auto live = timers.live();
        return std::any_of(live.begin(), live.end(),
                           [length](const auto& timer) { return timer->delay == length; });
    }

    bool engineWrote(const QString& needle) const {
        return std::any_of(engineLines.begin(), engineLines.end(),
                           [&needle](const QString& line) { return line.contains(needle); });
    }

    // Moves the scripted windows on and lets what they fired run.
    void advance(std::chrono::milliseconds by) {
        // Moving the timers only fires them; the short spell of events afterwards lets the session
        // finish what they started.
        timers.advance(by);
        processEventsFor(50ms);
    }

    // Writes an engine property the way the pages' switches do.
    void engineSet(const char* name, const QString& value) const {
        // Waits until the engine has taken the value, so that an open or a track change right
        // after it already sees the setting.
        runTask(native().setProperty(QString::fromLatin1(name), value));
    }

    // The declaration order counts: the timers refer to the clock, and the session uses the
    // timers, so both must be destroyed after the session.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::unique_ptr<PlayerNotifier> session;
    std::unique_ptr<Subscription> engineErrors;
    QStringList engineLines;
    QStringList errors;
    std::vector<VideoRouteChange> routeChanges;
    qint64 logMark_ = 0;
};

TEST_F(SessionVerdictsEngineTest, ZeroBytesAreAnUnrecognisedFormatJudgedAgainNextTime) {
    // The name says mkv, but with nothing but zeros in it no demuxer recognises the content.
    const QString path = write(QStringLiteral("zeros.mkv"), QByteArray(200 * 1024, '\0'));
    for (int round = 1; round <= 2; ++round) {
        // The second round is opened again and adds a second route change. An unrecognised format
        // is not remembered, unlike an unsupported codec, whose next open fails at once.
        ASSERT_EQ(open(path), PlayerOpenOutcome::opened);
        ASSERT_TRUE(until([&] { return int(routeChanges.size()) == round; })) << round;
        EXPECT_EQ(session->state().error, QStringLiteral("Unsupported video: unrecognized format"));
        // The codec text is empty because without a demuxer there is no track to name.
        EXPECT_EQ(session->state().unsupportedVideoCodec,
                  (UnsupportedVideo{QString(), UnsupportedVideoKind::unrecognizedFormat}));
    }
    EXPECT_EQ(routeChanges[0].url, path);
}

TEST_F(SessionVerdictsEngineTest, AnMp3WithACoverPictureIsDirectAndRemembered) {
    // Not a name mpv's cover-art-auto loads from the song's folder ("cover.png" would add a
    // second cover track).
    const QString cover = temp.path() + QStringLiteral("/picture.png");
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("color=c=red:s=64x64:d=1"), QStringLiteral("-frames:v"),
               QStringLiteral("1"), cover});
    const QString song = temp.path() + QStringLiteral("/song.mp3");
    // Takes the audio from the first input and the picture from the second, and marks the picture
    // as attached, which makes mpv list it as a cover and not as a film.
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-i"), cover,
               QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"),
               QStringLiteral("1:v"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
               QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
               QStringLiteral("-id3v2_version"), QStringLiteral("3"), song});
    // The engine runs with "audio-display"="no": mpv never selects a song's cover.
    const QString expected =
        QStringLiteral("mpv can show this file (EngineLoadReport(mp3, [video(mjpeg, cover)]))");
    ASSERT_EQ(open(song), PlayerOpenOutcome::opened);
    ASSERT_TRUE(until([&] { return logLines(expected).size() == 1; }))
        << logLines(QStringLiteral("VideoRoute")).join(u'\n').toStdString();
    EXPECT_EQ(session->pictureCheck(), PictureCheck::picture);
    ASSERT_EQ(open(song), PlayerOpenOutcome::opened);
    // Gives a second judgement real time to show up in the log. The count staying at 1 means that
    // the verdict was remembered.
    processEventsFor(1500ms);
    EXPECT_EQ(logLines(QStringLiteral("mpv can show this file")).size(), 1);
    EXPECT_TRUE(routeChanges.empty());
}

TEST_F(SessionVerdictsEngineTest, FilesThatEndWithAnError) {
    const QString srt = write(QStringLiteral("main.srt"),
                              "1\n00:00:00,000 --> 00:00:02,000\nHello\n");
    // Listening for a moment lets the system pick a free port. The number must be read before
    // close(), since a server that no longer listens reports port 0; after closing, a connection
    // to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedUrl =
        QStringLiteral("http://127.0.0.1:%1/clip.mkv").arg(closed.serverPort());
    closed.close();

    // Nothing to play waits 300 ms for a verdict line that may name a picture.
    const struct {
        const char* name;
        QString url;
        FileEndError ended;
        bool waits;
    } cases[] = {
        {"a subtitle file as the main file", srt, FileEndError{-16, std::nullopt}, true},
        {"a closed port", closedUrl, FileEndError{-13, std::nullopt}, false},
    };
    for (const auto& c : cases) {
        errors.clear();
        ASSERT_EQ(open(c.url), PlayerOpenOutcome::opened) << c.name;
        if (c.waits) {
            // The window cannot run out by itself, so the check for "no error yet" holds at any
            // machine speed, and only the advance lets the end be published.
            ASSERT_TRUE(until([&] { return windowOpen(SessionVerdicts::kNothingToPlayWait); }))
                << c.name;
            processEventsFor(50ms);
            EXPECT_FALSE(session->state().fileEndError) << c.name;
            advance(SessionVerdicts::kNothingToPlayWait);
        }
        ASSERT_TRUE(until([&] { return session->state().fileEndError.has_value(); })) << c.name;
        // Compared as text so that a failure prints both values in readable form.
        EXPECT_EQ(session->state().fileEndError->toString().toStdString(),
                  c.ended.toString().toStdString())
            << c.name;
        EXPECT_EQ(session->enginePosition(), 0us) << c.name;
        if (c.url == closedUrl) {
            // The error line and the file's end can arrive in either order, so the line gets a
            // wait of its own.
            ASSERT_TRUE(until([&] { return !errors.isEmpty(); })) << c.name;
            EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Failed to open"))) << c.name;
        }
    }
}

// "vd"="lavc:none,-" leaves libmpv no video decoder: once video is selected (the core starts
// with "vid"="no", as without a video output) it writes "Failed to initialize a decoder for
// codec 'h264'." (error level, prefix "vd") and ends the file, a/v or not.
TEST_F(SessionVerdictsEngineTest, AFileWhoseVideoDecoderFailsAtOpenEndsNamingItsPicture) {
    const QString avClip = ClipMaker(temp.path()).make({});
    const QString videoOnly = temp.path() + QStringLiteral("/video-only.mkv");
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=s=320x240:r=25:d=2"), QStringLiteral("-c:v"),
               QStringLiteral("libx264"), videoOnly});
    // Both settings must be made before the opens below: without "vid" no decoder would be tried
    // and no line written.
    engineSet("vid", QStringLiteral("auto"));
    engineSet("vd", QStringLiteral("lavc:none,-"));
    const VideoUndecodable h264{QStringLiteral("h264"), std::nullopt, false};
    const struct {
        const char* name;
        QString path;
        // The same decoder failure ends the two files with different codes, -16 when video was all
        // there was and -20 when there is audio too. Both must name h264.
        FileEndError ended;
    } cases[] = {
        {"video only", videoOnly, FileEndError{-16, h264}},
        {"audio and video", avClip, FileEndError{-20, h264}},
    };
    for (const auto& c : cases) {
        // Without this the second file would match the decoder line left by the first and stop
        // waiting too early.
        engineLines.clear();
        ASSERT_EQ(open(c.path), PlayerOpenOutcome::opened) << c.name;
        // The verdict line and the file's end come in no fixed order: an end before the line
        // waits for it.
        ASSERT_TRUE(until([&] {
            return session->state().fileEndError.has_value() ||
                   (windowOpen(SessionVerdicts::kNothingToPlayWait) &&
                    engineWrote(QStringLiteral("Failed to initialize a decoder")));
        })) << c.name;
        // An end that came before the line is stuck in the scripted window, and only moving it on
        // publishes the result.
        if (!session->state().fileEndError)
            advance(SessionVerdicts::kNothingToPlayWait);
        ASSERT_TRUE(until([&] { return session->state().fileEndError.has_value(); })) << c.name;
        EXPECT_EQ(session->state().fileEndError->toString().toStdString(),
                  c.ended.toString().toStdString())
            << c.name;
    }
}

TEST_F(SessionVerdictsEngineTest, AVideoTrackWithoutADecoderLeavesTheSoundPlayingUntilItDecodes) {
    // Ten seconds leave enough sound to show that playback goes on after the verdict.
    const QString clip = ClipMaker(temp.path()).make({.duration = 10s});
    ASSERT_EQ(open(clip), PlayerOpenOutcome::opened);
    ASSERT_TRUE(until([&] { return session->enginePosition() > 0us; }));
    velune::VideoTrack first;
    first.id = QStringLiteral("1");
    // mpv picks a decoder when a track is selected. The track is therefore switched off, "vd"
    // changed, and the track selected again, so that the failure happens in the middle of playback
    // and not at open.
    runTask(session->setVideoTrack(velune::VideoTrack::noTrack()));
    engineSet("vd", QStringLiteral("lavc:none,-"));
    runTask(session->setVideoTrack(first));
    // The verdict is judged 2 s after the last decoder line.
    ASSERT_TRUE(until([&] {
        return engineWrote(QStringLiteral("Failed to initialize a decoder")) &&
               windowOpen(VideoVerdictHold::kQuiet);
    }));
    processEventsFor(50ms);
    EXPECT_NE(session->pictureCheck(), PictureCheck::undecodable);
    advance(VideoVerdictHold::kQuiet);
    ASSERT_TRUE(until([&] { return session->pictureCheck() == PictureCheck::undecodable; }))
        << toString(session->pictureCheck()).toStdString();
    EXPECT_EQ(session->state().videoUndecodable,
              (VideoUndecodable{QStringLiteral("h264"), std::nullopt, false}));
    EXPECT_FALSE(session->state().fileEndError);
    // A position that moves on by half a second shows that the sound plays on with the picture
    // lost.
    const std::chrono::microseconds then = session->enginePosition();
    EXPECT_TRUE(until([&] { return session->enginePosition() >= then + 500ms; }));

    // An empty "vd" brings back mpv's own choice, but it takes effect only once the track is
    // selected anew. The frames that then arrive withdraw the verdict.
    engineSet("vd", QString());
    runTask(session->setVideoTrack(velune::VideoTrack::noTrack()));
    runTask(session->setVideoTrack(first));
    ASSERT_TRUE(until([&] { return !session->state().videoUndecodable; }));
    EXPECT_EQ(session->pictureCheck(), PictureCheck::picture);
}

// Without a GPU every hardware decoder fails to open; mpv's own fall-back decodes in software.
TEST_F(SessionVerdictsEngineTest, AHardwareDecoderThatCannotOpenIsAbsorbed) {
    const QString clip = ClipMaker(temp.path()).make({.duration = 10s});
    engineSet("vid", QStringLiteral("auto"));
    engineSet("hwdec", QStringLiteral("auto"));
    ASSERT_EQ(open(clip), PlayerOpenOutcome::opened);
    // The attempt lines come before the software decoder's first frame.
    ASSERT_TRUE(until([&] {
        return session->enginePosition() > 0us && windowOpen(DecoderFallbackHold::kWindow);
    }));
    EXPECT_TRUE(logLines(QStringLiteral("mpv's fallback took over")).isEmpty());
    advance(DecoderFallbackHold::kWindow);
    ASSERT_TRUE(
        until([&] { return logLines(QStringLiteral("mpv's fallback took over")).size() == 1; }));
    // Twice the window again, plus real time for the engine, would bring out a second log line or
    // a late error if the hold had left anything behind.
    advance(2 * DecoderFallbackHold::kWindow);
    processEventsFor(500ms);
    EXPECT_EQ(logLines(QStringLiteral("mpv's fallback took over")).size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(session->state().error);
    EXPECT_FALSE(session->state().fileEndError);
}

} // namespace
} // namespace kestro::test
