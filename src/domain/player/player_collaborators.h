#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#include "domain/engine/subtitle_decoder_knowledge.h"
#include "domain/player/player_ownership.h"
#include "domain/player/player_state.h"
#include "domain/remote_flags/engine_overrides.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "domain/subtitle/subtitle_style.h"
#include "domain/subtitle/texture_canvas.h"
#include "domain/subtitle/texture_subtitle_degrade.h"
#include "domain/subtitle/texture_subtitles.h"

namespace kestro {

class PlayerNotifier;
struct SubtitleFontSetup;
namespace velune {
class VideoController;
}

// The video verdicts' side of the session: picture checks, route judging, the decoder-error
// router and the file-end error handling. The session makes one at construction and calls it
// where those verdicts hook in; NeutralPlayerVerdicts stands in until that machinery exists.
class PlayerVerdicts {
public:
    virtual ~PlayerVerdicts() = default;
    // The loaded file is about to go (an open or a stop).
    virtual void fileLeaving() = 0;
    // Per-file verdict state back to its start, at an open's reset.
    virtual void resetForFile(qint64 epoch) = 0;
    // The route verdict for an open's path; none when unknown, so the load is judged.
    virtual std::optional<UnsupportedVideo> knownUnsupported(const QString& path) = 0;
    // After the open's tuning, just before the engine loads the file.
    virtual QCoro::Task<> beforeLoad(qint64 epoch, std::optional<PlayerLease> lease, QString path,
                                     QString url, bool isLive);
    // The open loaded its file, which is still the current one.
    virtual void opened(qint64) {}
    // The open was superseded after loading, or failed.
    virtual void openAbandoned(qint64) {}
    // A decoder verdict is being held for the current file.
    virtual bool holdingVerdict() const { return false; }
    // The session's texture video output, once made.
    virtual void videoOutputReady(velune::VideoController*) {}
    // A video output saw no picture come out of the current file.
    virtual void reportNoPicture(NoPictureOutput) {}
    // The position passed 2 s in a file opened with the decoding comparison armed.
    virtual void reportHwdecForAb(const QString&) {}
    // Every position report, and whether it was published.
    virtual void positionReported(bool published) = 0;
    // The video parameters of the current file carry a pixel format.
    virtual void framesArrived(qint64 epoch, bool firstInFile) = 0;
    // An engine error line that is not a screenshot failure.
    virtual void errorLine(const QString& line, qint64 epoch) = 0;
    // The current file ended with an error; true leaves it to a re-open.
    virtual bool handledElsewhere(qint64 epoch, int error) = 0;
    virtual void fileEnded(qint64 epoch, int error) = 0;
    virtual void dispose() = 0;
};

// Publishes engine error lines as they are and a file-end error once per file.
class NeutralPlayerVerdicts final : public PlayerVerdicts {
public:
    explicit NeutralPlayerVerdicts(PlayerNotifier& session) : session_(session) {}

    void fileLeaving() override {}
    void resetForFile(qint64) override {}
    std::optional<UnsupportedVideo> knownUnsupported(const QString&) override {
        return std::nullopt;
    }
    void positionReported(bool) override {}
    void framesArrived(qint64, bool) override {}
    void errorLine(const QString& line, qint64 epoch) override;
    bool handledElsewhere(qint64, int) override { return false; }
    void fileEnded(qint64 epoch, int error) override;
    void dispose() override {}

private:
    PlayerNotifier& session_;
};

// What the texture canvas wiring knows right now, for the statistics line and the end report.
struct TextureSubtitleFacts {
    // The canvas driver: T1 can run here, it is on, its canvas is confirmed, it stalled.
    bool capable = false;
    bool on = false;
    bool confirmed = false;
    bool stalled = false;
    std::optional<CanvasPixels> wanted;
    std::optional<CanvasPixels> rendered;
    // The degrader: its level and steps, frozen or given up, a step pending.
    SubtitleDegradeLevel level = SubtitleDegradeLevel::none;
    int steps = 0;
    bool frozen = false;
    bool pendingStep = false;
    // The monitor's last figures; none without a monitor.
    std::optional<RenderTiming> timing;
    std::optional<double> dropRate;
};

// The subtitle and texture wiring's side of the session: the texture canvas, text-overlay
// hand-over, subtitle effects and ownership answers. NeutralPlayerSubtitles answers as a
// session without the texture canvas does.
class PlayerSubtitles {
public:
    virtual ~PlayerSubtitles() = default;
    // The engine and its video output stand.
    virtual QCoro::Task<> engineStarted();
    // Whether the texture canvas is in use for text subtitles.
    virtual bool canvasOn() = 0;
    // The texture high-performance answer for the start-up line.
    virtual bool useHighPerfMode() = 0;
    // An open's subtitle-canvas steps, before it loads.
    virtual QCoro::Task<> beforeOpen(bool isLive) = 0;
    // The engine has no media loaded any more.
    virtual QCoro::Task<> mediaUnloaded() = 0;
    // A page took the player over.
    virtual QCoro::Task<> resetForPage() = 0;
    // An open's reset: a new file begins at the channel's start-file count.
    virtual void newFile(int startFileCount) = 0;
    virtual void subtitleLines(const QStringList& lines) = 0;
    // The fonts libass draws the texture subtitles with; null unless those exist and are
    // ready.
    virtual const SubtitleFontSetup* fontSetup() { return nullptr; }
    // The texture subtitles' size and margins for `style`; nothing without them.
    virtual QCoro::Task<> applyStyle(SubtitleStyle style);
    // The page's canvas, its measured subtitle layout and its picture geometry; nothing
    // without the texture canvas.
    virtual QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas);
    virtual QCoro::Task<> setLayout(std::optional<TextureSubtitleLayout> layout);
    virtual QCoro::Task<> applyGeometry(MpvVideoGeometry geometry);
    // The selected subtitle track changed: the texture subtitle monitor starts over.
    virtual void disturbMonitor() {}
    // The source video's published width or height changed.
    virtual void videoSizeChanged() {}
    virtual TextureSubtitleFacts textureFacts() { return {}; }
    virtual bool mpvOwnsAllSubtitles(MpvVideoOutputPath path) = 0;
    virtual bool mpvAppliesSubtitleStyle(MpvVideoOutputPath path) = 0;
    virtual void dispose() = 0;
};

class NeutralPlayerSubtitles final : public PlayerSubtitles {
public:
    bool canvasOn() override { return false; }
    bool useHighPerfMode() override { return false; }
    QCoro::Task<> beforeOpen(bool isLive) override;
    QCoro::Task<> mediaUnloaded() override;
    QCoro::Task<> resetForPage() override;
    void newFile(int) override {}
    void subtitleLines(const QStringList&) override {}
    bool mpvOwnsAllSubtitles(MpvVideoOutputPath path) override;
    bool mpvAppliesSubtitleStyle(MpvVideoOutputPath path) override;
    void dispose() override {}
};

} // namespace kestro
