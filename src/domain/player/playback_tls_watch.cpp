/*
 * Turns engine log lines about TLS into actions for the current open. beginOpen and arm set up the
 * tracker, onEngineLog feeds it lines, and the action it answers goes to one of three handlers. A
 * refused certificate is diagnosed in the background and announced by a queued signal; a refused
 * bundle is marked with the bundle manager, and a missing one is restored. The re-open after a
 * refused bundle is not started here: the caller collects it through takeDegradedReopen.
 */
#include "domain/player/playback_tls_watch.h"

#include <QMetaObject>

#include "core/logging/file_log_service.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

const QString kPlaybackTlsWatchTag = QString::fromLatin1(PlaybackTlsWatch::kLogTag);

} // namespace

PlaybackTlsWatch::PlaybackTlsWatch(CaBundleManager* bundles, CertificateProbe probe,
                                   QObject* parent)
    : QObject(parent), bundles_(bundles), probe_(std::move(probe)) {
    // An empty std::function would throw when called, so the default probe fills it before a
    // diagnosis can copy it.
    if (!probe_)
        probe_ = [](QString url) { return probeServerCertificate(std::move(url)); };
}

void PlaybackTlsWatch::beginOpen(qint64 epoch, const PlaybackTlsDecision& decision) {
    tracker_.beginOpen(epoch);
    tracker_.setDecision(decision);
    fileLog().info(kPlaybackTlsWatchTag, QStringLiteral("TLS: ") + decision.toString());
}

void PlaybackTlsWatch::arm(const QString& url, const std::optional<TextMap>& httpHeaders,
                           bool isLive) {
    tracker_.arm(url, httpHeaders, isLive);
}

void PlaybackTlsWatch::playbackStarted() {
    tracker_.playbackStarted();
}

std::optional<TlsOpenTarget> PlaybackTlsWatch::takeDegradedReopen(const QString& errorText) {
    return tracker_.takeDegradedReopen(errorText);
}

void PlaybackTlsWatch::dispose() {
    // Checked on each log line and again when a queued signal is delivered. A diagnosis already
    // spawned carries on, as it holds its own failure pointer and probe copy.
    disposed_ = true;
}

void PlaybackTlsWatch::onEngineLog(const QString& prefix, const QString& text) {
    if (disposed_)
        return;
    const std::optional<TlsTrackerAction> action = tracker_.onLog(prefix, text);
    if (!action)
        return;
    if (const auto* rejected = std::get_if<TlsCertificateRejected>(&*action))
        onCertificateRejected(rejected->failure);
    else if (const auto* bundle = std::get_if<TlsBundleRejected>(&*action))
        onBundleRejected(*bundle);
    else if (const auto* missing = std::get_if<TlsBundleMissing>(&*action))
        onBundleMissing(*missing);
}

void PlaybackTlsWatch::onCertificateRejected(const std::shared_ptr<PlaybackTlsFailure>& failure) {
    fileLog().warning(kPlaybackTlsWatchTag,
                      QStringLiteral("TLS: mpv rejected the server certificate (open %1); "
                                     "playback refused")
                          .arg(failure->epoch()));
    spawn(diagnoseTlsCertificate(failure, probe_), QStringLiteral("TLS diagnosis"));
    // The signal does not wait for the diagnosis, so a receiver may see a failure whose diagnosis
    // is still open. With this as context, Qt drops the queued call if the watch is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            if (!disposed_)
                emit tlsFailed(failure);
        },
        Qt::QueuedConnection);
}

void PlaybackTlsWatch::onBundleRejected(const TlsBundleRejected& rejection) {
    // Without a CA file there is no bundle to mark; the rejection is still logged.
    if (!rejection.target.caFile.isEmpty())
        bundles().markRejected(rejection.target.caFile);
    fileLog().warning(
        kPlaybackTlsWatchTag,
        QStringLiteral("TLS: GnuTLS rejected the CA bundle (open %1, %2)")
            .arg(rejection.target.epoch)
            .arg(rejection.beforePlayback
                     ? QStringLiteral("before playback: re-opening against the system "
                                      "trust store once it fails")
                     : QStringLiteral("midstream: left to reconnect/recovery")));
}

void PlaybackTlsWatch::onBundleMissing(const TlsBundleMissing& missing) {
    // Runs detached, so the log listener returns without waiting for the restore.
    spawn(bundles().restore(missing.caFile), QStringLiteral("CA bundle restore"));
}

// A given manager is not owned and has to outlive the watch.
CaBundleManager& PlaybackTlsWatch::bundles() const {
    return bundles_ ? *bundles_ : CaBundleManager::instance();
}

QCoro::Task<> diagnoseTlsCertificate(std::shared_ptr<PlaybackTlsFailure> failure,
                                     PlaybackTlsWatch::CertificateProbe probe) {
    // This value stands if the probe throws before assigning a result.
    TlsProbeResult result = TlsProbeResult::unknownAt(TlsFailureHop::origin);
    try {
        QCoro::Task<TlsProbeResult> probing = probe(failure->url());
        result = co_await std::move(probing);
    } catch (...) {
        // A probe that fails tells nothing about the certificate.
        bestEffort(FailureLevel::debug, kPlaybackTlsWatchTag,
                   QStringLiteral("Probing the certificate"));
    }
    fileLog().info(kPlaybackTlsWatchTag,
                   QStringLiteral("TLS diagnosis (open %1): ").arg(failure->epoch()) +
                       result.toString());
    // Outside the try block, so the diagnosis is completed after a failed probe too.
    failure->completeDiagnosis(result);
}

} // namespace kestro
