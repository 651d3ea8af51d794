/*
 * Answers QML image requests in three stages: the request is queued to the cache's thread, the
 * file's path is awaited there, and the picture is decoded on a pool. The result, an image or an
 * error text, returns through a link shared by the load and the response, which is how a load
 * learns that its response is gone. sourceFor() and requestImageResponse() must stay in step, as
 * one encodes the URL that the other decodes.
 */
#include "core/image_cache/kestro_image_provider.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "core/image_cache/kestro_image_cache_manager.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

class CachedImageResponse;

// Lets the UI thread and the decoders hand a result to a response that may be gone by then:
// the engine deletes a response it no longer needs on its own thread.
struct ResponseLink {
    // Guards `response`, which the response's destructor clears while loads may still hold the
    // link.
    QMutex mutex;
    CachedImageResponse* response = nullptr;

    void deliver(QImage image, QString error);
};

class CachedImageResponse final : public QQuickImageResponse {
public:
    CachedImageResponse() : link_(std::make_shared<ResponseLink>()) { link_->response = this; }
    ~CachedImageResponse() override {
        // Waits for a deliver() in progress; later ones find null and drop their result.
        QMutexLocker lock(&link_->mutex);
        link_->response = nullptr;
    }

    std::shared_ptr<ResponseLink> link() const { return link_; }

    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    // The engine takes a non-empty text as failure, so it must stay empty for a decoded image.
    QString errorString() const override { return error_; }

    // Sets both results before the signal, because the engine reads them in answer to it.
    void complete(QImage image, QString error) {
        image_ = std::move(image);
        error_ = std::move(error);
        emit finished();
    }

private:
    std::shared_ptr<ResponseLink> link_;
    QImage image_;
    QString error_;
};

void ResponseLink::deliver(QImage image, QString error) {
    QMutexLocker lock(&mutex);
    if (!response)
        return;
    // The lock is held until the call is posted, so the response cannot be destroyed between the
    // null test and the posting.
    CachedImageResponse* target = response;
    // Queued to the response's own thread; dropped if the response is deleted meanwhile.
    QMetaObject::invokeMethod(
        target,
        [target, image = std::move(image), error = std::move(error)]() mutable {
            target->complete(std::move(image), std::move(error));
        },
        Qt::QueuedConnection);
}

// Takes shared pointers by value, so the link and the pool survive a provider or response
// destroyed during the download. The manager is a plain pointer and must outlive the load.
QCoro::Task<> loadImage(KestroImageCacheManager* manager, QUrl url, QSize requested,
                        std::shared_ptr<ResponseLink> link, std::shared_ptr<QThreadPool> decoders) {
    QString path;
    try {
        path = co_await manager->getSingleFile(url);
    } catch (const std::exception& error) {
        link->deliver(QImage(), QString::fromUtf8(error.what()));
        co_return;
    }
    decoders->start([link, path, requested] {
        QString error;
        QImage image = KestroImageProvider::decodeAtSize(path, requested, &error);
        link->deliver(std::move(image), error);
    });
}

// The size that fits `size` into `bounds` keeping its aspect ratio; never larger than `size`.
QSize fitWithin(const QSize& size, const QSize& bounds) {
    // A bound of 0 sets no limit: 1000x1500 into 200x0 gives scale 0.2 and 200x300, while 200x200
    // gives 133x200. Both sides of `size` must be positive, as they are divisors.
    double scale = 1.0;
    if (bounds.width() > 0)
        scale = std::min(scale, double(bounds.width()) / size.width());
    if (bounds.height() > 0)
        scale = std::min(scale, double(bounds.height()) / size.height());
    if (scale >= 1.0)
        return size;
    // Keeps a thin image from vanishing: 2000x3 into 100x100 rounds to a height of 0, which is
    // raised to 1.
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

} // namespace

KestroImageProvider::KestroImageProvider(KestroImageCacheManager* manager)
    : manager_(manager), decoders_(std::make_shared<QThreadPool>()) {
    decoders_->setObjectName(QStringLiteral("Image decoders"));
    // Half the threads, within 1 to 4: 6 give 3, 16 give 4, and a single one still gives 1.
    decoders_->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

KestroImageProvider::~KestroImageProvider() = default;

QQuickImageResponse* KestroImageProvider::requestImageResponse(const QString& id,
                                                               const QSize& requestedSize) {
    auto* response = new CachedImageResponse();
    // A malformed address becomes an invalid URL, which getSingleFile() refuses, so the view gets
    // an error.
    const QUrl url(QUrl::fromPercentEncoding(id.toUtf8()), QUrl::StrictMode);
    // The cache lives on the UI thread; the engine may ask from its image reader thread.
    QObject* context = manager_ ? static_cast<QObject*>(manager_) : QCoreApplication::instance();
    QMetaObject::invokeMethod(
        context,
        [manager = manager_, url, requestedSize, link = response->link(), decoders = decoders_] {
            // Looked up inside the queued call, so a first access creates the manager on the UI
            // thread.
            KestroImageCacheManager* cache =
                manager ? manager : &KestroImageCacheManager::instance();
            spawn(loadImage(cache, url, requestedSize, link, decoders),
                  QStringLiteral("image load"));
        },
        Qt::QueuedConnection);
    return response;
}

QUrl KestroImageProvider::sourceFor(const QUrl& imageUrl) {
    // Encoding the whole URL keeps its separators inside the id: "a/b?c" becomes "a%2Fb%3Fc". The
    // two-argument arg() fills both places in one pass, so these percent signs are not taken for
    // place markers.
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(kProviderId, QString::fromLatin1(QUrl::toPercentEncoding(
                                          imageUrl.toString(QUrl::FullyEncoded)))));
}

void KestroImageProvider::install(QQmlEngine& engine) {
    engine.addImageProvider(kProviderId, new KestroImageProvider());
}

QImage KestroImageProvider::decodeAtSize(const QString& path, const QSize& requested,
                                         QString* error) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // If the format cannot tell its size, the image is decoded unscaled. The emptiness test also
    // keeps zero divisors from fitWithin().
    if (size.isValid() && !size.isEmpty() && requested.isValid()) {
        // The file's size is before its orientation is applied; the request is after.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // The flag is also set for 270 degrees. A 4000x3000 file turned for a 300x400 request is
        // fitted into 400x300, and the rotation then makes it 300x400.
        const QSize target = fitWithin(size, turned ? requested.transposed() : requested);
        if (target != size)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = QStringLiteral("the image cannot be decoded: %1").arg(reader.errorString());
    return image;
}

} // namespace kestro
