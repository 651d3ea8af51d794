/*
 * Turns a request for a thumbnail or still into a job for a worker process and its answer into an
 * outcome. generate() first asks the self-heal check for leave, then follows redirects where
 * credentials call for it, settles the TLS options, submits the job to a scheduler built on first
 * use, and maps the reply. Its coroutines can outlive the generator, so they hold a shared alive
 * flag and test it after a suspension before they touch members. Until a redirect check has ended,
 * its key is found in probes_ and not yet in the scheduler, which is why cancel() looks in both.
 */
#include "domain/thumbnail/mpv_thumbnail_generator.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "domain/engine/stream_tuning.h"
#include "domain/thumbnail/process_thumbnail_worker.h"
#include "domain/thumbnail/thumbnail_redirect_guard.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "domain/thumbnail/thumbnail_self_heal.h"
#include "mpv/native_library.h"

namespace kestro {

namespace {

const QString kGeneratorTag = QStringLiteral("Thumbnail");
constexpr int kJobsPerEngine = 50;
constexpr int kRedirectHops = 5;
constexpr std::chrono::seconds kRedirectTimeout{10};

std::int64_t msSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started)
        .count();
}

// The time runs from the start of the request, so it includes waiting for the gate, redirects and
// the queue, unlike the load, capture and encode times in the detail.
MpvThumbnailOutcome outcomeOf(GrabStatus status, std::chrono::steady_clock::time_point started,
                              std::optional<QString> detail = std::nullopt) {
    return {status, msSince(started), std::move(detail)};
}

// Joins the parts with " | ", for example "codec=h264 | 1920x1080 | load=120ms capture=30ms
// encode=8ms" after the status. A missing height prints as 0. Redaction runs on the joined text,
// so it covers the grab's log lines as well.
QString describeDetail(GrabStatus status, const MpvThumbnailJobResult& result) {
    const GrabResult& grab = result.grab;
    QStringList items{toWire(status)};
    if (grab.codec)
        items << QStringLiteral("codec=") + *grab.codec;
    if (grab.width)
        items << QStringLiteral("%1x%2").arg(*grab.width).arg(grab.height.value_or(0));
    if (grab.endFileError)
        items << QStringLiteral("end_file=%1").arg(*grab.endFileError);
    items << QStringLiteral("load=%1ms capture=%2ms encode=%3ms")
                 .arg(grab.loadMs)
                 .arg(grab.captureMs)
                 .arg(result.encodeMs);
    if (grab.engineStuck)
        items << QStringLiteral("engine stuck, destroyed");
    items << grab.log;
    return redactFreeText(items.join(QStringLiteral(" | ")));
}

} // namespace

// Statuses not listed, among them ok, cancelled, engineUnavailable and loadFailed, give false. A
// newly added status therefore allows no fallback until it is listed here.
bool MpvThumbnailOutcome::allowsFallback() const {
    switch (status) {
    case GrabStatus::unrecognizedFormat:
    case GrabStatus::endedBeforeFrame:
    case GrabStatus::captureTimeout:
    case GrabStatus::encodeFailed:
    case GrabStatus::internalError:
        return true;
    default:
        return false;
    }
}

ThumbnailDevicePolicy ThumbnailDevicePolicy::forDevice(bool smallDevice) {
    return {2, smallDevice ? 1 : 2};
}

QString ThumbnailDevicePolicy::toString() const {
    return QStringLiteral("ThumbnailDevicePolicy(workers=%1, threads=%2)").arg(workers).arg(threads);
}

std::unique_ptr<ThumbnailScheduler> makeProcessThumbnailScheduler(const MpvSchedulerConfig& config) {
    // The config is copied into the closure because the scheduler spawns workers long after this
    // function has returned. The gate is passed on by reference and must outlive the scheduler.
    ThumbnailWorkerSpawn spawn = [config]() -> QCoro::Task<std::shared_ptr<ThumbnailWorker>> {
        // markerPath() is called anew for each spawn, so it can give every worker a marker of its
        // own.
        MpvWorkerConfig worker{config.libraryPath, config.policy.threads, kJobsPerEngine,
                               kGrabDeadlines, config.markerPath(), config.build};
        co_return co_await ProcessThumbnailWorker::spawn(std::move(worker));
    };
    ThumbnailSchedulerLimits limits;
    limits.maxWorkers = config.policy.workers;
    return std::make_unique<ThumbnailScheduler>(std::move(spawn), *config.gate, config.engineReady,
                                                CancellableTimerStarter{}, limits);
}

QStringList httpHeaderFields(const TextMap& headers) {
    static const QRegularExpression badName(QStringLiteral("[\r\n:]"));
    static const QRegularExpression badValue(QStringLiteral("[\r\n]"));
    QStringList lines;
    for (const auto& [name, value] : headers.entries()) {
        // The whole header is dropped, not trimmed. A value such as "a\r\nX: b" would otherwise
        // turn into two header lines. A colon is refused in the name only, where it would shift
        // the split between name and value.
        if (name.isEmpty() || name.contains(badName) || value.contains(badValue))
            continue;
        lines << name + QStringLiteral(": ") + value;
    }
    return lines;
}

