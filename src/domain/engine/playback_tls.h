#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "data/models/media_source.h"
#include "domain/security/server_certificate_probe.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

class CaBundleManager;

// What a playback's source asks for.
enum class PlaybackTlsPolicy { verify, legacyUnverified, userOptOut, notApplicable };

// What an open does about TLS.
enum class PlaybackTlsMode {
    // Verified against the attached CA bundle.
    verified,
    // Plain http under the verify policy.
    unencryptedHttp,
    // https under the verify policy, unverified: no usable CA bundle.
    unverifiedPlatformPending,
    // The source kind never verifies.
    unverifiedPolicy,
    // The user switched verification off for the source.
    unverifiedUserOptOut,
    // Not a network URL, or a local source kind.
    notApplicable,
    // https opened again against the system trust store after the engine rejected the CA bundle.
    degradedBundleRejected
};

QString toString(PlaybackTlsPolicy policy); // "PlaybackTlsPolicy.verify"
QString toString(PlaybackTlsMode mode);     // "PlaybackTlsMode.verified"

// How one open is classified for TLS.
struct PlaybackTlsDecision {
    PlaybackTlsPolicy policy = PlaybackTlsPolicy::notApplicable;
    PlaybackTlsMode mode = PlaybackTlsMode::notApplicable;
    // The CA bundle to verify against.
    std::optional<QString> caFile;

    // The FFmpeg TLS options of an http(s) open: verification against the CA file for a
    // verified or plain-http decision that carries one; verification against the system's
    // trust store ("tls_verify=1") for https under the verify policy without a usable bundle
    // and for the re-open after a rejected bundle; nothing otherwise (the engine's global
    // "tls-verify" then governs).
    std::optional<QString> lavfOptionsFor(const QString& url) const;
    // "PlaybackTlsDecision(verify → verified)"
    QString toString() const;
    bool operator==(const PlaybackTlsDecision&) const = default;
};

// The policy of a playback's source: media servers and WebDAV (unless its "verifyCert" is off)
// verify, IPTV playlists and playbacks without a source stay unverified, SMB and local files
// have no TLS concern.
PlaybackTlsPolicy playbackTlsPolicyFor(const std::optional<MediaSource>& source);

// Classifies an open. https under the verify policy is verified while the CA bundle manager
// holds a usable bundle (waiting briefly for a build in flight); a verified or plain-http
// decision carries the bundle's path. `bundles` defaults to the process's manager.
QCoro::Task<PlaybackTlsDecision> decidePlaybackTls(PlaybackTlsPolicy policy, QString url,
                                                   CaBundleManager* bundles = nullptr);
// The decision of an open made again after the engine rejected the bundle: plain http stays
// unencryptedHttp, anything else is degradedBundleRejected; no CA file.
PlaybackTlsDecision degradedAfterBundleRejected(const QString& url);

// http and https URLs carry the TLS options.
bool carriesTlsOptions(const QString& url);
// "tls_verify=1,ca_file=%<UTF-8 byte length>%<path>": the engine's length-prefixed quoting
// keeps any character of the path intact.
QString tlsLavfOptions(const QString& caFile);

// What an engine log line says about the TLS of an open.
enum class TlsLogSignal { certificateRejected, bundleRejected, bundleMissing };
QString toString(TlsLogSignal signal); // "TlsLogSignal.bundleMissing"

// Recognises the lines FFmpeg's GnuTLS layer prints (prefix "ffmpeg...", text "tls: ..."):
// a refused peer certificate or host name; a CA file that cannot be read; a CA file GnuTLS
// cannot parse (its ASN.1 and Base64 errors).
std::optional<TlsLogSignal> classifyTlsLog(const QString& prefix, const QString& text);

// What a degraded re-open needs.
struct TlsOpenTarget {
    qint64 epoch = 0;
    QString url;
    std::optional<TextMap> httpHeaders;
    bool live = false;
    QString caFile;

