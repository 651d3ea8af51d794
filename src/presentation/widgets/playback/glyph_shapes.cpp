/*
 * Caches glyph paths and their stroked outlines in hash maps local to each thread, so that lookups
 * need no lock. An outline that is not cached is stroked from the cached shape, which fills both
 * maps.
 */
#include "presentation/widgets/playback/glyph_shapes.h"

#include <QHash>
#include <QPainterPathStroker>
#include <utility>

namespace kestro {

QPainterPath glyphShape(const QRawFont& font, quint32 glyph) {
    thread_local QHash<std::pair<QRawFont, quint32>, QPainterPath> paths;
    // Bounds the memory by dropping the whole map. This comes before the lookup, as clearing would
    // invalidate the iterator found there.
    if (paths.size() > 4096)
        paths.clear();
    const std::pair key(font, glyph);
    auto found = paths.constFind(key);
    if (found == paths.constEnd())
        found = paths.insert(key, font.pathForGlyph(glyph));
    return *found;
}

QPainterPath glyphOutline(const QRawFont& font, quint32 glyph, double strokeWidth) {
    thread_local QHash<std::pair<std::pair<QRawFont, quint32>, double>, QPainterPath> outlines;
    if (outlines.size() > 4096)
        outlines.clear();
    // The width is part of the key, so widths 2.0 and 2.5 of one glyph are separate entries.
    const std::pair key(std::pair(font, glyph), strokeWidth);
    auto found = outlines.constFind(key);
    if (found == outlines.constEnd()) {
        QPainterPathStroker stroker;
        stroker.setWidth(strokeWidth);
        stroker.setJoinStyle(Qt::MiterJoin);
        found = outlines.insert(key, stroker.createStroke(glyphShape(font, glyph)));
    }
    return *found;
}

} // namespace kestro
