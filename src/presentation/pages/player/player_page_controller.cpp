/*
 * Runs the player page from attach to exit, between the QML view, the leased PlayerSession and the
 * run's helpers for opening, recovery, resume and comments. The view sets an item and calls
 * attach, which takes the lease, connects the signals and starts the open attempt; afterwards
 * onStateChanged passes the session's state on to the opener, the skips and the desktop's
 * controls. Most getters compute their answer from the run and the session at the time of the
 * call, with neutral values when there is no session. closePlayer, holdQuit and the destructor all
 * leave through detachFromPlayer and finalizeSession, so both have to bear repeated calls. The
 * `closing` flag keeps late signals from reviving a page that is leaving.
 */
#include "presentation/pages/player/player_page_controller.h"

#include <QCoroTask>
#include <QGuiApplication>

#include "domain/audio_session/audio_session_binding.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_page_queue.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/pages/player/player_page_texts.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/playback/playback_tls_hud.h"
#include "presentation/widgets/playback/video_texts.h"
#include "presentation/widgets/playback/video_undecodable_notice.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {
const QString kPageTag = QStringLiteral("PlayerPage");
constexpr std::chrono::seconds kQuitHold{2};
} // namespace

// runtime_ has to exist before run_, whose initializer dereferences it. Members are built in the
// order the class declares them, so that order must stay.
PlayerPageController::PlayerPageController(QObject* parent)
    : QObject(parent), runtime_(std::make_unique<PlayerPageRuntime>(*this)),
      run_(*this, runtime_->services) {}

// The page can go without a close (an outer route removed): the detach and the session's end
// happen here then. The release stops the media, so it waits until the exit still's
// screenshot answered, or 1 s.
PlayerPageController::~PlayerPageController() {
    // The quit handler goes first, since the rest of the teardown takes the page apart. After an
    // earlier closePlayer the two calls below mostly repeat themselves, and finalizeSession
    // returns at once.
    runtime_->quitHold.reset();
    detachFromPlayer();
    finalizeSession();
    // The desktop keeps the session's controls until the player has stopped.
    std::shared_ptr<AudioSessionBinding> binding(std::move(runtime_->audioSession));
    // Fetched before ownedSession is moved out further down; the coroutine then uses this raw
    // pointer.
    PlayerSession* session = runtime_->session();
    // Without a lease that the session still honours, another holder may be playing. Geometry,
    // subtitles and media are then left alone and only the desktop's controls are released.
    if (!session || !run_.lease || !session->holds(run_.lease)) {
        if (binding)
            spawn(binding->release(), kPageTag);
        return;
    }
    const PlayerLease lease = *run_.lease;
    // The next page starts from the engine's own picture and subtitle placement.
    spawn(session->applyVideoGeometry(MpvVideoGeometry{}), kPageTag);
    spawn(session->setTextureSubtitleLayout(std::nullopt), kPageTag);
    // The coroutine below runs on after this object, so it gets copies of what it needs and
    // captures no `this`. `owned` is null unless the page made its own session, and otherwise
    // keeps that session alive until the release is done.
    const std::optional<PlaybackExitWork> exitWork = runtime_->exitWork;
    const CancellableTimerStarter timers = runtime_->services.timers;
    // The adapter the page made dies with it; the registry's session outlives the page.
    std::shared_ptr<PlayerSession> owned(std::move(runtime_->ownedSession));
    spawn(
        [session, owned, lease, exitWork, timers, binding]() -> QCoro::Task<> {
            if (exitWork) {
                QCoro::Task<> answered = exitWork->screenshotAnswered(timers);
                co_await std::move(answered);
            }
            co_await session->release(lease);
            if (binding)
                co_await binding->release();
        },
        kPageTag);
}

// Belongs before attach, which completes the services from the registry and then starts to use
// them. The assignment replaces the contents of the existing services object.
void PlayerPageController::setServices(PlayerPageServices services) {
    runtime_->services = std::move(services);
    runtime_->servicesGiven = true;
}

QVariant PlayerPageController::mediaItem() const {
    return run_.item ? QVariant::fromValue(*run_.item) : QVariant();
}

