#include "presentation/pages/player/player_page_controller.h"

#include <QCoroTask>
#include <QGuiApplication>

#include "core/logging/file_log_service.h"
#include "domain/audio_session/audio_session_binding.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_page_open.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/pages/player/player_page_texts.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/playback/playback_tls_hud.h"
#include "presentation/widgets/playback/video_texts.h"
#include "presentation/widgets/playback/video_undecodable_notice.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

using namespace std::chrono_literals;

namespace {
const QString kPageTag = QStringLiteral("PlayerPage");
constexpr std::chrono::seconds kQuitHold{2};
constexpr std::chrono::seconds kScreenshotWait{1};
} // namespace

PlayerPageController::PlayerPageController(QObject* parent)
    : QObject(parent), runtime_(std::make_unique<PlayerPageRuntime>(*this)),
      run_(*this, *runtime_->open, runtime_->services) {}

// The page can go without a close (an outer route removed): the detach and the session's end
// happen here then. The release stops the media, so it waits until the exit still's
// screenshot answered, or 1 s.
PlayerPageController::~PlayerPageController() {
    runtime_->quitHold.reset();
    detachFromPlayer();
    finalizeSession();
    // The desktop keeps the session's controls until the player has stopped.
    std::shared_ptr<AudioSessionBinding> binding(std::move(runtime_->audioSession));
    PlayerSession* session = runtime_->session();
    if (!session || !run_.lease || !session->holds(run_.lease)) {
        if (binding)
            spawn(binding->release(), kPageTag);
        return;
    }
    const PlayerLease lease = *run_.lease;
    // The next page starts from the engine's own picture and subtitle placement.
    spawn(session->applyVideoGeometry(MpvVideoGeometry{}), kPageTag);
    spawn(session->setTextureSubtitleLayout(std::nullopt), kPageTag);
    const std::optional<SharedFuture<void>> shot = runtime_->screenshotTaken;
    const CancellableTimerStarter timers = runtime_->services.timers;
    // The adapter the page made dies with it; the registry's session outlives the page.
    std::shared_ptr<PlayerSession> owned(std::move(runtime_->ownedSession));
    spawn(
        [session, owned, lease, shot, timers, binding]() -> QCoro::Task<> {
            if (shot) {
                try {
                    QCoro::Task<> answered = withTimeout(shot->wait(), kScreenshotWait, timers);
                    co_await std::move(answered);
                } catch (...) {
                    bestEffort(FailureLevel::debug, kPageTag,
                               QStringLiteral("Waiting for the exit screenshot"));
                }
            }
            co_await session->release(lease);
            if (binding)
                co_await binding->release();
        },
        kPageTag);
}

void PlayerPageController::setServices(PlayerPageServices services) {
    runtime_->services = std::move(services);
    runtime_->servicesGiven = true;
}

QVariant PlayerPageController::mediaItem() const {
    return run_.item ? QVariant::fromValue(*run_.item) : QVariant();
}

void PlayerPageController::setMediaItem(const QVariant& item) {
    // The item has no default value, so it is read in place rather than converted.
    if (item.metaType() == QMetaType::fromType<PlayerMediaItem>())
        setItem(*static_cast<const PlayerMediaItem*>(item.constData()));
}

void PlayerPageController::setItem(PlayerMediaItem item) {
    run_.item = std::move(item);
    rebuild();
}

QString PlayerPageController::title() const {
    return run_.item ? run_.item->title() : QString();
}

QString PlayerPageController::subtitle() const {
    return run_.item ? run_.item->subtitle().value_or(QString()) : QString();
}

QString PlayerPageController::openPhaseName() const { return toWire(run_.open.openPhase); }

StartupOverlay PlayerPageController::startupOverlay() const {
    const PlayerSession* session = runtime_->session();
    StartupFacts facts;
    facts.phase = run_.open.openPhase;
    facts.recoveryPhase = run_.recovery.recoveryPhase;
    facts.playerHasError = session && session->state().error.has_value();
    facts.playerBuffering = session && session->state().isBuffering;
    facts.recovering = run_.recovery.recovering;
    return kestro::startupOverlay(facts);
}

QString PlayerPageController::startupOverlayName() const { return toWire(startupOverlay()); }

