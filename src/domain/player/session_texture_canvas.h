#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/player/text_subtitle_ownership.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "domain/subtitle/texture_canvas_driver.h"
#include "domain/subtitle/texture_subtitle_degrade.h"
#include "domain/subtitle/texture_subtitles.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class AppExitRequest;
class T1LifecycleObserver;
class TextureLibassSwitch;

namespace velune {
class VideoController;
}

// The playback session's side of T1: it owns the canvas driver and the texture subtitles,
// decides file by file whether the canvas is on, keeps text subtitles with mpv or the overlay,
// and tells the texture-libass switch when a T1 session is live. UI thread only.
class SessionTextureCanvas {
public:
    // What it needs of the session.
    struct Session {
        std::function<velune::VideoController*()> videoController;
        std::function<MpvVideoOutputPath()> outputPath;
        std::function<QCoro::Task<bool>(QString option, QString value)> mpvSet;
        // Through the engine channel: 0 when every write was taken, -1 without a native engine.
        std::function<QCoro::Task<int>(TextureSubtitles::Writes writes)> writeAll;
        std::function<QCoro::Task<std::optional<QMap<QString, QString>>>(QStringList names)>
            readProperties;
        // The engine's version text, empty until read.
        std::function<QString()> mpvVersion;
        std::function<bool()> textureCanvasState;
        std::function<void(bool on)> publishTextureCanvas;
        std::function<void()> emitCapabilityChange;
        std::function<bool()> mediaIsLive;
        // The visibility the page last asked for, when it asked.
        std::function<std::optional<bool>()> askedVisibility;
        std::function<SharedFuture<std::optional<SubtitleFontSetup>>()> fontSetup;
    };

    // None for the switch is the process's; none for exits is the app's exit request.
    SessionTextureCanvas(Session session, TextureLibassSwitch* libassSwitch = nullptr,
                         AppExitRequest* exits = nullptr, CancellableTimerStarter timers = {});
    ~SessionTextureCanvas();
    SessionTextureCanvas(const SessionTextureCanvas&) = delete;
    SessionTextureCanvas& operator=(const SessionTextureCanvas&) = delete;

    // The engine start-up on a texture output: the driver's capability, the texture subtitles,
    // the texture-size watch and the lifecycle observer; then the first decision.
    QCoro::Task<> start();
    QCoro::Task<> decideTextureCanvas();
    QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas);
    SharedFuture<void> syncT1Session(bool opening = false);
    // An open's steps before it loads: decide, settle, ready, live.
    QCoro::Task<> beforeOpen();
    // The file was stopped: the T1 session ends.
    QCoro::Task<> fileStopped();
    // A page took the player over: the canvas resets.
    QCoro::Task<> resetPage();
    void onT1Lifecycle(bool active);
    QCoro::Task<> onT1ExitRequested();
    void dispose();

    bool mpvOwnsAllSubtitles(MpvVideoOutputPath path) const;
    bool mpvAppliesSubtitleStyle(MpvVideoOutputPath path) const;
    bool canvasOn() const;

    TextureCanvasDriver& driver() { return *driver_; }
    TextureSubtitles* textureSubtitles() { return subtitles_.get(); }
    const TextSubtitleOwnership& ownership() const { return *ownership_; }
    bool appActive() const { return appActive_; }

private:
    TextureLibassSwitch& t1() const;
    void onConfirmedChanged(bool confirmed);
    void syncDegrader();
    double degradeScaleFor(CanvasPixels canvas) const;
    QCoro::Task<> prepareTextureSubtitles();
    QCoro::Task<> resizeTexture(std::optional<CanvasPixels> canvas);
    QCoro::Task<> restoreSubtitleVisibility();

    Session session_;
    TextureLibassSwitch* t1_;
    AppExitRequest* exits_;
    CancellableTimerStarter timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<TextureCanvasDriver> driver_;
    std::unique_ptr<TextureSubtitles> subtitles_;
    std::unique_ptr<TextSubtitleOwnership> ownership_;
    std::unique_ptr<T1LifecycleObserver> lifecycle_;
    TextureSubtitleDegrader degrader_;
    int degraderGeneration_ = -1;
    bool appActive_ = true;
    bool fileOpen_ = false;
    bool canvasDecided_ = false;
    QMetaObject::Connection textureSizeWatch_;
    QMetaObject::Connection switchWatch_;
};

} // namespace kestro
