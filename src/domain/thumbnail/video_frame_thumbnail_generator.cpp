/*
 * Gets video frames from the headless mpv generator in two forms: a lasting thumbnail file per
 * item, and a still at a given position handed back as bytes. init() has to finish first, as it
 * sets the output folder and the temporary folder the two forms write to. A still passes through
 * readiness, run gate, input and generation, and a newer still for the same key, a time limit or
 * the app leaving the foreground can stop it; the first stop decides the reason. Coroutines keep a
 * shared alive flag and their own handle on the mpv generator, because the object may be destroyed
 * while they wait.
 */
#include "domain/thumbnail/video_frame_thumbnail_generator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "core/storage/app_storage.h"
#include "domain/player/foreground_tracker.h"
#include "domain/thumbnail/mpv_thumbnail_generator.h"
#include "domain/thumbnail/thumbnail_gates.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kVideoFrameGeneratorTag = QStringLiteral("ExitStill");
const QString kTempFolder = QStringLiteral("smb_thumb_temp");
// The same folder name as in ThumbnailService, so files generated here count towards its cache
// size and go when it prunes or clears.
const QString kOutputFolder = QStringLiteral("thumbnails");

// File work and folder creation run here to keep the disk off the UI thread. Name and size match
// the image pool of ThumbnailService.
QThreadPool& stillFilePool() {
    return threadPool(QStringLiteral("Thumbnails"), 2);
}

// Completes once one of the futures has finished, however it ended (a dropped promise
// included).
QCoro::Task<> firstFinished(std::vector<QFuture<void>> futures) {
    SharedFuture<void>::Promise wake;
    const SharedFuture<void> woken = wake.future();
    // Owns the watchers and is the receiver of their signals, so releasing it ends the remaining
    // ones together.
    const std::unique_ptr<QObject, DeleteLater> context(new QObject());
    for (const QFuture<void>& future : futures) {
        auto* watcher = new QFutureWatcher<void>(context.get());
        QObject::connect(watcher, &QFutureWatcherBase::finished, context.get(),
                         [wake]() mutable { wake.complete(); });
        // Set after connecting, as QFutureWatcher requires: otherwise the finished signal of a
        // future that ends early could be missed.
        watcher->setFuture(future);
    }
    co_await woken;
}

QCoro::Task<> removeFile(QString path) {
    QCoro::Task<> removing = runOn(stillFilePool(), [path] { QFile::remove(path); });
    co_await std::move(removing);
}

// For a still that was given up while its generation runs on. Removing the file sooner could let a
// late write bring it back. Waiting through firstFinished() instead of awaiting the generation
// means that its failure does not skip the removal.
QCoro::Task<> removeWhenSettled(SharedFuture<MpvThumbnailOutcome> generation, QString path) {
    std::vector<QFuture<void>> settling{QFuture<void>(generation.qfuture())};
    co_await firstFinished(std::move(settling));
    co_await removeFile(std::move(path));
}

// The still's bytes, the file removed; empty when it cannot be read.
QCoro::Task<QByteArray> takeStillFile(QString path) {
    // Reading and removing share one job, so the file goes even when the caller is no longer
    // interested in the bytes.
    QCoro::Task<QByteArray> taking = runOn(stillFilePool(), [path] {
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        file.close();
        QFile::remove(path);
        return bytes;
    });
    co_return co_await std::move(taking);
}

// Calls the input inside a task, so that a call that throws fails the task.
QCoro::Task<std::optional<StillInput>> callInput(StillInputSource input) {
    co_return co_await input();
}

// Completes left() the first time the app is seen inactive; coming back to the foreground does not
// undo it.
class AppForegroundWatch : public ForegroundWatch {
public:
    explicit AppForegroundWatch(QWindow* window) : context_(new QObject()) {
        // The callback gets its own copy of the promise, which completes the same future, and so
        // needs no pointer to this object.
        SharedFuture<void>::Promise left = left_;
        const auto* tracker = new ForegroundTracker(
            [left](bool active) mutable {
                if (!active)
                    left.complete();
            },
            window, context_.get());
        // Covers an app that is already in the background when the watch starts, for which no
        // later change needs to arrive.
        if (!tracker->active())
            left_.complete();
    }
    SharedFuture<void> left() const override { return left_.future(); }
    // Releases the context that owns the tracker, which ends the watching; left() itself can still
    // be called.
    void dispose() override { context_.reset(); }

private:
    SharedFuture<void>::Promise left_;
    std::unique_ptr<QObject, DeleteLater> context_;
};

} // namespace

