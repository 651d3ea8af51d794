#pragma once

#include <QColor>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "presentation/widgets/focus_kit/tv_focus_ring.h"

namespace kestro {

class TVFocusRingInputBorder;

// Paints a TVFocusRingInputBorder: the ring around the field's box, then the field's own
// border over it.
class InputBorderPainter : public BoxLayer {
    Q_OBJECT
public:
    explicit InputBorderPainter(TVFocusRingInputBorder* border);
    void paint(QPainter* painter) override;

private:
    TVFocusRingInputBorder* border_;
};

// A text field's border with the kit's focus ring around it, placed as the field's background:
// `background: TVFocusRingInputBorder { kind: TVFocusRingInputBorder.Outline; focused:
// field.activeFocus; gapStart: 12; gapExtent: label.width; gapPercentage: floating ? 1 : 0 }`.
// The ring fades in as the field gains the focus and out as it loses it, and leaves a gap
// where a floating label crosses the top edge of an outline.
class TVFocusRingInputBorder : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY borderChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderChanged)
    // The field's own corner radius: every corner of an outline, the top ones of an underline.
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY borderChanged)
    Q_PROPERTY(qreal gapPadding READ gapPadding WRITE setGapPadding NOTIFY borderChanged)
    // Where the label's gap begins, from the box's left edge; no gap while negative.
    Q_PROPERTY(qreal gapStart READ gapStart WRITE setGapStart NOTIFY borderChanged)
    Q_PROPERTY(qreal gapExtent READ gapExtent WRITE setGapExtent NOTIFY borderChanged)
    Q_PROPERTY(qreal gapPercentage READ gapPercentage WRITE setGapPercentage NOTIFY borderChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY borderChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(qreal ringOpacity READ ringOpacity WRITE setRingOpacity NOTIFY ringOpacityChanged)
    // The room the border takes on each side, for the field's padding.
    Q_PROPERTY(qreal insetSide READ insetSide NOTIFY borderChanged)
    Q_PROPERTY(qreal insetTop READ insetTop NOTIFY borderChanged)
    Q_PROPERTY(qreal insetBottom READ insetBottom NOTIFY borderChanged)
public:
    enum Kind { Outline, Underline, None };
    Q_ENUM(Kind)
    // The toolkit's time for a field's change between its enabled and focused borders.
    static constexpr int kFadeMillis = 167;

    explicit TVFocusRingInputBorder(QQuickItem* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    qreal borderRadius() const { return borderRadius_; }
    void setBorderRadius(qreal radius);
    qreal gapPadding() const { return gapPadding_; }
    void setGapPadding(qreal padding);
    qreal gapStart() const { return gapStart_; }
    void setGapStart(qreal start);
    qreal gapExtent() const { return gapExtent_; }
    void setGapExtent(qreal extent);
    qreal gapPercentage() const { return gapPercentage_; }
    void setGapPercentage(qreal percentage);
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool rtl);
    bool focused() const { return focused_; }
    void setFocused(bool focused);
    qreal ringOpacity() const { return ringOpacity_; }
    void setRingOpacity(qreal opacity);

    qreal insetSide() const { return kind_ == Outline ? borderWidth_ : 0; }
    qreal insetTop() const { return kind_ == Outline ? borderWidth_ : 0; }
    qreal insetBottom() const { return kind_ == None ? 0 : borderWidth_; }

    // The part of `box`'s top edge a floating label keeps free, if any.
    std::optional<QRectF> labelCutout(const QRectF& box) const;
    // The corners of the ring: the border's own, 12 for no border.
    CornerRadii ringRadii() const;
    void paintBorder(QPainter& painter, const QRectF& box) const;

signals:
    void borderChanged();
    void focusedChanged();
    void ringOpacityChanged();

private:
    template <typename T> void change(T& field, const T& value);

    Kind kind_ = Outline;
    qreal borderWidth_ = 1;
    QColor borderColor_ = Qt::gray;
    qreal borderRadius_ = 4;
    qreal gapPadding_ = 4;
    qreal gapStart_ = -1;
    qreal gapExtent_ = 0;
    qreal gapPercentage_ = 0;
    bool rightToLeft_ = false;
    bool focused_ = false;
    qreal ringOpacity_ = 0;
    QVariantAnimation fade_;
    InputBorderPainter* painter_;
};

} // namespace kestro
