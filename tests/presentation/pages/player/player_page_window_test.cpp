// The player page in the app's window over the real libmpv session, playing clips made by
// ffmpeg from a folder, a WebDAV server that misbehaves or one whose certificate fails, driven
// by keys and clicks as a viewer would.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTextLayout>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/exit_settle.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "domain/history/history_providers.h"
#include "domain/playback/player_media_item.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/source_repository.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "presentation/pages/player/chaos_dav_server.h"
#include "presentation/pages/player/player_item_actions.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_view.h"
#include "presentation/pages/player/widgets/player_danmaku_layer.h"
#include "presentation/providers/settings_providers.h"
#include "presentation/widgets/credentials/credential_reentry_shown_probe.h"
#include "router/app_router.h"
#include "support/app_log_tail.h"
#include "support/app_view_fixture.h"
#include "support/child_process.h"
#include "support/clip_maker.h"
#include "support/fake_comment_server.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/tls_playback_site.h"
#include "support/unscripted_sources.h"
#include "support/video_plugin_registration.h"
#include "support/x_window_helper.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/scoped_instance.h"
#include "toolkit/subscription.h"
#include "toolkit/texture_item.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Polls in 20 ms steps through QTest::qWait, which keeps the event loop running, so signals,
// timers and rendering advance between two checks. A condition that already holds returns at once.
// Predicates in this file may also store what they saw, so the values left behind belong to the
// last evaluation.
bool until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 20s) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        // The time is looked at after a failed check and before the next wait, so the condition
        // gets one more look after the last wait. A predicate that blocks for long can overrun the
        // timeout.
        if (timer.elapsed() > timeout.count())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Owns one real player session per test and replaces the registry's with it before a page can ask.
// Tests start from openClip() or push a route of their own; either way they set `page`, which
// TearDown needs to close the player and to know when it is gone.
class PlayerPageWindowTest : public ::testing::Test {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    // A derived fixture is a suite of its own, so in one process these calls run again for each of
    // them. A fixture that declares its own SetUpTestSuite hides this one and has to call it.
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    // The registry's session; a test of its TLS gives its own bundles.
    virtual PlayerSessionSetup sessionSetup() const { return {}; }

    // The session exists and its engine is initialised before it goes into the container, so the
    // page finds a ready player. sessionSetup() is virtual and is called here rather than in a
    // constructor, so a derived fixture's override takes effect.
    void SetUp() override {
        auto session = std::make_shared<PlayerNotifier>(sessionSetup());
        // The cast is unchecked: it holds as long as the session's platform is a NativePlayer,
        // which these tests need for its properties and its log.
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        runTask(native.initialized().wait());
        // libmpv's null output plays no sound but keeps the timing of one, so the clock runs at
        // normal speed on a machine with or without a sound card.
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        app.container().provide(playerProvider, session);
        // Borrowed: the shared pointer given to the container keeps the session alive for the
        // test.
        notifier = session.get();
        // Sixty seconds is the base of the positions the tests expect: the 5 key goes to 50 %,
        // which is 30 s, and a click at 0.75 of the seek bar to 45 s.
        clip = ClipMaker(app.temp().path())
                   .make(ClipPlan{.duration = 60s}, QStringLiteral("sixty.mkv"));
    }

    // Takes things down from the outside in: the page first, then the session it uses, then the
    // engine's core. The core ends some time after dispose(), so the test waits for that too, or
    // the next test would start beside a core still going down.
    void TearDown() override {
        if (page)
            app.router().popRouteAndAbove(app.router().currentRoute());
        // Runs the event loop until the controller is destroyed. The answer is not checked, so a
        // page that stays on costs five seconds here and the disposal still follows.
        until([&] { return page.isNull(); }, 5s);
        auto& native = static_cast<velune::NativePlayer&>(notifier->player().platform());
        // Taken before dispose(), so that the wait below needs this future alone and does not
        // reach for the player once its session has been disposed.
        const SharedFuture<void> gone = native.coreDestroyed();
        notifier->dispose();
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
    }

    // Pushes "/player" for the clip and waits until it plays.
    void openClip() {
        // The item names no source, so the local path is both the address to play and the item's
        // path. A failed ASSERT leaves this helper only; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        app.router().goToPlayer(QVariant::fromValue(PlayerMediaItem(
            clip, QStringLiteral("Sixty"), std::nullopt, clip, PlayerMediaItem::Extras{})));
        ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
        view = pageView();
        page = view->controller();
        ASSERT_TRUE(until([&] { return page->openPhase() == PlayerOpenPhase::started; }));
        // The started phase says that the open succeeded, not that the clock runs. Tests take
        // seconds() as their baseline right after this, so the position has to be moving by then.
        ASSERT_TRUE(until([&] { return notifier->state().position > 500ms; }));
    }

    // The item named `name` in the window's visual tree, or nullptr.
    static QQuickItem* visual(QQuickItem* from, const QString& name) {
        // Depth first, an item before its children, so the first of several items with one name
        // wins. It follows childItems(), the visual tree, which can differ from the QObject tree
        // that findChild() walks. `from` must not be null.
        if (from->objectName() == name)
            return from;
        for (QQuickItem* child : from->childItems()) {
            if (QQuickItem* found = visual(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* named(const QString& name) {
        return visual(app.window().contentItem(), name);
    }
    // Answers null until both the page's item and the view object among its QObject descendants
    // exist, so callers poll it before they use the result.
    PlayerPageView* pageView() {
        QQuickItem* page = named(QStringLiteral("playerPage"));
        return page ? page->findChild<PlayerPageView*>() : nullptr;
    }

    // The position with its fraction kept: 1500 ms gives 1.5.
    double seconds() const {
        return std::chrono::duration<double>(notifier->state().position).count();
    }

    // Another test's window on the shared X server may hold the focus, and an inactive window
    // has no active focus item to take a key.
    void activate() {
        if (!app.window().isActive()) {
            app.window().requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&app.window(), 5000));
        }
    }
    // Sends straight to the window, so the handlers have run when this returns. By default it is a
    // press with no release; press() adds the release, and the held-key test sends its own.
    void key(int key, bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress) {
        activate();
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    // A control that just took the focus ignores select for a moment; on a loaded machine the
    // test can get there first, so a press waits for the focused control to take presses.
    void press(int k) {
        // An item without a `guarding` property yields an invalid variant, which reads as false,
        // so the wait ends at once. After the 20 s timeout the key is sent all the same, and the
        // test's next check shows what came of it.
        until([&] {
            QQuickItem* focused = app.window().activeFocusItem();
            return !focused || !focused->property("guarding").toBool();
        });
        key(k);
        key(k, false, QEvent::KeyRelease);
    }

    AppViewFixture app;
    PlayerNotifier* notifier = nullptr;
    QString clip;
    QPointer<PlayerPageView> view;
    // Clears itself when the controller is destroyed. Tests and TearDown read page.isNull() as the
    // sign that the player has really closed, not just been asked to.
    QPointer<PlayerPageController> page;
};

TEST_F(PlayerPageWindowTest, AClipPlaysAndTheControlsHideOnTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    const double first = seconds();
    ASSERT_TRUE(until([&] { return seconds() > first + 0.5; }));
    EXPECT_TRUE(view->video() != nullptr) << "the texture path shows the picture";
    // No input is sent after the open, so it is the page's own timer that hides the controls.
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
}

// The texts of the visual tree under `from`, in order.
static QStringList textsUnder(QQuickItem* from) {
    // An item without a `text` property is left out, while one whose text is empty adds an empty
    // entry. Parents come before their children.
    QStringList texts;
    const QVariant text = from->property("text");
    if (text.isValid())
        texts << text.toString();
    for (QQuickItem* child : from->childItems())
        texts << textsUnder(child);
    return texts;
}

// The overlay's item exists only while showStats is on, so the test looks for the item itself:
// absent, present with the clip's data, absent again.
TEST_F(PlayerPageWindowTest, TheStatisticsOverlayShowsThePlayingClipWhileSwitchedOn) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    QQuickItem* playerPage = named(QStringLiteral("playerPage"));
    ASSERT_NE(playerPage, nullptr);
    EXPECT_EQ(named(QStringLiteral("playbackStatsOverlay")), nullptr);

    playerPage->setProperty("showStats", true);
    // The engine's rows arrive with the overlay's polls: the clip's size among them.
    ASSERT_TRUE(until([&] {
        QQuickItem* overlay = named(QStringLiteral("playbackStatsOverlay"));
        // QStringList::contains compares whole strings, so the size must be a text of its own,
        // written with the multiplication sign U+00D7 and not with the letter x.
        return overlay && textsUnder(overlay).contains(QStringLiteral("320\u00d7240"));
    }, 8s)) << textsUnder(named(QStringLiteral("playerPage"))).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(textsUnder(named(QStringLiteral("playbackStatsOverlay")))
                    .contains(QStringLiteral("Playback Info")));

    playerPage->setProperty("showStats", false);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playbackStatsOverlay")) == nullptr; }));
}

// A machine with no sound output: ALSA with no device in its configuration and no sound server
// asked. libmpv says "Could not open/initialize audio device -> no sound." and plays on silent;
// the page plays the picture and shows no failure.
class PlayerPageNoAudioTest : public PlayerPageWindowTest {
protected:
    // The base has set the null output, so it is replaced here, before any clip opens. The
    // variable is set before the switch to ALSA, which reads its configuration from there, and the
    // log listener is in place before playback first tries to open a device.
    void SetUp() override {
        PlayerPageWindowTest::SetUp();
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(app.temp().writeFile(
                                        QStringLiteral("no-card.conf"), "# no card, no pcm\n")));
        auto& native = static_cast<velune::NativePlayer&>(notifier->player().platform());
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("alsa")));
        noSound_ = native.stream().log.listen([this](const velune::PlayerLog& line) {
            if (line.text.startsWith(QLatin1String("Could not open/initialize audio device")))
                noSoundSaid = true;
        });
    }
    // The listener writes to a member of this object, so it goes before the session is disposed.
    // The variable is removed last, when the engine's core is gone, and later tests in the process
    // get the machine's own ALSA configuration again.
    void TearDown() override {
        noSound_.reset();
        PlayerPageWindowTest::TearDown();
        qunsetenv("ALSA_CONFIG_PATH");
    }

    // Proof that the situation was really staged: without the engine's message, a clip that plays
    // without an error would say nothing about a missing sound output.
    bool noSoundSaid = false;

