#pragma once

#include <QRgb>
#include <QString>

namespace kestro {

// The colour a tag shows when its text does not parse.
inline constexpr QRgb kTagColorFallback = 0xFF6366F1;

// A tag colour kept as text: "#RRGGBB" gives an opaque colour and "#AARRGGBB" keeps its own
// alpha; text that does not parse gives kTagColorFallback.
QRgb tagColorFromHex(const QString& text);

} // namespace kestro
