/*
 * Makes video thumbnails in the background and grabs single stills at a playback position on
 * demand. The two enqueue methods filter items through needsThumbnail and feed one queue;
 * startProcessing spawns runQueue workers up to the generator's limit, and a worker reads from the
 * type of a thrown exception how a task ended. Coroutines can outlive the service, so they hold a
 * copy of the alive_ pointer and test it after awaits before using members again. Listeners see
 * snapshots built by publish, and dispose stops the workers.
 */
#include "domain/thumbnail/background_thumbnail_service.h"

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "domain/capabilities/streamable.h"
#include "domain/engine/playback_tls.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"
#include "domain/sources/source_manager.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kBackgroundThumbnailTag = QStringLiteral("SmbThumbnail");
const QString kPlayheadStillTag = QStringLiteral("ExitStill");
constexpr std::size_t kShownTasks = 5;

// The task left a folder the user no longer looks at: it goes back to the queue.
class TaskStoppedError : public KestroError {
public:
    TaskStoppedError() : KestroError(QStringLiteral("stopped: its directory was left, back in the queue")) {}
};

// The item has no picture: it is not tried again.
class NoThumbnailHereError : public KestroError {
public:
    using KestroError::KestroError;
};

// "a/b.mkv" gives "b.mkv". Without a slash lastIndexOf returns -1, so mid(0) yields the whole
// path; a trailing slash yields an empty string.
QString lastSegment(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

struct StreamOfItem {
    QString url;
    TextMap headers;
};

// The item's stream as its source hands it to the player: a playback handle of a minimal item.
QCoro::Task<StreamOfItem> streamOf(SourceManager& sources, QString sourceId, QString path,
                                   QString title) {
    // The strings are by-value parameters, so they live in the coroutine frame across both awaits.
    QCoro::Task<std::shared_ptr<SourceAdapter>> finding = sources.getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(finding);
    auto* streamable = dynamic_cast<Streamable*>(adapter.get());
    // Every source kind here streams.
    if (!streamable)
        throw KestroError(QStringLiteral("The source cannot stream"));
    // The path doubles as the item's id, so a queued task needs no listing entry to open its
    // stream.
    MediaItem item;
    item.sourceId = sourceId;
    item.id = path;
    item.path = path;
    item.title = title;
    QCoro::Task<PlaybackHandle> opening = streamable->getPlaybackHandle(std::move(item));
    const PlaybackHandle handle = co_await std::move(opening);
    co_return StreamOfItem{handle.url, handle.headers};
}

} // namespace

BackgroundThumbnailService::BackgroundThumbnailService(Dependencies dependencies, QObject* parent)
    : SmbThumbnailService(parent), deps_(std::move(dependencies)) {
    if (!deps_.watches)
        deps_.watches = [] { return ForegroundWatch::app(); };
    // Starts initialization early so that the first request finds it under way. A failure here is
    // not final, because later calls try again.
    spawn(ensureInitialized(), kBackgroundThumbnailTag);
}

BackgroundThumbnailService::~BackgroundThumbnailService() {
    // The registry holds it as the interface, which has no dispose of its own.
    dispose();
    *alive_ = false;
}