QString mpvInputFor(const QString& url) {
    if (!url.startsWith(QLatin1String("file://")))
        return url;
    const QUrl parsed(url);
    const QString path = parsed.isValid() ? parsed.toLocalFile() : QString();
    return path.isEmpty() ? url : path;
}

QCoro::Task<std::optional<QString>> thumbnailTlsOptions(PlaybackTlsPolicy policy, QString url) {
    const PlaybackTlsDecision decision = co_await decidePlaybackTls(policy, url);
    co_return decision.lavfOptionsFor(url);
}

MpvThumbnailGenerator::MpvThumbnailGenerator(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
    // An injected lookup is kept; the native library search is only the default.
    if (!deps_.libraryPath)
        deps_.libraryPath = [] { return velune::NativeLibrary::pathIfFound(); };
}

MpvThumbnailGenerator::~MpvThumbnailGenerator() {
    *alive_ = false;
}

// Answers from what is known so far, without running the self-heal check; ready() does that as
// well.
bool MpvThumbnailGenerator::available() const {
    if (disposed_ || declined_ || (scheduler_ && scheduler_->disabled()))
        return false;
    return deps_.libraryPath().has_value();
}

ThumbnailDevicePolicy MpvThumbnailGenerator::policy() {
    if (!policy_)
        policy_ = ThumbnailDevicePolicy::current();
    return *policy_;
}

void MpvThumbnailGenerator::wireGateOnce() {
    if (wired_)
        return;
    // Set before the call, so wireGate() is not run again even if it throws.
    wired_ = true;
    if (deps_.wireGate)
        gateUndo_ = deps_.wireGate();
}

QCoro::Task<bool> MpvThumbnailGenerator::ready() {
    if (!available())
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    const bool allowed = co_await deps_.selfHeal.evaluate();
    if (!*alive)
        co_return false;
    if (!allowed)
        declined_ = true;
    // Asked again because the generator may have been disposed, or the scheduler disabled, while
    // the check was suspended.
    if (!available())
        co_return false;
    wireGateOnce();
    co_return true;
}

// Built once: the library path of the first call stays in use, and a different path in a later
// call has no effect. The closure holds selfHeal by reference, so that must outlive the scheduler.
ThumbnailScheduler& MpvThumbnailGenerator::scheduler(const QString& libraryPath) {
    if (!scheduler_) {
        ThumbnailSelfHeal& selfHeal = deps_.selfHeal;
        scheduler_ = deps_.schedulerFactory(MpvSchedulerConfig{
            policy(), libraryPath, &deps_.gate, deps_.engineReady,
            [&selfHeal] { return selfHeal.nextMarkerPath(); }, selfHeal.build()});
    }
    return *scheduler_;
}

// No value means carry on, with url and headers rewritten in place; a value is the final outcome.
// Both references point into the frame of generate(), which stays alive while it awaits this call.
QCoro::Task<std::optional<MpvThumbnailOutcome>>
MpvThumbnailGenerator::probeRedirects(QString key, QString& url, TextMap& headers,
                                      PlaybackTlsPolicy tlsPolicy,
                                      std::chrono::steady_clock::time_point started) {
    const std::shared_ptr<bool> alive = alive_;
    auto probe = std::make_shared<Probe>();
    probes_[key] = probe;
    // The alive flag is tested first, since disposed_ may not be read once the generator is gone.
    const auto stopped = [&] { return !*alive || probe->cancelled || disposed_; };
    const auto leave = [&] {
        if (!*alive)
            return;
        const auto found = probes_.find(key);
        // A second request with the same key replaces the map entry. Without the comparison, the
        // older probe would erase the newer one's entry on its way out and cancel() could no
        // longer find it.
        if (found != probes_.end() && found->second == probe)
            probes_.erase(found);
    };
    try {
        if (!deps_.gate.isOpen()) {
            // Both connections hang on this local object, so they end with the block.
            QObject context;
            SharedFuture<void>::Promise wake = probe->wake;
            QObject::connect(&deps_.gate, &ThumbnailRunGate::changed, &context, [wake](bool open) mutable {
                if (open)
                    wake.complete();
            });
            QObject::connect(&deps_.gate, &ThumbnailRunGate::streamClosed, &context,
                             [wake]() mutable { wake.complete(); });
            // Tested after connecting: a gate disposed earlier may send no further signal, and the
            // wait below would then not end.
            if (deps_.gate.disposed())
                wake.complete();
            co_await wake.future();
        }
        if (stopped()) {
            leave();
            co_return outcomeOf(GrabStatus::cancelled, started);
        }
        const ResolvedThumbnailInput resolved = co_await resolveCredentialedRedirects(
            url, headers, tlsPolicy, kRedirectHops, kRedirectTimeout);
        // Tested again because a cancel during the redirect check only sets the flag; it is
        // noticed once the check returns.
        if (stopped()) {
            leave();
            co_return outcomeOf(GrabStatus::cancelled, started);
        }
        url = resolved.url;
        headers = resolved.headers;
        // Only the host is logged, or "?" when there is none, so path and query stay out of the
        // log.
        if (resolved.credentialsWithheld) {
            const QUrl parsed(resolved.url);
            FileLogService::instance().info(
                kGeneratorTag, QStringLiteral("redirected to %1: credentials withheld")
                          .arg(parsed.isValid() && !parsed.host().isEmpty() ? parsed.host()
                                                                            : QStringLiteral("?")));
        }
        leave();
        co_return std::nullopt;
    } catch (const std::exception& error) {
        // A failed redirect check ends the request as loadFailed; the job is not submitted with
        // the original URL and headers.
        leave();
        co_return outcomeOf(GrabStatus::loadFailed, started,
                            redactFreeText(QStringLiteral("loadFailed | ") +
                                           QString::fromUtf8(error.what())));
    }
}

