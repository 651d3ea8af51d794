/*
 * Runs one session's texture canvas: whether it is on, who draws the text subtitles, and how far
 * the canvas is scaled down when rendering costs too much. engineStarted builds the parts that
 * need a texture output path. decideTextureCanvas switches the driver, and runs again after a
 * stall, a switch change or a move to or from the overlay, and before each open. The driver's
 * confirmation lets mpv take over the subtitles, while the monitor's decisions come back as a new
 * scale or a new canvas decision. Callbacks that may arrive late hold a weak reference to alive_,
 * which dispose expires.
 */
#include "domain/player/session_texture_canvas.h"

#include <QGuiApplication>
#include <cmath>
#include <utility>

#include "core/engine_build/engine_versions.h"
#include "core/logging/file_log_service.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/player/t1_lifecycle_observer.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/subtitle/subtitle_style.h"
#include "domain/subtitle/texture_libass.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "video/video_controller/native_video_controller.h"
#include "video/video_controller/video_controller.h"

namespace kestro {

namespace {

const QString kCanvasTag = QStringLiteral("TextureCanvas");
const QString kSubtitlesTag = QStringLiteral("TextureSubtitles");
const QString kLibassTag = QStringLiteral("TextureLibass");
constexpr std::chrono::milliseconds kExitWait{1000};

bool texturePath(MpvVideoOutputPath path) {
    return path == MpvVideoOutputPath::textureGpu || path == MpvVideoOutputPath::textureDefault;
}

// "MpvVideoOutputPath.textureDefault" names the path "textureDefault".
QString pathName(MpvVideoOutputPath path) {
    const QString text = toString(path);
    // Without a dot indexOf gives -1, so mid(0) keeps the whole text.
    return text.mid(text.indexOf(u'.') + 1);
}

// Answers false once per process and true afterwards. The static outlives the sessions, so a later
// session does not report a revert again.
bool reportedRevertOnce() {
    static bool reported = false;
    return std::exchange(reported, true);
}

} // namespace

SessionTextureCanvas::SessionTextureCanvas(Session session, TextureLibassSwitch* libassSwitch,
                                           AppExitRequest* exits, CancellableTimerStarter timers)
    : session_(std::move(session)), t1_(libassSwitch), exits_(exits),
      timers_(orQtTimers(std::move(timers))) {
    const std::weak_ptr<bool> alive = alive_;
    driver_ = std::make_unique<TextureCanvasDriver>(
        TextureCanvasDriver::Callbacks{
            [this](std::optional<CanvasPixels> canvas) { return resizeTexture(canvas); },
            session_.mpvSet, [this]() -> std::optional<QString> { return session_.mpvVersion(); },
            [this, alive] {
                if (alive.expired())
                    return;
                // The stall is noted on the switch first; the new decision then passes
                // driver_->stalled() to the gate.
                t1().noteStalled();
                spawn(decideTextureCanvas(), QStringLiteral("TextureCanvas.stalled"));
            },
            [this, alive](bool confirmed) {
                if (!alive.expired())
                    onConfirmedChanged(confirmed);
            },
            [this](CanvasPixels canvas) { return degradeScaleFor(canvas); }},
        timers_);
    ownership_ = std::make_unique<TextSubtitleOwnership>(
        TextSubtitleOwnership::Callbacks{
            [this] {
                // mpv may own the text subtitles only while all three hold: a texture path, ready
                // subtitles and a confirmed canvas. The ready callback and onConfirmedChanged call
                // sync so that a change is noticed. subtitles_ is null until engineStarted finds a
                // capable path.
                const bool ready = subtitles_ && subtitles_->ready();
                return texturePath(session_.outputPath()) && ready && driver_->confirmed();
            },
            [this] {
                return session_.mpvSet(QStringLiteral("sub-visibility"), QStringLiteral("no"));
            },
            [this] { return restoreSubtitleVisibility(); },
            [this] {
                fileLog().info(kSubtitlesTag,
                               QStringLiteral("text subtitles: ") +
                                   (ownership_->applied() ? QStringLiteral("mpv (T1 canvas)")
                                                          : QStringLiteral("Tessel overlay")));
                // mpvOwnsAllSubtitles answers from applied(), so its answer may have changed by
                // now.
                session_.emitCapabilityChange();
            }},
        timers_);
    degradeSource_ = std::make_unique<DegradeSourceSize>(
        [this] { return session_.videoSize ? session_.videoSize() : DegradeSourceSize::Size{}; },
        [this, alive](int, int) {
            // Only the sourceSize level derives its scale from the video's size; at the other
            // levels a new size changes nothing.
            if (!alive.expired() && degrader_.level() == SubtitleDegradeLevel::sourceSize)
                rescaleTexture();
        });
}

SessionTextureCanvas::~SessionTextureCanvas() {
    dispose();
}

// A switch given to the constructor replaces the process-wide one everywhere in this class, so go
// through this accessor rather than instance().
TextureLibassSwitch& SessionTextureCanvas::t1() const {
    return t1_ ? *t1_ : TextureLibassSwitch::instance();
}

// Settles from the output path whether this session is capable at all. On another path subtitles_,
// monitor_ and lifecycle_ stay null, which is why the other methods test them before use.
QCoro::Task<> SessionTextureCanvas::engineStarted() {
    const MpvVideoOutputPath path = session_.outputPath();
    driver_->setCapable(texturePath(path));
    t1().setHostCapable(driver_->capable());
    if (driver_->capable()) {
        // The texture subtitles.
        const std::weak_ptr<bool> alive = alive_;
        subtitles_ = std::make_unique<TextureSubtitles>(
            TextureSubtitles::Callbacks{
                session_.fontSetup, session_.writeAll, session_.readProperties,
                [this] {
                    // Minor 40 answers true and 41 false; a version that cannot be parsed counts
                    // as an older one.
                    const std::optional<int> minor = parseMpvMinor(session_.mpvVersion());
                    return !minor || *minor < 41;
                },
                [this] { return mpvMarginYScalesWithSubScale(session_.mpvVersion()); },
                [this, alive] {
                    if (alive.expired())
                        return;
                    // The track's font is applied before listeners hear of the change, and
                    // ownership is synced last because readiness is one of its conditions.
                    if (session_.applySubtitleTrackFont)
                        session_.applySubtitleTrackFont();
                    session_.emitCapabilityChange();
                    (void)ownership_->sync();
                }},
            timers_);
        // The texture-size watch.
        if (velune::VideoController* controller = session_.videoController()) {
            // This handler has no alive check; it relies on dispose to disconnect it.
            textureSizeWatch_ = QObject::connect(
                controller, &velune::VideoController::rectChanged, controller, [this, controller] {
                    const std::optional<QRectF> rect = controller->rect();
                    // Rounded rather than cut, so a height of 1079.6 is noted as 1080.
                    if (rect)
                        driver_->noteTextureSize(int(std::lround(rect->width())),
                                                 int(std::lround(rect->height())));
                });
        }
        switchWatch_ = QObject::connect(
            &t1().events(), &TextureLibassEvents::changed, &t1().events(), [this, alive] {
                if (alive.expired())
                    return;
                syncDegrader();
                spawn(decideTextureCanvas(), QStringLiteral("TextureCanvas.switch"));
            });
        // The starting value for onT1Lifecycle, which acts only on a change. Without a GUI
        // application no observer is made and this value stays.
        appActive_ = t1AppActiveNow();
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            lifecycle_ = std::make_unique<T1LifecycleObserver>(
                [this](bool active) { onT1Lifecycle(active); },
                [this]() { return onT1ExitRequested(); },
                exits_ ? *exits_ : AppExitRequest::instance());
        } else {
            fileLog().warning(kLibassTag,
                              QStringLiteral("no lifecycle to follow: no GUI application"));
        }
        monitor_ = std::make_unique<TextureSubtitleMonitor>(
            TextureSubtitleMonitor::Callbacks{
                [this] { return &degrader_; }, session_.readProperties,
                [this] { return readRenderTiming(); }, [this] { return t1Watching(); },
                [this] { return sourceLevelAvailable(); },
                [this, alive](DegradeDecision decision) {
                    if (!alive.expired())
                        onDegradeDecision(decision);
                },
                session_.monitorClock},
            timers_);
        monitor_->start();
    }
    // Also run on a path that is not capable, so that the decision is recorded and logged there
    // too.
    QCoro::Task<> deciding = decideTextureCanvas();
    co_await std::move(deciding);
}