// A variant of any other type is ignored without notice and the former item stays.
void PlayerPageController::setMediaItem(const QVariant& item) {
    // The item has no default value, so it is read in place rather than converted.
    if (item.metaType() == QMetaType::fromType<PlayerMediaItem>())
        setItem(*static_cast<const PlayerMediaItem*>(item.constData()));
}

// Only stores the item and tells the view; opening it is attach's work. An attach that came before
// any item returned without a trace, so it can be called again afterwards.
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

StartupOverlay PlayerPageController::startupOverlay() const { return run_.startupOverlay(); }

QString PlayerPageController::startupOverlayName() const { return toWire(startupOverlay()); }

bool PlayerPageController::overlayOwnsFocus() const {
    // The qualification is needed: inside the class the plain name finds the member without
    // parameters, which hides the free function.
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
    // Without a session the neutral speed 1.0 is reported, so the view has a usable value before
    // attach. volume does the same.
    return runtime_->session() ? runtime_->session()->state().playbackSpeed : 1.0;
}

double PlayerPageController::volume() const {
    return runtime_->session() ? runtime_->session()->state().volume : 1.0;
}

// The cast drops fractions of a millisecond, so a position of 1.9 ms reads as 1. Without a session
// the answer is 0, which other code here also takes as an unknown duration.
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
    // With no failure recorded the generic playerFailed text is chosen; failureCanRetry falls back
    // to the same kind, so message and retry button agree.
    const OpenFailureKind kind = run_.open.openFailure.value_or(OpenFailureKind::playerFailed);
    switch (kind) {
    case OpenFailureKind::unsupportedVideoCodec:
        return unsupportedVideoText(run_.open.unsupportedVideo);
    case OpenFailureKind::certificateRejected:
        return certificateMessage();
    case OpenFailureKind::credentialsUnavailable:
        // The function returns a pair, and only its second part, the message, is used here.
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
    // Keeps what follows the first dot: a text like "A.b" gives "b", and a text without a dot
    // gives an empty string.
    return toString(run_.open.credentialStatus).section(QLatin1Char('.'), 1);
}

QString PlayerPageController::sourceId() const {
    return run_.item ? run_.item->sourceId().value_or(QString()) : QString();
}

// An empty name means that no certificate card is shown. handleBackNavigation relies on this to
// tell whether the card is up.
QString PlayerPageController::certificateCardSlotName() const {
    const StartupOverlay overlay = startupOverlay();
    const auto slot = certificateCardSlot(
        run_.recovery.failureCause == FailureCause::certificateRejected,
        run_.open.openFailure == OpenFailureKind::certificateRejected,
        run_.recovery.recoveryPhase == RecoveryPhase::failed,
        run_.open.openPhase != PlayerOpenPhase::started, overlay);
    return slot ? toWire(*slot) : QString();
}

// Answers from the run's cache only: a source not yet entered there counts as not WebDAV, and
// nothing is looked up.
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

// A TLS failure keeps this overlay away in every phase. Before playback has started the startup
// overlay decides; after that a session error shows only while the session isn't buffering.
bool PlayerPageController::errorOverlayVisible() const {
    if (run_.recovery.tlsFailure)
        return false;
    if (run_.open.openPhase != PlayerOpenPhase::started)
        return startupOverlay() == StartupOverlay::playbackError;
    const PlayerSession* session = runtime_->session();
    return session && session->state().error && !session->state().isBuffering;
}

// Each condition means that something else covers the page or that playback isn't settled, so the
// strips return only when all of them are clear.
bool PlayerPageController::statusStripsSuppressed() const {
    return run_.open.openPhase != PlayerOpenPhase::started || fields_.exitConfirmVisible ||
           errorOverlayVisible() || run_.recovery.recoveryPhase != RecoveryPhase::none ||
           run_.recovery.recovering || run_.open.switchingItem;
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
    // Index 0 is the first entry and has nothing before it; a negative index has no previous
    // either.
    return runtime_->queue() && runtime_->queue()->state().currentIndex > 0;
}

