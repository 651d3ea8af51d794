/*
 * Blurs the picture behind a page on a worker and shows it, keeping recent results for reuse. The
 * watch passes the provider's URL on to QML; the backdrop item restarts when its URL, blur
 * strength or screen width changes. A restart clears the picture, looks in the cache and, on a
 * miss, spawns a coroutine that fetches, blurs, stores and shows. A generation number raised by
 * each restart lets a late coroutine see that its result is no longer wanted.
 */
#include "presentation/widgets/media/cinema_ambient_backdrop.h"

#include <QPointer>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include "core/image_cache/kestro_image_cache_manager.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/media/blurred_image.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

constexpr double kBackdropEnlargement = 1.08;
constexpr std::size_t kCachedImages = 8;

// The blurs made lately, newest first; read and written on the UI thread only.
std::list<std::pair<QString, QImage>>& blurCache() {
    static std::list<std::pair<QString, QImage>> cache;
    return cache;
}

std::optional<QImage> cachedBlur(const QString& key) {
    auto& cache = blurCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == key) {
            // A hit moves to the front without copying the entry, so the list stays in order of
            // use and the back holds the one unused for longest.
            cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    return std::nullopt;
}

void keepBlur(const QString& key, const QImage& image) {
    auto& cache = blurCache();
    cache.emplace_front(key, image);
    while (cache.size() > kCachedImages)
        cache.pop_back();
}

} // namespace

QString toString(CinemaAmbientIntensity intensity) {
    return intensity == CinemaAmbientIntensity::hero ? QStringLiteral("CinemaAmbientIntensity.hero")
                                                     : QStringLiteral("CinemaAmbientIntensity.page");
}

double ambientBlurSigma(QSizeF screen, CinemaAmbientIntensity intensity, bool tvLayout) {
    const double longest = std::max(screen.width(), screen.height());
    const double factor = intensity == CinemaAmbientIntensity::hero ? 0.075 : 0.06;
    // A 1920 by 1080 screen gives 1920 * 0.075 = 144 for the hero, and 108 in the TV layout.
    return longest * factor * (tvLayout ? 0.75 : 1.0);
}

int ambientFadeMillis(bool tvLayout) {
    return tvLayout ? 240 : 600;
}

int ambientDecodeWidth(double devicePixelRatio) {
    // A ratio of 1.5 gives 384. Zero or a negative ratio gives 0, which blurredStill takes as no
    // limit.
    return static_cast<int>(std::lround(std::max(devicePixelRatio, 0.0) * 256.0));
}

std::optional<AmbientImageSource> ambientImageSource(const QString& url) {
    if (url.isEmpty())
        return std::nullopt;
    // Remote addresses and the file scheme must be tested first, since whatever is left is
    // resolved as a thumbnail path.
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return AmbientImageSource{true, url};
    static const QLatin1String fileScheme("file://");
    if (url.startsWith(fileScheme))
        return AmbientImageSource{false, url.mid(fileScheme.size())};
    try {
        return AmbientImageSource{false, ThumbnailPathHelper::toAbsolutePathSync(url)};
    } catch (...) {
        return std::nullopt;
    }
}

QImage ambientBlurredImage(const QString& file, int decodeWidth, double sigma, double screenWidth) {
    // The floor of 1 matters because blurredStill returns a null image for a box width of zero.
    return blurredStill(file, std::max(screenWidth, 1.0), sigma, decodeWidth);
}

HeroBackdropWatch::HeroBackdropWatch(QObject* parent) : QObject(parent) {}

void HeroBackdropWatch::classBegin() {
    auto& notifier = registryOf(this).read(heroBackdropUrlProvider);
    connect(&notifier, &NotifierBase::changed, this, &HeroBackdropWatch::refresh);
    // Picks up a URL set before this object connected, which the changed signal would not report
    // again.
    refresh();
}

void HeroBackdropWatch::refresh() {
    const QString url = registryOf(this).read(heroBackdropUrlProvider).state().value_or(QString());
    if (url == url_)
        return;
    url_ = url;
    emit urlChanged();
}

