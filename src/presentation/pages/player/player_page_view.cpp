/*
 * Sits between the player page's QML and its PlayerPageController: input goes down as seeks,
 * switches and playback commands, and controller changes come back up as signals and layout. Keys
 * and control taps meet in carryOut, while media commands from keys or the controller meet in
 * onMediaCommand. Each controller change runs followController, which attaches what has become
 * available and ends in relayout. relayout computes the canvas and subtitle geometry and schedules
 * engine pushes for after a frame; these go out only while mayPush confirms that this page's run
 * holds the session's lease.
 */
#include "presentation/pages/player/player_page_view.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <variant>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "domain/audio_session/media_key_mapping.h"
#include "domain/audio_session/vod_command.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/pages/player/video_geometry.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/router_qml.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"
#include "video/video/video_view_model.h"

namespace kestro {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Seconds, the unit userSeekBy takes.
constexpr int kSeekStep = 10;

const QString kPlayerPageViewTag = QStringLiteral("PlayerPage");

} // namespace

PlayerPageView::PlayerPageView(QObject* parent)
    : QObject(parent), actions_(std::make_unique<PlayerItemActions>()) {
    // The unique_ptr owns this parentless object. Without the explicit ownership the QML engine
    // could claim it when it is handed to script, and it would be deleted twice.
    QQmlEngine::setObjectOwnership(actions_.get(), QQmlEngine::CppOwnership);
    // Router and registry are looked up when needed, not now: qmlEngine(this) has no engine to
    // give while the object is still being constructed.
    actions_->setServices(PlayerItemActions::Services{
        [this] { return routerOfEngine(qmlEngine(this)); },
        [this]() -> ProviderContainer& { return registryOf(this); }, nullptr, nullptr, nullptr});
    connect(actions_.get(), &PlayerItemActions::changed, this, &PlayerPageView::changed);
    connect(actions_.get(), &PlayerItemActions::focusRestoreRequested, this,
            &PlayerPageView::focusRestoreRequested);
    // Builds the visibility, tap and canvas helpers, which the other methods use without a null
    // check, so this has to happen in the constructor.
    setTimers({});
}

// Runs before the members are destroyed, so video_ is still there to take the window out of full
// screen.
PlayerPageView::~PlayerPageView() { leaveFullScreen(); }

// Replaces the three timer-driven helpers with new ones on the given timers. What the old ones
// held, such as whether the controls are visible, is not carried over.
void PlayerPageView::setTimers(CancellableTimerStarter timers) {
    timers_ = orQtTimers(std::move(timers));
    visibility_ = std::make_unique<PlayerControlsVisibility>(
        PlayerControlsVisibility::Page{
            [this] { return controller_ && controller_->isPlaying(); },
            [this] { return controller_ && controller_->exitConfirmVisible(); },
            // The subtitles rise above the controls and the seek strip while they show.
            [this] {
                relayout();
                emit changed();
            }},
        timers_);
    tapWait_ = std::make_unique<PlayerTapWait>(timers_);
    canvasPusher_ = std::make_unique<TextureCanvasPusher>(
        TextureCanvasPusher::Page{
            [this](std::function<void()> run) { afterFrame(std::move(run)); },
            [this] { return mayPush(); }, [this] { return !controller_ || controller_->closing(); },
            // The canvas rect is sized from the applied canvas: lay out again with it.
            [this](const std::optional<CanvasPixels>& canvas) {
                spawn(controller_->runtime().session()->setTextureCanvas(canvas),
                      kPlayerPageViewTag);
                relayout();
            }},
        timers_);
}

// Moves the page to another controller, or to none. connections_ also holds the links to the
// subtitle, style and skip holders, so dropping it means their follow marks must be reset too;
// otherwise followController would take them as still connected. The closing call to
// followController picks up the state the new controller already has, for which no signal will
// come.
void PlayerPageView::setController(PlayerPageController* controller) {
    if (controller_ == controller)
        return;
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    subtitlesFollowed_ = false;
    skipsFollowed_ = false;
    style_.clear();
    controller_ = controller;
    actions_->setController(controller);
    if (controller_) {
        connections_.push_back(connect(controller_, &PlayerPageController::changed, this,
                                       [this] { followController(); }));
        connections_.push_back(connect(controller_, &PlayerPageController::positionChanged,
                                       this, &PlayerPageView::positionChanged));
        connections_.push_back(connect(controller_, &PlayerPageController::focusRestoreRequested,
                                       this, &PlayerPageView::focusRestoreRequested));
        connections_.push_back(connect(controller_, &PlayerPageController::snackBarRequested,
                                       actions_.get(), &PlayerItemActions::showSnackBar));
        connections_.push_back(connect(controller_,
                                       &PlayerPageController::floatingSnackBarRequested,
                                       actions_.get(), &PlayerItemActions::showFloatingSnackBar));
        connections_.push_back(connect(controller_, &PlayerPageController::switchStarted, this,
                                       [this] { visibility_->hideSeekBar(); }));
        connections_.push_back(connect(controller_, &PlayerPageController::mediaCommandReceived,
                                       this, &PlayerPageView::onMediaCommand));
    }
    emit controllerChanged();
    followController();
}

