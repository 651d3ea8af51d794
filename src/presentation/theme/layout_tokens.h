#pragma once

#include <QSizeF>
#include <QString>

namespace kestro {

class UIConstants {
public:
    // Window widths from this one up take the TV-sized layout, on any device.
    static constexpr double tvLayoutMinWidth = 1200.0;

    // A TV device, or a view at least 1200 logical pixels wide.
    static bool isTVLayout(QSizeF viewSize);
};

struct PosterGridMetrics {
    int columns = 1;
    double tileWidth = 0.0;
    double tileHeight = 0.0;
    double captionHeight = 0.0;

    bool operator==(const PosterGridMetrics&) const = default;

    // How many items a home-page section row shows: at most 16, in full rows only.
    int shownInSection(int total) const;

    QString toString() const;
};

class PosterGrid {
public:
    static constexpr double spacing = 16.0;
    static constexpr int sectionItemCap = 16;

    // The metrics for an inner width in a view of `viewHeight`, with the view's text scale.
    static PosterGridMetrics resolve(double width, double viewHeight, double textScale = 1.0);
    static PosterGridMetrics solve(double width, double captionHeight, double screenHeight);

    // Room for a two-line title at 13 and a one-line subtitle at 11, under a linear text scale.
    static double captionHeight(double textScale = 1.0);

    static double gutterOf(double width);

    // The decode width of a poster image, from a small ladder so cached sizes are shared.
    static int decodeWidthFor(double logicalWidth, double devicePixelRatio);
};

} // namespace kestro
