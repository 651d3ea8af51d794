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
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_ownership.h"
#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"
#include "domain/security/server_certificate_probe.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The player page's fields, grouped by the concern that writes them; the controller owns them
// and its collaborators share them. Times are monotonic.
struct PlayerPageFields {
    using Micros = std::chrono::microseconds;

    // Page and lifecycle.
    std::optional<PlayerMediaItem> currentItem;
    std::optional<PlayerLease> lease;
    bool attached = false;
    bool closing = false;
    bool sessionFinalized = false;
    bool exitConfirmVisible = false;
    std::optional<double> boostRestoreSpeed;

    // Open attempts.
    int openAttempt = 0;
    bool openInFlight = false;
    PlayerOpenPhase openPhase = PlayerOpenPhase::resolving;
    std::optional<QString> openedUrl;
    bool playingLocalFile = false;
    std::optional<PlaybackHandle> playbackHandle;
    std::optional<QString> playMethod;
    bool loopbackUrl = false;
    // Per source id: the TLS policy decided for its opens and its type (none when the lookup
    // found no source). Never cleared while the page lives.
    QHash<QString, std::pair<PlaybackTlsPolicy, std::optional<SourceType>>> tlsPolicyCache;
    bool danmakuRequested = false;
    int audioChoiceGeneration = 0;
    int subtitleChoiceGeneration = 0;

    // Subtitles: the streamed sidecars of the current file, the wait for its first playback
    // start they take their second batch after, and the window in which late sidecars may
    // still change the choice.
    std::shared_ptr<SidecarLoad> streamingSidecars;
    std::optional<SharedFuture<void>::Promise> playbackStarted;
    std::shared_ptr<LateSwitchWindow> lateSwitchWindow;

    // Open failures.
    std::optional<OpenFailureKind> openFailure;
    std::optional<UnsupportedVideo> unsupportedVideo;
    std::optional<VideoUndecodable> videoUndecodable;
    CredentialStatus credentialStatus = CredentialStatus::needsReentry;
    bool credentialSourceIsMediaServer = false;
    std::optional<std::pair<int, QString>> unrecognizedShownFor;

    // Item switch.
    bool switchingItem = false;
    std::optional<QString> switchingToTitle;
    std::optional<VideoRouteChange> deferredRouteChange;
    std::optional<FileEndError> deferredFileEnd;

    // Recovery and the stall watchdog.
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

    // Engine signals.
    int interruptionCount = 0;
    std::optional<Micros> interruptionPosition;
    std::shared_ptr<PlaybackTlsFailure> tlsFailure;
    std::optional<TlsProbeResult> tlsProbe;
    std::optional<Micros> lastPlayRefusedNotice;

    // Progress and server reports.
    bool playbackObserved = false;
    std::optional<Micros> lastTrustedPosition;
    std::optional<Micros> serverKnownPosition;
    int progressEpoch = 0;
    bool stopReported = false;

    // Resume.
    std::optional<Micros> resumeFloor;
    bool resumeTargetConfirmed = false;
    bool resumeSettled = false;
    int resumeGeneration = 0;
    bool userSeeked = false;
};

} // namespace kestro