void PlayerPageView::setWindow(QQuickWindow* window) {
    if (window_ == window)
        return;
    window_ = window;
    emit controllerChanged();
}

// Width and height arrive one at a time, so a resize of both lays out twice, the first time with
// one old side.
void PlayerPageView::setViewWidth(qreal width) {
    if (width == viewSize_.width())
        return;
    viewSize_.setWidth(width);
    relayout();
}

void PlayerPageView::setViewHeight(qreal height) {
    if (height == viewSize_.height())
        return;
    viewSize_.setHeight(height);
    relayout();
}

// Brings the view in line with the controller's current state. It runs on each controller change,
// so the one-time steps are guarded by a flag or a pointer and a step whose object is not there
// yet is tried again on the next change.
void PlayerPageView::followController() {
    // The page shows its controls once when playback first starts; the auto-hide follows.
    if (!wasStarted_ && started()) {
        wasStarted_ = true;
        visibility_->showControlsBriefly();
    }
    // Before the full-screen step, since leaveFullScreen needs video_.
    updateVideo();
    if (controller_ && controller_->closing())
        leaveFullScreen();
    actions_->followItem();
    // The subtitle chip follows the subtitle holder, which the controller reads but does not
    // republish.
    Notifier<SubtitleState>* subtitles =
        controller_ && controller_->fields().attached ? controller_->runtime().services.subtitles
                                                      : nullptr;
    // The flag is set only once the holder exists, so a pass before the run is attached does not
    // use up the chance to connect.
    if (!subtitlesFollowed_ && subtitles) {
        subtitlesFollowed_ = true;
        connections_.push_back(
            connect(subtitles, &NotifierBase::changed, this, &PlayerPageView::changed));
    }
    // A controller whose maker gave it its services leaves the registry out, as it does.
    const bool servicesGiven = controller_ && controller_->runtime().servicesGiven;
    // style_ doubles as the mark that the style is followed. It is looked up only if the registry
    // has it; until then relayout works with a default SubtitleStyle.
    if (!style_ && !servicesGiven && registryOf(this).exists(subtitleStyleProvider)) {
        style_ = &registryOf(this).read(subtitleStyleProvider);
        connections_.push_back(
            connect(style_, &NotifierBase::changed, this, &PlayerPageView::relayout));
    }
    SkipController* skips = controller_ && controller_->fields().attached
                                ? controller_->runtime().services.skips
                                : nullptr;
    if (!skipsFollowed_ && skips) {
        skipsFollowed_ = true;
        connections_.push_back(
            connect(skips, &NotifierBase::changed, this, &PlayerPageView::changed));
    }
    // The first-frame set-up took the lease: what the layout noted before it goes to the
    // session now, since pushes without the lease were dropped.
    if (!leaseSeen_ && mayPush()) {
        leaseSeen_ = true;
        canvasPusher_->flush();
        // Forgetting the last values makes the relayout below see both layouts as new and schedule
        // them again. Otherwise an unchanged geometry would count as sent although it was dropped.
        lastVideoGeometry_.reset();
        lastTextureSubtitleLayout_.reset();
    }
    relayout();
    emit changed();
    // Progress and time texts depend on the controller as well, so they are announced with each
    // change and not only when the position moves.
    emit positionChanged();
}

// Creates the video model once, on the first pass where the session has a video output. Until then
// video() gives null and full screen cannot be toggled.
void PlayerPageView::updateVideo() {
    if (video_ || !controller_ || !controller_->fields().attached)
        return;
    PlayerSession* session = controller_->runtime().session();
    velune::VideoController* output = session ? session->videoController() : nullptr;
    if (!output)
        return;
    video_ = std::make_unique<velune::VideoViewModel>(*output, velune::VideoDescription{});
    emit videoChanged();
}

QObject* PlayerPageView::video() const {
    return video_.get();
}

