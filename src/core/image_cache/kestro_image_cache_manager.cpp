/*
 * Serves network images from disk, fetching missing or stale ones over HTTP and recording them in
 * an index. A lookup awaits the folder and the index, then answers an existing file or joins a
 * download keyed by the URL's hash. A job passes from the queue to a network reply, then to a file
 * write and an index row, and only then are its waiters answered. The queue, table and counters
 * have no lock and rely on single-threaded use, while file work runs on pools. Coroutines check a
 * guarded pointer before touching members after an await, as the manager may be gone.
 */
#include "core/image_cache/kestro_image_cache_manager.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <filesystem>
#include <optional>

#include "core/image_cache/image_cache_worker.h"
#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

const QString kKestroImageCacheManagerTag = QStringLiteral("ImageCache");

qint64 nowMicros() {
    return Clock::instance().now().microsSinceEpoch;
}

// The index keeps touch times in microseconds: 2,592,000 seconds become 2,592,000,000,000, which
// needs a 64-bit type.
constexpr qint64 kStaleMicros =
    std::chrono::duration_cast<std::chrono::microseconds>(KestroImageCacheManager::kStalePeriod)
        .count();

// The index names files by their key's hash; anything else there is not ours to touch.
bool isCacheFileName(const QString& name) {
    // A SHA-256 digest is 32 bytes, so keyFor() yields 64 hex digits, lowercase as toHex() writes
    // them. Slashes and dots cannot match, so a row's path cannot climb out of the folder.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(name).hasMatch();
}

// Packs the failure without throwing it, for the callbacks and the destructor, which hand it to
// promises.
std::exception_ptr cacheError(const QString& message) {
    return std::make_exception_ptr(ImageCacheError(message));
}

// The body length the answer announced, when it announced one.
std::optional<qint64> announcedLength(const QNetworkReply& reply) {
    // A missing header leaves this false, so it is not mistaken for an announced length of 0.
    bool known = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known ? std::optional(length) : std::nullopt;
}

// The length a plain answer announced for the body Qt hands over. A compressed answer announces
// the length of its encoded bytes, which Qt has already decoded, so it gives none.
std::optional<qint64> announcedPlainLength(const QNetworkReply& reply) {
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!coding.isEmpty() && coding != "identity")
        return std::nullopt;
    return announcedLength(reply);
}

// Creates the folder of the cached files, closed to other users.
QCoro::Task<QString> prepareFolder(std::function<QCoro::Task<QString>()> fileDirectory) {
    // The callable came in by value, so the coroutine's frame keeps it alive across this await.
    const QString folder = co_await fileDirectory();
    auto make = [folder] {
        namespace fs = std::filesystem;
        const fs::path path(QFile::encodeName(folder).toStdString());
        std::error_code ec;
        // An existing folder is not an error here, so its permissions are set again at each start.
        fs::create_directories(path, ec);
        if (!ec)
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
        // One check covers both steps: `ec` holds the creation error if the permissions were
        // skipped, otherwise their own result.
        if (ec) {
            throw ImageCacheError(QStringLiteral("cannot create the image cache folder %1: %2")
                                      .arg(folder, QString::fromStdString(ec.message())));
        }
        return folder;
    };
    auto task = runOn(imageCacheFiles(), std::move(make));
    co_return co_await std::move(task);
}

// Checks that the bytes are an image and writes them under a temporary name that is renamed
// into place, so no partial file is ever served.
qint64 writeImageFile(const QString& path, const QByteArray& body) {
    // The check comes before the file is opened, so refused bytes leave a file already at this
    // path as it was.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    if (!QImageReader(&buffer).canRead())
        throw ImageCacheError(QStringLiteral("the downloaded bytes are not an image"));
    QSaveFile file(path);
    // The tests run in order, so commit() is reached only once the whole body was accepted.
    // Without a commit, QSaveFile discards its temporary file and the old one stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        throw ImageCacheError(
            QStringLiteral("cannot write the cached image: %1").arg(file.errorString()));
    }
    return body.size();
}

} // namespace

