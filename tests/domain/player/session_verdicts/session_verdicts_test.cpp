// The session's own verdicts over a scripted player and channel, on scripted timers.
#include <gtest/gtest.h>

#include <QSslConfiguration>

#include "domain/player/playback_diagnostics.h"
#include "domain/player/session_fixture.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The scripted decoder-list below names h264 and mp3, so a file with this selected track is judged
// playable.
const QString kH264Track =
    QStringLiteral(R"([{"type":"video","id":1,"codec":"h264","selected":true}])");
// No hevc entry stands in the scripted decoder-list, so a load report with these tracks ends in a
// refusal. The audio track does not save the file: the picture alone decides. Two tests also hand
// this list out through `facts` as the tracks behind a decoder failure.
const QString kHevcTrack =
    QStringLiteral(R"([{"type":"video","id":1,"codec":"hevc","selected":true},)"
                   R"({"type":"audio","id":1,"selected":true}])");

// Nothing here runs by itself. A test opens a file, writes engine lines or events, moves the
// scripted timers and calls settle() so that the queued work runs before it checks the state. What
// the session asks the engine is answered by the callback in startWith(), from members the test
// may change between steps.
class SessionVerdictsTest : public SessionFixture {
protected:
    // The answers must be in place before start(), and the signals can only be connected after it,
    // because start() makes the session they belong to. Anything a test wants in place when the
    // session is made, such as startupWrites or caBundles, therefore has to be set before this
    // call.
    void startWith(QString fileFormat, QString trackList) {
        format = std::move(fileFormat);
        tracks = std::move(trackList);
        // Requests are told apart by the property names they ask for. The callback captures `this`
        // and reads the members at each request, so a test can leave the format empty, open a
        // file, and fill the format in later to let the report arrive.
        answer = [this](const QStringList& names) -> std::optional<MpvPropertyTexts> {
            if (names.contains(QStringLiteral("decoder-list")))
                return MpvPropertyTexts{{QStringLiteral("decoder-list"),
                                         QStringLiteral(R"([{"codec":"h264"},{"codec":"mp3"}])")}};
            if (names.contains(QStringLiteral("file-format"))) {
                // Counts the reads of the load report. An unchanged count across a later open
                // shows that the verdict was remembered and the engine was not asked again.
                ++loadReads;
                // An empty file-format keeps the load unjudged: the session goes on polling until
                // a format appears or its time runs out.
                return MpvPropertyTexts{{QStringLiteral("file-format"), format},
                                        {QStringLiteral("track-list"), tracks},
                                        {QStringLiteral("idle-active"), QStringLiteral("no")}};
            }
            // Requests without decoder-list or file-format land here. Until a test sets `facts`
            // this is nullopt, which the session takes as an engine that gave no reply.
            return facts;
        };
        start(true, true);
        QObject::connect(session.get(), &PlayerNotifier::videoRouteChanged,
                         [this](const VideoRouteChange& change) { routeChanges.push_back(change); });
        QObject::connect(session.get(), &PlayerNotifier::playbackError,
                         [this](const QString& line) { errors << line; });
    }

    // Lets the scripted time run in poll steps.
    void run(std::chrono::milliseconds total) {
        // Settling after each step lets one poll finish before the next is due. The total is
        // rounded up to whole steps, so run(300ms) would move the time by 500 ms; tests that need
        // a finer edge advance the timers themselves.
        for (auto passed = 0ms; passed < total; passed += 250ms) {
            timers.advance(250ms);
            settle();
        }
    }

    // The start and the end carry the same entry number, and each call in a test uses a new one.
    // No timer moves here, so a state that is set right after this call was set without waiting.
    void endFile(qint64 entry, int error) {
        channel->deliverFileEvent(MpvFileStarted{entry});
        channel->deliverFileEvent(MpvFileEnded{entry, 4, error});
        settle();
    }

    QString format;
    QString tracks;
    std::optional<MpvPropertyTexts> facts;
    int loadReads = 0;
    // Holds refusals only in practice: a file judged playable adds nothing here.
    std::vector<VideoRouteChange> routeChanges;
    // The published error stream, which is not the same as state().error: a line can be published
    // here and still leave the state's error empty.
    QStringList errors;
};