bool PlayerPageController::overlayOwnsFocus() const {
    return kestro::overlayOwnsFocus(startupOverlay());
}

bool PlayerPageController::openingShowsBuffering() const {
    const PlayerSession* session = runtime_->session();
    if (!session)
        return false;
    const PlayerState& state = session->state();
    return kestro::openingShowsBuffering(state.duration, !state.formattedNetworkSpeed().isEmpty(),
                                         run_.open.openPhase);
}

bool PlayerPageController::isPlaying() const {
    return runtime_->session() && runtime_->session()->state().isPlaying;
}

bool PlayerPageController::isBuffering() const {
    return runtime_->session() && runtime_->session()->state().isBuffering;
}

bool PlayerPageController::isMuted() const {
    return runtime_->session() && runtime_->session()->state().isMuted;
}

double PlayerPageController::playbackSpeed() const {
    return runtime_->session() ? runtime_->session()->state().playbackSpeed : 1.0;
}

double PlayerPageController::volume() const {
    return runtime_->session() ? runtime_->session()->state().volume : 1.0;
}

qint64 PlayerPageController::positionMs() const {
    return runtime_->session()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(
                     runtime_->session()->state().position)
                     .count()
               : 0;
}

qint64 PlayerPageController::durationMs() const {
    return runtime_->session()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(
                     runtime_->session()->state().duration)
                     .count()
               : 0;
}

qint64 PlayerPageController::bufferMs() const {
    return runtime_->session()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(
                     runtime_->session()->state().buffer)
                     .count()
               : 0;
}

QString PlayerPageController::networkSpeed() const {
    return runtime_->session() ? runtime_->session()->state().formattedNetworkSpeed() : QString();
}

QString PlayerPageController::openFailureName() const {
    return run_.open.openFailure ? toWire(*run_.open.openFailure) : QString();
}

QString PlayerPageController::failureTitle() const { return qtTrId("player.startFailed"); }

QString PlayerPageController::failureMessage() const {
    const OpenFailureKind kind = run_.open.openFailure.value_or(OpenFailureKind::playerFailed);
    switch (kind) {
    case OpenFailureKind::unsupportedVideoCodec:
        return unsupportedVideoText(run_.open.unsupportedVideo);
    case OpenFailureKind::certificateRejected:
        return certificateMessage();
    case OpenFailureKind::credentialsUnavailable:
        return credentialFailureText(run_.open.credentialStatus,
                                     run_.open.credentialSourceIsMediaServer)
            .second;
    case OpenFailureKind::videoUndecodableSilent:
        return videoUndecodableSilentText(run_.open.videoUndecodable);
    default:
        return openFailureMessage(kind);
    }
}

bool PlayerPageController::failureCanRetry() const {
    return canRetry(run_.open.openFailure.value_or(OpenFailureKind::playerFailed));
}

bool PlayerPageController::credentialCardShown() const {
    return startupOverlay() == StartupOverlay::openFailed &&
           run_.open.openFailure == OpenFailureKind::credentialsUnavailable;
}

QString PlayerPageController::credentialStatusName() const {
    return toString(run_.open.credentialStatus).section(QLatin1Char('.'), 1);
}

QString PlayerPageController::sourceId() const {
    return run_.item ? run_.item->sourceId().value_or(QString()) : QString();
}

QString PlayerPageController::certificateCardSlotName() const {
    const StartupOverlay overlay = startupOverlay();
    const auto slot = certificateCardSlot(
        run_.recovery.failureCause == FailureCause::certificateRejected,
        run_.open.openFailure == OpenFailureKind::certificateRejected,
        run_.recovery.recoveryPhase == RecoveryPhase::failed,
        run_.open.openPhase != PlayerOpenPhase::started, overlay);
    return slot ? toWire(*slot) : QString();
}

bool PlayerPageController::currentSourceIsWebdav() const {
    const auto id = run_.item ? run_.item->sourceId() : std::nullopt;
    if (!id)
        return false;
    const auto cached = run_.open.tlsPolicyCache.constFind(*id);
    return cached != run_.open.tlsPolicyCache.cend() && cached->second == SourceType::webdav;
}

QString PlayerPageController::certificateMessage() const {
    return certificateRejectedMessage(run_.recovery.tlsProbe, currentSourceIsWebdav());
}

