#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/playback/run/playback_exit_work.h"
#include "domain/playback/run/playback_run_services.h"
#include "domain/playback/run/player_session.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "presentation/providers/settings_providers.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"

namespace kestro {

class AppExitRequest;
class AudioSessionBinding;
class AudioSessionController;
class DownloadManager;
class PlayQueueManager;
class PlayerExitReports;
class PlayerPageController;
class PlayerPageQueue;
class StreamingSidecarLoader;
class TVFocusManager;

// What the page works with. Empty members are read from the app's registry at attach; tests
// give scripted ones. The run's subtitle holder is the one the page follows (the selected
// track, who draws it): the registry's SubtitleNotifier, attached to the session's player at
// attach, when null.
struct PlayerPageServices : PlaybackRunServices {
    PlayQueueManager* queue = nullptr;
    // Where the quit hold registers; the process's when null.
    AppExitRequest* exitRequest = nullptr;
    // The skip prompts of the playing item; the registry's when null.
    SkipController* skips = nullptr;
    // The playback settings (automatic skips, the default speed, the subtitle language); the
    // registry's, else the defaults, when empty.
    std::function<AppSettings()> settings;
    // The desktop's media session (MPRIS); the registry's when null.
    AudioSessionController* audioSession = nullptr;
    // Told when the page leaves, so the key that closed it does not act below; the registry's
    // when null.
    TVFocusManager* focusManager = nullptr;
    // Where the exit's reports are left for the pages that reload after playback; the
    // registry's when null.
    PlayerExitReports* exitReports = nullptr;
    // The comments switch and how comments are drawn; the registry's when the preferences are
    // open, none otherwise (comments then stay off).
    DanmakuEnabledNotifier* commentsSwitch = nullptr;
    DanmakuDisplayConfigNotifier* commentDisplay = nullptr;
};

// The page's services, its collaborators and its live wiring: what attach made and the detach
// undoes.
class PlayerPageRuntime {
public:
    explicit PlayerPageRuntime(PlayerPageController& page);
    ~PlayerPageRuntime();
    PlayerPageRuntime(const PlayerPageRuntime&) = delete;
    PlayerPageRuntime& operator=(const PlayerPageRuntime&) = delete;

    PlayerPageServices services;
    // The page's maker set the services: the registry adds nothing to them.
    bool servicesGiven = false;
    // The session adapter the page made over the registry's notifier.
    std::unique_ptr<PlayerSession> ownedSession;
    std::unique_ptr<PlayerSubtitleChoice> ownedSubtitleChoice;
    std::vector<QMetaObject::Connection> connections;
    std::unique_ptr<PlayerPageQueue> queueing;
    // The page's hold on the desktop's media session, from attach.
    std::unique_ptr<AudioSessionBinding> audioSession;

    PlayerSession* session() const { return services.session; }
    PlayQueueManager* queue() const { return services.queue; }
    // Reads the page's registry for what the services lack (unless they were given).
    void completeFromRegistry();
    void disconnectAll();
    // The exit work the page's end started; the release and the quit wait for it.
    std::optional<PlaybackExitWork> exitWork;
    std::unique_ptr<Subscription> quitHold;

private:
    PlayerPageController& page_;
};

} // namespace kestro