// Asks the gate and applies the answer when it differs from the session's published state. The
// first run always goes through, because canvasDecided_ is still false; a later run with an
// unchanged answer stops after recording it.
QCoro::Task<> SessionTextureCanvas::decideTextureCanvas() {
    const std::weak_ptr<bool> alive = alive_;
    if (driver_->capable()) {
        const SharedFuture<void> loading = t1().load();
        co_await loading;
        // The session may be disposed of while the switch loads, so members are touched again only
        // after this check.
        if (alive.expired())
            co_return;
        syncDegrader();
        // The order of the two tests matters: reportedRevertOnce uses up its single false answer
        // when asked, so it is asked only once there is a revert to report.
        if (const std::optional<TextureLibassRevertReason> revert = t1().freshRevert();
            revert && !reportedRevertOnce())
            spawn(ReleaseAnalytics::reportTextureSubsReverted(toTextureSubsRevertReason(*revert)),
                  QStringLiteral("TextureCanvas.revert"));
    }
    const FlagDecision decision = TextureCanvasGate::decide(driver_->capable(), driver_->stalled());
    RemoteFlagsRuntime::instance().record(RemoteFlag::textureLibass, decision);
    const bool on = decision.on;
    if (canvasDecided_ && on == session_.textureCanvasState())
        co_return;
    canvasDecided_ = true;
    fileLog().info(kCanvasTag,
                   QStringLiteral("texture_libass ") + decision.toString() +
                       QStringLiteral(" capable=") +
                       (driver_->capable() ? QStringLiteral("true") : QStringLiteral("false")) +
                       QStringLiteral(" path=") + pathName(session_.outputPath()));
    // The first decision can match the state the session already has; then nothing is published,
    // but the driver is still set.
    if (on != session_.textureCanvasState())
        session_.publishTextureCanvas(on);
    // A QCoro task starts running when it is called, so setOn has begun before syncT1Session reads
    // driver_->on(). Awaiting it first would hold the session's live state back until the switch
    // had finished.
    QCoro::Task<> setting = driver_->setOn(on);
    (void)syncT1Session();
    co_await std::move(setting);
    if (on && !alive.expired())
        spawn(prepareTextureSubtitles(), QStringLiteral("TextureSubtitles.prepare"));
}

