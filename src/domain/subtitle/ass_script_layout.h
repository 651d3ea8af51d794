#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kestro {

// One bottom-aligned style of an ASS script, in script pixels, each at least 0.
struct AssBottomStyle {
    double marginV = 0;
    // One line's height: fontsize × ScaleY / 100.
    double line = 0;
    double outline = 0;

    bool operator==(const AssBottomStyle&) const = default;
    // "AssBottomStyle(marginV: 15.0, line: 24.0, outline: 2.0)".
    QString toString() const;
};

size_t qHash(const AssBottomStyle& style, size_t seed = 0);

// What an ASS script header says about the band its bottom subtitles take: the play height and
// the bottom-aligned styles, in script order (never none).
struct AssScriptLayout {
    double playResY = 288;
    std::vector<AssBottomStyle> bottomStyles;

    // Reads the header ("sub-ass-extradata"); none when it holds no bottom-aligned style.
    // Malformed input never fails: what does not read is skipped or defaulted.
    static std::optional<AssScriptLayout> parse(const QString& text);

    // How far above the script's bottom the highest bottom subtitle of two lines reaches, as a
    // fraction of the play height.
    double topFraction(double fontScale) const;

    bool operator==(const AssScriptLayout&) const = default;
    // "AssScriptLayout(PlayResY 288.0, [AssBottomStyle(…)])".
    QString toString() const;
};

size_t qHash(const AssScriptLayout& layout, size_t seed = 0);

} // namespace kestro
