// A native player's picture from its video controller through the native video plug-in into a
// window: the real libmpv plays testsrc2 clips made by ffmpeg, and the window is read back.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/video_plugin_registration.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_item.h"
#include "toolkit/texture_registry.h"
#include "video/video_controller/native_video_controller.h"
#include "video/video_controller/video_controller.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::runTask;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class VideoPlaybackTest : public test::TempDirTest {
protected:
    static void SetUpTestSuite() {
        Velune::ensureInitialized();
        TextureItem::registerQmlType();
        test::registerVideoPluginOnce();
    }

    void TearDown() override {
        window.reset();
        controller.reset();
        if (player && !native().isDisposed())
            runTask(player->dispose());
    }

    // A native player with audio off, its video controller and the output it made.
    NativeVideoController& start() {
        player = std::make_unique<Player>(std::make_unique<NativePlayer>(PlayerConfiguration{}));
        runTask(native().initialized().wait());
        runTask(native().setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        controller = std::make_unique<VideoController>(*player);
        PlatformVideoController* output = runTask(controller->platform().wait());
        return *static_cast<NativeVideoController*>(output);
    }
    NativePlayer& native() { return static_cast<NativePlayer&>(player->platform()); }

    // testsrc2 with a sine, as an mp4; `rotate` adds the display rotation by copying the streams.
    QString clip(const QString& name, int rotate = 0) {
        const QString plain = temp.filePath(name + QStringLiteral("-plain.mp4"));
        test::runFfmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=4").arg(kWidth).arg(kHeight),
             "-f", "lavfi", "-i", "sine=duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
             "-c:a", "aac", "-shortest", plain});
        if (rotate == 0)
            return plain;
        const QString turned = temp.filePath(name + QStringLiteral(".mp4"));
        test::runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0",
                         QStringLiteral("rotate=%1").arg(rotate), turned});
        return turned;
    }

    // The clip's first frame as ffmpeg decodes it.
    static QImage firstFrame(const QString& path) {
        const QByteArray rgb = test::runFfmpeg(
            {"-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        if (rgb.size() != kWidth * kHeight * 3)
            return {};
        return QImage(reinterpret_cast<const uchar*>(rgb.constData()), kWidth, kHeight, kWidth * 3,
                      QImage::Format_RGB888)
            .copy();
    }

    // A window showing the texture at its own size.
    void show(qint64 textureId, QSize size) {
        window = std::make_unique<test::QmlWindowFixture>(size);
        ASSERT_TRUE(window->loadSource("import QtQuick\nimport Kestro.Toolkit\nTexture {}",
                                       {{QStringLiteral("textureId"), textureId}}))
            << window->errors().toStdString();
        ASSERT_TRUE(window->show());
    }

    static bool near(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
               std::abs(qBlue(a) - qBlue(b)) <= 40;
    }

    std::unique_ptr<Player> player;
    std::unique_ptr<VideoController> controller;
    std::unique_ptr<test::QmlWindowFixture> window;
};

TEST_F(VideoPlaybackTest, TheWindowShowsTheClipUprightAndRendersCountFrames) {
    NativeVideoController& output = start();
    const QString path = clip(QStringLiteral("bars"));
    const QImage reference = firstFrame(path);
    ASSERT_FALSE(reference.isNull());

    // Paused on the first frame; the output takes the video's size.
    runTask(player->open(Media(path), false));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return controller->rect() == QRectF(0, 0, kWidth, kHeight); }, 15s));
    ASSERT_TRUE(controller->id());
    show(*controller->id(), QSize(kWidth, kHeight));

    // The time box at the top left, the red bar below it, and the bars along the bottom and
    // the middle: the top-left and bottom-left points differ, so a flipped picture fails, and
    // red on the left against cyan on the right catches a mirrored one.
    const std::vector<QPoint> points = {{12, 28},   {12, 225},  {80, 225}, {130, 225},
                                        {185, 225}, {295, 225}, {20, 120}, {300, 8}};
    ASSERT_FALSE(near(reference.pixel(12, 28), reference.pixel(12, 225)));
    ASSERT_FALSE(near(reference.pixel(20, 120), reference.pixel(300, 120)));
    QImage grabbed;
    const bool matched = test::processEventsUntil(
        [&] {
            grabbed = window->grab();
            return std::all_of(points.begin(), points.end(), [&](QPoint p) {
                return near(grabbed.pixel(p), reference.pixel(p));
            });
        },
        15s);
    for (QPoint p : points)
        EXPECT_TRUE(near(grabbed.pixel(p), reference.pixel(p)))
            << p.x() << "," << p.y() << ": shown " << std::hex << grabbed.pixel(p) << ", expected "
            << reference.pixel(p);
    ASSERT_TRUE(matched);

    // Playing renders frame after frame, and the statistics count them.
    const std::optional<VideoRenderStats> before = runTask(output.renderStats());
    ASSERT_TRUE(before);
    runTask(player->play());
    std::optional<VideoRenderStats> after;
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            after = runTask(output.renderStats());
            return after && after->total >= before->total + 20;
        },
        15s));
    EXPECT_GT(after->count, 0);
    EXPECT_LE(after->count, after->total);
    EXPECT_GT(after->wallP50.count(), 0);
    EXPECT_LE(after->wallP50, after->wallP95);
    EXPECT_LE(after->wallP95, after->wallMax);
    EXPECT_LE(after->cpuP50, after->cpuP95);
}

TEST_F(VideoPlaybackTest, ARotatedClipTurnsTheOutput) {
    start();
    const QString path = clip(QStringLiteral("turned"), 90);
    runTask(player->open(Media(path), false));
    // A quarter turn: the output is as tall as the picture is wide.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return controller->rect() == QRectF(0, 0, kHeight, kWidth); }, 15s));
    EXPECT_EQ(TextureRegistry::instance().source(*controller->id())->textureSize(),
              QSize(kHeight, kWidth));
}

TEST_F(VideoPlaybackTest, ThePlayersDisposalFreesTheOutputBeforeTheCore) {
    start();
    runTask(player->open(Media(clip(QStringLiteral("dispose"))), true));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return controller->rect() == QRectF(0, 0, kWidth, kHeight); }, 15s));
    const qint64 id = *controller->id();
    const qint64 handle = runTask(player->handle());

    // The output is freed by the time the disposal returns; the core goes seconds later.
    runTask(player->dispose());
    EXPECT_EQ(TextureRegistry::instance().source(id), nullptr);
    EXPECT_EQ(NativeVideoController::forHandle(handle), nullptr);
    EXPECT_FALSE(native().coreDestroyed().isFinished());
    runTask(native().coreDestroyed().wait(), 20s);
}

} // namespace
} // namespace kestro::velune
