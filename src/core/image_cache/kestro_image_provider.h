#pragma once

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <memory>

class QQmlEngine;

namespace kestro {

class KestroImageCacheManager;

// Network images for QML through the image cache: "image://kestroimage/" followed by the
// percent-encoded image URL. The file comes from the cache (downloaded when missing) and is
// decoded on a worker pool at the size the view asks for, never on the UI thread. A failed
// download or an undecodable file answers an error, so the Image's status becomes Error.
class KestroImageProvider : public QQuickAsyncImageProvider {
public:
    inline static const QString kProviderId = QStringLiteral("kestroimage");

    // `manager` must outlive the provider; none means the process's manager, looked up on
    // the UI thread when a request arrives.
    explicit KestroImageProvider(KestroImageCacheManager* manager = nullptr);
    ~KestroImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

    // The Image source that shows `imageUrl` through the provider.
    static QUrl sourceFor(const QUrl& imageUrl);
    // Registers a provider over the process's manager with the engine, which owns it.
    static void install(QQmlEngine& engine);

    // Reads the image file scaled down to fit `requested` (a zero or negative dimension
    // follows the other one, keeping the aspect ratio; an invalid size keeps the file's
    // size). Answers a null image and sets `error` when the file cannot be decoded.
    static QImage decodeAtSize(const QString& path, const QSize& requested, QString* error);

private:
    KestroImageCacheManager* manager_;
    std::shared_ptr<QThreadPool> decoders_; // shared with loads still waiting for their file
};

} // namespace kestro
