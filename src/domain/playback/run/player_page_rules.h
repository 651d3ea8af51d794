#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "data/models/credential_status.h"
#include "domain/playback/open_failure_kind.h"
#include "domain/player/player_state.h"

namespace kestro {

// The player page's decision rules: pure functions, so that the page, recovery and the
// engine-signal handling decide alike.

// The login behind an open cannot be used as it stands: missing, to be entered again, or refused.
bool isCredentialProblem(std::optional<CredentialStatus> status);

// A position or duration in whole seconds, as progress rows and session reports carry it.
inline qint64 wholeSeconds(std::chrono::microseconds value) {
    return std::chrono::duration_cast<std::chrono::seconds>(value).count();
}

enum class PlayerOpenPhase { resolving, starting, started, failed };
QString toWire(PlayerOpenPhase phase); // "resolving"

// Whether the failure card offers Retry.
bool canRetry(OpenFailureKind kind);

enum class StartupOverlay {
    none,
    opening,
    recovering,
    recoveryWaiting,
    recoveryFailed,
    playbackError,
    openFailed,
};
QString toWire(StartupOverlay overlay); // "recoveryWaiting"

enum class CertificateCardSlot { openFailed, recoveryFailed };
QString toWire(CertificateCardSlot slot);

enum class RecoveryPhase { none, reconnecting, waiting, failed };
QString toWire(RecoveryPhase phase);
enum class FailureCause { serverUnreachable, streamInterrupted, certificateRejected };
enum class RecoveryStage { server, video, seek };
QString toWire(RecoveryStage stage); // "server"

enum class VideoRouteChangeAction { apply, defer, ignore };
QString toWire(VideoRouteChangeAction action);

// What the page does about a file that ended with an engine error.
struct FileEndLadder {
    bool operator==(const FileEndLadder&) const = default;
};
struct FileEndCard {
    OpenFailureKind kind;
    bool operator==(const FileEndCard&) const = default;
};
struct FileEndUnrecognizedFormat {
    bool operator==(const FileEndUnrecognizedFormat&) const = default;
};
struct FileEndAskCredentials {
    bool operator==(const FileEndAskCredentials&) const = default;
};
using FileEndResponse =
    std::variant<FileEndLadder, FileEndCard, FileEndUnrecognizedFormat, FileEndAskCredentials>;
// "the ladder", "card(fileUnreadable)", "unrecognized format", "ask credentials, then the
// ladder".
QString toString(const FileEndResponse& response);

// libmpv's end-of-file error codes the rules tell apart.
inline constexpr int kMpvErrorLoadingFailed = -13;
inline constexpr int kMpvErrorNothingToPlay = -16;
inline constexpr int kMpvErrorUnknownFormat = -17;

// smbUnsupported for an SMB stream on an unsupported platform, credentialsUnavailable for a
// credential failure; none otherwise (the attempt then asks the source).
std::optional<OpenFailureKind> openFailureKindForResolveError(std::exception_ptr error);
OpenFailureKind openFailureKindForFailedOpen(std::optional<CredentialStatus> status,
                                             const std::optional<UnsupportedVideo>& unsupported);
FileEndResponse fileEndResponse(const FileEndError& error, bool tlsFailureReported,
                                bool isLocal, bool playbackObserved);
bool openingShowsBuffering(std::chrono::microseconds duration, bool networkSpeedShown,
                           PlayerOpenPhase phase);
bool isPlaybackStartSignal(std::chrono::microseconds duration, bool buffering,
                           std::chrono::microseconds position);
bool exitStillAllowed(PlayerOpenPhase phase, bool playbackObserved,
                      std::chrono::microseconds position);

struct RecoveryProgress {
    std::optional<std::chrono::microseconds> anchor;
    bool progressed = false;
    bool operator==(const RecoveryProgress&) const = default;
};
RecoveryProgress trackRecoveryProgress(std::optional<std::chrono::microseconds> anchor,
                                       std::chrono::microseconds position);

VideoRouteChangeAction videoRouteChangeAction(const QString& changeUrl, bool leaseHeld,
                                              const std::optional<QString>& openedUrl,
                                              bool switching);

std::optional<CertificateCardSlot> certificateCardSlot(bool causeIsCertificate,
                                                       bool openFailureIsCertificate,
                                                       bool recoveryFailed, bool inStartup,
                                                       StartupOverlay overlay);

// What the start-up overlay reads from the page.
struct StartupFacts {
    PlayerOpenPhase phase = PlayerOpenPhase::resolving;
    RecoveryPhase recoveryPhase = RecoveryPhase::none;
    bool playerHasError = false;
    bool playerBuffering = false;
    bool recovering = false;
};
StartupOverlay startupOverlay(const StartupFacts& facts);
// The cards of openFailed, recoveryFailed and playbackError take the keys.
bool overlayOwnsFocus(StartupOverlay overlay);

// What a back gesture, the system back or a back key does, first row that applies.
enum class BackAction {
    closePlayer,
    dismissFailure,
    hideExitConfirmation,
    hideControls,
    showExitConfirmation,
};
struct BackFacts {
    bool certificateCardShown = false;
    bool started = false;
    bool recoveryFailed = false;
    bool errorOverlayVisible = false;
    bool exitConfirmVisible = false;
    bool controlsVisible = false;
};
BackAction backNavigationAction(const BackFacts& facts);

// The wait before the probe of a backoff round: 5 s doubled per round, at most 60 s; 0 from
// round 64 on.
std::chrono::milliseconds backoffDelay(int round);

// The URL's host is this machine's loopback name or address (a local stream server).
bool isLoopbackUrl(const QString& url);

} // namespace kestro