bool PlayerPageController::errorOverlayVisible() const {
    if (run_.recovery.tlsFailure)
        return false;
    if (run_.open.openPhase != PlayerOpenPhase::started)
        return startupOverlay() == StartupOverlay::playbackError;
    const PlayerSession* session = runtime_->session();
    return session && session->state().error && !session->state().isBuffering;
}

bool PlayerPageController::statusStripsSuppressed() const {
    return run_.open.openPhase != PlayerOpenPhase::started || fields_.exitConfirmVisible ||
           errorOverlayVisible() || run_.recovery.recoveryPhase != RecoveryPhase::none ||
           run_.recovery.recovering || fields_.switchingItem;
}

QString PlayerPageController::playbackErrorText() const {
    const PlayerSession* session = runtime_->session();
    return session ? playerErrorText(session->state().error, session->state().unsupportedVideoCodec)
                   : QString();
}

QString PlayerPageController::recoveryPhaseName() const { return toWire(run_.recovery.recoveryPhase); }

QString PlayerPageController::recoveryStageText() const {
    return kestro::recoveryStageText(run_.recovery.recoveryStage);
}

QString PlayerPageController::recoveryFailureText() const { return QString(); }

int PlayerPageController::retryCountdown() const { return run_.recoverer().secondsUntilRetry(); }

QString PlayerPageController::switchingToTitle() const {
    return fields_.switchingToTitle.value_or(QString());
}

QString PlayerPageController::queuePosition() const {
    return runtime_->queue() ? runtime_->queue()->state().positionDisplay() : QString();
}

bool PlayerPageController::hasNext() const {
    return runtime_->queue() && runtime_->queue()->state().hasNext();
}

bool PlayerPageController::hasPrevious() const {
    return runtime_->queue() && runtime_->queue()->state().currentIndex > 0;
}