    // "TlsOpenTarget(epoch=3, live=false)"
    QString toString() const;
    bool operator==(const TlsOpenTarget&) const = default;
};

// A certificate rejection of one open, with the diagnosis the certificate probe gives later.
class PlaybackTlsFailure {
public:
    PlaybackTlsFailure(qint64 epoch, bool afterStart, QString url);

    qint64 epoch() const { return epoch_; }
    // Playback had started when the rejection came.
    bool afterStart() const { return afterStart_; }
    QString url() const { return url_; }
    // Completes once, with the first result given to completeDiagnosis.
    SharedFuture<TlsProbeResult> diagnosisFuture() const { return completer_.future(); }
    std::optional<TlsProbeResult> diagnosis() const { return diagnosis_; }

    // Records the diagnosis; later calls do nothing.
    void completeDiagnosis(const TlsProbeResult& result);
    // "PlaybackTlsFailure(epoch=3, TlsProbeResult(...))", "null" before the diagnosis.
    QString toString() const;

private:
    qint64 epoch_;
    bool afterStart_;
    QString url_;
    SharedFuture<TlsProbeResult>::Promise completer_;
    std::optional<TlsProbeResult> diagnosis_;
};

// The CA file of an open is missing: the session asks the bundle manager to restore it.
struct TlsBundleMissing {
    QString caFile;
};
// The engine could not use the CA file: the session marks the bundle rejected, and an open
// refused before playback started is made again against the system trust store
// (takeDegradedReopen).
struct TlsBundleRejected {
    TlsOpenTarget target;
    bool beforePlayback = false;
};
// The server's certificate was refused: the session probes it and reports the failure.
struct TlsCertificateRejected {
    std::shared_ptr<PlaybackTlsFailure> failure;
};
using TlsTrackerAction = std::variant<TlsBundleMissing, TlsBundleRejected, TlsCertificateRejected>;

// Watches the engine log of one player session's opens for TLS failures of opens that verify
// against a CA file. UI thread only.
class PlaybackTlsTracker {
public:
    // Resets everything for a new open.
    void beginOpen(qint64 epoch);
    void setDecision(const PlaybackTlsDecision& decision) { decision_ = decision; }
    // Starts the watch once the open's writes are done.
    void arm(const QString& url, const std::optional<TextMap>& httpHeaders, bool isLive);
    // Called with every position report; the first one after arm marks playback as started
    // and drops a pending re-open, since a later bundle failure is midstream.
    void playbackStarted();
    // What a log line means for the current open. A missing bundle is reported for every such
    // line; a bundle rejection and a certificate rejection at most once per open; a certificate
    // rejection after a bundle signal of the same open comes from the unusable bundle and is
    // not the server's fault, so it is not reported.
    std::optional<TlsTrackerAction> onLog(const QString& prefix, const QString& text);
    // The pending re-open when the open failed ("Failed to open ..."), handed out once.
    std::optional<TlsOpenTarget> takeDegradedReopen(const QString& errorText);

    std::optional<qint64> epoch() const { return epoch_; }
    const std::optional<PlaybackTlsDecision>& decision() const { return decision_; }
    bool isArmed() const { return armed_; }
    bool isStarted() const { return started_; }
    bool isBundleRejected() const { return bundleRejected_; }
    std::shared_ptr<PlaybackTlsFailure> failure() const { return failure_; }
    const std::optional<TlsOpenTarget>& reopenTarget() const { return reopenTarget_; }

private:
    std::optional<qint64> epoch_;
    std::optional<PlaybackTlsDecision> decision_;
    bool armed_ = false;
    bool started_ = false;
    std::optional<QString> url_;
    std::optional<TextMap> httpHeaders_;
    bool live_ = false;
    std::shared_ptr<PlaybackTlsFailure> failure_;
    bool bundleRejected_ = false;
    // A bundle line (missing or rejected) was seen in this open.
    bool bundleSignalled_ = false;
    std::optional<TlsOpenTarget> reopenTarget_;
};

} // namespace kestro