// Does its work once: a second call, a closing page or a missing item returns early. The
// `attached` flag is also what lets finalizeSession run later.
void PlayerPageController::attach() {
    if (fields_.attached || run_.closing || !run_.item)
        return;
    fields_.attached = true;
    // Has to come before the session is asked for, because it fills in services that were not
    // given.
    runtime_->completeFromRegistry();
    PlayerSession* session = runtime_->session();
    if (!session)
        return;
    run_.recoverer().markStallClock();
    // The lease marks this page as the session's holder. Later stops and the final release pass it
    // along, and the destructor compares it to see whether the session has gone to someone else.
    run_.lease = session->acquire();
    activateAudioSession();
    spawn(session->resetPageAudio(), kPageTag);
    // Skip markers and comments still belong to whatever played before and would otherwise act on
    // the new item.
    if (runtime_->services.skips)
        runtime_->services.skips->clearMarkers();
    run_.comments().clear();
    // The signals are connected before the open attempt starts, so nothing the session reports
    // during the attempt is missed.
    wireSession();
    spawn(run_.opener().runOpenAttempt(), kPageTag);
    run_.reports().startHistorySaveTimer();
    // The quit waits for the exit work this page lets outlive it, at most 2 s.
    AppExitRequest& exit =
        runtime_->services.exitRequest ? *runtime_->services.exitRequest : AppExitRequest::instance();
    // The handler may be called when the page is already gone; it then answers with a task that
    // finishes at once, and the quit isn't held up.
    QPointer<PlayerPageController> alive(this);
    runtime_->quitHold = exit.addHandler(QStringLiteral("PlayerPage"), kQuitHold, [alive] {
        return alive ? alive->holdQuit() : []() -> QCoro::Task<> { co_return; }();
    });
    // Application states without a counterpart are dropped. The connection is stored with the
    // others, so disconnectAll cuts it when the page detaches.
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

// Applies the selected subtitle track to the session. It hangs on the notifier's general change
// signal, so it compares the track and the rendering owner with the last ones applied and returns
// when both are equal.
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
    // No track and a track that is off are treated alike: the session is only told that subtitles
    // are off, and no font or visibility is set.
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
    // The third value is true only once a duration is known; while durationMs answers 0 it stays
    // false.
    return AudioSessionActions{hasNext(), hasPrevious(), durationMs() > 0};
}

void PlayerPageController::activateAudioSession() {
    AudioSessionController* controller = runtime_->services.audioSession;
    // An existing binding is kept, so activation happens once for each page.
    if (!controller || runtime_->audioSession)
        return;
    runtime_->audioSession = std::make_unique<AudioSessionBinding>(*controller);
    // Remembered as the baseline: the queue and state handlers compare against it and call
    // syncAudioSession only when the offered actions have changed.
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

// Every connection made here goes into the runtime's list, which detachFromPlayer cuts in one go.
// One left out of the list would keep calling into a page that is closing.
void PlayerPageController::wireSession() {
    PlayerSession* session = runtime_->session();
    PlayerPageRuntime& rt = *runtime_;
    auto& c = rt.connections;
    if (Notifier<SubtitleState>* subtitles = rt.services.subtitles) {
        c.push_back(connect(subtitles, &NotifierBase::changed, this,
                            &PlayerPageController::syncSubtitleRendering));
        // Called once by hand, because a track selected before the connection was made sends no
        // new signal.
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
            // std::exchange hands over the old value while storing the new one, so turning
            // comments on gives switched(false, true). Changes that leave the switch alone arrive
            // with two equal values.
            run_.comments().switched(std::exchange(lastCommentsOn_, on), on);
            emit commentsChanged();
        }));
    // The media session offers next and previous as the queue allows them.
    if (PlayQueueManager* queue = rt.queue())
        c.push_back(connect(queue, &NotifierBase::changed, this, [this] {
            if (audioSessionActions() != lastSessionActions_)
                syncAudioSession();
        }));
    c.push_back(connect(session, &PlayerSession::videoRouteChanged, this,
                        [this](const VideoRouteChange& change) {
                            // The opener returns the change when it has to wait, and it is kept in
                            // the fields. A later one replaces it, so the newest held change
                            // counts.
                            if (auto held = run_.opener().onVideoRouteChanged(change))
                                fields_.deferredRouteChange = std::move(held);
                        }));
    // The opener's own connections join the list too, so they end together with the page's.
    for (QMetaObject::Connection& each : run_.opener().connectSession(this))
        c.push_back(std::move(each));
}

