// The video-plane view in a window over an inert plane whose device channel a test service
// answers, the screen-awake holds (also over a private session bus), and the OSD texture
// layer's registrations with the OSD plane.
#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

#include "domain/player/video_plane.h"
#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/subtitle/texture_osd.h"
#include "presentation/widgets/playback/osd_texture_layer.h"
#include "presentation/widgets/playback/video_plane_view.h"
#include "support/fake_screen_saver.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_device_service.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/state/scoped_instance.h"
#include "video/utils/screen_saver_inhibitor.h"
#include "video/utils/wakelock.h"

namespace kestro {
namespace {

using Push = QVariantMap;

// Uses the same four keys as the device call's arguments, so a test compares a whole map at once
// and a missing or extra key fails it too.
Push push(qint64 left, qint64 top, qint64 width, qint64 height) {
    return {{"left", left}, {"top", top}, {"width", width}, {"height", height}};
}

class VideoPlaneViewTest : public ::testing::Test {
protected:
    // The answer is registered before a view exists, so a push succeeds unless a test refuses it.
    // The window stays hidden here; a test that needs it on screen shows it.
    VideoPlaneViewTest() {
        device.reply(QStringLiteral("videoPlaneSetRect"), QVariant());
        window.resize(640, 360);
    }

    // 2560×1440 is exactly 16:9 and independent of the 640×360 window. The view's parent is the
    // window's content item, but the caller owns it and must drop it before the fixture's window
    // goes.
    std::unique_ptr<VideoPlaneView> makeView() {
        auto view = std::make_unique<VideoPlaneView>(window.contentItem());
        view->setSize(QSizeF(2560, 1440));
        view->setPlane(&plane);
        return view;
    }
    QList<Push> pushes() const { return device.argumentsOf(QStringLiteral("videoPlaneSetRect")); }
    // A parked plane shows up as a 1×1 rectangle at the origin.
    qsizetype parks() const { return pushes().count(push(0, 0, 1, 1)); }
    // Waits for exactly n pushes since the start of the test, parks included. A count that has
    // already passed n makes this fail.
    bool pushedTimes(int n) {
        return test::processEventsUntil([&] { return pushes().size() == n; });
    }

