#include <gtest/gtest.h>

#include <QVariantMap>

#include "support/run_task.h"
#include "toolkit/binary_messenger.h"
#include "video/video/video_fullscreen.h"
#include "video/video_controller/native_video_controller.h"
#include "video/video_controller/video_controller.h"
#include "video_view_fixture.h"

namespace kestro::velune {
namespace {

const QString kControllerChannel = QString::fromLatin1(NativeVideoController::kChannelName);

// The test stands in for the native video plug-in: it answers every call, and on "Create"
// reports the quadrant texture as the output of that handle.
class PluginStandIn {
public:
    explicit PluginStandIn(qint64 textureId) {
        BinaryMessenger::instance().setMethodCallHandler(
            kControllerChannel, [this, textureId](const MethodCall& call, MethodResult result) {
                // Recorded before the reply and in order of arrival, so a test can compare the
                // whole list.
                methods.append(call.method);
                result.success();
                if (call.method != QLatin1String("VideoOutputManager.Create"))
                    return;
                const QVariantMap rect = {{QStringLiteral("left"), 0.0},
                                          {QStringLiteral("top"), 0.0},
                                          {QStringLiteral("width"), 160.0},
                                          {QStringLiteral("height"), 90.0}};
                // The handle is read through its text form, which works for a string as well as a
                // number, and goes back as an integer.
                const QVariantMap resize = {
                    {QStringLiteral("handle"),
                     call.argument(QStringLiteral("handle")).toString().toLongLong()},
                    {QStringLiteral("rect"), rect},
                    {QStringLiteral("id"), textureId}};
                BinaryMessenger::instance().sendToApp(
                    kControllerChannel, MethodCall{QStringLiteral("VideoOutput.Resize"), resize});
            });
    }
    ~PluginStandIn() {
        // The handler holds a pointer to this object, so it must not stay registered after it.
        BinaryMessenger::instance().setMethodCallHandler(kControllerChannel, nullptr);
    }

    QStringList methods;
};

class VideoControllerViewTest : public VideoViewTest {};

TEST_F(VideoControllerViewTest, ShowsTheControllersOutputOnceItIsCreated) {
    PluginStandIn plugin(texture.id());
    makePlayer();
    // The static counter gives a repeated run in the same process a different handle.
    static qint64 nextAddress = 0x7e5700;
    scripted().address = ++nextAddress;
    scripted().setVideoSize(160, 90);

    window = std::make_unique<test::QmlWindowFixture>(QSize(400, 300));
    ASSERT_TRUE(window->show());
    VideoController controller(*player);
    view = std::make_unique<VideoViewModel>(controller, VideoDescription{});
    ASSERT_TRUE(window->loadType(
        QStringLiteral("Video"),
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(view.get()))}}));
    EXPECT_FALSE(view->pictureVisible()) << "no output before creation";

    PlatformVideoController* created = test::runTask(controller.platform().wait());
    ASSERT_TRUE(created);
    EXPECT_TRUE(plugin.methods.contains(QStringLiteral("VideoOutputManager.Create")));
    // The finished creation does not promise that the resize message has been handled, so the
    // picture is waited for separately.
    ASSERT_TRUE(test::processEventsUntil([&] { return view->pictureVisible(); }));
    EXPECT_EQ(view->textureId(), texture.id());
    window->waitForFrame();
    const QImage image = window->grab();
    // The 160 x 90 picture is scaled by 2.5 to 400 x 225 and starts at y = 37.5. Window point
    // (100, 90) is thus picture point (40, 21), in the top-left quadrant, and (200, 15) lies in
    // the band above.
    EXPECT_EQ(image.pixel(100, 90), QuadrantTexture::kTopLeft);
    EXPECT_EQ(image.pixel(300, 210), QuadrantTexture::kBottomRight);
    EXPECT_EQ(image.pixel(200, 15), 0xFF000000u);
}

TEST_F(VideoControllerViewTest, DefaultFullscreenCallbacksAskThePluginAndIgnoreFailures) {
    // Without a plug-in on the channel the failure is only printed.
    EXPECT_NO_THROW(test::runTask(defaultEnterNativeFullscreen()));
    EXPECT_NO_THROW(test::runTask(defaultExitNativeFullscreen()));

    PluginStandIn plugin(texture.id());
    makePlayer();
    // The scripted output makes no "Create" call, so the two fullscreen calls are the whole list.
    view = std::make_unique<VideoViewModel>(*output, VideoDescription{});
    view->enterFullscreen();
    view->exitFullscreen();
    ASSERT_TRUE(test::processEventsUntil([&] { return plugin.methods.size() == 2; }));
    EXPECT_EQ(plugin.methods, (QStringList{QStringLiteral("Utils.EnterNativeFullscreen"),
                                           QStringLiteral("Utils.ExitNativeFullscreen")}));
}

} // namespace
} // namespace kestro::velune
