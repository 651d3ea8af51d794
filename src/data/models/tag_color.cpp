/*
 * Rewrites the text as a hexadecimal integer and keeps its low 32 bits.
 */
#include "data/models/tag_color.h"

#include "core/formatting/integer_text.h"

namespace kestro {

QRgb tagColorFromHex(const QString& text) {
    QString prefixed = text;
    if (const auto hash = prefixed.indexOf(u'#'); hash >= 0) {
        prefixed.replace(hash, 1, QStringLiteral("0xFF"));
    }
    const auto value = parseInteger(prefixed.trimmed());
    if (!value)
        return kTagColorFallback;
    // "#80112233" was rewritten to 0xFF80112233; the mask drops that extra FF.
    return QRgb(quint64(*value) & 0xFFFFFFFFu);
}

} // namespace kestro
