// The session's T1 side over a real preferences file and the process switch, with a scripted
// engine: the decision line, ownership moving to mpv once the canvas is confirmed, the live
// mark following the open, the foreground and an exit, and the degrade ladder's hooks.
#include <gtest/gtest.h>

#include "core/preferences/preferences_store.h"
#include "domain/player/session_texture_canvas.h"
#include "domain/subtitle/texture_libass.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// Runs the canvas side of a session without a player: `SetUp` fills a `Session` with lambdas that
// give scripted answers and note what comes out in `sets`, `canvasState` and `capabilityChanges`.
// The process switch and the gate are scoped instances, and the switch works on a real preferences
// file. Each test starts the engine first and then gives the canvas size, the texture size, an
// open or a degrade decision. Effects that arrive later are waited for with `processEventsUntil`.
SubtitleFontSetup fonts() {
    SubtitleFontSetup setup;
    setup.defaultFamily = QStringLiteral("Noto Sans CJK SC");
    return setup;
}

class SessionTextureCanvasTest : public test::TempDirTest {
protected:
    void SetUp() override {
        prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        // The 41 comes back as the suffix of the stored ladder level, as in "canvas_075@41". A
        // test that stores a level has to use the same number.
        t1.emplace(TextureLibassSwitch{SharedFuture<PreferencesStore*>::ready(prefs.get()),
                                       [] { return 41; },
                                       [] { return qint64(1'705'312'800'000); }});
        TextureCanvasGate open;
        open.compiledDefault = true;
        open.remoteVerdict = [] { return RemoteVerdict{}; };
        gate.emplace(std::move(open));
        SessionTextureCanvas::Session session;
        // There is no video controller and so no real texture; a test reports the texture's size
        // itself through `noteTextureSize`.
        session.videoController = [] { return nullptr; };
        session.outputPath = [] { return MpvVideoOutputPath::textureDefault; };
        // Takes both texts by value, because a coroutine copies such parameters into its own frame
        // and would only keep a reference otherwise. Each write is noted and reported as accepted.
        session.mpvSet = [this](QString option, QString value) -> QCoro::Task<bool> {
            sets.append({option, value});
            co_return true;
        };
        session.writeAll = [](TextureSubtitles::Writes) -> QCoro::Task<int> { co_return 0; };
        session.readProperties =
            [](QStringList) -> QCoro::Task<std::optional<QMap<QString, QString>>> {
            co_return QMap<QString, QString>{};
        };
        session.mpvVersion = [] { return QStringLiteral("mpv 0.35.1"); };
        // Reading and publishing share `canvasState`, so the canvas sees its own last published
        // value, as it would in a session.
        session.textureCanvasState = [this] { return canvasState; };
        session.publishTextureCanvas = [this](bool on) { canvasState = on; };
        session.emitCapabilityChange = [this] { ++capabilityChanges; };
        session.mediaIsLive = [] { return false; };
        session.askedVisibility = [] { return std::optional<bool>(true); };
        session.fontSetup = [] {
            return SharedFuture<std::optional<SubtitleFontSetup>>::ready(fonts());
        };
        session.videoSize = [this] { return videoSize; };
        // Built last, because it takes pointers to the switch instance and to `exits`.
        canvas.emplace(std::move(session), &TextureLibassSwitch::instance(), &exits);
    }
    void TearDown() override {
        // The canvas goes first, while the switch and `exits` it points to still exist. The event
        // round then lets work it left behind finish, and the last wait lets the store write out
        // before the directory is removed.
        canvas.reset();
        QCoreApplication::processEvents();
        runTask(prefs->settle());
    }

    test::AppLogTail log;
    std::unique_ptr<PreferencesStore> prefs;
    std::optional<ScopedInstance<TextureLibassSwitch>> t1;
    std::optional<ScopedInstance<TextureCanvasGate>> gate;
    AppExitRequest exits{{}, [](int) {}};
    MpvOptionWrites sets;
    bool canvasState = false;
    int capabilityChanges = 0;
    DegradeSourceSize::Size videoSize;
    std::optional<SessionTextureCanvas> canvas;
};

TEST_F(SessionTextureCanvasTest, TheFirstDecisionIsLoggedAndConfirmationHandsTextToMpv) {
    runTask(canvas->engineStarted());
    EXPECT_EQ(log.lines("texture_libass FlagDecision(on, default) capable=true "
                        "path=textureDefault")
                  .size(),
              1);
    EXPECT_TRUE(canvasState);
    EXPECT_TRUE(canvas->canvasOn());
    runTask(canvas->decideTextureCanvas());
    EXPECT_EQ(log.lines("texture_libass ").size(), 1) << "an unchanged verdict logs nothing";

    // Confirming the canvas is not enough to hand text over; the fonts have to be ready too, so
    // they are waited for first.
    runTask(canvas->textureSubtitles()->prepare().wait());
    ASSERT_TRUE(canvas->textureSubtitles()->ready());
    runTask(canvas->setTextureCanvas(CanvasPixels{1280, 960}));
    // The canvas has been asked for but no texture of that size has been seen, so mpv does not own
    // the subtitles yet.
    EXPECT_FALSE(canvas->mpvOwnsAllSubtitles(MpvVideoOutputPath::textureDefault));
    // The reported size equals the requested one, and that confirms the canvas. Ownership follows
    // through the event loop, hence the wait.
    canvas->driver().noteTextureSize(1280, 960);
    ASSERT_TRUE(test::processEventsUntil([&] { return canvas->ownership().applied(); }));
    EXPECT_EQ(log.lines("canvas confirmed: the texture is 1280x960").size(), 1);
    EXPECT_EQ(log.lines("text subtitles: mpv (T1 canvas)").size(), 1);
    EXPECT_TRUE(canvas->mpvOwnsAllSubtitles(MpvVideoOutputPath::textureDefault));
    // Ownership depends on the output path as well: the same confirmed canvas counts for nothing
    // on the embedded video plane.
    EXPECT_FALSE(canvas->mpvOwnsAllSubtitles(MpvVideoOutputPath::videoPlaneEmbed));
    EXPECT_TRUE(canvas->mpvAppliesSubtitleStyle(MpvVideoOutputPath::textureDefault));
    for (const auto& [option, value] : sets)
        EXPECT_NE(option, "sub-visibility") << "taking over writes no visibility";
}

