#include "domain/download/stored_download_manager.h"

#include <QFileInfo>
#include <cmath>

#include "core/logging/debug_console.h"
#include "data/database/daos/source_dao.h"
#include "domain/capabilities/streamable.h"
#include "domain/download/download_failure.h"
#include "domain/download/supplementary_download_service.h"
#include "domain/download/download_providers.h"
#include "domain/sources/m3u8/caching_m3u8_adapter.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kManagerTag = QStringLiteral("[DownloadManager] ");

QString statusText(DownloadStatus status) {
    return toWire(status);
}

qint64 nowMs() {
    return Clock::instance().now().microsSinceEpoch / 1000;
}

} // namespace

std::vector<DownloadItem> DownloadManagerState::activeDownloads() const {
    std::vector<DownloadItem> active;
    for (const DownloadItem& item : downloads) {
        if (item.status == DownloadStatus::downloading || item.status == DownloadStatus::pending)
            active.push_back(item);
    }
    return active;
}

std::vector<DownloadItem> DownloadManagerState::pausedDownloads() const {
    std::vector<DownloadItem> paused;
    for (const DownloadItem& item : downloads) {
        if (item.status == DownloadStatus::paused)
            paused.push_back(item);
    }
    return paused;
}

StoredDownloadManager::StoredDownloadManager(ProviderContainer& registry,
                                             std::shared_ptr<AppDatabase> database,
                                             CancellableTimerStarter timers, QObject* parent)
    : Notifier(DownloadManagerState{}, parent), registry_(registry),
      database_(std::move(database)), dao_(*database_), service_(std::move(timers)) {
    service_.onProgress = [this](const QString& id, qint64 downloaded, qint64 total,
                                 double progress) {
        onDownloadProgress(id, downloaded, total, progress);
    };
    service_.onComplete = [this](const QString& id) {
        spawn(onDownloadComplete(id), QStringLiteral("download completion"));
    };
    service_.onError = [this](const QString& id, const QString& message) {
        spawn(onDownloadError(id, message), QStringLiteral("download failure"));
    };
}

void StoredDownloadManager::begin() {
    if (begun_ || disposed_)
        return;
    begun_ = true;
    spawn(start(), QStringLiteral("download queue start"));
}

StoredDownloadManager::~StoredDownloadManager() {
    dispose();
}

void StoredDownloadManager::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    watch_.reset();
    service_.dispose();
    if (!firstRows_.isDone())
        firstRows_.complete();
}

QCoro::Task<> StoredDownloadManager::ready() {
    const SharedFuture<void> rows = firstRows_.future();
    co_await rows;
}

QCoro::Task<> StoredDownloadManager::start() {
    QPointer<StoredDownloadManager> self(this);
    try {
        QCoro::Task<qint64> requeueing = dao_.requeueInterruptedDownloads();
        const qint64 count = co_await std::move(requeueing);
        if (count > 0)
            debugConsole(kManagerTag + QStringLiteral("Requeued %1 download(s) interrupted by the "
                                                      "previous process")
                                           .arg(count));
    } catch (const std::exception& error) {
        debugConsole(kManagerTag + QStringLiteral("Requeue failed: ") +
                     QString::fromUtf8(error.what()));
    }
    if (!self || disposed_)
        co_return;
    watch_ = dao_.watchAllDownloads(
        [this](const DownloadDao::Rows& rows) {
            onDownloadsChanged(rows);
            if (!firstRows_.isDone())
                firstRows_.complete();
        },
        [](std::exception_ptr error) {
            debugConsole(kManagerTag + QStringLiteral("Watch failed: ") +
                         describeException(error));
        });
}

void StoredDownloadManager::publishWith(const std::function<void(DownloadManagerState&)>& change) {
    DownloadManagerState next = snapshot();
    change(next);
    publish(std::move(next));
}

void StoredDownloadManager::onDownloadsChanged(const DownloadDao::Rows& rows) {
    if (disposed_)
        return;
    const DownloadManagerState& previous = snapshot();
    std::vector<DownloadItem> items;
    items.reserve(rows.size());
    for (const DownloadRow& row : rows) {
        DownloadItem item = DownloadItem::fromRow(row);
        // A batch in flight shows its optimistic statuses until its writes end.
        if (previous.pendingOperationIds.contains(item.id)) {
            for (const DownloadItem& earlier : previous.downloads) {
                if (earlier.id == item.id) {
                    item = earlier;
                    break;
                }
            }
        }
        items.push_back(std::move(item));
    }
    publishWith([&items](DownloadManagerState& state) {
        state.activeCount = int(std::count_if(items.begin(), items.end(), [](const auto& item) {
            return item.status == DownloadStatus::downloading;
        }));
        state.downloads = std::move(items);
    });
    processQueue();
}