// Also ends the reason of a still that could not start, as in "unavailable:system".
QString labelOf(ThumbnailBackend backend) {
    return backend == ThumbnailBackend::mpv ? QStringLiteral("mpv") : QStringLiteral("system");
}

QString toString(ThumbnailBackend backend) {
    return QStringLiteral("ThumbnailBackend.") + labelOf(backend);
}

QString systemThumbnailText() {
    return QStringLiteral("no system decoder on this platform (the system thumbnail facility "
                          "exists on Android and iOS only)");
}

// Gives a fixed length of 16 hex digits, the first 8 bytes of the digest, whatever characters the
// text holds. For "abc" that is 900150983cd24fb0.
QString thumbnailMd5Prefix(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
}

std::unique_ptr<ForegroundWatch> ForegroundWatch::app(QWindow* window) {
    return std::make_unique<AppForegroundWatch>(window);
}

// The state of one running still, shared by stills_ and the coroutines that run it. The timer and
// the foreground watch hold weak references, so a finished still is not kept alive by them.
struct VideoFrameThumbnailGenerator::StillRequest {
    QString id;
    SharedFuture<void>::Promise stopped;
    std::optional<QString> reason;
    std::shared_ptr<void> timer;

    // The first stop decides the reason.
    void stop(const QString& why) {
        if (reason)
            return;
        // The reason is set before the promise completes, because the code this wakes reads it
        // straight away.
        reason = why;
        stopped.complete();
    }
};

VideoFrameThumbnailGenerator::VideoFrameThumbnailGenerator(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
    // Without a headlessOn of the caller's, the gate decides. It is asked again on each call, so
    // the chosen backend is not fixed here.
    if (!deps_.headlessOn)
        deps_.headlessOn = [] { return HeadlessThumbsGate::decide().on; };
}

// Suspended coroutines hold a copy of this flag and read it before they touch members again.
VideoFrameThumbnailGenerator::~VideoFrameThumbnailGenerator() {
    *alive_ = false;
}

// The two members are set together, after both folders exist. A failure or a destroyed object
// leaves them unset, and generateThumbnail() and tempDir() rely on that to detect a missing
// init().
QCoro::Task<> VideoFrameThumbnailGenerator::init() {
    const std::shared_ptr<bool> alive = alive_;
    const QString root = co_await AppStorage::cacheRoot();
    const QString temp = QDir(root).filePath(kTempFolder);
    const QString output = QDir(root).filePath(kOutputFolder);
    QCoro::Task<> creating = runOn(stillFilePool(), [temp, output] {
        for (const QString& folder : {temp, output})
            if (!QDir().mkpath(folder))
                throw KestroError(QStringLiteral("Cannot create ") + folder);
    });
    co_await std::move(creating);
    if (!*alive)
        co_return;
    tempDir_ = temp;
    outputDir_ = output;
}

QString VideoFrameThumbnailGenerator::tempDir() const {
    if (!tempDir_)
        throw KestroError(QStringLiteral("VideoFrameThumbnailGenerator not initialized"));
    return *tempDir_;
}

ThumbnailBackend VideoFrameThumbnailGenerator::chosenBackend() const {
    return deps_.headlessOn() ? ThumbnailBackend::mpv : ThumbnailBackend::system;
}

// The choice corrected by what the engine can do now: mpv chosen but not available gives system.
// Callers that are about to do work go by this one, not by chosenBackend().
ThumbnailBackend VideoFrameThumbnailGenerator::effectiveBackend() const {
    const ThumbnailBackend chosen = chosenBackend();
    if (chosen == ThumbnailBackend::mpv && !deps_.headless->available())
        return ThumbnailBackend::system;
    return chosen;
}

// The answer follows the effective backend at the time of the call, so it can change from 2 to 1
// when the engine stops being available.
int VideoFrameThumbnailGenerator::maxConcurrency() {
    deps_.headless->policy();
    return effectiveBackend() == ThumbnailBackend::mpv ? 2 : 1;
}

// Reaches jobs by the id given to generateThumbnail(). Stills run under ids of their own, so
// cancelling an item does not stop its still.
bool VideoFrameThumbnailGenerator::cancel(const QString& id) {
    return deps_.headless->cancel(id);
}

