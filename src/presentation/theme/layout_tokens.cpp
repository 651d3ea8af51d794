/*
 * Works out poster grid sizes, from the columns down to the image decode width, and decides when
 * the TV layout applies.
 */
#include "presentation/theme/layout_tokens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/device/device_utils.h"

namespace kestro {

bool UIConstants::isTVLayout(QSizeF viewSize) {
    return DeviceUtils::isTV(viewSize) || viewSize.width() >= tvLayoutMinWidth;
}

int PosterGridMetrics::shownInSection(int total) const {
    const int cap = std::min(total, PosterGrid::sectionItemCap);
    if (columns < 1 || cap < columns)
        return cap;
    // Integer division drops the part-filled row: with 5 columns and 20 items the cap is 16 and 15
    // are shown.
    return cap / columns * columns;
}

QString PosterGridMetrics::toString() const {
    return QStringLiteral("PosterGridMetrics(columns: %1, tile: %2×%3, caption: %4)")
        .arg(QString::number(columns), QString::number(tileWidth, 'f', 1),
             QString::number(tileHeight, 'f', 1), QString::number(captionHeight, 'f', 1));
}

PosterGridMetrics PosterGrid::resolve(double width, double viewHeight, double textScale) {
    return solve(width, captionHeight(textScale), viewHeight);
}

PosterGridMetrics PosterGrid::solve(double width, double captionHeight, double screenHeight) {
    // A width that is not a number is unbounded like an infinite one: one column of one cell.
    double w = std::isnan(width) ? std::numeric_limits<double>::infinity() : std::max(0.0, width);
    double target;
    if (w < 600) {
        target = 140;
    } else if (w < 1000) {
        target = 180;
    } else {
        target = std::min(w / 6, 220.0);
    }
    // Holds a tile, image and caption together, to about 40% of the screen height; the floor of
    // 100 keeps low screens from shrinking the cells to nothing.
    const double heightLimit = std::max(100.0, (screenHeight * 0.4 - captionHeight) / 1.5);
    const double cell = std::max(1.0, std::min(target, heightLimit));
    if (!std::isfinite(w))
        w = cell;
    // Rounding up narrows the tiles to fill the row. Width 1000, caption 57.7 and screen height
    // 800 give a cell of 166.7, 6 columns and tiles 153.3 wide.
    const int columns = std::max(1, static_cast<int>(std::ceil(w / (cell + spacing))));
    const double tileWidth = std::max(0.0, w - (columns - 1) * spacing) / columns;
    return PosterGridMetrics{columns, tileWidth, tileWidth * 1.5 + captionHeight, captionHeight};
}

double PosterGrid::captionHeight(double textScale) {
    const auto s = [textScale](double size) { return size * textScale; };
    // At scale 1 this is 32.5 + 12 + 13.2 = 57.7; the 12 does not scale.
    return s(13) * 1.25 * 2 + 10 + 2 + s(11) * 1.2;
}

double PosterGrid::gutterOf(double width) {
    return std::clamp(width * 0.05, 16.0, 96.0);
}

int PosterGrid::decodeWidthFor(double logicalWidth, double devicePixelRatio) {
    static constexpr std::array<int, 6> ladder{180, 240, 320, 420, 560, 720};
    const double wanted = logicalWidth * devicePixelRatio;
    for (int step : ladder) {
        // A wanted width of 300 takes 320; above 720 the last step is used.
        if (step >= wanted)
            return step;
    }
    return ladder.back();
}

} // namespace kestro