    // Declared before the holds, whose callback writes here: members are destroyed in reverse, so
    // the vector outlives the callback.
    std::vector<bool> toggles;
    ScopedInstance<ScreenAwakeHolds> holds{
        ScreenAwakeHolds{[this](bool awake) { toggles.push_back(awake); }}};
    test::TestDeviceService device;
    VideoPlane plane{VideoPlaneSetup{}};
    QQuickWindow window;
};

TEST_F(VideoPlaneViewTest, PushesThePictureOncePerChangeAndPaintsTheBands) {
    std::unique_ptr<VideoPlaneView> view = makeView();
    window.show();
    ASSERT_TRUE(pushedTimes(1));
    EXPECT_EQ(pushes().last(), push(0, 0, 2560, 1440));
    // The device records a push before the view has its answer. Waiting for the remembered
    // rectangle means the next change is compared with an accepted one.
    ASSERT_TRUE(test::processEventsUntil([&] { return view->lastPushed().has_value(); }));
    for (const QRectF& band : view->bands())
        EXPECT_TRUE(band.isEmpty()) << "a 16:9 picture fills the view";
    view->setFitValue(int(velune::BoxFit::fill)); // the same rectangle
    // A push that must not happen can't be waited for, so events run for a while to let a wrong
    // one show up.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(pushes().size(), 1);

    view->setFitValue(int(velune::BoxFit::contain));
    view->setAspect(4.0 / 3.0);
    ASSERT_TRUE(pushedTimes(2));
    // At 1440 high a 4:3 picture is 1920 wide, which leaves (2560 − 1920) / 2 = 320 on either
    // side; the right band starts at 320 + 1920 = 2240.
    EXPECT_EQ(pushes().last(), push(320, 0, 1920, 1440));
    const std::array<QRectF, 4> pillars = view->bands();
    EXPECT_TRUE(pillars[0].isEmpty() && pillars[1].isEmpty());
    EXPECT_EQ(pillars[2], QRectF(0, 0, 320, 1440));
    EXPECT_EQ(pillars[3], QRectF(2240, 0, 320, 1440));

    view->setAspect(16.0 / 9.0);
    view->setZoom(1.2);
    ASSERT_TRUE(pushedTimes(3));
    // 2560 · 1.2 = 3072 and 1440 · 1.2 = 1728. Centring gives (2560 − 3072) / 2 = −256 and (1440 −
    // 1728) / 2 = −144, so negative offsets must reach the device unclipped.
    EXPECT_EQ(pushes().last(), push(-256, -144, 3072, 1728)) << "larger than the view";
    for (const QRectF& band : view->bands())
        EXPECT_EQ(band.width() * band.height(), 0);

    // A refused push is not remembered: the next layout sends the same rectangle again.
    device.refuse(QStringLiteral("videoPlaneSetRect"));
    // Both setters run before events are processed and cost one push together. Aspect 2 at full
    // width is 1280 high, so the top is (1440 − 1280) / 2 = 80.
    view->setZoom(1);
    view->setAspect(2);
    ASSERT_TRUE(pushedTimes(4));
    // Gives the refusal time to reach the view before the device starts accepting again.
    test::processEventsFor(std::chrono::milliseconds(50));
    device.reply(QStringLiteral("videoPlaneSetRect"), QVariant());
    view->setFitValue(int(velune::BoxFit::fitWidth)); // width-bound: the same rectangle
    ASSERT_TRUE(pushedTimes(5));
    EXPECT_EQ(pushes()[3], pushes()[4]);
    EXPECT_EQ(pushes().last(), push(0, 80, 2560, 1280));
}

TEST_F(VideoPlaneViewTest, TheLastViewLetsTheScreenSleepAndParksThePlane) {
    auto first = makeView();
    auto second = makeView();
    // The second view adds a hold without another toggle; the callback runs when the count leaves
    // zero or returns to it.
    EXPECT_EQ(toggles, std::vector<bool>{true});
    first.reset();
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(toggles, std::vector<bool>{true});
    second.reset();
    // Checked without processing events, so the release has to happen within the view's
    // destruction. The park goes through the device channel and is waited for.
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    EXPECT_TRUE(test::processEventsUntil([&] { return parks() == 1; })) << "parked";

    // If this surplus release took the count to −1, the next acquire would only reach 0 and the
    // screen would be free to sleep.
    holds->release();
    EXPECT_EQ(holds->count(), 0) << "never below none";
    holds->acquire();
    EXPECT_EQ(holds->count(), 1);
    EXPECT_EQ(toggles, (std::vector<bool>{true, false, true}));
}

// The physical rectangle is the picture times the ratio, and each field is then rounded by itself.
// In the third case −0.25 · 2 = −0.5 becomes −1, 0.5 becomes 1 and 20.5 becomes 21. One field that
// is not finite or lies beyond int, such as 3e9, refuses the whole rectangle.
TEST(VideoPlaneRectTest, PhysicalPixelsRoundHalvesAwayAndRefuseWhatNoIntHolds) {
    struct Case {
        QRectF picture;
        double ratio;
        std::optional<std::array<int, 4>> pushed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{
             {QRectF(0, 0, 1280, 720), 2, std::array{0, 0, 2560, 1440}},
             {QRectF(160, 0, 960, 720), 2, std::array{320, 0, 1920, 1440}},
             {QRectF(-0.25, 0.25, 10.25, 1), 2, std::array{-1, 1, 21, 2}},
             {QRectF(0, 0, std::nan(""), 720), 1, std::nullopt},
             {QRectF(0, 0, inf, 720), 1, std::nullopt},
             {QRectF(0, 0, 3e9, 720), 1, std::nullopt},
             {QRectF(-3e9, 0, 10, 10), 1, std::nullopt},
         }) {
        SCOPED_TRACE(c.picture.width());
        EXPECT_EQ(videoPlaneRoundedRect(videoPlanePhysicalRect(c.picture, c.ratio)), c.pushed);
    }
}

TEST(ScreenAwakeHoldsTest, KeepsTheScreenOnThroughTheSharedLockOnAPrivateBus) {
    test::TempDir temp;
    test::ScreenSaverBus bus(temp.path());
    ASSERT_TRUE(bus.started());
    ASSERT_TRUE(bus.startScreenSaver());
    velune::ScreenSaverInhibitor inhibitor(bus.appBus());
    velune::Wakelock::setInhibitor(&inhibitor);
    // Made without a callback, these holds work through the shared wakelock, unlike the recording
    // ones of the fixture above.
    ScopedInstance<ScreenAwakeHolds> holds{ScreenAwakeHolds{}};
    const auto settles = [](const std::function<bool()>& done) {
        return test::processEventsUntil(done, std::chrono::seconds(5));
    };

    holds->acquire();
    holds->acquire();
    ASSERT_TRUE(settles([&] { return inhibitor.inhibited(); }));
    velune::Wakelock videoView; // the texture video view's own share
    videoView.enable();
    holds->release();
    holds->release();
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(inhibitor.inhibited()) << "the video view still holds the one inhibition";
    // Two holds and a second wakelock led to a single request on the bus, so the sharing happens
    // inside the process.
    EXPECT_EQ(bus.screenSaver.inhibits, 1);
    videoView.disable();
    ASSERT_TRUE(settles([&] { return !inhibitor.inhibited(); }));
    EXPECT_TRUE(bus.screenSaver.held.isEmpty());
    EXPECT_EQ(bus.screenSaver.uninhibits, 1);
    // The inhibitor is a local of this test, so the static pointer to it is cleared before it is
    // destroyed.
    velune::Wakelock::setInhibitor(nullptr);
}

class OsdTextureLayerTest : public ::testing::Test {
protected:
    size_t handlerTotal() const {
        const OsdPlane::Handlers h = OsdPlane::instance().handlers();
        return h.reattach.size() + h.hud.size() + h.danmaku.size();
    }

