// The T1 canvas arithmetic: the view's pixel basis, the capped canvas, the push policy and the
// picture geometry mpv is told.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/subtitle/texture_canvas.h"

namespace kestro {
namespace {

// NaN fails every ordered comparison, so a check such as "ratio <= 0" would let it through. The
// cases below make sure it is refused explicitly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TextureCanvasTest, CanvasIsTheBasisRoundedAndCappedAtTheFourKPixelCount) {
    struct Case {
        QSizeF basis;
        std::optional<CanvasPixels> canvas;
    };
    // The cap is 3840 x 2160 = 8,294,400 pixels, on the area and not on a side. 5120x2880 has
    // 14,745,600, so each side shrinks by sqrt(0.5625) = 0.75. 7680x2160 shrinks by about 0.7071
    // to 5430.58 x 1527.35, cut down to 5430x1527; its width may stay above 3840. Below the cap
    // sides are rounded: 959.5 gives 960. A side that rounds to 1 gives no canvas, while 2.49
    // rounds to 2 and is kept.
    const Case cases[] = {
        {{2560, 1440}, CanvasPixels{2560, 1440}},
        {{3840, 2160}, CanvasPixels{3840, 2160}},
        {{5120, 2880}, CanvasPixels{3840, 2160}},
        {{7680, 2160}, CanvasPixels{5430, 1527}},
        {{1279.6, 959.5}, CanvasPixels{1280, 960}},
        {{1.4, 900}, std::nullopt},
        {{900, 2.49}, CanvasPixels{900, 2}},
        {{kNaN, 900}, std::nullopt},
        {{900, kInf}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textureCanvasFor(c.basis), c.canvas)
            << c.basis.width() << "x" << c.basis.height();
}

TEST(TextureCanvasTest, BasisNeedsAFiniteViewAndAPositiveRatio) {
    // The basis is the view in device pixels: 640 x 2.0 by 480 x 2.0.
    EXPECT_EQ(textureCanvasBasis({640, 480}, 2.0), (TextureCanvasBasis{{1280, 960}}));
    EXPECT_EQ(textureCanvasBasis({640, 480}, 2.0)->toString(), "TextureCanvasBasis(1280x960)");
    struct Case {
        QSizeF view;
        double ratio;
    };
    // Each row spoils one input and leaves the others valid, so a dropped check shows up as its
    // own failing row.
    const Case none[] = {{{0, 480}, 1},   {{640, -1}, 1},   {{kNaN, 480}, 1},   {{640, kInf}, 1},
                         {{640, 480}, 0}, {{640, 480}, -2}, {{640, 480}, kNaN}, {{640, 480}, kInf}};
    for (const Case& c : none)
        EXPECT_EQ(textureCanvasBasis(c.view, c.ratio), std::nullopt)
            << c.view.width() << "x" << c.view.height() << " @" << c.ratio;
}

TEST(TextureCanvasTest, PushIsNoneWhenHeldOrEqualNowAcrossNoneElseDebounced) {
    const CanvasPixels a{1280, 960};
    const CanvasPixels b{1920, 1080};
    struct Case {
        std::optional<CanvasPixels> current, wanted;
        bool held;
        TextureCanvasPush push;
    };
    // The first row differs from the last only in held, which shows that holding suppresses a push
    // that would otherwise be debounced. Going to or from no canvas is pushed at once; a change
    // between two sizes waits.
    const Case cases[] = {
        {a, b, true, TextureCanvasPush::none},
        {std::nullopt, std::nullopt, false, TextureCanvasPush::none},
        {a, a, false, TextureCanvasPush::none},
        {std::nullopt, a, false, TextureCanvasPush::now},
        {a, std::nullopt, false, TextureCanvasPush::now},
        {a, b, false, TextureCanvasPush::debounced},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textureCanvasPushFor(c.current, c.wanted, c.held), c.push)
            << toString(c.push).toStdString();
    EXPECT_EQ(toString(TextureCanvasPush::debounced), "TextureCanvasPush.debounced");
}

TEST(TextureCanvasTest, GeometryFollowsFitModeQuarterTurnsAndZoom) {
    struct Case {
        VideoFitMode fit;
        int turns;
        double scale;
        // The five texts are joined by single spaces, so an empty override leaves two spaces in a
        // row. Dropping one of them would break the comparison.
        QString wire; // keepaspect panscan override rotate zoom
    };
    // Turns wrap modulo 4, also below zero: -1 gives 270 and 6 gives 180. Zoom is log2 of the
    // scale: 1.5 gives 0.585 and 0.5 gives -1. 1e-12 would give about -39.9 and is held at -20;
    // NaN and negative scales give 0. Fill drops the aspect and also ignores the scale of 2.0.
    const Case cases[] = {
        {VideoFitMode::contain, 1, 2.0, "yes 0  90 1"},
        {VideoFitMode::fill, -1, 2.0, "no 0  270 0"},
        {VideoFitMode::ratio16x9, 0, 1.0, "yes 0 16:9 0 0"},
        {VideoFitMode::ratio4x3, 6, 1.0, "yes 0 4:3 180 0"},
        {VideoFitMode::cover, 0, 1.5, "yes 1  0 0.585"},
        {VideoFitMode::autoFit, 0, 0.5, "yes 0  0 -1"},
        {VideoFitMode::autoFit, 0, 1e-12, "yes 0  0 -20"},
        {VideoFitMode::autoFit, 0, kNaN, "yes 0  0 0"},
        {VideoFitMode::autoFit, 0, -2, "yes 0  0 0"},
    };
    for (const Case& c : cases) {
        QStringList texts;
        // The order of wire() matters here, since only the texts are kept and the option names are
        // discarded.
        for (const auto& [option, text] : mpvVideoGeometryFor(c.fit, c.turns, c.scale).wire())
            texts << text;
        EXPECT_EQ(texts.join(u' '), c.wire) << int(c.fit) << " " << c.turns << " " << c.scale;
    }
    EXPECT_EQ(MpvVideoGeometry{}.toString(),
              "MpvVideoGeometry({keepaspect: yes, panscan: 0, video-aspect-override: , "
              "video-rotate: 0, video-zoom: 0})");
}

TEST(TextureCanvasTest, NumberTextKeepsThreeDecimalsWithoutTrailingZeros) {
    // Rounding comes before the zeros are trimmed: 2.0004 becomes 2.000 and then 2. -0.0001 rounds
    // to zero and must lose its minus sign as well.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"}, {1.0, "1"}, {0.5, "0.5"}, {-0.585, "-0.585"}, {2.0004, "2"}, {-0.0001, "0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(geometryNumberText(value), text) << value;
}

TEST(TextureCanvasTest, WritesSkipWhatWasWrittenAndClearTheOverrideByEngineVersion) {
    // Starts as if the default geometry had been written, the empty override included, so asking
    // for the defaults yields no writes.
    MpvLastWrites last;
    for (const auto& [option, text] : MpvVideoGeometry{}.wire())
        last.insert(option, text);
    EXPECT_TRUE(mpvVideoGeometryWrites(last, QStringLiteral("mpv 0.35.1"), {}).isEmpty());

    const MpvVideoGeometry wide = mpvVideoGeometryFor(VideoFitMode::ratio16x9, 0, 1.5);
    // A ratio of 16:9 and a zoom of log2(1.5) = 0.585 are what differ from the record. A real
    // ratio is sent as it stands, so no engine version is needed.
    EXPECT_EQ(mpvVideoGeometryWrites(last, std::nullopt, wide),
              (MpvOptionWrites{{"video-aspect-override", "16:9"}, {"video-zoom", "0.585"}}));

    last.insert(QStringLiteral("video-aspect-override"), QStringLiteral("16:9"));
    // A text that equals no geometry value, so zoom counts as changed and is written again even
    // though the target is the default 0.
    last.insert(QStringLiteral("video-zoom"), QStringLiteral("?"));
    struct Case {
        std::optional<QString> version;
        QString cleared;
    };
    // An empty override is not sent as empty text: it becomes "no" for 0.41.0 and "-1" for the
    // older releases listed. A missing or unreadable version falls back to "-1".
    const Case cases[] = {{std::nullopt, "-1"},
                          {QStringLiteral("mpv 0.35.1"), "-1"},
                          {QStringLiteral("mpv 0.40.0"), "-1"},
                          {QStringLiteral("mpv 0.41.0"), "no"},
                          {QStringLiteral("a build of no known release"), "-1"}};
    // The same record serves each case, because the function returns the writes without noting
    // them in last.
    for (const Case& c : cases)
        EXPECT_EQ(mpvVideoGeometryWrites(last, c.version, MpvVideoGeometry{}),
                  (MpvOptionWrites{{"video-aspect-override", c.cleared}, {"video-zoom", "0"}}))
            << c.version.value_or("none").toStdString();
}

} // namespace
} // namespace kestro
