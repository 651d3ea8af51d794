/*
 * Holds the numbers of the page background's variants, works out where their two orbs lie, and
 * draws the blurred orbs. AmbientVariants looks a variant up by name on each call, while
 * AmbientOrbItem shows a picture: a changed orb leads to request(), which finds or starts the
 * shared picture, and a coroutine stores the finished image in the item. The picture table and its
 * counter are statics without a lock, so request() must stay on the UI thread; the drawing runs on
 * a worker.
 */
#include "presentation/widgets/ambient/ambient_background.h"

#include <QHash>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "presentation/widgets/media/blurred_image.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

// The pictures are drawn small and scaled up: a blur this wide hides the steps.
constexpr qreal kAmbientOrbScale = 8;

QColor ambientWithOpacity(QRgb rgb, qreal opacity) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

// HexArgb keeps the opacity in the key; without it, two orbs differing only in alpha would share a
// picture. The moving orb of "tagged" gives 300|#333b82f6|80.
QString ambientOrbKey(const AmbientOrb& orb) {
    return QStringLiteral("%1|%2|%3")
        .arg(orb.diameter)
        .arg(orb.color.name(QColor::HexArgb))
        .arg(orb.sigma);
}

// The pictures by key, on the UI thread; each is made once.
QHash<QString, SharedFuture<QImage>>& ambientOrbPictures() {
    static QHash<QString, SharedFuture<QImage>> pictures;
    return pictures;
}

int& ambientOrbPicturesMade() {
    static int made = 0;
    return made;
}

// The orb is taken and captured by value, so the worker never touches the item, which may change
// or be destroyed meanwhile.
QCoro::Task<QImage> makeAmbientOrbPicture(AmbientOrb orb) {
    QCoro::Task<QImage> drawing =
        runOn(threadPool(QStringLiteral("AmbientOrb"), 1), [orb] { return ambientOrbImage(orb); });
    co_return co_await std::move(drawing);
}

} // namespace

std::optional<AmbientVariant> ambientVariantNamed(const QString& name) {
    AmbientVariant v;
    // These two share their period and geometry and differ only in colours.
    if (name == u"tagged" || name == u"favorites") {
        const bool tagged = name == u"tagged";
        v.periodMs = 25'000;
        v.moving = {300, ambientWithOpacity(tagged ? 0xFF3B82F6 : 0xFFF44336, 0.20), 80};
        v.fixed = {280, ambientWithOpacity(tagged ? 0xFF8B5CF6 : 0xFFE91E63, 0.12), 100};
        v.b1 = -60, v.k1 = 50, v.b2 = -80, v.k2 = 60;
        v.fixedSide = -40, v.fixedFromLeft = true, v.fixedBottom = -80;
        return v;
    }
    if (name == u"playlists") {
        v.periodMs = 28'000;
        v.moving = {320, ambientWithOpacity(0xFF3B82F6, 0.22), 80};
        v.fixed = {280, ambientWithOpacity(0xFF60A5FA, 0.15), 100};
        v.movesFromLeft = true;
        v.b1 = -70, v.k1 = 50, v.b2 = -80, v.k2 = 70;
        v.fixedSide = -60, v.fixedFromLeft = false, v.fixedBottom = -60;
        return v;
    }
    if (name == u"history") {
        v.periodMs = 30'000;
        v.moving = {350, ambientWithOpacity(0xFF3B82F6, 0.25), 80};
        v.fixed = {300, ambientWithOpacity(0xFF60A5FA, 0.15), 100};
        v.b1 = -80, v.k1 = 60, v.b2 = -100, v.k2 = 80;
        v.fixedSide = -50, v.fixedFromLeft = true, v.fixedBottom = -100;
        return v;
    }
    return std::nullopt;
}

QPointF ambientMovingOrbAt(const AmbientVariant& variant, qreal v, QSizeF size) {
    // For "tagged", v = 0 and v = 1 both give d = 1 and the offsets -110 and -110; v = 0.5 gives d
    // = 0 and -60 and -50. Equal ends are what let the animation loop without a jump.
    const qreal d = std::abs(2 * v - 1);
    const qreal first = variant.b1 - variant.k1 * d;
    const qreal second = variant.b2 + variant.k2 * (0.5 - d);
    if (variant.movesFromLeft)
        return {second, first}; // left, top
    // top, right
    return {size.width() - variant.moving.diameter - second, first};
}

QPointF ambientFixedOrbAt(const AmbientVariant& variant, QSizeF size) {
    const qreal diameter = variant.fixed.diameter;
    const qreal x = variant.fixedFromLeft ? variant.fixedSide
                                          : size.width() - diameter - variant.fixedSide;
    // A negative offset pushes the orb past the edge: for "history" on a page 800 high, y is 800 -
    // 300 + 100 = 600, so the circle ends 100 below the page.
    return {x, size.height() - diameter - variant.fixedBottom};
}

