#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kestro {

// One blurred circle of an ambient background.
struct AmbientOrb {
    qreal diameter = 0;
    QColor color;   // its opacity included
    qreal sigma = 0; // of the Gaussian blur
};

// A variant of the dark, slowly moving page background: a moving orb that slides to its
// innermost point at half the period and back (so a restart shows no jump), and a fixed one.
struct AmbientVariant {
    int periodMs = 0;
    AmbientOrb moving;
    AmbientOrb fixed;
    // The moving orb's offsets from the page's edges at controller value v, with d = |2v − 1|:
    // first = b1 − k1·d, second = b2 + k2·(0.5 − d). `movesFromLeft` names the edges left and
    // top (first is top then), else top and right.
    qreal b1 = 0, k1 = 0, b2 = 0, k2 = 0;
    bool movesFromLeft = false;
    // The fixed orb's offsets: from the left edge (else the right one) and from the bottom.
    qreal fixedSide = 0;
    bool fixedFromLeft = true;
    qreal fixedBottom = 0;
};

// "tagged", "favorites", "playlists" (also the playlist detail page) or "history".
std::optional<AmbientVariant> ambientVariantNamed(const QString& name);
// The top-left corner of the moving orb's circle on a page of `size`.
QPointF ambientMovingOrbAt(const AmbientVariant& variant, qreal v, QSizeF size);
QPointF ambientFixedOrbAt(const AmbientVariant& variant, QSizeF size);

// The orb's picture: the circle blurred, drawn at an eighth of its size with a margin of three
// sigmas on each side. Blocking: it runs on a worker.
QImage ambientOrbImage(const AmbientOrb& orb);
// How far the picture reaches past the circle on each side.
inline qreal ambientOrbMargin(const AmbientOrb& orb) { return 3 * orb.sigma; }

// The variants' numbers for QML, as the singleton `AmbientVariants`.
class AmbientVariants : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {period, movingDiameter, movingColor, movingSigma, fixedDiameter, fixedColor, fixedSigma}.
    Q_INVOKABLE QVariantMap variant(const QString& name) const;
    Q_INVOKABLE QPointF movingOrbAt(const QString& name, qreal v, qreal width, qreal height) const;
    Q_INVOKABLE QPointF fixedOrbAt(const QString& name, qreal width, qreal height) const;
};

// A blurred orb. Each picture (diameter, colour, sigma) is made once in a worker and shared by
// every item that shows it; moving the item never draws it again.
class AmbientOrbItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal diameter READ diameter WRITE setDiameter NOTIFY orbChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY orbChanged)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY orbChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    explicit AmbientOrbItem(QQuickItem* parent = nullptr);

    qreal diameter() const { return orb_.diameter; }
    void setDiameter(qreal diameter);
    QColor color() const { return orb_.color; }
    void setColor(const QColor& color);
    qreal sigma() const { return orb_.sigma; }
    void setSigma(qreal sigma);
    bool ready() const { return !image_.isNull(); }
    void paint(QPainter* painter) override;

    // Pictures made so far in this process, for the diagnostics and the tests.
    static int picturesMade();

signals:
    void orbChanged();
    void readyChanged();

protected:
    void componentComplete() override;

private:
    void request();
    AmbientOrb orb_;
    QImage image_;
    quint64 generation_ = 0;
};

} // namespace kestro
