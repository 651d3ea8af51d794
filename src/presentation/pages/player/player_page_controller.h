#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/lifecycle/app_lifecycle_state.h"
#include "domain/audio_session/audio_session_types.h"
#include "domain/audio_session/media_command.h"
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/playback_run_view.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "presentation/pages/player/player_page_fields.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"

namespace kestro {

class DanmakuDisplayConfigNotifier;
class DanmakuNotifier;
class PlayerPageRuntime;
struct PlayerPageServices;

// The full-screen player's view model: it wires the item's PlaybackRun (the open, recovery,
// resume, reports and track choice) to the view, takes the session's lease, shows the run's
// start-up, failure and recovery states, switches within the queue and gives the player back.
// PlayerPage.qml binds to the properties and calls the invokables. The services come from the
// app's registry unless a test set them before attach.
class PlayerPageController : public QObject, public PlaybackRunView, public PlayerPageReadout {
    Q_OBJECT
    QML_ELEMENT
    // The PlayerMediaItem the route carries; set once, before attach.
    Q_PROPERTY(QVariant mediaItem READ mediaItem WRITE setMediaItem NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // "resolving", "starting", "started" or "failed".
    Q_PROPERTY(QString openPhase READ openPhaseName NOTIFY changed)
    // Cards are keyed by it, so that a new attempt gets a fresh card and focus.
    Q_PROPERTY(int openAttempt READ openAttempt NOTIFY changed)
    // "none", "opening", "recovering", "recoveryWaiting", "recoveryFailed", "playbackError" or
    // "openFailed".
    Q_PROPERTY(QString startupOverlay READ startupOverlayName NOTIFY changed)
    Q_PROPERTY(bool overlayOwnsFocus READ overlayOwnsFocus NOTIFY changed)
    // The opening overlay says "Buffering…" rather than "Connecting…".
    Q_PROPERTY(bool openingShowsBuffering READ openingShowsBuffering NOTIFY changed)

    // The session's snapshot.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY changed)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    // Milliseconds; the position has its own signal, so that a tick rebinds only what reads it.
    Q_PROPERTY(qint64 position READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ durationMs NOTIFY changed)
    Q_PROPERTY(qint64 buffer READ bufferMs NOTIFY positionChanged)
    Q_PROPERTY(QString networkSpeed READ networkSpeed NOTIFY changed)
    Q_PROPERTY(bool playingLocalFile READ playingLocalFile NOTIFY changed)

    // The open-failure card: the kind's name ("" without a failure), title, body and Retry.
    Q_PROPERTY(QString openFailure READ openFailureName NOTIFY changed)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY changed)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
    Q_PROPERTY(bool failureCanRetry READ failureCanRetry NOTIFY changed)
    // The credentials card instead of the failure card, with what CredentialFailureCard needs.
    Q_PROPERTY(bool credentialCardShown READ credentialCardShown NOTIFY changed)
    Q_PROPERTY(QString credentialStatus READ credentialStatusName NOTIFY changed)
    Q_PROPERTY(bool credentialSourceIsMediaServer READ credentialSourceIsMediaServer NOTIFY
                   changed)
    Q_PROPERTY(QString sourceId READ sourceId NOTIFY changed)
    // "" (no certificate card), "openFailed" or "recoveryFailed", and the card's body.
    Q_PROPERTY(QString certificateCardSlot READ certificateCardSlotName NOTIFY changed)
    Q_PROPERTY(QString certificateMessage READ certificateMessage NOTIFY changed)
    // The playback-error overlay and its text.
    Q_PROPERTY(bool errorOverlayVisible READ errorOverlayVisible NOTIFY changed)
    Q_PROPERTY(QString playbackErrorText READ playbackErrorText NOTIFY changed)

    // Recovery: "none", "reconnecting", "waiting" or "failed"; the stage line of the
    // recovering overlay; the failure's cause text; the seconds to the next probe.
    Q_PROPERTY(QString recoveryPhase READ recoveryPhaseName NOTIFY changed)
    Q_PROPERTY(QString recoveryStageText READ recoveryStageText NOTIFY changed)
    Q_PROPERTY(QString recoveryFailureText READ recoveryFailureText NOTIFY changed)
    Q_PROPERTY(int retryCountdown READ retryCountdown NOTIFY changed)
    Q_PROPERTY(bool probing READ probing NOTIFY changed)

    // Switching and the queue.
    Q_PROPERTY(bool switchingItem READ switchingItem NOTIFY changed)
    Q_PROPERTY(QString switchingToTitle READ switchingToTitle NOTIFY changed)
    Q_PROPERTY(QString queuePosition READ queuePosition NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)

