#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/player/video_verdicts.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// The classes of libmpv's decoder error lines, on the trimmed line.
// "Failed to initialize a decoder for codec …"
bool isDecoderInitFailureLine(const QString& line);
// An init failure, or "No decoding method left for this stream."
bool isDecoderVerdictLine(const QString& line);
// "No decoding method left for this stream.": the decoder failed after frames were decoded.
bool isMidStreamVerdictLine(const QString& line);
// One decoder attempt failed; the engine may still fall back to another decoder.
bool isDecoderAttemptFailureLine(const QString& line);
// The codec an init failure names ("codec 'hevc'"), trimmed and lower case.
std::optional<QString> decoderVerdictCodec(const QString& line);

// Absorbs decoder attempt failures while libmpv's own fall-back may still succeed. A window
// opens with a file's first attempt line and settles once: recovered when a second passed
// without a new line at its 5 s expiry, failed when a decoder verdict follows, looping after
// three windows without such a pause or more than 32 lines, superseded when the file changed.
// Only the first 8 lines are kept; the rest are counted, so a burst costs O(1) per line.
class DecoderFallbackHold {
public:
    static constexpr std::chrono::milliseconds kWindow{5000};
    static constexpr std::chrono::milliseconds kQuiet{1000};
    static constexpr int kKeptLines = 8;
    static constexpr int kLoopingTotal = 32;
    static constexpr int kRounds = 3;

    struct Inputs {
        std::function<bool(qint64 file)> isCurrent;
        // Once per window: its outcome, the kept lines, how many more came, and why.
        std::function<void(DecoderFallbackOutcome outcome, const QStringList& lines, int dropped,
                           const QString& reason)>
            outcome;
        // The kept lines of a failed or looping window.
        std::function<void(const QStringList& lines)> released;
        CancellableTimerStarter timers;
    };

    explicit DecoderFallbackHold(Inputs inputs);
    ~DecoderFallbackHold();
    DecoderFallbackHold(const DecoderFallbackHold&) = delete;
    DecoderFallbackHold& operator=(const DecoderFallbackHold&) = delete;

    // True when the hold consumed the line.
    bool offer(const QString& line, qint64 file);
    // Closes the open window without settling it.
    void dispose();

    bool hasWindow() const { return window_ != nullptr; }
    // Attempt lines swallowed for the file judged looping.
    int mutedCount() const { return mutedCount_; }

private:
    struct Window;

    void open(const QString& line, qint64 file);
    void expire(const std::shared_ptr<Window>& window);
    void settle(std::shared_ptr<Window> window, DecoderFallbackOutcome outcome,
                const QString& reason);

    Inputs inputs_;
    std::shared_ptr<Window> window_;
    std::optional<qint64> mutedFile_;
    int mutedCount_ = 0;
    bool disposed_ = false;
};

// The outcome log line's text: "mpv's fallback took over (…): not a playback error: …".
QString decoderFallbackLogText(DecoderFallbackOutcome outcome, const QStringList& lines,
                               int dropped, const QString& reason);

} // namespace kestro
