/*
 * Turns a media source and a URL into a TLS decision, renders that decision as FFmpeg options, and
 * reads the engine's log for signs that verification went wrong. The source gives a policy,
 * decidePlaybackTls combines it with the URL's scheme and the CA bundle manager, and
 * lavfOptionsFor writes the result out for one open. The tracker holds the state of the current
 * open and must be driven in order: beginOpen, then setDecision and arm, then log lines and
 * position reports. A rejected bundle leaves a pending target there, which takeDegradedReopen
 * releases once the open has failed.
 */
#include "domain/engine/playback_tls.h"

#include <QUrl>

#include "core/logging/file_log_service.h"
#include "data/models/webdav_config.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "domain/sources/registry/typed_config.h"

namespace kestro {

namespace {

const QString kPlaybackTlsTag = QStringLiteral("TLS");

// The lower-case scheme of a URL that parses, else nothing.
std::optional<QString> schemeOf(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    // A bare path such as "movie.mkv" has no scheme, so callers get nothing, which compares
    // unequal to both "http" and "https".
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return std::nullopt;
    return parsed.scheme().toLower();
}

// The two modes in which an attached CA file is used; lavfOptionsFor and the tracker's onLog both
// rely on this test.
bool isVerifyingMode(PlaybackTlsMode mode) {
    return mode == PlaybackTlsMode::verified || mode == PlaybackTlsMode::unencryptedHttp;
}

// WebDAV keeps verification on unless its configuration turns it off; a configuration that
// cannot be read verifies.
bool webdavVerifies(const MediaSource& source) {
    try {
        return typedConfigOf<WebdavConfig>(source).verifyCert;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

QString toString(PlaybackTlsPolicy policy) {
    const char* name = "";
    switch (policy) {
    case PlaybackTlsPolicy::verify:
        name = "verify";
        break;
    case PlaybackTlsPolicy::legacyUnverified:
        name = "legacyUnverified";
        break;
    case PlaybackTlsPolicy::userOptOut:
        name = "userOptOut";
        break;
    case PlaybackTlsPolicy::notApplicable:
        name = "notApplicable";
        break;
    }
    return QStringLiteral("PlaybackTlsPolicy.") + QLatin1String(name);
}

QString toString(PlaybackTlsMode mode) {
    const char* name = "";
    switch (mode) {
    case PlaybackTlsMode::verified:
        name = "verified";
        break;
    case PlaybackTlsMode::unencryptedHttp:
        name = "unencryptedHttp";
        break;
    case PlaybackTlsMode::unverifiedPlatformPending:
        name = "unverifiedPlatformPending";
        break;
    case PlaybackTlsMode::unverifiedPolicy:
        name = "unverifiedPolicy";
        break;
    case PlaybackTlsMode::unverifiedUserOptOut:
        name = "unverifiedUserOptOut";
        break;
    case PlaybackTlsMode::notApplicable:
        name = "notApplicable";
        break;
    case PlaybackTlsMode::degradedBundleRejected:
        name = "degradedBundleRejected";
        break;
    }
    return QStringLiteral("PlaybackTlsMode.") + QLatin1String(name);
}

QString toString(TlsLogSignal signal) {
    switch (signal) {
    case TlsLogSignal::certificateRejected:
        return QStringLiteral("TlsLogSignal.certificateRejected");
    case TlsLogSignal::bundleRejected:
        return QStringLiteral("TlsLogSignal.bundleRejected");
    case TlsLogSignal::bundleMissing:
        return QStringLiteral("TlsLogSignal.bundleMissing");
    }
    return {};
}

std::optional<QString> PlaybackTlsDecision::lavfOptionsFor(const QString& url) const {
    if (!carriesTlsOptions(url))
        return std::nullopt;
    // Plain http without a bundle fails this test and the next one, so it gets no options.
    if (caFile && isVerifyingMode(mode))
        return tlsLavfOptions(*caFile);
    // https that should verify but has no usable bundle is still verified, against the
    // system's trust store, which GnuTLS loads when no CA file is named.
    if (mode == PlaybackTlsMode::unverifiedPlatformPending ||
        mode == PlaybackTlsMode::degradedBundleRejected)
        return QStringLiteral("tls_verify=1");
    return std::nullopt;
}

QString PlaybackTlsDecision::toString() const {
    // Section 1 is the part after the dot, "verify" from "PlaybackTlsPolicy.verify". The kestro::
    // qualifier is needed because this member hides the free toString overloads.
    const QString policyName = kestro::toString(policy).section(QLatin1Char('.'), 1);
    const QString modeName = kestro::toString(mode).section(QLatin1Char('.'), 1);
    return QStringLiteral("PlaybackTlsDecision(") + policyName + QStringLiteral(" \u2192 ") +
           modeName + QLatin1Char(')');
}

PlaybackTlsPolicy playbackTlsPolicyFor(const std::optional<MediaSource>& source) {
    if (!source) {
        FileLogService::instance().info(
            kPlaybackTlsTag, QStringLiteral("no source for this playback; TLS stays unverified"));
        return PlaybackTlsPolicy::legacyUnverified;
    }
    switch (source->type) {
    case SourceType::emby:
    case SourceType::jellyfin:
        return PlaybackTlsPolicy::verify;
    case SourceType::webdav:
        return webdavVerifies(*source) ? PlaybackTlsPolicy::verify : PlaybackTlsPolicy::userOptOut;
    case SourceType::m3u8:
        return PlaybackTlsPolicy::legacyUnverified;
    case SourceType::smb:
    case SourceType::local:
        return PlaybackTlsPolicy::notApplicable;
    }
    // Reached only by a value outside the cases above, which then verifies.
    return PlaybackTlsPolicy::verify;
}

// The URL is taken by value because the coroutine may suspend while waiting for the bundle; a
// manager passed in must outlive that wait.
QCoro::Task<PlaybackTlsDecision> decidePlaybackTls(PlaybackTlsPolicy policy, QString url,
                                                   CaBundleManager* bundles) {
    switch (policy) {
    case PlaybackTlsPolicy::legacyUnverified:
        co_return PlaybackTlsDecision{policy, PlaybackTlsMode::unverifiedPolicy, std::nullopt};
    case PlaybackTlsPolicy::userOptOut:
        co_return PlaybackTlsDecision{policy, PlaybackTlsMode::unverifiedUserOptOut, std::nullopt};
    case PlaybackTlsPolicy::notApplicable:
        co_return PlaybackTlsDecision{policy, PlaybackTlsMode::notApplicable, std::nullopt};
    case PlaybackTlsPolicy::verify:
        break;
    }
    CaBundleManager& manager = bundles ? *bundles : CaBundleManager::instance();
    const std::optional<QString> scheme = schemeOf(url);
    if (scheme == QLatin1String("http")) {
        // A plain open that the server redirects to https verifies against the bundle.
        const std::optional<QString> bundle = co_await manager.usableBundlePathAfterBuild();
        co_return PlaybackTlsDecision{policy, PlaybackTlsMode::unencryptedHttp, bundle};
    }
    if (scheme == QLatin1String("https")) {
        const std::optional<QString> bundle = co_await manager.usableBundlePathAfterBuild();
        if (bundle)
            co_return PlaybackTlsDecision{policy, PlaybackTlsMode::verified, bundle};
        co_return PlaybackTlsDecision{policy, PlaybackTlsMode::unverifiedPlatformPending,
                                      std::nullopt};
    }
    // Other schemes and plain paths end here: the policy stays verify while the mode says TLS does
    // not apply.
    co_return PlaybackTlsDecision{policy, PlaybackTlsMode::notApplicable, std::nullopt};
}

// With no CA file in the decision, onLog ignores the log lines of the re-opened stream, so one
// rejected bundle cannot trigger a chain of re-opens.
PlaybackTlsDecision degradedAfterBundleRejected(const QString& url) {
    const PlaybackTlsMode mode = schemeOf(url) == QLatin1String("http")
                                     ? PlaybackTlsMode::unencryptedHttp
                                     : PlaybackTlsMode::degradedBundleRejected;
    return {PlaybackTlsPolicy::verify, mode, std::nullopt};
}

bool carriesTlsOptions(const QString& url) {
    const std::optional<QString> scheme = schemeOf(url);
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString tlsLavfOptions(const QString& caFile) {
    // The length counts UTF-8 bytes, not characters: "/tmp/é.pem" has 10 characters but 11 bytes,
    // giving "ca_file=%11%/tmp/é.pem". A character count would cut the path short.
    return QStringLiteral("tls_verify=1,ca_file=%") + QString::number(caFile.toUtf8().size()) +
           QLatin1Char('%') + caFile;
}

std::optional<TlsLogSignal> classifyTlsLog(const QString& prefix, const QString& text) {
    if (!prefix.startsWith(QLatin1String("ffmpeg")))
        return std::nullopt;
    // The engine hands log lines over with their line end.
    const QString line = text.trimmed();
    if (!line.startsWith(QLatin1String("tls: ")))
        return std::nullopt;
    // 5 is the length of "tls: ". Fixed messages are compared whole below, while those that
    // continue with a host name or parser detail are matched by their start.
    const QString message = line.mid(5);
    if (message == QLatin1String("Peer certificate failed verification") ||
        message.startsWith(QLatin1String("The certificate's owner does not match hostname ")))
        return TlsLogSignal::certificateRejected;
    if (message == QLatin1String("Error while reading file."))
        return TlsLogSignal::bundleMissing;
    if (message.startsWith(QLatin1String("ASN1 parser: ")) ||
        message == QLatin1String("Base64 decoding error.") ||
        message == QLatin1String("Base64 unexpected header error."))
        return TlsLogSignal::bundleRejected;
    return std::nullopt;
}

QString TlsOpenTarget::toString() const {
    return QStringLiteral("TlsOpenTarget(epoch=%1, live=%2)")
        .arg(epoch)
        .arg(live ? QStringLiteral("true") : QStringLiteral("false"));
}

PlaybackTlsFailure::PlaybackTlsFailure(qint64 epoch, bool afterStart, QString url)
    : epoch_(epoch), afterStart_(afterStart), url_(std::move(url)) {}

void PlaybackTlsFailure::completeDiagnosis(const TlsProbeResult& result) {
    if (diagnosis_)
        return;
    // Stored before the promise completes, so code woken by the future already finds diagnosis()
    // filled. The guard above keeps the promise from being completed twice.
    diagnosis_ = result;
    completer_.complete(result);
}

QString PlaybackTlsFailure::toString() const {
    return QStringLiteral("PlaybackTlsFailure(epoch=%1, %2)")
        .arg(epoch_)
        .arg(diagnosis_ ? diagnosis_->toString() : QStringLiteral("null"));
}

// Replaces the whole object, the decision included, so setDecision and arm have to follow this
// call. A failure already handed out lives on through its shared pointer.
void PlaybackTlsTracker::beginOpen(qint64 epoch) {
    *this = PlaybackTlsTracker();
    epoch_ = epoch;
}

void PlaybackTlsTracker::arm(const QString& url, const std::optional<TextMap>& httpHeaders,
                             bool isLive) {
    url_ = url;
    httpHeaders_ = httpHeaders;
    live_ = isLive;
    armed_ = true;
}

void PlaybackTlsTracker::playbackStarted() {
    // A position report that comes before arm must not count as the start of the new open.
    if (!armed_)
        return;
    started_ = true;
    reopenTarget_.reset();
}

std::optional<TlsTrackerAction> PlaybackTlsTracker::onLog(const QString& prefix,
                                                          const QString& text) {
    const std::optional<TlsLogSignal> signal = classifyTlsLog(prefix, text);
    // Also guards the dereferences below: epoch, URL and CA file are known to be present past this
    // point.
    if (!signal || !armed_ || !epoch_ || !url_ || !decision_ || !decision_->caFile ||
        !isVerifyingMode(decision_->mode))
        return std::nullopt;
    switch (*signal) {
    case TlsLogSignal::bundleMissing:
        bundleSignalled_ = true;
        return TlsBundleMissing{*decision_->caFile};
    case TlsLogSignal::bundleRejected: {
        // Set even for a repeated line, and it silences later certificate rejections of this open.
        // The reverse does not hold: a bundle line after a certificate rejection is still
        // reported.
        bundleSignalled_ = true;
        if (bundleRejected_)
            return std::nullopt;
        bundleRejected_ = true;
        TlsOpenTarget target{*epoch_, *url_, httpHeaders_, live_, *decision_->caFile};
        // Copied before the target is moved into the action. Once playback has started nothing is
        // kept, and the action carries beforePlayback = false.
        if (!started_)
            reopenTarget_ = target;
        return TlsBundleRejected{std::move(target), !started_};
    }
    case TlsLogSignal::certificateRejected:
        if (failure_ || bundleSignalled_)
            return std::nullopt;
        // The tracker shares this object with the action's receiver, so a diagnosis completed
        // there is visible through failure() too.
        failure_ = std::make_shared<PlaybackTlsFailure>(*epoch_, started_, *url_);
        return TlsCertificateRejected{failure_};
    }
    return std::nullopt;
}

std::optional<TlsOpenTarget> PlaybackTlsTracker::takeDegradedReopen(const QString& errorText) {
    // An error with another text leaves the target pending for a later call.
    if (!reopenTarget_ || !errorText.startsWith(QLatin1String("Failed to open")))
        return std::nullopt;
    std::optional<TlsOpenTarget> target = std::move(reopenTarget_);
    // Moving from an optional leaves it engaged, so without this reset a second call would hand
    // out an emptied target.
    reopenTarget_.reset();
    return target;
}

} // namespace kestro
