#pragma once

#include <QRgb>
#include <QString>

#include "data/models/tag_color.h"

namespace kestro {

// Tag colours are stored as text: "#" and six hexadecimal digits.
class TagColors {
public:
    static constexpr QRgb fallback = kTagColorFallback;

    // "#RRGGBB" gives an opaque colour and "#AARRGGBB" keeps its own alpha; text that does
    // not parse gives the fallback.
    static QRgb hexToColor(const QString& text);

    // The tag colour at 15% opacity, for chip backgrounds.
    static QRgb getBackgroundColor(const QString& text);
};

} // namespace kestro