void PlayerPageController::attach() {
    if (fields_.attached || run_.closing || !run_.item)
        return;
    fields_.attached = true;
    runtime_->completeFromRegistry();
    PlayerSession* session = runtime_->session();
    if (!session)
        return;
    run_.recoverer().markStallClock();
    run_.lease = session->acquire();
    activateAudioSession();
    spawn(session->resetPageAudio(), kPageTag);
    if (runtime_->services.skips)
        runtime_->services.skips->clearMarkers();
    run_.comments().clear();
    wireSession();
    spawn(runtime_->open->runOpenAttempt(), kPageTag);
    run_.reports().startHistorySaveTimer();
    // The quit waits for the exit work this page lets outlive it, at most 2 s.
    AppExitRequest& exit =
        runtime_->services.exitRequest ? *runtime_->services.exitRequest : AppExitRequest::instance();
    QPointer<PlayerPageController> alive(this);
    runtime_->quitHold = exit.addHandler(QStringLiteral("PlayerPage"), kQuitHold, [alive] {
        return alive ? alive->holdQuit() : []() -> QCoro::Task<> { co_return; }();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        runtime_->connections.push_back(
            connect(app, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) {
                        if (const auto mapped = lifecycleStateFromQt(state))
                            onAppLifecycle(*mapped);
                    }));
}

std::optional<QString> PlayerPageController::selectedSubtitleCodec() const {
    const Notifier<SubtitleState>* subtitles = runtime_->services.subtitles;
    if (!subtitles || !subtitles->state().selectedTrack)
        return std::nullopt;
    return subtitles->state().selectedTrack->codec;
}

void PlayerPageController::syncSubtitleRendering() {
    PlayerSession* session = runtime_->session();
    const Notifier<SubtitleState>* subtitles = runtime_->services.subtitles;
    if (!session || !subtitles || run_.closing)
        return;
    const SubtitleState& state = subtitles->state();
    auto facts = std::make_pair(state.selectedTrack, state.mpvOwnsAllSubtitles);
    if (facts == lastSubtitleSync_)
        return;
    lastSubtitleSync_ = std::move(facts);
    const std::optional<SubtitleTrackInfo>& track = state.selectedTrack;
    if (track && !track->isOff()) {
        session->useSubtitleFontFor(track->id, track->isTextSubtitle(), track->language,
                                    track->title);
        spawn(session->setSubtitleVisibility(state.useNativeRendering()), kPageTag);
    } else {
        session->noteSubtitleOff();
    }
    rebuild();
}

AudioSessionMetadata PlayerPageController::audioSessionMetadata() const {
    return vodSessionMetadata(title(), subtitle());
}

AudioSessionActions PlayerPageController::audioSessionActions() const {
    return AudioSessionActions{hasNext(), hasPrevious(), durationMs() > 0};
}

void PlayerPageController::activateAudioSession() {
    AudioSessionController* controller = runtime_->services.audioSession;
    if (!controller || runtime_->audioSession)
        return;
    runtime_->audioSession = std::make_unique<AudioSessionBinding>(*controller);
    lastSessionActions_ = audioSessionActions();
    QPointer<PlayerPageController> alive(this);
    runtime_->audioSession->activate(*lastSessionActions_, audioSessionMetadata(),
                                     [alive](const MediaCommand& command) {
                                         if (alive)
                                             emit alive->mediaCommandReceived(command);
                                     });
}

void PlayerPageController::syncAudioSession() {
    if (!runtime_->audioSession)
        return;
    lastSessionActions_ = audioSessionActions();
    runtime_->audioSession->update(audioSessionMetadata(), lastSessionActions_);
}

void PlayerPageController::wireSession() {
    PlayerSession* session = runtime_->session();
    PlayerPageRuntime& rt = *runtime_;
    PlayerPageOpen* open = rt.open.get();
    PlaybackRecovery* recovery = &run_.recoverer();
    auto& c = rt.connections;
    if (Notifier<SubtitleState>* subtitles = rt.services.subtitles) {
        c.push_back(connect(subtitles, &NotifierBase::changed, this,
                            &PlayerPageController::syncSubtitleRendering));
        syncSubtitleRendering();
    }
    c.push_back(connect(session, &PlayerSession::stateChanged, this,
                        &PlayerPageController::onStateChanged));
    if (DanmakuNotifier* comments = rt.services.danmaku)
        c.push_back(connect(comments, &NotifierBase::changed, this,
                            &PlayerPageController::commentsChanged));
    // Switched on while nothing was tried for the item and nothing runs, the comments load.
    lastCommentsOn_ = commentsEnabled();
    if (DanmakuEnabledNotifier* commentsSwitch = rt.services.commentsSwitch)
        c.push_back(connect(commentsSwitch, &NotifierBase::changed, this, [this] {
            const bool on = commentsEnabled();
            run_.comments().switched(std::exchange(lastCommentsOn_, on), on);
            emit commentsChanged();
        }));
    // The media session offers next and previous as the queue allows them.
    if (PlayQueueManager* queue = rt.queue())
        c.push_back(connect(queue, &NotifierBase::changed, this, [this] {
            if (audioSessionActions() != lastSessionActions_)
                syncAudioSession();
        }));
    c.push_back(connect(session, &PlayerSession::tlsFailed, this,
                        [open](std::shared_ptr<PlaybackTlsFailure> failure) {
                            open->onTlsFailure(std::move(failure));
                        }));
    c.push_back(connect(session, &PlayerSession::playRefused, this, [this] {
        const auto now = Clock::instance().monotonic();
        if (run_.closing || !run_.holdsLease() ||
            (fields_.lastPlayRefusedNotice && now - *fields_.lastPlayRefusedNotice < 3s))
            return;
        fields_.lastPlayRefusedNotice = now;
        emit snackBarRequested(qtTrId("player.audioBusy"));
    }));
    c.push_back(connect(session, &PlayerSession::videoRouteChanged, this,
                        [open](const VideoRouteChange& change) { open->onVideoRouteChanged(change); }));
    c.push_back(connect(session, &PlayerSession::ended, this,
                        [open](const PlaybackEndSignal& signal) { open->onEnded(signal); }));
    c.push_back(connect(session, &PlayerSession::interrupted, this,
                        [open](const PlaybackEndSignal& signal) { open->onInterrupted(signal); }));
    c.push_back(connect(session, &PlayerSession::bufferingChanges, this,
                        [recovery](bool buffering) { recovery->onBufferingChange(buffering); }));
    c.push_back(connect(session, &PlayerSession::pictureCheckChanges, this,
                        [this] { runtime_->openResult->pictureCheckChanged(); }));
    // A reload by the session lists the file's tracks anew; the viewer's pick carries over.
    c.push_back(connect(session, &PlayerSession::mediaReloaded, this, [this] {
        if (run_.closing || !run_.holdsLease())
            return;
        FileLogService::instance().info(QStringLiteral("Subtitle"),
                                        QStringLiteral("Media reloaded by the player; subtitles again"));
        if (PlayerSubtitleChoice* choice = runtime_->services.subtitleChoice)
            choice->markStreamReopened();
        spawn(run_.trackChooser().applySmartSubtitle(), kPageTag);
    }));
}

void PlayerPageController::onStateChanged() {
    PlayerSession* session = runtime_->session();
    if (!session || run_.closing)
        return;
    const PlayerState& state = session->state();
    run_.recoverer().onBuffer(state.buffer);
    if (state.isPlaying != lastPlaying_) {
        lastPlaying_ = state.isPlaying;
        run_.recoverer().onPlayingChanged(state.isPlaying, state.position);
        run_.tracker.setPlaying(state.isPlaying);
    }
    if (state.fileEndError != lastFileEndError_) {
        lastFileEndError_ = state.fileEndError;
        if (state.fileEndError)
            runtime_->open->onFileEnded(*state.fileEndError);
    }
    if (audioSessionActions() != lastSessionActions_)
        syncAudioSession();
    if (state.position != lastPosition_) {
        lastPosition_ = state.position;
        runtime_->onPosition(state.position);
        emit positionChanged();
    }
    emit changed();
}

void PlayerPageController::onAppLifecycle(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::detached:
        FileLogService::instance().info(
            QStringLiteral("Player"),
            QStringLiteral("App detached - stopping player to release resources"));
        run_.reports().reportStopWithPlayhead();
        if (PlayerSession* session = runtime_->session(); session && run_.lease)
            spawn(session->stop(run_.lease), kPageTag);
        return;
    case AppLifecycleState::resumed:
        FileLogService::instance().info(QStringLiteral("Player"),
                                        QStringLiteral("App resumed (desktop) - no recovery needed"));
        run_.tracker.setForeground(true);
        return;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        // Every focus loss: save, and keep playing.
        if (!run_.closing) {
            FileLogService::instance().info(QStringLiteral("Player"),
                                            QStringLiteral("App paused (desktop) - saving progress only"));
            spawn(run_.reports().savePlaybackProgress(), kPageTag);
        }
        run_.tracker.setForeground(false);
        return;
    }
}

