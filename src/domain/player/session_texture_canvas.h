#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/player/player_collaborators.h"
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
// decides file by file whether the canvas is on, keeps text subtitles with mpv or the overlay, tells the texture-libass switch when a T1 session is live, and walks the degrade ladder with
// its monitor. UI thread only.
class SessionTextureCanvas final : public PlayerSubtitles {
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
        // The texture subtitles became ready: the selected track's font goes out.
        std::function<void()> applySubtitleTrackFont;
        // The source video's size as the session last published it.
        std::function<DegradeSourceSize::Size()> videoSize;
        // The ladder gave up over the render budget: the text track goes to the overlay.
        std::function<void()> renderBudgetGaveUp;
        // The monitor's clock; empty is its own stopwatch.
        std::function<std::chrono::microseconds()> monitorClock;
    };

    // None for the switch is the process's; none for exits is the app's exit request.
    SessionTextureCanvas(Session session, TextureLibassSwitch* libassSwitch = nullptr,
                         AppExitRequest* exits = nullptr, CancellableTimerStarter timers = {});
    ~SessionTextureCanvas() override;
    SessionTextureCanvas(const SessionTextureCanvas&) = delete;
    SessionTextureCanvas& operator=(const SessionTextureCanvas&) = delete;

    // The engine start-up on a texture output: the driver's capability, the texture subtitles,
    // the texture-size watch, the lifecycle observer and the monitor; then the first decision.
    QCoro::Task<> engineStarted() override;
    QCoro::Task<> decideTextureCanvas();
    QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas) override;
    SharedFuture<void> syncT1Session(bool opening = false);
    // An open's steps before it loads: the ladder's new file, decide, settle, ready, live.
    QCoro::Task<> beforeOpen(bool isLive) override;
    // The file was stopped: the T1 session ends.
    QCoro::Task<> mediaUnloaded() override;
    // A page took the player over: the canvas resets.
    QCoro::Task<> resetForPage() override;
    void onT1Lifecycle(bool active);
    QCoro::Task<> onT1ExitRequested();
    void onDegradeDecision(const DegradeDecision& decision);
    void dispose() override;

    bool canvasOn() override { return driver_->on(); }
    bool useHighPerfMode() override { return false; }
    void newFile(int) override {}
    void subtitleLines(const QStringList&) override {}
    const SubtitleFontSetup* fontSetup() override;
    QCoro::Task<> applyStyle(SubtitleStyle style) override;
    QCoro::Task<> setLayout(std::optional<TextureSubtitleLayout> layout) override;
    QCoro::Task<> applyGeometry(MpvVideoGeometry geometry) override;
    void disturbMonitor() override;
    void videoSizeChanged() override;
    TextureSubtitleFacts textureFacts() override;
    bool mpvOwnsAllSubtitles(MpvVideoOutputPath path) override;
    bool mpvAppliesSubtitleStyle(MpvVideoOutputPath path) override;

    TextureCanvasDriver& driver() { return *driver_; }
    TextureSubtitles* textureSubtitles() { return subtitles_.get(); }
    const TextSubtitleOwnership& ownership() const { return *ownership_; }
    bool appActive() const { return appActive_; }
    const TextureSubtitleDegrader& degrader() const { return degrader_; }
    TextureSubtitleMonitor* monitor() { return monitor_.get(); }

private:
    TextureLibassSwitch& t1() const;
    void onConfirmedChanged(bool confirmed);
    void syncDegrader();
    double degradeScaleFor(CanvasPixels canvas) const;
    std::optional<double> sourceScaleFor(CanvasPixels canvas) const;
    bool sourceLevelAvailable() const;
    bool t1Watching() const;
    QCoro::Task<std::optional<RenderTiming>> readRenderTiming();
    void rescaleTexture();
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
    std::unique_ptr<TextureSubtitleMonitor> monitor_;
    std::unique_ptr<DegradeSourceSize> degradeSource_;
    int degraderGeneration_ = -1;
    bool appActive_ = true;
    bool fileOpen_ = false;
    bool canvasDecided_ = false;
    QMetaObject::Connection textureSizeWatch_;
    QMetaObject::Connection switchWatch_;
};

} // namespace kestro