// Prepares the texture subtitles once the platform controller exists. If that controller fails to
// come, the failure is logged and prepare is not called.
QCoro::Task<> SessionTextureCanvas::prepareTextureSubtitles() {
    velune::VideoController* controller = session_.videoController();
    if (!subtitles_ || !controller)
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    try {
        const SharedFuture<velune::PlatformVideoController*> platform = controller->platform();
        co_await platform;
    } catch (...) {
        fileLog().warning(kSubtitlesTag, QStringLiteral("no texture controller: ") +
                                             describeException(std::current_exception()));
        co_return;
    }
    if (alive.expired())
        co_return;
    const SharedFuture<void> preparing = subtitles_->prepare();
    co_await preparing;
}

QCoro::Task<> SessionTextureCanvas::setTextureCanvas(std::optional<CanvasPixels> canvas) {
    // Compared before the handover, since wantedCanvas() may already be the new one afterwards. An
    // equal canvas is still handed to the driver, but the monitor is not disturbed and the session
    // is not synced.
    const bool differs = canvas != driver_->wantedCanvas();
    const SharedFuture<void> handing = driver_->setCanvas(canvas);
    if (differs) {
        disturbMonitor();
        (void)syncT1Session();
    }
    co_await handing;
}

// Recomputes whether the switch should see a live session, which takes all four: the app active,
// the driver on, a canvas wanted and a file open. Code that changes one of these calls it again.
// fileOpen_ is noted before the capable test, so it is set on other paths as well.
SharedFuture<void> SessionTextureCanvas::syncT1Session(bool opening) {
    if (opening)
        fileOpen_ = true;
    if (!driver_->capable())
        return SharedFuture<void>::ready();
    const bool live = appActive_ && driver_->on() && driver_->wantedCanvas() && fileOpen_;
    return t1().setSessionLive(live);
}