    Q_PROPERTY(bool exitConfirmVisible READ exitConfirmVisible NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    // The notices above the picture show nothing new but over plain started playback: no
    // card, question, error, recovery or switch.
    Q_PROPERTY(bool statusStripsSuppressed READ statusStripsSuppressed NOTIFY changed)
    // The comments chip: the switch, a load running, the comments loaded and their short
    // count; the comment layer shows while they are on and some are loaded.
    Q_PROPERTY(bool commentsEnabled READ commentsEnabled NOTIFY commentsChanged)
    Q_PROPERTY(bool commentsLoading READ commentsLoading NOTIFY commentsChanged)
    Q_PROPERTY(int commentCount READ commentCount NOTIFY commentsChanged)
    Q_PROPERTY(QString commentCountText READ commentCountText NOTIFY commentsChanged)
    Q_PROPERTY(bool commentsShown READ commentsShown NOTIFY commentsChanged)

public:
    explicit PlayerPageController(QObject* parent = nullptr);
    // Detaches and finalises when the page goes without closing, then gives the lease back.
    ~PlayerPageController() override;

    // Tests set the services before attach, and those are all the page has; a page without
    // them reads the registry of the engine that made it.
    void setServices(PlayerPageServices services);

    QVariant mediaItem() const;
    void setMediaItem(const QVariant& item);
    void setItem(PlayerMediaItem item);
    const std::optional<PlayerMediaItem>& currentItem() const { return run_.item; }
    const PlayerPageFields& fields() const { return fields_; }
    // The item's run: the open, recovery, resume, report and track-choice states.
    const PlaybackRun& run() const { return run_; }
    PlaybackRun& run() { return run_; }
    // The statistics overlay's first rows: the undecodable-video row while the page holds the
    // lease, then the TLS row of the current open.
    std::vector<HudRow> hudRows() const override;
    // The session's undecodable-video verdict while the page holds the lease.
    std::optional<VideoUndecodable> leasedVideoUndecodable() const override;

    QString title() const;
    QString subtitle() const;
    QString openPhaseName() const;
    PlayerOpenPhase openPhase() const { return run_.open.openPhase; }
    int openAttempt() const { return run_.open.openAttempt; }
    QString startupOverlayName() const;
    StartupOverlay startupOverlay() const;
    bool overlayOwnsFocus() const;
    bool openingShowsBuffering() const;

    bool isPlaying() const;
    bool isBuffering() const;
    bool isMuted() const;
    double playbackSpeed() const;
    double volume() const;
    qint64 positionMs() const;
    qint64 durationMs() const;
    qint64 bufferMs() const;
    QString networkSpeed() const;
    bool playingLocalFile() const { return run_.open.playingLocalFile; }

    QString openFailureName() const;
    QString failureTitle() const;
    QString failureMessage() const;
    bool failureCanRetry() const;
    bool credentialCardShown() const;
    QString credentialStatusName() const;
    bool credentialSourceIsMediaServer() const { return run_.open.credentialSourceIsMediaServer; }
    QString sourceId() const;
    QString certificateCardSlotName() const;
    QString certificateMessage() const;
    // The cached type of the current item's source is WebDAV.
    bool currentSourceIsWebdav() const;
    bool errorOverlayVisible() const;
    QString playbackErrorText() const;

    QString recoveryPhaseName() const;
    QString recoveryStageText() const;
    QString recoveryFailureText() const;
    int retryCountdown() const;
    bool probing() const { return run_.recovery.probing; }

    bool switchingItem() const { return run_.open.switchingItem; }
    QString switchingToTitle() const;
    QString queuePosition() const;
    bool hasNext() const;
    bool hasPrevious() const;

    bool exitConfirmVisible() const { return fields_.exitConfirmVisible; }
    bool statusStripsSuppressed() const;
    bool closing() const { return run_.closing; }
    bool commentsEnabled() const;
    bool commentsLoading() const;
    int commentCount() const;
    QString commentCountText() const;
    bool commentsShown() const { return commentsEnabled() && commentCount() > 0; }
    // The comment holder and the display options the page follows; none without them.
    DanmakuNotifier* danmaku() const;
    DanmakuDisplayConfigNotifier* commentDisplay() const;
    // The codec of the subtitle track the subtitle holder has selected; none without one.
    std::optional<QString> selectedSubtitleCodec() const;

    // The first-frame set-up: services, lease, listeners, the first open attempt, timers.
    // Nothing after the page closed; once only.
    Q_INVOKABLE void attach();

    // What the comment settings sheet is opened with: the item's "mediaRefId" ("" without a
    // source id or a path), "title" and "metadata".
    Q_INVOKABLE QVariantMap commentSheetItem() const;
    // Transport.
    Q_INVOKABLE void playOrPause();
    // The viewer's seeks: to a position (clamped to the media), or by whole seconds from the
    // resume target while the resume has not settled, else from the playhead.
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void seekBy(int seconds);
    // The common frame of a viewer's seek (the run's PlaybackResume::userSeek).
    QCoro::Task<> userSeek(std::chrono::microseconds target,
                           std::function<QCoro::Task<>()> perform);
    QCoro::Task<> userSeekTo(std::chrono::milliseconds position);
    QCoro::Task<> userSeekBy(int seconds);
    Q_INVOKABLE void setSpeed(double rate);
    Q_INVOKABLE void setMuted(bool muted);
    Q_INVOKABLE void setVolume(double volume);

    // Failure and recovery cards: Retry of an open-failure card, Retry of a recovery card,
    // re-enter credentials, and dismissing the recovery failure.
    Q_INVOKABLE void retryOpen();
    Q_INVOKABLE void retryNow();
    Q_INVOKABLE void reenterCredentials();
    Q_INVOKABLE void dismissFailureOverlay();
    // A key during start-up: "handled" or "ignored".
    Q_INVOKABLE QString handleStartupKey(int key);

    // Queue navigation.
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void playPrevious();
    Q_INVOKABLE void playIndex(int index);

    // Back from a gesture, the system or a back key. The answer names what the page must do
    // itself: "hideControls", or "" when the controller did all.
    Q_INVOKABLE QString handleBackNavigation(bool controlsVisible);
    Q_INVOKABLE void showExitConfirmation();
    Q_INVOKABLE void hideExitConfirmation();
    Q_INVOKABLE void closePlayer();

    // The application's lifecycle: every focus loss saves and keeps playing; detached stops.
    void onAppLifecycle(AppLifecycleState state);

    // What the desktop's media session shows and offers for the current item.
    AudioSessionMetadata audioSessionMetadata() const;
    AudioSessionActions audioSessionActions() const;
    // Hands the media session the current metadata and actions.
    void syncAudioSession();

    // The collaborators' shared side; not for the view.
    PlayerPageFields& mutableFields() { return fields_; }
    PlayerPageRuntime& runtime() { return *runtime_; }
    // Publishes a change of the page's fields.
    void rebuild();

    // The run's view: its changes, snack bars and focus hand-back become the page's signals.
    void runChanged() override;
    void showSnackBar(const QString& text) override;
    void hideSnackBar() override;
    void showFloatingSnackBar(const QString& text, std::chrono::milliseconds duration) override;
    void showPlayerError(const std::optional<QString>& error,
                         const std::optional<UnsupportedVideo>& unsupported) override;
    void restoreFocus() override;
    void applyMarkersFromHandle(const PlaybackHandle& handle) override;
    void mediaEnded() override;

signals:
    void changed();
    void positionChanged();
    // The page leaves: the view pops its route and every route above it.
    void leaveRequested();
    // After leaving for the credentials, the source's edit page.
    void editSourceRequested(const QString& sourceId);
    void snackBarRequested(const QString& text);
    void snackBarHidden();
    void floatingSnackBarRequested(const QString& text, int durationMs);
    // The comments, their loading or the switch changed.
    void commentsChanged();
    // The key item should take the focus back (a card went).
    void focusRestoreRequested();
    // A switch to another item began: a lone seek strip goes.
    void switchStarted();
    // A command of the desktop's media session (MPRIS), for the view's media-command handling.
    void mediaCommandReceived(const kestro::MediaCommand& command);

private:
    void wireSession();
    void detachFromPlayer();
    void finalizeSession();
    void onStateChanged();
    void activateAudioSession();
    // The engine shows the selected subtitle when it draws it, in the selected track's font;
    // run when the selected track or the engine's ownership of subtitles changed.
    void syncSubtitleRendering();
    // What the quit waits for: the page finalised as a close does, the player stopped.
    QCoro::Task<> holdQuit();

    PlayerPageFields fields_;
    // Made first: the run plays with its services.
    std::unique_ptr<PlayerPageRuntime> runtime_;
    PlaybackRun run_;
    // The last position the page acted on.
    std::chrono::microseconds lastPosition_{-1};
    // The selected subtitle track and the engine's ownership last synced.
    std::optional<std::pair<std::optional<SubtitleTrackInfo>, bool>> lastSubtitleSync_;
    // The actions last handed to the media session.
    std::optional<AudioSessionActions> lastSessionActions_;
    // The comments switch as the page last saw it.
    bool lastCommentsOn_ = false;
};

} // namespace kestro
