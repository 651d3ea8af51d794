#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// A Gaussian blur of `sigma` pixels, from three box blurs; the edges repeat their pixels.
// Blocking: run it off the UI thread.
QImage gaussianBlurred(const QImage& image, double sigma);

// Reads the image file at a width that keeps a blur of `sigma` (in pixels of a `boxWidth` wide
// view) cheap, and blurs it there; drawn enlarged, it looks like the full-size blur. A null
// image when the file does not decode. Blocking.
QImage blurredStill(const QString& file, double boxWidth, double sigma);

// A blurred, slightly enlarged copy of an image reference with the cover fit, made once per
// reference and strength on a worker (never per frame, as an effect would) and then only
// drawn. Nothing shows until it is ready or when the reference does not load.
class BlurredImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    explicit BlurredImage(QQuickItem* parent = nullptr);

    const QString& path() const { return path_; }
    void setPath(const QString& path);
    qreal sigma() const { return sigma_; }
    void setSigma(qreal sigma);
    bool ready() const { return !blurred_.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void sigmaChanged();
    void readyChanged();

protected:
    void componentComplete() override;

private:
    void restart();
    QCoro::Task<> make(QString path, double boxWidth, double sigma, quint64 generation);

    QString path_;
    qreal sigma_ = 60.0;
    QImage blurred_;
    quint64 generation_ = 0;
};

} // namespace kestro
