#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "data/models/credential_status.h"
#include "data/models/source_type.h"
#include "domain/engine/playback_tls.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"
#include "domain/security/server_certificate_probe.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The state of a playback run, one struct per concern; only that concern writes it. Times are
// monotonic.

// The open attempts and what they answered, and the TLS policy decided per source.
struct OpenState {
    int openAttempt = 0;
    bool openInFlight = false;
    PlayerOpenPhase openPhase = PlayerOpenPhase::resolving;
    std::optional<QString> openedUrl;
    bool playingLocalFile = false;
    std::optional<PlaybackHandle> playbackHandle;
    std::optional<QString> playMethod;
    bool loopbackUrl = false;
    // Per source id: the TLS policy decided for its opens and its type (none when the lookup
    // found no source). Never cleared while the run lives.
    QHash<QString, std::pair<PlaybackTlsPolicy, std::optional<SourceType>>> tlsPolicyCache;

    // Why the open failed, with what the failure cards show.
    std::optional<OpenFailureKind> openFailure;
    std::optional<UnsupportedVideo> unsupportedVideo;
    std::optional<VideoUndecodable> videoUndecodable;
    CredentialStatus credentialStatus = CredentialStatus::needsReentry;
    bool credentialSourceIsMediaServer = false;
    std::optional<std::pair<int, QString>> unrecognizedShownFor;

    // A switch to another item runs: the screen holds engine signals about the new file back
    // until it ends.
    bool switchingItem = false;
};

// The stall watchdog, the backoff ladder and the engine's interruptions and TLS failures.
struct RecoveryState {
    using Micros = std::chrono::microseconds;

    Micros bufferedHighWater{0};
    Micros stallClockStart{0};
    int recoveryAttempts = 0;
    int recoveryRounds = 0;
    std::optional<Micros> recoveryGraceUntil;
    RecoveryPhase recoveryPhase = RecoveryPhase::none;
    FailureCause failureCause = FailureCause::serverUnreachable;
    std::optional<Micros> progressAnchor;
    std::optional<Micros> recoveryPosition;
    std::optional<Micros> retryAt;
    bool probing = false;
    bool recovering = false;
    std::optional<RecoveryStage> recoveryStage;

    int interruptionCount = 0;
    std::optional<Micros> interruptionPosition;
    std::shared_ptr<PlaybackTlsFailure> tlsFailure;
    std::optional<TlsProbeResult> tlsProbe;
};

// The resume decision and the verification of its seek.
struct ResumeState {
    using Micros = std::chrono::microseconds;

    std::optional<Micros> resumeFloor;
    bool resumeTargetConfirmed = false;
    bool resumeSettled = false;
    int resumeGeneration = 0;
    bool userSeeked = false;
};

// The progress saves and the media server's session reports.
struct ReportState {
    using Micros = std::chrono::microseconds;

    bool playbackObserved = false;
    std::optional<Micros> lastTrustedPosition;
    std::optional<Micros> serverKnownPosition;
    int progressEpoch = 0;
    bool stopReported = false;
};

// The automatic audio and subtitle choice: each pass's generation, the streamed sidecars of
// the current file, the wait for its first playback start they take their second batch after,
// and the window in which late sidecars may still change the choice.
struct TrackChoiceState {
    int audioChoiceGeneration = 0;
    int subtitleChoiceGeneration = 0;
    std::shared_ptr<SidecarLoad> streamingSidecars;
    std::optional<SharedFuture<void>::Promise> playbackStarted;
    std::shared_ptr<LateSwitchWindow> lateSwitchWindow;
};

} // namespace kestro
