/*
 * Tests the video view from its arithmetic up to its pixels. The layout, subtitle line and text
 * scale functions are checked with plain numbers; the fixture's tests then push state into a
 * scripted player and output, and read the result from the view model, the item tree or a grabbed
 * frame. Tables of cases run in one test body, and where a case needs a new player or view the
 * loop calls TearDown() and SetUp() itself. Changes that arrive through the event loop are waited
 * for before they are checked.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <algorithm>
#include <cmath>
#include <functional>

#include "support/run_task.h"
#include "video_view_fixture.h"

namespace kestro::velune {
namespace {

constexpr QRgb kBlack = 0xFF000000;

// A point in the grabbed image and the colour expected there.
struct Sample {
    QPoint at;
    QRgb colour;
};

// Whether the pixel is close to the colour (scaling blends only near edges, which the samples
// keep away from).
::testing::AssertionResult near(const QImage& image, const Sample& sample) {
    // The channel differences are added up and alpha is left out. Black and the four quadrant
    // colours differ from one another by at least 255 in this sum, so a limit of 60 cannot take
    // one for another.
    const QRgb got = image.pixel(sample.at);
    const int difference = std::abs(qRed(got) - qRed(sample.colour)) +
                           std::abs(qGreen(got) - qGreen(sample.colour)) +
                           std::abs(qBlue(got) - qBlue(sample.colour));
    if (difference <= 60)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at " << sample.at.x() << "," << sample.at.y() << ": got #" << std::hex << got
           << ", want #" << sample.colour;
}

TEST(VideoBoxLayoutTest, FitsTheBoxIntoTheView) {
    const QSizeF view(400, 300);
    const QRectF rect(0, 0, 160, 90);
    // The picture is 160 x 90 in a 400 x 300 view, so the width allows a scale of 400 / 160 = 2.5
    // and the height 300 / 90 = 3.33. Contain takes the smaller: 400 x 225, with (300 - 225) / 2 =
    // 37.5 left above. Cover takes the larger: 533.3 x 300, which begins at (400 - 533.3) / 2 =
    // -66.7. ScaleDown stays at 1, because fitting would enlarge the picture.
    const struct {
        const char* name;
        BoxFit fit;
        // Without a value the box keeps the proportions of the rectangle; 1.0 makes it square, so
        // contain gives 300 x 300 with 50 left at either side.
        std::optional<double> aspectRatio;
        QRectF placed; // where the scaled box lies in the view
    } cases[] = {
        {"contain", BoxFit::contain, std::nullopt, QRectF(0, 37.5, 400, 225)},
        {"cover", BoxFit::cover, std::nullopt, QRectF(-200.0 / 3, 0, 1600.0 / 3, 300)},
        {"fill", BoxFit::fill, std::nullopt, QRectF(0, 0, 400, 300)},
        {"fitWidth", BoxFit::fitWidth, std::nullopt, QRectF(0, 37.5, 400, 225)},
        {"fitHeight", BoxFit::fitHeight, std::nullopt, QRectF(-200.0 / 3, 0, 1600.0 / 3, 300)},
        {"none", BoxFit::none, std::nullopt, QRectF(120, 105, 160, 90)},
        {"scaleDown", BoxFit::scaleDown, std::nullopt, QRectF(120, 105, 160, 90)},
        {"contain square", BoxFit::contain, 1.0, QRectF(50, 0, 300, 300)},
        {"contain 16:9 by height", BoxFit::contain, 16.0 / 9, QRectF(0, 37.5, 400, 225)},
        {"fill 4:3", BoxFit::fill, 4.0 / 3, QRectF(0, 0, 400, 300)},
    };
    for (const auto& c : cases) {
        const VideoBoxLayout layout =
            layoutVideoBox(view, rect, c.aspectRatio, c.fit, QPointF(0, 0), true);
        ASSERT_TRUE(layout.visible) << c.name;
        // The layout reports an unscaled box and a factor for each axis, so the size on screen is
        // their product; the origin is already in view coordinates.
        const QRectF placed(layout.origin, QSizeF(layout.box.width() * layout.scaleX,
                                                  layout.box.height() * layout.scaleY));
        EXPECT_NEAR(placed.x(), c.placed.x(), 1e-6) << c.name;
        EXPECT_NEAR(placed.y(), c.placed.y(), 1e-6) << c.name;
        EXPECT_NEAR(placed.width(), c.placed.width(), 1e-6) << c.name;
        EXPECT_NEAR(placed.height(), c.placed.height(), 1e-6) << c.name;
        EXPECT_FALSE(layout.covered) << c.name;
    }
}

TEST(VideoBoxLayoutTest, ShowsNothingWithoutAPictureAndCoversASinglePixel) {
    const QSizeF view(400, 300);
    // Four things hide the picture, each tried alone: no rectangle, a false last argument, a
    // rectangle without width and a view without area.
    EXPECT_FALSE(layoutVideoBox(view, std::nullopt, {}, BoxFit::contain, {}, true).visible);
    EXPECT_FALSE(
        layoutVideoBox(view, QRectF(0, 0, 160, 90), {}, BoxFit::contain, {}, false).visible);
    EXPECT_FALSE(layoutVideoBox(view, QRectF(0, 0, 0, 90), {}, BoxFit::contain, {}, true).visible);
    EXPECT_FALSE(
        layoutVideoBox(QSizeF(0, 0), QRectF(0, 0, 160, 90), {}, BoxFit::contain, {}, true).visible);
    const VideoBoxLayout pixel =
        layoutVideoBox(view, QRectF(0, 0, 1, 1), {}, BoxFit::contain, {}, true);
    // A 1 x 1 output still counts as visible and is marked as covered instead; 2 x 1 is already an
    // ordinary picture.
    EXPECT_TRUE(pixel.visible);
    EXPECT_TRUE(pixel.covered);
    EXPECT_FALSE(layoutVideoBox(view, QRectF(0, 0, 2, 1), {}, BoxFit::contain, {}, true).covered);
}

TEST(VideoBoxLayoutTest, AlignsTheFittedBox) {
    // Alignment runs from -1 to 1 over the space left free. The 100 x 100 box grows to 300 x 300,
    // leaving 100 across and nothing down, so x = -1 gives 0, x = 1 gives 100, and the vertical
    // value of 1 moves nothing.
    const VideoBoxLayout left = layoutVideoBox(QSizeF(400, 300), QRectF(0, 0, 100, 100), {},
                                               BoxFit::contain, QPointF(-1, 1), true);
    EXPECT_DOUBLE_EQ(left.origin.x(), 0);
    EXPECT_DOUBLE_EQ(left.origin.y(), 0);
    const VideoBoxLayout right = layoutVideoBox(QSizeF(400, 300), QRectF(0, 0, 100, 100), {},
                                                BoxFit::contain, QPointF(1, 0), true);
    EXPECT_DOUBLE_EQ(right.origin.x(), 100);
}

TEST_F(VideoViewTest, DrawsThePictureFittedIntoTheWindow) {
    using Q = QuadrantTexture;
    const struct {
        const char* name;
        BoxFit fit;
        std::optional<double> aspectRatio;
        // The points lie inside a quadrant or a band, away from the edges. In the fill case, y =
        // 140 maps to row 42 and y = 160 to row 48 of 90, just either side of the middle at 45,
        // which shows that the height is stretched too.
        std::vector<Sample> samples;
    } cases[] = {
        {"contain: bands above and below",
         BoxFit::contain,
         std::nullopt,
         {{{200, 15}, kBlack},
          {{100, 90}, Q::kTopLeft},
          {{300, 90}, Q::kTopRight},
          {{100, 210}, Q::kBottomLeft},
          {{300, 210}, Q::kBottomRight},
          {{200, 285}, kBlack}}},
        {"cover: the sides cut off",
         BoxFit::cover,
         std::nullopt,
         {{{5, 5}, Q::kTopLeft},
          {{395, 5}, Q::kTopRight},
          {{5, 295}, Q::kBottomLeft},
          {{395, 295}, Q::kBottomRight}}},
        {"fill: stretched to the window",
         BoxFit::fill,
         std::nullopt,
         {{{5, 5}, Q::kTopLeft},
          {{5, 140}, Q::kTopLeft},
          {{395, 295}, Q::kBottomRight},
          {{395, 160}, Q::kBottomRight}}},
        {"a square aspect ratio: bands at the sides",
         BoxFit::contain,
         1.0,
         {{{25, 150}, kBlack},
          {{375, 150}, kBlack},
          {{100, 75}, Q::kTopLeft},
          {{300, 75}, Q::kTopRight},
          {{100, 225}, Q::kBottomLeft},
          {{300, 225}, Q::kBottomRight}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new player, view and window. On the first pass there is nothing
        // to release, and resetting empty pointers does nothing.
        TearDown();
        SetUp();
        show({.fit = c.fit, .aspectRatio = c.aspectRatio});
        // The picture is reported after the view is shown, so the view has to react to the change
        // and not just read it at the start.
        reportPicture();
        const QImage image = grab();
        for (const Sample& sample : c.samples)
            EXPECT_TRUE(near(image, sample));
    }
}

TEST_F(VideoViewTest, ShowsOnlyTheBackdropUntilThereIsAPicture) {
    show({});
    // Grabs a new frame at each call, so the same check can follow each change of state. The
    // points cover two opposite quadrants and the centre.
    const auto allBlack = [this] {
        const QImage image = grab();
        for (const QPoint at : {QPoint(100, 90), QPoint(300, 210), QPoint(200, 150)}) {
            if (!near(image, {at, kBlack}))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(allBlack()) << "no texture yet";

    // A texture with a width report of 0: still hidden.
    scripted().setVideoSize(0, 90);
    output->report(texture.id(), QRectF(0, 0, 160, 90));
    EXPECT_FALSE(view->pictureVisible());
    EXPECT_TRUE(allBlack()) << "width 0";

    // Only the player's size changes here; the output reported earlier is enough for the picture
    // to appear.
    scripted().setVideoSize(160, 90);
    EXPECT_TRUE(view->pictureVisible());
    EXPECT_TRUE(near(grab(), {{100, 90}, QuadrantTexture::kTopLeft}));

    // A single-pixel output is covered, not stretched over the window.
    output->report(texture.id(), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(view->covered());
    EXPECT_TRUE(allBlack()) << "1 x 1 output";
}

TEST_F(VideoViewTest, AppliesANewDescriptionAfterTheNextFrame) {
    show({.fit = BoxFit::contain, .aspectRatio = 16.0 / 9});
    output->report(texture.id(), QRectF(0, 0, 120, 90));
    scripted().setVideoSize(120, 90);
    // The height of 90 is kept and the width follows the aspect ratio: 90 * 16 / 9 = 160 instead
    // of the rectangle's 120.
    EXPECT_DOUBLE_EQ(view->boxWidth(), 160);

    // The page switches to a picture mode without an aspect ratio and to cover.
    view->setDescription({.fit = BoxFit::cover});
    // The old parameters must still be there right after the call, as no event has been processed
    // yet.
    EXPECT_EQ(view->parameters().aspectRatio, 16.0 / 9) << "not in the middle of a frame";
    ASSERT_TRUE(test::processEventsUntil([&] { return !view->parameters().aspectRatio; }));
    EXPECT_EQ(view->parameters().fit, BoxFit::cover);
    EXPECT_DOUBLE_EQ(view->boxWidth(), 120) << "the rectangle's own width again";

    // Only what changed from the previous description replaces the parameters: the same
    // description again leaves them.
    view->setDescription({.fit = BoxFit::cover});
    // Nothing is expected to change, so there is no condition to wait for, only a time in which a
    // wrong change could show.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(view->parameters().fit, BoxFit::cover);
}

TEST_F(VideoViewTest, TurnedTextureTurnsClockwiseByQuarterTurns) {
    using Q = QuadrantTexture;
    const struct {
        int quarterTurns;
        // The colours expected in the window's corners after the turn. One clockwise quarter turn
        // brings the bottom-left quadrant to the top-left, and the others follow round.
        QRgb topLeft, topRight, bottomRight, bottomLeft;
    } cases[] = {
        {0, Q::kTopLeft, Q::kTopRight, Q::kBottomRight, Q::kBottomLeft},
        {1, Q::kBottomLeft, Q::kTopLeft, Q::kTopRight, Q::kBottomRight},
        {2, Q::kBottomRight, Q::kBottomLeft, Q::kTopLeft, Q::kTopRight},
        {3, Q::kTopRight, Q::kBottomRight, Q::kBottomLeft, Q::kTopLeft},
    };
    // The item is loaded on its own, without player or view model, because show() would load the
    // whole video view.
    window = std::make_unique<test::QmlWindowFixture>(QSize(400, 300));
    QQuickItem* turned = window->loadType(QStringLiteral("TurnedTexture"),
                                          {{QStringLiteral("textureId"), texture.id()}});
    ASSERT_TRUE(turned);
    ASSERT_TRUE(window->show());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quarterTurns);
        // One item serves all cases: the property holds the total turn, not a step added to the
        // last one.
        turned->setProperty("quarterTurns", c.quarterTurns);
        const QImage image = grab();
        EXPECT_TRUE(near(image, {{100, 75}, c.topLeft}));
        EXPECT_TRUE(near(image, {{300, 75}, c.topRight}));
        EXPECT_TRUE(near(image, {{300, 225}, c.bottomRight}));
        EXPECT_TRUE(near(image, {{100, 225}, c.bottomLeft}));
    }
}

TEST_F(VideoViewTest, PausesAPlayingPlayerWhenTheAppIsSuspended) {
    const struct {
        const char* name;
        bool pauseInBackground;
        bool playing;
        Qt::ApplicationState state;
        // How often the player must have been asked to pause.
        int pauses;
    } cases[] = {
        {"playing, suspended", true, true, Qt::ApplicationSuspended, 1},
        {"already paused", true, false, Qt::ApplicationSuspended, 0},
        {"only inactive", true, true, Qt::ApplicationInactive, 0},
        {"only hidden", true, true, Qt::ApplicationHidden, 0},
        {"the page keeps playing in the background", false, true, Qt::ApplicationSuspended, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        makePlayer();
        // Set before the view exists, so the view has to learn from the player's state that it is
        // already playing.
        scripted().setPlaying(c.playing);
        view = std::make_unique<VideoViewModel>(
            *output, VideoDescription{.pauseInBackground = c.pauseInBackground});
        // Emitting the signal by hand does not change what qGuiApp->applicationState() returns, so
        // the view can only go by the signal's argument.
        emit qGuiApp->applicationStateChanged(c.state);
        test::processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(scripted().pauses, c.pauses);
        // Coming back does nothing.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        test::processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(scripted().pauses, c.pauses);
    }
}

TEST_F(VideoViewTest, HoldsTheWakeLockWhilePlayingAndGivesItUpWhenGone) {
    makePlayer();
    scripted().setPlaying(true);
    view = std::make_unique<VideoViewModel>(*output, VideoDescription{});
    EXPECT_TRUE(view->wakelockEnabled()) << "playing when the view starts";
    EXPECT_EQ(Wakelock::enabledCount(), 1);
    scripted().setPlaying(false);
    // Checked without running the event loop: the count has to follow the playing state at once.
    EXPECT_EQ(Wakelock::enabledCount(), 0);
    scripted().setPlaying(true);
    auto second = std::make_unique<VideoViewModel>(*output, VideoDescription{});
    // Both views follow the same player, yet each holds a share of its own.
    EXPECT_EQ(Wakelock::enabledCount(), 2);
    // This view stays alive to the end of the test, so the later counts of 1 and 0 also show that
    // it never takes a share.
    auto without = std::make_unique<VideoViewModel>(*output, VideoDescription{.wakelock = false});
    EXPECT_EQ(Wakelock::enabledCount(), 2);
    second.reset();
    EXPECT_EQ(Wakelock::enabledCount(), 1) << "one view still playing";
    view.reset();
    EXPECT_EQ(Wakelock::enabledCount(), 0);
}

TEST_F(VideoViewTest, ShowsTheSubtitleLinesOnlyWhenLibassDoesNot) {
    const struct {
        const char* name;
        bool renderSubtitles;
        bool visible;
        // Expected result: the configuration is visible and the player does not render subtitles
        // itself.
        bool shown;
    } cases[] = {
        {"visible configuration, libass off", false, true, true},
        {"visible configuration, libass on", true, true, false},
        {"configuration not visible", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The player has to be made before show(), which would otherwise make one with the default
        // configuration.
        makePlayer({.renderSubtitles = c.renderSubtitles});
        SubtitleViewConfiguration subtitles;
        subtitles.visible = c.visible;
        show({.subtitleViewConfiguration = subtitles});
        EXPECT_EQ(view->subtitleVisible(), c.shown);
        auto* subtitleView =
            window->root()->findChild<QQuickItem*>(QStringLiteral("subtitleLines"));
        ASSERT_TRUE(subtitleView);
        // isVisible() also takes the parents into account, so this checks what is really shown
        // besides what the model says.
        EXPECT_EQ(subtitleView->isVisible(), c.shown);
    }
}

TEST_F(VideoViewTest, SubtitleViewDrawsThePlayerLinesAtTheBottom) {
    makePlayer();
    // Set before the view is made, so the first check covers a subtitle that was already there
    // when the view started.
    scripted().setSubtitle({QStringLiteral("  first  "), QString()});
    show({}, QSize(960, 540));
    // The texts of the line items, top to bottom, as the item tree holds them.
    const auto shownLines = [this] {
        QStringList texts;
        auto* column = window->root()->findChild<QQuickItem*>(QStringLiteral("subtitleLines"));
        // A missing column gives the same empty list as a column without lines.
        if (!column)
            return texts;
        // The order of child items need not be their order on screen, so each text is kept with
        // its scene position and sorted by it.
        std::vector<std::pair<qreal, QString>> found;
        // A std::function, because the lambda has to call itself by name. It walks the visual
        // children, which can differ from the QObject children that findChild() searches.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QStringLiteral("subtitleLine"))
                found.emplace_back(item->mapToScene(QPointF(0, 0)).y(),
                                   item->property("text").toString());
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(column);
        std::sort(found.begin(), found.end());
        for (const auto& [y, text] : found)
            texts.append(text);
        return texts;
    };
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("first")});

    scripted().setSubtitle({QStringLiteral("one"), QStringLiteral("two\nthree")});
    const QStringList expected = {QStringLiteral("one"), QStringLiteral("two"),
                                  QStringLiteral("three")};
    EXPECT_TRUE(test::processEventsUntil([&] { return shownLines() == expected; }))
        << shownLines().join(QLatin1Char('|')).toStdString();

    // A quarter of full HD draws at half size; the lines sit on the bottom padding.
    EXPECT_DOUBLE_EQ(view->subtitle()->fontPixelSize(), 16);
    auto* lines = window->root()->findChild<QQuickItem*>(QStringLiteral("subtitleLines"));
    ASSERT_TRUE(lines);
    // The layout may settle later than the texts, so the bottom edge is waited for: 540 - 24 =
    // 516, give or take half a pixel.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QRectF box = lines->mapRectToScene(lines->boundingRect());
        return std::abs(box.bottom() - (540 - 24)) < 0.5;
    }));
    const QImage image = grab();
    const QRectF box = lines->mapRectToScene(lines->boundingRect());
    // White text is drawn inside the lines' box, nowhere above it.
    const auto brightPixels = [&](QRect area) {
        int bright = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence the inclusive
        // bounds.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                bright += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
        }
        return bright;
    };
    // The box is cut to the image because pixel() must not be asked for points outside it. No
    // picture was reported, so the backdrop is black and bright pixels come from the text.
    EXPECT_GT(brightPixels(box.toRect().intersected(image.rect())), 20);
    // The area ends a little above the box, which keeps rounding of its top edge out of the count.
    EXPECT_EQ(brightPixels(QRect(0, 0, 960, int(box.top()) - 2)), 0);

    // A null string and one of blanks both count as no line, so the last shown lines have to
    // disappear.
    scripted().setSubtitle({QString(), QStringLiteral("   ")});
    ASSERT_TRUE(test::processEventsUntil([&] { return shownLines().isEmpty(); }));
}

TEST(SubtitleLinesTest, TrimsTheEntriesAndLeavesOutEmptyOnes) {
    // Each entry is trimmed and split at its line breaks, and the entries keep their order. The
    // break at the end of "\tsecond\n" therefore adds no empty line, while the one inside
    // "top\nbottom" makes two.
    const struct {
        std::array<QString, 2> subtitle;
        QStringList lines;
    } cases[] = {
        {{QStringLiteral("  word  "), QString()}, {QStringLiteral("word")}},
        {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("b")}},
        {{QString(), QStringLiteral("\tsecond\n")}, {QStringLiteral("second")}},
        {{QStringLiteral(" "), QStringLiteral("")}, {}},
        {{QStringLiteral("top\nbottom"), QString()},
         {QStringLiteral("top"), QStringLiteral("bottom")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subtitleLines(c.subtitle), c.lines) << c.subtitle[0].toStdString();
}

TEST(SubtitleTextScaleTest, ScalesByTheShareOfAFullHdArea) {
    // The scale is the square root of the area's share of 1920 x 1080, limited to 1. For 960 x 540
    // the share is 1/4 and the scale 0.5; for 480 x 270 it is 1/16 and 0.25; 3840 x 2160 has four
    // times the area and stays at 1. An empty area gives 0.
    const struct {
        double width, height, scale;
    } cases[] = {
        {1920, 1080, 1.0}, {3840, 2160, 1.0}, {960, 540, 0.5}, {480, 270, 0.25}, {0, 0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(subtitleTextScale(c.width, c.height), c.scale) << c.width;
}

} // namespace
} // namespace kestro::velune