// Recomputes the picture and subtitle geometry from the view size, the session state and the
// user's fit, zoom and rotation. It can be called at any time: without a session it falls back to
// an inactive canvas, and layoutChanged is emitted only if something differs from the last pass.
void PlayerPageView::relayout() {
    PlayerSession* session = controller_ ? controller_->runtime().session() : nullptr;
    const PlayerState* state = session ? &session->state() : nullptr;
    const bool active = state && state->textureCanvas && session->hasVideoOutput();
    // A size not known yet counts as 0, which layoutAspect has to cope with.
    const int videoWidth = state ? state->videoWidth.value_or(0) : 0;
    const int videoHeight = state ? state->videoHeight.value_or(0) : 0;
    const double aspect = layoutAspect(videoWidth, videoHeight, fitMode_, active);
    const double ratio = window_ ? window_->effectiveDevicePixelRatio() : 1.0;
    // The pusher hears of the new view size before its pixels are read below, so the layout works
    // from the pusher's latest knowledge.
    canvasPusher_->noteView(textureCanvasBasis(viewSize_, ratio), active);
    scheduleVideoGeometryPush(active);
    const std::optional<CanvasPixels> pixels = canvasPusher_->layoutPixels();
    // The canvas is kept in device pixels, the view in logical ones, hence the conversion by the
    // window's ratio. With no canvas size yet, the layout is told so by an empty optional.
    const TextureCanvasLayout layout =
        active ? textureCanvasLayout(viewSize_,
                                     pixels ? std::optional<QSizeF>(pixels->logical(ratio))
                                            : std::nullopt,
                                     fitMode_, aspect, videoScale_)
               : TextureCanvasLayout{};
    // The picture's aspect under automatic fit, whatever fit mode is chosen. The text overlay and
    // videoAspect_ use this one, the canvas uses the chosen mode's.
    const double ownAspect = layoutAspect(videoWidth, videoHeight, VideoFitMode::autoFit, true);
    const SubtitleStyle style = style_ ? style_->state() : SubtitleStyle{};
    // Subtitles rise for the controls or the seek strip, but stay at rest while the style sheet is
    // open.
    const bool lift = (controlsShown() || seekStripShown()) && !subtitleStyleSheetOpen_;
    if (active)
        pushTextureSubtitleLayout(layout, lift);
    const SubtitleOverlayLayout text = subtitleOverlayLayout(
        viewSize_, ownAspect, videoScale_, plainTextRestingFraction(style),
        style.fontScale * 0.04, lift,
        active ? std::optional<QRectF>(layout.visible) : std::nullopt,
        active ? std::optional<double>(
                     textureCanvasTextHeight(layout.canvas, layout.video, layout.visible))
               : std::nullopt);
    const QVariantMap textMap{{QStringLiteral("visible"), text.visible},
                              {QStringLiteral("fontSize"), text.fontSize},
                              {QStringLiteral("left"), text.left},
                              {QStringLiteral("right"), text.right},
                              {QStringLiteral("bottom"), text.bottom},
                              {QStringLiteral("areaBottom"), text.areaBottom},
                              {QStringLiteral("areaHeight"), text.areaHeight}};
    // The compared values do not contain everything that QML shows: a rotation, for one, changes
    // none of them. pictureChanged_ forces the signal in such cases.
    if (active == canvasActive_ && layout == canvasLayout_ && textMap == subtitleLayout_ &&
        ownAspect == videoAspect_ && !pictureChanged_)
        return;
    pictureChanged_ = false;
    // Stored before the signal, so that handlers reading back get the new layout.
    videoAspect_ = ownAspect;
    canvasActive_ = active;
    canvasLayout_ = layout;
    subtitleLayout_ = textMap;
    emit layoutChanged();
}

// Whether this page may send to the engine now. The session must be held under the current run's
// lease, so a page that is closing or has lost the session does not write over another's settings.
bool PlayerPageView::mayPush() const {
    if (!controller_ || controller_->closing())
        return false;
    PlayerSession* session = controller_->runtime().session();
    return session && session->holds(controller_->run().lease);
}

// Runs the work after the window's next frame, unless the view is gone by then; that check is what
// lets callers capture a bare this. The lambda takes its data as parameters because those are
// copied into the coroutine's frame, while captures would die with the temporary lambda at the
// first suspension.
void PlayerPageView::afterFrame(std::function<void()> run) {
    spawn(
        [](QPointer<QQuickWindow> window, QPointer<PlayerPageView> self,
           std::function<void()> run) -> QCoro::Task<> {
            co_await afterNextFrame(window);
            if (self)
                run();
        }(window_, this, std::move(run)),
        kPlayerPageViewTag);
}

void PlayerPageView::scheduleVideoGeometryPush(bool canvasActive) {
    // With the canvas the engine fits, zooms and turns the picture inside it; without, the
    // view does and the engine keeps its defaults.
    const MpvVideoGeometry geometry =
        canvasActive ? mpvVideoGeometryFor(fitMode_, quarterTurns_, videoScale_)
                     : MpvVideoGeometry{};
    if (geometry == lastVideoGeometry_)
        return;
    // Noted when scheduled, not when sent, so repeated layouts do not queue the same geometry
    // again. If mayPush refuses it later it stays noted, which is why followController clears it
    // once the lease is seen.
    lastVideoGeometry_ = geometry;
    afterFrame([this, geometry] {
        // Asked after the frame, because the controller may have begun closing or lost the lease
        // in the meantime.
        if (mayPush())
            spawn(controller_->runtime().session()->applyVideoGeometry(geometry),
                  kPlayerPageViewTag);
    });
}