TEST_F(SessionVerdictsTest, AnUnsupportedCodecIsRefusedOnceJudgedAndAtOnceOnTheNextOpen) {
    startWith(QString(), kHevcTrack);
    const PlayerLease lease = session->acquire();
    // The open succeeds although the file will be refused, because the verdict needs the load
    // report and that comes later.
    ASSERT_EQ(openNow(QStringLiteral("/media/a.mkv"), lease), PlayerOpenOutcome::opened);
    // Lines written while the load is judged wait for the verdict.
    engine->error(QStringLiteral("Failed to open /media/a.mkv."));
    settle();
    EXPECT_FALSE(session->state().error);
    format = QStringLiteral("matroska");
    // One poll step is enough, since the report is complete as soon as the format is known.
    run(250ms);
    EXPECT_EQ(session->state().error, QStringLiteral("Unsupported video: hevc"));
    EXPECT_EQ(session->state().unsupportedVideoCodec,
              (UnsupportedVideo{QStringLiteral("hevc"), UnsupportedVideoKind::codec}));
    ASSERT_EQ(routeChanges.size(), 1u);
    EXPECT_EQ(routeChanges[0].url, QStringLiteral("/media/a.mkv"));
    EXPECT_EQ(routeChanges[0].verdict.toString(), QStringLiteral("VideoRouteVerdict(unsupported, hevc)"));
    // The refusal also stops the file, so no media is current any more.
    EXPECT_FALSE(session->state().currentMediaUrl);
    // The "Failed to open" line held during the load is discarded with the refused file and never
    // published; the refusal's own text is the error that stays.
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(logLines(QStringLiteral("mpv cannot show this file's picture (EngineLoadReport(matroska, "
                                      "[video(hevc, selected)])): VideoRouteVerdict(unsupported, hevc)"))
                  .size(),
              1);
    // A line of the stopped file is dropped.
    engine->error(QStringLiteral("late line"));
    settle();
    EXPECT_EQ(logLines(QStringLiteral("dropped \"late line\": its file was refused")).size(), 1);

    // The second open of the same path fails straight away from the remembered verdict. Even a
    // second of polling time adds no read of the load report and no second route change, yet the
    // error text is set again for the user to see.
    const int reads = loadReads;
    EXPECT_EQ(openNow(QStringLiteral("/media/a.mkv"), lease), PlayerOpenOutcome::failed);
    run(1s);
    EXPECT_EQ(loadReads, reads);
    EXPECT_EQ(routeChanges.size(), 1u);
    EXPECT_EQ(session->state().error, QStringLiteral("Unsupported video: hevc"));
    EXPECT_EQ(logLines(QStringLiteral("refused: no engine here can show this video (hevc)")).size(), 2);
}

