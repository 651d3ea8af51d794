#pragma once

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

#include "domain/playback/run/player_page_rules.h"
#include "toolkit/async/repeating_timer.h"

namespace kestro {

class PlaybackRun;
class RunAlive;

// Keeps an open file playing through network trouble: the 1 s buffer-stall watchdog, the
// re-open at the saved position, the backoff rounds with their source probe, and the failed
// and certificate-rejected phases. Its state is the run's RecoveryState.
class PlaybackRecovery {
public:
    static constexpr int kMaxAttempts = 3;
    static constexpr int kMaxRounds = 3;
    static constexpr std::chrono::seconds kStallLimit{5};
    static constexpr std::chrono::seconds kGrace{20};
    static constexpr std::chrono::seconds kProbeLimit{4};

    explicit PlaybackRecovery(PlaybackRun& run) : run_(run) {}

    // The stall clock starts now, as when the page takes the player.
    void markStallClock();
    // The engine's buffered position: growth restarts the stall clock.
    void onBuffer(std::chrono::microseconds buffer);
    void onBufferingChange(bool buffering);
    void startStallCheck();
    void cancelStallCheck();
    // The watchdog, the backoff timer and the countdown.
    void cancelTimers();

    void enterWaitingPhase();
    void enterFailedPhase();
    void enterCertificateRejectedPhase();
    void clearRecoveryPhase();
    // Playing began or stopped: where real progress is measured from is the position playing
    // last began at.
    void onPlayingChanged(bool playing, std::chrono::microseconds position);
    void confirmProgress(std::chrono::microseconds position);
    void resetPrematureEofTracking();
    // Never throws to its caller.
    QCoro::Task<> recoverPlayback();
    // Whole seconds to the next probe, rounded up; 0 without one.
    int secondsUntilRetry() const;

    // Not recovering (unless told to ignore it), no open in flight, not failed, not closing,
    // no certificate failure.
    bool eligible(bool ignoreRecovering = false) const;

private:
    QCoro::Task<> stallTick();
    QCoro::Task<> probeAndRetry();
    QCoro::Task<bool> probeSource();
    QCoro::Task<bool> playheadAdvanced(RunAlive alive);
    void setStage(std::optional<RecoveryStage> stage);
    std::chrono::microseconds now() const;

    PlaybackRun& run_;
    RepeatingTimer stallCheck_;
    RepeatingTimer countdown_;
    std::shared_ptr<void> probeTimer_;
    bool stallTickRunning_ = false;
};

} // namespace kestro
