#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/engine/playback_tls.h"
#include "domain/security/server_certificate_probe.h"
#include "toolkit/text_map.h"

namespace kestro {

class CaBundleManager;

// The session's watch over the TLS of its opens: the current open's decision in the tracker,
// the engine log lines that reject a certificate or the CA bundle, and what each leads to (the
// failure reported to the pages and diagnosed by probing the server, the bundle marked rejected
// or restored). UI thread only.
class PlaybackTlsWatch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "PlayerService";

    using CertificateProbe = std::function<QCoro::Task<TlsProbeResult>(QString url)>;

    // `bundles` is the manager the open's decision came from (the process's by default);
    // `probe` diagnoses a refused certificate (probeServerCertificate by default).
    explicit PlaybackTlsWatch(CaBundleManager* bundles = nullptr, CertificateProbe probe = {},
                              QObject* parent = nullptr);

    // After the open's epoch check: a fresh tracker for the open, holding its decision.
    void beginOpen(qint64 epoch, const PlaybackTlsDecision& decision);
    // Just before the engine loads the URL.
    void arm(const QString& url, const std::optional<TextMap>& httpHeaders, bool isLive);
    // The first position report above zero.
    void playbackStarted();
    // The engine log listener: one line of the player's log.
    void onEngineLog(const QString& prefix, const QString& text);
    // The re-open against the system trust store a bundle rejection before playback left, for the
    // open's first "Failed to open" error; handed out once.
    std::optional<TlsOpenTarget> takeDegradedReopen(const QString& errorText);
    // The re-open after a rejected bundle replaces the open's decision.
    void setDecision(const PlaybackTlsDecision& decision) { tracker_.setDecision(decision); }
    // No signal is emitted after this, not even one already queued.
    void dispose();

    // The current open's decision; nothing before the first open.
    const std::optional<PlaybackTlsDecision>& tlsDecision() const { return tracker_.decision(); }
    // The current open's certificate failure, if any.
    std::shared_ptr<PlaybackTlsFailure> tlsFailure() const { return tracker_.failure(); }
    const PlaybackTlsTracker& tracker() const { return tracker_; }

signals:
    // One per refused certificate of an open; delivered from the event loop, never from inside
    // onEngineLog.
    void tlsFailed(std::shared_ptr<kestro::PlaybackTlsFailure> failure);

private:
    void onCertificateRejected(const std::shared_ptr<PlaybackTlsFailure>& failure);
    void onBundleRejected(const TlsBundleRejected& rejection);
    void onBundleMissing(const TlsBundleMissing& missing);
    CaBundleManager& bundles() const;

    CaBundleManager* bundles_;
    CertificateProbe probe_;
    PlaybackTlsTracker tracker_;
    bool disposed_ = false;
};

// Probes the failure's server and completes its diagnosis with the result; a probe that throws
// gives the unknown result at the origin. Never fails.
QCoro::Task<> diagnoseTlsCertificate(std::shared_ptr<PlaybackTlsFailure> failure,
                                     PlaybackTlsWatch::CertificateProbe probe);

} // namespace kestro
