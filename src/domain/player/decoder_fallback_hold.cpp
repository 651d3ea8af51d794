/*
 * Collects the engine's failed decoder attempts into a window, so that one failed attempt isn't
 * reported as an error while another decoder may still take over. A line enters through offer,
 * which opens, extends or settles the window; the window's timer leads to expire, which settles it
 * or arms another round. Both paths end in settle, which closes the window, reports the outcome
 * and then hands back the kept lines if the window failed or looped. After a looping outcome the
 * file is muted, and its further attempt lines are merely counted. The free functions classify
 * lines by their text and word the outcome for the log.
 */
#include "domain/player/decoder_fallback_hold.h"

#include <QRegularExpression>

#include "toolkit/clock.h"

namespace kestro {

namespace {

const QString kMidStreamLine = QStringLiteral("No decoding method left for this stream.");

std::chrono::microseconds fallbackClockNow() {
    return Clock::instance().monotonic();
}

} // namespace

bool isDecoderInitFailureLine(const QString& line) {
    return QStringView(line).trimmed().startsWith(
        QLatin1String("Failed to initialize a decoder for codec"));
}

bool isMidStreamVerdictLine(const QString& line) {
    return QStringView(line).trimmed() == kMidStreamLine;
}

bool isDecoderVerdictLine(const QString& line) {
    return isDecoderInitFailureLine(line) || isMidStreamVerdictLine(line);
}

bool isDecoderAttemptFailureLine(const QString& line) {
    static const QString attempts[] = {QStringLiteral("Could not set codec parameters."),
                                       QStringLiteral("Could not open codec."),
                                       QStringLiteral("Missing device context."),
                                       QStringLiteral("Failed to allocate hw frames."),
                                       QStringLiteral("Could not copy back hardware decoded frame.")};
    const QStringView trimmed = QStringView(line).trimmed();
    for (const QString& attempt : attempts) {
        if (trimmed == attempt)
            return true;
    }
    return false;
}

// A line ending in "codec 'HEVC'." gives "hevc". Empty quotes give an empty string, not nullopt,
// because the pattern accepts zero characters between them.
std::optional<QString> decoderVerdictCodec(const QString& line) {
    if (!isDecoderInitFailureLine(line))
        return std::nullopt;
    static const QRegularExpression codec(QStringLiteral("codec '([^']*)'"));
    const QRegularExpressionMatch match = codec.match(line.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).trimmed().toLower();
}

// Shared so that timer callbacks can watch it weakly, and so that its lines outlive the reset of
// window_ during settling. The settled flag keeps a late expiry from settling it twice.
struct DecoderFallbackHold::Window {
    qint64 file = 0;
    QStringList lines;
    int dropped = 0;
    bool settled = false;
    int rounds = 1;
    // When the last attempt line came: the window is quiet once a second passed since.
    std::chrono::microseconds lastHeard{0};
    std::shared_ptr<void> expiry;
};

DecoderFallbackHold::DecoderFallbackHold(Inputs inputs) : inputs_(std::move(inputs)) {
    inputs_.timers = orQtTimers(std::move(inputs_.timers));
}

DecoderFallbackHold::~DecoderFallbackHold() {
    dispose();
}

// Returns true for attempt lines alone. A verdict line settles the open window but still returns
// false, so the caller goes on to handle the verdict itself.
bool DecoderFallbackHold::offer(const QString& line, qint64 file) {
    if (disposed_)
        return false;
    if (isDecoderAttemptFailureLine(line)) {
        if (mutedFile_ && *mutedFile_ == file && inputs_.isCurrent(file)) {
            ++mutedCount_;
            return true;
        }
        // An attempt line from another file, or from one that is no longer current, lifts the mute
        // and starts the count again.
        mutedFile_.reset();
        mutedCount_ = 0;
        if (window_ && window_->file == file && inputs_.isCurrent(file)) {
            const std::shared_ptr<Window> window = window_;
            if (window->lines.size() < kKeptLines)
                window->lines << line;
            else
                ++window->dropped;
            window->lastHeard = fallbackClockNow();
            // Kept and dropped lines add up to all lines heard. The 33rd line makes 8 + 25 = 33,
            // which is above 32, so the window settles as looping without waiting for its timer.
            const qsizetype total = window->lines.size() + window->dropped;
            if (total > kLoopingTotal)
                settle(window, DecoderFallbackOutcome::looping,
                       QString::number(total) +
                           QStringLiteral(" attempt lines within one window, no verdict"));
            return true;
        }
        // The old window must be settled before open replaces window_, or its outcome would go
        // unreported.
        if (window_)
            settle(window_, DecoderFallbackOutcome::superseded, QStringLiteral("another file"));
        open(line, file);
        return true;
    }
    if (isDecoderVerdictLine(line) && window_) {
        if (window_->file == file && inputs_.isCurrent(file))
            settle(window_, DecoderFallbackOutcome::failed, QStringLiteral("mpv: ") + line);
        else
            settle(window_, DecoderFallbackOutcome::superseded, QStringLiteral("another file"));
    }
    return false;
}

void DecoderFallbackHold::open(const QString& line, qint64 file) {
    auto window = std::make_shared<Window>();
    window->file = file;
    window->lines << line;
    window->lastHeard = fallbackClockNow();
    // The window owns its timer handle, so a strong pointer in the callback would form a cycle and
    // keep the window alive.
    const std::weak_ptr<Window> weak = window;
    window->expiry = inputs_.timers(kWindow, [this, weak] {
        if (const std::shared_ptr<Window> expiring = weak.lock())
            expire(expiring);
    });
    window_ = std::move(window);
}

void DecoderFallbackHold::expire(const std::shared_ptr<Window>& window) {
    if (window->settled)
        return;
    // Checked before the quiet test: a file that was replaced also stops sending lines, and that
    // silence must not count as recovery.
    if (!inputs_.isCurrent(window->file)) {
        settle(window, DecoderFallbackOutcome::superseded, QStringLiteral("another file"));
        return;
    }
    // With the expiry at 5.0 s, a last line at 3.9 s leaves 1.1 s of silence and counts as
    // recovered; one at 4.2 s leaves 0.8 s and does not.
    if (fallbackClockNow() - window->lastHeard >= kQuiet) {
        settle(window, DecoderFallbackOutcome::recovered,
               QStringLiteral("no verdict from mpv within %1 ms").arg(kWindow.count()));
        return;
    }
    // Rounds start at 1, so the first two noisy expiries each arm a new timer and the third, after
    // about 15 s, settles as looping.
    if (window->rounds < kRounds) {
        ++window->rounds;
        const std::weak_ptr<Window> weak = window;
        window->expiry = inputs_.timers(kWindow, [this, weak] {
            if (const std::shared_ptr<Window> expiring = weak.lock())
                expire(expiring);
        });
        return;
    }
    settle(window, DecoderFallbackOutcome::looping,
           QStringLiteral("attempt lines for %1 windows without a %2 ms pause, no verdict")
               .arg(window->rounds)
               .arg(kQuiet.count()));
}

// Takes the pointer by value because offer passes window_ itself, which is reset below while the
// lines are still needed.
void DecoderFallbackHold::settle(std::shared_ptr<Window> window,
                                 DecoderFallbackOutcome outcome, const QString& reason) {
    if (window->settled)
        return;
    window->settled = true;
    window->expiry.reset();
    // Cleared before the callbacks run, so one that calls back into the hold finds no open window.
    if (window_ == window)
        window_.reset();
    if (outcome == DecoderFallbackOutcome::looping) {
        mutedFile_ = window->file;
        mutedCount_ = 0;
    }
    // The outcome is reported before the lines are released, so a receiver of the lines can rely
    // on the outcome being known.
    if (inputs_.outcome)
        inputs_.outcome(outcome, window->lines, window->dropped, reason);
    if ((outcome == DecoderFallbackOutcome::failed ||
         outcome == DecoderFallbackOutcome::looping) &&
        inputs_.released)
        inputs_.released(window->lines);
}

// Sets settled as well, so an expiry that already holds the window returns without reporting.
// Afterwards offer refuses every line.
void DecoderFallbackHold::dispose() {
    disposed_ = true;
    if (window_) {
        window_->settled = true;
        window_->expiry.reset();
        window_.reset();
    }
}

QString decoderFallbackLogText(DecoderFallbackOutcome outcome, const QStringList& lines,
                               int dropped, const QString& reason) {
    QString text = quotedLines(lines);
    // For 33 lines with 8 kept, this appends " (+25 more)".
    if (dropped > 0)
        text += QStringLiteral(" (+%1 more)").arg(dropped);
    switch (outcome) {
    case DecoderFallbackOutcome::recovered:
        return QStringLiteral("mpv's fallback took over (") + reason +
               QStringLiteral("): not a playback error: ") + text;
    case DecoderFallbackOutcome::failed:
        return QStringLiteral("no decoder (") + reason +
               QStringLiteral("): released with the verdict: ") + text;
    case DecoderFallbackOutcome::looping:
        return QStringLiteral("mpv keeps retrying the decoder (") + reason +
               QStringLiteral("): published as a failure: ") + text;
    // The superseded text leaves out the reason and is built after the switch.
    case DecoderFallbackOutcome::superseded:
        break;
    }
    return QStringLiteral("dropped ") + text + QStringLiteral(": its file is gone");
}

} // namespace kestro
