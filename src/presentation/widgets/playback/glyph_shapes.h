#pragma once

#include <QPainterPath>
#include <QRawFont>

namespace kestro {

// A glyph's shape, and the shape of its outline at a stroke width, each kept per thread
// (rasters are made on the render thread as well as the UI thread): loading a glyph runs the
// font's hinting program, and stroking flattens every curve, both costing more than filling
// the result.
QPainterPath glyphShape(const QRawFont& font, quint32 glyph);
QPainterPath glyphOutline(const QRawFont& font, quint32 glyph, double strokeWidth);

} // namespace kestro
