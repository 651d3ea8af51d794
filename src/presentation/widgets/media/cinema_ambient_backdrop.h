#pragma once

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "presentation/widgets/media/blurred_image.h"

namespace kestro {

// How strongly the ambient backdrop blurs and dims: behind a hero image, or behind a page.
enum class CinemaAmbientIntensity { hero, page };
// "CinemaAmbientIntensity.hero"
QString toString(CinemaAmbientIntensity intensity);

// The blur sigma at screen scale: the screen's longest side × 0.075 (hero) or 0.06 (page),
// lowered by a quarter in TV layout (1920 × 1080, TV, hero: 108).
double ambientBlurSigma(QSizeF screen, CinemaAmbientIntensity intensity, bool tvLayout);
// The cross-fade between two backdrops: 240 ms in TV layout, 600 ms otherwise.
int ambientFadeMillis(bool tvLayout);
// The decode width in physical pixels: 256 × the pixel ratio, rounded.
int ambientDecodeWidth(double devicePixelRatio);

// Where a backdrop URL's image comes from: the network for "http://" or "https://" in any
// letter case; otherwise a local file, "file://" (exact case) stripped, anything else resolved
// under the thumbnail folder. None for an empty URL or a path the folder cannot resolve.
struct AmbientImageSource {
    bool network = false;
    QString location; // the URL, or the file's path
    bool operator==(const AmbientImageSource&) const = default;
};
std::optional<AmbientImageSource> ambientImageSource(const QString& url);

// Decodes `file` at most `decodeWidth` wide and blurs it with `sigma` scaled from `screenWidth`
// (108 on 1920 is about 14 on 256). A blur that strong needs far fewer pixels: the picture is
// read at the width where the blur is a few pixels (blurredStill), which costs a fraction of a
// 256-pixel decode and blur, and the scene graph stretches it smoothly. A null image when the
// file does not decode. Blocking.
QImage ambientBlurredImage(const QString& file, int decodeWidth, double sigma, double screenWidth);

// The current backdrop URL for QML: follows the app's hero backdrop value; empty for none.
class HeroBackdropWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
public:
    explicit HeroBackdropWatch(QObject* parent = nullptr);

    // Follows the hero backdrop of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}
    QString url() const { return url_; }

    // The blur and fade for a window of this size; `intensity` is "hero" or "page".
    Q_INVOKABLE qreal blurSigma(qreal width, qreal height, const QString& intensity,
                                bool tvLayout) const;
    Q_INVOKABLE int fadeMillis(bool tvLayout) const { return ambientFadeMillis(tvLayout); }

signals:
    void urlChanged();

private:
    void refresh();
    QString url_;
};

// One blurred backdrop image, drawn 1.08 times its box's cover size about its centre. The blur
// is made once per URL, decode width and strength on the "ImageBlur" pool and kept in a small
// cache, so a cross-fade back to an earlier image costs nothing. Nothing shows until it is
// ready, or when the image does not load.
class BlurredBackdrop : public BlurredCover {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // At screen scale; scaled to the decode width for the blur.
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenWidthChanged)
    Q_PROPERTY(bool network READ network NOTIFY urlChanged)
public:
    explicit BlurredBackdrop(QQuickItem* parent = nullptr);

    QString url() const { return url_; }
    void setUrl(const QString& url);
    qreal sigma() const { return sigma_; }
    void setSigma(qreal sigma);
    qreal screenWidth() const { return screenWidth_; }
    void setScreenWidth(qreal width);
    bool network() const;

signals:
    void urlChanged();
    void sigmaChanged();
    void screenWidthChanged();

protected:
    void componentComplete() override;

private:
    void restart();
    QCoro::Task<> make(AmbientImageSource source, QString key, int decodeWidth, double sigma,
                       double screenWidth, quint64 generation);

    QString url_;
    qreal sigma_ = 0;
    qreal screenWidth_ = 1920;
    quint64 generation_ = 0;
};

} // namespace kestro