private:
    std::unique_ptr<Subscription> noSound_;
};

TEST_F(PlayerPageNoAudioTest, TheClipPlaysSilentlyWithNoFailureShown) {
    QStringList snacks;
    SnackBarQueue& bars = app.router().snackBars();
    // currentChanged also fires when a bar goes away, so the text is read only while one is
    // showing. Connected before the clip opens, so messages from the opening count too.
    QObject::connect(&bars, &SnackBarQueue::currentChanged, &bars, [&] {
        if (bars.isShowing())
            snacks << bars.current().text;
    });
    // Every error the session held and every time the page showed its error, while it played.
    QStringList errors;
    // Looks at the error on every change of the session, so one that appears and is cleared again
    // is still caught; a single look at the end would miss it.
    QObject::connect(notifier, &NotifierBase::changed, notifier, [&] {
        if (notifier->state().error)
            errors << *notifier->state().error;
    });
    ASSERT_NO_FATAL_FAILURE(openClip());
    bool errorShown = false;
    // The controller exists only once openClip() has returned, so this watch starts there. An
    // error during the opening is covered by the session's own watch above.
    QObject::connect(page, &PlayerPageController::changed, page,
                     [&] { errorShown = errorShown || page->errorOverlayVisible(); });
    EXPECT_TRUE(noSoundSaid) << "the engine found an audio output: the case is not staged";
    ASSERT_TRUE(view->video() != nullptr);
    // The engine shows frame after frame: the picture does not stand on its first one.
    auto& native = static_cast<velune::NativePlayer&>(notifier->player().platform());
    // mpv's estimate of the number of the frame now playing. The position alone could go on while
    // the picture stands still, so both are compared with their first values.
    const auto shownFrame = [&] {
        return runTask(native.getProperty(QStringLiteral("estimated-frame-number"))).toInt();
    };
    const double first = seconds();
    const int firstFrame = shownFrame();
    ASSERT_TRUE(until([&] { return seconds() > first + 1.0; }));
    EXPECT_TRUE(until([&] { return shownFrame() > firstFrame + 10; }, 5s))
        << "the picture stands still at frame " << firstFrame;
    EXPECT_EQ(page->openPhase(), PlayerOpenPhase::started);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(errorShown || page->errorOverlayVisible()) << page->playbackErrorText().toStdString();
    // Other messages are let through; only one about a failure to play counts against the page.
    EXPECT_TRUE(snacks.filter(QStringLiteral("Failed to play")).isEmpty())
        << snacks.join(QLatin1Char('|')).toStdString();
}

// Drives the shortcuts one after another in one session, so each step starts from the state the
// last one left: after K the clip stays paused to the end of the test.
TEST_F(PlayerPageWindowTest, ShortcutsSeekPauseMuteAndStepTheSpeedWithTheControlsHidden) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));

    const double before = seconds();
    press(Qt::Key_L);
    // The wait ends just short of the ten seconds, because a seek may land on a keyframe before
    // its target. From 1.0 s the wait needs more than 9.0 s, and the check that follows accepts
    // 9.5 s to 12.5 s.
    ASSERT_TRUE(until([&] { return seconds() > before + 8; }));
    EXPECT_NEAR(seconds(), before + 10, 1.5);
    EXPECT_TRUE(view->seekStripShown());
    EXPECT_FALSE(view->controlsShown()) << "a lone seek strip, not the controls";

    const double forward = seconds();
    press(Qt::Key_J);
    ASSERT_TRUE(until([&] { return seconds() < forward - 8; }));

    press(Qt::Key_K);
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; }));
    press(Qt::Key_M);
    ASSERT_TRUE(until([&] { return notifier->state().isMuted; }));
    // Two steps up lead to 1.5, so the first press stops at a speed in between.
    press(Qt::Key_BracketRight);
    press(Qt::Key_BracketRight);
    ASSERT_TRUE(until([&] { return notifier->state().playbackSpeed == 1.5; }));
    // Puts the speed at the lower end directly; the step down that follows must then change
    // nothing.
    runTask(notifier->setPlaybackSpeed(0.5));
    press(Qt::Key_BracketLeft);
    // There is no event to wait for when nothing should happen, so the key gets a fixed time to
    // take effect before the value is read.
    QTest::qWait(200);
    EXPECT_EQ(notifier->state().playbackSpeed, 0.5);
    // A digit seeks to that many tenths of the clip: 5 of 10 over 60 s is 30 s. The clip is paused
    // here, so the position stays there once it arrives.
    press(Qt::Key_5);
    ASSERT_TRUE(until([&] { return std::abs(seconds() - 30) < 1.5; }));
}

// Plays the event sequence of a held key: one real press, then pairs of release and press marked
// as auto-repeat, then the real release. Of the four presses only the first may seek.
TEST_F(PlayerPageWindowTest, AHeldArrowSeeksOnceAndHelpOpensAndCloses) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
    const double before = seconds();
    key(Qt::Key_Right);
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Right, true, QEvent::KeyRelease);
        key(Qt::Key_Right, true);
    }
    key(Qt::Key_Right, false, QEvent::KeyRelease);
    ASSERT_TRUE(until([&] { return seconds() > before + 8; }));
    // A relative seek lands on a keyframe, so playing on takes it past +9 a moment later; a
    // second seek would add ten.
    EXPECT_TRUE(until([&] { return seconds() > before + 9; }, 3s));
    // One seek from 2 s gives about 12 s plus a little play, under the limit of 15 s; a second
    // would give about 22 s.
    EXPECT_LT(seconds(), before + 13) << "one seek for the whole burst";

    press(Qt::Key_Question);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerShortcutsDialog")) != nullptr; }));
    QStringList shown;
    // A std::function and not auto, because the lambda calls itself for the children.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (const QVariant text = item->property("text"); text.isValid())
            shown << text.toString();
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(named(QStringLiteral("playerShortcutsDialog")));
    // The key names are fixed texts, with an en dash (U+2013) in the digit range, while the
    // descriptions come through their translation ids, so these two match in whatever language is
    // set.
    for (const QString& text : {QStringLiteral("Space / K"), QStringLiteral("0\u20139"),
                                qtTrId("player.playPause"), qtTrId("player.showHelp")})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    press(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerShortcutsDialog")) == nullptr; }));
    // Closing the dialog must also give the focus back: K reaches the page only then.
    press(Qt::Key_K);
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; }))
        << "the page has the keys again";
}

TEST_F(PlayerPageWindowTest, ASingleClickWaitsForTheDoubleClickIntervalAndADoubleClickToggles) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
    QQuickItem* keyItem = app.item(QStringLiteral("playerKeyItem"));
    // Half-way across, above the centre controls, so that the shown controls take no click.
    const QPoint middle = keyItem->mapToScene(QPointF(keyItem->width() / 2,
                                                      keyItem->height() * 0.3)).toPoint();
    // The first click of two tries: it must do nothing until the time for a second click has
    // passed, then show the controls.
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier, middle);
    // Has to stay shorter than the platform's double-click interval, or the check after it would
    // see the controls rightly shown.
    QTest::qWait(200);
    EXPECT_FALSE(view->controlsVisible()) << "still within the double-click interval";
    ASSERT_TRUE(until([&] { return view->controlsVisible(); }, 2s));

    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier, middle);
    // Long enough for the interval to run out, which hides the controls and also keeps this click
    // from pairing with the double click that follows.
    QTest::qWait(600);
    ASSERT_FALSE(view->controlsVisible());
    QTest::mouseDClick(&app.window(), Qt::LeftButton, Qt::NoModifier, middle);
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; }));
    // Gives a single-click action left pending by the double click the time to show itself before
    // the controls are checked.
    QTest::qWait(600);
    EXPECT_FALSE(view->controlsVisible()) << "only play/pause toggled";
}

// Starts with a key, goes on with the mouse and returns to the key, to show that each way of
// toggling leaves the other working. The controls must still be up at the end, since the seek bar
// can be clicked only then.
TEST_F(PlayerPageWindowTest, ThePlayButtonAndKToggleAndTheSeekBarSeeksToWhereItIsClicked) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    // Answers scene coordinates, which are the window coordinates QTest::mouseClick takes. A
    // missing item records a failure and gives (0, 0), so the test goes on without following a
    // null pointer.
    auto centreOf = [&](const QString& name, double xFraction = 0.5) {
        QQuickItem* item = named(name);
        EXPECT_TRUE(item) << name.toStdString();
        return item ? item->mapToScene(QPointF(item->width() * xFraction, item->height() / 2))
                          .toPoint()
                    : QPoint();
    };
    // Down brings the controls up with the marker on play/pause.
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
    press(Qt::Key_Down);
    // Read without waiting: press() delivers the key synchronously, so the controls are up when it
    // returns.
    ASSERT_TRUE(view->controlsShown());
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(QStringLiteral("playerPlayPause")));
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; }));
    press(Qt::Key_K);
    ASSERT_TRUE(until([&] { return notifier->state().isPlaying; }));

    ASSERT_TRUE(view->controlsShown());
    // Three quarters of the bar over 60 s is 45 s. The clip is playing again, so the tolerance
    // also covers the play between the seek and the reading.
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(QStringLiteral("playerControlsSeekBar"), 0.75));
    ASSERT_TRUE(until([&] { return std::abs(seconds() - 45) < 1.5; }));
}

// Three presses of one key with three meanings, each set by the state before it: controls shown,
// nothing shown, question shown.
TEST_F(PlayerPageWindowTest, EscapeHidesTheControlsThenAsksBeforeLeavingAndThenTakesTheQuestionBack) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
    press(Qt::Key_Down);
    ASSERT_TRUE(view->controlsShown());
    press(Qt::Key_Escape);
    // Both are read right after the press: the first Escape must use itself up on the controls and
    // not open the question as well.
    EXPECT_FALSE(view->controlsVisible());
    EXPECT_FALSE(page->exitConfirmVisible());

    press(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerExitConfirmation")) != nullptr; }));
    EXPECT_TRUE(page->exitConfirmVisible());
    // The confirmation holds the focus; its Escape still reaches the page's back handling.
    press(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerExitConfirmation")) == nullptr; }));
    EXPECT_FALSE(page->exitConfirmVisible());
    press(Qt::Key_K);
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; })) << "the keys are back";
}