// Tells the engine where the canvas and the picture lie so that it can place the subtitles it
// draws. Unlike the video geometry, the record is noted only when it is really sent, so a refused
// push is tried again by the next layout.
void PlayerPageView::pushTextureSubtitleLayout(const TextureCanvasLayout& layout, bool lift) {
    const std::optional<QString> codec =
        controller_ ? controller_->selectedSubtitleCodec() : std::nullopt;
    const double height = viewSize_.height();
    TextureSubtitleLayout record;
    record.bitmap = isBitmapSubtitleCodec(codec);
    // Gaps are measured up from the bottom of the view: in a view 1080 high, a canvas ending at
    // 1000 gives 80. An edge below the view gives a negative gap.
    record.canvasBottomGap = height - layout.canvas.bottom();
    record.canvasHeight = layout.canvas.height();
    record.frameBottomGap = height - layout.video.bottom();
    record.frameHeight = layout.video.height();
    record.keepout = lift;
    record.onCanvas = textureCanvasSubtitlesOnCanvas(layout.canvas, layout.video);
    record.pgs = isPgsSubtitleCodec(codec);
    if (record == lastTextureSubtitleLayout_)
        return;
    afterFrame([this, record] {
        // Several layouts within one frame can queue the same record; the second comparison lets
        // just the first of them through.
        if (!mayPush() || record == lastTextureSubtitleLayout_)
            return;
        lastTextureSubtitleLayout_ = record;
        spawn(controller_->runtime().session()->setTextureSubtitleLayout(record),
              kPlayerPageViewTag);
    });
}

bool PlayerPageView::started() const {
    return controller_ && controller_->openPhase() == PlayerOpenPhase::started;
}

bool PlayerPageView::playerError() const {
    PlayerSession* session = controller_ ? controller_->runtime().session() : nullptr;
    return session && session->state().error.has_value();
}

// Controls and seek strip exclude each other: while the seek bar is up this is false, even if the
// controls are marked visible. Both need started playback without an engine error.
bool PlayerPageView::controlsShown() const {
    return visibility_->controlsVisible() && !visibility_->seekBarVisible() && started() &&
           !playerError();
}

bool PlayerPageView::seekStripShown() const {
    return visibility_->seekBarVisible() && started() && !playerError();
}

QVariantList PlayerPageView::shortcutRows() {
    QVariantList rows;
    // The inner list is wrapped in a QVariant because appending a QVariantList directly would add
    // its elements one by one and flatten the rows.
    for (const PlayerShortcutRow& row : playerShortcutRows())
        rows.append(QVariant(QVariantList{row.keys, row.textId}));
    return rows;
}

QString PlayerPageView::speedText() const {
    return controller_ ? speedChipLabel(controller_->playbackSpeed()) : QString();
}

// Null without a controller or a subtitle service. The pointer leads into the holder's own state,
// so use it at once and do not keep it.
const SubtitleState* PlayerPageView::subtitleState() const {
    Notifier<SubtitleState>* subtitles =
        controller_ ? controller_->runtime().services.subtitles : nullptr;
    return subtitles ? &subtitles->state() : nullptr;
}

// Takes an index into kVideoFitModes and ignores one out of range. A new mode resets the zoom to
// 1.0; choosing the current mode again returns early and keeps it.
void PlayerPageView::setFitMode(int mode) {
    if (mode < 0 || mode >= int(kVideoFitModes.size()))
        return;
    const VideoFitMode wanted = kVideoFitModes[mode];
    if (wanted == fitMode_)
        return;
    fitMode_ = wanted;
    videoScale_ = 1.0;
    pictureChanged_ = true;
    relayout();
    visibility_->startHideControlsTimer();
}

void PlayerPageView::setRotation(int quarterTurns) {
    // Compared after normalising, so a request that comes to the present rotation neither lays out
    // again nor restarts the hide timer.
    const int turns = normalisedQuarterTurns(quarterTurns);
    if (turns == quarterTurns_)
        return;
    quarterTurns_ = turns;
    pictureChanged_ = true;
    relayout();
    visibility_->startHideControlsTimer();
}

void PlayerPageView::setSubtitleStyleSheetOpen(bool open) {
    if (open == subtitleStyleSheetOpen_)
        return;
    subtitleStyleSheetOpen_ = open;
    pictureChanged_ = true;
    relayout();
}