void StoredDownloadManager::processQueue() {
    if (disposed_)
        return;
    std::set<QString> running = startsInFlight_;
    for (const DownloadItem& item : snapshot().downloads) {
        if (item.status == DownloadStatus::downloading)
            running.insert(item.id);
    }
    if (int(running.size()) >= maxConcurrent)
        return;
    std::vector<DownloadItem> starting;
    for (const DownloadItem& item : snapshot().downloads) {
        if (int(running.size() + starting.size()) >= maxConcurrent)
            break;
        // One id twice would be two transfers appending to one partial file.
        if (item.status != DownloadStatus::pending || startsInFlight_.contains(item.id) ||
            service_.isTransferring(item.id))
            continue;
        starting.push_back(item);
    }
    for (DownloadItem& item : starting) {
        startsInFlight_.insert(item.id);
        stoppedDuringStart_.erase(item.id);
        spawn(startDownload(std::move(item)), QStringLiteral("download start"));
    }
}

bool StoredDownloadManager::startWasStopped(const QString& id) const {
    return disposed_ || stoppedDuringStart_.contains(id);
}

QCoro::Task<> StoredDownloadManager::startDownload(DownloadItem item) {
    QPointer<StoredDownloadManager> self(this);
    const QString id = item.id;
    std::optional<QString> failure;
    std::optional<DownloadTarget> target;
    QString localPath = item.localPath;
    try {
        QCoro::Task<qint64> marking = dao_.updateStatus(id, statusText(DownloadStatus::downloading));
        co_await std::move(marking);
        if (!self)
            co_return;
        if (!startWasStopped(id)) {
            QCoro::Task<QString> checking = storage_.validateAndRebuildPath(localPath);
            const QString checked = co_await std::move(checking);
            if (!self)
                co_return;
            if (checked != localPath) {
                localPath = checked;
                QCoro::Task<qint64> storing = dao_.updateLocalPath(id, localPath);
                co_await std::move(storing);
                if (!self)
                    co_return;
            }
        }
        if (!startWasStopped(id)) {
            QCoro::Task<std::optional<DownloadTarget>> resolving = downloadTargetFor(item);
            target = co_await std::move(resolving);
            if (!self)
                co_return;
            if (!target)
                failure = userMessage(DownloadFailure::noDownloadUrl);
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    const bool stopped = startWasStopped(id);
    if (!stopped && !failure && target) {
        // Starting the transfer registers its token at once, before the mark comes off.
        spawn(runTransfer(id, localPath, *target, item.fileSize), QStringLiteral("download"));
    }
    startsInFlight_.erase(id);
    stoppedDuringStart_.erase(id);
    if (!stopped && failure) {
        try {
            QCoro::Task<qint64> failing =
                dao_.updateStatus(id, statusText(DownloadStatus::failed), failure);
            co_await std::move(failing);
        } catch (const std::exception& error) {
            debugConsole(kManagerTag + QStringLiteral("Could not store the failure: ") +
                         QString::fromUtf8(error.what()));
        }
        if (!self)
            co_return;
    }
    processQueue();
}

QCoro::Task<> StoredDownloadManager::runTransfer(QString id, QString localPath,
                                                 DownloadTarget target,
                                                 std::optional<qint64> knownTotal) {
    QPointer<StoredDownloadManager> self(this);
    QCoro::Task<bool> transferring =
        service_.downloadFile(id, localPath, std::move(target), knownTotal);
    co_await std::move(transferring);
    // A resume while this transfer was still stopping waited for it.
    if (self)
        processQueue();
}

QCoro::Task<std::optional<DownloadTarget>>
StoredDownloadManager::downloadTargetFor(DownloadItem item) {
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> finding =
            registry_.read(sourceManagerProvider).getAdapter(item.sourceId);
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(finding);
        if (auto* server = dynamic_cast<MediaServerAdapterBase*>(adapter.get())) {
            QCoro::Task<QString> asking = server->getPlaybackUrl(item.sourcePath);
            const QString url = co_await std::move(asking);
            co_return DownloadTarget{QUrl(url), {}, {}};
        }
        auto* streamable = dynamic_cast<Streamable*>(adapter.get());
        if (!streamable)
            co_return std::nullopt;
        MediaItem media;
        media.sourceId = item.sourceId;
        media.id = item.sourcePath;
        media.path = item.sourcePath;
        media.title = item.title;
        if (auto* playlist = dynamic_cast<CachingM3u8Adapter*>(adapter.get())) {
            // A channel's liveness is known from its listing only.
            const qsizetype slash = item.sourcePath.lastIndexOf(QLatin1Char('/'));
            const QString group = slash > 0 ? item.sourcePath.left(slash) : QStringLiteral("/");
            QCoro::Task<FolderPage> listing = playlist->browseFolder(group);
            const FolderPage page = co_await std::move(listing);
            for (const auto& entry : page.items) {
                if (entry.path == item.sourcePath)
                    media.isLive = entry.isLive;
            }
        }
        QCoro::Task<PlaybackHandle> opening = streamable->getPlaybackHandle(media);
        const PlaybackHandle handle = co_await std::move(opening);
        // An endless stream would fill the disk.
        if (handle.isLive)
            co_return std::nullopt;
        DownloadTarget target{QUrl(handle.url), {}, {}};
        for (const auto& entry : handle.headers.entries()) {
            target.headers.set(entry.first, entry.second);
            target.secretHeaders.append(entry.first);
        }
        co_return target;
    } catch (const std::exception& error) {
        debugConsole(kManagerTag + QStringLiteral("No download link: ") +
                     QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

void StoredDownloadManager::onDownloadProgress(const QString& id, qint64 downloaded, qint64 total,
                                               double progress) {
    if (disposed_)
        return;
    const qint64 now = nowMs();
    double speed = 0.0;
    if (const auto at = speedSampleAt_.find(id); at != speedSampleAt_.end() && now - at->second >= 1)
        speed = double(downloaded - speedSampleBytes_[id]) / double(now - at->second) * 1000.0;
    speedSampleBytes_[id] = downloaded;
    speedSampleAt_[id] = now;
    publishWith([&](DownloadManagerState& state) {
        state.progressMap[id] = progress;
        state.downloadedBytesMap[id] = downloaded;
        state.speedMap[id] = speed;
    });
    const qint64 lastAt = lastProgressWriteAt_.contains(id) ? lastProgressWriteAt_[id] : 0;
    const double lastValue = lastWrittenProgress_.contains(id) ? lastWrittenProgress_[id] : 0.0;
    if (now - lastAt < progressWriteIntervalMs || std::abs(progress - lastValue) < progressWriteStep)
        return;
    lastProgressWriteAt_[id] = now;
    lastWrittenProgress_[id] = progress;
    spawn(
        [self = QPointer<StoredDownloadManager>(this), id, downloaded, progress,
         total]() -> QCoro::Task<> {
            QCoro::Task<qint64> writing = self->dao_.updateProgress(id, downloaded, progress);
            co_await std::move(writing);
            if (self && total > 0) {
                QCoro::Task<qint64> sizing = self->dao_.updateFileSize(id, total);
                co_await std::move(sizing);
            }
        },
        QStringLiteral("download progress"));
}

void StoredDownloadManager::forgetSamples(const QString& id) {
    lastProgressWriteAt_.erase(id);
    lastWrittenProgress_.erase(id);
    speedSampleBytes_.erase(id);
    speedSampleAt_.erase(id);
}

QCoro::Task<> StoredDownloadManager::onDownloadComplete(QString id) {
    QPointer<StoredDownloadManager> self(this);
    const auto bytes = snapshot().downloadedBytesMap.find(id);
    const auto progress = snapshot().progressMap.find(id);
    const qint64 downloaded = bytes != snapshot().downloadedBytesMap.end() ? bytes->second : 0;
    const double fraction = progress != snapshot().progressMap.end() ? progress->second : 1.0;
    QCoro::Task<qint64> writing = dao_.updateProgress(id, downloaded, fraction);
    co_await std::move(writing);
    if (!self)
        co_return;
    QCoro::Task<qint64> completing = dao_.updateStatus(id, statusText(DownloadStatus::completed));
    co_await std::move(completing);
    if (!self)
        co_return;
    // Written once the completed status is stored, so a watcher of the console can rely on it.
    debugConsole(kManagerTag + QStringLiteral("Completed ") + id);
    forgetSamples(id);
    publishWith([&id](DownloadManagerState& state) {
        state.progressMap.erase(id);
        state.downloadedBytesMap.erase(id);
        state.speedMap.erase(id);
    });
    spawn(downloadSupplementaryFiles(id), QStringLiteral("download side files"));
}

QCoro::Task<> StoredDownloadManager::downloadSupplementaryFiles(QString id) {
    QPointer<StoredDownloadManager> self(this);
    try {
        std::optional<DownloadItem> item;
        for (const DownloadItem& candidate : snapshot().downloads) {
            if (candidate.id == id)
                item = candidate;
        }
        if (!item)
            co_return;
        std::optional<DownloadRequest> request;
        if (const auto found = requests_.find(id); found != requests_.end()) {
            request = found->second;
            requests_.erase(found);
        }
        QCoro::Task<std::shared_ptr<SourceAdapter>> finding =
            registry_.read(sourceManagerProvider).getAdapter(item->sourceId);
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(finding);
        if (!self || !dynamic_cast<MediaServerAdapterBase*>(adapter.get()))
            co_return;
        SupplementaryDownloadService& side = registry_.read(supplementaryDownloadServiceProvider);
        QCoro::Task<QStringList> subtitles =
            side.downloadEmbySubtitles(item->sourcePath, item->sourceId, item->localPath);
        co_await std::move(subtitles);
        if (!self)
            co_return;
        if (request && request->imageUrl && !request->imageUrl->isEmpty()) {
            QCoro::Task<std::optional<QString>> poster =
                side.downloadEmbyThumbnail(*request->imageUrl, item->localPath);
            co_await std::move(poster);
        }
    } catch (const std::exception& error) {
        debugConsole(kManagerTag + QStringLiteral("Supplementary download failed (non-fatal): ") +
                     QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> StoredDownloadManager::onDownloadError(QString id, QString message) {
    QPointer<StoredDownloadManager> self(this);
    QCoro::Task<qint64> failing = dao_.updateStatus(id, statusText(DownloadStatus::failed), message);
    co_await std::move(failing);
    if (!self)
        co_return;
    forgetSamples(id);
    requests_.erase(id);
    publishWith([&id](DownloadManagerState& state) {
        state.progressMap.erase(id);
        state.downloadedBytesMap.erase(id);
        state.speedMap.erase(id);
    });
}

QCoro::Task<std::optional<DownloadItem>> StoredDownloadManager::addDownload(DownloadRequest request) {
    QPointer<StoredDownloadManager> self(this);
    try {
        QCoro::Task<std::optional<DownloadRow>> looking =
            dao_.getDownloadBySourcePath(request.sourceId, request.sourcePath);
        if (const std::optional<DownloadRow> existing = co_await std::move(looking)) {
            debugConsole(kManagerTag + QStringLiteral("Download already exists: ") +
                         request.sourcePath);
            co_return DownloadItem::fromRow(*existing);
        }
        QString sourceName = QStringLiteral("Unknown");
        try {
            QCoro::Task<std::optional<SourceRow>> naming =
                database_->sourceDao().getSourceById(request.sourceId);
            if (const std::optional<SourceRow> source = co_await std::move(naming))
                sourceName = source->name;
        } catch (const std::exception& error) {
            debugConsole(kManagerTag + QStringLiteral("No source name: ") +
                         QString::fromUtf8(error.what()));
        }
        QCoro::Task<QString> placing = storage_.buildLocalPath(
            request.sourceType, sourceName, request.sourcePath, request.title, request.seriesName,
            request.seasonNumber, request.totalSeasons);
        const QString localPath = co_await std::move(placing);
        if (!self)
            co_return std::nullopt;
        DownloadItem item = DownloadItem::create(
            request.sourceId, request.sourceType, request.sourcePath, localPath, request.title,
            request.fileSize, request.mediaRefId, request.seriesId, request.seasonId,
            request.episodeNumber);
        DownloadsCompanion row = DownloadsCompanion::insert(
            item.id, item.sourceId, item.sourceType, item.sourcePath, item.localPath, item.title,
            item.fileSize, {}, item.mediaRefId, item.seriesId, item.seasonId, item.episodeNumber);
        QCoro::Task<std::optional<DownloadRow>> inserting = dao_.insertDownloadIfAbsent(row);
        if (const std::optional<DownloadRow> raced = co_await std::move(inserting))
            co_return DownloadItem::fromRow(*raced);
        if (!self)
            co_return std::nullopt;
        requests_[item.id] = request;
        co_return item;
    } catch (const std::exception& error) {
        debugConsole(kManagerTag + QStringLiteral("Error adding download: ") +
                     QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> StoredDownloadManager::getLocalPath(QString sourceId,
                                                                        QString sourcePath) {
    QCoro::Task<std::optional<DownloadRow>> looking =
        dao_.getDownloadBySourcePath(sourceId, sourcePath);
    const std::optional<DownloadRow> row = co_await std::move(looking);
    if (!row || row->status != statusText(DownloadStatus::completed))
        co_return std::nullopt;
    QCoro::Task<QString> checking = storage_.validateAndRebuildPath(row->localPath);
    const QString path = co_await std::move(checking);
    if (path != row->localPath) {
        QCoro::Task<qint64> storing = dao_.updateLocalPath(row->id, path);
        co_await std::move(storing);
    }
    if (!DownloadStorage::fileExists(path))
        co_return std::nullopt;
    co_return path;
}

std::optional<DownloadItem>
StoredDownloadManager::getDownloadBySourcePath(const QString& sourceId,
                                               const QString& sourcePath) const {
    for (const DownloadItem& item : snapshot().downloads) {
        if (item.sourceId == sourceId && item.sourcePath == sourcePath)
            return item;
    }
    return std::nullopt;
}

DownloadItem StoredDownloadManager::requireItem(const QString& id) const {
    for (const DownloadItem& item : snapshot().downloads) {
        if (item.id == id)
            return item;
    }
    throw KestroError(QStringLiteral("Download not found"));
}

QCoro::Task<> StoredDownloadManager::pauseDownload(QString id) {
    service_.pauseDownload(id);
    if (startsInFlight_.contains(id))
        stoppedDuringStart_.insert(id);
    QCoro::Task<qint64> pausing = dao_.updateStatus(id, statusText(DownloadStatus::paused));
    co_await std::move(pausing);
}

QCoro::Task<> StoredDownloadManager::resumeDownload(QString id) {
    QPointer<StoredDownloadManager> self(this);
    requireItem(id);
    QCoro::Task<qint64> resuming = dao_.updateStatus(id, statusText(DownloadStatus::pending));
    co_await std::move(resuming);
    if (self)
        processQueue();
}

QCoro::Task<> StoredDownloadManager::retryDownload(QString id) {
    QPointer<StoredDownloadManager> self(this);
    const DownloadItem item = requireItem(id);
    // The connection-ended failure promises to resume from where it stopped; any other failure
    // (a rejected range above all) starts again from byte 0.
    bool keepPartial = false;
    if (item.error) {
        for (const QString& text : userMessagesInEveryLanguage(DownloadFailure::incomplete))
            keepPartial = keepPartial || *item.error == text;
    }
    if (!keepPartial)
        DownloadService::cleanupTempFile(item.localPath);
    QCoro::Task<qint64> resetting = dao_.updateStatus(id, statusText(DownloadStatus::pending));
    co_await std::move(resetting);
    if (!keepPartial) {
        QCoro::Task<qint64> zeroing = dao_.updateProgress(id, 0, 0.0);
        co_await std::move(zeroing);
    }
    if (self)
        processQueue();
}

QCoro::Task<> StoredDownloadManager::removeDownload(DownloadItem item, bool deleteFile) {
    if (startsInFlight_.contains(item.id))
        stoppedDuringStart_.insert(item.id);
    service_.cancelDownload(item.id);
    if (deleteFile)
        DownloadStorage::deleteFile(item.localPath);
    DownloadService::cleanupTempFile(item.localPath);
    QCoro::Task<qint64> deleting = dao_.deleteDownload(item.id);
    co_await std::move(deleting);
    requests_.erase(item.id);
}

QCoro::Task<> StoredDownloadManager::cancelDownload(QString id) {
    QCoro::Task<> removing = removeDownload(requireItem(id), false);
    co_await std::move(removing);
}

QCoro::Task<> StoredDownloadManager::deleteDownload(QString id) {
    QCoro::Task<> removing = removeDownload(requireItem(id), true);
    co_await std::move(removing);
}

QCoro::Task<int> StoredDownloadManager::runBatch(QStringList ids,
                                                std::set<DownloadStatus> eligible,
                                                DownloadStatus shown,
                                                std::function<QCoro::Task<>(QString)> write) {
    QPointer<StoredDownloadManager> self(this);
    std::set<QString> chosen;
    for (const DownloadItem& item : snapshot().downloads) {
        if (ids.contains(item.id) && eligible.contains(item.status))
            chosen.insert(item.id);
    }
    if (chosen.empty())
        co_return 0;
    // The list shows the batch's outcome until its last write has come back.
    publishWith([&chosen, shown](DownloadManagerState& state) {
        state.pendingOperationIds.insert(chosen.begin(), chosen.end());
        for (DownloadItem& item : state.downloads) {
            if (chosen.contains(item.id))
                item.status = shown;
        }
    });
    for (const QString& id : chosen) {
        QCoro::Task<> writing = write(id);
        co_await std::move(writing);
        if (!self)
            co_return 0;
    }
    publishWith([&chosen](DownloadManagerState& state) {
        for (const QString& id : chosen)
            state.pendingOperationIds.erase(id);
    });
    co_return int(chosen.size());
}

QCoro::Task<int> StoredDownloadManager::pauseDownloads(QStringList ids) {
    QCoro::Task<int> pausing =
        runBatch(std::move(ids), {DownloadStatus::pending, DownloadStatus::downloading},
                 DownloadStatus::paused, [this](QString id) { return pauseDownload(id); });
    co_return co_await std::move(pausing);
}

QCoro::Task<int> StoredDownloadManager::resumeDownloads(QStringList ids) {
    QPointer<StoredDownloadManager> self(this);
    QCoro::Task<int> resuming = runBatch(
        std::move(ids), {DownloadStatus::paused}, DownloadStatus::pending,
        [this](QString id) -> QCoro::Task<> {
            QCoro::Task<qint64> marking = dao_.updateStatus(id, statusText(DownloadStatus::pending));
            co_await std::move(marking);
        });
    const int resumed = co_await std::move(resuming);
    if (self && resumed > 0)
        processQueue();
    co_return resumed;
}

QCoro::Task<int> StoredDownloadManager::deleteDownloads(QStringList ids) {
    QPointer<StoredDownloadManager> self(this);
    int deleted = 0;
    for (const QString& id : ids) {
        try {
            QCoro::Task<> removing = removeDownload(requireItem(id), true);
            co_await std::move(removing);
            ++deleted;
        } catch (const std::exception& error) {
            debugConsole(kManagerTag + QStringLiteral("Could not delete ") + id +
                         QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
        if (!self)
            co_return deleted;
    }
    co_return deleted;
}

QCoro::Task<> StoredDownloadManager::pauseAll() {
    QPointer<StoredDownloadManager> self(this);
    for (const DownloadItem& item : snapshot().activeDownloads()) {
        QCoro::Task<> pausing = pauseDownload(item.id);
        co_await std::move(pausing);
        if (!self)
            co_return;
    }
}

QCoro::Task<> StoredDownloadManager::resumeAll() {
    QPointer<StoredDownloadManager> self(this);
    for (const DownloadItem& item : snapshot().pausedDownloads()) {
        QCoro::Task<> resuming = resumeDownload(item.id);
        co_await std::move(resuming);
        if (!self)
            co_return;
    }
}

QCoro::Task<> StoredDownloadManager::clearAllDownloads() {
    QPointer<StoredDownloadManager> self(this);
    for (const DownloadItem& item : snapshot().activeDownloads()) {
        if (startsInFlight_.contains(item.id))
            stoppedDuringStart_.insert(item.id);
        service_.cancelDownload(item.id);
    }
    QCoro::Task<> clearing = storage_.clearAllDownloads();
    co_await std::move(clearing);
    if (!self)
        co_return;
    QCoro::Task<qint64> deleting = dao_.deleteAllDownloads();
    co_await std::move(deleting);
    if (self)
        requests_.clear();
}

} // namespace kestro