TEST_F(PlayerPageWindowTest, TheFullScreenShortcutTogglesTheWindowAndLeavingThePlayerLeavesIt) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    // Reads the window's own state and not a flag of the page, so it turns true when the window
    // system has carried out the change. That is why each use of it waits.
    const auto fullScreen = [&] {
        return app.window().windowStates().testFlag(Qt::WindowFullScreen);
    };
    ASSERT_FALSE(fullScreen());
    // The desktop's own full-screen key, F11 where it binds none.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::FullScreen);
    // Takes the first key combination of the first binding.
    const QKeyCombination shortcut =
        bindings.isEmpty() ? QKeyCombination(Qt::Key_F11) : bindings.first()[0];
    // Builds its own events because key() sends no modifiers and a desktop's binding may have
    // some. The release follows the press, as it would from a keyboard.
    const auto toggle = [&] {
        activate();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, shortcut.key(), shortcut.keyboardModifiers());
            QCoreApplication::sendEvent(&app.window(), &event);
        }
    };
    toggle();
    ASSERT_TRUE(until(fullScreen, 5s));
    toggle();
    ASSERT_TRUE(until([&] { return !fullScreen(); }, 5s));

    toggle();
    ASSERT_TRUE(until(fullScreen, 5s));
    EXPECT_TRUE(notifier->state().isPlaying) << "the shortcut is no other key of the player";
    // Escape hides the controls (when they show), then asks; Exit leaves the player.
    while (!page->exitConfirmVisible()) {
        // The first Escape may only hide the controls, so the loop presses until the question is
        // up. After each press it waits for either result; a fixed count would be wrong by one
        // whenever the controls had already hidden themselves.
        press(Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return page->exitConfirmVisible() || !view->controlsVisible(); }));
    }
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerExitConfirmation")) != nullptr; }));
    // Right moves from the button that holds the focus at first to Exit, and Return takes it.
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return page.isNull(); }));
    // Nothing toggles the window here: leaving the player has to take it out of full screen by
    // itself.
    ASSERT_TRUE(until([&] { return !fullScreen(); }, 5s)) << "the player took its full screen along";
}

