#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/epg/epg_programme.h"
#include "domain/epg/live_open.h"
#include "domain/live/failover/live_failover_controller.h"
#include "domain/live/live_failover_text.h"
#include "domain/player/player_ownership.h"
#include "presentation/pages/live/live_player_rules.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/repeating_timer.h"
#include "toolkit/text_map.h"
#include "toolkit/timestamp.h"

namespace kestro {

namespace velune {
class VideoViewModel;
}

class AudioSessionBinding;
class AudioSessionController;
class EpgService;
class ForegroundTracker;
class LineHealthRegistry;
class LivePlaylistRefresh;
class LiveLineMemory;
class M3u8Adapter;
class PlayerSession;
class PreferencesStore;
class SourceAdapter;
struct M3u8Playlist;
struct MediaCommand;

// What the live page plays with; a test gives them all, the app's page reads the registry.
struct LivePlayerPageServices {
    PlayerSession* session = nullptr;
    // Without one, no last channel, line memory or stored auto-switch time.
    PreferencesStore* preferences = nullptr;
    LineHealthRegistry* health = nullptr;
    // Without one, no guide.
    EpgService* guide = nullptr;
    // The source's adapter; without it the page never follows the playlist.
    std::function<QCoro::Task<std::shared_ptr<SourceAdapter>>(QString sourceId)> adapterOf;
    // Without one, no media session.
    AudioSessionController* audioSession = nullptr;
    CancellableTimerStarter timers;
    std::function<Timestamp()> wallClock;
    // Whose visibility counts for the background; the app's first window when none.
    QWindow* window = nullptr;
};

// The live player page's state and operations: it takes the player's lease, tunes channels and
// lines through the failover controller and carries out its decisions, restores and saves the
// last channel, follows the guide, the playlist's updates and the app's lifecycle, and answers
// keys, swipes and media commands. LivePlayerPage.qml binds to its properties.
class LivePlayerPageModel : public QObject, public PlayerPageReadout {
    Q_OBJECT
    QML_ELEMENT
    // The route's arguments; set before start.
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant channelGroups READ channelGroupsValue WRITE setChannelGroups NOTIFY
                   argumentsChanged)
    Q_PROPERTY(int initialChannelIndex READ initialChannelIndex WRITE setInitialChannelIndex NOTIFY
                   argumentsChanged)
    Q_PROPERTY(int initialGroupIndex READ initialGroupIndex WRITE setInitialGroupIndex NOTIFY
                   argumentsChanged)
    Q_PROPERTY(QVariantMap httpHeaders READ httpHeadersValue WRITE setHttpHeaders NOTIFY
                   argumentsChanged)
    Q_PROPERTY(QString epgUrl READ epgUrlValue WRITE setEpgUrl NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant playlistRevision READ playlistRevisionValue WRITE setPlaylistRevision
                   NOTIFY argumentsChanged)