    ScopedInstance<OsdPlane> plane{OsdPlane{}};
    ProviderContainer container;
};

TEST_F(OsdTextureLayerTest, RegistersOnceReachesTheNewestCallbacksAndLeavesTheListsAsTheyWere) {
    // A handler that does not belong to the layer comes first: it shows that the layer removes
    // just its own three, and it puts the layer's HUD handler at index 1. The returned function
    // removes the registration.
    const std::function<void()> unrelated = plane->addDevHudHandler([](bool) {});
    ASSERT_EQ(handlerTotal(), 1u);
    auto layer = std::make_unique<OsdTextureLayer>(nullptr, &container);
    EXPECT_EQ(handlerTotal(), 4u);

    std::vector<QString> calls;
    const auto callbacks = [&](const QString& name) {
        return OsdTextureLayer::Callbacks{
            .reattach = [&calls, name]() -> QCoro::Task<> {
                calls.push_back(name + " reattach");
                co_return;
            },
            .testDanmaku = [&calls, name] {
                calls.push_back(name + " danmaku");
                return 12;
            },
            .showStats = [&calls, name](bool show) {
                calls.push_back(name + (show ? " stats on" : " stats off"));
            }};
    };
    layer->setCallbacks(callbacks("old"));
    layer->setCallbacks(callbacks("new"));
    EXPECT_EQ(handlerTotal(), 4u) << "nothing registered twice";
    // The calls go through what is registered with the plane, so the recorded names tell which set
    // of callbacks the layer forwards to.
    const OsdPlane::Handlers handlers = plane->handlers();
    test::runTask(handlers.reattach.at(0)());
    EXPECT_EQ(handlers.danmaku.at(0)(), 12);
    handlers.hud.at(1)(true);
    EXPECT_EQ(calls, (std::vector<QString>{"new reattach", "new danmaku", "new stats on"}));

    // The provider's values rebuild the layer, which stays empty; a resize asks nothing of it.
    TextureOsdProvider& provider = container.read(textureOsdProvider);
    provider.devImportEveryFrame.set(true);
    EXPECT_EQ(layer->builds(), 1);
    EXPECT_FALSE(layer->live());
    QQuickWindow window;
    layer->setParentItem(window.contentItem());
    window.resize(300, 200);
    window.resize(320, 200);
    EXPECT_EQ(layer->builds(), 1) << "not live: no kick";

    // Destroyed while its window still exists, since the layer is now a child of that window's
    // content item.
    layer.reset();
    EXPECT_EQ(handlerTotal(), 1u);
    unrelated();
    EXPECT_EQ(handlerTotal(), 0u);
}

} // namespace
} // namespace kestro
