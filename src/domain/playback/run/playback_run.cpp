/*
 * Ties the concerns of one opened item together: it builds the helpers, holds the state they share
 * and passes application lifecycle changes on to them. The helpers reach each other and the
 * session through the run. Work on the session depends on the lease, and coroutines started here
 * are spawned rather than awaited.
 */
#include "domain/playback/run/playback_run.h"

#include "core/logging/file_log_service.h"
#include "domain/playback/run/player_session.h"
#include "toolkit/async/spawn.h"

namespace kestro {

// The helpers receive the run while it is still being built, so their constructors may keep the
// reference but must not call helpers created after them.
PlaybackRun::PlaybackRun(PlaybackRunView& view, const PlaybackRunServices& services)
    : view_(view), services_(services), opener_(std::make_unique<PlaybackOpen>(*this)),
      reports_(std::make_unique<PlaybackReports>(*this)),
      routes_(std::make_unique<PlaybackOpenRoutes>(*this)),
      recoverer_(std::make_unique<PlaybackRecovery>(*this)),
      resumer_(std::make_unique<PlaybackResume>(*this)),
      trackChoice_(std::make_unique<PlaybackTrackChoice>(*this)),
      comments_(std::make_unique<PlaybackComments>(*this)) {}

// Dropping life_ turns the outstanding RunAlive tokens false, which is how suspended coroutines
// learn that the run is gone.
PlaybackRun::~PlaybackRun() = default;

// False without a session, so a true answer also means session() is not null.
bool PlaybackRun::holdsLease() const { return services_.session && services_.session->holds(lease); }

void PlaybackRun::setResumeTarget(std::optional<std::chrono::microseconds> target, bool confirmed) {
    // Both values change together, so a confirmation cannot carry over to another target. An empty
    // target clears the floor.
    resume.resumeFloor = target;
    resume.resumeTargetConfirmed = confirmed;
}

void PlaybackRun::adoptPlayMethod(const std::optional<PlaybackHandle>& handle) {
    PlayerSession* session = services_.session;
    // A handle whose URL the session is not playing says nothing about the current playback, so an
    // earlier method is cleared too.
    if (handle && session && session->state().currentMediaUrl == handle->url)
        open.playMethod = handle->playMethod;
    else
        open.playMethod.reset();
}

StartupOverlay PlaybackRun::startupOverlay() const {
    const PlayerSession* session = services_.session;
    StartupFacts facts;
    facts.phase = open.openPhase;
    facts.recoveryPhase = recovery.recoveryPhase;
    facts.playerHasError = session && session->state().error.has_value();
    facts.playerBuffering = session && session->state().isBuffering;
    facts.recovering = recovery.recovering;
    // Qualified because the member of the same name would otherwise hide the free function.
    return kestro::startupOverlay(facts);
}

void PlaybackRun::onAppLifecycle(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::detached:
        fileLog().info(QStringLiteral("Player"),
                       QStringLiteral("App detached - stopping player to release resources"));
        // Started before the stop, because it reads the playhead and needs the lease still held.
        reports().reportStopWithPlayhead();
        if (PlayerSession* session = services_.session; session && lease)
            spawn(session->stop(lease), QStringLiteral("PlayerPage"));
        return;
    case AppLifecycleState::resumed:
        fileLog().info(QStringLiteral("Player"),
                       QStringLiteral("App resumed (desktop) - no recovery needed"));
        tracker.setForeground(true);
        return;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    // The three states share one path. A closing run skips the save but still leaves the
    // foreground.
    case AppLifecycleState::paused:
        // Every focus loss: save, and keep playing.
        if (!closing) {
            fileLog().info(QStringLiteral("Player"),
                           QStringLiteral("App paused (desktop) - saving progress only"));
            spawn(reports().savePlaybackProgress(), QStringLiteral("PlayerPage"));
        }
        tracker.setForeground(false);
        return;
    }
}

} // namespace kestro