    // "ScreenOwner.playback" and the others; "none", "channelList", "sourceSwitcher",
    // "exitConfirm".
    Q_PROPERTY(QString owner READ ownerName NOTIFY changed)
    Q_PROPERTY(QString overlay READ overlayName NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY changed)
    Q_PROPERTY(QString channelName READ channelName NOTIFY changed)
    Q_PROPERTY(int lineIndex READ lineIndex NOTIFY changed)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)
    Q_PROPERTY(QString lineButtonText READ lineButtonText NOTIFY changed)
    // Empty on a one-line channel.
    Q_PROPERTY(QString lineBadge READ lineBadge NOTIFY changed)
    // "NOW · title", empty without a programme on now.
    Q_PROPERTY(QString programmeLine READ programmeLine NOTIFY changed)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed)
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString reconnectText READ reconnectText NOTIFY changed)
    Q_PROPERTY(bool bufferingShown READ bufferingShown NOTIFY changed)
    Q_PROPERTY(QString bufferingText READ bufferingText NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString blockingMessage READ blockingMessage NOTIFY changed)
    Q_PROPERTY(QString blockingDetail READ blockingDetail NOTIFY changed)
    Q_PROPERTY(bool showStats READ showStats WRITE setShowStats NOTIFY changed)
    Q_PROPERTY(bool statsShown READ statsShown NOTIFY changed)
    // What the overlays are given.
    Q_PROPERTY(QVariant groups READ groupsValue NOTIFY changed)
    Q_PROPERTY(int groupIndex READ groupIndex NOTIFY changed)
    // −1 while a channel that left the playlist plays.
    Q_PROPERTY(int playingIndex READ playingIndex NOTIFY changed)
    Q_PROPERTY(QVariant currentChannel READ currentChannelValue NOTIFY changed)
    // A line URL of the current channel to its status name; lines without one are absent.
    Q_PROPERTY(QVariantMap lineStatuses READ lineStatusNames NOTIFY changed)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
    // The attached adapter's playlist status and the refresh; null without an adapter.
    Q_PROPERTY(QObject* playlistStatus READ playlistStatus NOTIFY changed)
    Q_PROPERTY(QObject* playlistRefresh READ playlistRefresh NOTIFY changed)
    Q_PROPERTY(int autoSwitchSeconds READ autoSwitchSeconds NOTIFY changed)
    // The texture path's video view; null until start found the session's output.
    Q_PROPERTY(QObject* video READ video NOTIFY changed)