// The backend is checked first, so the engine is not asked for readiness when the system backend
// is in effect.
QCoro::Task<bool> VideoFrameThumbnailGenerator::canGrabStill() {
    if (effectiveBackend() != ThumbnailBackend::mpv)
        co_return false;
    co_return co_await deps_.headless->ready();
}

// Yields failures of the grab as results, not exceptions. The system case is answered before the
// init check, so without an engine a missing init() does not throw. After the await no member is
// used, which lets the object go away meanwhile.
QCoro::Task<ThumbnailGenerationResult>
VideoFrameThumbnailGenerator::generateThumbnail(TextMap headers, QString id, QString sourceLabel,
                                                PlaybackTlsPolicy tlsPolicy, QString url) {
    const ThumbnailGenerationResult system{.success = false, .error = systemThumbnailText()};
    if (effectiveBackend() == ThumbnailBackend::system)
        co_return system;
    if (!outputDir_)
        throw KestroError(QStringLiteral("VideoFrameThumbnailGenerator not initialized"));
    // The name depends on the id alone, so generating an item again targets the same file.
    const QString output = QDir(*outputDir_).filePath(QStringLiteral("thumb_") +
                                                      thumbnailMd5Prefix(id) +
                                                      QStringLiteral(".jpg"));
    const std::shared_ptr<MpvThumbnailGenerator> headless = deps_.headless;
    QCoro::Task<MpvThumbnailOutcome> generating =
        headless->generate(std::move(headers), id, output, tlsPolicy, std::move(url));
    const MpvThumbnailOutcome outcome = co_await std::move(generating);
    ThumbnailStats& stats = ThumbnailStats::instance();
    const QString status = toWire(outcome.status);
    switch (outcome.status) {
    // Treated as if the system backend had been in effect from the start: the same result, and
    // nothing goes into the statistics.
    case GrabStatus::engineUnavailable:
        co_return system;
    case GrabStatus::ok:
        stats.record(outcome.elapsedMs, QStringLiteral("ok"), sourceLabel, true);
        co_return ThumbnailGenerationResult{.success = true,
                                            .thumbnailPath = ThumbnailPathHelper::toRelativePath(output),
                                            .engine = ThumbnailEngine::mpv};
    // A cancelled job is neither a success nor a failure: it carries no error text and is not
    // counted.
    case GrabStatus::cancelled:
        co_return ThumbnailGenerationResult{.engine = ThumbnailEngine::mpv, .stopped = true};
    default:
        break;
    }
    // The generator's detail is preferred; without one the status name stands in.
    const QString mpvText = QStringLiteral("mpv: ") + outcome.detail.value_or(status);
    // A failure another decoder might have got round. There is none here, so both the statistics
    // and the error text say that the second attempt was unavailable.
    if (outcome.allowsFallback()) {
        stats.record(outcome.elapsedMs, status + QStringLiteral("→native:unavailable"), sourceLabel,
                     false);
        co_return ThumbnailGenerationResult{
            .error = mpvText + QStringLiteral("; native: ") + systemThumbnailText(),
            .engine = ThumbnailEngine::mpv};
    }
    // The remaining failures are final for mpv. noVideo is set for noVideoTrack alone, which lets
    // the caller tell a source without a picture from a failed grab.
    stats.record(outcome.elapsedMs, status, sourceLabel, false);
    co_return ThumbnailGenerationResult{.error = mpvText,
                                        .engine = ThumbnailEngine::mpv,
                                        .noVideo = outcome.status == GrabStatus::noVideoTrack};
}

