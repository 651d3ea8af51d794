/*
 * Pins the player page's layout arithmetic to numbers worked out by hand: where the picture lies
 * in its box, how a canvas around it is scaled, which part stays visible and where subtitles rest.
 * The functions under test take plain values and the tests share no state, so their order doesn't
 * matter. Rects are left, top, width, height with y growing downward, and a negative offset means
 * overflow past the view. Subtitle offsets are measured up from the view's bottom edge instead, so
 * a negative one lies below the screen.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "presentation/pages/player/video_geometry.h"

using namespace kestro;
using velune::BoxFit;

namespace {

// The tolerance absorbs rounding in sides derived from thirds, such as 4.0 / 3. EXPECT lets the
// four sides report together, and what names the failing row.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what) {
    EXPECT_NEAR(actual.left(), expected.left(), 1e-6) << what;
    EXPECT_NEAR(actual.top(), expected.top(), 1e-6) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

} // namespace

TEST(VideoGeometryTest, ThePictureRectFollowsTheFit) {
    const QSizeF box(1920, 1080);
    struct Case {
        const char* what;
        BoxFit fit;
        double aspect;
        double scale;
        QRectF expected;
    };
    // The zoom acts about the box centre after the fit: fill at 2 turns 1920x1080 into 3840x2160,
    // starting at (1920 - 3840) / 2 = -960. With none the picture is just the aspect wide and 1
    // high, hence the top of 539.5.
    const Case cases[] = {
        {"contain 4:3", BoxFit::contain, 4.0 / 3, 1, {240, 0, 1440, 1080}},
        {"cover 4:3", BoxFit::cover, 4.0 / 3, 1, {0, -180, 1920, 1440}},
        {"none", BoxFit::none, 4.0 / 3, 1, {960 - 2.0 / 3, 539.5, 4.0 / 3, 1}},
        {"fill zoomed", BoxFit::fill, 4.0 / 3, 2, {-960, -540, 3840, 2160}},
        {"contain zoomed", BoxFit::contain, 16.0 / 9, 0.5, {480, 270, 960, 540}},
        {"aspect 0", BoxFit::contain, 0, 1, {}},
    };
    for (const Case& c : cases)
        expectRect(videoRectFor(box, c.fit, c.aspect, c.scale), c.expected, c.what);
    EXPECT_EQ(videoRectFor(QSizeF(0, 1080), BoxFit::contain, 1.5), QRectF());
}

TEST(VideoGeometryTest, TheCanvasIsScaledSoThePictureInsideItFits) {
    const QSizeF view(1920, 1080);
    expectRect(textureCanvasRect(view, {2560, 1440}, BoxFit::contain, 16.0 / 9),
               {0, 0, 1920, 1080}, "exact canvas");
    // A 16:9 picture contained in 2560x1800 is 2560x1440 and fits the view at 0.75. The whole
    // canvas takes that factor, so it becomes 1350 high and hangs 135 outside at top and bottom.
    expectRect(textureCanvasRect(view, {2560, 1800}, BoxFit::contain, 16.0 / 9),
               {0, -135, 1920, 1350}, "taller canvas");
    expectRect(textureCanvasRect(view, {1000, INFINITY}, BoxFit::contain, 16.0 / 9),
               {0, 0, 1920, 1080}, "infinite canvas");
    // Cover of a same-orientation canvas covers; a portrait canvas fits instead.
    expectRect(textureCanvasRect(view, {1000, 1000}, BoxFit::cover, 1),
               {0, -420, 1920, 1920}, "cover square");
    // Fitting takes the factor 1080 / 2000 = 0.54, which makes the canvas 540 wide.
    expectRect(textureCanvasRect(view, {1000, 2000}, BoxFit::cover, 1),
               {960 - 270, 0, 540, 1080}, "cover portrait");
}

TEST(VideoGeometryTest, SubtitlesGoOnTheCanvasOnlyWhenThePictureSpansAndExceedsIt) {
    const QRectF canvas(0, 0, 1920, 1080);
    // An overhang of 0.4 pixels counts as rounding, not as exceeding the canvas; the 2 pixels in
    // the next check do count.
    EXPECT_FALSE(textureCanvasSubtitlesOnCanvas(canvas, canvas.adjusted(0.4, -0.4, -0.4, 0.4)));
    EXPECT_TRUE(textureCanvasSubtitlesOnCanvas(canvas, canvas.adjusted(0, 0, 2, 0)));
    EXPECT_FALSE(textureCanvasSubtitlesOnCanvas(canvas, QRectF()));
    EXPECT_FALSE(textureCanvasSubtitlesOnCanvas(canvas, {0, 100, 1920, 880}));

    const QRectF wide(-100, 0, 2120, 1080);
    // The height is that of the picture shrunk until its full width fits the visible 1920: 1080 *
    // 1920 / 2120, about 978.
    EXPECT_NEAR(textureCanvasTextHeight(canvas, wide, canvas), 1920.0 * 1080 / 2120, 1e-9);
    const QRectF letterbox(0, 100, 1920, 880);
    EXPECT_DOUBLE_EQ(textureCanvasTextHeight(canvas, letterbox, letterbox), 880);
}

TEST(VideoGeometryTest, TheVisiblePartIsClippedToCanvasAndView) {
    const TextureCanvasLayout zoomed =
        textureCanvasLayout({1920, 1080}, QSizeF(1920, 1080), VideoFitMode::contain, 16.0 / 9, 2);
    expectRect(zoomed.canvas, {0, 0, 1920, 1080}, "canvas");
    // The zoom enlarges the video rect and leaves the canvas alone, so clipping brings the visible
    // part back to the view.
    expectRect(zoomed.video, {-960, -540, 3840, 2160}, "video");
    expectRect(zoomed.visible, {0, 0, 1920, 1080}, "visible");
    // Fill takes the canvas as the picture whatever the zoom.
    const TextureCanvasLayout fill =
        textureCanvasLayout({1920, 1080}, std::nullopt, VideoFitMode::fill, 4.0 / 3, 2);
    expectRect(fill.video, fill.canvas, "fill");
    EXPECT_EQ(textureCanvasVisibleRect({2000, 0, 100, 100}, {0, 0, 1920, 1080}, {1920, 1080}),
              QRectF());
}

TEST(VideoGeometryTest, TheLayoutAspectLeavesAForcedAspectToTheEngineWhileTheCanvasIsOn) {
    EXPECT_DOUBLE_EQ(layoutAspect(1440, 1080, VideoFitMode::ratio16x9, true), 4.0 / 3);
    EXPECT_DOUBLE_EQ(layoutAspect(1440, 1080, VideoFitMode::ratio16x9, false), 16.0 / 9);
    EXPECT_DOUBLE_EQ(layoutAspect(0, 1080, VideoFitMode::autoFit, false), 16.0 / 9);
    EXPECT_DOUBLE_EQ(layoutAspect(1440, 1080, VideoFitMode::cover, false), 4.0 / 3);
    // A quarter turn lays a 16:9 picture out as 9:16.
    expectRect(pagePictureRect({1920, 1080}, VideoFitMode::autoFit, 16.0 / 9, 1, 1),
               {960 - 303.75, 0, 607.5, 1080}, "turned");
    // The fourth argument counts quarter turns; two of them keep width and height in place, so the
    // aspect isn't swapped.
    expectRect(pagePictureRect({1920, 1080}, VideoFitMode::autoFit, 16.0 / 9, 2, 1),
               {0, 0, 1920, 1080}, "upside down");
}

TEST(SubtitleOverlayLayoutTest, TheBlockRestsAboveThePictureBottomAndClearsTheControls) {
    EXPECT_EQ(visibleSubtitleLines({"   ", "", "  Hello  "}), QStringList{"Hello"});
    EXPECT_TRUE(visibleSubtitleLines({" ", "\t"}).isEmpty());

    const QSizeF hd(1920, 1080);
    const SubtitleOverlayLayout plain =
        subtitleOverlayLayout(hd, 16.0 / 9, 1, 0.1, 0.04, false, std::nullopt, std::nullopt);
    // The font is 0.04 of the picture height, 1080 * 0.04 = 43.2, and the side margins are 3% of
    // the picture width, 1920 * 0.03 = 57.6.
    EXPECT_DOUBLE_EQ(plain.fontSize, 43.2);
    EXPECT_DOUBLE_EQ(plain.strokeWidth, 1.728);
    EXPECT_DOUBLE_EQ(plain.left, 57.6);
    EXPECT_DOUBLE_EQ(plain.right, 57.6);
    EXPECT_DOUBLE_EQ(plain.bottom, 108);
    EXPECT_DOUBLE_EQ(
        subtitleOverlayLayout(hd, 16.0 / 9, 1, 0.1, 0.04, true, std::nullopt, std::nullopt).bottom,
        160);
    const SubtitleOverlayLayout narrow =
        subtitleOverlayLayout(hd, 4.0 / 3, 1, 0.1, 0.04, false, std::nullopt, std::nullopt);
    // The margin starts at the picture, not the view: a 240 wide side bar plus 3% of 1440.
    EXPECT_DOUBLE_EQ(narrow.left, 240 + 43.2);
    // Letterboxed: the text area is the picture, above the bar; the lift counts from the edge.
    const SubtitleOverlayLayout boxed =
        subtitleOverlayLayout({1024, 768}, 16.0 / 9, 1, 0.06, 0.04, true, std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(boxed.areaBottom, 96);
    EXPECT_DOUBLE_EQ(boxed.areaHeight, 576);
    // The bar plus the offset would give 96 + 0.06 * 576 = 130.56, so the 160 that clears the
    // controls wins.
    EXPECT_DOUBLE_EQ(boxed.bottom, 160);

    // A picture overflowing the bottom: the text area's height comes from the canvas.
    const std::optional<QRectF> rect = QRectF(QPointF(0, -100), QPointF(1920, 1180));
    const SubtitleOverlayLayout canvas =
        subtitleOverlayLayout(hd, 16.0 / 9, 1, 0.1, 0.04, false, rect, 900.0);
    EXPECT_DOUBLE_EQ(canvas.fontSize, 36);
    EXPECT_DOUBLE_EQ(canvas.bottom, -100 + 90);
    EXPECT_DOUBLE_EQ(canvas.areaBottom, -100);
    EXPECT_DOUBLE_EQ(canvas.areaHeight, 900);
    // The sum is again 160 above the view's edge, however far the picture overflows.
    EXPECT_DOUBLE_EQ(subtitleOverlayLayout(hd, 16.0 / 9, 1, 0.1, 0.04, true, rect, 900.0).bottom,
                     -100 + 260);
    EXPECT_FALSE(
        subtitleOverlayLayout({0, 1080}, 16.0 / 9, 1, 0.1, 0.04, true, rect, 900.0).visible);
}