public:
    explicit LivePlayerPageModel(QObject* parent = nullptr);
    // Disposal: timers and subscriptions end, the lease goes back, the tune ends, the last
    // channel is saved.
    ~LivePlayerPageModel() override;

    // Tests give every service before start; a page without them reads its engine's registry.
    void setServices(LivePlayerPageServices services);
    // The groups exactly as the route hands them, uncopied.
    void setChannelGroupList(LiveChannelGroupList groups);

    QString sourceId() const { return sourceId_.value_or(QString()); }
    void setSourceId(const QString& id);
    QVariant channelGroupsValue() const;
    void setChannelGroups(const QVariant& groups);
    int initialChannelIndex() const { return initialChannelIndex_; }
    void setInitialChannelIndex(int index);
    int initialGroupIndex() const { return initialGroupIndex_; }
    void setInitialGroupIndex(int index);
    QVariantMap httpHeadersValue() const;
    void setHttpHeaders(const QVariantMap& headers);
    QString epgUrlValue() const { return epgUrl_.value_or(QString()); }
    void setEpgUrl(const QString& url);
    QVariant playlistRevisionValue() const;
    void setPlaylistRevision(const QVariant& revision);

    ScreenOwner screenOwner() const;
    QString ownerName() const { return toString(screenOwner()); }
    PlayerOverlayState overlayState() const { return overlay_; }
    QString overlayName() const;
    bool controlsVisible() const { return controlsVisible_; }
    bool hasChannel() const { return currentChannel() != nullptr; }
    QString channelName() const;
    int lineIndex() const { return lineIndex_; }
    int lineCount() const;
    QString lineButtonText() const;
    QString lineBadge() const;
    QString programmeLine() const;
    QString nowTitle() const;
    QString resolutionLabel() const;
    bool paused() const { return paused_; }
    bool waiting() const { return retryWait_ != LiveRetryWait::none; }
    LiveRetryWait retryWait() const { return retryWait_; }
    QString reconnectText() const;
    bool bufferingShown() const;
    QString bufferingText() const;
    QString notice() const { return notice_.value_or(QString()); }
    QString blockingMessage() const;
    QString blockingDetail() const;
    bool showStats() const { return showStats_; }
    Q_INVOKABLE void setShowStats(bool show);
    bool statsShown() const;
    QVariant groupsValue() const;
    int groupIndex() const { return groupIndex_; }
    int channelIndex() const { return channelIndex_; }
    int playingIndex() const { return detached_ ? -1 : channelIndex_; }
    QVariant currentChannelValue() const;
    QVariantMap lineStatusNames() const;
    bool canRefresh() const { return adapter_ != nullptr; }
    QObject* playlistStatus() const;
    QObject* playlistRefresh() const;
    int autoSwitchSeconds() const { return autoSwitchSeconds_; }
    QObject* video() const;
    bool gaveUp() const { return gaveUp_; }
    bool streamEnded() const { return streamEnded_; }
    bool inputsGated() const;
    bool blockingError() const;
    const LiveChannel* currentChannel() const;
    const std::vector<LiveChannelGroup>& channelGroups() const { return *groups_; }
    const EpgNowNext& guide() const { return guide_; }
    LiveFailoverController* controller() const { return controller_.get(); }

    // The statistics overlay's extra rows: the picture verdict's, then the line's.
    std::vector<HudRow> hudRows() const override;
    std::optional<VideoUndecodable> leasedVideoUndecodable() const override;

    // After the page's first frame: the lease, the preferences, the last channel, the open.
    Q_INVOKABLE void start();
    // A key of the page's focus; true when it was handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool pressed, bool autoRepeat);
    Q_INVOKABLE void handleBackKey();
    Q_INVOKABLE bool isBackKey(int key) const;
    Q_INVOKABLE void tap();
    Q_INVOKABLE void panStart();
    Q_INVOKABLE void panEnd(double vx, double vy);
    Q_INVOKABLE void openChannelList();
    Q_INVOKABLE void openSourceSwitcher();
    Q_INVOKABLE void closeOverlay();
    Q_INVOKABLE void titleBarTapped();
    Q_INVOKABLE void nextChannel();
    Q_INVOKABLE void previousChannel();
    Q_INVOKABLE void nextSource();
    Q_INVOKABLE void previousSource();
    Q_INVOKABLE void selectChannel(int group, int indexInGroup);
    Q_INVOKABLE void selectSourceKeepMenu(int line);
    Q_INVOKABLE void setAutoSwitchTimeout(int seconds);
    Q_INVOKABLE void pauseLive();
    Q_INVOKABLE void resumeLive();
    Q_INVOKABLE void retryNow();
    Q_INVOKABLE void refreshPlaylist();
    // The refresh as the source switcher awaits it.
    QCoro::Task<> refreshPlaylistNow();
    Q_INVOKABLE void exitPlayer();
    // "unreachable", "stalling", "dropped" or "" for a line URL.
    Q_INVOKABLE QString lineStatusFor(const QString& url) const;
    void onMediaCommand(const MediaCommand& command);
    // The app went to the background (false) or came back (true).
    void onForegroundChanged(bool foreground);

signals:
    void argumentsChanged();
    void changed();
    // The page's key item should take the focus again.
    void focusRequested();
    // The exit released the player: pop the page.
    void leaveRequested();