// Sets up the three ways to stop, leaves the work to runStill() and clears up whether that returns
// or throws. One still per key is current: a new one stops the earlier one as cancelled and takes
// its place.
QCoro::Task<StillGrab> VideoFrameThumbnailGenerator::grabStill(SharedFuture<void> left,
                                                               QString key,
                                                               std::chrono::milliseconds position,
                                                               StillInputSource input) {
    auto request = std::make_shared<StillRequest>();
    // The number tells stills of one key apart, so cancelling an old one cannot hit its successor.
    // runStill() draws from the same counter: with sequence_ at 4, this id ends in #5 and, if no
    // other still comes between, the file in _6.
    request->id = QStringLiteral("still:%1#%2").arg(key).arg(++sequence_);
    if (const auto earlier = stills_.find(key); earlier != stills_.end())
        earlier->second->stop(QStringLiteral("cancelled"));
    stills_[key] = request;
    // The request owns its timer, so a strong reference in the timer's callback would be a cycle
    // that keeps both alive.
    const std::weak_ptr<StillRequest> weak = request;
    request->timer = orQtTimers(deps_.timers)(kStillBound, [weak] {
        if (const auto held = weak.lock())
            held->stop(QStringLiteral("timed_out"));
    });
    // The coroutine gets its values as parameters, not captures: parameters are copied into its
    // frame, while captures would vanish with the temporary lambda at the first suspension.
    spawn(
        [](SharedFuture<void> left, std::weak_ptr<StillRequest> weak) -> QCoro::Task<> {
            try {
                co_await left;
            } catch (const PromiseAbandonedError&) {
                // The watch ended with the app still in the foreground.
                co_return;
            } catch (...) {
                // A watch that fails says nothing about the app's state.
                bestEffort(FailureLevel::debug, kVideoFrameGeneratorTag,
                           QStringLiteral("Watching the foreground"));
                co_return;
            }
            if (const auto held = weak.lock())
                held->stop(QStringLiteral("abandoned"));
        }(std::move(left), weak),
        kVideoFrameGeneratorTag);

    const std::shared_ptr<bool> alive = alive_;
    StillGrab grab;
    // Keeps the exception so that the clean-up below runs on both paths; it is thrown again at the
    // end.
    std::exception_ptr failure;
    try {
        QCoro::Task<StillGrab> running = runStill(request, key, position, std::move(input));
        grab = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    request->timer.reset();
    if (*alive) {
        // A newer still may have taken the key meanwhile. Erasing without comparing would drop
        // that one's entry, and a third still could no longer stop it.
        const auto found = stills_.find(key);
        if (found != stills_.end() && found->second == request)
            stills_.erase(found);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return grab;
}

// Goes through readiness, gate, input and generation in turn. After a wait it checks the alive
// flag first, since members may be gone, and then the stop reason. The text in the result is "ok",
// a stop reason, or the step that failed.
QCoro::Task<StillGrab> VideoFrameThumbnailGenerator::runStill(std::shared_ptr<StillRequest> request,
                                                              QString key,
                                                              std::chrono::milliseconds position,
                                                              StillInputSource input) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<MpvThumbnailGenerator> headless = deps_.headless;
    const QFuture<void> stopped(request->stopped.future().qfuture());
    // To be called only once a reason is set, as it dereferences it.
    const auto stoppedGrab = [&request] { return StillGrab{std::nullopt, *request->reason}; };

    bool ready = false;
    if (effectiveBackend() == ThumbnailBackend::mpv) {
        QCoro::Task<bool> asking = headless->ready();
        ready = co_await std::move(asking);
    }
    if (!*alive)
        co_return StillGrab{std::nullopt, QStringLiteral("cancelled")};
    // Comes before the stop check, so a missing engine is reported as such even if the still was
    // stopped meanwhile. The label is "system" when mpv is not in effect, and "mpv" when it is but
    // did not become ready.
    if (!ready)
        co_return StillGrab{std::nullopt,
                            QStringLiteral("unavailable:") + labelOf(effectiveBackend())};
    if (request->reason)
        co_return stoppedGrab();

    ThumbnailRunGate& gate = deps_.gate;
    // A disposed gate is not waited for. No suspension lies between this check and the connections
    // below, so an opening on this thread cannot slip through.
    if (!gate.isOpen() && !gate.disposed()) {
        SharedFuture<void>::Promise opened;
        const std::unique_ptr<QObject, DeleteLater> context(new QObject());
        QObject::connect(&gate, &ThumbnailRunGate::changed, context.get(),
                         [opened](bool open) mutable {
                             if (open)
                                 opened.complete();
                         });
        // A gate that closes its stream ends the wait too, and the still goes on as if it had
        // opened.
        QObject::connect(&gate, &ThumbnailRunGate::streamClosed, context.get(),
                         [opened]() mutable { opened.complete(); });
        std::vector<QFuture<void>> waits{QFuture<void>(opened.future().qfuture()), stopped};
        co_await firstFinished(std::move(waits));
        if (!*alive)
            co_return StillGrab{std::nullopt, QStringLiteral("cancelled")};
    }
    if (request->reason)
        co_return stoppedGrab();

    // Started as a shared future so that it can be raced against the stop. A stopped still returns
    // at once, and the input runs to its end with its result dropped.
    const SharedFuture<std::optional<StillInput>> reading =
        SharedFuture<std::optional<StillInput>>::fromTask(callInput(std::move(input)));
    std::vector<QFuture<void>> inputWaits{QFuture<void>(reading.qfuture()), stopped};
    co_await firstFinished(std::move(inputWaits));
    if (!*alive)
        co_return StillGrab{std::nullopt, QStringLiteral("cancelled")};
    if (request->reason)
        co_return stoppedGrab();
    std::optional<StillInput> source;
    try {
        // Already finished here, so this only fetches the value or throws the input's failure.
        // That failure is logged in redacted form and gives the same reason as an input that
        // yields none.
        source = co_await reading;
    } catch (...) {
        FileLogService::instance().info(
            kVideoFrameGeneratorTag,
            QStringLiteral("no input: ") +
                redactFreeText(describeException(std::current_exception())));
        co_return StillGrab{std::nullopt, QStringLiteral("no_input")};
    }
    if (!source)
        co_return StillGrab{std::nullopt, QStringLiteral("no_input")};

    // The number makes the name unique, so a stopped generation that writes late cannot touch the
    // file of a newer still for the same key.
    const QString path = QDir(tempDir()).filePath(QStringLiteral("still_%1_%2.jpg")
                                                      .arg(thumbnailMd5Prefix(key))
                                                      .arg(++sequence_));
    // From milliseconds to fractional seconds: 90,500 ms becomes 90.5.
    const double positionSeconds = double(position.count()) / 1000.0;
    const SharedFuture<MpvThumbnailOutcome> generation =
        SharedFuture<MpvThumbnailOutcome>::fromTask(headless->generate(
            source->headers, request->id, path, source->tlsPolicy, source->url, positionSeconds,
            true));
    std::vector<QFuture<void>> generationWaits{QFuture<void>(generation.qfuture()), stopped};
    co_await firstFinished(std::move(generationWaits));
    // Both conditions matter: if the generation has finished by the time the stop is seen, its
    // result is used and not thrown away.
    if (request->reason && !generation.isFinished()) {
        if (*alive)
            headless->cancel(request->id);
        // Runs in the background, so the stopped still answers without waiting for the generation
        // to wind down.
        spawn(removeWhenSettled(generation, path), kVideoFrameGeneratorTag);
        co_return stoppedGrab();
    }
    const MpvThumbnailOutcome outcome = co_await generation;
    if (outcome.status != GrabStatus::ok) {
        // A failed generation may have left part of a file behind; removing one that does not
        // exist does no harm.
        co_await removeFile(path);
        co_return StillGrab{std::nullopt, toWire(outcome.status)};
    }
    const QByteArray bytes = co_await takeStillFile(path);
    // Reached when the generation reported success but the file was missing, unreadable or empty.
    if (bytes.isEmpty())
        co_return StillGrab{std::nullopt, QStringLiteral("encodeFailed")};
    co_return StillGrab{bytes, QStringLiteral("ok")};
}

// Deletes the files and keeps the folder. A failure is only reported, so clearing up cannot make
// its caller fail. Before init() there is nothing to clear.
QCoro::Task<> VideoFrameThumbnailGenerator::cleanupTempFiles() {
    if (!tempDir_)
        co_return;
    try {
        QCoro::Task<> clearing = runOn(stillFilePool(), [folder = *tempDir_] {
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                QFile::remove(file.filePath());
        });
        co_await std::move(clearing);
    } catch (...) {
        bestEffort(FailureLevel::debug, kVideoFrameGeneratorTag,
                   QStringLiteral("Clearing the still files"));
    }
}

QCoro::Task<> VideoFrameThumbnailGenerator::dispose() {
    // Not awaited: the folder path is copied into the job, so the clearing can finish after this
    // object is gone.
    spawn(cleanupTempFiles(), kVideoFrameGeneratorTag);
    // The local handle keeps the mpv generator alive until its own disposal has finished, whatever
    // happens to this object.
    const std::shared_ptr<MpvThumbnailGenerator> headless = deps_.headless;
    QCoro::Task<> disposing = headless->dispose();
    co_await std::move(disposing);
}

} // namespace kestro
