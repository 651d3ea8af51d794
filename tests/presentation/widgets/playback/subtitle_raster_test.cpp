#include <QColor>
#include <cmath>
#include <gtest/gtest.h>

#include "presentation/widgets/playback/subtitle_raster.h"

namespace kestro::test {
namespace {

TEST(SubtitleRaster, TheOverflowCoversTheWidestShadow) {
    EXPECT_DOUBLE_EQ(subtitleBlurSigma(0), 0);
    EXPECT_DOUBLE_EQ(subtitleBlurSigma(10), 10 * 0.57735 + 0.5);
    // 1080 px text area: font 43.2, stroke 1.728.
    const double s = 1.728;
    EXPECT_DOUBLE_EQ(subtitleRasterOverflow(s, 43.2),
                     s + 4 * (6 * s * 0.57735 + 0.5) + 0.5 * 43.2 + 1);
}

TEST(SubtitleRaster, ARasterSnapsToDevicePixelsOrShrinksPastTheLimit) {
    struct Case {
        QRectF bounds;
        QPointF phase;
        double ratio;
        QRectF destination;
        QSize pixels;
        bool scaled;
    };
    const Case cases[] = {
        // Whole pixels at ratio 1 with no phase stay as they are.
        {{0, 0, 100, 20}, {0, 0}, 1, {0, 0, 100, 20}, {100, 20}, false},
        // Half a device pixel of phase widens the raster to cover both edges.
        {{0.2, 0, 100, 20}, {0.5, 0}, 2, {-0.25, 0, 100.5, 20}, {201, 40}, false},
        // Wider than (8192 - 3) / 2: made at 8191 / width and stretched back.
        {{0, 0, 5000, 100}, {0.5, 0.5}, 2, {0, 0, 5000.0, 100.0}, {8191, 164}, true},
    };
    for (const Case& c : cases) {
        const SubtitleRasterPlacement placed = placeSubtitleRaster(c.bounds, c.phase, c.ratio);
        EXPECT_EQ(placed.scaled, c.scaled);
        EXPECT_EQ(placed.pixels, c.pixels);
        EXPECT_NEAR(placed.destination.left(), c.destination.left(), 1e-9);
        EXPECT_NEAR(placed.destination.top(), c.destination.top(), 1e-9);
        EXPECT_NEAR(placed.destination.width(), c.destination.width(), c.scaled ? 0.1 : 1e-9);
        if (!c.scaled) {
            // The image's pixels land on whole device pixels.
            const double physicalLeft = placed.destination.left() * c.ratio + c.phase.x();
            EXPECT_NEAR(physicalLeft, std::round(physicalLeft), 1e-9);
        }
    }
}

TEST(SubtitleRaster, TheTextIsWhiteOverADarkOutlineAndSoftShadow) {
    SubtitleTextStyle style;
    style.fontSize = 40;
    style.strokeWidth = 1.6;
    const SubtitleRaster raster =
        rasterizeSubtitle(QStringLiteral("Hello there"), style, 600, 1.0, QPointF());
    ASSERT_FALSE(raster.image.isNull());
    EXPECT_DOUBLE_EQ(raster.box.width(), 600);
    EXPECT_GT(raster.box.height(), 40) << "one line at line height 1.4";
    EXPECT_LT(raster.box.height(), 40 * 1.4 * 1.6);

    int white = 0;
    int dark = 0;
    for (int y = 0; y < raster.image.height(); ++y) {
        for (int x = 0; x < raster.image.width(); ++x) {
            const QColor pixel = raster.image.pixelColor(x, y);
            if (pixel.alpha() > 250 && pixel.red() > 250)
                ++white;
            else if (pixel.alpha() > 100 && pixel.red() < 40)
                ++dark;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(dark, 200);
    EXPECT_EQ(raster.image.pixelColor(0, 0).alpha(), 0) << "the overflow's corner stays clear";

    // Two lines are one line height apart, and wrapping keeps each line within the width.
    const SubtitleRaster two =
        rasterizeSubtitle(QStringLiteral("Hello\nthere"), style, 600, 1.0, QPointF());
    EXPECT_GT(two.box.height(), raster.box.height() * 1.8);
    EXPECT_TRUE(rasterizeSubtitle(QString(), style, 600, 1.0, QPointF()).image.isNull());
}

// A short line centred in a wide box: the image covers its ink and what the outline and
// shadows reach, not the box's empty sides, and it stays where the full-width one drew it.
TEST(SubtitleRaster, AShortLineRastersOnlyAroundItsInk) {
    SubtitleTextStyle style;
    style.fontSize = 43.2;
    style.strokeWidth = 2.6;
    const SubtitleRaster raster =
        rasterizeSubtitle(QStringLiteral("Hi"), style, 1700, 1.0, QPointF(0.25, 0.5));
    ASSERT_FALSE(raster.image.isNull());
    EXPECT_DOUBLE_EQ(raster.box.width(), 1700) << "the layout keeps the whole width";
    const double overflow = subtitleRasterOverflow(style.strokeWidth, style.fontSize);
    EXPECT_LT(raster.placement.destination.width(), 200 + 2 * overflow);
    const QRectF& at = raster.placement.destination;
    EXPECT_LT(std::abs(at.center().x() - 850), 10) << "centred as the line is";
    EXPECT_LE(at.top(), raster.box.top() - overflow + 1);
    EXPECT_GE(at.bottom(), raster.box.bottom() + overflow - 1);
    int ink = 0;
    for (int x = 0; x < raster.image.width(); ++x) {
        EXPECT_EQ(raster.image.pixelColor(x, 0).alpha(), 0) << "the top edge is clear at " << x;
        ink += raster.image.pixelColor(x, raster.image.height() / 2).alpha() > 0;
    }
    for (int y = 0; y < raster.image.height(); ++y) {
        EXPECT_EQ(raster.image.pixelColor(0, y).alpha(), 0) << "the left edge is clear at " << y;
        EXPECT_EQ(raster.image.pixelColor(raster.image.width() - 1, y).alpha(), 0)
            << "the right edge is clear at " << y;
    }
    EXPECT_GT(ink, 20);
}

} // namespace
} // namespace kestro::test