void PlayerPageView::setZoom(double scale) {
    // With an active canvas in fill mode zoom is refused; without the canvas, fill mode can still
    // be zoomed.
    if (!started() || (canvasActive_ && fitMode_ == VideoFitMode::fill) || scale == videoScale_)
        return;
    videoScale_ = scale;
    pictureChanged_ = true;
    relayout();
}

SkipPrompts PlayerPageView::skipPrompts() const {
    SkipController* skips = controller_ ? controller_->runtime().services.skips : nullptr;
    if (!skips)
        return {};
    const PlayerPageServices& services = controller_->runtime().services;
    // The settings source may be unset, in which case the defaults of AppSettings decide.
    const AppSettings settings = services.settings ? services.settings() : AppSettings{};
    const SkipState& state = skips->state();
    return skipPromptsOf(started(), state.showSkipIntro, state.showSkipCredits,
                         settings.autoSkipIntro, settings.autoSkipCredits, controller_->hasNext());
}

// Seeks to the end of the intro if it is known, and marks the intro skipped either way. The cast
// to milliseconds cuts off the rest: 90,500,700 microseconds become 90,500 ms.
void PlayerPageView::skipIntro() {
    SkipController* skips = controller_ ? controller_->runtime().services.skips : nullptr;
    if (!skips)
        return;
    if (const std::optional<std::chrono::microseconds> end = skips->state().introEnd)
        userSeekTo(duration_cast<milliseconds>(*end));
    skips->markIntroSkipped();
}

// With a next item the credits are skipped by moving on to it; for the last one, by seeking to the
// end.
void PlayerPageView::skipCredits() {
    if (!controller_)
        return;
    if (controller_->hasNext())
        controller_->playNext();
    else
        userSeekTo(milliseconds(controller_->durationMs()));
}

bool PlayerPageView::subtitleChipShown() const {
    const SubtitleState* state = subtitleState();
    return state && !state->tracks.empty();
}

// The track id "no" stands for subtitles switched off, so having a selected track is not enough.
bool PlayerPageView::subtitleOn() const {
    const SubtitleState* state = subtitleState();
    return state && state->selectedTrack && state->selectedTrack->id != QStringLiteral("no");
}

bool PlayerPageView::subtitlesLoading() const {
    const SubtitleState* state = subtitleState();
    return state && state->isLoading;
}

// Position as a share of the duration, 0 while the duration is unknown, which also avoids a
// division by zero. The cast comes before the division: 30,000 of 120,000 ms gives 0.25, where
// whole numbers would give 0.
double PlayerPageView::progress() const {
    if (!controller_ || controller_->durationMs() < 1)
        return 0;
    return static_cast<double>(controller_->positionMs()) / controller_->durationMs();
}

double PlayerPageView::buffered() const {
    if (!controller_ || controller_->durationMs() < 1)
        return 0;
    return static_cast<double>(controller_->bufferMs()) / controller_->durationMs();
}

QString PlayerPageView::positionText() const {
    return formatPlayerDuration(milliseconds(controller_ ? controller_->positionMs() : 0));
}

QString PlayerPageView::durationText() const {
    return formatPlayerDuration(milliseconds(controller_ ? controller_->durationMs() : 0));
}

// Either the duration or the time left with a minus sign. The time left stops at 0, so a position
// of 60,200 ms in an item of 60,000 ms does not produce a second minus.
QString PlayerPageView::timeText() const {
    if (!showRemainingTime_)
        return durationText();
    const qint64 remaining =
        controller_ ? std::max<qint64>(0, controller_->durationMs() - controller_->positionMs())
                    : 0;
    return u'-' + formatPlayerDuration(milliseconds(remaining));
}

QString PlayerPageView::subtitleText() const {
    // While the engine draws the track itself, a copy here would show the line twice.
    const SubtitleState* subtitles = subtitleState();
    if (!subtitles || !subtitles->showTesselOverlay())
        return {};
    PlayerSession* session = controller_ ? controller_->runtime().session() : nullptr;
    return session ? visibleSubtitleLines(session->state().subtitleText).join(u'\n') : QString();
}

