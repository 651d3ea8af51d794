// The session's T1 side over a real preferences file and the process switch, with a scripted
// engine: the decision line, ownership moving to mpv once the canvas is confirmed, and the live
// mark following the open, the foreground and an exit.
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

SubtitleFontSetup fonts() {
    SubtitleFontSetup setup;
    setup.defaultFamily = QStringLiteral("Noto Sans CJK SC");
    return setup;
}

class SessionTextureCanvasTest : public test::TempDirTest {
protected:
    void SetUp() override {
        prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        t1.emplace(TextureLibassSwitch{SharedFuture<PreferencesStore*>::ready(prefs.get()),
                                       [] { return 41; },
                                       [] { return qint64(1'705'312'800'000); }});
        TextureCanvasGate open;
        open.compiledDefault = true;
        open.remoteVerdict = [] { return RemoteVerdict{}; };
        gate.emplace(std::move(open));
        SessionTextureCanvas::Session session;
        session.videoController = [] { return nullptr; };
        session.outputPath = [] { return MpvVideoOutputPath::textureDefault; };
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
        session.textureCanvasState = [this] { return canvasState; };
        session.publishTextureCanvas = [this](bool on) { canvasState = on; };
        session.emitCapabilityChange = [this] { ++capabilityChanges; };
        session.mediaIsLive = [] { return false; };
        session.askedVisibility = [] { return std::optional<bool>(true); };
        session.fontSetup = [] {
            return SharedFuture<std::optional<SubtitleFontSetup>>::ready(fonts());
        };
        canvas.emplace(std::move(session), &TextureLibassSwitch::instance(), &exits);
    }
    void TearDown() override {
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
    std::optional<SessionTextureCanvas> canvas;
};

TEST_F(SessionTextureCanvasTest, TheFirstDecisionIsLoggedAndConfirmationHandsTextToMpv) {
    runTask(canvas->start());
    EXPECT_EQ(log.lines("texture_libass FlagDecision(on, default) capable=true "
                        "path=textureDefault")
                  .size(),
              1);
    EXPECT_TRUE(canvasState);
    EXPECT_TRUE(canvas->canvasOn());
    runTask(canvas->decideTextureCanvas());
    EXPECT_EQ(log.lines("texture_libass ").size(), 1) << "an unchanged verdict logs nothing";

    runTask(canvas->textureSubtitles()->prepare().wait());
    ASSERT_TRUE(canvas->textureSubtitles()->ready());
    runTask(canvas->setTextureCanvas(CanvasPixels{1280, 960}));
    EXPECT_FALSE(canvas->mpvOwnsAllSubtitles(MpvVideoOutputPath::textureDefault));
    canvas->driver().noteTextureSize(1280, 960);
    ASSERT_TRUE(test::processEventsUntil([&] { return canvas->ownership().applied(); }));
    EXPECT_EQ(log.lines("canvas confirmed: the texture is 1280x960").size(), 1);
    EXPECT_EQ(log.lines("text subtitles: mpv (T1 canvas)").size(), 1);
    EXPECT_TRUE(canvas->mpvOwnsAllSubtitles(MpvVideoOutputPath::textureDefault));
    EXPECT_FALSE(canvas->mpvOwnsAllSubtitles(MpvVideoOutputPath::videoPlaneEmbed));
    EXPECT_TRUE(canvas->mpvAppliesSubtitleStyle(MpvVideoOutputPath::textureDefault));
    for (const auto& [option, value] : sets)
        EXPECT_NE(option, "sub-visibility") << "taking over writes no visibility";
}

TEST_F(SessionTextureCanvasTest, TheSessionIsLiveOnlyWithAnOpenFileInTheForeground) {
    runTask(canvas->start());
    runTask(canvas->setTextureCanvas(CanvasPixels{1280, 960}));
    TextureLibassSwitch& libass = TextureLibassSwitch::instance();
    EXPECT_FALSE(libass.sessionLive()) << "no file open yet";
    runTask(canvas->beforeOpen());
    EXPECT_TRUE(libass.sessionLive());

    canvas->onT1Lifecycle(false);
    EXPECT_FALSE(libass.sessionLive());
    canvas->onT1Lifecycle(true);
    EXPECT_TRUE(libass.sessionLive());

    runTask(canvas->onT1ExitRequested());
    EXPECT_FALSE(libass.sessionLive());
    runTask(canvas->beforeOpen());
    EXPECT_TRUE(libass.sessionLive());
    runTask(canvas->fileStopped());
    EXPECT_FALSE(libass.sessionLive());
}

} // namespace
} // namespace kestro