TEST_F(SessionVerdictsTest, HeldLinesOfADirectFileArePublishedInOrderAfterTheVerdict) {
    startWith(QString(), kH264Track);
    ASSERT_EQ(openNow(QStringLiteral("/media/b.mkv")), PlayerOpenOutcome::opened);
    engine->error(QStringLiteral("first"));
    engine->error(QStringLiteral("second"));
    settle();
    EXPECT_TRUE(errors.isEmpty());
    // The arriving format completes the report, the verdict is "direct", and the two held lines
    // are let go.
    format = QStringLiteral("matroska");
    run(250ms);
    EXPECT_EQ(errors, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(session->state().error, QStringLiteral("second"));
    // The serial counts both published lines, while state().error keeps just the last of them.
    EXPECT_EQ(session->errorSerial(), 2);
    // Only a refusal is announced as a route change; a playable file is not.
    EXPECT_TRUE(routeChanges.empty());
    // Remembered as direct: the next open has no watch.
    const int reads = loadReads;
    ASSERT_EQ(openNow(QStringLiteral("/media/b.mkv")), PlayerOpenOutcome::opened);
    run(1s);
    EXPECT_EQ(loadReads, reads);
}

TEST_F(SessionVerdictsTest, WithoutAReportInTwentySecondsTheFilePlaysAndIsJudgedNextTime) {
    startWith(QString(), kHevcTrack);
    ASSERT_EQ(openNow(QStringLiteral("/media/c.mkv")), PlayerOpenOutcome::opened);
    engine->error(QStringLiteral("held"));
    // 79 steps of 250 ms end at 19.75 s, one step short of the limit, so the line is still held.
    // The next 500 ms reach 20.25 s and pass it.
    run(19750ms);
    EXPECT_TRUE(errors.isEmpty());
    run(500ms);
    // The tracks are hevc and would have been refused had a format arrived. Without one the file
    // is left playing and its held line is published like that of a playable file.
    EXPECT_EQ(errors, QStringList{QStringLiteral("held")});
    EXPECT_EQ(logLines(QStringLiteral("no load report in time; judged on a later open")).size(), 1);
    const int reads = loadReads;
    ASSERT_EQ(openNow(QStringLiteral("/media/c.mkv")), PlayerOpenOutcome::opened);
    // No timer is moved, so the growing count shows two things: the file was not remembered, and
    // the first read of a new watch happens at once and not after a poll step.
    settle();
    EXPECT_GT(loadReads, reads);
}

TEST_F(SessionVerdictsTest, NothingToPlayWaitsForAVerdictLineAndNamesItsPicture) {
    // With the format known from the start, the 250 ms after each open settle the load verdict, so
    // what follows tests the end of the file alone.
    startWith(QStringLiteral("matroska"), kH264Track);
    ASSERT_EQ(openNow(QStringLiteral("/media/d.srt")), PlayerOpenOutcome::opened);
    run(250ms);
    endFile(1, -16);
    EXPECT_FALSE(session->state().fileEndError);
    // 299 ms and then 1 ms pin the wait to exactly 300 ms. run() cannot do this, as it moves in
    // steps of 250 ms.
    timers.advance(299ms);
    settle();
    EXPECT_FALSE(session->state().fileEndError);
    timers.advance(1ms);
    settle();
    // No decoder line came during the wait, so the end is published without a picture.
    EXPECT_EQ(session->state().fileEndError, (FileEndError{-16, std::nullopt}));
    // One per file: a second end changes nothing.
    endFile(2, -13);
    EXPECT_EQ(session->state().fileEndError, (FileEndError{-16, std::nullopt}));

    // An a/v file whose decoder failed at its start: -20 with the verdict line's picture, at once.
    ASSERT_EQ(openNow(QStringLiteral("/media/e.mkv")), PlayerOpenOutcome::opened);
    run(250ms);
    engine->error(QStringLiteral("Failed to initialize a decoder for codec 'h264'"));
    settle();
    // The line is already there when the file ends, so the end has nothing to wait for and takes
    // its codec name from it. The new open has also cleared the way for a new end, after the one
    // kept for the file before.
    endFile(3, -20);
    EXPECT_EQ(session->state().fileEndError,
              (FileEndError{-20, VideoUndecodable{QStringLiteral("h264"), std::nullopt, false}}));
    EXPECT_EQ(logLines(QStringLiteral("FileEndError(-20, VideoUndecodable(h264))")).size(), 1);

    // -13 never waits and never names a picture.
    ASSERT_EQ(openNow(QStringLiteral("/media/f.mkv")), PlayerOpenOutcome::opened);
    run(250ms);
    engine->error(QStringLiteral("Failed to initialize a decoder for codec 'h264'"));
    settle();
    endFile(4, -13);
    EXPECT_EQ(session->state().fileEndError, (FileEndError{-13, std::nullopt}));
}

TEST_F(SessionVerdictsTest, ThePictureCheckFollowsTheHoldAndTheVerdict) {
    startWith(QStringLiteral("matroska"), kH264Track);
    int changes = 0;
    // Counts notifications, so that the test can tell a changed value that was announced from one
    // that a listener would miss.
    QObject::connect(session.get(), &PlayerNotifier::pictureCheckChanges, [&] { ++changes; });
    EXPECT_EQ(session->pictureCheck(), PictureCheck::pending);
    ASSERT_EQ(openNow(QStringLiteral("/media/g.mkv")), PlayerOpenOutcome::opened);
    run(250ms);
    EXPECT_EQ(session->pictureCheck(), PictureCheck::picture);
    // Describes a player whose video is off while audio track 1 plays, which is what the session
    // finds when it looks into the decoder line. The load itself was already judged as h264, so
    // the hevc list here does not lead to a refusal.
    facts = MpvPropertyTexts{{QStringLiteral("track-list"), kHevcTrack},
                             {QStringLiteral("vid"), QStringLiteral("no")},
                             {QStringLiteral("current-tracks/audio/id"), QStringLiteral("1")}};
    const int before = changes;
    engine->error(QStringLiteral("Failed to initialize a decoder for codec 'hevc'"));
    settle();
    // From the decoder line until its verdict the answer is open again, although the load had
    // already settled it as a picture.
    EXPECT_EQ(session->pictureCheck(), PictureCheck::pending);
    EXPECT_GT(changes, before);
    // The line is judged after 2 s without another decoder line; before that, mpv might still find
    // a decoder that works.
    timers.advance(2s);
    settle();
    EXPECT_EQ(session->pictureCheck(), PictureCheck::undecodable);
    EXPECT_EQ(session->state().videoUndecodable,
              (VideoUndecodable{QStringLiteral("hevc"), std::nullopt, false}));
    // The verdict's line reaches the stream, not the error.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to initialize a decoder for codec 'hevc'")});
    EXPECT_FALSE(session->state().error);
    // Frames after the verdict withdraw it.
    engine->videoParams(velune::VideoParams{.pixelformat = QStringLiteral("yuv420p")});
    settle();
    EXPECT_FALSE(session->state().videoUndecodable);
    EXPECT_EQ(session->pictureCheck(), PictureCheck::picture);
    EXPECT_EQ(logLines(QStringLiteral("frames arrived: the video decodes after all, notice withdrawn"))
                  .size(),
              1);
}

TEST_F(SessionVerdictsTest, AbsorbedDecoderAttemptsShowNoError) {
    startWith(QStringLiteral("matroska"), kH264Track);
    ASSERT_EQ(openNow(QStringLiteral("/media/h.mkv")), PlayerOpenOutcome::opened);
    run(250ms);
    engine->error(QStringLiteral("Could not open codec."));
    settle();
    // `facts` is unset, so nothing reports the video as lost. After 5 s the hold is long over, the
    // line has been dropped as an absorbed attempt, and the log shows it once and not once per
    // poll.
    run(5s);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(session->state().error);
    EXPECT_EQ(logLines(QStringLiteral("mpv's fallback took over")).size(), 1);
}

TEST_F(SessionVerdictsTest, ARejectedBundleReopensOnceAgainstTheSystemStore) {
    TempDir folder;
    // One certificate from the system store is enough to build a real bundle file in the temporary
    // folder.
    CaBundleManager bundles([] { return QSslConfiguration::systemCaCertificates().mid(0, 1); },
                            [path = folder.path()]() -> QCoro::Task<QString> { co_return path; });
    runTask(bundles.build());
    ASSERT_TRUE(bundles.usableBundlePath());
    // Must come before startWith(), which builds the session that uses the bundle.
    caBundles = &bundles;
    startWith(QStringLiteral("matroska"), kH264Track);
    int reloads = 0;
    QObject::connect(session.get(), &PlayerNotifier::mediaReloaded, [&] { ++reloads; });
    const QString url = QStringLiteral("https://media.example.com/v.mkv");
    // The open waits for the decoder release delay on the scripted timers. It has to run as a
    // started task, since waiting for it here would block the very code that moves those timers.
    const SharedFuture<PlayerOpenOutcome> opening = startTask(session->open(
        url, session->acquire(), std::nullopt, PlaybackTlsPolicy::verify));
    settle();
    timers.advance(PlayerNotifier::kDecoderRelease);
    settle();
    ASSERT_EQ(runTask(opening.wait()), PlayerOpenOutcome::opened);
    // Makes sure the first open really used the bundle; otherwise the missing ca_file further down
    // would prove nothing.
    ASSERT_TRUE(backend->lastSet(QStringLiteral("stream-lavf-o"))->contains(QStringLiteral("ca_file")));
    const qint64 mediaEpoch = session->mediaEpoch();

    // GnuTLS cannot read the bundle; the load then fails.
    engine->log(QStringLiteral("ffmpeg"), QStringLiteral("tls: Base64 decoding error.\n"));
    engine->error(QStringLiteral("Failed to open ") + url + u'.');
    settle();
    ASSERT_EQ(engine->opens.size(), 2u);
    EXPECT_EQ(engine->opens[1].uri, engine->opens[0].uri);
    // The re-open counts as new media to those who watch the epoch, though the address is the
    // same.
    EXPECT_EQ(session->mediaEpoch(), mediaEpoch + 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(session->state().fileEndError);
    const std::optional<QString> options = backend->lastSet(QStringLiteral("stream-lavf-o"));
    ASSERT_TRUE(options);
    // Certificates are still verified after the fallback. Only the ca_file option goes, which
    // leaves GnuTLS with the system's own store.
    EXPECT_TRUE(options->contains(QStringLiteral("tls_verify=1"))) << options->toStdString();
    EXPECT_FALSE(options->contains(QStringLiteral("ca_file"))) << options->toStdString();
    EXPECT_EQ(session->tlsDecision()->mode, PlaybackTlsMode::degradedBundleRejected);
    EXPECT_EQ(logLines(QStringLiteral("TLS: GnuTLS rejected the CA bundle; re-opening this media "
                                      "against the system trust store (open "))
                  .size(),
              1);
    // The re-open is handed out once: the next failure ends the file.
    engine->error(QStringLiteral("Failed to open ") + url + u'.');
    settle();
    EXPECT_EQ(engine->opens.size(), 2u);
}

TEST_F(SessionVerdictsTest, ANoPictureReportShowsAtOnceUnlessADecoderVerdictExplainsIt) {
    startWith(QStringLiteral("matroska"), kH264Track);
    ASSERT_EQ(openNow(QStringLiteral("/media/n.mkv")), PlayerOpenOutcome::opened);
    run(250ms);
    // No decoder line is held at this point, so the report has nothing to wait for.
    session->reportNoPicture(NoPictureOutput::texture);
    settle();
    EXPECT_EQ(session->state().noPictureOutput, NoPictureOutput::texture);
    EXPECT_EQ(session->pictureCheck(), PictureCheck::noPicture);

    // While a decoder line is held the report waits; the undecodable verdict then explains
    // the missing picture, so the report is not shown.
    ASSERT_EQ(openNow(QStringLiteral("/media/o.mkv")), PlayerOpenOutcome::opened);
    run(250ms);
    // A new open clears the report of the file before it.
    EXPECT_FALSE(session->state().noPictureOutput);
    facts = MpvPropertyTexts{{QStringLiteral("track-list"), kHevcTrack},
                             {QStringLiteral("vid"), QStringLiteral("no")},
                             {QStringLiteral("current-tracks/audio/id"), QStringLiteral("1")}};
    engine->error(QStringLiteral("Failed to initialize a decoder for codec 'hevc'"));
    settle();
    // The report arrives inside the 2 s hold of the decoder line, so it is kept back until that
    // line is judged.
    session->reportNoPicture(NoPictureOutput::videoPlane);
    settle();
    EXPECT_FALSE(session->state().noPictureOutput);
    timers.advance(2s);
    settle();
    EXPECT_TRUE(session->state().videoUndecodable);
    EXPECT_FALSE(session->state().noPictureOutput);
    EXPECT_EQ(session->pictureCheck(), PictureCheck::undecodable);
}

TEST_F(SessionVerdictsTest, TheDecodingComparisonIsLoggedOncePerFileWhenArmed) {
    // The whole comparison in its fixed order. The last value is "?" because the engine answers
    // that property with an empty text.
    const QString full = QStringLiteral(
        "requested=nv12 hwdec-image-format=nv12 hwdec-current=vaapi "
        "video-params/hw-pixelformat=vaapi video-params/pixelformat=nv12 "
        "video-params/colormatrix=bt.709 video-params/colorlevels=limited "
        "video-params/primaries=bt.709 video-params/gamma=bt.1886 "
        "video-out-params/pixelformat=?");
    // `writes` are the engine settings made at startup, and the comparison is armed by a
    // hwdec-image-format among them. An empty `logged` marks the case that must log nothing.
    const struct {
        const char* name;
        std::vector<EngineInitWrite> writes;
        std::optional<MpvPropertyTexts> answer;
        QString logged;
    } cases[] = {
        {"armed",
         {{QStringLiteral("hwdec"), QStringLiteral("auto")},
          {QStringLiteral("hwdec-image-format"), QStringLiteral("nv12")}},
         MpvPropertyTexts{{QStringLiteral("hwdec-image-format"), QStringLiteral("nv12")},
                          {QStringLiteral("hwdec-current"), QStringLiteral("vaapi")},
                          {QStringLiteral("video-params/hw-pixelformat"), QStringLiteral("vaapi")},
                          {QStringLiteral("video-params/pixelformat"), QStringLiteral("nv12")},
                          {QStringLiteral("video-params/colormatrix"), QStringLiteral("bt.709")},
                          {QStringLiteral("video-params/colorlevels"), QStringLiteral("limited")},
                          {QStringLiteral("video-params/primaries"), QStringLiteral("bt.709")},
                          {QStringLiteral("video-params/gamma"), QStringLiteral("bt.1886")},
                          {QStringLiteral("video-out-params/pixelformat"), QString()}},
         full},
        {"armed, the engine silent",
         {{QStringLiteral("hwdec-image-format"), QStringLiteral("nv12")}},
         std::nullopt,
         QStringLiteral("requested=nv12 no reply")},
        {"not armed", {{QStringLiteral("hwdec"), QStringLiteral("auto")}}, std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log runs on through all the cases, so each case looks only at the lines after this
        // count.
        const qint64 before = logLines(QStringLiteral("HwdecAB")).size();
        startupWrites = c.writes;
        startWith(QStringLiteral("matroska"), kH264Track);
        facts = c.answer;
        // The armed cases also check that the requested format reached the engine; without arming
        // it must never have been set.
        EXPECT_EQ(backend->lastSet(QStringLiteral("hwdec-image-format")),
                  c.logged.isEmpty() ? std::nullopt : std::optional(QStringLiteral("nv12")));
        // Two files tell "once per file" from "once per session": five positions in each file,
        // several of them at 2 s or later, must give two lines in all.
        for (int file = 1; file <= 2; ++file) {
            ASSERT_EQ(openNow(QStringLiteral("/media/q%1.mkv").arg(file)),
                      PlayerOpenOutcome::opened);
            run(250ms);
            for (const auto position : {1500ms, 1999ms, 2000ms, 2500ms, 4000ms}) {
                engine->position(position);
                settle();
            }
        }
        const QStringList lines = logLines(QStringLiteral("HwdecAB")).mid(before);
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
            for (const QString& line : lines)
                EXPECT_TRUE(line.endsWith(c.logged)) << line.toStdString();
        }
        // The next case calls startWith() on the same fixture, so the old session has to be
        // disposed and gone first.
        session->dispose();
        session.reset();
    }
}

TEST_F(SessionVerdictsTest, EveryPositionReportReachesTheSamplerWithWhetherItWasPublished) {
    // The diagnostics get no frame timing and a constant 0 from their second callback, so only the
    // position reports feed the snapshot.
    ScopedInstance<PlaybackDiagnostics> diagnostics{PlaybackDiagnostics{
        [](FrameTimingListener) { return std::unique_ptr<Subscription>(); }, [] { return 0; }}};
    startWith(QStringLiteral("matroska"), kH264Track);
    ASSERT_EQ(openNow(QStringLiteral("/media/p.mkv")), PlayerOpenOutcome::opened);
    diagnostics->start();
    // A report every 20 ms for a second publishes the first and then one per 100 ms; a jump
    // of 10 s publishes at once.
    for (int i = 1; i <= 50; ++i) {
        // The clock and the playback position move in step, so none of these reports looks like a
        // jump.
        clock.advance(20ms);
        engine->position(std::chrono::milliseconds(20 * i));
        settle();
    }
    // A step from 1 s to 11 s with the clock standing still, which keeps the window at 1.0 s.
    engine->position(11s);
    settle();
    const DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_DOUBLE_EQ(snapshot.windowSeconds, 1.0);
    // 50 reports in the loop and the jump make 51. Published are those at 20, 120, 220 and so on
    // up to 920 ms, which is 10, and the jump, so 11. Over a window of one second the counts are
    // also the rates.
    EXPECT_DOUBLE_EQ(snapshot.positionReportRateHz, 51);
    EXPECT_DOUBLE_EQ(snapshot.positionPublishRateHz, 11);
}

} // namespace
} // namespace kestro::test