private:
    void rebuild();
    void rebuildFlat();
    const LiveChannel* flatChannel(int index) const;
    void completeFromRegistry();
    QCoro::Task<> startUp();
    QCoro::Task<> loadLastChannel();
    void saveLastChannel();
    int startLineFor(const LiveChannel& channel);
    std::optional<QString> recallFor(const LiveChannel& channel) const;
    void playCurrentChannel(std::optional<LiveAttempt> continuation = std::nullopt);
    QCoro::Task<> openCurrent(std::optional<LiveAttempt> continuation);
    void execute(const LiveDecisions& decisions);
    void waitFor(LiveRetryWait wait, const LiveAttempt& attempt, LiveDuration delay);
    void terminalStop();
    void resetRecoveryState();
    void continueAttempt(const LiveAttempt& attempt);
    void setupPlayerListeners();
    void onStateChanged();
    void onBuffering(bool buffering);
    void onStreamDeath();
    void fileEndCheck();
    void checkVideoVerdict();
    void monitorTick();
    void onPlayRefused();
    void stepChannel(int delta);
    void stepSource(int delta);
    void userTuned();
    void tuneToStartLine();
    void scheduleTune();
    void showNotice(const QString& text);
    void announce(const LiveEvent& decision);
    QString lineLabel(int index) const;
    void showControlsBriefly();
    void startControlsHideTimer();
    void refreshLineStatusIfShown();
    std::optional<LineStatusView> statusOfLine(const QString& url) const;
    PlaybackLevel level() const;
    void activateAudioSession();
    void syncAudioSession();
    QCoro::Task<> loadEpg(LiveChannel channel);
    void startEpgTicker();
    QCoro::Task<> guideTick(std::pair<QString, std::optional<QString>> key);
    QCoro::Task<> attachPlaylistUpdates();
    void applyLatestPlaylist(bool announce);
    QCoro::Task<> runExit();
    void dispose();

    LivePlayerPageServices services_;
    bool servicesGiven_ = false;
    std::unique_ptr<PlayerSession> ownedSession_;
    PlayerSession* session_ = nullptr;
    std::unique_ptr<velune::VideoViewModel> video_;

    std::optional<QString> sourceId_;
    LiveChannelGroupList groups_ = makeLiveChannelGroupList();
    std::vector<const LiveChannel*> flat_;
    int initialChannelIndex_ = 0;
    int initialGroupIndex_ = 0;
    std::optional<TextMap> httpHeaders_;
    std::optional<QString> epgUrl_;
    std::optional<qint64> playlistRevision_;

    int groupIndex_ = 0;
    int channelIndex_ = 0;
    int lineIndex_ = 0;
    std::optional<LiveChannel> detached_;
    PlayerOverlayState overlay_ = PlayerOverlayState::none;
    bool controlsVisible_ = true;
    std::shared_ptr<void> controlsTimer_;
    std::shared_ptr<void> tuneTimer_;
    std::shared_ptr<void> retryTimer_;
    std::shared_ptr<void> noticeTimer_;
    RepeatingTimer monitorTimer_;
    RepeatingTimer guideTicker_;
    RepeatingTimer revalidateTimer_;
    int openSeq_ = 0;
    bool opening_ = false;
    std::unique_ptr<LiveFailoverController> controller_;
    std::unique_ptr<LiveLineMemory> lineMemory_;
    LiveFirstFrameGuard firstFrameGuard_;
    bool manualLine_ = false;
    std::optional<LinePickVia> startVia_;
    LiveRetryWait retryWait_ = LiveRetryWait::none;
    std::optional<LiveAttempt> retryAttempt_;
    bool gaveUp_ = false;
    bool streamEnded_ = false;
    std::optional<QString> lastError_;
    bool paused_ = false;
    bool pausedOnManualLine_ = false;
    bool showStats_ = false;
    std::optional<QString> notice_;
    int autoSwitchSeconds_ = 5;
    bool fileEndHandled_ = false;
    std::optional<int> verdictAttemptId_;
    bool exiting_ = false;
    bool started_ = false;
    bool disposed_ = false;
    std::optional<PlayerLease> lease_;
    std::unique_ptr<AudioSessionBinding> audioSession_;
    std::unique_ptr<ForegroundTracker> foreground_;
    std::vector<QMetaObject::Connection> playerConnections_;
    std::optional<ScreenOwner> lastOwner_;
    bool panStarted_ = false;
    std::vector<std::optional<LineStatusView>> lineStatuses_;
    bool lastPlaying_ = false;
    bool lastBuffering_ = false;
    std::optional<VideoUndecodable> lastVerdict_;

    EpgNowNext guide_;
    std::optional<std::pair<QString, std::optional<QString>>> guideKey_;
    std::shared_ptr<M3u8Adapter> adapter_;
    QMetaObject::Connection playlistSubscription_;
    std::unique_ptr<LivePlaylistRefresh> refresh_;
    qint64 appliedRevision_ = -1;
    bool refreshing_ = false;
};

} // namespace kestro