// The source's secret is reported as unreadable before anything is opened, so no server is needed.
// The page must show the credentials card in place of the general failure card, and report it
// once.
TEST_F(PlayerPageWindowTest, ASourceWhoseSecretCannotBeReadShowsTheCredentialsCardWithItsFocus) {
    // The texts are compared in English below, so the language is fixed before the page is made.
    LocaleSettings::instance().setLocale(AppLocale::en);
    auto sources = std::make_shared<AdapterMapSourceManager>();
    sources->blocked[QStringLiteral("w1")] = CredentialStatus::needsReentry;
    app.container().provide(sourceManagerProvider,
                            std::static_pointer_cast<SourceManager>(sources));
    // Filled by the reporter provided below. It has to be in the container before the route is
    // pushed, since the card may report as soon as it shows.
    std::vector<CredentialStatus> shown;
    app.container().provide(
        credentialReentryShownReporterProvider,
        std::make_shared<CredentialReentryShownReporter>(
            [&](CredentialStatus status, std::optional<SourceType>) { shown.push_back(status); }));
    app.router().goToPlayer(QVariant::fromValue(
        PlayerMediaItem(QStringLiteral("/Movies/locked.mkv"), QStringLiteral("Locked"),
                        QStringLiteral("w1"), QStringLiteral("/Movies/locked.mkv"))));
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerCredentialsCard")) != nullptr; }));
    // This test opens no clip through openClip(), so it sets the pointer itself for the checks and
    // for TearDown.
    page = pageView()->controller();
    EXPECT_EQ(page->openFailureName(), "credentialsUnavailable");
    EXPECT_EQ(named(QStringLiteral("credentialFailureTitle"))->property("text").toString(),
              "Can't play: credentials needed");
    EXPECT_TRUE(
        named(QStringLiteral("credentialFailureMessage"))
            ->property("text")
            .toString()
            .endsWith(QStringLiteral("\n\nPlayback can start once they've been entered again.")));
    EXPECT_EQ(named(QStringLiteral("playerFailureCard")), nullptr) << "one card in the slot";
    // The arrows find the buttons by where they stand, so they stand apart from the start.
    EXPECT_LT(named(QStringLiteral("credentialAction_reenter"))->x() +
                  named(QStringLiteral("credentialAction_reenter"))->width(),
              named(QStringLiteral("credentialAction_back"))->x());
    ASSERT_TRUE(until([&] { return app.focused() == "credentialAction_reenter"; }, 2s))
        << app.focused();
    // Exactly one entry: a report for each change of the card's state would make the size pass 1
    // and the next check fail.
    ASSERT_TRUE(until([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0], CredentialStatus::needsReentry);

    // The arrows stay among the card's buttons; Back leaves the player.
    press(Qt::Key_Right);
    ASSERT_TRUE(until([&] { return app.focused() == "credentialAction_back"; }, 2s))
        << app.focused();
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerPage")) == nullptr; }));
}

// Sources from a map, each with the adapter its type makes; no credential is ever the problem.
class SourceMapManager : public AdapterMapSourceManager {
public:
    std::map<QString, MediaSource> sources;

    // Both maps go by the source's id, so adding a source with a known id replaces it together
    // with its adapter. The stall test relies on this when its second server takes over the same
    // id.
    void addWebDav(const MediaSource& source) {
        sources[source.id] = source;
        adapters[source.id] = std::make_shared<WebDavAdapter>(source);
    }
    // An unknown id answers nullopt. The id is taken by value, so the coroutine holds its own copy
    // if it is suspended.
    QCoro::Task<std::optional<MediaSource>> getSource(QString id) override {
        const auto found = sources.find(id);
        if (found == sources.end())
            co_return std::nullopt;
        const MediaSource source = found->second;
        co_return source;
    }
    QCoro::Task<std::optional<CredentialStatus>> credentialProblemOf(QString, bool) override {
        co_return std::nullopt;
    }
};

// The item of a file in a source's folder, as the browser hands it over: the path only, for
// the source to turn into its address.
PlayerMediaItem sourceItem(const QString& sourceId, const QString& path) {
    // The title is the part after the last slash: "/Movies/a.mkv" gives "a.mkv". A path that ends
    // in a slash would give an empty title.
    return PlayerMediaItem(path, path.section(u'/', -1), sourceId, path);
}

// The session verifies against a bundle of the test CA, and its certificate probe trusts it.
class PlayerPageTlsTest : public PlayerPageWindowTest {
protected:
    // Hides the base's function of the same name, so it calls it first. The site has to exist
    // before the first SetUp, which asks sessionSetup() for the site's CA.
    static void SetUpTestSuite() {
        PlayerPageWindowTest::SetUpTestSuite();
        site_ = new TlsPlaybackSite();
    }
    // The site serves all tests of the suite and is deleted after the last, when the sessions that
    // used its CA are gone.
    static void TearDownTestSuite() {
        delete site_;
        site_ = nullptr;
    }
    // The engine's bundles and the probe come together: the engine refuses a certificate by the
    // one, and the probe finds the reason with the same trust. If only one knew the test CA, the
    // two could disagree about the same server.
    PlayerSessionSetup sessionSetup() const override {
        PlayerSessionSetup setup;
        setup.caBundles = site_->testCa();
        setup.certificateProbe = TlsPlaybackSite::probeTrustingTheTestCa;
        return setup;
    }

    static inline TlsPlaybackSite* site_ = nullptr;
};

// The engine's refusal comes first and the probe's finding after it, so the test waits for the
// final text and not just for a card. Retry must then make a second, separate attempt.
TEST_F(PlayerPageTlsTest, ASelfSignedWebDavServerShowsTheCertificateCardAndRetryOpensAnew) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    QString server = site_->selfSignedUrl();
    // Cuts the file name off the end to get the server's root: ".../clip.mkv" becomes ".../". The
    // item then brings the name back as its path in the source.
    server.chop(QStringLiteral("clip.mkv").size());
    WebdavConfig dav;
    dav.serverUrl = server;
    MediaSource source = MediaSource::webdav(dav, QStringLiteral("Home"));
    source.id = QStringLiteral("dav");
    auto sources = std::make_shared<SourceMapManager>();
    sources->addWebDav(source);
    app.container().provide(sourceManagerProvider,
                            std::static_pointer_cast<SourceManager>(sources));
    app.router().goToPlayer(QVariant::fromValue(sourceItem(source.id, QStringLiteral("/clip.mkv"))));
    ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
    page = pageView()->controller();

    const QString expected =
        QStringLiteral("The server uses a self-signed certificate that this device can't verify. "
                       "Playback was stopped to protect your account.\n\nIf this is your own "
                       "server and you trust it, you can turn off \"Verify TLS certificate\" in "
                       "the source's settings.");
    // The probe's diagnosis follows the engine's refusal: the card's text then names it.
    auto cardShows = [&] {
        QQuickItem* card = named(QStringLiteral("playerCertificateCard"));
        return card && card->property("message").toString() == expected;
    };
    ASSERT_TRUE(until(cardShows, 30s)) << page->certificateMessage().toStdString();
    EXPECT_EQ(page->certificateCardSlotName(), "openFailed");
    EXPECT_EQ(page->openFailureName(), "certificateRejected");
    // Held as a QPointer so that the test can tell the old card's end from a card that merely
    // stays with the same text.
    QPointer<QQuickItem> card = named(QStringLiteral("playerCertificateCard"));
    EXPECT_EQ(card->property("title").toString(), "Can't connect securely");
    EXPECT_EQ(card->property("cancelLabel").toString(), "Retry");
    EXPECT_EQ(card->property("confirmLabel").toString(), "Back");
    EXPECT_EQ(named(QStringLiteral("playerFailureCard")), nullptr) << "one card in the slot";

    const int attempt = page->openAttempt();
    // The card is a confirmation with its two buttons relabelled, so Retry is the item named as
    // the cancel button.
    QQuickItem* retry = named(QStringLiteral("exitConfirmCancel"));
    ASSERT_NE(retry, nullptr);
    // The card's autofocused button ignores presses for a moment after taking the focus.
    ASSERT_TRUE(until([&] { return !retry->property("guarding").toBool(); }));
    QTest::mouseClick(&app.window(), Qt::LeftButton, {},
                      retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    ASSERT_TRUE(until([&] { return page->openAttempt() == attempt + 1; }));
    // Both parts are needed: the second attempt ends in the very same text, so without isNull()
    // the first card would satisfy the wait at once.
    ASSERT_TRUE(until([&] { return card.isNull() && cardShows(); }, 30s))
        << "a new attempt, refused again, with a card of its own";
    // Asked again after the second refusal: the page must not have gone on to retry by itself.
    EXPECT_EQ(page->openAttempt(), attempt + 1);
}

// A WebDAV folder of two clips behind a Basic login, on a server that freezes part-way through
// the first; the page's log read back.
class PlayerPageChaosTest : public PlayerPageWindowTest {
protected:
    // Makes a red a.mkv and a blue b.mkv and reads them whole into memory, for a server made in
    // the test to serve. The source manager is provided empty; the test adds its source before it
    // opens the page.
    void SetUp() override {
        PlayerPageWindowTest::SetUp();
        for (const auto& [name, colour] : {std::pair{"a.mkv", 0xFF0000u}, {"b.mkv", 0x0000FFu}}) {
            QFile file(ClipMaker(app.temp().path())
                           .make(ClipPlan{.duration = 60s, .colour = colour},
                                 QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            files.push_back({QString::fromLatin1(name), file.readAll()});
        }
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(sources));
    }

    std::vector<ChaosDavServer::File> files;
    std::shared_ptr<SourceMapManager> sources = std::make_shared<SourceMapManager>();
    AppLogTail log;
};

// Runs the same stall against two addresses, because the page picks its way of recovery by the
// address. Each round has its own server, queue and page, and closes the page before the server
// goes out of scope.
TEST_F(PlayerPageChaosTest, AStreamThatStallsRecoversWhereItStoppedAndTheNextFilePlays) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    struct Case {
        const char* address;
        const char* trigger;
        QStringList stages;
    };
    // The loopback address of the first case counts as a local stream server and gets the extra
    // stage "Connecting to server..."; the second counts as a remote stream and goes straight to
    // loading.
    const Case cases[] = {
        // 127.0.0.1 is where the network shares' own stream server would listen.
        {"127.0.0.1", "Socket unhealthy (healthy: false, restarted: false) - triggering recovery",
         {"Reconnecting...", "Connecting to server...", "Loading video...",
          "Restoring position..."}},
        {"127.0.0.2", "Remote stream stalled (not via local stream server) - triggering recovery",
         {"Reconnecting...", "Loading video...", "Restoring position..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Puts the lines so far behind the reader. Otherwise the first round's success line would
        // end the second round's wait at once, before that round had recovered.
        log.skip();
        ChaosDavServer server(QString::fromLatin1(c.address), QStringLiteral("alice"),
                              QStringLiteral("s3cret"), files);
        // About eight seconds into the first clip.
        server.stallAt(QStringLiteral("a.mkv"), files[0].bytes.size() * 8 / 60);
        WebdavConfig dav;
        dav.serverUrl = server.baseUrl();
        dav.basePath = QStringLiteral("/dav");
        dav.username = QStringLiteral("alice");
        dav.password = QStringLiteral("s3cret");
        MediaSource source = MediaSource::webdav(dav, QStringLiteral("Chaos"));
        source.id = QStringLiteral("chaos");
        sources->addWebDav(source);

        // The queue is the folder's listing, as the browser makes it.
        auto* folder = dynamic_cast<WebDavAdapter*>(sources->adapters[source.id].get());
        const FolderPage listed = runTask(folder->browseFolder(QStringLiteral("/")));
        std::vector<PlayerMediaItem> queue;
        for (const MediaItem& entry : listed.items) {
            // Entries without a path and anything that is not a clip stay out of the queue.
            if (entry.path && entry.path->endsWith(QStringLiteral(".mkv")))
                queue.push_back(sourceItem(source.id, *entry.path));
        }
        ASSERT_EQ(queue.size(), 2u);
        // The queue is set before the route is pushed, with the first clip as the current one;
        // playNext() at the end of the round needs the second entry.
        app.container().read(playQueueProvider).setQueue(queue, 0);
        app.router().goToPlayer(QVariant::fromValue(queue[0]));
        ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
        view = pageView();
        page = view->controller();

        // `changed` fires for much else than a new stage, so a text is added only when it differs
        // from the last one. A stage that came back after another would be added again and fail
        // the comparison, so the order is checked too.
        QStringList stages;
        QObject::connect(page, &PlayerPageController::changed, page, [&] {
            if (page->recoveryPhaseName() == "reconnecting" &&
                (stages.isEmpty() || stages.last() != page->recoveryStageText()))
                stages << page->recoveryStageText();
        });
        ASSERT_TRUE(until([&] { return page->openPhase() == PlayerOpenPhase::started; }));

        // The freeze: the engine waits for its cache and the page says it buffers.
        double stalledAt = -1;
        ASSERT_TRUE(until(
            [&] {
                QQuickItem* text = named(QStringLiteral("playerStageText"));
                // All of it must hold in one look: the server has frozen, the session buffers, and
                // the text is visible and says so. The position is taken in that same look, to be
                // compared with where the recovery puts the clip.
                if (server.stalled() && page->isBuffering() && text && text->isVisible() &&
                    text->property("text").toString() == QStringLiteral("Buffering\u2026"))
                    stalledAt = seconds();
                return stalledAt >= 0;
            },
            30s))
            << "stalled: " << server.stalled();
        // The server lets through about eight seconds of data, so a freeze before 5 s would mean
        // that the clip had not played what it was given.
        EXPECT_GT(stalledAt, 5);

        ASSERT_TRUE(until([&] { return !log.lines(QStringLiteral("Playback recovery successful!"))
                                             .isEmpty(); },
                          40s))
            << log.lines(QStringLiteral("[Player]")).join(u'\n').toStdString();
        // One line means that one recovery was enough; a recovery started twice for the same
        // freeze would leave two.
        EXPECT_EQ(log.lines(QString::fromLatin1(c.trigger)).size(), 1);
        EXPECT_EQ(stages, c.stages);
        EXPECT_NEAR(seconds(), stalledAt, 3) << "back where the stream froze";
        EXPECT_EQ(page->recoveryPhaseName(), "none");
        EXPECT_EQ(server.unauthorized(), 0) << "every request carried the login";

        page->playNext();
        // Waits until the new title stands and the switch is over, so the baseline taken next is
        // the second clip's position and not the end of the first's.
        ASSERT_TRUE(until([&] { return page->title() == "b.mkv" && !page->switchingItem(); }));
        const double switched = seconds();
        ASSERT_TRUE(until([&] { return notifier->state().isPlaying && seconds() > switched + 1; }))
            << "the folder's next file plays";
        EXPECT_EQ(server.unauthorized(), 0);

        QMetaObject::invokeMethod(page, "closePlayer");
        // The page must be gone before the round ends, because the server is destroyed with it and
        // the next round looks for the page by the same name.
        ASSERT_TRUE(until([&] { return page.isNull(); }));
    }
}

// The page over a local source's folder, with the app's own history, thumbnails and source
// manager over a SQLite file, and the thumbnails' cache in the test's folder.
class PlayerPageLibraryTest : public PlayerPageWindowTest {
protected:
    // The database and the repository over it are provided before the source manager is first
    // read, so the source added here is stored in this test's file. The id is kept because the
    // rows of history and media are found by it.
    void SetUp() override {
        PlayerPageWindowTest::SetUp();
        folder = app.temp().path() + QStringLiteral("/Clips");
        QDir().mkpath(folder);
        db = AppDatabase::openFile(app.temp().filePath(QStringLiteral("kestro.db")));
        app.container().provide(databaseProvider, db);
        app.container().provide(sourceRepositoryProvider,
                                std::static_pointer_cast<SourceRepository>(
                                    std::make_shared<SqliteSourceRepository>(*db, nullptr)));
        const MediaSource source =
            MediaSource::local(LocalConfig{.rootPath = folder}, QStringLiteral("Clips"));
        runTask(app.container().read(sourceManagerProvider).addSource(source));
        sourceId = source.id;
        // Made as start-up makes them: the page takes only what the registry already holds.
        app.container().read(thumbnailServiceProvider);
        app.container().read(historyProvider);
    }

    // A 60 s red clip in the source's folder.
    QString redClip(const QString& name) {
        return ClipMaker(folder).make(ClipPlan{.duration = 60s, .colour = 0xFF0000u}, name);
    }
    // The address is a file URL by default and the path is given from the source's root: red.mkv
    // becomes "/red.mkv". The page plays by the first and keeps its records by the second.
    PlayerMediaItem itemOf(const QString& name, std::optional<QString> url = std::nullopt) {
        return PlayerMediaItem(url.value_or(QUrl::fromLocalFile(folder + u'/' + name).toString()),
                               name, sourceId, u'/' + name);
    }
    // The key of the rows in both tables: the source's id, a colon and the path from the root.
    // With the id "abc" and red.mkv it is "abc:/red.mkv".
    QString refId(const QString& name) const { return sourceId + QStringLiteral(":/") + name; }

    // Sets the queue to the item and pushes "/player"; answers once the page exists.
    void push(const PlayerMediaItem& item) {
        app.container().read(playQueueProvider).setQueue({item}, 0);
        app.router().goToPlayer(QVariant::fromValue(item));
        ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
        view = pageView();
        page = view->controller();
    }
    // Stands for a clip that visibly plays: push() covers the page, then come the open phase and a
    // clock that has left zero.
    void playFrom(const PlayerMediaItem& item) {
        ASSERT_NO_FATAL_FAILURE(push(item));
        ASSERT_TRUE(until([&] { return page->openPhase() == PlayerOpenPhase::started; }));
        ASSERT_TRUE(until([&] { return notifier->state().isPlaying && seconds() > 0.3; }));
    }
    // When the controller is gone, the rows and stills of the exit may still be on their way.
    // Tests that read them poll after this call.
    void closeAndWaitUntilGone() {
        QMetaObject::invokeMethod(page, "closePlayer");
        ASSERT_TRUE(until([&] { return page.isNull(); }));
    }

    // Reads the database and not the page's state, so it sees what has really been stored; nullopt
    // means that there is no row yet.
    std::optional<PlayHistoryRow> row(const QString& name) {
        return runTask(db->historyDao().getHistoryByMediaRefId(refId(name)));
    }
    std::optional<MediaRefRow> ref(const QString& name) {
        return runTask(db->mediaRefDao().getMediaRefById(refId(name)));
    }

    // Each test has a cache folder of its own, so the resolved storage paths and the thumbnails'
    // base directory start empty for each and cannot point to the folder of an earlier test.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    TempDir xdgRoot;
    // Built from xdgRoot's path, so it has to stand after it: members are made in the order of
    // their declaration.
    XdgEnvGuard xdg{xdgRoot.path()};
    QString folder;
    std::shared_ptr<AppDatabase> db;
    QString sourceId;
};

// Looks for the row while the clip plays on, with no pause and no close, so the periodic save is
// the one that can have written it.
TEST_F(PlayerPageLibraryTest, TwelveSecondsOfPlayLeaveTheRowOfTheTenSecondSave) {
    redClip(QStringLiteral("red.mkv"));
    ASSERT_NO_FATAL_FAILURE(playFrom(itemOf(QStringLiteral("red.mkv"))));
    QElapsedTimer sincePlay;
    sincePlay.start();
    double savedAt = -1;
    ASSERT_TRUE(until(
        [&] {
            // The position is read before the row in each pass, so when the row is found, savedAt
            // holds the position of nearly the same moment and can be compared with the stored one
            // to a second.
            savedAt = seconds();
            return row(QStringLiteral("red.mkv")).has_value();
        },
        15s))
        << "no save within 15 s of play";
    // The save follows 10 s of play by the clock; on a loaded machine the engine's position can
    // lag the clock, so the time is checked by the clock, with the delay before play was seen.
    EXPECT_GT(sincePlay.elapsed(), 8000) << "the periodic save comes after 10 s of play";
    EXPECT_NEAR(row(QStringLiteral("red.mkv"))->positionMs / 1000.0, savedAt, 1.0);
    // Whole seconds, so a container that reports a few milliseconds over the minute still gives
    // 60.
    EXPECT_EQ(row(QStringLiteral("red.mkv"))->totalMs / 1000, 60);
    ASSERT_TRUE(until([&] { return seconds() >= 12; }));
}

// Stores 30 s of 60 s before the page opens. The row is then read in every pass of the waits, to
// catch a save near zero between the start of the open and the seek to the stored place.
TEST_F(PlayerPageLibraryTest, AReopenedItemPlaysOnFromItsHistoryAndItsRowNeverGoesBack) {
    redClip(QStringLiteral("red.mkv"));
    runTask(db->historyDao().upsertHistoryWithOrigin(refId(QStringLiteral("red.mkv")), 30'000,
                                                     60'000, false, Timestamp::fromMicros(0),
                                                     PlaybackOrigin::browser));
    ASSERT_NO_FATAL_FAILURE(push(itemOf(QStringLiteral("red.mkv"))));
    // Starts at the largest value, so the first row read replaces it. The stored row is already at
    // 30,000 ms, so the result is at most that.
    qint64 lowest = std::numeric_limits<qint64>::max();
    auto watchRow = [&] {
        if (const auto r = row(QStringLiteral("red.mkv")))
            lowest = std::min(lowest, r->positionMs);
    };
    ASSERT_TRUE(until([&] {
        watchRow();
        // The phase can be reached at the beginning of the clip; more than 20 s shows that the
        // seek to the history has been done.
        return page->openPhase() == PlayerOpenPhase::started && seconds() > 20;
    }));
    EXPECT_NEAR(seconds(), 30, 3);
    const double resumed = seconds();
    ASSERT_TRUE(until([&] {
        watchRow();
        return seconds() > resumed + 2;
    }));
    ASSERT_NO_FATAL_FAILURE(closeAndWaitUntilGone());
    ASSERT_TRUE(until([&] {
        watchRow();
        // Strictly more than the 30,000 ms stored at the start, so the old row cannot pass for a
        // new one.
        return row(QStringLiteral("red.mkv"))->positionMs > 30'000;
    })) << "the close writes the row on from 30 s";
    // Three seconds of room, the same as for the position after the resume, as the seek may land
    // before 30 s. A save from the start of the clip would be far below it.
    EXPECT_GE(lowest, 27'000);
}

TEST_F(PlayerPageLibraryTest, LeavingKeepsAStillByHowFarThePlayGot) {
    struct Case {
        const char* name;
        double at;  // seconds
        bool thumb; // 320 × 180
        bool hero;  // 1920 × 1080
    };
    // In shares of the 60 s clip: 24 s is 40 % and leaves both stills, 57 s is 95 % and leaves the
    // small one, 3 s is 5 % and leaves neither.
    const Case cases[] = {
        {"forty.mkv", 24, true, true},
        {"ninety-five.mkv", 57, true, false},
        {"three.mkv", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        redClip(name);
        ASSERT_NO_FATAL_FAILURE(playFrom(itemOf(name)));
        // The two long cases seek to their place; the short one simply plays there, as it starts
        // at the beginning.
        if (c.at > 5) {
            runTask(notifier->seek(std::chrono::milliseconds(qRound64(c.at * 1000))));
            ASSERT_TRUE(until([&] { return seconds() >= c.at; }));
        } else {
            ASSERT_TRUE(until([&] { return seconds() >= c.at; }));
        }
        ASSERT_NO_FATAL_FAILURE(closeAndWaitUntilGone());
        ASSERT_TRUE(until([&] { return row(name).has_value(); })) << "the exit writes the row";
        EXPECT_NEAR(row(name)->positionMs / 1000.0, c.at, 1.5);
        if (c.thumb) {
            // The still is stored after the row, so the media row is polled until the columns this
            // case expects are filled.
            ASSERT_TRUE(until([&] {
                const auto r = ref(name);
                return r && r->thumbnail && (!c.hero || r->heroThumbnail);
            }));
        } else {
            // Where no still is due there is nothing to poll for, so a late one gets a second to
            // appear before the columns are checked.
            processEventsFor(1s);
        }
        const std::optional<MediaRefRow> stored = ref(name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->thumbnail.has_value(), c.thumb);
        EXPECT_EQ(stored->heroThumbnail.has_value(), c.hero);
        // Walks over both stills with the size each must have; one that was not stored is passed
        // over, since the checks above have settled whether it should be there.
        for (const auto& [path, size] : {std::pair{stored->thumbnail, QSize(320, 180)},
                                         std::pair{stored->heroThumbnail, QSize(1920, 1080)}}) {
            if (!path)
                continue;
            // The stored path must be relative, as it is joined to the cache folder below; an
            // absolute one would break when that folder moves.
            EXPECT_TRUE(QDir::isRelativePath(*path)) << path->toStdString();
            const QImage image(xdg.appCacheDir() + u'/' + *path);
            ASSERT_EQ(image.size(), size) << path->toStdString();
            // The clip is plain red, so the middle pixel tells a real frame from a black or empty
            // picture. The limits leave room for what video and image coding do to the colour.
            const QColor centre = image.pixelColor(size.width() / 2, size.height() / 2);
            EXPECT_GT(centre.red(), 220);
            EXPECT_LT(centre.green(), 40);
            EXPECT_LT(centre.blue(), 40);
        }
    }
}

TEST_F(PlayerPageLibraryTest, AnOpenThatCannotPlayShowsItsFailureWithRetryOnlyWhereItHelps) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    const QString html = folder + QStringLiteral("/page.mkv");
    {
        // A file that exists and can be read but holds a web page under a video's name. It reaches
        // the format check, where the missing file of the first case fails earlier.
        QFile file(html);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
                   "<p>Please sign in to continue.</p></body></html>\n");
    }
    redClip(QStringLiteral("red.mkv"));
    struct Case {
        PlayerMediaItem item;
        const char* failure;
        bool retry;
    };
    SmbConfig share;
    share.host = QStringLiteral("127.0.0.1");
    share.share = QStringLiteral("media");
    const MediaSource smb = MediaSource::smb(share, QStringLiteral("NAS"));
    // The share is stored as a source, so its case fails for its type and not because the source
    // is unknown, which is what the deleted-source case is for.
    runTask(app.container().read(sourceManagerProvider).addSource(smb));
    const Case cases[] = {
        {itemOf(QStringLiteral("missing.mkv")), "fileUnreadable", true},
        {itemOf(QStringLiteral("page.mkv")), "unrecognizedFormat", true},
        {PlayerMediaItem(QStringLiteral("red.mkv"), QStringLiteral("red.mkv"),
                         QStringLiteral("deleted-source"), QStringLiteral("/red.mkv")),
         "sourceMissing", false},
        {PlayerMediaItem(QStringLiteral("/media/film.mkv"), QStringLiteral("film.mkv"), smb.id,
                         QStringLiteral("/media/film.mkv")),
         "smbUnsupported", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        ASSERT_NO_FATAL_FAILURE(push(c.item));
        ASSERT_TRUE(until([&] { return named(QStringLiteral("playerFailureCard")) != nullptr; }));
        EXPECT_EQ(page->openFailureName(), c.failure);
        QQuickItem* card = named(QStringLiteral("playerFailureCard"));
        // An empty label is how the card goes without its Retry button, so the label is empty
        // exactly where the table says no retry.
        EXPECT_EQ(card->property("cancelLabel").toString().isEmpty(), !c.retry)
            << "Retry shows only for a failure a retry can mend";
        EXPECT_EQ(card->property("confirmLabel").toString(), "Exit");
        // The page goes before the next case is pushed, or the wait for a failure card could find
        // the one of the case before.
        ASSERT_NO_FATAL_FAILURE(closeAndWaitUntilGone());
    }
}

TEST_F(PlayerPageLibraryTest, TheLikeButtonAndTheMoreMenuActOnTheItemThatPlays) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    redClip(QStringLiteral("red.mkv"));
    PlaylistManager& playlists = app.container().read(playlistManagerProvider);
    QStringList snacks;
    SnackBarQueue& bars = app.router().snackBars();
    // Notes each message and hides it at once, so the next can show without waiting for the last
    // to time out. Hiding fires the signal again; by then isShowing() is false or the next message
    // is up.
    QObject::connect(&bars, &SnackBarQueue::currentChanged, &bars, [&] {
        if (bars.isShowing()) {
            snacks << bars.current().text;
            bars.hideCurrent();
        }
    });
    ASSERT_NO_FATAL_FAILURE(playFrom(itemOf(QStringLiteral("red.mkv"))));
    PlayerItemActions* actions = view->actions();
    ASSERT_TRUE(actions->available());

    // The controls show at the start; the heart is the first of the action row.
    ASSERT_TRUE(until([&] { return view->controlsShown(); }));
    QQuickItem* like = named(QStringLiteral("playerLikeButton"));
    ASSERT_TRUE(like && like->isVisible());
    EXPECT_TRUE(named(QStringLiteral("playerMoreButton"))->isVisible());
    QTest::mouseClick(&app.window(), Qt::LeftButton, {},
                      like->mapToScene(QPointF(like->width() / 2, like->height() / 2)).toPoint());
    ASSERT_TRUE(until([&] { return actions->isLiked(); }));
    // Asks the playlists' store by path and source id, so the like is shown to be saved and not
    // just drawn on the button.
    EXPECT_TRUE(runTask(playlists.isLiked(QStringLiteral("/red.mkv"), sourceId)));

    // A row that just took the focus ignores select for 400 ms.
    auto settle = [] { QTest::qWait(500); };
    // The assertion leaves the lambda alone, so callers wrap it. The settle() at the end lets the
    // first row start to take presses.
    auto openMenu = [&] {
        QMetaObject::invokeMethod(actions, "showMoreMenu");
        ASSERT_TRUE(until([&] { return named(QStringLiteral("tvMenuRow0")) != nullptr; }));
        settle();
    };
    auto menuGone = [&] { return named(QStringLiteral("tvMenu")) == nullptr; };

    // Not a media server: no watched row.
    ASSERT_NO_FATAL_FAILURE(openMenu());
    // The rows are checked by number and title, since the presses below count on this order: two
    // Downs reach Add to Playlist, three reach Delete Video.
    EXPECT_EQ(named(QStringLiteral("tvMenuRow0"))->property("title").toString(), "Add Tags");
    EXPECT_EQ(named(QStringLiteral("tvMenuRow1"))->property("title").toString(), "Download");
    EXPECT_EQ(named(QStringLiteral("tvMenuRow2"))->property("title").toString(), "Add to Playlist");
    EXPECT_EQ(named(QStringLiteral("tvMenuRow3"))->property("title").toString(), "Delete Video");
    EXPECT_EQ(named(QStringLiteral("tvMenuRow4")), nullptr);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // The focus has just moved to a new row, which ignores Return for its own 400 ms, so the wait
    // is needed again after the arrows.
    settle();
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.takeFirst(), "No playlists available. Create a playlist first.");
    ASSERT_TRUE(until(menuGone));

    const PlaylistModel trip = runTask(playlists.createPlaylist(QStringLiteral("Road trip")));
    ASSERT_NO_FATAL_FAILURE(openMenu());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    settle();
    press(Qt::Key_Return);
    // The first menu has a tvMenuRow0 as well, so the title has to be compared to know that the
    // list of playlists has replaced it.
    ASSERT_TRUE(until([&] {
        QQuickItem* row = named(QStringLiteral("tvMenuRow0"));
        return row && row->property("title").toString() == "Road trip";
    }));
    settle();
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.takeFirst(), "Added to \"Road trip\"");
    const std::vector<PlaylistItemModel> added = runTask(playlists.getPlaylistItems(trip.id));
    ASSERT_EQ(added.size(), 1u);

    // A local folder has no file operations: the confirmed delete stops the player and says so.
    ASSERT_TRUE(until(menuGone));
    ASSERT_NO_FATAL_FAILURE(openMenu());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    settle();
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("exitConfirmCard")) != nullptr; }));
    settle();
    // The card opens with the focus on the harmless button; Right moves to the one that confirms.
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(snacks.first().startsWith("Failed to delete: ")) << snacks.first().toStdString();
    EXPECT_FALSE(notifier->state().isPlaying);
    EXPECT_FALSE(page.isNull()) << "the player stays, stopped";
    // The failed delete must leave the clip on the disk.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/red.mkv")));
}


