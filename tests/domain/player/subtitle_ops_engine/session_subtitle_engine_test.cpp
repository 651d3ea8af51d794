// The session's subtitle operations on the real libmpv: the decoder knowledge of the running
// engine build, the live subtitle effects while an ASS track plays, the ASS header read, and
// T1: libass drawing an SRT into the enlarged texture and handing a track it cannot show over.
#include <gtest/gtest.h>

#include <QImage>

#include "core/preferences/preferences_store.h"
#include "domain/engine/subtitle_decoder_knowledge.h"
#include "domain/player/player_notifier.h"
#include "domain/player/session_fixture.h"
#include "domain/subtitle/subtitle_effects.h"
#include "domain/subtitle/texture_libass.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/video_plugin_registration.h"
#include "toolkit/state/scoped_instance.h"
#include "toolkit/texture_item.h"
#include "video/video_controller/video_controller.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// A plain line from the start; a moving and a plain line from 3 s, beyond the demuxer's
// read-ahead when the effects change at the start.
ClipPlan laterSignsClip() {
    // Every cue built here ends at 5000 ms, the end of the clip, so the first line is still
    // showing when the two later ones start.
    const auto cue = [](std::chrono::milliseconds start, const char* text) {
        return ClipCue{start, 5000ms, QString::fromUtf8(text)};
    };
    // The two later cues start together at 3000 ms and differ in the move tag. Once the plain one
    // shows up, the moving one would be due as well, so its absence means something.
    return {.duration = 5000ms,
            .subtitle = ClipSubtitle{.cues = {cue(0ms, "Plain spoken words"),
                                              cue(3000ms, "{\\move(200,10,10,200)}Later moving"),
                                              cue(3000ms, "Later plain words")},
                                     .format = ClipSubtitleFormat::Ass}};
}

// A 640x360 clip with one SRT track; `later` is a second cue from 2 s on.
ClipPlan srtClip(std::optional<QString> later = std::nullopt) {
    ClipSubtitle subtitle;
    // With a second cue the first one ends at 2000 ms, exactly where the other begins; without one
    // it fills the whole clip.
    subtitle.cues = {ClipCue{0ms, later ? 2000ms : 5000ms, QStringLiteral("Kestro subtitle words")}};
    if (later)
        subtitle.cues.push_back(ClipCue{2000ms, 5000ms, *later});
    // 640x360 is wider in shape than the 1280x960 canvas, which is what gives the black bars the
    // drawing test measures.
    return {.duration = 5000ms, .size = QSize(640, 360), .subtitle = subtitle};
}

// Light pixels in the rows [top, bottom] of the image.
int inkIn(const QImage& image, int top, int bottom) {
    // Both rows count, and rows past the image height are skipped, so an empty image gives 0. The
    // threshold of 160 leaves dark picture and black bars out of the count.
    int ink = 0;
    for (int y = top; y <= bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) > 160 ? 1 : 0;
    return ink;
}