// One download, shared by the table, the queue, the reply's slots and store(). Callers for the
// same key wait on futures of its one promise.
struct KestroImageCacheManager::Download {
    QUrl url;
    QString key;
    QString path;
    SharedFuture<QString>::Promise promise;
    // Null before start() and after finish(), so the destructor aborts only requests in flight.
    QPointer<QNetworkReply> reply;
    QByteArray body;
    // Set before abort(), which itself ends in finish(); otherwise the refusal would be reported
    // as a plain network error.
    bool oversized = false;
};

KestroImageCacheManager::Config KestroImageCacheManager::platformConfig() {
    Config config;
    config.fileDirectory = []() -> QCoro::Task<QString> {
        const QString root = co_await AppStorage::cacheRoot();
        co_return QDir(root).filePath(kCacheKey);
    };
    config.repository = std::make_shared<LazyPathCacheInfoRepository>(
        []() -> QCoro::Task<QString> {
            co_return QDir(AppStorage::platformCacheDirectory()).filePath(kIndexFileName);
        },
        [](const QString& path) { return std::make_shared<SqliteCacheInfoRepository>(path); });
    return config;
}

KestroImageCacheManager& KestroImageCacheManager::instance() {
    // Lives as long as the process: its network client must not outlive the application.
    static auto* manager = new KestroImageCacheManager();
    return *manager;
}

// Folder preparation starts at once, and lookups and evictions share its one outcome, failure
// included. The index is opened later, by the first lookup that gets that far.
KestroImageCacheManager::KestroImageCacheManager(Config config, QObject* parent)
    : QObject(parent),
      folder_(SharedFuture<QString>::fromTask(prepareFolder(config.fileDirectory))),
      repository_(std::move(config.repository)) {
    // The pool's destructor waits for its work, so a write already running when the manager is
    // destroyed still ends.
    files_.setObjectName(QStringLiteral("Image cache files"));
    files_.setMaxThreadCount(2);
}

KestroImageCacheManager::~KestroImageCacheManager() {
    const auto closed = cacheError(QStringLiteral("the image cache was closed"));
    // The table also holds jobs that are queued or being written, so their waiters are failed too.
    for (const auto& job : std::as_const(downloads_)) {
        if (job->reply) {
            // Disconnect before aborting: abort() emits finished(), and finish() would erase
            // entries from the table being walked here and start queued jobs.
            disconnect(job->reply, nullptr, this, nullptr);
            job->reply->abort();
        }
        job->promise.fail(closed);
    }
}