// Gathers what the key routing needs to decide, as a snapshot of this moment. controller_ must be
// set; handleKey and tapControl check it first.
PlayerKeyContext PlayerPageView::keyContext() const {
    PlayerKeyContext context;
    const PlayerPageFields& fields = controller_->fields();
    const PlaybackRun& run = controller_->run();
    context.certificateCardShown = !controller_->certificateCardSlotName().isEmpty();
    context.started = started();
    context.failedOrErrorShown =
        run.recovery.recoveryPhase == RecoveryPhase::failed || controller_->errorOverlayVisible();
    context.waitingWithoutProbe =
        run.recovery.recoveryPhase == RecoveryPhase::waiting && !run.recovery.probing;
    context.exitConfirmVisible = fields.exitConfirmVisible;
    context.controlsVisible = visibility_->controlsVisible();
    context.hasNext = controller_->hasNext();
    context.hasPrevious = controller_->hasPrevious();
    context.durationKnown = controller_->durationMs() > 0;
    context.skipButtons = skipPrompts().count();
    const bool queueOfTwo = controller_->hasNext() || controller_->hasPrevious();
    // Item actions give 2 with or without neighbours in the queue; without them it is 1 if there
    // is a next or previous item, else 0.
    context.topBarMax = actions_->available() ? 2 : queueOfTwo ? 1 : 0;
    context.bottomButtons = {1, 3, 4, 5};
    // The order matters. Inserting 2 at index 1 relies on 1 being at the front: {1, 3, 4, 5}
    // becomes {1, 2, 3, 4, 5}, then 0 goes before it. Prepending first would give 0, 2, 1.
    if (subtitleChipShown())
        context.bottomButtons.insert(1, 2);
    if (actions_->available())
        context.bottomButtons.prepend(0);
    return context;
}

// Answers whether the key was taken. Media keys come first, then the full-screen shortcut, and the
// rest goes through routePlayerKey with the current context and focus marker.
bool PlayerPageView::handleKey(int key, int modifiers, bool press, bool autoRepeat,
                               const QString& text) {
    if (!controller_)
        return false;
    const QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key,
                          Qt::KeyboardModifiers(modifiers), text, autoRepeat);
    if (dispatchMediaKey(event, [this](const MediaCommand& command) { onMediaCommand(command); }))
        return true;
    if (isFullScreenShortcut(key, modifiers, QKeySequence::keyBindings(QKeySequence::FullScreen))) {
        // Repeats and the release are taken too, but only the first press toggles; a held key
        // would otherwise flip the window back and forth.
        if (press && !autoRepeat)
            toggleFullScreen();
        return true;
    }
    // A held key acts once: its repeats and its release, X11's paired auto-repeat releases
    // included, are taken without effect.
    if (!press || autoRepeat)
        return isPlayerPlaybackKey(key) || TVRemoteKeys::isBackKey(key);
    const PlayerKeyOutcome outcome = routePlayerKey(keyContext(), marker_, key);
    // The controller deals with startup keys itself. carryOut is skipped, so the marker stays and
    // no timer is touched.
    if (outcome.action == PlayerKeyAction::startupKey)
        return controller_->handleStartupKey(key) == QStringLiteral("handled");
    carryOut(outcome);
    return outcome.handled;
}

// Performs a routed action, then its follow-up on the controls, and last announces a moved marker.
// Needs a controller.
void PlayerPageView::carryOut(const PlayerKeyOutcome& outcome) {
    const bool moved = !(outcome.marker == marker_);
    // Stored before the action runs, since activateSkip below reads the skip index from marker_.
    marker_ = outcome.marker;
    using Action = PlayerKeyAction;
    switch (outcome.action) {
    case Action::backNavigation:
        if (controller_->handleBackNavigation(visibility_->controlsVisible()) ==
            QStringLiteral("hideControls"))
            visibility_->setControlsVisible(false);
        break;
    case Action::retryNow:
        controller_->retryNow();
        break;
    case Action::playOrPause:
        controller_->playOrPause();
        break;
    case Action::seekBackward:
        userSeekBy(-kSeekStep);
        break;
    case Action::seekForward:
        userSeekBy(kSeekStep);
        break;
    case Action::seekToTenth:
        // Multiplied before dividing to lose less: 12,345 ms with digit 3 gives 3,703, while
        // dividing first would give 3,702.
        userSeekTo(milliseconds(controller_->durationMs() * outcome.digit / 10));
        break;
    case Action::toggleMute:
        controller_->setMuted(!controller_->isMuted());
        break;
    case Action::speedDown:
        controller_->setSpeed(speedStepDown(controller_->playbackSpeed()));
        break;
    case Action::speedUp:
        controller_->setSpeed(speedStepUp(controller_->playbackSpeed()));
        break;
    case Action::playNext:
        controller_->playNext();
        break;
    case Action::playPrevious:
        controller_->playPrevious();
        break;
    case Action::shortcutsHelp:
        emit shortcutsHelpRequested();
        break;
    case Action::hideControls:
        visibility_->setControlsVisible(false);
        break;
    case Action::closePlayer:
        controller_->closePlayer();
        break;
    case Action::activateSkip:
        // Index 0 means the intro only while its prompt is shown. With the credits prompt alone,
        // index 0 is that one.
        if (skipPrompts().intro && marker_.skipIndex == 0)
            skipIntro();
        else
            skipCredits();
        break;
    case Action::showMoreMenu:
        actions_->showMoreMenu();
        break;
    case Action::toggleLike:
        actions_->toggleLike();
        break;
    case Action::toggleTimeDisplay:
        showRemainingTime_ = !showRemainingTime_;
        // timeText depends on this switch as well as on the position, so both signals go out and
        // the text changes even while paused.
        emit changed();
        emit positionChanged();
        break;
    case Action::settingsSheet:
        emit settingsSheetRequested();
        break;
    case Action::subtitleSelection:
        emit subtitleSelectionRequested();
        break;
    case Action::showPlayQueue:
        emit playQueueRequested();
        break;
    case Action::speedSelection:
        showSpeedDialog();
        break;
    case Action::commentSettings:
        emit commentSettingsRequested();
        break;
    case Action::startupKey:
    case Action::none:
        break;
    }
    // After the action, so the follow-up has the last word on what is visible.
    switch (outcome.followUp) {
    case PlayerKeyFollowUp::showControlsBriefly:
        visibility_->showControlsBriefly();
        break;
    case PlayerKeyFollowUp::showSeekBarBriefly:
        visibility_->showSeekBarBriefly();
        break;
    case PlayerKeyFollowUp::restartHideTimer:
        visibility_->startHideControlsTimer();
        break;
    case PlayerKeyFollowUp::none:
        break;
    }
    if (moved)
        emit changed();
}