TEST_F(PlayerPageLibraryTest, PointerTapsOnTheBarsChipsOpenTheirMenusAndKeepTheControlsShown) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    // The settings sheet shows the stored repeat mode.
    app.container().provide(sharedPreferencesProvider,
                            std::shared_ptr<PreferencesStore>(runTask(PreferencesStore::open(
                                app.temp().filePath(QStringLiteral("prefs.json"))))));
    // This clip carries a subtitle track, which the subtitle chip needs in order to show.
    ClipMaker(folder).make(ClipPlan{.duration = 60s, .subtitle = ClipSubtitle{}},
                           QStringLiteral("subs.mkv"));
    redClip(QStringLiteral("red.mkv"));
    const PlayerMediaItem first = itemOf(QStringLiteral("subs.mkv"));
    // Two entries in the queue, the first one playing, which is the "1 / 2" on the queue chip.
    app.container().read(playQueueProvider).setQueue({first, itemOf(QStringLiteral("red.mkv"))}, 0);
    app.router().goToPlayer(QVariant::fromValue(first));
    ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
    view = pageView();
    page = view->controller();
    ASSERT_TRUE(until([&] { return page->openPhase() == PlayerOpenPhase::started; }));
    ASSERT_TRUE(until([&] { return view->subtitleChipShown(); })) << "the clip's track is listed";
    EXPECT_EQ(named(QStringLiteral("playerQueueChip"))->property("label").toString(), "1 / 2");

    // Makes a predicate for until(). It captures the pointer and not the text, which holds because
    // the titles passed in are string literals.
    const auto titled = [&](const char* title) {
        return [this, title] {
            QQuickItem* shown = named(QStringLiteral("tvMenuTitle"));
            return shown && shown->property("text").toString() == QLatin1String(title);
        };
    };
    const auto present = [&](const char* name) {
        return [this, name] { return named(QString::fromLatin1(name)) != nullptr; };
    };
    const auto click = [&](QQuickItem* target) {
        QTest::mouseClick(
            &app.window(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    };
    // The page's own tap would act once the double-tap interval has passed.
    const int tapWait = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200;
    struct Case {
        const char* control;
        std::function<bool()> opened;
    };
    // Pairs each control with what must be open after a tap: some open the shared menu, told apart
    // by its title, the others a sheet or dialog with a name of its own.
    const Case cases[] = {
        {"playerMoreButton", titled("More")},
        {"playerQueueChip", present("playQueueSheet")},
        {"playerSubtitleButton", present("subtitleTrackDialog")},
        {"playerSettingsButton", present("playerSettingsSheet")},
        {"playerSpeedChip", titled("Playback Speed")},
    };
    for (const Case& c : cases) {
        // The controls may have hidden themselves during the last case, and a hidden control
        // cannot be clicked.
        SCOPED_TRACE(c.control);
        if (!view->controlsShown())
            press(Qt::Key_Down);
        ASSERT_TRUE(view->controlsShown());
        QQuickItem* control = named(QString::fromLatin1(c.control));
        ASSERT_TRUE(control && control->isVisible());
        // Each click waits out the double-tap interval of the press before it, so that none is
        // read as the second half of a double tap.
        QTest::qWait(tapWait);
        click(control);
        ASSERT_TRUE(until(c.opened, 5s));
        QTest::qWait(tapWait);
        EXPECT_TRUE(view->controlsVisible()) << "the tap did not also toggle the controls";
        // Takes the menu's route away directly, so no key or click of the closing can mix with the
        // next case. The wait above has made sure that the menu is open, so the current route is
        // the menu's and not the player's.
        app.router().removeRoute(app.router().currentRoute());
        ASSERT_TRUE(until([&] { return !app.router().currentRoute()->isModal(); }));
    }

    // One settings chip in the row, at its right-hand end.
    int settingsChips = 0;
    // Counts through the whole row, because named() stops at the first match and would not notice
    // a second chip. The comparison adds 1 or 0.
    std::function<void(QQuickItem*)> count = [&](QQuickItem* from) {
        settingsChips += from->objectName() == QLatin1String("playerSettingsButton");
        for (QQuickItem* child : from->childItems())
            count(child);
    };
    count(named(QStringLiteral("playerControls")));
    EXPECT_EQ(settingsChips, 1);

    // The speed menu checks the speed that plays; a tap on a row sets it.
    if (!view->controlsShown())
        press(Qt::Key_Down);
    click(named(QStringLiteral("playerSpeedChip")));
    ASSERT_TRUE(until(titled("Playback Speed"), 5s));
    // Row 2 is normal speed and holds the focus as the speed now playing; row 4, clicked next, is
    // 1.5x.
    EXPECT_EQ(named(QStringLiteral("tvMenuRow2"))->property("title").toString(), "1x (Normal)");
    EXPECT_TRUE(named(QStringLiteral("tvMenuRow2"))->hasActiveFocus());
    click(named(QStringLiteral("tvMenuRow4")));
    ASSERT_TRUE(until([&] { return notifier->state().playbackSpeed == 1.5; }));
    ASSERT_TRUE(until([&] { return !app.router().currentRoute()->isModal(); }));
    EXPECT_EQ(view->speedText(), "1.5x");
    ASSERT_TRUE(until([&] { return app.item(QStringLiteral("playerKeyItem"))->hasActiveFocus(); }))
        << "the page has its keys back";
}

// Set in the quit test's child, which then runs the driver below.
constexpr char kQuitDriverFlag[] = "KESTRO_PLAYER_QUIT_DRIVER";

// The app's main window asks for the exit when it is closed.
// An episode with bullet comments from a comment server on loopback: a red scrolling one every
// second of the first forty, over a blue clip.
class PlayerPageDanmakuTest : public PlayerPageWindowTest {
protected:
    // Replaces the base's clip with a blue one, so red in the window can come from the comments.
    // Server, database and preferences are all provided before a page opens, and the comments are
    // switched on last, when the preferences are there to hold the setting.
    void SetUp() override {
        PlayerPageWindowTest::SetUp();
        clip = ClipMaker(app.temp().path())
                   .make(ClipPlan{.duration = 60s, .colour = 0x0000FFu}, QStringLiteral("blue.mkv"));
        nlohmann::ordered_json comments = nlohmann::ordered_json::array();
        // The fields of `p` are joined by commas, the time first: the fifth comment has
        // "5,1,16711680,1". 16711680 is 0xFF0000, pure red, which leftmostRed() looks for.
        for (int at = 1; at <= 40; ++at)
            comments.push_back({{"cid", at},
                                {"p", std::to_string(at) + ",1,16711680,1"},
                                {"m", "红色弹幕 " + std::to_string(at)}});
        server.serveFixture("/search/episodes", "search_frieren.json");
        // The number in the path has to be the id of the episode that the search result leads to,
        // or the comments would not be found.
        server.serve("/comment/177130012",
                     HttpReply{.body = nlohmann::ordered_json{{"count", 40}, {"comments", comments}}.dump(),
                               .contentType = "application/json"});
        db = AppDatabase::openFile(app.temp().filePath(QStringLiteral("kestro.db")));
        repository = std::make_unique<DanmakuServerRepository>(*db, nullptr);
        runTask(repository->insert(server.baseUrl(), std::nullopt, std::nullopt, QStringLiteral("A")));
        app.container().provide(danmakuProvider, std::make_shared<DanmakuNotifier>(*db, repository.get()));
        app.container().provide(sharedPreferencesProvider,
                                std::shared_ptr<PreferencesStore>(runTask(PreferencesStore::open(
                                    app.temp().filePath(QStringLiteral("prefs.json"))))));
        app.container().read(danmakuEnabledProvider).set(true);
    }
    // The preferences finish their pending work after the page is gone, when nothing sets them any
    // more, and before the test's folder with their file is removed.
    void TearDown() override {
        PlayerPageWindowTest::TearDown();
        runTask(app.container().read(sharedPreferencesProvider).settle());
    }

    void openEpisode() {
        PlayerMediaItem::Extras extras;
        // The series, season and episode that the match goes by; the search sheet's test later
        // expects them in the matched title.
        extras.metadata = nlohmann::ordered_json{
            {"embyType", "episode"}, {"seriesName", "葬送的芙莉莲"}, {"seasonNumber", 1}, {"episodeNumber", 12}};
        app.router().goToPlayer(QVariant::fromValue(PlayerMediaItem(
            QUrl::fromLocalFile(clip).toString(), QStringLiteral("真正的勇者"), QStringLiteral("src-1"),
            QStringLiteral("/anime/frieren/12.mkv"), extras)));
        ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
        view = pageView();
        page = view->controller();
        ASSERT_TRUE(until([&] { return page->openPhase() == PlayerOpenPhase::started; }));
        ASSERT_TRUE(until([&] { return page->commentCount() == 40; }));
        // The layer is looked up after the comments have arrived, and the pointer found here is
        // what the tests use. It clears itself when the layer is destroyed.
        ASSERT_TRUE(until([&] {
            layer = qobject_cast<PlayerDanmakuLayer*>(named(QStringLiteral("playerDanmakuLayer")));
            return layer != nullptr;
        }));
    }

    // The leftmost column of the comments' red fill in the window, none without any.
    std::optional<int> leftmostRed() {
        // Goes through the picture column by column, so the first match is the leftmost one. Only
        // the upper half is read, which keeps the controls at the bottom out. The limits take in
        // edges softened by drawing but not the blue clip.
        const QImage shot = app.window().grabWindow().convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height() / 2; ++y) {
                const QRgb pixel = shot.pixel(x, y);
                if (qRed(pixel) > 150 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                    return x;
            }
        return std::nullopt;
    }
    // Where each drawn comment's left edge lies off the player's clock: it crosses the frame
    // and its own width in 10 s from its time.
    std::vector<std::pair<double, double>> drawnAgainstTheClock() {
        // In a frame 1000 wide, a comment 200 wide with the time 5 s stands at 1000 - (10 - 5) /
        // 10 * (1000 + 200) = 400 when the clock says 10 s. At 5 s it is at 1000, just outside on
        // the right, and at 15 s at -200, just gone on the left.
        const DanmakuOverlayEngine* engine = layer->engine();
        const double width = engine->frame().width();
        const double now = seconds();
        // The drawn list has the place and the scrolling list the time and width, so the two are
        // joined by id. A drawn comment that is not scrolling finds no partner and is left out.
        std::vector<std::pair<double, double>> placed;
        for (const DrawnDanmaku& drawn : engine->drawn())
            for (const LiveDanmaku& live : engine->scrolling())
                if (live.id == drawn.id)
                    placed.emplace_back(drawn.x,
                                        width - (now - live.comment.time) / 10.0 * (width + live.width));
        return placed;
    }

    test::FakeCommentServer server;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<DanmakuServerRepository> repository;
    QPointer<PlayerDanmakuLayer> layer;
};

// Follows one episode through a whole viewing: movement, pause, seek, off, and then the two
// sheets. The steps build on each other, so the order matters.
TEST_F(PlayerPageDanmakuTest, AnEpisodesCommentsMoveLeftStopWhenPausedFollowASeekGoWhenOffAndTheChipOpensTheirSheets) {
    ASSERT_NO_FATAL_FAILURE(openEpisode());
    std::optional<int> first;
    ASSERT_TRUE(until([&] { return (first = leftmostRed()).has_value(); }));
    ASSERT_TRUE(until([&] {
        const std::optional<int> x = leftmostRed();
        return x && *x < *first - 40;
    })) << "the red comments move left";

    // Paused: the engine stops and nothing moves.
    page->playOrPause();
    // Waits for both, since the session can report the pause before the overlay's engine has
    // stopped ticking; a place read in between would still change.
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying && !layer->engine()->ticking(); }));
    std::vector<double> still;
    for (const DrawnDanmaku& drawn : layer->engine()->drawn())
        still.push_back(drawn.x);
    // Two empty lists would be equal, so without a comment on screen the comparison below would
    // prove nothing.
    ASSERT_FALSE(still.empty());
    QTest::qWait(500);
    std::vector<double> later;
    for (const DrawnDanmaku& drawn : layer->engine()->drawn())
        later.push_back(drawn.x);
    EXPECT_EQ(later, still);
    EXPECT_FALSE(layer->engine()->ticking());

    // Playing again after a seek 10 s on: each comment sits where the new clock puts it.
    page->playOrPause();
    const double before = seconds();
    page->seekBy(10);
    ASSERT_TRUE(until([&] { return seconds() > before + 9 && notifier->state().isPlaying; }));
    // A seek can leave the overlay empty for a moment, and the loop below would then check
    // nothing.
    ASSERT_TRUE(until([&] { return !drawnAgainstTheClock().empty(); }));
    // Two percent of the frame's width. A comment crosses more than a tenth of the width each
    // second, so this allows less than 0.2 s between the overlay's clock and the session's.
    const double tolerance = layer->engine()->frame().width() * 0.02;
    for (const auto& [x, expected] : drawnAgainstTheClock())
        EXPECT_NEAR(x, expected, tolerance);

    // Switched off, nothing is drawn.
    app.container().read(danmakuEnabledProvider).set(false);
    // The QPointer turning null shows that the layer's item is destroyed, not just hidden.
    ASSERT_TRUE(until([&] { return layer.isNull(); })) << "the layer goes";
    ASSERT_TRUE(until([&] { return !leftmostRed().has_value(); }));

    // The comments chip opens the item's comment settings.
    view->tapControl(2, 1);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("danmakuMatchText")) != nullptr; }));
    EXPECT_EQ(named(QStringLiteral("danmakuMatchText"))->property("text").toString(),
              QStringLiteral("葬送的芙莉莲 - 第12话 真正的勇者"));

    // Manual search puts the search sheet in the settings sheet's place; a pick binds and
    // returns to the player.
    QMetaObject::invokeMethod(named(QStringLiteral("danmakuManualSearch")), "select");
    ASSERT_TRUE(until([&] { return named(QStringLiteral("danmakuAnime0")) != nullptr; }));
    EXPECT_EQ(named(QStringLiteral("danmakuSettingsSheet")), nullptr);
    QMetaObject::invokeMethod(named(QStringLiteral("danmakuAnime0")), "select");
    ASSERT_TRUE(until([&] { return named(QStringLiteral("danmakuEpisode0_2")) != nullptr; }));
    QMetaObject::invokeMethod(named(QStringLiteral("danmakuEpisode0_2")), "select");
    // The pick must close the sheet by itself and leave the player's own route on top.
    ASSERT_TRUE(until([&] { return !app.router().currentRoute()->isModal(); }));
    EXPECT_EQ(named(QStringLiteral("danmakuSearchSheet")), nullptr);
    EXPECT_EQ(page->commentCount(), 40);
}

