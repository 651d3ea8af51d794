#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/subtitle/subtitle_fonts.h"
#include "domain/subtitle/subtitle_style.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// What the player page measures for the texture subtitles, in logical pixels.
struct TextureSubtitleLayout {
    bool bitmap = false;
    double canvasBottomGap = 0;
    double canvasHeight = 0;
    double frameBottomGap = 0;
    double frameHeight = 0;
    // The page asks for a free band at the bottom of the view.
    bool keepout = false;
    // The canvas spans the picture vertically and exceeds it on some side.
    bool onCanvas = false;
    bool pgs = false;
    bool operator==(const TextureSubtitleLayout&) const = default;
};

// The engine options that make libass draw text subtitles well on the T1 canvas: the app's
// fonts, the fixed look, and size, position and margins kept in step with the style, the page's
// layout and whether the canvas is active. Writes only what changed; an inactive canvas only
// takes back earlier writes. One per session; UI thread only.
class TextureSubtitles {
public:
    static constexpr const char* kLogTag = "TextureSubtitles";
    static constexpr std::chrono::milliseconds kReadyTimeout{2000};
    using Writes = std::vector<std::pair<QString, QString>>;

    struct Callbacks {
        std::function<SharedFuture<std::optional<SubtitleFontSetup>>()> fontSetup;
        // 0 when every write was taken, else the engine's error code.
        std::function<QCoro::Task<int>(Writes writes)> writeAll;
        // The properties as text (unreadable ones empty), or none when nothing could be read.
        std::function<QCoro::Task<std::optional<QMap<QString, QString>>>(QStringList names)>
            readProperties;
        std::function<bool()> needsTrackReselect;
        std::function<bool()> marginScalesWithSubScale;
        std::function<void()> onReady;
    };

    explicit TextureSubtitles(Callbacks callbacks, CancellableTimerStarter timers = {});

    // Runs once; later calls answer the same future.
    SharedFuture<void> prepare();
    // Waits at most 2 s for a started preparation; never fails on the limit.
    QCoro::Task<> awaitReady();
    QCoro::Task<> setCanvasActive(bool active);
    QCoro::Task<> setStyle(SubtitleStyle style);
    QCoro::Task<> setLayout(std::optional<TextureSubtitleLayout> layout);
    // The texture was resized: margins written as "yes" go out again.
    QCoro::Task<> canvasResized();

    bool ready() const { return state_->ready; }
    const std::optional<SubtitleFontSetup>& fontSetup() const { return state_->setup; }
    bool genericKeepout() const { return state_->genericKeepout; }
    bool fontsDirOption() const { return state_->fontsDirOption; }

private:
    struct State {
        Callbacks callbacks;
        CancellableTimerStarter timers;
        bool ready = false;
        std::optional<SubtitleFontSetup> setup;
        bool genericKeepout = false;
        // The engine knows "sub-fonts-dir" (mpv 0.35 does not: its fonts come via config-dir).
        bool fontsDirOption = false;
        bool canvasActive = false;
        std::optional<SharedFuture<void>> preparing;
        SubtitleStyle style;
        std::optional<TextureSubtitleLayout> layout;
        QMap<QString, QString> lastWritten;
    };

    static QCoro::Task<> runPrepare(std::shared_ptr<State> state);
    static QCoro::Task<> reselectTrack(std::shared_ptr<State> state);
    static QCoro::Task<> apply(std::shared_ptr<State> state);
    static Writes candidateWrites(const State& state);

    std::shared_ptr<State> state_;
};

} // namespace kestro