QCoro::Task<MpvThumbnailOutcome>
MpvThumbnailGenerator::generate(TextMap headers, QString key, QString outputPath,
                                PlaybackTlsPolicy tlsPolicy, QString url,
                                std::optional<double> positionSeconds, bool still) {
    const auto started = std::chrono::steady_clock::now();
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<QString> libraryPath = deps_.libraryPath();
    if (disposed_ || !libraryPath)
        co_return outcomeOf(GrabStatus::engineUnavailable, started);
    // The self-heal verdict comes before the scheduler is created, so a refusal starts no worker.
    const bool allowed = co_await deps_.selfHeal.evaluate();
    if (!*alive)
        co_return outcomeOf(GrabStatus::cancelled, started);
    if (!allowed)
        declined_ = true;
    if (disposed_ || declined_)
        co_return outcomeOf(GrabStatus::engineUnavailable, started);
    wireGateOnce();
    ThumbnailScheduler& jobs = scheduler(*libraryPath);

    if (needsRedirectCheck(url, headers)) {
        const std::optional<MpvThumbnailOutcome> early =
            co_await probeRedirects(key, url, headers, tlsPolicy, started);
        if (!*alive)
            co_return outcomeOf(GrabStatus::cancelled, started);
        if (early)
            co_return *early;
    }

    std::optional<QString> tls;
    try {
        // Decided only after the redirect check, because url may have changed there and the
        // options depend on it.
        tls = co_await thumbnailTlsOptions(tlsPolicy, url);
    } catch (const std::exception& error) {
        FileLogService::instance().warning(kGeneratorTag, QStringLiteral("TLS decision failed: ") +
                                                     QString::fromUtf8(error.what()));
    }
    if (!*alive || disposed_)
        co_return outcomeOf(GrabStatus::cancelled, started);
    // As the player's opens: a remote input keeps "file" out of its protocol whitelist.
    const StreamTuningKind kind = classifyForTuning(url);
    // The kind was taken from the URL, before mpvInputFor() turns a file URL into a plain path.
    MpvThumbnailJob job{mpvInputFor(url),
                        outputPath,
                        httpHeaderFields(headers),
                        streamLavfOptions(kind, tls),
                        demuxerLavfOptions(kind, tls),
                        positionSeconds,
                        still};
    const ThumbnailMessage answer = co_await jobs.submit(key, job.toMap(), still);
    if (!*alive)
        co_return outcomeOf(GrabStatus::cancelled, started);
    const MpvThumbnailJobResult result = MpvThumbnailJobResult::fromMap(answer);
    GrabStatus status = result.grab.status;
    // A frame that was grabbed but not written leaves the caller without a file, so ok becomes
    // encodeFailed, which allows a fallback. A reply that lacks the written flag reads as false
    // and ends the same way.
    if (status == GrabStatus::ok && !result.written)
        status = GrabStatus::encodeFailed;
    if (status == GrabStatus::ok)
        deps_.selfHeal.recordSuccess();
    // Logged once per generator, since each result from an engine repeats the same list.
    if (!result.failedOptions.isEmpty() && !optionsLogged_) {
        optionsLogged_ = true;
        FileLogService::instance().warning(kGeneratorTag, QStringLiteral("engine refused options: ") +
                                                     result.failedOptions.join(QStringLiteral(", ")));
    }
    co_return outcomeOf(status, started, describeDetail(status, result));
}

bool MpvThumbnailGenerator::cancel(const QString& key) {
    const auto found = probes_.find(key);
    if (found != probes_.end()) {
        found->second->cancelled = true;
        // Wakes a probe that is waiting for the gate, which then sees the flag and ends as
        // cancelled. The return value is false when neither the probes nor the scheduler know the
        // key.
        found->second->wake.complete();
        return true;
    }
    return scheduler_ && scheduler_->cancel(key);
}

QCoro::Task<> MpvThumbnailGenerator::dispose() {
    if (disposed_)
        co_return;
    // Set before the wake-ups, because a woken probe reads this flag to tell a disposal from an
    // opened gate. A second call returns at once and does not wait for the first to finish.
    disposed_ = true;
    // A probe waiting for the gate ends as cancelled.
    for (auto& [key, probe] : probes_)
        probe->wake.complete();
    if (scheduler_)
        co_await scheduler_->dispose();
}

} // namespace kestro
