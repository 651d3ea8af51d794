#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QPainter;

namespace kestro {

// The radii of a rounded rectangle's four corners.
struct CornerRadii {
    qreal topLeft = 12;
    qreal topRight = 12;
    qreal bottomRight = 12;
    qreal bottomLeft = 12;

    static CornerRadii all(qreal radius) { return {radius, radius, radius, radius}; }
    bool operator==(const CornerRadii&) const = default;
};

// `rect` with the given corners; radii are capped at half the shorter side.
QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii);

// A soft shadow of a rounded rectangle in `color`, blurred with `sigma`, as an image whose
// origin lies 3 sigma above and left of the rectangle's. Made once per size, radii, colour and
// pixel ratio and then reused, since the blur is the expensive part of a focus frame.
QImage blurredRoundedRect(QSizeF size, const CornerRadii& radii, qreal sigma, QColor color,
                          qreal devicePixelRatio);

// The kit's focus ring around `rect`: from the inside out a dark line 2 px wide, a white ring
// 3 px wide and a soft white glow. Nothing at an opacity of 0 or less. A `cutout` stays free
// of the line and the ring (a text field's floating label), while the glow still shows there.
void paintTVFocusRing(QPainter& painter, const QRectF& rect, const CornerRadii& radii,
                      qreal opacity = 1, const std::optional<QRectF>& cutout = std::nullopt);

// How far the ring and its glow reach outside the rectangle they surround.
qreal tvFocusRingReach();

// A painted layer over its parent's box grown by `reach` on every side, following the box's
// size: the kit's focus looks reach outside the item they decorate.
class BoxLayer : public QQuickPaintedItem {
    Q_OBJECT
public:
    BoxLayer(QQuickItem* box, qreal reach);

protected:
    // The parent's box in this layer's coordinates.
    QRectF boxRect() const;

private:
    void follow();
    qreal reach_;
};

// Paints the ring around its parent's box.
class TVFocusRingPainter : public BoxLayer {
    Q_OBJECT
public:
    explicit TVFocusRingPainter(QQuickItem* box);
    void setRadius(qreal radius);
    void paint(QPainter* painter) override;

private:
    qreal radius_ = 12;
};

// The ring over any child while `focused`: `TVFocusRing { focused: …; SomeItem {} }`. The
// ring takes no room of its own, so the layout does not move when it comes and goes.
class TVFocusRing : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY borderRadiusChanged)
public:
    explicit TVFocusRing(QQuickItem* parent = nullptr);

    bool focused() const { return focused_; }
    void setFocused(bool focused);
    qreal borderRadius() const { return borderRadius_; }
    void setBorderRadius(qreal radius);

signals:
    void focusedChanged();
    void borderRadiusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    TVFocusRingPainter* painter_;
    QPointer<QQuickItem> content_;
    bool focused_ = false;
    qreal borderRadius_ = 12;
};

// The kit's wrappers are as large as what they wrap: `wrapper`'s implicit size follows the
// size of `child`, the first item QML put into it. Answers whether `child` was adopted.
bool adoptWrappedContent(QQuickItem* wrapper, QPointer<QQuickItem>& content, QQuickItem* child);

} // namespace kestro
