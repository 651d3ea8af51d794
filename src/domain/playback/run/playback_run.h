#pragma once

#include <memory>
#include <optional>

#include "core/lifecycle/app_lifecycle_state.h"
#include "domain/diagnostics/playback_tracker.h"
#include "domain/playback/run/playback_comments.h"
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/playback_open_routes.h"
#include "domain/playback/run/playback_open.h"
#include "domain/playback/run/playback_recovery.h"
#include "domain/playback/run/playback_reports.h"
#include "domain/playback/run/playback_resume.h"
#include "domain/playback/run/playback_track_choice.h"
#include "domain/playback/run/playback_run_services.h"
#include "domain/playback/run/playback_run_states.h"
#include "domain/playback/run/playback_run_view.h"
#include "domain/player/player_ownership.h"

namespace kestro {

// Held by a coroutine of the run across its awaits: false once the run is gone.
class RunAlive {
public:
    explicit operator bool() const { return !life_.expired(); }

private:
    friend class PlaybackRun;
    explicit RunAlive(std::weak_ptr<const bool> life) : life_(std::move(life)) {}
    std::weak_ptr<const bool> life_;
};

// One opened item's run over the player session: it holds the state of each concern and
// talks back to its screen only through the view. A page makes one with its view and the
// services it plays with; both outlive the run, and the services may be filled in until the
// first open.
class PlaybackRun {
public:
    PlaybackRun(PlaybackRunView& view, const PlaybackRunServices& services);
    ~PlaybackRun();
    PlaybackRun(const PlaybackRun&) = delete;
    PlaybackRun& operator=(const PlaybackRun&) = delete;

    PlaybackRunView& view() const { return view_; }
    const PlaybackRunServices& services() const { return services_; }
    PlayerSession* session() const { return services_.session; }
    // The session's player is still this run's.
    bool holdsLease() const;
    RunAlive alive() const { return RunAlive(life_); }
    // Where the resume seek goes; a confirmed target was verified against the stored one.
    void setResumeTarget(std::optional<std::chrono::microseconds> target, bool confirmed);
    // The handle's play method while the session plays the handle's URL, else none.
    void adoptPlayMethod(const std::optional<PlaybackHandle>& handle);
    // The start-up overlay the run's open, recovery and the session's state call for.
    StartupOverlay startupOverlay() const;
    // The application's lifecycle: every focus loss saves and keeps playing; detached stops.
    void onAppLifecycle(AppLifecycleState state);

    // The item playing, the hold on the player, and whether the run is being closed.
    std::optional<PlayerMediaItem> item;
    std::optional<PlayerLease> lease;
    bool closing = false;

    OpenState open;
    RecoveryState recovery;
    ResumeState resume;
    ReportState report;
    TrackChoiceState trackChoice;
    // The watch-time diagnostics of the item.
    PlaybackTracker tracker;

    PlaybackOpen& opener() { return *opener_; }
    PlaybackReports& reports() { return *reports_; }
    PlaybackOpenRoutes& routes() { return *routes_; }
    PlaybackRecovery& recoverer() { return *recoverer_; }
    PlaybackResume& resumer() { return *resumer_; }
    PlaybackTrackChoice& trackChooser() { return *trackChoice_; }
    PlaybackComments& comments() { return *comments_; }
    const PlaybackComments& comments() const { return *comments_; }
    const PlaybackRecovery& recoverer() const { return *recoverer_; }

private:
    PlaybackRunView& view_;
    const PlaybackRunServices& services_;
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
    std::unique_ptr<PlaybackOpen> opener_;
    std::unique_ptr<PlaybackReports> reports_;
    std::unique_ptr<PlaybackOpenRoutes> routes_;
    std::unique_ptr<PlaybackRecovery> recoverer_;
    std::unique_ptr<PlaybackResume> resumer_;
    std::unique_ptr<PlaybackTrackChoice> trackChoice_;
    std::unique_ptr<PlaybackComments> comments_;
};

} // namespace kestro