// Hashes the whole encoded URL, query included, so two URLs that differ only in a query value get
// separate files. Changing the form hashed here would turn existing entries into misses.
QString KestroImageCacheManager::keyFor(const QUrl& url) {
    return QString::fromLatin1(QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

QCoro::Task<QString> KestroImageCacheManager::getSingleFile(QUrl url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw ImageCacheError(QStringLiteral("only http and https images are cached"));
    }
    const QString key = keyFor(url);
    // Members needed after an await are copied to locals, because the coroutine may resume when
    // the manager no longer exists.
    QPointer<KestroImageCacheManager> alive(this);
    const SharedFuture<QString> folderReady = folder_;
    const QString folder = co_await folderReady;
    if (!alive)
        throw ImageCacheError(QStringLiteral("the image cache was closed"));

    // No await stands between the test and the assignment, so concurrent lookups share one
    // opening.
    if (!opened_)
        opened_ = SharedFuture<void>::fromTask(repository_->open());
    const SharedFuture<void> opening = *opened_;
    const std::shared_ptr<CacheInfoRepository> repository = repository_;
    co_await opening;
    const std::optional<CacheObject> existing = co_await repository->get(key);
    if (!alive)
        throw ImageCacheError(QStringLiteral("the image cache was closed"));

    const qint64 now = nowMicros();
    // A row touched 29 days ago is fresh, one touched 31 days ago is not, and exactly 30 days
    // still counts. A stale row or a missing file falls through to a new download under the same
    // key.
    if (existing && existing->touchedMicros >= now - kStaleMicros &&
        isCacheFileName(existing->relativePath)) {
        const QString path = QDir(folder).filePath(existing->relativePath);
        if (QFileInfo::exists(path)) {
            // A hit renews the touch time, which both the stale limit and the most-recently-used
            // order depend on.
            CacheObject touched = *existing;
            touched.touchedMicros = now;
            // The answer need not wait for the index; its worker keeps the order of writes.
            spawn(repository->updateOrInsert(touched), QStringLiteral("image cache touch"));
            co_return path;
        }
    }
    // No member is used after this await, so no further check of `alive` is needed.
    const SharedFuture<QString> fetched = download(url, key, folder);
    co_return co_await fetched;
}

// Joins the key's download or creates it. Lookup and insertion have no await between them, which
// keeps it to one download per key. The entry stays until settle(), so a caller arriving while the
// file is being written joins as well.
SharedFuture<QString> KestroImageCacheManager::download(const QUrl& url, const QString& key,
                                                        const QString& folder) {
    if (const auto found = downloads_.constFind(key); found != downloads_.constEnd())
        return (*found)->promise.future();
    auto job = std::make_shared<Download>();
    job->url = url;
    job->key = key;
    job->path = QDir(folder).filePath(key);
    downloads_.insert(key, job);
    queue_.push_back(job);
    startQueued();
    return job->promise.future();
}

// Runs when a job is added and when one ends its transfer. With 9 running and 3 waiting it starts
// one and leaves two in order.
void KestroImageCacheManager::startQueued() {
    while (running_ < kMaxConcurrentDownloads && !queue_.empty()) {
        const std::shared_ptr<Download> job = queue_.front();
        queue_.pop_front();
        start(job);
    }
}

void KestroImageCacheManager::start(const std::shared_ptr<Download>& job) {
    ++running_;
    QNetworkRequest request(job->url);
    // The setter takes milliseconds, the unit of kTransferTimeout, so the count passes unchanged.
    request.setTransferTimeout(int(kTransferTimeout.count()));
    QNetworkReply* reply = network_.get(request);
    job->reply = reply;
    // Refuses by the announced length before the body is collected. The limit is 33,554,432 bytes,
    // and a body of exactly that size is accepted.
    connect(reply, &QNetworkReply::metaDataChanged, this, [job, reply] {
        const std::optional<qint64> announced = announcedLength(*reply);
        if (announced && *announced > kMaxImageBytes && !job->oversized) {
            job->oversized = true;
            reply->abort();
        }
    });
    // An answer may announce no length or a wrong one, so the bytes received are counted as well.
    connect(reply, &QNetworkReply::readyRead, this, [job, reply] {
        if (job->oversized)
            return;
        job->body += reply->readAll();
        if (job->body.size() > kMaxImageBytes) {
            job->oversized = true;
            job->body.clear();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply] { finish(job, reply); });
}

// Ends the transfer, whether it succeeded, failed or was aborted, and frees its slot before the
// file is written. New transfers can therefore start while earlier bodies wait for the disk.
void KestroImageCacheManager::finish(const std::shared_ptr<Download>& job, QNetworkReply* reply) {
    // This runs inside the reply's own signal, so the reply must not be deleted directly.
    reply->deleteLater();
    job->reply = nullptr;
    --running_;
    std::exception_ptr error;
    // Without an HTTP answer the attribute is empty and this is 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested first, because the abort also leaves a network error on the reply.
    if (job->oversized) {
        error = cacheError(QStringLiteral("the image is larger than %1 bytes").arg(kMaxImageBytes));
    } else if (reply->error() != QNetworkReply::NoError) {
        // The reply's own text names the URL, which may carry a token: give the codes only.
        error = cacheError(QStringLiteral("the image download failed (network error %1, HTTP "
                                          "status %2)")
                               .arg(int(reply->error()))
                               .arg(status));
    } else if (status < 200 || status > 299) {
        error =
            cacheError(QStringLiteral("the image download failed (HTTP status %1)").arg(status));
    } else {
        // Bytes may have arrived since the last readyRead, so the limit is tested again. A plain
        // answer that announced 5,000 bytes and gave 3,000 fails; one without a usable length
        // skips that test.
        job->body += reply->readAll();
        if (job->body.size() > kMaxImageBytes) {
            error =
                cacheError(QStringLiteral("the image is larger than %1 bytes").arg(kMaxImageBytes));
        } else if (const std::optional<qint64> announced = announcedPlainLength(*reply);
                   announced && job->body.size() < *announced) {
            // Qt has finished a cut answer without an error once it resent the request on a
            // connection the server had closed, and the image's header alone passes the check.
            error = cacheError(QStringLiteral("the image download failed (network error: the "
                                              "answer ended after %1 of %2 bytes)")
                                   .arg(job->body.size())
                                   .arg(*announced));
        }
    }
    startQueued();
    if (error) {
        settle(job, error);
        return;
    }
    // The table and the reply's slots still hold the job, so moving the bytes out keeps it from
    // pinning them in memory.
    QByteArray body = std::move(job->body);
    job->body = QByteArray();
    spawn(store(job, std::move(body)), QStringLiteral("image cache store"));
}

// Writes the file, then the row, then answers the waiters, so a new row appears only once its file
// is in place.
QCoro::Task<> KestroImageCacheManager::store(std::shared_ptr<Download> job, QByteArray body) {
    QPointer<KestroImageCacheManager> alive(this);
    try {
        auto write = [path = job->path, body] { return writeImageFile(path, body); };
        auto written = runOn(files_, std::move(write));
        const qint64 length = co_await std::move(written);
        if (!alive)
            co_return;
        // The key is also the file's relative name, matching the path set in download().
        const CacheObject object{std::nullopt, job->key, job->key, length, nowMicros()};
        const std::shared_ptr<CacheInfoRepository> repository = repository_;
        co_await repository->updateOrInsert(object);
        if (!alive)
            co_return;
        // Leaves the table before eviction is requested, since evict() skips keys still in it.
        settle(job, nullptr);
        scheduleEviction();
    } catch (...) {
        if (alive)
            settle(job, std::current_exception());
    }
}

void KestroImageCacheManager::settle(const std::shared_ptr<Download>& job,
                                     std::exception_ptr error) {
    // The entry goes before the promise is answered, so a waiter that asks again at once does not
    // join a finished job. The comparison keeps a job from removing another one's entry.
    if (const auto found = downloads_.constFind(job->key);
        found != downloads_.constEnd() && *found == job) {
        downloads_.erase(found);
    }
    if (error)
        job->promise.fail(error);
    else
        job->promise.complete(job->path);
}

// Keeps to one eviction at a time. Three files stored during a round set the flag three times but
// cost one further round.
void KestroImageCacheManager::scheduleEviction() {
    if (evicting_) {
        evictAgain_ = true;
        return;
    }
    evicting_ = true;
    spawn(evict(), QStringLiteral("image cache eviction"));
}

QCoro::Task<> KestroImageCacheManager::evict() {
    QPointer<KestroImageCacheManager> alive(this);
    const std::shared_ptr<CacheInfoRepository> repository = repository_;
    const SharedFuture<QString> folderReady = folder_;
    try {
        const QString folder = co_await folderReady;
        do {
            if (!alive)
                co_return;
            // Cleared before the queries, so a file stored while they run leads to another round.
            evictAgain_ = false;
            const std::vector<CacheObject> old = co_await repository->getOldObjects(kStalePeriod);
            const std::vector<CacheObject> over =
                co_await repository->getObjectsOverCapacity(kCapacity);
            if (!alive)
                co_return;
            QList<qint64> ids;
            QStringList paths;
            // A row can be both stale and over capacity; the test on `ids` keeps it from being
            // listed twice.
            for (const auto* objects : {&old, &over}) {
                for (const CacheObject& object : *objects) {
                    // A download of that URL is about to replace the row.
                    if (!object.id || ids.contains(*object.id) || downloads_.contains(object.key))
                        continue;
                    ids.append(*object.id);
                    if (isCacheFileName(object.relativePath))
                        paths.append(QDir(folder).filePath(object.relativePath));
                }
            }
            // In a do-while loop this jumps to the condition, so a request made during the queries
            // still gets its round.
            if (ids.isEmpty())
                continue;
            // Files first: a row whose file is gone only means a new download.
            auto removeFiles = [paths] {
                for (const QString& path : paths)
                    QFile::remove(path);
            };
            auto removed = runOn(files_, std::move(removeFiles));
            co_await std::move(removed);
            co_await repository->removeAll(ids);
        } while (alive && evictAgain_);
    } catch (const std::exception& error) {
        fileLog().warning(kKestroImageCacheManagerTag,
                          QStringLiteral("Evicting cached images failed"),
                          QString::fromUtf8(error.what()));
    }
    // Reached after a failure too, so the next stored file can start a new eviction.
    if (alive)
        evicting_ = false;
}

} // namespace kestro
