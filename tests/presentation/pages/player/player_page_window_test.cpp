// The player page in the app's window over the real libmpv session, playing a clip made by
// ffmpeg, driven by keys and clicks as a viewer would.
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/playback/player_media_item.h"
#include "domain/player/player_providers.h"
#include "domain/player/player_service.h"
#include "presentation/pages/player/player_page_view.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/video_plugin_registration.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/texture_item.h"
#include "velune/player/native/player/native_player.h"
#include "velune/velune.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

bool until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 20s) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QTest::qWait(20);
    }
    return true;
}

class PlayerPageWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    void SetUp() override {
        auto session = std::make_shared<PlayerNotifier>(PlayerSessionSetup{});
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        runTask(native.initialized().wait());
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        app.container().provide(playerProvider, session);
        notifier = session.get();
        clip = ClipMaker(app.temp().path())
                   .make(ClipSpec{.duration = 60s}, QStringLiteral("sixty.mkv"));
    }

    void TearDown() override {
        if (page)
            app.router().popRouteAndAbove(app.router().currentRoute());
        until([&] { return page.isNull(); }, 5s);
        auto& native = static_cast<velune::NativePlayer&>(notifier->player().platform());
        const SharedFuture<void> gone = native.coreDestroyed();
        notifier->dispose();
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
    }

    // Pushes "/player" for the clip and waits until it plays.
    void openClip() {
        app.router().goToPlayer(QVariant::fromValue(PlayerMediaItem(
            clip, QStringLiteral("Sixty"), std::nullopt, clip, PlayerMediaItem::Extras{})));
        ASSERT_TRUE(until([&] { return pageView() != nullptr; }));
        view = pageView();
        page = view->controller();
        ASSERT_TRUE(until([&] { return page->openPhase() == PlayerOpenPhase::started; }));
        ASSERT_TRUE(until([&] { return notifier->state().position > 500ms; }));
    }

    // The item named `name` in the window's visual tree, or nullptr.
    static QQuickItem* visual(QQuickItem* from, const QString& name) {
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
    PlayerPageView* pageView() {
        QQuickItem* page = named(QStringLiteral("playerPage"));
        return page ? page->findChild<PlayerPageView*>() : nullptr;
    }

    double seconds() const {
        return std::chrono::duration<double>(notifier->state().position).count();
    }

    void key(int key, bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    void press(int k) {
        key(k);
        key(k, false, QEvent::KeyRelease);
    }

    AppViewFixture app;
    PlayerNotifier* notifier = nullptr;
    QString clip;
    QPointer<PlayerPageView> view;
    QPointer<PlayerPageController> page;
};

TEST_F(PlayerPageWindowTest, AClipPlaysAndTheControlsHideOnTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    const double first = seconds();
    ASSERT_TRUE(until([&] { return seconds() > first + 0.5; }));
    EXPECT_TRUE(view->video() != nullptr) << "the texture path shows the picture";
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
}

TEST_F(PlayerPageWindowTest, ShortcutsSeekPauseMuteAndStepTheSpeedWithTheControlsHidden) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));

    const double before = seconds();
    press(Qt::Key_L);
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
    press(Qt::Key_BracketRight);
    press(Qt::Key_BracketRight);
    ASSERT_TRUE(until([&] { return notifier->state().playbackSpeed == 1.5; }));
    runTask(notifier->setPlaybackSpeed(0.5));
    press(Qt::Key_BracketLeft);
    QTest::qWait(200);
    EXPECT_EQ(notifier->state().playbackSpeed, 0.5);
    press(Qt::Key_5);
    ASSERT_TRUE(until([&] { return std::abs(seconds() - 30) < 1.5; }));
}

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
    QTest::qWait(500);
    // Playing on meanwhile adds a second or so; a second seek would add ten.
    EXPECT_GT(seconds(), before + 9);
    EXPECT_LT(seconds(), before + 13) << "one seek for the whole burst";

    press(Qt::Key_Question);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerShortcutsDialog")) != nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("playerShortcutsDialog")) == nullptr; }));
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
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier, middle);
    QTest::qWait(200);
    EXPECT_FALSE(view->controlsVisible()) << "still within the double-click interval";
    ASSERT_TRUE(until([&] { return view->controlsVisible(); }, 2s));

    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier, middle);
    QTest::qWait(600);
    ASSERT_FALSE(view->controlsVisible());
    QTest::mouseDClick(&app.window(), Qt::LeftButton, Qt::NoModifier, middle);
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; }));
    QTest::qWait(600);
    EXPECT_FALSE(view->controlsVisible()) << "only play/pause toggled";
}

TEST_F(PlayerPageWindowTest, ThePlayButtonAndKToggleAndTheSeekBarSeeksToWhereItIsClicked) {
    ASSERT_NO_FATAL_FAILURE(openClip());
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
    ASSERT_TRUE(view->controlsShown());
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(QStringLiteral("playerPlayPause")));
    ASSERT_TRUE(until([&] { return !notifier->state().isPlaying; }));
    press(Qt::Key_K);
    ASSERT_TRUE(until([&] { return notifier->state().isPlaying; }));

    ASSERT_TRUE(view->controlsShown());
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(QStringLiteral("playerControlsSeekBar"), 0.75));
    ASSERT_TRUE(until([&] { return std::abs(seconds() - 45) < 1.5; }));
}

TEST_F(PlayerPageWindowTest, EscapeHidesTheControlsThenAsksBeforeLeavingAndThenTakesTheQuestionBack) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(until([&] { return !view->controlsVisible(); }, 8s));
    press(Qt::Key_Down);
    ASSERT_TRUE(view->controlsShown());
    press(Qt::Key_Escape);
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

} // namespace
} // namespace kestro::test
