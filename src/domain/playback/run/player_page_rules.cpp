/*
 * Turns facts about an open, a running playback or a recovery into one decision: a failure card,
 * an overlay, a back action, a wait or a route reaction. The functions keep no state and touch no
 * player, so a caller must itself hold whatever carries over between calls, such as the recovery
 * anchor. Decisions are written as ordered tests in which the first match returns, so moving a
 * test changes the answer when two conditions hold together. The text forms depend on the order in
 * which the enum values are declared.
 */
#include "domain/playback/run/player_page_rules.h"

#include <QUrl>
#include <array>

#include "domain/playback/watch_rules.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"

namespace kestro {

using namespace std::chrono_literals;

namespace {

// Uses the enum's numeric value as an index, so names must follow the declaration order exactly:
// StartupOverlay::recoveryWaiting is 3 and picks the fourth name. Inserting or reordering an enum
// value without the same change in its list shifts the texts silently; at() throws
// std::out_of_range only when the index passes the end.
template <typename E, std::size_t N>
QString wireOf(E value, const std::array<const char*, N>& names) {
    return QString::fromLatin1(names.at(static_cast<std::size_t>(value)));
}

} // namespace

// An empty status equals none of the three values, so an unknown login state is not a credential
// problem.
bool isCredentialProblem(std::optional<CredentialStatus> status) {
    return status == CredentialStatus::unavailable || status == CredentialStatus::needsReentry ||
           status == CredentialStatus::rejectedByServer;
}

QString toWire(PlayerOpenPhase phase) {
    return wireOf(phase, std::array{"resolving", "starting", "started", "failed"});
}

// Lists the failures that do not offer Retry; a kind added to the enum later offers it unless it
// is added here.
bool canRetry(OpenFailureKind kind) {
    switch (kind) {
    case OpenFailureKind::sourceMissing:
    case OpenFailureKind::smbUnsupported:
    case OpenFailureKind::unsupportedVideoCodec:
    case OpenFailureKind::videoUndecodableSilent:
    case OpenFailureKind::nothingToPlay:
        return false;
    default:
        return true;
    }
}

QString toWire(StartupOverlay overlay) {
    return wireOf(overlay, std::array{"none", "opening", "recovering", "recoveryWaiting",
                                      "recoveryFailed", "playbackError", "openFailed"});
}

QString toWire(CertificateCardSlot slot) {
    return wireOf(slot, std::array{"openFailed", "recoveryFailed"});
}

QString toWire(RecoveryPhase phase) {
    return wireOf(phase, std::array{"none", "reconnecting", "waiting", "failed"});
}

QString toWire(RecoveryStage stage) { return wireOf(stage, std::array{"server", "video", "seek"}); }

QString toWire(VideoRouteChangeAction action) {
    return wireOf(action, std::array{"apply", "defer", "ignore"});
}

// The visitor has one overload for each alternative, so a response type added to the variant does
// not compile until it has a text here.
QString toString(const FileEndResponse& response) {
    struct Name {
        QString operator()(const FileEndLadder&) const { return QStringLiteral("the ladder"); }
        QString operator()(const FileEndCard& card) const {
            return QStringLiteral("card(%1)").arg(toWire(card.kind));
        }
        QString operator()(const FileEndUnrecognizedFormat&) const {
            return QStringLiteral("unrecognized format");
        }
        QString operator()(const FileEndAskCredentials&) const {
            return QStringLiteral("ask credentials, then the ladder");
        }
    };
    return std::visit(Name{}, response);
}

std::optional<OpenFailureKind> openFailureKindForResolveError(std::exception_ptr error) {
    // Rethrowing is how the type behind an exception_ptr is found. An SMB exception with another
    // reason gives false, as does a foreign type, and the credential test below then has its turn.
    const auto smbUnsupported = [&error] {
        try {
            std::rethrow_exception(error);
        } catch (const SmbStreamUnavailableException& smb) {
            return smb.reason() == SmbStreamFailure::unsupportedPlatform;
        } catch (...) {
            return false;
        }
    };
    // The null test must stay first, because rethrowing a null exception_ptr is undefined
    // behaviour.
    if (error && smbUnsupported())
        return OpenFailureKind::smbUnsupported;
    if (credentialFailureOf(error, QString()))
        return OpenFailureKind::credentialsUnavailable;
    return std::nullopt;
}

// A credential problem ranks between the two sorts of unsupported video. With rejectedByServer, an
// unrecognizedFormat finding gives credentialsUnavailable, while any other unsupported kind still
// gives unsupportedVideoCodec.
OpenFailureKind openFailureKindForFailedOpen(std::optional<CredentialStatus> status,
                                             const std::optional<UnsupportedVideo>& unsupported) {
    if (unsupported && unsupported->kind != UnsupportedVideoKind::unrecognizedFormat)
        return OpenFailureKind::unsupportedVideoCodec;
    if (isCredentialProblem(status))
        return OpenFailureKind::credentialsUnavailable;
    if (unsupported)
        return OpenFailureKind::unrecognizedFormat;
    return OpenFailureKind::playerFailed;
}

// A reported TLS failure overrides the error code, and an unknown format is answered before local
// and remote files part ways. For example, kMpvErrorLoadingFailed gives a fileUnreadable card for
// a local file but asks for credentials for a remote one.
FileEndResponse fileEndResponse(const FileEndError& error, bool tlsFailureReported,
                                bool isLocal, bool playbackObserved) {
    if (tlsFailureReported)
        return FileEndLadder{};
    if (error.error == kMpvErrorUnknownFormat)
        return FileEndUnrecognizedFormat{};
    if (error.error == kMpvErrorNothingToPlay) {
        // Once playback was observed, the file did have something to play, so this code goes to
        // the ladder, for local files too.
        if (playbackObserved)
            return FileEndLadder{};
        return FileEndCard{error.picture ? OpenFailureKind::videoUndecodableSilent
                                         : OpenFailureKind::nothingToPlay};
    }
    if (isLocal)
        return FileEndCard{error.error == kMpvErrorLoadingFailed ? OpenFailureKind::fileUnreadable
                                                                 : OpenFailureKind::playerFailed};
    if (error.error == kMpvErrorLoadingFailed)
        return FileEndAskCredentials{};
    return FileEndLadder{};
}

bool openingShowsBuffering(std::chrono::microseconds duration, bool networkSpeedShown,
                           PlayerOpenPhase phase) {
    if (phase != PlayerOpenPhase::starting)
        return false;
    return duration > 0us || networkSpeedShown;
}

// A known duration is enough once buffering has ended, so a file still at position 0 can count as
// started.
bool isPlaybackStartSignal(std::chrono::microseconds duration, bool buffering,
                           std::chrono::microseconds position) {
    if (buffering)
        return false;
    return position > 0us || duration > 0us;
}

bool exitStillAllowed(PlayerOpenPhase phase, bool playbackObserved,
                      std::chrono::microseconds position) {
    return phase == PlayerOpenPhase::started && playbackObserved && position >= kStartLimit;
}

// The anchor stays put during small steps so that they add up. From an anchor of 10 s, 10.3 s
// keeps the anchor without progress, 10.5 s reports progress and becomes the new anchor, and 9 s
// moves the anchor back to 9 s. Without an anchor the result is empty, so the caller has to set
// the first one.
RecoveryProgress trackRecoveryProgress(std::optional<std::chrono::microseconds> anchor,
                                       std::chrono::microseconds position) {
    if (!anchor)
        return {};
    if (position >= *anchor + 500ms)
        return {position, true};
    if (position >= *anchor)
        return {anchor, false};
    return {position, false};
}

// The URLs are compared as exact strings; a change for another URL, or one that arrives without
// the lease, is ignored even during a switch.
VideoRouteChangeAction videoRouteChangeAction(const QString& changeUrl, bool leaseHeld,
                                              const std::optional<QString>& openedUrl,
                                              bool switching) {
    if (leaseHeld && openedUrl && *openedUrl == changeUrl)
        return switching ? VideoRouteChangeAction::defer : VideoRouteChangeAction::apply;
    return VideoRouteChangeAction::ignore;
}

std::optional<CertificateCardSlot> certificateCardSlot(bool causeIsCertificate,
                                                       bool openFailureIsCertificate,
                                                       bool recoveryFailed, bool inStartup,
                                                       StartupOverlay overlay) {
    // During start-up the overlay on screen decides alone: recoveryFailed as an argument is not
    // consulted, and an overlay without a failure card yields no slot.
    if (inStartup) {
        if (overlay == StartupOverlay::openFailed)
            return openFailureIsCertificate ? std::optional(CertificateCardSlot::openFailed)
                                            : std::nullopt;
        if (overlay == StartupOverlay::recoveryFailed)
            return causeIsCertificate ? std::optional(CertificateCardSlot::recoveryFailed)
                                      : std::nullopt;
        return std::nullopt;
    }
    if (recoveryFailed && causeIsCertificate)
        return CertificateCardSlot::recoveryFailed;
    return std::nullopt;
}

// Only the starting phase looks at the other facts; the remaining phases fix the overlay by
// themselves.
StartupOverlay startupOverlay(const StartupFacts& facts) {
    switch (facts.phase) {
    case PlayerOpenPhase::failed:
        return StartupOverlay::openFailed;
    case PlayerOpenPhase::started:
        return StartupOverlay::none;
    case PlayerOpenPhase::resolving:
        return StartupOverlay::opening;
    case PlayerOpenPhase::starting:
        break;
    }
    if (facts.recoveryPhase == RecoveryPhase::failed)
        return StartupOverlay::recoveryFailed;
    // An engine error stays hidden while the player buffers or a recovery runs. It is tested after
    // the failed recovery, whose card therefore wins when both hold.
    if (facts.playerHasError && !facts.playerBuffering && !facts.recovering)
        return StartupOverlay::playbackError;
    // Comes before the recovering test, since with both facts set that test would hide the waiting
    // state.
    if (facts.recoveryPhase == RecoveryPhase::waiting)
        return StartupOverlay::recoveryWaiting;
    if (facts.recovering)
        return StartupOverlay::recovering;
    return StartupOverlay::opening;
}

bool overlayOwnsFocus(StartupOverlay overlay) {
    return overlay == StartupOverlay::openFailed || overlay == StartupOverlay::recoveryFailed ||
           overlay == StartupOverlay::playbackError;
}

// Before playback has started, back closes the player even if controls are visible. Afterwards a
// failed recovery is dismissed first, and only with nothing left to hide does the exit
// confirmation appear.
BackAction backNavigationAction(const BackFacts& facts) {
    if (facts.certificateCardShown || !facts.started)
        return BackAction::closePlayer;
    if (facts.recoveryFailed)
        return BackAction::dismissFailure;
    if (facts.errorOverlayVisible)
        return BackAction::closePlayer;
    if (facts.exitConfirmVisible)
        return BackAction::hideExitConfirmation;
    if (facts.controlsVisible)
        return BackAction::hideControls;
    return BackAction::showExitConfirmation;
}

// Rounds 0 to 3 give 5, 10, 20 and 40 s; round 4 would be 80 s and gets the cap of 60 s. The test
// for 64 has to precede the one for 4, which would otherwise catch it. The round must not be
// negative, as it is a shift count.
std::chrono::milliseconds backoffDelay(int round) {
    if (round >= 64)
        return 0ms;
    // Past round 4 the shift alone would exceed the cap; stop shifting before it overflows.
    if (round >= 4)
        return 60s;
    return std::min<std::chrono::milliseconds>(5s * (1 << round), 60s);
}

bool isLoopbackUrl(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    const QString host = parsed.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

} // namespace kestro