QCoro::Task<> BackgroundThumbnailService::ensureInitialized() {
    if (initialized_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    if (!initializing_) {
        // Concurrent callers share this one future, so init runs once per attempt. The lambda
        // captures nothing and takes its inputs as parameters: captures would die with the closure
        // at the end of this statement, while parameters live on in the coroutine frame.
        initializing_ = SharedFuture<void>::fromTask(
            [](std::optional<SharedFuture<void>> after,
               std::shared_ptr<SmbThumbnailGenerator> generator) -> QCoro::Task<> {
                if (after)
                    co_await *after;
                co_await generator->init();
            }(deps_.startAfter, deps_.generator));
    }
    // A local copy, since another waiter may reset the member during the await.
    const SharedFuture<void> pending = *initializing_;
    // Tells a late waiter that its attempt is over. Say A and B both await attempt 0 and it fails:
    // A resets the future and moves the number to 1. If a new call has started attempt 1 before B
    // resumes, B sees 0 != 1 and leaves the new future alone.
    const int attempt = initAttempt_;
    try {
        co_await pending;
    } catch (...) {
        // The next call starts again.
        if (*alive && attempt == initAttempt_) {
            initializing_.reset();
            ++initAttempt_;
        }
        throw;
    }
    if (*alive)
        initialized_ = true;
}

bool BackgroundThumbnailService::isGenerating(const QString& mediaRefId) const {
    return queue_.isActive(mediaRefId);
}

void BackgroundThumbnailService::enqueueDirectoryItems(const std::vector<SourceItem>& items,
                                                       const QString& sourceId) {
    // The coroutine takes its arguments by value, so the caller's list and id need not live beyond
    // this call.
    spawn(enqueueDirectory(items, sourceId), kBackgroundThumbnailTag);
}

void BackgroundThumbnailService::enqueueMediaRefItems(const QStringList& mediaRefIds) {
    spawn(enqueueMediaRefs(mediaRefIds), kBackgroundThumbnailTag);
}

// A recorded thumbnail whose file is gone is cleared in the database, and the item then counts as
// lacking one. The completed set is consulted last, so an id the queue holds as completed is not
// made again until clearCache empties that set. Answers false once the service is gone.
QCoro::Task<bool> BackgroundThumbnailService::needsThumbnail(QString id) {
    const std::shared_ptr<bool> alive = alive_;
    MediaRefDao& refs = deps_.database.mediaRefDao();
    QCoro::Task<std::optional<MediaRefRow>> reading = refs.getMediaRefById(id);
    const std::optional<MediaRefRow> row = co_await std::move(reading);
    if (row && row->thumbnail) {
        QCoro::Task<bool> looking = ThumbnailPathHelper::exists(row->thumbnail);
        if (co_await std::move(looking))
            co_return false;
        MediaRefsCompanion cleared;
        cleared.id = id;
        cleared.thumbnail = Slot<QString>::null();
        QCoro::Task<qint64> clearing = refs.updateMediaRef(std::move(cleared));
        co_await std::move(clearing);
    }
    co_return *alive && !queue_.isCompleted(id);
}

QCoro::Task<> BackgroundThumbnailService::enqueueMediaRefs(QStringList mediaRefIds) {
    if (mediaRefIds.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    co_await ensureInitialized();
    std::vector<ThumbnailTask> tasks;
    for (const QString& id : mediaRefIds) {
        if (!*alive)
            co_return;
        // An id is the source id, a colon and the path, split at the first colon so that later
        // ones stay in the path: "s1:/a/b:c.mkv" gives "s1" and "/a/b:c.mkv". An id without a
        // colon is skipped.
        const qsizetype colon = id.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString sourceId = id.left(colon);
        const QString path = id.mid(colon + 1);
        QCoro::Task<std::optional<MediaSource>> finding = deps_.sources.getSource(sourceId);
        const std::optional<MediaSource> source = co_await std::move(finding);
        if (!*alive)
            co_return;
        if (!source || source->type != SourceType::smb)
            continue;
        QCoro::Task<bool> checking = needsThumbnail(id);
        if (!co_await std::move(checking))
            continue;
        tasks.push_back(ThumbnailTask{id, sourceId, path, lastSegment(path),
                                      ThumbnailPriority::background, ThumbnailTaskStatus::pending, 0,
                                      Clock::instance().now()});
    }
    if (!*alive || tasks.empty())
        co_return;
    // Queued in one go after the checks, so listeners get one update for the batch and not one per
    // id.
    queue_.enqueueBatch(std::move(tasks));
    publish();
    startProcessing();
}

QCoro::Task<> BackgroundThumbnailService::enqueueDirectory(std::vector<SourceItem> items,
                                                           QString sourceId) {
    const std::shared_ptr<bool> alive = alive_;
    co_await ensureInitialized();
    if (!*alive)
        co_return;
    std::vector<SourceItem> videos;
    for (const SourceItem& item : items)
        if (item.type == MediaType::video)
            videos.push_back(item);
    if (videos.empty())
        co_return;
    const QString& first = videos.front().path;
    // The folder of the first video stands for the whole list: source "s1" with "/tv/a.mkv" gives
    // "s1:/tv/". The closing slash matters for the prefix test further down, where "s1:/tv" would
    // also match "s1:/tv2/x.mkv".
    const QString key =
        sourceId + QLatin1Char(':') + first.left(first.lastIndexOf(QLatin1Char('/')) + 1);
    // The first folder ever seen is not a change, as there is nothing to demote or cancel.
    const bool changed = currentDirectoryKey_ && *currentDirectoryKey_ != key;
    if (changed) {
        // Reordering happens before the checks below suspend, so workers that dequeue meanwhile
        // already favour the new folder, including tasks left from an earlier visit.
        queue_.demoteDirectoryTasks(*currentDirectoryKey_);
        queue_.promoteDirectoryTasks(key);
    }
    // Recorded before the next await, so a call for another folder arriving meanwhile compares
    // itself with this one.
    currentDirectoryKey_ = key;
    std::vector<ThumbnailTask> tasks;
    for (const SourceItem& item : videos) {
        const QString id = sourceId + QLatin1Char(':') + item.path;
        QCoro::Task<bool> checking = needsThumbnail(id);
        const bool needed = co_await std::move(checking);
        if (!*alive)
            co_return;
        if (!needed)
            continue;
        tasks.push_back(ThumbnailTask{id, sourceId, item.path, item.title,
                                      ThumbnailPriority::visible, ThumbnailTaskStatus::pending, 0,
                                      Clock::instance().now()});
    }
    if (tasks.empty())
        co_return;
    queue_.enqueueBatch(std::move(tasks));
    if (changed) {
        // Work for other folders is cancelled only once new tasks are queued; a folder that needs
        // nothing leaves it running. The loop uses a copy, so a worker removing its id from
        // running_ cannot invalidate the iteration.
        const QSet<QString> running = running_;
        for (const QString& id : running)
            if (!id.startsWith(key))
                deps_.generator->cancel(id);
    }
    publish();
    startProcessing();
}

void BackgroundThumbnailService::clearCache() {
    // Forgets only which ids were completed. Files and database rows stay, so needsThumbnail still
    // turns down items whose thumbnail exists.
    queue_.clearCompletedSet();
    publish();
}

void BackgroundThumbnailService::publish() {
    if (!mounted_)
        return;
    SmbThumbnailState next;
    next.queueLength = queue_.length();
    next.processingCount = queue_.processingCount();
    next.completedCount = queue_.completedCount();
    std::vector<ThumbnailTask> pending = queue_.pendingTasks();
    // With 12 pending tasks the snapshot lists the first 5, while queueLength still comes from the
    // queue itself.
    if (pending.size() > kShownTasks)
        pending.resize(kShownTasks);
    next.currentTasks = std::move(pending);
    next.isRunning = processing_;
    // An unchanged snapshot is not announced, so the code can call publish freely after a step.
    if (next == state_)
        return;
    state_ = std::move(next);
    emit stateChanged();
}

void BackgroundThumbnailService::startProcessing() {
    if (!mounted_)
        return;
    if (!processing_) {
        processing_ = true;
        // Settled rather than dropped: the idle waits of the last run still watch it.
        stopSignal_.complete();
        // A new run needs an unsettled signal; with the completed one, idle workers would not wait
        // at all but spin.
        stopSignal_ = SharedFuture<void>::Promise();
        publish();
    }
    // At least one worker runs even if the generator reports 0. With a limit of 3 and one worker
    // active, the loop adds two.
    const int limit = std::max(1, deps_.generator->maxConcurrency());
    while (activeWorkers_ < limit) {
        // Counted before the spawn because the coroutine runs at once up to its first suspension;
        // a worker that ended straight away would otherwise lower the count before it was raised.
        ++activeWorkers_;
        spawn(runQueue(), kBackgroundThumbnailTag);
    }
}

QCoro::Task<> BackgroundThumbnailService::runQueue() {
    const std::shared_ptr<bool> alive = alive_;
    while (processing_ && mounted_) {
        std::optional<ThumbnailTask> next = queue_.dequeue();
        if (!next) {
            // An empty queue does not end the worker at once, since a task still running elsewhere
            // may be requeued. It waits for the stop signal, at most one poll interval, and leaves
            // when the run has stopped or nothing is queued or processing.
            const SharedFuture<void> stop = stopSignal_.future();
            QCoro::Task<bool> idling = settlesWithin(kIdlePoll, deps_.timers, stop);
            co_await std::move(idling);
            if (!*alive)
                co_return;
            if (!processing_ || !mounted_ || (queue_.isEmpty() && queue_.processingCount() == 0))
                break;
            continue;
        }
        ThumbnailTask task = std::move(*next);
        running_.insert(task.id);
        // Any outcome but success arrives as an exception; on success the task has already been
        // marked completed. A stopped task is requeued without a failed status, and the last
        // handler is the one that leaves an ordinary failure open to another try. The handlers
        // test the flag first because queue_ belongs to the service.
        try {
            QCoro::Task<> running = processTask(task);
            co_await std::move(running);
        } catch (const TaskStoppedError&) {
            if (*alive)
                queue_.requeue(task);
        } catch (const NoThumbnailHereError&) {
            if (*alive) {
                task.updateStatus(ThumbnailTaskStatus::failed);
                queue_.markFailed(task, false, true);
            }
        } catch (const SmbStreamUnavailableException&) {
            // Such a share cannot stream on this platform: trying again changes nothing.
            if (*alive) {
                task.updateStatus(ThumbnailTaskStatus::failed);
                queue_.markFailed(task, false);
            }
        } catch (...) {
            if (*alive) {
                task.updateStatus(ThumbnailTaskStatus::failed);
                queue_.markFailed(task, true);
            }
        }
        if (!*alive)
            co_return;
        running_.remove(task.id);
        publish();
    }
    // Workers that find the service gone return earlier, so the counter is touched only while it
    // exists.
    --activeWorkers_;
    // Only the last worker out ends the run, and only with nothing left to do; the next
    // startProcessing then begins a new one with a fresh stop signal.
    if (activeWorkers_ == 0 && queue_.isEmpty() && queue_.processingCount() == 0) {
        processing_ = false;
        publish();
    }
}

void BackgroundThumbnailService::setStatus(ThumbnailTask& task, ThumbnailTaskStatus status) {
    task.updateStatus(status);
    publish();
}

QCoro::Task<> BackgroundThumbnailService::processTask(ThumbnailTask& task) {
    try {
        QCoro::Task<> running = processTaskInternal(task);
        co_await std::move(running);
    } catch (...) {
        // Logs and rethrows the same exception, so runQueue can still choose by its original type.
        debugConsole(QStringLiteral("[SmbThumbnail] Task failed: ") +
                     describeException(std::current_exception()));
        throw;
    }
}

// The task lives in the frame of the awaiting runQueue, so this reference stays valid even if the
// service is destroyed during an await.
QCoro::Task<> BackgroundThumbnailService::processTaskInternal(ThumbnailTask& task) {
    const std::shared_ptr<bool> alive = alive_;
    // Whatever comes back for a service that is gone is dropped.
    const auto stillHere = [&alive] {
        if (!*alive)
            throw TaskStoppedError();
    };
    setStatus(task, ThumbnailTaskStatus::downloading);
    QCoro::Task<StreamOfItem> opening = streamOf(deps_.sources, task.sourceId, task.path, task.fileName);
    const StreamOfItem stream = co_await std::move(opening);
    stillHere();
    debugConsole(QStringLiteral("[SmbThumbnail] Stream URL: ") + redactUrlForDiagnostics(stream.url));
    std::optional<MediaSource> source;
    // The source is read only for its TLS policy and label, so a failed read does not fail the
    // task: it goes on with the verify policy and the label "other".
    try {
        QCoro::Task<std::optional<MediaSource>> finding = deps_.sources.getSource(task.sourceId);
        source = co_await std::move(finding);
    } catch (...) {
        bestEffort(FailureLevel::debug, kBackgroundThumbnailTag,
                   QStringLiteral("Reading the source for its TLS policy"));
    }
    stillHere();
    const PlaybackTlsPolicy tls = source ? playbackTlsPolicyFor(source) : PlaybackTlsPolicy::verify;
    const QString label = source ? toWire(source->type) : QStringLiteral("other");
    setStatus(task, ThumbnailTaskStatus::extracting);
    // The local shared_ptr keeps the generator alive through the await even if the service goes
    // away.
    const std::shared_ptr<SmbThumbnailGenerator> generator = deps_.generator;
    QCoro::Task<ThumbnailGenerationResult> generating =
        generator->generateThumbnail(stream.headers, task.id, label, tls, stream.url);
    const ThumbnailGenerationResult result = co_await std::move(generating);
    stillHere();
    // Tested before success, because an interrupted run must return to the queue and not be
    // recorded as a failure.
    if (result.stopped)
        throw TaskStoppedError();
    if (!result.success) {
        debugConsole(QStringLiteral("[SmbThumbnail] Thumbnail generation failed: ") +
                     result.error.value_or(QString()));
        // An item without video gets its own exception type, which keeps it from being tried
        // again; other failures stay generic and may be.
        if (result.noVideo)
            throw NoThumbnailHereError(result.error.value_or(QStringLiteral("no thumbnail on this device")));
        throw KestroError(result.error.value_or(QStringLiteral("Generation failed")));
    }
    setStatus(task, ThumbnailTaskStatus::processing);
    // An upsert, since an item from a directory listing may have no row yet.
    MediaRefsCompanion row = MediaRefsCompanion::insert(task.id, task.sourceId, task.path,
                                                        task.fileName, Clock::instance().now(),
                                                        Slot<QString>(result.thumbnailPath));
    QCoro::Task<> writing = deps_.database.mediaRefDao().upsertMediaRef(std::move(row));
    co_await std::move(writing);
    // The thumbnail path is stored by now; if the service is gone, only the bookkeeping in memory
    // is skipped.
    stillHere();
    setStatus(task, ThumbnailTaskStatus::completed);
    queue_.markCompleted(task.id);
    debugConsole(QStringLiteral("[SmbThumbnail] Thumbnail completed: ") + task.id);
    debugConsole(QStringLiteral("[SmbThumbnail] Thumbnail path: ") +
                 result.thumbnailPath.value_or(QString()));
    // After dispose the object can exist a while longer, and a task finishing then must not
    // signal.
    if (!completionClosed_)
        emit thumbnailCompleted(task.id);
}

// With a url the still comes from that address as given; without one the source is looked up and
// must be a file share or local. Either way the input is a callable, so an item's stream is opened
// only when the generator asks for it. Failures inside the try block are logged and come back as
// no bytes, not as an exception.
QCoro::Task<std::optional<QByteArray>>
BackgroundThumbnailService::grabPlayheadStill(std::optional<QString> url, QString path,
                                              std::chrono::milliseconds position,
                                              QString sourceId) {
    FileLogService& logs = FileLogService::instance();
    const QString key = sourceId + QLatin1Char(':') + path;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<SmbThumbnailGenerator> generator = deps_.generator;
    std::unique_ptr<ForegroundWatch> watch;
    std::optional<QByteArray> bytes;
    try {
        co_await ensureInitialized();
        QCoro::Task<bool> asking = generator->canGrabStill();
        const bool can = co_await std::move(asking);
        if (!*alive)
            co_return std::nullopt;
        if (!can) {
            logs.info(kPlayheadStillTag, QStringLiteral("headless engine not in use here: no still"));
            co_return std::nullopt;
        }
        StillInputSource input;
        if (!url) {
            QCoro::Task<std::optional<MediaSource>> finding = deps_.sources.getSource(sourceId);
            const std::optional<MediaSource> source = co_await std::move(finding);
            if (!*alive)
                co_return std::nullopt;
            const std::optional<SourceCategory> category =
                source ? std::optional(sourceTypeCategory(source->type)) : std::nullopt;
            // An unknown source has an empty category, which equals neither value, so it is
            // refused here as well. Past this point source holds a value and can be dereferenced.
            if (category != SourceCategory::fileShare && category != SourceCategory::local) {
                logs.info(kPlayheadStillTag,
                          QStringLiteral("no still for ") +
                              (source ? toWire(source->type) : QStringLiteral("an unknown source")));
                co_return std::nullopt;
            }
            // The callable captures the manager's address and copies of the rest, not this, so it
            // does not depend on the service; the manager must outlive the grab.
            SourceManager* sources = &deps_.sources;
            input = [sources, source = *source, path]() -> QCoro::Task<std::optional<StillInput>> {
                QCoro::Task<StreamOfItem> opening =
                    streamOf(*sources, source.id, path, lastSegment(path));
                const StreamOfItem stream = co_await std::move(opening);
                co_return StillInput{stream.url, stream.headers, playbackTlsPolicyFor(source)};
            };
        } else {
            input = [media = *url]() -> QCoro::Task<std::optional<StillInput>> {
                co_return StillInput{media, {}, PlaybackTlsPolicy::notApplicable};
            };
        }
        // The service may have been disposed during the awaits yet still exist, which the alive
        // flag does not show.
        if (!mounted_)
            co_return std::nullopt;
        // Created only when the grab is about to start, so the early returns above have no watch
        // to dispose.
        watch = deps_.watches();
        QCoro::Task<StillGrab> grabbing =
            generator->grabStill(watch->left(), key, position, std::move(input));
        const StillGrab grab = co_await std::move(grabbing);
        // Integer division logs whole seconds: 83,500 ms appears as 83s.
        logs.info(kPlayheadStillTag, QStringLiteral("headless still at %1s: %2")
                                         .arg(position.count() / 1000)
                                         .arg(grab.outcome));
        bytes = grab.bytes;
    } catch (...) {
        logs.warning(kPlayheadStillTag, QStringLiteral("headless still failed: ") +
                                            describeException(std::current_exception()));
        bytes.reset();
    }
    // Placed after the handler so that the watch is released whether the grab succeeded or threw;
    // it is null if the failure came before its creation.
    if (watch)
        watch->dispose();
    co_return bytes;
}

void BackgroundThumbnailService::dispose() {
    // Makes a second call harmless, such as the destructor's after an explicit dispose.
    if (!mounted_)
        return;
    // Cleared before the signal, so idle workers woken by it see the stop and leave instead of
    // waiting again.
    processing_ = false;
    stopSignal_.complete();
    completionClosed_ = true;
    spawn(deps_.generator->dispose(), kBackgroundThumbnailTag);
    if (deps_.onDispose)
        deps_.onDispose();
    mounted_ = false;
}

} // namespace kestro
