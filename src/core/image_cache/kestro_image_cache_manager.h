#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/image_cache/cache_info_repository.h"
#include "toolkit/async/shared_future.h"

class QNetworkReply;

namespace kestro {

// The shared network-image cache of posters, backdrops, stills and network thumbnails. The
// files stay on disk between runs; an index records each file's URL and last use. Objects
// untouched for 30 days, and all but the 200 most recently used, are evicted. At most ten
// downloads run at once; the rest wait in order. Call on the UI thread.
class KestroImageCacheManager : public QObject {
    Q_OBJECT
public:
    inline static const QString kCacheKey = QStringLiteral("kestroImageCache");
    inline static const QString kIndexFileName = QStringLiteral("kestroImageCache.db");
    static constexpr std::chrono::seconds kStalePeriod{2'592'000};
    static constexpr int kCapacity = 200;
    static constexpr int kMaxConcurrentDownloads = 10;
    // Larger bodies are refused: no poster comes near it, and the whole body is held in
    // memory until it is checked and written.
    static constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;
    // A download that receives nothing for this long fails.
    static constexpr std::chrono::milliseconds kTransferTimeout{30'000};

    struct Config {
        // Answers the folder of the cached files; the manager creates it when it starts.
        std::function<QCoro::Task<QString>()> fileDirectory;
        std::shared_ptr<CacheInfoRepository> repository;
    };
    // Files in AppStorage's cache root under "kestroImageCache", the index
    // "kestroImageCache.db" in the platform cache directory, located at the first call.
    static Config platformConfig();

    // The process's manager, created on first access.
    static KestroImageCacheManager& instance();

    explicit KestroImageCacheManager(Config config = platformConfig(), QObject* parent = nullptr);
    // Aborts running downloads and fails every call still waiting.
    ~KestroImageCacheManager() override;

    // The path of the cached file of an http(s) URL, downloaded first when the cache has none
    // (or only a stale one). Concurrent calls for one URL share one download. Fails with
    // ImageCacheError for a refused URL, an HTTP failure, an oversized body or bytes that are
    // not an image; nothing is stored then.
    QCoro::Task<QString> getSingleFile(QUrl url);

    // A URL's key in the index and its file's name in the folder: a hash of the URL, so
    // neither holds the URL (nor a token in its query) itself.
    static QString keyFor(const QUrl& url);

private:
    struct Download;

    SharedFuture<QString> download(const QUrl& url, const QString& key, const QString& folder);
    void startQueued();
    void start(const std::shared_ptr<Download>& job);
    void finish(const std::shared_ptr<Download>& job, QNetworkReply* reply);
    QCoro::Task<> store(std::shared_ptr<Download> job, QByteArray body);
    // Completes the job with its path, or fails it with `error`.
    void settle(const std::shared_ptr<Download>& job, std::exception_ptr error);
    void scheduleEviction();
    QCoro::Task<> evict();

    SharedFuture<QString> folder_;
    std::shared_ptr<CacheInfoRepository> repository_;
    std::optional<SharedFuture<void>> opened_;
    QNetworkAccessManager network_;
    QThreadPool files_;

    std::deque<std::shared_ptr<Download>> queue_;
    QHash<QString, std::shared_ptr<Download>> downloads_; // by key, queued or running
    int running_ = 0;
    bool evicting_ = false;
    bool evictAgain_ = false;
};

} // namespace kestro