// started() is false without a controller, and as it is tested first, the later parts can use
// controller_ freely.
bool PlayerPageView::acceptsTransport() const {
    return started() && controller_->certificateCardSlotName().isEmpty() &&
           controller_->run().recovery.recoveryPhase != RecoveryPhase::failed &&
           !controller_->errorOverlayVisible() && !controller_->closing();
}

// Handles media commands from the keyboard and from the controller's signal alike.
// resolveVodCommand turns the command into an action for the present state; ignored ones end here
// and are not logged.
void PlayerPageView::onMediaCommand(const MediaCommand& command) {
    if (!controller_)
        return;
    const VodCommandContext context{acceptsTransport(), controller_->isPlaying(),
                                    controller_->hasNext(), controller_->hasPrevious()};
    const VodAction action = resolveVodCommand(command, context);
    if (std::holds_alternative<VodIgnore>(action))
        return;
    fileLog().info(QStringLiteral("Player"),
                   command.toString() + QStringLiteral(" -> ") + toName(action));
    if (const auto* seek = std::get_if<VodSeekBy>(&action)) {
        // Whole seconds only: a step of 2,500 ms becomes 2.
        const int seconds = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(seek->delta).count());
        userSeekBy(seconds);
        visibility_->showSeekBarBriefly();
    } else if (std::holds_alternative<VodPreviousEpisode>(action)) {
        controller_->playPrevious();
    } else if (std::holds_alternative<VodNextEpisode>(action)) {
        controller_->playNext();
    } else if (std::holds_alternative<VodPause>(action)) {
        // playOrPause is a toggle, so the state is checked first; a pause sent to a paused player
        // would otherwise resume it. Play below has the mirrored check.
        if (controller_->isPlaying())
            controller_->playOrPause();
        if (started())
            visibility_->showControlsBriefly();
    } else if (std::holds_alternative<VodPlay>(action)) {
        if (!controller_->isPlaying())
            controller_->playOrPause();
        visibility_->showControlsBriefly();
    }
}

void PlayerPageView::userSeekBy(int seconds) { controller_->seekBy(seconds); }

void PlayerPageView::userSeekTo(milliseconds target) { controller_->seekTo(target.count()); }

// Hands the tap to tapWait_, whose pending action doubleTap can cancel. Controller, phase and exit
// prompt are read when the action runs, not when the finger lands, because they may change while
// it waits.
void PlayerPageView::tap() {
    tapWait_->tap([this] {
        if (!controller_ || !started() || controller_->exitConfirmVisible())
            return;
        // A tap on the seek strip brings up the full controls instead of toggling them.
        if (visibility_->seekBarVisible())
            visibility_->showControlsBriefly();
        else
            visibility_->toggleControls();
    });
}

void PlayerPageView::doubleTap(qreal x) {
    // First of all, so that the single tap still waiting does not also toggle the controls, even
    // if the double tap itself is then ignored.
    tapWait_->cancel();
    if (!controller_ || !started())
        return;
    const qreal width = window_ ? window_->width() : viewSize_.width();
    // In a width of 1000, below 300 is previous and above 700 is next. An outer zone with no such
    // item falls through to play or pause, like the middle.
    if (x < 0.3 * width && controller_->hasPrevious()) {
        controller_->playPrevious();
    } else if (x > 0.7 * width && controller_->hasNext()) {
        controller_->playNext();
    } else if (!controller_->exitConfirmVisible()) {
        controller_->playOrPause();
        visibility_->startHideControlsTimer();
    }
}