void PlayerPageController::playOrPause() {
    PlayerSession* session = runtime_->session();
    if (!session)
        return;
    if (session->state().isPlaying)
        spawn(session->pause(PlaybackCause::user), kPageTag);
    else
        spawn(session->play(PlaybackCause::user), kPageTag);
}

QCoro::Task<> PlayerPageController::userSeek(std::chrono::microseconds target,
                                             std::function<QCoro::Task<>()> perform) {
    QPointer<PlayerPageController> alive(this);
    const int epoch = run_.report.progressEpoch;
    // A resume seek still in flight gives up.
    run_.resume.userSeeked = true;
    run_.reports().releaseResumeFloor();
    QCoro::Task<> performing = perform();
    co_await std::move(performing);
    if (!alive || run_.closing || run_.report.progressEpoch != epoch || !run_.holdsLease() ||
        durationMs() <= 0)
        co_return;
    run_.report.lastTrustedPosition = target;
}

QCoro::Task<> PlayerPageController::userSeekTo(std::chrono::milliseconds position) {
    PlayerSession* session = runtime_->session();
    if (!session)
        co_return;
    const std::chrono::microseconds target =
        userSeekToTarget(position, std::chrono::milliseconds(durationMs()));
    QCoro::Task<> seeking = userSeek(target, [session, target] { return session->seek(target); });
    co_await std::move(seeking);
}

