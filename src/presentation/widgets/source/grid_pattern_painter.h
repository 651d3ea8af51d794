#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// A square grid of 1-pixel lines 20 apart, from the top-left corner: behind the playlists
// page's tiles, in the playlist's colour at 10 %.
class GridPatternPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)
public:
    static constexpr int kSpacing = 20;

    explicit GridPatternPainter(QQuickItem* parent = nullptr);

    QColor lineColor() const { return lineColor_; }
    void setLineColor(const QColor& color);
    void paint(QPainter* painter) override;

signals:
    void lineColorChanged();

private:
    QColor lineColor_ = Qt::white;
};

} // namespace kestro