// The set the page's test hook loads, comments on and generated for the playing duration,
// drawn on the texture path: each CJK text leaves its fill inside the rectangle the overlay
// gives it, in glyphs the machine's fonts really have, and the layer draws nowhere else.
TEST_F(PlayerPageDanmakuTest, SyntheticCommentsLeaveTheirCjkInkWhereTheyAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(openEpisode());
    app.container().read(danmakuEnabledProvider).set(true);
    // The set depends on the playing duration, which for the 60 s clip gives the 360 comments
    // waited for next. The count differs from the episode's 40, so the wait cannot be met by the
    // old set.
    app.container().read(danmakuProvider).loadSynthetic(
        std::chrono::duration_cast<std::chrono::milliseconds>(notifier->state().duration));
    ASSERT_TRUE(until([&] { return page->commentCount() == 360; }));
    // True with at least one character from U+4E00 to U+9FFF, the basic block of CJK ideographs; a
    // text of Latin letters alone is false.
    const auto cjk = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    };
    // A shot with a few whole CJK comments on screen, and where the overlay put them then: the
    // grab draws the engine's last placing without a tick.
    struct Placed {
        QRect rect;
        QString text;
    };
    QImage shot;
    std::vector<Placed> placed;
    ASSERT_TRUE(until([&] {
        // Cleared on every try, so the picture and the list of places that remain belong to the
        // same pass.
        placed.clear();
        shot = app.window().grabWindow().convertToFormat(QImage::Format_RGB32);
        const DanmakuOverlayEngine* engine = layer->engine();
        const QRectF frame = engine->frame();
        int whole = 0;
        for (const DrawnDanmaku& drawn : engine->drawn()) {
            // The places are rounded to whole pixels and widened by 4, then mapped from the layer
            // to the window, whose pixels the grab holds. toAlignedRect() rounds outwards, so no
            // edge pixel is lost.
            const QRectF local(frame.left() + std::round(drawn.x), frame.top() + std::round(drawn.y),
                               drawn.width + 4, drawn.height + 4);
            const QRect rect = layer->mapRectToScene(local).toAlignedRect();
            placed.push_back({rect, drawn.picture->text});
            // Only a comment that lies wholly inside the picture counts, since one that is cut off
            // at the side would show too little ink.
            whole += cjk(drawn.picture->text) && shot.rect().contains(rect) ? 1 : 0;
        }
        return whole >= 3;
    }));
    // Ink is what the layer adds: the same window grabbed without it is the reference, so the
    // controls drawn over the picture count for nothing.
    layer->setVisible(false);
    const QImage bare = app.window().grabWindow().convertToFormat(QImage::Format_RGB32);
    layer->setVisible(true);
    // Adds up the differences of the three channels: 20, 10 and 5 make 35 and count as nothing,
    // 20, 15 and 10 make 45 and count as ink. Small noise from the video stays below the limit.
    const auto inked = [&](int x, int y) {
        const QRgb a = shot.pixel(x, y);
        const QRgb b = bare.pixel(x, y);
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b)) >
               40;
    };
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(18);
    int checked = 0;
    for (const Placed& comment : placed) {
        if (!cjk(comment.text) || !shot.rect().contains(comment.rect))
            continue;
        // Fonts with these glyphs: a missing one would still ink, as a box.
        QTextLayout layout(comment.text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Glyph 0 is the one a font uses for a character it does not have.
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << comment.text.toStdString();
        int ink = 0;
        for (int y = comment.rect.top(); y <= comment.rect.bottom(); ++y)
            for (int x = comment.rect.left(); x <= comment.rect.right(); ++x)
                ink += inked(x, y) ? 1 : 0;
        // The needed ink grows with the text: five characters must leave at least 100 changed
        // pixels.
        EXPECT_GE(ink, 20 * comment.text.size()) << comment.text.toStdString();
        ++checked;
    }
    // Makes sure that the loop did check comments and did not pass by skipping them all.
    EXPECT_GE(checked, 3);
    // And nowhere else in the upper third of the picture.
    const QRect area = layer->mapRectToScene(layer->engine()->frame()).toAlignedRect().intersected(
        QRect(0, 0, shot.width(), shot.height() / 3));
    // Here every placed comment counts as covered, also the ones without CJK and the ones cut off
    // at the edge, with 2 pixels more on each side for soft edges. What is left over was drawn
    // where no comment is.
    int stray = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (inked(x, y) && std::none_of(placed.begin(), placed.end(), [&](const Placed& c) {
                    return c.rect.adjusted(-2, -2, 2, 2).contains(x, y);
                }))
                ++stray;
    EXPECT_LT(stray, 20);
}

