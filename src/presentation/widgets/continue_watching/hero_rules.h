#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

#include "domain/history/history_service.h"

namespace kestro {

// The size class of the hero banner and the continue-watching strip, by the window.
struct HeroLayout {
    bool tvLayout = false;
    bool wide = false;
    // Left and right of the banner.
    double sideMargin = 20.0;
    // Of the window's height; none when narrow.
    std::optional<double> heightLimitFraction;
    double blurSigma = 60.0;

    // TV layout (a TV device or a window at least 1200 wide), wide (at least 600), or narrow.
    static HeroLayout of(QSizeF window);
    // (width − 2 × margin) ÷ (16/9), limited to the class's share of the window's height.
    double bannerHeight(QSizeF window) const;

    bool operator==(const HeroLayout&) const = default;
};

// The title and context line a spotlight shows.
struct HeroDisplayText {
    QString title;
    std::optional<QString> subtitle;
    bool operator==(const HeroDisplayText&) const = default;
};

class HeroRules {
public:
    // A media-server entry that is watched or has no progress stands for the series' next
    // episode rather than the stored one.
    static bool isNextUp(const HistoryItem& item);
    // Next up: the title without a trailing episode marker ("… S1E4") and no subtitle, unless
    // that leaves nothing or changes nothing; otherwise the stored title and subtitle.
    static HeroDisplayText displayText(const HistoryItem& item);
    // The banner's still: the hero screenshot, or for a media-server entry its backdrop.
    static std::optional<QString> bannerImage(const HistoryItem& item);
    // The ambient backdrop of the entry on screen: the banner's still, else its thumbnail.
    static std::optional<QString> backdropImage(const HistoryItem& item);
};

} // namespace kestro
