#pragma once

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <optional>

namespace kestro::velune {

// The text style of the binding's own subtitle text.
struct SubtitleTextStyle {
    QColor color = QColor(0xFF, 0xFF, 0xFF);
    QColor backgroundColor = QColor::fromRgba(0xAA000000);
    double fontSize = 32;
    int fontWeight = 400;
    double letterSpacing = 0;
    double wordSpacing = 0;
    // A multiple of the font size.
    double height = 1.4;

    bool operator==(const SubtitleTextStyle&) const = default;
};

enum class SubtitleTextAlign { left, right, center, justify, start, end };

// How the binding draws subtitle lines over the picture. The defaults are what both player
// pages pass, apart from `visible`.
struct SubtitleViewConfiguration {
    bool visible = true;
    SubtitleTextStyle style;
    SubtitleTextAlign textAlign = SubtitleTextAlign::center;
    // None: scaled by the view's area against full HD.
    std::optional<double> textScaleFactor;
    QMarginsF padding = QMarginsF(16, 0, 16, 24);

    bool operator==(const SubtitleViewConfiguration&) const = default;
};

} // namespace kestro::velune
