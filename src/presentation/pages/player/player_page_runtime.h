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

#include "data/models/source_type.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/history/history_service.h"
#include "domain/playback/run/playback_run_services.h"
#include "domain/playback/run/player_session.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "domain/thumbnail/exit_still.h"
#include "presentation/providers/settings_providers.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/repeating_timer.h"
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
class PlayerPageOpen;
class PlaybackOpenResultTracker;
class StreamingSidecarLoader;
class TVFocusManager;

// Where exit stills go: the item's thumbnail and its hero image; each answers the file's path.
struct PlayerPageThumbnails {
    std::function<QCoro::Task<std::optional<QString>>(QString sourceId, QString path, QString title,
                                                      QByteArray bytes)>
        saveScreenshot;
    std::function<QCoro::Task<std::optional<QString>>(QString sourceId, QString path,
                                                      QByteArray bytes)>
        saveHero;
    // The item's thumbnail file, when it has one.
    std::function<std::optional<QString>(QString sourceId, QString path)> thumbnailPath;
    // The headless still of the item at the position (of `url` when a local file was opened);
    // empty without the background thumbnail queue.
    std::function<StillSource(std::optional<QString> url, QString sourceId, QString path,
                              std::chrono::milliseconds position)>
        headlessStill;
};

// What the page works with. Empty members are read from the app's registry at attach; tests
// give scripted ones.
struct PlayerPageServices : PlaybackRunServices {
    PlayQueueManager* queue = nullptr;
    std::optional<PlayerPageThumbnails> thumbnails;
    // Where the quit hold registers; the process's when null.
    AppExitRequest* exitRequest = nullptr;
    // Where open-result events go; ReleaseAnalytics when empty.
    std::function<QCoro::Task<>(PlaybackOpenResultEvent)> reportOpenResult;
    // The subtitle holder the page follows (the selected track, who draws it); the registry's
    // SubtitleNotifier, attached to the session's player at attach, when null.
    Notifier<SubtitleState>* subtitles = nullptr;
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
    std::unique_ptr<PlaybackOpenResultTracker> openResult;
    std::unique_ptr<PlayerPageOpen> open;
    // The page's hold on the desktop's media session, from attach.
    std::unique_ptr<AudioSessionBinding> audioSession;

    PlayerSession* session() const { return services.session; }
    PlayQueueManager* queue() const { return services.queue; }
    // Reads the page's registry for what the services lack (unless they were given), and
    // makes the open-result tracker.
    void completeFromRegistry();
    void disconnectAll();
    // Each position of the engine.
    void onPosition(std::chrono::microseconds position);
    // Ends the tracker's session with the player's duration and last position.
    void endTracking(const QString& reason);
    // Starts the tracker's session for the current item once its source type is known.
    QCoro::Task<> startTracking(SharedFuture<std::optional<SourceType>> sourceType);
    // The exit work: the still, the final history write and the stop report. It runs with the
    // values it took and touches no page state, so it may outlive the page; the answer
    // completes when it is done.
    SharedFuture<void> captureAndSaveOnExit();
    // Before a switch: a thumbnail for the item being left when it has none, from 5 s of play.
    // Runs on the values it took; failures are ignored.
    void captureIfNoThumbnail();
    // Completes once the exit still's screenshot answered (or there was none to take).
    std::optional<SharedFuture<void>> screenshotTaken;
    std::optional<SharedFuture<void>> exitWork;
    // The part of the exit work that pages below read back: the history write, the stop report.
    std::optional<SharedFuture<void>> exitReports;
    std::unique_ptr<Subscription> quitHold;

private:
    PlayerPageController& page_;
};

} // namespace kestro