QCoro::Task<> PlayerPageController::userSeekBy(int seconds) {
    PlayerSession* session = runtime_->session();
    if (!session)
        co_return;
    // Before the resume settled a relative seek starts from the resume target.
    const std::optional<std::chrono::milliseconds> floor =
        !run_.resume.resumeSettled && run_.resume.resumeFloor
            ? std::optional(std::chrono::duration_cast<std::chrono::milliseconds>(*run_.resume.resumeFloor))
            : std::nullopt;
    const auto position =
        std::chrono::duration_cast<std::chrono::milliseconds>(session->state().position);
    const UserSeekPlan plan =
        seconds >= 0 ? planUserSeekForward(position, floor, std::chrono::milliseconds(durationMs()),
                                           std::chrono::seconds(seconds))
                     : planUserSeekBackward(position, floor, std::chrono::seconds(-seconds));
    // The page's session seeks to positions only, so a relative seek is made as the absolute
    // one its plan computed.
    const std::chrono::microseconds target = plan.target;
    QCoro::Task<> seeking = userSeek(target, [session, target] { return session->seek(target); });
    co_await std::move(seeking);
}

void PlayerPageController::seekTo(qint64 positionMs) {
    spawn(userSeekTo(std::chrono::milliseconds(positionMs)), kPageTag);
}

void PlayerPageController::seekBy(int seconds) { spawn(userSeekBy(seconds), kPageTag); }

void PlayerPageController::setSpeed(double rate) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->setPlaybackSpeed(rate), kPageTag);
}

void PlayerPageController::setMuted(bool muted) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->setMuted(muted), kPageTag);
}

void PlayerPageController::setVolume(double volume) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->setVolume(std::clamp(volume, 0.0, 1.0)), kPageTag);
}

void PlayerPageController::retryOpen() { runtime_->open->retryOpen(); }

void PlayerPageController::retryNow() { runtime_->open->retryNow(); }

void PlayerPageController::reenterCredentials() {
    const QString id = sourceId();
    closePlayer();
    if (!id.isEmpty())
        emit editSourceRequested(id);
}

void PlayerPageController::dismissFailureOverlay() {
    if (run_.recovery.recoveryPhase != RecoveryPhase::failed)
        return;
    run_.recovery.recoveryPhase = RecoveryPhase::none;
    rebuild();
}

QString PlayerPageController::handleStartupKey(int key) {
    return runtime_->open->handleStartupKey(key);
}

void PlayerPageController::playNext() { spawn(runtime_->open->playNext(), kPageTag); }

void PlayerPageController::playPrevious() { spawn(runtime_->open->playPrevious(), kPageTag); }

void PlayerPageController::playIndex(int index) {
    spawn(runtime_->open->playAtIndex(index), kPageTag);
}

QString PlayerPageController::handleBackNavigation(bool controlsVisible) {
    BackFacts facts;
    facts.certificateCardShown = !certificateCardSlotName().isEmpty();
    facts.started = run_.open.openPhase == PlayerOpenPhase::started;
    facts.recoveryFailed = run_.recovery.recoveryPhase == RecoveryPhase::failed;
    facts.errorOverlayVisible = errorOverlayVisible();
    facts.exitConfirmVisible = fields_.exitConfirmVisible;
    facts.controlsVisible = controlsVisible;
    switch (backNavigationAction(facts)) {
    case BackAction::closePlayer:
        closePlayer();
        return QString();
    case BackAction::dismissFailure:
        dismissFailureOverlay();
        return QString();
    case BackAction::hideExitConfirmation:
        hideExitConfirmation();
        return QString();
    case BackAction::hideControls:
        return QStringLiteral("hideControls");
    case BackAction::showExitConfirmation:
        showExitConfirmation();
        return QString();
    }
    return QString();
}

void PlayerPageController::showExitConfirmation() {
    fields_.exitConfirmVisible = true;
    rebuild();
}

void PlayerPageController::hideExitConfirmation() {
    fields_.exitConfirmVisible = false;
    rebuild();
}

void PlayerPageController::closePlayer() {
    if (run_.closing)
        return;
    run_.closing = true;
    runtime_->open->invalidatePendingWork();
    const std::optional<PlayerLease> lease = run_.lease;
    detachFromPlayer();
    finalizeSession();
    PlayerSession* session = runtime_->session();
    // A half-open item must not keep loading.
    if (run_.open.openPhase != PlayerOpenPhase::started && lease && session)
        spawn(session->stop(lease), kPageTag);
    // The key that closed the page must not act on the screen below.
    if (TVFocusManager* focus = runtime_->services.focusManager)
        focus->markNavigation();
    rebuild();
    emit leaveRequested();
}

