#pragma once

#include <QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// A Gaussian blur of `sigma` pixels, from three box blurs; the edges repeat their pixels.
// Blocking: run it off the UI thread.
QImage gaussianBlurred(const QImage& image, double sigma);

// Reads the image file at a width that keeps a blur of `sigma` (in pixels of a `boxWidth` wide
// view) cheap, never wider than `widthLimit` when one is given, and blurs it there; drawn
// enlarged, it looks like the full-size blur. A null image when the file does not decode.
// Blocking.
QImage blurredStill(const QString& file, double boxWidth, double sigma, int widthLimit = 0);

// A blurred picture shown with the cover fit, enlarged about its centre so that its soft edges
// stay outside the box. The small picture goes to the scene graph as a texture that the GPU
// stretches: painting it stretched on the CPU cost more on the UI thread than the blur itself.
// Nothing shows while there is no picture.
class BlurredCover : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    BlurredCover(double enlargement, QQuickItem* parent);

    bool ready() const { return !image_.isNull(); }

signals:
    void readyChanged();

protected:
    // Shows `image`, or nothing for a null one.
    void show(QImage image);
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    double enlargement_;
    QImage image_;
    bool textureStale_ = false;
};

// A blurred, slightly enlarged copy of an image reference with the cover fit, made once per
// reference and strength on a worker (never per frame, as an effect would) and then only
// drawn. Nothing shows until it is ready or when the reference does not load.
class BlurredImage : public BlurredCover {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
public:
    explicit BlurredImage(QQuickItem* parent = nullptr);

    const QString& path() const { return path_; }
    void setPath(const QString& path);
    qreal sigma() const { return sigma_; }
    void setSigma(qreal sigma);

signals:
    void pathChanged();
    void sigmaChanged();

protected:
    void componentComplete() override;

private:
    void restart();
    QCoro::Task<> make(QString path, double boxWidth, double sigma, quint64 generation);

    QString path_;
    qreal sigma_ = 60.0;
    quint64 generation_ = 0;
};

} // namespace kestro
