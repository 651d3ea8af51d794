/*
 * Keeps one cache folder of thumbnails and publishes its size in bytes as state. Construction
 * starts a task that waits for an optional earlier one, has a pool thread move or create the
 * folder, stores its path and measures it. Measuring and clearing do nothing until that path is
 * set. File work gets its own copy of the path, and each coroutine checks a shared alive flag
 * before it touches members again after file work.
 */
#include "domain/thumbnail/network_thumbnail_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/logging/debug_console.h"
#include "core/storage/app_storage.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kNetworkFolder = QStringLiteral("network_thumbnails");
const QString kLegacyNetworkFolder = QStringLiteral("emby_thumbnails");

QThreadPool& networkCachePool() {
    return threadPool(QStringLiteral("Thumbnails"), 2);
}

// Regular files only: links and folders are neither counted nor deleted.
QFileInfoList cachedFiles(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
}

// The folder under the root, with the legacy one moved into place when only that exists.
QString ensureNetworkFolder(const QString& root) {
    const QString current = QDir(root).filePath(kNetworkFolder);
    const QString legacy = QDir(root).filePath(kLegacyNetworkFolder);
    // The old folder moves only when the new one is absent. With both present, the old one stays
    // where it is, unread.
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy)) {
        if (std::rename(QFile::encodeName(legacy).constData(),
                        QFile::encodeName(current).constData()) == 0) {
            debugConsole(QStringLiteral("[NetworkThumbnailService] Migrated ") + legacy +
                         QStringLiteral(" -> ") + current);
        } else {
            debugConsole(QStringLiteral("[NetworkThumbnailService] Legacy dir rename failed (") +
                         QString::fromLocal8Bit(std::strerror(errno)) +
                         QStringLiteral("); creating fresh cache dir"));
        }
    }
    // Runs after a successful move too: mkpath also succeeds on a folder that already exists.
    if (!QDir().mkpath(current))
        throw KestroError(QStringLiteral("Cannot create ") + current);
    return current;
}

qint64 measure(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& file : cachedFiles(folder))
        total += file.size();
    return total;
}

} // namespace

NetworkThumbnailService::NetworkThumbnailService(std::optional<SharedFuture<void>> startAfter,
                                                 QObject* parent)
    : Notifier<NetworkThumbnailState>(NetworkThumbnailState{}, parent),
      initialized_(SharedFuture<void>::fromTask(initialize(std::move(startAfter)))) {}

NetworkThumbnailService::~NetworkThumbnailService() {
    *alive_ = false;
}

QCoro::Task<> NetworkThumbnailService::initialize(std::optional<SharedFuture<void>> startAfter) {
    // Copied before the first suspension, because the service may be destroyed while this
    // coroutine waits and its members can't be read then.
    const std::shared_ptr<bool> alive = alive_;
    if (startAfter)
        co_await *startAfter;
    const QString root = co_await AppStorage::cacheRoot();
    QCoro::Task<QString> ensuring = runOn(networkCachePool(), [root] { return ensureNetworkFolder(root); });
    const QString folder = co_await std::move(ensuring);
    if (!*alive)
        co_return;
    directory_ = folder;
    QCoro::Task<> measuring = measureCacheSize();
    co_await std::move(measuring);
}

QCoro::Task<> NetworkThumbnailService::measureCacheSize() {
    if (!directory_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<qint64> measuring =
        runOn(networkCachePool(), [folder = *directory_] { return measure(folder); });
    const qint64 size = co_await std::move(measuring);
    // The alive flag is tested first: mounted_ is a member and may be read only while the service
    // exists.
    if (*alive && mounted_)
        publish(NetworkThumbnailState{size});
}

QCoro::Task<> NetworkThumbnailService::clearCache() {
    if (!directory_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<> deleting = runOn(networkCachePool(), [folder = *directory_] {
        // Stops at the first file that cannot be deleted. Files removed before it stay removed,
        // and the exception skips the publish below, so the last published size stands until the
        // next measurement.
        for (const QFileInfo& file : cachedFiles(folder))
            if (!QFile::remove(file.filePath()))
                throw KestroError(QStringLiteral("Cannot delete ") + file.filePath());
    });
    co_await std::move(deleting);
    if (*alive && mounted_)
        publish(NetworkThumbnailState{0});
}

} // namespace kestro