// The opener sees the state first, before the controls, the skips and the view. During closing
// nothing is passed on, since the exit work has taken over.
void PlayerPageController::onStateChanged() {
    PlayerSession* session = runtime_->session();
    if (!session || run_.closing)
        return;
    const PlayerState& state = session->state();
    // A file end the opener can't act on yet comes back and is kept in the fields, as with route
    // changes.
    if (std::optional<FileEndError> held = run_.opener().onEngineState(state))
        fields_.deferredFileEnd = std::move(held);
    if (audioSessionActions() != lastSessionActions_)
        syncAudioSession();
    // State changes come for many reasons, so the position work runs only when the position has
    // really moved; `changed` is sent in every case.
    if (state.position != lastPosition_) {
        lastPosition_ = state.position;
        run_.opener().onPosition(state.position);
        SkipController* skips = runtime_->services.skips;
        // `closing` is read again because the opener has been called in the meantime. Skips wait
        // for a started item, and they get the new position before handleAutoSkip decides on it.
        if (skips && !run_.closing && run_.open.openPhase == PlayerOpenPhase::started) {
            skips->updatePosition(state.position);
            runtime_->queueing->handleAutoSkip();
        }
        emit positionChanged();
    }
    emit changed();
}

void PlayerPageController::onAppLifecycle(AppLifecycleState state) { run_.onAppLifecycle(state); }

void PlayerPageController::playOrPause() {
    PlayerSession* session = runtime_->session();
    if (!session)
        return;
    if (session->state().isPlaying)
        spawn(session->pause(PlaybackCause::user), kPageTag);
    else
        spawn(session->play(PlaybackCause::user), kPageTag);
}

// The seek isn't performed here but handed to the resumer as a callable, so the resumer knows the
// target and controls when `perform` runs.
QCoro::Task<> PlayerPageController::userSeek(std::chrono::microseconds target,
                                             std::function<QCoro::Task<>()> perform) {
    return run_.resumer().userSeek(target, std::move(perform));
}

QCoro::Task<> PlayerPageController::userSeekTo(std::chrono::milliseconds position) {
    PlayerSession* session = runtime_->session();
    if (!session)
        co_return;
    const std::chrono::microseconds target =
        userSeekToTarget(position, std::chrono::milliseconds(durationMs()));
    // The lambda takes session and target by value, as it may run after the place where it was
    // made has been left.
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
    // The sign picks the plan and the planners get a positive step: -10 calls the backward one
    // with 10 s. Only the forward plan is given the duration, as only it can run past the end.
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
    // Values outside the range are pulled in before they reach the session: 1.4 becomes 1.0 and
    // -0.2 becomes 0.0.
    if (PlayerSession* session = runtime_->session())
        spawn(session->setVolume(std::clamp(volume, 0.0, 1.0)), kPageTag);
}

void PlayerPageController::retryOpen() { run_.opener().retryOpen(); }

void PlayerPageController::retryNow() { run_.opener().retryNow(); }

void PlayerPageController::reenterCredentials() {
    // The id is taken before the close. closePlayer sends leaveRequested, so a listener hears of
    // the leaving first and of the source to edit second; without an id the page just closes.
    const QString id = sourceId();
    closePlayer();
    if (!id.isEmpty())
        emit editSourceRequested(id);
}

void PlayerPageController::dismissFailureOverlay() {
    // Only a recovery that has failed can be dismissed; one that is still running keeps its phase
    // and its overlay.
    if (run_.recovery.recoveryPhase != RecoveryPhase::failed)
        return;
    run_.recovery.recoveryPhase = RecoveryPhase::none;
    rebuild();
}

QString PlayerPageController::handleStartupKey(int key) {
    return runtime_->queueing->handleStartupKey(key);
}

void PlayerPageController::playNext() { spawn(runtime_->queueing->playNext(), kPageTag); }

void PlayerPageController::playPrevious() { spawn(runtime_->queueing->playPrevious(), kPageTag); }

void PlayerPageController::playIndex(int index) {
    spawn(runtime_->queueing->playAtIndex(index), kPageTag);
}

// Gathers the facts, lets backNavigationAction choose and carries the choice out. The result is
// empty when the work was done here; "hideControls" asks the caller to do it, because the
// visibility of the controls is passed in and not kept here.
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

