#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/thumbnail/smb_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_queue.h"
#include "domain/thumbnail/video_frame_thumbnail_generator.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class AppDatabase;
class SourceManager;

// What the background queue shows.
struct SmbThumbnailState {
    std::size_t queueLength = 0;
    std::size_t processingCount = 0;
    std::size_t completedCount = 0;
    // The first five pending tasks in queue order.
    std::vector<ThumbnailTask> currentTasks;
    // Workers are active.
    bool isRunning = false;
    bool operator==(const SmbThumbnailState&) const = default;
};

// Makes thumbnails in the background for the videos of the folder on screen (any folder-like
// source) and for file-share media references, visible ones first, with the headless engine
// behind the generator facade, and writes them to media_refs. Also takes exit stills. Workers
// are loops on the UI thread, as many as the generator allows; the engine work runs in the
// thumbnail worker processes.
class BackgroundThumbnailService : public SmbThumbnailService {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdlePoll{500};

    struct Dependencies {
        AppDatabase& database;
        SourceManager& sources;
        std::shared_ptr<SmbThumbnailGenerator> generator;
        // ForegroundWatch::app when empty.
        ForegroundWatchFactory watches;
        CancellableTimerStarter timers;
        // Runs once the generator's disposal has begun (the gate's undo).
        std::function<void()> onDispose;
        // Initialisation waits for it (start-up gives the first frame); none waits for nothing.
        std::optional<SharedFuture<void>> startAfter;
    };

    explicit BackgroundThumbnailService(Dependencies dependencies, QObject* parent = nullptr);
    ~BackgroundThumbnailService() override;

    bool isGenerating(const QString& mediaRefId) const override;
    void enqueueDirectoryItems(const std::vector<SourceItem>& items,
                               const QString& sourceId) override;
    void enqueueMediaRefItems(const QStringList& mediaRefIds) override;
    QCoro::Task<std::optional<QByteArray>> grabPlayheadStill(std::optional<QString> url,
                                                             QString path,
                                                             std::chrono::milliseconds position,
                                                             QString sourceId) override;

    // The awaitable forms of the two enqueues; they fail only when initialisation fails.
    QCoro::Task<> enqueueDirectory(std::vector<SourceItem> items, QString sourceId);
    QCoro::Task<> enqueueMediaRefs(QStringList mediaRefIds);
    void clearCache() override;
    const SmbThumbnailState& state() const { return state_; }
    SmbThumbnailGenerator& generator() { return *deps_.generator; }
    // Stops the workers (one busy with a task leaves after it), closes the completion stream
    // and disposes the generator.
    void dispose();

private:
    QCoro::Task<> ensureInitialized();
    // Whether the item still needs a thumbnail: no row file, not completed. A row whose file is
    // gone is cleared.
    QCoro::Task<bool> needsThumbnail(QString id);
    void startProcessing();
    QCoro::Task<> runQueue();
    QCoro::Task<> processTask(ThumbnailTask& task);
    QCoro::Task<> processTaskInternal(ThumbnailTask& task);
    void setStatus(ThumbnailTask& task, ThumbnailTaskStatus status);
    void publish();

    Dependencies deps_;
    ThumbnailQueue queue_;
    SmbThumbnailState state_;
    QSet<QString> running_;
    int activeWorkers_ = 0;
    std::optional<QString> currentDirectoryKey_;
    bool processing_ = false;
    SharedFuture<void>::Promise stopSignal_;
    std::optional<SharedFuture<void>> initializing_;
    int initAttempt_ = 0;
    bool initialized_ = false;
    bool mounted_ = true;
    bool completionClosed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
