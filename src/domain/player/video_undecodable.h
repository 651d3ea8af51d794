#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/player/video_verdicts.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// What a held decoder verdict line came to.
struct VideoVerdictFate {
    enum class Kind { superseded, nothingPlays, recovered, publish, undecodable };

    Kind kind = Kind::publish;
    QString reason;
    bool concernsPicture = false;
    // nothingPlays and undecodable.
    std::optional<VideoUndecodable> verdict;
    // publish: the lines tell that nothing plays.
    bool nothingPlays = false;

    static VideoVerdictFate superseded();
    static VideoVerdictFate nothingPlaysWith(VideoUndecodable verdict, QString reason);
    static VideoVerdictFate recovered(QString reason);
    static VideoVerdictFate publish(QString reason, bool concernsPicture, bool nothingPlays);
    static VideoVerdictFate undecodable(VideoUndecodable verdict, QString reason);

    bool operator==(const VideoVerdictFate&) const = default;
    // "superseded", "nothing plays: VideoUndecodable(h264) (the file has no sound)",
    // "recovered (…)", "publish (…)", "undecodable: VideoUndecodable(hevc) (…)"
    QString toString() const;
};

struct SettledVerdict {
    VideoVerdictFate fate;
    QStringList lines;
    // The session's error serial when its lines arrived.
    qint64 errorMark = 0;
    // Explained by the undecodable notice: not published.
    bool covered = false;

    bool operator==(const SettledVerdict&) const = default;
    // The fate's text, then " — covered by the notice" when covered.
    QString toString() const;
};

struct VideoVerdictSettlement {
    qint64 file = 0;
    std::vector<SettledVerdict> verdicts;
    // The new verdict the settlement brings.
    std::optional<VideoUndecodable> undecodable;

    bool operator==(const VideoVerdictSettlement&) const = default;
};

// One group of held lines as the judgement sees it.
struct JudgedVerdictGroup {
    qint64 errorMark = 0;
    // Frames arrived since the group came.
    bool framesSince = false;
    // The lines that came with one decoder verdict line, that line last.
    QStringList lines;
};

// The engine facts a verdict is judged on: "track-list", "vid", "current-tracks/audio/id",
// "video-params/hw-pixelformat", "video-params/pixelformat".
QStringList videoVerdictFactKeys();

// One fate for the verdict line; facts are none when the engine did not answer.
VideoVerdictFate judgeVideoVerdict(bool framesSeen, const QSet<QString>& videoCodecs,
                                   bool framesSince, std::optional<qint64> videoTrackId,
                                   const QString& line,
                                   const std::optional<MpvPropertyTexts>& facts,
                                   const std::optional<VideoUndecodable>& standing);

// Each group judged by its last line; lines that the standing or new undecodable notice
// explains are covered.
VideoVerdictSettlement settleVideoVerdicts(qint64 file, bool framesSeen,
                                           const QSet<QString>& videoCodecs,
                                           const std::vector<JudgedVerdictGroup>& groups,
                                           std::optional<qint64> videoTrackId,
                                           const std::optional<MpvPropertyTexts>& facts,
                                           const std::optional<VideoUndecodable>& standing);

// The picture a verdict line names, without the engine's facts: a mid-stream line always
// names one; an init failure only a codec of the file, the standing verdict's or a known
// video codec.
std::optional<VideoUndecodable> pictureOfVerdict(const QString& line,
                                                 const QSet<QString>& videoCodecs,
                                                 const std::optional<VideoUndecodable>& standing);

// The 41 video codec names a verdict may name when the file's lists do not.
bool isKnownVideoCodecName(const QString& codec);

// Keeps decoder verdict lines for a short window (2 s after the last, 8 s at most), then
// reads the engine's facts once (twice when the first read gives nothing) and judges them.
class VideoVerdictHold {
public:
    static constexpr std::chrono::milliseconds kQuiet{2000};
    static constexpr std::chrono::milliseconds kWindow{8000};

    using ReadFacts =
        std::function<QCoro::Task<std::optional<MpvPropertyTexts>>(QStringList keys)>;

    struct Inputs {
        std::function<bool(qint64 file)> isCurrent;
        std::function<void(VideoVerdictSettlement settlement)> onVerdicts;
        std::function<void()> holdingChanged;
        ReadFacts readFacts;
        std::function<bool()> framesSeen;
        std::function<QSet<QString>()> videoCodecs;
        std::function<std::optional<qint64>()> videoTrackId;
        std::function<std::optional<VideoUndecodable>()> standing;
        CancellableTimerStarter timers;
    };

    explicit VideoVerdictHold(Inputs inputs);
    ~VideoVerdictHold();
    VideoVerdictHold(const VideoVerdictHold&) = delete;
    VideoVerdictHold& operator=(const VideoVerdictHold&) = delete;

    // True when it took the verdict line with the lines released before it.
    bool offer(const QString& line, const QStringList& releasedLines, qint64 file,
               qint64 errorSerial);
    bool holding() const;
    void framesArrived() { ++frames_; }
    // Publishes what is held for the file, with the reason.
    void release(qint64 file, const QString& reason, bool nothingPlays);
    void dispose();

private:
    struct Window;
    struct Life;

    void judge(std::shared_ptr<Window> window);
    static QCoro::Task<> judging(VideoVerdictHold* hold, std::shared_ptr<Life> life,
                                 std::shared_ptr<Window> window);
    void drop(std::shared_ptr<Window> window);
    void close(std::shared_ptr<Window> window);
    void notify();

    Inputs inputs_;
    std::shared_ptr<Window> open_;
    std::shared_ptr<Window> judged_;
    qint64 frames_ = 0;
    bool disposed_ = false;
    bool lastHolding_ = false;
    std::shared_ptr<Life> life_;
};

// Lets the video outputs wait, at most 12 s, until the verdict hold has settled before they
// try recoveries of their own.
class UndecodableVideoGate {
public:
    static constexpr std::chrono::milliseconds kLimit{12000};

    struct Inputs {
        std::function<qint64()> file;
        std::function<bool(qint64 file)> isCurrent;
        // Not disposed and the verdict hold is holding.
        std::function<bool()> judging;
        // Not disposed and videoUndecodable is set.
        std::function<bool()> confirmed;
        CancellableTimerStarter timers;
    };

    explicit UndecodableVideoGate(Inputs inputs);
    ~UndecodableVideoGate();
    UndecodableVideoGate(const UndecodableVideoGate&) = delete;
    UndecodableVideoGate& operator=(const UndecodableVideoGate&) = delete;

    qint64 file() const { return inputs_.file(); }
    bool judging() const { return inputs_.judging(); }
    bool confirmed() const { return inputs_.confirmed(); }

    QCoro::Task<UndecodableJudgement> judge(qint64 file, std::function<bool()> stillWanted);
    // Wakes a waiting judgement.
    void recheck();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    Inputs inputs_;
};

} // namespace kestro