QImage ambientOrbImage(const AmbientOrb& orb) {
    const qreal margin = ambientOrbMargin(orb);
    // A diameter of 300 with sigma 80 has a margin of 240, so 780 / 8 = 97.5 is rounded up to 98
    // pixels. The minimum of 1 avoids a null image for an empty orb.
    const int side = std::max(1, int(std::ceil((orb.diameter + 2 * margin) / kAmbientOrbScale)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would otherwise show around the circle.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the blur reads the image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(orb.color);
        const qreal radius = orb.diameter / 2 / kAmbientOrbScale;
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
    }
    // Sigma shrinks by the same factor as the circle, 80 to 10 here, so the blur looks right once
    // scaled up.
    return gaussianBlurred(image, orb.sigma / kAmbientOrbScale);
}

QVariantMap AmbientVariants::variant(const QString& name) const {
    const std::optional<AmbientVariant> v = ambientVariantNamed(name);
    // An unknown name gives an empty map, whose entries read as undefined in QML. The two position
    // methods return (0, 0) instead, which looks like a valid corner.
    if (!v)
        return {};
    return {{QStringLiteral("period"), v->periodMs},
            {QStringLiteral("movingDiameter"), v->moving.diameter},
            {QStringLiteral("movingColor"), v->moving.color},
            {QStringLiteral("movingSigma"), v->moving.sigma},
            {QStringLiteral("fixedDiameter"), v->fixed.diameter},
            {QStringLiteral("fixedColor"), v->fixed.color},
            {QStringLiteral("fixedSigma"), v->fixed.sigma}};
}

QPointF AmbientVariants::movingOrbAt(const QString& name, qreal v, qreal width,
                                     qreal height) const {
    const std::optional<AmbientVariant> variant = ambientVariantNamed(name);
    return variant ? ambientMovingOrbAt(*variant, v, QSizeF(width, height)) : QPointF();
}

QPointF AmbientVariants::fixedOrbAt(const QString& name, qreal width, qreal height) const {
    const std::optional<AmbientVariant> variant = ambientVariantNamed(name);
    return variant ? ambientFixedOrbAt(*variant, QSizeF(width, height)) : QPointF();
}

AmbientOrbItem::AmbientOrbItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void AmbientOrbItem::setDiameter(qreal diameter) {
    if (qFuzzyCompare(orb_.diameter, diameter))
        return;
    orb_.diameter = diameter;
    emit orbChanged();
    request();
}

void AmbientOrbItem::setColor(const QColor& color) {
    if (orb_.color == color)
        return;
    orb_.color = color;
    emit orbChanged();
    request();
}

void AmbientOrbItem::setSigma(qreal sigma) {
    if (qFuzzyCompare(orb_.sigma, sigma))
        return;
    orb_.sigma = sigma;
    emit orbChanged();
    request();
}

void AmbientOrbItem::componentComplete() {
    QQuickPaintedItem::componentComplete();
    // Values set in QML arrive before completion, when request() returns early. Asking once here
    // avoids drawing and keeping pictures of half-configured orbs.
    request();
}

int AmbientOrbItem::picturesMade() {
    return ambientOrbPicturesMade();
}

void AmbientOrbItem::request() {
    if (!isComponentComplete() || orb_.diameter <= 0)
        return;
    // Marks this request as the latest, so a slower picture for earlier values cannot replace a
    // newer one.
    const quint64 generation = ++generation_;
    const QString key = ambientOrbKey(orb_);
    auto found = ambientOrbPictures().find(key);
    if (found == ambientOrbPictures().end()) {
        // Counts pictures when they are started, before the worker has drawn them.
        ++ambientOrbPicturesMade();
        found = ambientOrbPictures().insert(
            key, SharedFuture<QImage>::fromTask(makeAmbientOrbPicture(orb_)));
    }
    const SharedFuture<QImage> picture = *found;
    // The values are parameters, not captures: parameters live in the coroutine frame, while
    // captures would die with the temporary lambda at the first suspension.
    spawn([](QPointer<AmbientOrbItem> item, SharedFuture<QImage> picture,
             quint64 generation) -> QCoro::Task<> {
        const QImage image = co_await picture;
        // The item may have been destroyed during the wait, which the QPointer shows, or may have
        // asked for another orb.
        if (!item || item->generation_ != generation)
            co_return;
        item->image_ = image;
        item->update();
        emit item->readyChanged();
    }(QPointer<AmbientOrbItem>(this), picture, generation),
          QStringLiteral("ambient orb"));
}

void AmbientOrbItem::paint(QPainter* painter) {
    if (image_.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the picture, margins included, over the whole item. For the circle to appear at
    // its diameter, the item must measure the diameter plus two margins, 780 for the 300 orb with
    // sigma 80.
    painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

} // namespace kestro