// Asks for the exit and lets the close go on: the false answer passes the event to the window as
// usual.
class CloseRequestsExit : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            AppExitRequest::instance().request();
        return false;
    }
};

void say(const QString& line) {
    // The parent test waits for these lines and reads values out of them by their prefix. The
    // flush makes each one reach it at once, while the child goes on running.
    std::fprintf(stderr, "[driver] %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

// The quit test's child: the library's page plays a clip at 24 s; a close of the window quits
// as the app does (the exit's handlers run, then the event loop ends), and the process ends the
// moment the loop returns, so what it wrote by then is all a quitting app writes.
class PlayerPageQuitDriver : public PlayerPageLibraryTest {};

// Runs within the normal test program but skips itself unless the parent has set the flag. Nobody
// would close its window otherwise, and the loop below would not end.
TEST_F(PlayerPageQuitDriver, PlaysUntilItsWindowIsClosed) {
    if (qEnvironmentVariableIsEmpty(kQuitDriverFlag))
        GTEST_SKIP() << "runs only as the child of the quit test";
    // Otherwise Qt would end the loop as soon as the window closes, and the test could not tell
    // whether the exit's own handlers came first.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The app's log and the exit's last step, as start-up sets them.
    runTask(fileLog().initialize());
    AppExitRequest::instance().setFinalStep(2s, settleForExit);
    redClip(QStringLiteral("red.mkv"));
    ASSERT_NO_FATAL_FAILURE(playFrom(itemOf(QStringLiteral("red.mkv"))));
    runTask(notifier->seek(24s));
    ASSERT_TRUE(until([&] { return seconds() >= 24; }));
    // Installed once the clip plays at 24 s, so the parent's close meets a running player.
    CloseRequestsExit closing;
    app.window().installEventFilter(&closing);
    // Everything the parent needs to look at the result from outside. "playing" comes last,
    // because the parent closes the window as soon as it reads that line.
    say(QStringLiteral("db ") + app.temp().filePath(QStringLiteral("kestro.db")));
    say(QStringLiteral("cache ") + xdg.appCacheDir());
    say(QStringLiteral("ref ") + refId(QStringLiteral("red.mkv")));
    say(QStringLiteral("log ") + fileLog().currentFilePath());
    say(QStringLiteral("playing"));
    QEventLoop loop;
    loop.exec();
    say(QStringLiteral("quit"));
    // Ends the process without TearDown, destructors or exit handlers. Nothing can be written
    // late, and the child's temporary folder stays for the parent to read.
    std::_Exit(0);
}

TEST(PlayerPageQuitTest, ClosingTheWindowWhilePlayingWritesTheRowAndTheThumbnailBeforeTheQuit) {
    TempDir root;
    // The child is this same test program, started again with a filter that picks the driver
    // alone.
    ChildProcess driver(QCoreApplication::applicationFilePath());
    driver.setEnv(QString::fromLatin1(kQuitDriverFlag), QStringLiteral("1"));
    // The child's folders go below this test's, which outlives them.
    driver.setEnv(QStringLiteral("TMPDIR"), root.path());
    // The child needs a real X window, because the parent finds it by process id and closes it
    // through the X server.
    driver.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ASSERT_TRUE(driver.start({QStringLiteral("--gtest_filter=PlayerPageQuitDriver.*")}))
        << driver.errorString().toStdString();
    // Ninety seconds cover the whole of the child's start: making its clip, opening the page,
    // playing and seeking to 24 s.
    ASSERT_TRUE(driver.waitForStandardError("[driver] playing", 90s))
        << driver.standardError().constData() << driver.standardOutput().constData();
    XWindowHelper x;
    const std::optional<XWindowId> window = x.waitForPid(driver.pid(), 10s);
    ASSERT_TRUE(window.has_value());
    // Sends the window the same request as the close button of a window manager, so the child goes
    // through its normal close event and is not killed.
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    ASSERT_TRUE(driver.waitForExit(20s));
    const QString said = QString::fromUtf8(driver.standardError());
    // Tells an orderly end from a crash: this line is printed only after the child's event loop
    // has returned.
    ASSERT_TRUE(said.contains(QStringLiteral("[driver] quit"))) << said.toStdString();
    // Takes the rest of the line after the name: for "[driver] ref abc" the name "ref" gives
    // "abc". A name that was not printed gives an empty string.
    auto value = [&](const QString& name) {
        const QRegularExpression line(QStringLiteral("\\[driver\\] ") + name +
                                      QStringLiteral(" (.+)\\n"));
        return line.match(said).captured(1);
    };

    // Opened after the child has ended, so it shows what had been stored by then.
    const std::shared_ptr<AppDatabase> db = AppDatabase::openFile(value(QStringLiteral("db")));
    const QString ref = value(QStringLiteral("ref"));
    const std::optional<PlayHistoryRow> row = runTask(db->historyDao().getHistoryByMediaRefId(ref));
    ASSERT_TRUE(row.has_value()) << "no row: the quit came before the exit work";
    EXPECT_NEAR(row->positionMs / 1000.0, 24, 1.5);
    const std::optional<MediaRefRow> stored = runTask(db->mediaRefDao().getMediaRefById(ref));
    ASSERT_TRUE(stored && stored->thumbnail) << "no thumbnail: the quit came before the still";
    const QImage thumbnail(value(QStringLiteral("cache")) + u'/' + *stored->thumbnail);
    EXPECT_EQ(thumbnail.size(), QSize(320, 180));

    // The exit work's lines reach the log before the process ends, and are its last lines (the
    // periodic flush would have come seconds after the quit).
    QFile log(value(QStringLiteral("log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray logged = log.readAll().trimmed();
    // The text after the last line break. The trim before it matters: with the final break still
    // there, this would be empty. A log of one line has no break, so -1 + 1 starts at 0 and takes
    // it all.
    const QByteArray last = logged.mid(logged.lastIndexOf('\n') + 1);
    EXPECT_TRUE(logged.contains("[HistoryService] recordPlayback: upsertHistory completed"));
    EXPECT_TRUE(logged.contains("[PlayerService] stop() called"));
    // The history write and the stop run side by side: either may be the last line.
    EXPECT_TRUE(last.contains("[PlayerService]") || last.contains("[HistoryService]"))
        << last.toStdString();
}

} // namespace
} // namespace kestro::test