class SessionSubtitleEngineTest : public TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    // Library, QML type and video plugin are set up once for the whole suite, before any test
    // builds a session.
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    void SetUp() override {
        TempDirTest::SetUp();
        // The log is shared by the process. The mark keeps lines from earlier tests out of
        // `logLines`, which matters wherever a test expects exactly one.
        logMark_ = SessionLog::instance().mark();
        ASSERT_TRUE(window.show());
        store = runTask(PreferencesStore::open(temp.path() + QStringLiteral("/prefs.json")));
        effects = std::make_unique<SubtitleEffectsSwitch>(
            SharedFuture<PreferencesStore*>::ready(store.get()));
        // The switch and the gate are put in place before the session is created, so that it finds
        // these instances and not those of the process.
        t1.emplace(TextureLibassSwitch{SharedFuture<PreferencesStore*>::ready(store.get())});
        TextureCanvasGate open;
        // With the compiled default on and an empty remote verdict, the decision comes from the
        // default; the drawing test looks for exactly that in the log as "FlagDecision(on,
        // default)".
        open.compiledDefault = true;
        open.remoteVerdict = [] { return RemoteVerdict{}; };
        gate.emplace(std::move(open));
        PlayerSessionSetup setup;
        setup.preferences = SharedFuture<PreferencesStore*>::ready(store.get());
        // A raw pointer: the switch must outlive the session. The order of the members and the
        // reset in `TearDown` both see to that.
        setup.effects = effects.get();
        session = std::make_unique<PlayerNotifier>(std::move(setup));
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        // The property below is set on the engine itself, so initialization has to be finished
        // first.
        runTask(native.initialized().wait());
        // mpv's null audio output lets the clips play on a machine without a sound device.
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    }

    void TearDown() override {
        // A failed assert in `SetUp` ends it before the session exists, and `TearDown` still runs.
        if (session) {
            auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
            // The future is taken before `dispose()` and `reset()`, because `native` refers into
            // the player and must not be used after them.
            const SharedFuture<void> gone = native.coreDestroyed();
            session->dispose();
            session.reset();
            // The core is destroyed some time after the player, so the limit is that delay plus 10
            // s. Waiting here keeps a core from running on into the next test.
            runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
        }
    }

    // Opens the clip under a lease and selects its ASS track.
    PlayerOpenOutcome openWithSubtitles(const QString& name) {
        const QString path = ClipMaker(temp.path()).make(laterSignsClip(), name);
        const PlayerOpenOutcome outcome =
            runTask(session->open(path, session->acquire(), QStringLiteral("Clip"),
                                  PlaybackTlsPolicy::notApplicable),
                    20s);
        // The clip has one subtitle track. It is selected by hand because opening through the
        // session is not relied on to do so.
        runTask(session->channel()->set(QStringLiteral("sid"), QStringLiteral("1")));
        return outcome;
    }

    QStringList logLines(const QString& needle) const {
        return SessionLog::instance().since(logMark_, needle);
    }

    // Opens an SRT clip under a lease with the 1280x960 canvas pushed, and selects and shows its
    // track as the page does.
    PlayerOpenOutcome openOnCanvas(const ClipPlan& clip, const QString& name) {
        const QString path = ClipMaker(temp.path()).make(clip, name);
        // The canvas goes in before the open, so that the open already runs with it.
        runTask(session->setTextureCanvas(CanvasPixels{1280, 960}));
        const PlayerOpenOutcome outcome =
            runTask(session->open(path, session->acquire(), QStringLiteral("Clip"),
                                  PlaybackTlsPolicy::notApplicable),
                    20s);
        runTask(session->channel()->set(QStringLiteral("sid"), QStringLiteral("1")));
        // Selection first, then the font for that same id, then visibility: the font call has to
        // name the track chosen in the line above.
        session->useSubtitleFontFor(QStringLiteral("1"), true, QStringLiteral("eng"),
                                    std::nullopt);
        runTask(session->setSubtitleVisibility(true));
        // The canvas fills the view and spans the picture vertically.
        TextureSubtitleLayout layout;
        layout.canvasHeight = 960;
        layout.frameHeight = 960;
        layout.onCanvas = true;
        runTask(session->setTextureSubtitleLayout(layout));
        return outcome;
    }

    // Declared before the session, so the window is still there when the session is destroyed.
    QmlWindowFixture window;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SubtitleEffectsSwitch> effects;
    std::optional<ScopedInstance<TextureLibassSwitch>> t1;
    std::optional<ScopedInstance<TextureCanvasGate>> gate;
    std::unique_ptr<PlayerNotifier> session;
    qint64 logMark_ = 0;
};

TEST_F(SessionSubtitleEngineTest, TheEngineBuildKeysTheKnowledgeAndTheHeaderReadAnswersNone) {
    // The key is known only after the knowledge has loaded; reading it earlier would race with
    // that.
    runTask(session->decoderKnowledgeLoaded().wait(), 20s);
    ASSERT_NE(session->channel(), nullptr);
    // A loaded machine can hold a read past its usual limit; this one only checks the key.
    const std::optional<MpvPropertyTexts> versions =
        runTask(session->channel()->read({QStringLiteral("ffmpeg-version")}, 20s), 30s);
    ASSERT_TRUE(versions.has_value());
    const QString ffmpeg = versions->value(QStringLiteral("ffmpeg-version"));
    // Works the key out again from the mpv version, the ffmpeg version and the decoder count, and
    // then compares it with the one the session arrived at by itself.
    const QString key = SubtitleDecoderKnowledge::libKeyFor(
        session->mpvVersion(), ffmpeg, session->decoderCapability().count);
    // Needed beside the equality below: if both sides came out as the unknown key they would still
    // match and prove nothing.
    EXPECT_NE(key, SubtitleDecoderKnowledge::kUnknownKey);
    EXPECT_EQ(session->decoderKnowledge()->libKey(), key);
    EXPECT_EQ(logLines(QStringLiteral("capability path=textureDefault lib=") + key +
                       QStringLiteral(" undecodable="))
                  .size(),
              1);

    ASSERT_EQ(openWithSubtitles(QStringLiteral("a.mkv")), PlayerOpenOutcome::opened);
    // libmpv 0.35.1 has no "sub-ass-extradata": no header, embedded or not.
    EXPECT_EQ(runTask(session->readSubtitleAssHeader(QStringLiteral("1"))), std::nullopt);
}

