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
#include "velune_video/video_controller/video_controller.h"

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
    return text.mid(text.indexOf(u'.') + 1);
}

SharedFuture<void> completed() {
    SharedFuture<void>::Promise done;
    done.complete();
    return done.future();
}

// The switch answers its last write, which is none before its first one.
SharedFuture<void> orCompleted(SharedFuture<void> future) {
    return future.isValid() ? future : completed();
}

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
                session_.emitCapabilityChange();
            }},
        timers_);
}

SessionTextureCanvas::~SessionTextureCanvas() {
    dispose();
}

TextureLibassSwitch& SessionTextureCanvas::t1() const {
    return t1_ ? *t1_ : TextureLibassSwitch::instance();
}

QCoro::Task<> SessionTextureCanvas::start() {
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
                    const std::optional<int> minor = parseMpvMinor(session_.mpvVersion());
                    return !minor || *minor < 41;
                },
                [this] { return mpvMarginYScalesWithSubScale(session_.mpvVersion()); },
                [this, alive] {
                    if (alive.expired())
                        return;
                    session_.emitCapabilityChange();
                    (void)ownership_->sync();
                }},
            timers_);
        // The texture-size watch.
        if (velune::VideoController* controller = session_.videoController()) {
            textureSizeWatch_ = QObject::connect(
                controller, &velune::VideoController::rectChanged, controller, [this, controller] {
                    const std::optional<QRectF> rect = controller->rect();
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
    }
    QCoro::Task<> deciding = decideTextureCanvas();
    co_await std::move(deciding);
}

QCoro::Task<> SessionTextureCanvas::decideTextureCanvas() {
    const std::weak_ptr<bool> alive = alive_;
    if (driver_->capable()) {
        const SharedFuture<void> loading = t1().load();
        co_await loading;
        if (alive.expired())
            co_return;
        syncDegrader();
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
    if (on != session_.textureCanvasState())
        session_.publishTextureCanvas(on);
    QCoro::Task<> setting = driver_->setOn(on);
    (void)syncT1Session();
    co_await std::move(setting);
    if (on && !alive.expired())
        spawn(prepareTextureSubtitles(), QStringLiteral("TextureSubtitles.prepare"));
}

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
    const bool differs = canvas != driver_->wantedCanvas();
    const SharedFuture<void> handing = driver_->setCanvas(canvas);
    if (differs)
        (void)syncT1Session();
    co_await handing;
}

SharedFuture<void> SessionTextureCanvas::syncT1Session(bool opening) {
    if (opening)
        fileOpen_ = true;
    if (!driver_->capable())
        return completed();
    const bool live = appActive_ && driver_->on() && driver_->wantedCanvas() && fileOpen_;
    return orCompleted(t1().setSessionLive(live));
}

QCoro::Task<> SessionTextureCanvas::beforeOpen() {
    QCoro::Task<> deciding = decideTextureCanvas();
    co_await std::move(deciding);
    QCoro::Task<> settling = driver_->awaitSettled();
    co_await std::move(settling);
    if (subtitles_) {
        QCoro::Task<> readying = subtitles_->awaitReady();
        co_await std::move(readying);
    }
    const SharedFuture<void> syncing = syncT1Session(true);
    co_await syncing;
}

QCoro::Task<> SessionTextureCanvas::fileStopped() {
    fileOpen_ = false;
    const SharedFuture<void> syncing = syncT1Session();
    co_await syncing;
}

QCoro::Task<> SessionTextureCanvas::resetPage() {
    QCoro::Task<> resetting = driver_->resetPage();
    const SharedFuture<void> syncing = syncT1Session();
    co_await std::move(resetting);
    co_await syncing;
}

void SessionTextureCanvas::onT1Lifecycle(bool active) {
    if (active == appActive_)
        return;
    appActive_ = active;
    (void)syncT1Session();
}

QCoro::Task<> SessionTextureCanvas::onT1ExitRequested() {
    if (!driver_->capable())
        co_return;
    const SharedFuture<void> ending = orCompleted(t1().setSessionLive(false));
    QCoro::Task<bool> waiting = settlesWithin(kExitWait, timers_, ending);
    co_await std::move(waiting);
}

void SessionTextureCanvas::dispose() {
    if (!*alive_)
        return;
    *alive_ = false;
    alive_ = std::make_shared<bool>(false);
    QObject::disconnect(textureSizeWatch_);
    QObject::disconnect(switchWatch_);
    lifecycle_.reset();
    if (driver_->capable())
        (void)t1().setSessionLive(false);
}

void SessionTextureCanvas::onConfirmedChanged(bool confirmed) {
    if (subtitles_)
        spawn(subtitles_->setCanvasActive(confirmed), QStringLiteral("TextureSubtitles.active"));
    (void)ownership_->sync();
    session_.emitCapabilityChange();
    if (confirmed)
        t1().noteCanvasConfirmed();
}

void SessionTextureCanvas::syncDegrader() {
    const int generation = t1().userOnGeneration();
    if (generation == degraderGeneration_)
        return;
    degraderGeneration_ = generation;
    degrader_ = TextureSubtitleDegrader(t1().startLevel());
    if (degrader_.level() != SubtitleDegradeLevel::none)
        fileLog().info(kLibassTag, QStringLiteral("ladder starts at ") + toWire(degrader_.level()));
    (void)driver_->rescale();
}

double SessionTextureCanvas::degradeScaleFor(CanvasPixels) const {
    switch (degrader_.level()) {
    case SubtitleDegradeLevel::canvas075:
    case SubtitleDegradeLevel::sourceSize:
        return 0.75;
    case SubtitleDegradeLevel::none:
    case SubtitleDegradeLevel::tessel:
        return 1.0;
    }
    return 1.0;
}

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
    if (!visible)
        co_return;
    QCoro::Task<bool> writing = session_.mpvSet(
        QStringLiteral("sub-visibility"), *visible ? QStringLiteral("yes") : QStringLiteral("no"));
    co_await std::move(writing);
}

bool SessionTextureCanvas::mpvOwnsAllSubtitles(MpvVideoOutputPath path) const {
    return texturePath(path) && ownership_->applied();
}

bool SessionTextureCanvas::mpvAppliesSubtitleStyle(MpvVideoOutputPath path) const {
    if (path == MpvVideoOutputPath::videoPlaneOsd || path == MpvVideoOutputPath::textureOsd)
        return true;
    return driver_->confirmed() && texturePath(path);
}

bool SessionTextureCanvas::canvasOn() const {
    return driver_->on();
}

} // namespace kestro
