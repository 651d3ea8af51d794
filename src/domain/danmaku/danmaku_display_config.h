#pragma once

#include <optional>

namespace kestro {

// The options a copyWith replaces; an option left empty keeps its field.
struct DanmakuDisplayConfigChanges {
    std::optional<double> opacity;
    std::optional<double> fontScale;
    std::optional<double> speed;
    std::optional<double> displayArea;
    std::optional<bool> showScrolling;
    std::optional<bool> showTop;
    std::optional<bool> showBottom;
    std::optional<bool> avoidSubtitles;
};

// How the comment overlay draws comments. A record made without arguments holds the defaults.
struct DanmakuDisplayConfig {
    // Alpha of the comment text.
    double opacity = 0.8;
    // Font size = 18 x fontScale.
    double fontScale = 1.0;
    // A scrolling comment lasts 10 / speed seconds.
    double speed = 1.0;
    // Fraction of the video height, from the top, that comments may use.
    double displayArea = 0.5;
    bool showScrolling = true;
    bool showTop = true;
    bool showBottom = true;
    // No option or preference sets it.
    int maxScrolling = 100;
    // Keep comments above the subtitle band.
    bool avoidSubtitles = true;

    DanmakuDisplayConfig copyWith(const DanmakuDisplayConfigChanges& changes) const {
        DanmakuDisplayConfig next = *this;
        next.opacity = changes.opacity.value_or(opacity);
        next.fontScale = changes.fontScale.value_or(fontScale);
        next.speed = changes.speed.value_or(speed);
        next.displayArea = changes.displayArea.value_or(displayArea);
        next.showScrolling = changes.showScrolling.value_or(showScrolling);
        next.showTop = changes.showTop.value_or(showTop);
        next.showBottom = changes.showBottom.value_or(showBottom);
        next.maxScrolling = 100;
        next.avoidSubtitles = changes.avoidSubtitles.value_or(avoidSubtitles);
        return next;
    }

    bool operator==(const DanmakuDisplayConfig&) const = default;
};

} // namespace kestro