TEST_F(SessionTextureCanvasTest, TheSessionIsLiveOnlyWithAnOpenFileInTheForeground) {
    runTask(canvas->engineStarted());
    runTask(canvas->setTextureCanvas(CanvasPixels{1280, 960}));
    TextureLibassSwitch& libass = TextureLibassSwitch::instance();
    EXPECT_FALSE(libass.sessionLive()) << "no file open yet";
    // With the engine started, the canvas set and the app in the foreground, the open is the last
    // condition that was missing.
    runTask(canvas->beforeOpen(false));
    EXPECT_TRUE(libass.sessionLive());

    // Going to the background ends the live mark, and coming back restores it without another
    // open.
    canvas->onT1Lifecycle(false);
    EXPECT_FALSE(libass.sessionLive());
    canvas->onT1Lifecycle(true);
    EXPECT_TRUE(libass.sessionLive());

    // An exit request clears the mark but does not block it for good: the next open sets it again,
    // and unloading the media clears it.
    runTask(canvas->onT1ExitRequested());
    EXPECT_FALSE(libass.sessionLive());
    runTask(canvas->beforeOpen(false));
    EXPECT_TRUE(libass.sessionLive());
    runTask(canvas->mediaUnloaded());
    EXPECT_FALSE(libass.sessionLive());
}

TEST_F(SessionTextureCanvasTest, AStoredSourceSizeLevelScalesTheCanvasByTheVideoSize) {
    // Stored before `engineStarted()`, which is where the ladder takes its starting level from.
    runTask(prefs->setString(TextureLibassSwitch::kDegradeKey, QStringLiteral("source_size@41")));
    runTask(canvas->engineStarted());
    EXPECT_EQ(log.lines("ladder starts at source_size").size(), 1);
    runTask(canvas->setTextureCanvas(CanvasPixels{1920, 1080}));
    // 1920 x 0.75 = 1440 and 1080 x 0.75 = 810.
    EXPECT_EQ(canvas->driver().renderedCanvas(), (CanvasPixels{1440, 810}))
        << "no video size yet: three quarters";

    videoSize = {360, 640};
    // Reported twice on purpose: the repeated size must settle on the same canvas. 576x324 is 0.3
    // of 1920x1080 on both sides, so the canvas keeps its shape although the video is upright.
    canvas->videoSizeChanged();
    canvas->videoSizeChanged();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return canvas->driver().renderedCanvas() == CanvasPixels{576, 324}; }));
    EXPECT_EQ(canvas->textureFacts().rendered, (CanvasPixels{576, 324}));
    EXPECT_EQ(canvas->textureFacts().level, SubtitleDegradeLevel::sourceSize);
}

TEST_F(SessionTextureCanvasTest, AStepToTheOverlayCommitsAndTurnsTheCanvasOff) {
    runTask(canvas->engineStarted());
    runTask(canvas->setTextureCanvas(CanvasPixels{1920, 1080}));
    TextureLibassSwitch& libass = TextureLibassSwitch::instance();
    EXPECT_FALSE(libass.degradedToOverlay());

    DegradeDecision overlay;
    // The two levels have different jobs: `commit` is what ends up in the preferences, and
    // `stepTo` is where this session goes now.
    overlay.commit = SubtitleDegradeLevel::canvas075;
    overlay.stepTo = SubtitleDegradeLevel::tessel;
    canvas->onDegradeDecision(overlay);
    // The switch knows of the step as soon as the call returns, while the canvas going off and the
    // stored level come later and are waited for.
    EXPECT_TRUE(libass.degradedToOverlay());
    ASSERT_TRUE(test::processEventsUntil([&] { return !canvasState; }));
    EXPECT_FALSE(canvas->canvasOn());
    EXPECT_EQ(log.lines("degrade: DegradeDecision(commit canvas_075, step to tessel").size(), 1);
    EXPECT_EQ(log.lines("texture_libass FlagDecision(off, ").size(), 1);
    // The level stored is the committed one with the 41 from `SetUp`, not the overlay that the
    // session stepped to.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return prefs->getString(TextureLibassSwitch::kDegradeKey) ==
               QStringLiteral("canvas_075@41");
    }));
}

} // namespace
} // namespace kestro
