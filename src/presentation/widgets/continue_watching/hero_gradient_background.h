#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The spotlight's background for an entry without a still: a dark blue diagonal gradient, a
// faint pattern of circles in `patternColor` and two soft glows in the corners. It repaints
// only when its size or colours change.
class HeroGradientBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor patternColor READ patternColor WRITE setPatternColor NOTIFY changed)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor NOTIFY changed)
public:
    explicit HeroGradientBackground(QQuickItem* parent = nullptr);

    QColor patternColor() const { return patternColor_; }
    void setPatternColor(const QColor& color);
    QColor glowColor() const { return glowColor_; }
    void setGlowColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor patternColor_ = QColor(255, 255, 255, 10);
    QColor glowColor_ = QColor(59, 130, 246, 70);
};

} // namespace kestro
