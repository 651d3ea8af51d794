#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "presentation/theme/layout_tokens.h"

namespace kestro {
namespace {

struct SolveCase {
    double width;
    double caption;
    double screenHeight;
    int columns;
    double tileWidth;
};

class PosterGridSolve : public ::testing::TestWithParam<SolveCase> {};

TEST_P(PosterGridSolve, ColumnsAndTileSizes) {
    const SolveCase& c = GetParam();
    const PosterGridMetrics m = PosterGrid::solve(c.width, c.caption, c.screenHeight);
    EXPECT_EQ(m.columns, c.columns);
    EXPECT_NEAR(m.tileWidth, c.tileWidth, 1e-9);
    EXPECT_NEAR(m.tileHeight, c.tileWidth * 1.5 + c.caption, 1e-9);
    EXPECT_DOUBLE_EQ(m.captionHeight, c.caption);
    // The tiles and their gaps fill the width exactly.
    if (std::isfinite(c.width) && c.width > 0) {
        EXPECT_NEAR(m.columns * m.tileWidth + (m.columns - 1) * PosterGrid::spacing, c.width, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PosterGridSolve,
    ::testing::Values(
        // below 600 the target is 140: ceil(599 / 156) = 4
        SolveCase{599, 40, 800, 4, (599 - 3 * 16) / 4.0},
        // 600 to 999 the target is 180: ceil(600 / 196) = 4, ceil(999 / 196) = 6
        SolveCase{600, 40, 800, 4, (600 - 3 * 16) / 4.0},
        SolveCase{999, 40, 800, 6, (999 - 5 * 16) / 6.0},
        // from 1000 the target is w / 6 up to 220, here below the 186.7 height limit
        SolveCase{1000, 40, 800, 6, (1000 - 5 * 16) / 6.0},
        // 1920 wants 220 but the height limit (0.4 * 1080 - 40) / 1.5 = 261.3 does not bind:
        // ceil(1920 / 236) = 9
        SolveCase{1920, 40, 1080, 9, (1920 - 8 * 16) / 9.0},
        // the same width on an 800-high screen is held to 186.7: ceil(1920 / 202.7) = 10
        SolveCase{1920, 40, 800, 10, (1920 - 9 * 16) / 10.0},
        // a very short screen limits the cell to 100: ceil(1000 / 116) = 9
        SolveCase{1000, 40, 100, 9, (1000 - 8 * 16) / 9.0},
        // a narrow view still gets one column as wide as the view
        SolveCase{100, 40, 800, 1, 100},
        // zero and negative widths give one empty column
        SolveCase{0, 40, 800, 1, 0}, SolveCase{-50, 40, 800, 1, 0}));

TEST(PosterGrid, UnboundedWidthGivesOneColumnOfOneCell) {
    for (double width :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // target 220, height limit (320 - 40) / 1.5 = 186.7
        const PosterGridMetrics m = PosterGrid::solve(width, 40, 800);
        EXPECT_EQ(m.columns, 1) << width;
        EXPECT_NEAR(m.tileWidth, 280.0 / 1.5, 1e-9) << width;
        EXPECT_TRUE(std::isfinite(m.tileHeight)) << width;
    }
}

TEST(PosterGrid, ResolveUsesTheCaptionOfTheTextScale) {
    // 13 * 1.25 * 2 + 10 + 2 + 11 * 1.2
    EXPECT_NEAR(PosterGrid::captionHeight(), 57.7, 1e-9);
    EXPECT_NEAR(PosterGrid::captionHeight(2.0), 32.5 * 2 + 12 + 13.2 * 2, 1e-9);
    const PosterGridMetrics m = PosterGrid::resolve(1000, 800);
    EXPECT_EQ(m, PosterGrid::solve(1000, 57.7, 800));
}

TEST(PosterGrid, StringForm) {
    const PosterGridMetrics m = PosterGrid::solve(1000, 40, 800);
    EXPECT_EQ(m.toString(), QStringLiteral("PosterGridMetrics(columns: 6, tile: 153.3×270.0, "
                                           "caption: 40.0)"));
}

TEST(PosterGrid, GutterIsFivePercentClamped) {
    const std::pair<double, double> cases[] = {{0, 16},    {200, 16},  {320, 16},
                                               {1000, 50}, {1920, 96}, {3000, 96}};
    for (auto [width, gutter] : cases) {
        EXPECT_DOUBLE_EQ(PosterGrid::gutterOf(width), gutter) << width;
    }
}

TEST(PosterGrid, DecodeWidthIsTheFirstLadderStepThatCovers) {
    struct Case {
        double width;
        double ratio;
        int decode;
    };
    const Case cases[] = {{0, 1, 180},   {90, 2, 180},  {150, 1.2, 180}, {150, 1.25, 240},
                          {150, 2, 320}, {210, 2, 420}, {280, 2, 560},   {360, 2, 720},
                          {400, 3, 720}, {1000, 1, 720}};
    for (const Case& c : cases) {
        EXPECT_EQ(PosterGrid::decodeWidthFor(c.width, c.ratio), c.decode)
            << c.width << " x " << c.ratio;
    }
}

TEST(PosterGrid, SectionShowsFullRowsOfAtMostSixteen) {
    struct Case {
        int columns;
        int total;
        int shown;
    };
    const Case cases[] = {{6, 20, 12}, {6, 5, 5},    {0, 16, 16}, {6, 0, 0},
                          {6, 6, 6},   {6, 17, 12},  {4, 40, 16}, {5, 16, 15},
                          {1, 3, 3},   {16, 16, 16}, {20, 18, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ((PosterGridMetrics{c.columns, 0, 0, 0}.shownInSection(c.total)), c.shown)
            << c.columns << " columns, " << c.total << " items";
    }
}

} // namespace
} // namespace kestro
