#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "data/database/app_database.h"
#include "data/database/daos/download_dao.h"
#include "domain/download/download_manager.h"
#include "domain/download/download_service.h"
#include "domain/download/download_storage.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class ProviderContainer;

// The download queue over the downloads table, which is the truth: the list is rebuilt from a
// live query after every change, and every status change is written there first. At most two
// transfers run; a start in flight (status written, URL asked) counts towards the two and is
// never started twice, and a pause, cancel or delete during it holds once the URL is in.
class StoredDownloadManager : public Notifier<DownloadManagerState>, public DownloadManager {
    Q_OBJECT
public:
    static constexpr int maxConcurrent = 2;
    static constexpr qint64 progressWriteIntervalMs = 2000;
    static constexpr double progressWriteStep = 0.01;

    // `timers` run the transfers' waits (QTimer when empty). Nothing runs before begin().
    StoredDownloadManager(ProviderContainer& registry, std::shared_ptr<AppDatabase> database,
                          CancellableTimerStarter timers = {}, QObject* parent = nullptr);
    ~StoredDownloadManager() override;

    // Requeues what a previous run left downloading, then watches the table; once.
    void begin();

    DownloadManagerState state() const override { return snapshot(); }
    const DownloadManagerState& snapshot() const { return Notifier::state(); }
    // Completes once the requeue ran and the watch delivered its first rows.
    QCoro::Task<> ready();

    QCoro::Task<std::optional<DownloadItem>> addDownload(DownloadRequest request) override;
    QCoro::Task<std::optional<QString>> getLocalPath(QString sourceId, QString sourcePath) override;
    std::optional<DownloadItem> getDownloadBySourcePath(const QString& sourceId,
                                                        const QString& sourcePath) const;

    // Single items; an id not in the list throws KestroError("Download not found") first.
    QCoro::Task<> pauseDownload(QString id);
    QCoro::Task<> resumeDownload(QString id);
    QCoro::Task<> retryDownload(QString id);
    QCoro::Task<> cancelDownload(QString id);
    QCoro::Task<> deleteDownload(QString id);
    // Batches answer how many they changed.
    QCoro::Task<int> pauseDownloads(QStringList ids);
    QCoro::Task<int> resumeDownloads(QStringList ids);
    QCoro::Task<int> deleteDownloads(QStringList ids);
    QCoro::Task<> pauseAll();
    QCoro::Task<> resumeAll();
    QCoro::Task<> clearAllDownloads();

    void dispose();

    // The two transfers' hooks, public so that tests can drive a report as the service would.
    void onDownloadProgress(const QString& id, qint64 downloaded, qint64 total, double progress);

private:
    QCoro::Task<> start();
    void onDownloadsChanged(const DownloadDao::Rows& rows);
    void processQueue();
    QCoro::Task<> startDownload(DownloadItem item);
    QCoro::Task<> runTransfer(QString id, QString localPath, DownloadTarget target,
                              std::optional<qint64> knownTotal);
    QCoro::Task<std::optional<DownloadTarget>> downloadTargetFor(DownloadItem item);
    QCoro::Task<> onDownloadComplete(QString id);
    QCoro::Task<> onDownloadError(QString id, QString message);
    QCoro::Task<> downloadSupplementaryFiles(QString id);
    QCoro::Task<> removeDownload(DownloadItem item, bool deleteFile);
    // A batch over the ids whose status is eligible: shown as `shown` while `write` runs for
    // each in turn; answers how many there were.
    QCoro::Task<int> runBatch(QStringList ids, std::set<DownloadStatus> eligible,
                              DownloadStatus shown, std::function<QCoro::Task<>(QString)> write);
    // Whether a start that awaited should give up: the manager went, or the id was paused,
    // cancelled or deleted meanwhile.
    bool startWasStopped(const QString& id) const;
    DownloadItem requireItem(const QString& id) const;
    void forgetSamples(const QString& id);
    void publishWith(const std::function<void(DownloadManagerState&)>& change);

    ProviderContainer& registry_;
    std::shared_ptr<AppDatabase> database_;
    DownloadDao dao_;
    DownloadService service_;
    DownloadStorage storage_;
    std::unique_ptr<QueryWatch> watch_;
    SharedFuture<void>::Promise firstRows_;
    bool disposed_ = false;
    bool begun_ = false;

    std::map<QString, DownloadRequest> requests_;
    std::map<QString, qint64> lastProgressWriteAt_;
    std::map<QString, double> lastWrittenProgress_;
    std::map<QString, qint64> speedSampleBytes_;
    std::map<QString, qint64> speedSampleAt_;
    // Starts between their "downloading" write and the transfer's own start.
    std::set<QString> startsInFlight_;
    // Ids paused, cancelled or deleted while their start was in flight.
    std::set<QString> stoppedDuringStart_;
};

} // namespace kestro