TEST_F(SessionSubtitleEngineTest, EffectsToggledMidPlayDropTheEffectEventsDecodedAfterwards) {
    ASSERT_EQ(openWithSubtitles(QStringLiteral("b.mkv")), PlayerOpenOutcome::opened);
    // Waiting for the first line makes sure that the change really lands in the middle of
    // playback.
    ASSERT_TRUE(processEventsUntil(
        [&] { return session->state().subtitleText.join(u'\n').contains("Plain spoken"); }, 10s));

    runTask(effects->setUserChoice(UserChoice::on));
    // The choice being stored does not mean that the file has changed yet; the log line marks the
    // moment the engine writes are through.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !logLines(QStringLiteral("playing file: effects simplified")).isEmpty(); },
        5s));
    EXPECT_TRUE(session->state().subtitleEffectsSimplified);
    // The plain 3 s line has to arrive first. Checked any earlier, the moving line would be
    // missing simply because its time had not come.
    ASSERT_TRUE(processEventsUntil(
        [&] { return session->state().subtitleText.join(u'\n').contains("Later plain"); }, 10s));
    EXPECT_FALSE(session->state().subtitleText.join(u'\n').contains("Later moving"))
        << session->state().subtitleText.join(u'|').toStdString();

    runTask(effects->setUserChoice(UserChoice::off));
    ASSERT_TRUE(processEventsUntil(
        [&] { return !logLines(QStringLiteral("playing file: engine default back")).isEmpty(); },
        5s));
    EXPECT_FALSE(session->state().subtitleEffectsSimplified);
    // Asks the engine itself and not the session state. It only requires that "strip" is gone, so
    // the test does not depend on the engine's default.
    EXPECT_NE(runTask(session->channel()->readOrEmpty(QStringLiteral("sub-ass-override"))),
              QStringLiteral("strip"));
}

TEST_F(SessionSubtitleEngineTest, T1DrawsTheSubtitleIntoTheCanvasBottomBar) {
    ASSERT_EQ(openOnCanvas(srtClip(), QStringLiteral("t1.mkv")), PlayerOpenOutcome::opened);
    // The four lines stand for the decision, the confirmed size, the loaded fonts and mpv taking
    // over the text. Each is waited for on its own, and a missing one is named without stopping
    // the loop.
    for (const char* line : {"texture_libass FlagDecision(on, default) capable=true "
                             "path=textureDefault",
                             "canvas confirmed: the texture is 1280x960",
                             "ready: SubtitleFontSetup(Noto Sans CJK SC in ",
                             "text subtitles: mpv (T1 canvas)"}) {
        EXPECT_TRUE(processEventsUntil(
            [&] { return !logLines(QString::fromUtf8(line)).isEmpty(); }, 10s))
            << line;
    }
    EXPECT_TRUE(session->mpvOwnsAllSubtitles());
    // A missing entry counts as 0, so a value above 0 proves that the time was stored.
    EXPECT_GT(store->getInt(QStringLiteral("texture_libass_active_since_ms")).value_or(0), 0);

    // The 640x360 picture letterboxes in 1280x960 (bars of 120 rows); libass draws in the
    // bottom bar, which is otherwise black.
    const std::optional<qint64> textureId = session->videoController()->id();
    ASSERT_TRUE(textureId);
    // A second window of exactly the canvas size, so that its rows can be read as rows of the
    // texture.
    QmlWindowFixture view(QSize(1280, 960));
    ASSERT_TRUE(view.loadSource("import QtQuick\nimport Kestro.Toolkit\nTexture {}",
                                {{QStringLiteral("textureId"), QVariant::fromValue(*textureId)}}))
        << view.errors().toStdString();
    ASSERT_TRUE(view.show());
    QImage grabbed;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            grabbed = view.grab();
            // Scaled by 2 the picture is 1280x720, which leaves (960 - 720) / 2 = 120 rows above
            // and below. The bottom bar is rows 840 to 959; starting at 841 keeps the picture's
            // edge out of the count.
            return inkIn(grabbed, 841, 959) > 50;
        },
        10s));
    // `grabbed` still holds the last image from the wait, so the top bar is checked in the same
    // frame that was searched for text.
    EXPECT_EQ(inkIn(grabbed, 0, 119), 0) << "the top bar stays black";
}

