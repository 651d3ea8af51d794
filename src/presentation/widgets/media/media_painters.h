#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The faint grid of a thumbnail placeholder: thin lines `spacing` apart in one colour.
class SubtleGrid : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY changed)
public:
    explicit SubtleGrid(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor color_ = QColor(255, 255, 255, 10);
    qreal spacing_ = 16.0;
};

// A play triangle, optionally inside a circle outline (the placeholder's play-circle glyph).
class PlayGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool outlined READ outlined WRITE setOutlined NOTIFY changed)
public:
    explicit PlayGlyph(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool outlined() const { return outlined_; }
    void setOutlined(bool outlined);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor color_ = Qt::white;
    bool outlined_ = false;
};

} // namespace kestro