void PlayerPageController::detachFromPlayer() {
    run_.reports().cancelHistorySaveTimer();
    if (runtime_->audioSession)
        runtime_->audioSession->detach();
    runtime_->disconnectAll();
    run_.recoverer().cancelTimers();
}

void PlayerPageController::finalizeSession() {
    if (fields_.sessionFinalized || !fields_.attached)
        return;
    fields_.sessionFinalized = true;
    runtime_->openResult->flush();
    PlayerSession* session = runtime_->session();
    if (session && run_.holdsLease() && runtime_->services.skips)
        runtime_->services.skips->clearMarkers();
    if (session && run_.holdsLease() && fields_.boostRestoreSpeed)
        spawn(session->setPlaybackSpeed(*fields_.boostRestoreSpeed), kPageTag);
    fields_.boostRestoreSpeed.reset();
    runtime_->exitWork = runtime_->captureAndSaveOnExit();
    if (runtime_->services.exitReports && runtime_->exitReports)
        runtime_->services.exitReports->hold(*runtime_->exitReports);
    runtime_->endTracking(QStringLiteral("exited"));
}

QCoro::Task<> PlayerPageController::holdQuit() {
    QPointer<PlayerPageController> alive(this);
    run_.closing = true;
    runtime_->open->invalidatePendingWork();
    detachFromPlayer();
    finalizeSession();
    std::optional<SharedFuture<void>> work = runtime_->exitWork;
    std::optional<SharedFuture<void>> shot = runtime_->screenshotTaken;
    PlayerSession* session = runtime_->session();
    const std::optional<PlayerLease> lease = run_.lease;
    if (shot)
        co_await *shot;
    if (session && lease && alive)
        co_await session->stop(lease);
    if (work)
        co_await *work;
}

void PlayerPageController::rebuild() { emit changed(); }

void PlayerPageController::runChanged() { rebuild(); }

void PlayerPageController::showSnackBar(const QString& text) { emit snackBarRequested(text); }

void PlayerPageController::hideSnackBar() { emit snackBarHidden(); }

void PlayerPageController::showFloatingSnackBar(const QString& text,
                                                std::chrono::milliseconds duration) {
    emit floatingSnackBarRequested(text, int(duration.count()));
}

DanmakuNotifier* PlayerPageController::danmaku() const { return runtime_->services.danmaku; }

DanmakuDisplayConfigNotifier* PlayerPageController::commentDisplay() const {
    return runtime_->services.commentDisplay;
}

bool PlayerPageController::commentsEnabled() const {
    const auto& enabled = runtime_->services.commentsEnabled;
    return danmaku() && enabled && enabled();
}

bool PlayerPageController::commentsLoading() const {
    return danmaku() && danmaku()->state().isLoading;
}

int PlayerPageController::commentCount() const {
    return danmaku() ? int(danmaku()->state().comments.size()) : 0;
}

QString PlayerPageController::commentCountText() const { return danmakuCountText(commentCount()); }

QVariantMap PlayerPageController::commentSheetItem() const {
    if (!run_.item)
        return {};
    return {{QStringLiteral("mediaRefId"), run_.comments().mediaRefId().value_or(QString())},
            {QStringLiteral("title"), run_.item->title()},
            {QStringLiteral("metadata"), danmakuMetadataOf(*run_.item)}};
}

void PlayerPageController::showPlayerError(const std::optional<QString>& error,
                                           const std::optional<UnsupportedVideo>& unsupported) {
    emit snackBarRequested(playerErrorText(error, unsupported));
}

void PlayerPageController::restoreFocus() { emit focusRestoreRequested(); }

std::optional<VideoUndecodable> PlayerPageController::leasedVideoUndecodable() const {
    PlayerSession* session = runtime_->session();
    if (!session || !run_.holdsLease())
        return std::nullopt;
    return session->state().videoUndecodable;
}

std::vector<HudRow> PlayerPageController::hudRows() const {
    std::vector<HudRow> rows;
    PlayerSession* session = runtime_->session();
    if (!session)
        return rows;
    if (auto row = videoUndecodableHudRow(leasedVideoUndecodable()))
        rows.push_back(std::move(*row));
    if (auto row = playbackTlsHudRow(session->tlsDecision()))
        rows.push_back(std::move(*row));
    return rows;
}

} // namespace kestro