TEST_F(SessionSubtitleEngineTest, ALineTheFontsCannotShowHandsTheTrackOverOnce) {
    // The code point lies outside the 16-bit range and takes two `QChar`s, so it is built from a
    // UTF-32 literal.
    const QString privateUse = QStringLiteral("Private ") + QString::fromUcs4(U"\U0010FFFD") +
                               QStringLiteral(" use");
    ASSERT_EQ(openOnCanvas(srtClip(privateUse), QStringLiteral("t1-miss.mkv")),
              PlayerOpenOutcome::opened);
    ASSERT_TRUE(processEventsUntil(
        [&] { return !logLines(QStringLiteral("text subtitles: mpv (T1 canvas)")).isEmpty(); },
        10s));
    const std::optional<QString> codec = QStringLiteral("subrip");
    // The cue with the private-use character starts at 2 s. Until then the track shows plain words
    // and mpv may keep it.
    EXPECT_TRUE(session->canRenderNatively(codec, false, QStringLiteral("eng"), std::nullopt));

    // A hand-over can come from the check of the line's characters or from a glyph failure
    // reported by libass. Either may be first, so both are counted and the sum has to be 1.
    const auto handovers = [&] {
        return logLines(QStringLiteral("has characters mpv's font lacks")).size() +
               logLines(QStringLiteral("text to overlay (font_miss)")).size();
    };
    ASSERT_TRUE(processEventsUntil([&] { return handovers() > 0; }, 10s));
    // The condition is never true, so this just runs the event loop for a second and gives a
    // second hand-over the time to show up.
    processEventsUntil([] { return false; }, 1s);
    EXPECT_EQ(handovers(), 1);
    EXPECT_FALSE(session->canRenderNatively(codec, false, QStringLiteral("eng"), std::nullopt));
}

TEST_F(SessionSubtitleEngineTest, TheDegradeMonitorSamplesTheRealOutputWhileTheCanvasPlays) {
    ClipPlan clip = srtClip();
    // Longer than the other clips, so that it is still playing during the 7 s wait for a poll
    // below.
    clip.duration = 8000ms;
    ASSERT_EQ(openOnCanvas(clip, QStringLiteral("t1-monitor.mkv")), PlayerOpenOutcome::opened);
    ASSERT_TRUE(processEventsUntil(
        [&] { return !logLines(QStringLiteral("canvas confirmed")).isEmpty(); }, 10s));

    // The monitor polls every 2 s; a poll only keeps a timing when the engine's eight
    // properties and the native output's render statistics both answered.
    const std::optional<QString> codec = QStringLiteral("subrip");
    // Asks for a new report on each call, so the wait sees the timing as soon as a poll has kept
    // one.
    const auto report = [&] {
        return session->textureSubtitleReport(codec, true, QStringLiteral("1"));
    };
    ASSERT_TRUE(processEventsUntil([&] { return report().renderP95.has_value(); }, 7s))
        << report().toString().toStdString();
    EXPECT_GT(*report().renderP95, 0us);
    EXPECT_EQ(report().degrade, SubtitleDegradeLevel::none) << "a few seconds never judge";
    const QString hud = session->subtitleRendererHudLine(codec, true, QStringLiteral("1"));
    EXPECT_TRUE(hud.contains(QStringLiteral("ms"))) << hud.toStdString();
}

TEST_F(SessionSubtitleEngineTest, AHiddenWindowDuringAnOpenEndsNoSettleAndHoldsTheSessionBack) {
    // Hidden before the open, so the whole open runs without a visible window and still has to end
    // as opened.
    window.window().hide();
    ASSERT_EQ(openOnCanvas(srtClip(), QStringLiteral("t1-hidden.mkv")),
              PlayerOpenOutcome::opened);
    // The open must not give up on the canvas just because nothing is shown; this line would be
    // the trace of that.
    EXPECT_TRUE(logLines(QStringLiteral("canvas not settled")).isEmpty());
    EXPECT_FALSE(TextureLibassSwitch::instance().sessionLive()) << "not live while hidden";
    window.window().show();
    // Showing the window is enough to make the session live; neither a new open nor a new canvas
    // is needed.
    EXPECT_TRUE(processEventsUntil([] { return TextureLibassSwitch::instance().sessionLive(); },
                                   5s));
}

} // namespace
} // namespace kestro::test