// Works once. A started item isn't stopped here: its media ends with the release in the
// destructor, which leaves the exit's screenshot time to be taken.
void PlayerPageController::closePlayer() {
    if (run_.closing)
        return;
    // Set before anything else, so that signals arriving during the teardown find the page closing
    // and return.
    run_.closing = true;
    run_.opener().invalidatePendingWork();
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
    // Sent last, when the exit work has been started and the view has been told, as a listener may
    // take the page down.
    emit leaveRequested();
}

// Ends what could still call into the page: the history timer, the desktop's commands, the signal
// connections and the recovery timers. It leaves the lease and the media alone.
void PlayerPageController::detachFromPlayer() {
    run_.reports().cancelHistorySaveTimer();
    if (runtime_->audioSession)
        runtime_->audioSession->detach();
    runtime_->disconnectAll();
    run_.recoverer().cancelTimers();
}

// Runs once and only for a page that was attached, so the reports aren't sent twice, nor for a
// page that never played.
void PlayerPageController::finalizeSession() {
    if (fields_.sessionFinalized || !fields_.attached)
        return;
    fields_.sessionFinalized = true;
    run_.opener().results().flush();
    PlayerSession* session = runtime_->session();
    // Markers and speed are shared through the session, so they are changed only while this page
    // holds the lease; otherwise the next holder's playback would be disturbed.
    if (session && run_.holdsLease() && runtime_->services.skips)
        runtime_->services.skips->clearMarkers();
    // A value here is the speed to go back to after a temporary change: if it holds 1.0, the
    // session returns to 1.0 before the page lets go of it.
    if (session && run_.holdsLease() && fields_.boostRestoreSpeed)
        spawn(session->setPlaybackSpeed(*fields_.boostRestoreSpeed), kPageTag);
    fields_.boostRestoreSpeed.reset();
    runtime_->exitWork = PlaybackExitWork::start(run_);
    // The reports are also handed to a holder outside the page, since they may still be on their
    // way when the page is destroyed.
    if (runtime_->services.exitReports)
        runtime_->services.exitReports->hold(runtime_->exitWork->reports);
    run_.opener().endTracking(QStringLiteral("exited"));
}

// Leaves like closePlayer but without leaveRequested, as the whole application is going. It sets
// `closing`, so a closePlayer that comes afterwards does nothing.
QCoro::Task<> PlayerPageController::holdQuit() {
    QPointer<PlayerPageController> alive(this);
    run_.closing = true;
    run_.opener().invalidatePendingWork();
    detachFromPlayer();
    finalizeSession();
    // The futures, the session and the lease are copied to locals before the first wait. The page
    // can be destroyed during a wait, and runtime_ may not be read after that.
    std::optional<SharedFuture<void>> work;
    std::optional<SharedFuture<void>> shot;
    if (runtime_->exitWork) {
        work = runtime_->exitWork->all;
        shot = runtime_->exitWork->screenshotTaken;
    }
    PlayerSession* session = runtime_->session();
    const std::optional<PlayerLease> lease = run_.lease;
    // The screenshot comes before the stop, because stopping takes away the picture it needs. The
    // remaining work is waited for last.
    if (shot)
        co_await *shot;
    // If the page died during the wait, its destructor has already arranged the release, and a
    // session it owned may be gone, so the pointer isn't used.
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

// Needs the comment notifier, a switch function that is set, and that function's yes. A page
// without the comment service therefore counts as switched off.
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

// Without an item the map is empty. With one, the reference id may still be an empty string, when
// the comments have none for the item.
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

void PlayerPageController::applyMarkersFromHandle(const PlaybackHandle& handle) {
    runtime_->queueing->applyMarkersFromHandle(handle);
}

void PlayerPageController::mediaEnded() { spawn(runtime_->queueing->handleEnd(), kPageTag); }

// Another holder's playback could be what the session reports, so its finding counts only while
// the lease is held.
std::optional<VideoUndecodable> PlayerPageController::leasedVideoUndecodable() const {
    PlayerSession* session = runtime_->session();
    if (!session || !run_.holdsLease())
        return std::nullopt;
    return session->state().videoUndecodable;
}

// The rows keep a fixed order, the undecodable video before the TLS decision. Each appears only
// when there is something to say, so the list can be empty with a session too.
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