// Settles what the next file depends on, in order. The degrader hears of the new file first, as
// its decision can change the scale or the overlay state; then the canvas is decided and settled
// and the subtitles are awaited. Only then is the file marked open, so after an unload t1Watching
// stays false during these steps.
QCoro::Task<> SessionTextureCanvas::beforeOpen(bool) {
    if (monitor_) {
        if (const std::optional<DegradeDecision> decision = degrader_.newFile(monitor_->now()))
            onDegradeDecision(*decision);
    }
    QCoro::Task<> deciding = decideTextureCanvas();
    co_await std::move(deciding);
    QCoro::Task<> settling = driver_->awaitSettled();
    co_await std::move(settling);
    if (subtitles_) {
        QCoro::Task<> readying = subtitles_->awaitReady();
        co_await std::move(readying);
    }
    const SharedFuture<void> syncing = syncT1Session(true);
    disturbMonitor();
    co_await syncing;
}

QCoro::Task<> SessionTextureCanvas::mediaUnloaded() {
    // Besides ending the live session, this makes t1Watching answer false until the next open.
    fileOpen_ = false;
    const SharedFuture<void> syncing = syncT1Session();
    co_await syncing;
}

QCoro::Task<> SessionTextureCanvas::resetForPage() {
    // Both steps are started before either is awaited, so the live state does not wait for the
    // driver's reset.
    QCoro::Task<> resetting = driver_->resetPage();
    const SharedFuture<void> syncing = syncT1Session();
    co_await std::move(resetting);
    co_await syncing;
}

// Leaving the foreground ends the live session; returning restores it if the other conditions
// still hold. A repeated report of the same state does nothing.
void SessionTextureCanvas::onT1Lifecycle(bool active) {
    if (active == appActive_)
        return;
    appActive_ = active;
    if (active)
        disturbMonitor();
    (void)syncT1Session();
}

QCoro::Task<> SessionTextureCanvas::onT1ExitRequested() {
    if (!driver_->capable())
        co_return;
    // Ends the live session before the app quits, waiting at most kExitWait. The result of the
    // wait is dropped, so a slow ending does not block the exit.
    const SharedFuture<void> ending = t1().setSessionLive(false);
    QCoro::Task<bool> waiting = settlesWithin(kExitWait, timers_, ending);
    co_await std::move(waiting);
}

void SessionTextureCanvas::dispose() {
    if (!*alive_)
        return;
    *alive_ = false;
    // Letting go of the old flag expires the weak copies held by callbacks and suspended
    // coroutines. The new flag holds false, so a second dispose, such as the destructor's, returns
    // at the top.
    alive_ = std::make_shared<bool>(false);
    QObject::disconnect(textureSizeWatch_);
    QObject::disconnect(switchWatch_);
    if (monitor_)
        monitor_->stop();
    // The observer's callbacks use this without an alive check, so the observer must go here.
    lifecycle_.reset();
    // Set directly rather than through syncT1Session, which could still compute a live session
    // from the flags.
    if (driver_->capable())
        (void)t1().setSessionLive(false);
}

// Confirmation is one of the conditions for mpv's ownership, so sync runs on both gaining and
// losing it.
void SessionTextureCanvas::onConfirmedChanged(bool confirmed) {
    if (subtitles_)
        spawn(subtitles_->setCanvasActive(confirmed), QStringLiteral("TextureSubtitles.active"));
    (void)ownership_->sync();
    session_.emitCapabilityChange();
    if (confirmed)
        t1().noteCanvasConfirmed();
}

// Starts a new ladder only when the switch's user-on generation has moved. Within one generation
// the level and the steps taken so far are kept, so calling this before each decision is harmless.
void SessionTextureCanvas::syncDegrader() {
    const int generation = t1().userOnGeneration();
    if (generation == degraderGeneration_)
        return;
    degraderGeneration_ = generation;
    degrader_ = TextureSubtitleDegrader(t1().startLevel());
    if (degrader_.level() != SubtitleDegradeLevel::none)
        fileLog().info(kLibassTag, QStringLiteral("ladder starts at ") + toWire(degrader_.level()));
    rescaleTexture();
}

void SessionTextureCanvas::rescaleTexture() {
    const std::optional<CanvasPixels> before = driver_->renderedCanvas();
    (void)driver_->rescale();
    // The rendered size is compared, not the level: a rescale that ends at the same canvas leaves
    // the monitor undisturbed.
    if (driver_->renderedCanvas() != before)
        disturbMonitor();
}

