/*
 * Paints the grid pattern into a small transparent image and samples single pixels, on the lines
 * and between them.
 */
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "presentation/widgets/source/grid_pattern_painter.h"

namespace kestro::test {
namespace {

TEST(GridPatternPainterTest, LinesEveryTwentyPixelsFromTheTopLeftShortOfTheEdges) {
    GridPatternPainter pattern;
    pattern.setSize(QSizeF(45, 30));
    pattern.setLineColor(QColor(255, 0, 0));
    QImage image(45, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        pattern.paint(&painter);
    }
    auto lined = [&](int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); };
    // A width of 45 has room for lines at 0, 20 and 40, a height of 30 for 0 and 20. Row 7 and
    // column 7 lie between lines, so each sample can meet only the line it tests.
    for (int x : {0, 20, 40})
        EXPECT_TRUE(lined(x, 7)) << "vertical line at " << x;
    for (int y : {0, 20})
        EXPECT_TRUE(lined(7, y)) << "horizontal line at " << y;
    EXPECT_FALSE(lined(10, 7));
    EXPECT_FALSE(lined(44, 27));
    EXPECT_FALSE(lined(7, 29)) << "no line along the bottom edge";
}

} // namespace
} // namespace kestro::test
