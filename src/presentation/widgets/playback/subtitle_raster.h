#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The blur sigma of a shadow of radius `radius` (0 without one).
double subtitleBlurSigma(double radius);
// How far the outline and the widest shadow reach past the text's box.
double subtitleRasterOverflow(double strokeWidth, double fontSize);

// Where a raster of `bounds` (view units) goes at device pixel ratio `ratio` with the
// sub-pixel `phase` of its physical origin: snapped outwards to whole device pixels, or, past
// `limit` pixels on its longer side, made at a reduced ratio and stretched back.
struct SubtitleRasterPlacement {
    QRectF destination;
    QSize pixels;
    double ratio = 1.0;
    bool scaled = false;
    bool operator==(const SubtitleRasterPlacement&) const = default;
};
SubtitleRasterPlacement placeSubtitleRaster(const QRectF& bounds, QPointF phase, double ratio,
                                            int limit = 8192);

// The look of one subtitle block.
struct SubtitleTextStyle {
    double fontSize = 14;
    double strokeWidth = 0;
    double lineHeight = 1.4;
    double letterSpacing = 0.3;
};

// A laid-out subtitle block: its box in view units (centred lines within `width`) and the
// raster of its outline, two soft shadows and the white fill at `placement`, covering `bounds`:
// the lines' ink and as far as its outline and shadows reach, at least the box's height.
struct SubtitleRaster {
    QRectF box;
    QRectF bounds;
    SubtitleRasterPlacement placement;
    QImage image;
};
SubtitleRaster rasterizeSubtitle(const QString& text, const SubtitleTextStyle& style,
                                 double width, double ratio, QPointF phase);

// Plain-text subtitle lines drawn once into an image on the device pixel grid and then only
// blitted: the outline and the blurred shadows cost a raster per text, not per frame. A move
// that keeps the sub-pixel phase reuses the image.
class SubtitleRasterText : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY styleChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY styleChanged)
    // The block's height at the item's width, for the overlay to place it from the bottom.
    Q_PROPERTY(double blockHeight READ blockHeight NOTIFY blockHeightChanged)
    // Rasters made so far; a pure move keeps it.
    Q_PROPERTY(int rasterCount READ rasterCount NOTIFY rastered)

public:
    explicit SubtitleRasterText(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    double fontSize() const { return style_.fontSize; }
    void setFontSize(double size);
    double blockHeight() const { return blockHeight_; }
    int rasterCount() const { return rasterCount_; }

signals:
    void styleChanged();
    void blockHeightChanged();
    void rastered();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void invalidate();
    void measure();

    QString text_;
    SubtitleTextStyle style_;
    double blockHeight_ = 0;
    int rasterCount_ = 0;
    // The raster the node shows and what it was made for.
    SubtitleRaster raster_;
    bool stale_ = true;
    bool textureStale_ = true;
    double rasterRatio_ = 0;
    QPointF rasterPhase_;
};

} // namespace kestro