std::optional<double> SessionTextureCanvas::sourceScaleFor(CanvasPixels canvas) const {
    const DegradeSourceSize::Size size =
        session_.videoSize ? session_.videoSize() : DegradeSourceSize::Size{};
    // An unknown or non-positive size gives no scale, which also keeps the division below away
    // from zero. The casts keep the fraction: 1920 by 1080 gives about 1.78, where integer
    // division would give 1.
    if (!size.width || !size.height || *size.width <= 0 || *size.height <= 0)
        return std::nullopt;
    return sourceCanvasScale(canvas, *size.height, *size.width,
                             double(*size.width) / double(*size.height));
}

// The source level is on offer only while both a wanted canvas and the video's size are known, as
// its scale is computed from the two.
bool SessionTextureCanvas::sourceLevelAvailable() const {
    const std::optional<CanvasPixels>& wanted = driver_->wantedCanvas();
    return wanted && sourceScaleFor(*wanted).has_value();
}

bool SessionTextureCanvas::t1Watching() const {
    if (!appActive_ || !fileOpen_ || (session_.mediaIsLive && session_.mediaIsLive()))
        return false;
    // At the overlay level the canvas state is not consulted; watching goes on only while the
    // degrader has a step pending.
    if (degrader_.level() == SubtitleDegradeLevel::tessel)
        return degrader_.pending();
    return driver_->on() && driver_->confirmed();
}

