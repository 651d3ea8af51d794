#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "domain/live/failover/line_health_registry.h"
#include "domain/live/failover/line_picker.h"
#include "domain/live/failover/live_qoe_window.h"

namespace kestro {

enum class AttemptPhase { awaitingOpen, connecting, playing, stalled, halted };
// What the page reports of the player: playing, buffering, neither.
enum class PlaybackLevel { moving, stalled, halted };
enum class LiveFailSignal { connectTimeout, hang, halted, error, eof, poor };
enum class SwitchReason { unreachable, dropped, stalling, undecodable, backToBetter };
QString toString(AttemptPhase phase);
QString toString(LiveFailSignal signal);
QString toString(SwitchReason reason);

// One open of a line; ids count 1, 2, 3 … per controller.
struct LiveAttempt {
    int id = 0;
    int lineIndex = 0;
    QString url;
    bool reopen = false;

    bool operator==(const LiveAttempt&) const = default;
    // "LiveAttempt(#3, line 2)", "LiveAttempt(#4, line 2, reopen)".
    QString toString() const;
};

// The decisions the controller returns; the caller carries them out in order.
// Make attempt.lineIndex the current line, tell the user why, open the attempt now.
struct SwitchLine {
    LiveAttempt attempt;
    SwitchReason reason = SwitchReason::unreachable;
    int fromLine = 0;
    bool operator==(const SwitchLine&) const = default;
};
// Open the attempt after the delay, showing a reconnecting wait.
struct ReopenSameLine {
    LiveAttempt attempt;
    LiveDuration delay{0};
    int n = 1;
    bool operator==(const ReopenSameLine&) const = default;
};
// Open the attempt after the delay; deadRound 0 means the finished round had played.
struct RetryAfterBackoff {
    LiveAttempt attempt;
    LiveDuration delay{0};
    int deadRound = 0;
    bool operator==(const RetryAfterBackoff&) const = default;
};
struct GiveUp {
    bool operator==(const GiveUp&) const = default;
};
// Auto-switch is off and the line failed: stop and show the idle state.
struct StreamEndedIdle {
    bool operator==(const StreamEndedIdle&) const = default;
};
struct FirstFrame {
    bool manualLine = false;
    bool operator==(const FirstFrame&) const = default;
};
// Remember url for the channel, as manual when manualLine.
struct LineStable {
    QString url;
    bool manualLine = false;
    bool operator==(const LineStable&) const = default;
};
struct StayOnLine {
    bool announce = false;
    bool operator==(const StayOnLine&) const = default;
};
using LiveEvent = std::variant<SwitchLine, ReopenSameLine, RetryAfterBackoff, GiveUp,
                               StreamEndedIdle, FirstFrame, LineStable, StayOnLine>;
using LiveDecisions = std::vector<LiveEvent>;
// "SwitchLine(1→LiveAttempt(#2, line 2), unreachable)" and the like.
QString toString(const LiveEvent& event);

struct LiveCoolingEntry {
    int lineIndex = 0;
    PenaltyKind kind = PenaltyKind::poor;
    LiveDuration remaining{0};
    bool operator==(const LiveCoolingEntry&) const = default;
};

// What the statistics rows show; the idle snapshot when nothing is tuned.
struct LiveHudSnapshot {
    std::optional<int> lineIndex;
    int lineCount = 0;
    std::optional<QString> host;
    QoeSample sample;
    LiveDuration window{0};
    int autoSwitchSeconds = 0;
    bool manual = false;
    std::optional<int> reopenCount; // only while a reopen has shown no first frame
    int maxReopens = 0;
    std::vector<LiveCoolingEntry> cooling;
    std::optional<AttemptPhase> phase;
    bool operator==(const LiveHudSnapshot&) const = default;
};

// Judges the line being played and decides when to reopen it, switch to another line of the
// channel, wait and start a new round, give up, or stay on a poor line. Pure decision code: the
// page feeds it every player event and a 1 s tick and does all the waiting. Every judgement is
// one line to the log sink, which holds no line URL.
class LiveFailoverController {
public:
    using LogSink = std::function<void(const QString&)>;

    LiveFailoverController(LineHealthRegistry::ClockFunction clock, LineHealthRegistry& registry,
                           LogSink log);