qreal HeroBackdropWatch::blurSigma(qreal width, qreal height, const QString& intensity,
                                   bool tvLayout) const {
    // Any text other than "page" counts as the hero.
    return ambientBlurSigma(QSizeF(width, height),
                            intensity == u"page" ? CinemaAmbientIntensity::page
                                                 : CinemaAmbientIntensity::hero,
                            tvLayout);
}

BlurredBackdrop::BlurredBackdrop(QQuickItem* parent)
    : BlurredCover(kBackdropEnlargement, parent) {}

void BlurredBackdrop::setUrl(const QString& url) {
    if (url == url_)
        return;
    url_ = url;
    emit urlChanged();
    restart();
}

void BlurredBackdrop::setSigma(qreal sigma) {
    if (qFuzzyCompare(sigma, sigma_))
        return;
    sigma_ = sigma;
    emit sigmaChanged();
    restart();
}

void BlurredBackdrop::setScreenWidth(qreal width) {
    if (qFuzzyCompare(width, screenWidth_))
        return;
    screenWidth_ = width;
    emit screenWidthChanged();
    restart();
}

bool BlurredBackdrop::network() const {
    const auto source = ambientImageSource(url_);
    return source && source->network;
}

void BlurredBackdrop::componentComplete() {
    BlurredCover::componentComplete();
    restart();
}

void BlurredBackdrop::restart() {
    // Properties set while QML still builds the item start no work; componentComplete then
    // restarts once with all of them in place.
    if (!isComponentComplete())
        return;
    // Raised before the early returns, so a running job goes stale even when this restart finds no
    // source or hits the cache.
    ++generation_;
    show({});
    const std::optional<AmbientImageSource> source = ambientImageSource(url_);
    if (!source)
        return;
    const int decodeWidth = ambientDecodeWidth(window() ? window()->effectiveDevicePixelRatio() : 1.0);
    // The key holds each input of the blur. Rounding lets sigmas of 115.199 and 115.201 share the
    // entry for 115.20.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(decodeWidth)
                            .arg(sigma_, 0, 'f', 2)
                            .arg(screenWidth_, 0, 'f', 0)
                            .arg(url_);
    if (std::optional<QImage> cached = cachedBlur(key)) {
        show(std::move(*cached));
        return;
    }
    spawn(make(*source, key, decodeWidth, sigma_, screenWidth_, generation_),
          QStringLiteral("BlurredBackdrop"));
}

// The arguments are taken by value because the coroutine runs on after restart has returned and
// the item's own fields may change meanwhile.
QCoro::Task<> BlurredBackdrop::make(AmbientImageSource source, QString key, int decodeWidth,
                                    double sigma, double screenWidth, quint64 generation) {
    // Turns null if the item is destroyed during a wait. It must be tested before generation_,
    // which is a member of that item.
    QPointer<BlurredBackdrop> alive(this);
    QString file = source.location;
    if (source.network) {
        try {
            QCoro::Task<QString> fetching =
                KestroImageCacheManager::instance().getSingleFile(QUrl(source.location));
            file = co_await std::move(fetching);
        } catch (...) {
            co_return; // a failed load shows nothing: the base and dimming stay
        }
        // Leaves before the costly blur when the item has gone or moved on during the fetch.
        if (!alive || generation != generation_)
            co_return;
    }
    QCoro::Task<QImage> blurring =
        runOn(threadPool(QStringLiteral("ImageBlur"), 2), [file, decodeWidth, sigma, screenWidth] {
            // Works on copies alone, as the item may change or be destroyed while the pool thread
            // runs.
            return ambientBlurredImage(file, decodeWidth, sigma, screenWidth);
        });
    QImage blurred = co_await std::move(blurring);
    // A failed decode is not cached, so a later restart with the same key tries again.
    if (blurred.isNull())
        co_return;
    // Stored before the check for staleness, so a blur finished too late to be shown still serves
    // a return to that picture.
    keepBlur(key, blurred);
    if (!alive || generation != generation_)
        co_return;
    show(std::move(blurred));
}

} // namespace kestro