QCoro::Task<std::optional<RenderTiming>> SessionTextureCanvas::readRenderTiming() {
    velune::VideoController* controller = session_.videoController();
    if (!controller)
        co_return std::nullopt;
    QString failure;
    try {
        const SharedFuture<velune::PlatformVideoController*> platform = controller->platform();
        velune::PlatformVideoController* output = co_await platform;
        auto* native = qobject_cast<velune::NativeVideoController*>(output);
        if (!native)
            co_return std::nullopt;
        QCoro::Task<std::optional<velune::VideoRenderStats>> reading = native->renderStats();
        const std::optional<velune::VideoRenderStats> stats = co_await std::move(reading);
        // Percentiles over no frames say nothing, so an empty sample counts as no timing, like a
        // missing or non-native controller.
        if (!stats || stats->count <= 0)
            co_return std::nullopt;
        co_return RenderTiming{stats->cpuP50, stats->cpuP95, stats->count, stats->total};
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().debug(kLibassTag, QStringLiteral("render stats unavailable: ") + failure);
    co_return std::nullopt;
}

void SessionTextureCanvas::onDegradeDecision(const DegradeDecision& decision) {
    fileLog().info(kLibassTag, QStringLiteral("degrade: ") + decision.toString() +
                                   QStringLiteral(", now ") + toWire(degrader_.level()) +
                                   QStringLiteral(" (") + QString::number(degrader_.steps()) +
                                   QStringLiteral(" steps)"));
    // The session hears that the render budget gave up only if mpv is drawing the text subtitles
    // at that moment.
    if (decision.froze && decision.cause == DegradeCause::renderBudget && ownership_->applied() &&
        session_.renderBudgetGaveUp)
        session_.renderBudgetGaveUp();
    if (decision.commit)
        spawn(t1().noteDegradeCommitted(*decision.commit, decision.cause),
              QStringLiteral("TextureLibass.degrade"));
    if (!decision.stepTo)
        return;
    // Crossing to or from the overlay needs a new canvas decision, while a step between canvas
    // scales needs only a rescale. From none to canvas075 both sides are false, so the texture is
    // rescaled; on to tessel the flag turns true and a decision is spawned; a repeated tessel does
    // nothing.
    const bool toOverlay = *decision.stepTo == SubtitleDegradeLevel::tessel;
    if (toOverlay != t1().degradedToOverlay()) {
        t1().setDegradedToOverlay(toOverlay);
        spawn(decideTextureCanvas(), QStringLiteral("TextureCanvas.degrade"));
    } else if (!toOverlay) {
        rescaleTexture();
    }
}

double SessionTextureCanvas::degradeScaleFor(CanvasPixels canvas) const {
    switch (degrader_.level()) {
    case SubtitleDegradeLevel::canvas075:
        return 0.75;
    case SubtitleDegradeLevel::sourceSize:
        // If the video's size is unknown by now, the level falls back to the same 0.75 as
        // canvas075.
        return sourceScaleFor(canvas).value_or(0.75);
    case SubtitleDegradeLevel::none:
    case SubtitleDegradeLevel::tessel:
        return 1.0;
    }
    return 1.0;
}

// Resizes the texture first and tells the subtitles afterwards, so that they adapt once the
// controller has handled the new size. Without a canvas the size is cleared with two empty values.
QCoro::Task<> SessionTextureCanvas::resizeTexture(std::optional<CanvasPixels> canvas) {
    if (velune::VideoController* controller = session_.videoController()) {
        QCoro::Task<> sizing = canvas ? controller->setSize(canvas->width, canvas->height)
                                      : controller->setSize(std::nullopt, std::nullopt);
        co_await std::move(sizing);
    }
    if (subtitles_) {
        QCoro::Task<> resized = subtitles_->canvasResized();
        co_await std::move(resized);
    }
}

QCoro::Task<> SessionTextureCanvas::restoreSubtitleVisibility() {
    const std::optional<bool> visible =
        session_.askedVisibility ? session_.askedVisibility() : std::nullopt;
    // Nothing is written when no visibility was asked for; otherwise the asked value returns,
    // which may be "no".
    if (!visible)
        co_return;
    QCoro::Task<bool> writing = session_.mpvSet(
        QStringLiteral("sub-visibility"), *visible ? QStringLiteral("yes") : QStringLiteral("no"));
    co_await std::move(writing);
}

// Null until the texture subtitles are ready and have a font setup. The pointer is borrowed from
// subtitles_, so the caller must not delete it.
const SubtitleFontSetup* SessionTextureCanvas::fontSetup() {
    if (!subtitles_ || !subtitles_->ready() || !subtitles_->fontSetup())
        return nullptr;
    return &*subtitles_->fontSetup();
}

QCoro::Task<> SessionTextureCanvas::applyStyle(SubtitleStyle style) {
    // Without texture subtitles the style is dropped, not kept for later; setLayout does the same
    // with a layout.
    if (!subtitles_)
        co_return;
    QCoro::Task<> styling = subtitles_->setStyle(style);
    co_await std::move(styling);
}

QCoro::Task<> SessionTextureCanvas::setLayout(std::optional<TextureSubtitleLayout> layout) {
    if (!subtitles_)
        co_return;
    QCoro::Task<> laying = subtitles_->setLayout(layout);
    co_await std::move(laying);
}

QCoro::Task<> SessionTextureCanvas::applyGeometry(MpvVideoGeometry geometry) {
    QCoro::Task<> applying = driver_->applyGeometry(geometry);
    co_await std::move(applying);
}

void SessionTextureCanvas::disturbMonitor() {
    if (monitor_)
        monitor_->disturb();
}

void SessionTextureCanvas::videoSizeChanged() {
    degradeSource_->poke();
}

TextureSubtitleFacts SessionTextureCanvas::textureFacts() {
    TextureSubtitleFacts facts;
    facts.capable = driver_->capable();
    facts.on = driver_->on();
    facts.confirmed = driver_->confirmed();
    facts.stalled = driver_->stalled();
    facts.wanted = driver_->wantedCanvas();
    facts.rendered = driver_->renderedCanvas();
    facts.level = degrader_.level();
    facts.steps = degrader_.steps();
    // Covers both a frozen ladder and one that gave up; these facts do not tell the two apart.
    facts.frozen = degrader_.frozen() || degrader_.gaveUp();
    facts.pendingStep = degrader_.pending();
    if (monitor_) {
        facts.timing = monitor_->lastTiming();
        facts.dropRate = monitor_->lastDropRate();
    }
    return facts;
}

bool SessionTextureCanvas::mpvOwnsAllSubtitles(MpvVideoOutputPath path) {
    return texturePath(path) && ownership_->applied();
}

// On the two OSD paths the answer is always yes. On the texture paths a confirmed canvas is
// enough, so this can be true while mpvOwnsAllSubtitles is still false because the subtitles are
// not ready.
bool SessionTextureCanvas::mpvAppliesSubtitleStyle(MpvVideoOutputPath path) {
    if (path == MpvVideoOutputPath::videoPlaneOsd || path == MpvVideoOutputPath::textureOsd)
        return true;
    return driver_->confirmed() && texturePath(path);
}

} // namespace kestro
