/*
 * Reads a tag's stored colour text and derives the chip background from the same parsed colour.
 */
#include "presentation/theme/tag_colors.h"

#include "data/models/tag_color.h"
#include "presentation/theme/app_theme_data.h"

namespace kestro {

QRgb TagColors::hexToColor(const QString& text) {
    return tagColorFromHex(text);
}

QRgb TagColors::getBackgroundColor(const QString& text) {
    return withOpacity(hexToColor(text), 0.15);
}

} // namespace kestro