    LiveAttempt beginTune(int autoSwitchSeconds, const QString& channelName, int lineIndex,
                          bool manual, const std::optional<QString>& rememberedUrl,
                          const QStringList& lines, std::optional<LinePickVia> via);
    // Only on true does the caller open the attempt.
    bool attemptOpening(int attemptId);
    LiveDecisions onLevel(PlaybackLevel level);
    LiveDecisions onTick(PlaybackLevel level, double bufferingPercent);
    LiveDecisions onPlayerError(const QString& text);
    LiveDecisions onEndOfStream();
    LiveDecisions onVideoUndecodable(const QString& verdictText);
    // True when this cleared an undecodable mark.
    bool onVideoDecodes();
    void onBackgrounded();
    LiveDecisions onResumed();
    void onLinesChanged(const QStringList& lines, int currentIndex);
    void setAutoSwitchSeconds(int seconds);
    void endTune(const QString& reason = QStringLiteral("left"));

    LiveHudSnapshot hud();
    // The attempt being judged; none while nothing is tuned.
    std::optional<LiveAttempt> currentAttempt() const {
        return attempt_ ? std::optional(attempt_->attempt) : std::nullopt;
    }
    bool isJudging() const;
    bool takesVideoVerdict() const;
    std::optional<PenaltyView> penaltyFor(const QString& url) { return registry_.viewOf(url); }

private:
    struct LineState {
        bool hasPlayed = false;
        int reopens = 0;
        LiveDuration played{0};
        bool stable = false;
        LiveQoeWindow window;
        std::optional<double> lastRatio;
    };
    struct AttemptState {
        LiveAttempt attempt;
        AttemptPhase phase = AttemptPhase::awaitingOpen;
        LiveDuration connectStart{0};
        bool firstFrameSeen = false;
        LiveDuration lastProgress{0};
        std::optional<double> bufferingMark;
        std::optional<LiveDuration> errorAt;
        std::optional<LiveDuration> haltedAt;
        std::optional<LiveDuration> playClockStart;
        std::optional<LiveDuration> degradedSince;
    };

    LiveDuration now() const { return clock_(); }
    bool passesGuard(bool needsForeground) const;
    bool isManualLine(const QString& url) const { return manual_ && url == manualUrl_; }
    LineState& currentLine() { return lineStates_[attempt_->attempt.url]; }
    QString currentLineText() const;
    QString lineText(int index) const;
    void log(const QString& line) const;
    // An engine text for the log: no line URL, path, credential or secret in it.
    QString scrubbed(const QString& text) const;

    LiveAttempt createAttempt(int lineIndex, bool reopen,
                              const std::optional<QString>& url = std::nullopt);
    void observe();
    void stopObserving(LiveDuration at);
    void leaveLine();
    void transition(PlaybackLevel level, LiveDecisions& out);
    void evaluate(LiveDecisions& out);
    std::optional<LiveFailSignal> detect();
    LiveDecisions fail(LiveFailSignal signal);
    LiveEvent backoff(const LinePick& start, int deadRound);
    LiveEvent poorQuality(const QoeSample& sample);
    void firstFrame(LiveDecisions& out);
    void checkStable(LiveDecisions& out);
    void checkProbe(LiveDecisions& out);
    std::optional<LiveEvent> failProbe(SwitchReason reason);
    void commitPending();
    void discardPending(const QString& reason);
    std::vector<LiveCoolingEntry> coolingEntries();
    std::optional<int> indexOf(const QString& url) const;

    LineHealthRegistry::ClockFunction clock_;
    LineHealthRegistry& registry_;
    LogSink log_;
    const LiveFailoverPolicy& policy_;

    bool active_ = false;
    bool stopped_ = false;
    QString channelName_;
    QStringList lines_;
    int autoSwitch_ = 0;
    bool manual_ = false;
    QString manualUrl_;
    std::optional<QString> preferredUrl_;
    QSet<QString> tried_;
    bool roundPlayed_ = false;
    int deadRounds_ = 0;
    int backoffCount_ = 0;
    std::optional<LiveDuration> blindSince_;
    int roundStartAttemptId_ = 0;
    std::optional<LiveDuration> roundConnectStart_;
    LiveDuration lastRoundDuration_{0};
    // Kinds of failed lines, given to the registry only once some line shows a picture: a round
    // in which nothing plays points at the viewer's network rather than at the lines.
    std::vector<std::pair<QString, PenaltyKind>> pending_;
    bool stayAnnounced_ = false;
    bool stallSwitchingOff_ = false;
    bool settledOnSound_ = false;
    std::optional<QString> probeUrl_;
    std::optional<QString> probeFromUrl_;
    int probeFailures_ = 0;
    std::optional<LiveDuration> nextProbeAt_;
    bool deferredEof_ = false;
    bool backgrounded_ = false;
    std::optional<LiveDuration> resumedAt_;
    QHash<QString, LineState> lineStates_;
    std::optional<AttemptState> attempt_;
    int nextAttemptId_ = 0;
};

} // namespace kestro