// Runs the action that the key routing would run for a control at this place. The index is a
// position in the top and center layers, but a button id in the bottom one.
void PlayerPageView::tapControl(int layer, int index) {
    if (!controller_ || layer < 0 || layer > static_cast<int>(PlayerFocusLayer::bottom))
        return;
    // A copy: the tapped place decides the action, while carryOut below gets marker_ unchanged, so
    // a tap does not move the key focus.
    PlayerFocusMarker at = marker_;
    at.layer = static_cast<PlayerFocusLayer>(layer);
    if (at.layer == PlayerFocusLayer::top)
        at.topBarIndex = index;
    else if (at.layer == PlayerFocusLayer::center)
        at.centerIndex = index;
    else
        at.bottomButtonId = index;
    const PlayerKeyContext context = keyContext();
    PlayerKeyAction action = playerControlAction(context, at);
    // A one-item queue's chip reads 1 / 1: its tap only restarts the timer.
    if (action == PlayerKeyAction::showPlayQueue && !context.hasNext && !context.hasPrevious)
        action = PlayerKeyAction::none;
    carryOut({true, action, 0, marker_, PlayerKeyFollowUp::restartHideTimer});
}

void PlayerPageView::showSpeedDialog() {
    AppRouter* router = routerOfEngine(qmlEngine(this));
    if (!router || !controller_)
        return;
    // Empty if the current speed matches none of the rows; then no row compares equal and the menu
    // opens without a selection.
    const std::optional<int> current = matchingSpeedRow(controller_->playbackSpeed());
    const QString normal = trId("player.normal");
    QList<TVMenuEntry> entries;
    for (int row = 0; row < int(std::size(kPlayerSpeeds)); ++row) {
        const double speed = kPlayerSpeeds[row];
        entries.append(TVMenuEntry{.value = speed,
                                   .label = speedRowLabel(speed, normal),
                                   .selected = current == row});
    }
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(*router, std::move(entries), trId("player.playbackSpeed"));
    spawn(
        [](QPointer<PlayerPageView> self,
           QCoro::Task<std::optional<QVariant>> choosing) -> QCoro::Task<> {
            const std::optional<QVariant> chosen = co_await std::move(choosing);
            // The view may have been destroyed while the menu was open.
            if (!self)
                co_return;
            // Dismissing the menu gives no value and keeps the speed, but focus is restored below
            // in either case.
            if (chosen && self->controller_)
                self->controller_->setSpeed(chosen->toDouble());
            emit self->focusRestoreRequested();
        }(this, std::move(choosing)),
        kPlayerPageViewTag);
}

void PlayerPageView::toggleFullScreen() {
    if (!video_)
        return;
    // Goes by the window's real state, not by enteredFullScreen_, so a window put in full screen
    // elsewhere is left at the first press.
    if (window_ && window_->windowStates().testFlag(Qt::WindowFullScreen)) {
        enteredFullScreen_ = false;
        video_->exitFullscreen();
    } else {
        enteredFullScreen_ = true;
        video_->enterFullscreen();
    }
}

// Undoes full screen only if this page entered it. The flag is cleared first, so the calls on
// closing and from the destructor act once between them.
void PlayerPageView::leaveFullScreen() {
    if (!enteredFullScreen_ || !video_)
        return;
    enteredFullScreen_ = false;
    video_->exitFullscreen();
}

void PlayerPageView::controlsSeekBar(qreal x, qreal width) {
    if (!controller_)
        return;
    userSeekTo(seekBarTarget(x, width, milliseconds(controller_->durationMs())));
    visibility_->startHideControlsTimer();
}

void PlayerPageView::interaction() {
    visibility_->startHideControlsTimer();
}

void PlayerPageView::closePlayer() {
    if (controller_)
        controller_->closePlayer();
}

void PlayerPageView::seekStripSeek(qreal x, qreal width) {
    if (!controller_)
        return;
    // Worked out before the coroutine starts, so the target belongs to the duration the user saw
    // when pressing.
    const milliseconds target = seekBarTarget(x, width, milliseconds(controller_->durationMs()));
    visibility_->startSeekBarLingerTimer();
    // The strip's seek is saved once it landed.
    spawn(
        [](QPointer<PlayerPageController> page, milliseconds to) -> QCoro::Task<> {
            QCoro::Task<> seeking = page->userSeekTo(to);
            co_await std::move(seeking);
            // The controller can go away during the seek, and there is then no run left whose
            // progress could be saved.
            if (!page)
                co_return;
            QCoro::Task<> saving = page->run().reports().savePlaybackProgress();
            co_await std::move(saving);
        }(controller_, target),
        kPlayerPageViewTag);
}

void PlayerPageView::seekStripInteraction() {
    visibility_->startSeekBarLingerTimer();
}

} // namespace kestro
