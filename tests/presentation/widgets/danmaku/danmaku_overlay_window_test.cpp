// The comment overlay in a real window: its comments move left while the player plays, and a
// paused overlay makes no frame.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickWindow>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <memory>
#include <optional>

#include "presentation/widgets/danmaku/danmaku_overlay.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The leftmost column holding the comment's red fill, none without any.
std::optional<int> leftmostRed(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < rgb.width(); ++x)
        for (int y = 0; y < rgb.height(); ++y) {
            const QRgb pixel = rgb.pixel(x, y);
            if (qRed(pixel) > 150 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                return x;
        }
    return std::nullopt;
}

TEST(DanmakuPictureTest, OutlinesThenFillsAtThePixelRatioAndOpacity) {
    const DanmakuTextSize size = measureDanmakuText(QStringLiteral("弹幕 ok"), 18);
    ASSERT_GT(size.width, 20);
    const double width = size.width + 4;
    const double height = size.height + 4;
    for (const double ratio : {1.0, 2.0}) {
        const QImage picture =
            danmakuPicture({QStringLiteral("弹幕 ok"), 0x0000FF, 18, 0.8}, width, height, ratio);
        EXPECT_EQ(picture.width(), int(std::ceil((width + 4) * ratio))) << ratio;
        EXPECT_EQ(picture.height(), int(std::ceil((height + 4) * ratio))) << ratio;
        EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), ratio);
        int fill = 0;
        int outline = 0;
        int strongest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                strongest = std::max(strongest, pixel.alpha());
                if (pixel.alpha() > 100 && pixel.blue() > 150 && pixel.red() < 60)
                    ++fill;
                else if (pixel.alpha() > 60 && pixel.blue() < 40)
                    ++outline;
            }
        // The fill at the opacity over the outline at 0.7 of it, which shows around the fill.
        EXPECT_GT(fill, 20) << ratio;
        EXPECT_GT(outline, 20) << ratio;
        EXPECT_NEAR(strongest, 255 * (0.8 + 0.56 * 0.2), 2) << ratio;
    }
}

TEST(DanmakuPictureTest, AWorkerThreadMakesTheSamePictureAsTheUiThread) {
    // The overlay makes pictures ahead on a worker: its glyph caches and font lookups are that
    // thread's own, and what they draw must not differ.
    const QString text = QStringLiteral("前方高能弹幕 ok 这段我看了八百遍");
    const DanmakuTextSize size = measureDanmakuText(text, 27);
    for (const double ratio : {1.0, 2.0}) {
        const DanmakuPictureKey key{text, 0xFF8800, 27, 0.6};
        const QImage here = danmakuPicture(key, size.width + 4, size.height + 4, ratio);
        QImage there;
        std::unique_ptr<QThread> worker(QThread::create(
            [&] { there = danmakuPicture(key, size.width + 4, size.height + 4, ratio); }));
        worker->start();
        ASSERT_TRUE(worker->wait(10'000));
        EXPECT_EQ(here, there) << ratio;
    }
}

class DanmakuOverlayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.window().setColor(Qt::black);
        ASSERT_TRUE(window.show());
        overlay = new DanmakuOverlay(window.window().contentItem());
        overlay->setSize(QSizeF(640, 360));
        overlay->setAspectRatio(16.0 / 9.0);
        overlay->setComments(SharedList<DanmakuComment>(
            {DanmakuComment{1.3, 1, 0xFF0000, QStringLiteral("红色弹幕 red"), QStringLiteral("s1")},
             DanmakuComment{1.3, 5, 0x00FF00, QStringLiteral("顶部"), QStringLiteral("s1")}}));
        overlay->setPlaying(true);
        // Created at 1.0 s, then armed by two close reports.
        for (const qint64 position : {1000, 1100, 1200}) {
            overlay->setPosition(position);
            ASSERT_TRUE(window.waitForFrame());
        }
        ASSERT_NE(overlay->engine(), nullptr);
        ASSERT_TRUE(overlay->engine()->armed());
    }

    void TearDown() override { delete overlay; }

    ScriptedClock clock;
    QmlWindowFixture window{QSize(640, 360)};
    DanmakuOverlay* overlay = nullptr;
};

TEST_F(DanmakuOverlayWindowTest, CommentsMoveLeftWhilePlayingAndStandStillWhenPaused) {
    clock.advance(200ms);
    ASSERT_TRUE(processEventsUntil([&] { return leftmostRed(window.grab()).has_value(); }));
    const int first = *leftmostRed(window.grab());
    EXPECT_GT(first, 500);
    // 2 s of a 10 s run over 640 px and the comment's width.
    clock.advance(2s);
    ASSERT_TRUE(window.waitForFrame());
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<int> x = leftmostRed(window.grab());
        return x && *x < first - 128;
    }));
    EXPECT_FALSE(overlay->engine()->top().empty());

    overlay->setPlaying(false);
    ASSERT_TRUE(window.waitForFrame());
    const QImage paused = window.grab();
    // Frames asked for by the last ticks may still be on their way: wait until none has come
    // for 200 ms (a loaded machine can hold one back longer than that once, not ten times).
    int frames = window.framesSwapped();
    for (int settled = 0; settled < 10; ++settled) {
        processEventsFor(200ms);
        if (window.framesSwapped() == frames)
            break;
        frames = window.framesSwapped();
    }
    clock.advance(500ms);
    processEventsFor(500ms);
    EXPECT_EQ(window.framesSwapped(), frames);
    EXPECT_EQ(window.grab(), paused);
    EXPECT_FALSE(overlay->engine()->ticking());
}

} // namespace
} // namespace kestro::test
