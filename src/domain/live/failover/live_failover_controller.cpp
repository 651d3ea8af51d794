/*
 * Judges the current line of a live channel from player levels, ticks, errors and end of stream,
 * and answers with decisions for the caller to carry out. beginTune creates an attempt, and its
 * events count only after attemptOpening confirms its id. From then on transition moves the phase,
 * detect looks for a failure, and fail or poorQuality chooses what follows and creates the next
 * attempt at once. Penalties for hard failures wait in pending_ until another line shows a
 * picture, and are dropped if the round ends without one. Line states last for one tune; the
 * registry's entries carry over.
 */
#include "domain/live/failover/live_failover_controller.h"

#include <QUrl>
#include <algorithm>

#include "core/logging/log_redaction.h"
#include "domain/live/failover/line_failover_log.h"
#include "toolkit/overloaded.h"

namespace kestro {

namespace Log = LineFailoverLog;

QString toString(AttemptPhase phase) {
    switch (phase) {
    case AttemptPhase::awaitingOpen:
        return QStringLiteral("awaitingOpen");
    case AttemptPhase::connecting:
        return QStringLiteral("connecting");
    case AttemptPhase::playing:
        return QStringLiteral("playing");
    case AttemptPhase::stalled:
        return QStringLiteral("stalled");
    case AttemptPhase::halted:
        return QStringLiteral("halted");
    }
    return {};
}

QString toString(LiveFailSignal signal) {
    switch (signal) {
    case LiveFailSignal::connectTimeout:
        return QStringLiteral("connectTimeout");
    case LiveFailSignal::hang:
        return QStringLiteral("hang");
    case LiveFailSignal::halted:
        return QStringLiteral("halted");
    case LiveFailSignal::error:
        return QStringLiteral("error");
    case LiveFailSignal::eof:
        return QStringLiteral("eof");
    case LiveFailSignal::poor:
        return QStringLiteral("poor");
    }
    return {};
}

QString toString(SwitchReason reason) {
    switch (reason) {
    case SwitchReason::unreachable:
        return QStringLiteral("unreachable");
    case SwitchReason::dropped:
        return QStringLiteral("dropped");
    case SwitchReason::stalling:
        return QStringLiteral("stalling");
    case SwitchReason::undecodable:
        return QStringLiteral("undecodable");
    case SwitchReason::backToBetter:
        return QStringLiteral("backToBetter");
    }
    return {};
}

QString LiveAttempt::toString() const {
    return QStringLiteral("LiveAttempt(#%1, line %2%3)")
        .arg(id)
        .arg(lineIndex + 1)
        .arg(reopen ? QStringLiteral(", reopen") : QString());
}

QString toString(const LiveEvent& event) {
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return std::visit(
        Overloaded{
            [](const SwitchLine& e) {
                return QStringLiteral("SwitchLine(%1→%2, %3)")
                    .arg(QString::number(e.fromLine + 1), e.attempt.toString(), toString(e.reason));
            },
            [](const ReopenSameLine& e) {
                // The division turns the duration's microseconds into milliseconds: a count of
                // 1500000 prints as 1500ms.
                return QStringLiteral("ReopenSameLine(%1, delay: %2ms, n: %3)")
                    .arg(e.attempt.toString(), QString::number(e.delay.count() / 1000),
                         QString::number(e.n));
            },
            [](const RetryAfterBackoff& e) {
                // The cast drops fractions, so a delay of 2.5 s prints as 2s.
                return QStringLiteral("RetryAfterBackoff(%1, delay: %2s, deadRound: %3)")
                    .arg(e.attempt.toString(),
                         QString::number(
                             std::chrono::duration_cast<std::chrono::seconds>(e.delay).count()),
                         QString::number(e.deadRound));
            },
            [](const GiveUp&) { return QStringLiteral("GiveUp()"); },
            [](const StreamEndedIdle&) { return QStringLiteral("StreamEndedIdle()"); },
            [&](const FirstFrame& e) {
                return QStringLiteral("FirstFrame(manualLine: %1)").arg(flag(e.manualLine));
            },
            [&](const LineStable& e) {
                return QStringLiteral("LineStable(manualLine: %1)").arg(flag(e.manualLine));
            },
            [&](const StayOnLine& e) {
                return QStringLiteral("StayOnLine(announce: %1)").arg(flag(e.announce));
            },
        },
        event);
}

LiveFailoverController::LiveFailoverController(LineHealthRegistry::ClockFunction clock,
                                               LineHealthRegistry& registry, LogSink log)
    : clock_(std::move(clock)), registry_(registry), log_(std::move(log)),
      policy_(registry.policy()) {}

// --- Tuning ---------------------------------------------------------------------------------

LiveAttempt LiveFailoverController::beginTune(int autoSwitchSeconds, const QString& channelName,
                                              int lineIndex, bool manual,
                                              const std::optional<QString>& rememberedUrl,
                                              const QStringList& lines,
                                              std::optional<LinePickVia> via) {
    // Runs before the channel name and the list are replaced, because the log entry names the old
    // channel and looks up each URL's index in the old list.
    discardPending(QStringLiteral("retune"));
    channelName_ = channelName;
    lines_ = lines;
    autoSwitch_ = autoSwitchSeconds;
    tried_.clear();
    roundPlayed_ = false;
    deadRounds_ = 0;
    backoffCount_ = 0;
    blindSince_.reset();
    roundConnectStart_.reset();
    lastRoundDuration_ = LiveDuration::zero();
    stayAnnounced_ = stallSwitchingOff_ = settledOnSound_ = false;
    probeUrl_.reset();
    probeFromUrl_.reset();
    probeFailures_ = 0;
    nextProbeAt_.reset();
    stopped_ = false;
    deferredEof_ = false;
    lineStates_.clear();
    attempt_.reset();
    active_ = true;
    // Forces the index into the list: with 3 lines, 7 becomes 2 and -1 becomes 0. An empty list
    // also gives 0, and createAttempt then uses an empty URL.
    const int index =
        lines.isEmpty() || lineIndex < 0 ? 0 : std::min(lineIndex, int(lines.size()) - 1);
    // The hand-picked line is kept as a URL, so a later reordering of the list does not shift the
    // choice to another line.
    manual_ = manual && !lines.isEmpty();
    manualUrl_ = manual_ ? lines[index] : QString();
    preferredUrl_ = rememberedUrl;
    const LiveAttempt attempt = createAttempt(index, false);
    // Marks the attempt that opens the round, so that attemptOpening starts the round's clock for
    // it and not for later switches in the same round.
    roundStartAttemptId_ = attempt.id;
    const QString start = manual_ ? QStringLiteral("manual")
                          : via   ? toString(*via)
                                  : QStringLiteral("caller");
    log(Log::tune(channelName_, currentLineText(), lineHostForLog(attempt.url), manual_, start,
                  autoSwitch_));
    return attempt;
}

// Accepts the current attempt once; a late call for an attempt already replaced returns false and
// changes nothing. The connect clock starts here and not in createAttempt, so the delay before a
// reopen or a backoff retry is not charged to the line.
bool LiveFailoverController::attemptOpening(int attemptId) {
    if (!active_ || !attempt_ || attempt_->attempt.id != attemptId ||
        attempt_->phase != AttemptPhase::awaitingOpen)
        return false;
    AttemptState& a = *attempt_;
    const LiveDuration t = now();
    a.phase = AttemptPhase::connecting;
    a.connectStart = a.lastProgress = t;
    a.bufferingMark.reset();
    a.errorAt.reset();
    a.haltedAt.reset();
    a.playClockStart.reset();
    a.degradedSince.reset();
    if (a.attempt.id == roundStartAttemptId_)
        roundConnectStart_ = t;
    return true;
}

// Pending failures are dropped without a penalty, since no other line has shown that the fault was
// theirs. A second call does nothing.
void LiveFailoverController::endTune(const QString& reason) {
    if (!active_)
        return;
    discardPending(reason);
    log(Log::end(channelName_, reason));
    active_ = false;
    attempt_.reset();
    lineStates_.clear();
    tried_.clear();
}

// The attempt keeps its URL and only its index follows the new list. Line states are keyed by URL,
// so a line that moved keeps its play time, reopens and ratio.
void LiveFailoverController::onLinesChanged(const QStringList& lines, int currentIndex) {
    if (!active_)
        return;
    lines_ = lines;
    std::optional<QString> current;
    if (attempt_) {
        attempt_->attempt.lineIndex =
            lines.isEmpty() || currentIndex < 0 ? 0 : std::min(currentIndex, int(lines.size()) - 1);
        current = currentLineText();
    }
    log(Log::linesChanged(channelName_, int(lines.size()), current));
}

// Takes effect at the next judgement and applies to time already passed: after 8 s of stalling,
// lowering 20 to 5 makes the next tick report a hang.
void LiveFailoverController::setAutoSwitchSeconds(int seconds) {
    if (seconds == autoSwitch_)
        return;
    autoSwitch_ = seconds;
    if (active_)
        log(Log::config(channelName_, seconds));
}

// --- Player events --------------------------------------------------------------------------

bool LiveFailoverController::passesGuard(bool needsForeground) const {
    // Events are ignored while an attempt awaits its open, as they can still stem from the stream
    // before it. Once stopped_ is set by an idle end or by giving up, they stay ignored until the
    // next beginTune.
    return active_ && !stopped_ && attempt_ && attempt_->phase != AttemptPhase::awaitingOpen &&
           !(needsForeground && backgrounded_);
}

LiveDecisions LiveFailoverController::onLevel(PlaybackLevel level) {
    if (!passesGuard(true))
        return {};
    // The level is applied before judging, so that a line that has just started moving again is
    // not failed for the stall it has left.
    LiveDecisions out;
    transition(level, out);
    evaluate(out);
    return out;
}

LiveDecisions LiveFailoverController::onTick(PlaybackLevel level, double bufferingPercent) {
    if (!passesGuard(true))
        return {};
    LiveDecisions out;
    transition(level, out);
    AttemptState& a = *attempt_;
    if (a.phase == AttemptPhase::stalled) {
        // The first reading of a stall sets the mark, and a rise by a whole step counts as
        // progress and restarts the hang clock. With a step of 5 and a mark of 10, a reading of 13
        // changes nothing and 15 counts. A fall to 2 lowers the mark, so that refilling to 7
        // counts as well.
        if (!a.bufferingMark) {
            a.bufferingMark = bufferingPercent;
        } else if (bufferingPercent >= *a.bufferingMark + policy_.bufferingProgressStep) {
            a.lastProgress = now();
            a.bufferingMark = bufferingPercent;
        } else if (bufferingPercent < *a.bufferingMark) {
            a.bufferingMark = bufferingPercent;
        }
    }
    evaluate(out);
    return out;
}

LiveDecisions LiveFailoverController::onPlayerError(const QString& text) {
    if (!passesGuard(true))
        return {};
    AttemptState& a = *attempt_;
    log(Log::error(channelName_, currentLineText(), toString(a.phase), scrubbed(text)));
    // An error alone fails nothing: it starts a grace period that detect checks, and a later error
    // restarts it. While playing it is only logged, since the picture still moves.
    if (a.phase == AttemptPhase::connecting || a.phase == AttemptPhase::stalled ||
        a.phase == AttemptPhase::halted)
        a.errorAt = now();
    LiveDecisions out;
    evaluate(out);
    return out;
}

LiveDecisions LiveFailoverController::onEndOfStream() {
    if (!passesGuard(false))
        return {};
    // In the background the end is noted once and judged by onResumed, so no switch happens while
    // the app is away.
    if (backgrounded_) {
        if (!deferredEof_) {
            deferredEof_ = true;
            log(Log::deferredEof(channelName_, currentLineText()));
        }
        return {};
    }
    return fail(LiveFailSignal::eof);
}

void LiveFailoverController::onBackgrounded() {
    if (backgrounded_)
        return;
    backgrounded_ = true;
    if (active_ && attempt_) {
        // Closes the play clock, so that background time does not count towards stability.
        // onResumed opens it again.
        stopObserving(now());
        log(Log::background(channelName_, currentLineText()));
    }
}

LiveDecisions LiveFailoverController::onResumed() {
    if (!backgrounded_)
        return {};
    backgrounded_ = false;
    // Taken and cleared before the early returns, so that an end noted for a stopped or ended tune
    // cannot reach a later one.
    const bool deferred = std::exchange(deferredEof_, false);
    const LiveDuration t = now();
    // Recorded even without an active tune, because takesVideoVerdict measures its settling time
    // from here.
    resumedAt_ = t;
    if (!active_ || stopped_)
        return {};
    // Time in the background does not count against the lines.
    if (blindSince_)
        blindSince_ = t;
    if (roundConnectStart_)
        roundConnectStart_ = t;
    if (!attempt_ || attempt_->phase == AttemptPhase::awaitingOpen)
        return {};
    AttemptState& a = *attempt_;
    a.connectStart = a.lastProgress = t;
    a.bufferingMark.reset();
    a.errorAt.reset();
    // Only clocks that are already running move to now; an unset one must stay unset, because its
    // presence tells the phase logic that trouble has begun. A line halted before the app went
    // away thus gets the full haltGrace again.
    if (a.haltedAt)
        a.haltedAt = t;
    if (a.degradedSince)
        a.degradedSince = t;
    LineState& line = currentLine();
    // Reset before observe, so that measuring starts from the resume. An ongoing stall has to be
    // entered again below, as the emptied window no longer knows of it. A halted line is not
    // observed until it moves or stalls.
    line.window.reset();
    if (a.phase == AttemptPhase::playing || a.phase == AttemptPhase::stalled) {
        observe();
        if (a.phase == AttemptPhase::stalled)
            line.window.startStall(t);
    }
    log(Log::foreground(channelName_, currentLineText(), deferred));
    if (deferred)
        return fail(LiveFailSignal::eof);
    return {};
}

// --- Judging --------------------------------------------------------------------------------

void LiveFailoverController::observe() {
    AttemptState& a = *attempt_;
    const LiveDuration t = now();
    // A clock that already runs keeps its start; overwriting it would lose the play time since
    // then.
    if (!a.playClockStart)
        a.playClockStart = t;
    currentLine().window.startObserving(t);
}

void LiveFailoverController::stopObserving(LiveDuration at) {
    AttemptState& a = *attempt_;
    LineState& line = currentLine();
    if (a.playClockStart) {
        // The given time can lie before the clock's start: poorQuality restarts the clock in the
        // middle of a stall, while fail stops at the stall's beginning. Nothing is added then, so
        // play time does not shrink.
        if (at > *a.playClockStart)
            line.played += at - *a.playClockStart;
        a.playClockStart.reset();
    }
    line.window.stopObserving(at);
}

// For leaving a line that has not failed hard. It must run before createAttempt, while the attempt
// still names the old line. Play time and stability start over on the next visit, but hasPlayed,
// reopens and lastRatio stay for the tune.
void LiveFailoverController::leaveLine() {
    stopObserving(now());
    LineState& line = currentLine();
    line.played = LiveDuration::zero();
    line.stable = false;
}

void LiveFailoverController::transition(PlaybackLevel level, LiveDecisions& out) {
    AttemptState& a = *attempt_;
    const LiveDuration t = now();
    switch (a.phase) {
    case AttemptPhase::awaitingOpen:
        return;
    case AttemptPhase::connecting:
        // Only movement ends connecting. A stalled or halted level changes nothing here, so the
        // connect deadline and the error grace go on running.
        if (level == PlaybackLevel::moving)
            firstFrame(out);
        return;
    case AttemptPhase::playing:
        if (level == PlaybackLevel::moving) {
            a.lastProgress = t;
        } else if (level == PlaybackLevel::stalled) {
            a.phase = AttemptPhase::stalled;
            a.lastProgress = t;
            a.bufferingMark.reset();
            // Dates the start of the trouble. It stays put if the stall turns into a halt, and
            // fail later ends the play time at this point.
            a.degradedSince = t;
            currentLine().window.startStall(t);
        } else {
            a.phase = AttemptPhase::halted;
            a.lastProgress = t;
            a.haltedAt = a.degradedSince = t;
            // A halt stops the play clock, whereas a stall leaves it running and is recorded in
            // the window instead.
            stopObserving(t);
        }
        return;
    case AttemptPhase::stalled:
        if (level == PlaybackLevel::moving) {
            currentLine().window.endStall(t);
            a.phase = AttemptPhase::playing;
            a.lastProgress = t;
            a.errorAt.reset();
            a.degradedSince.reset();
        } else if (level == PlaybackLevel::halted) {
            a.phase = AttemptPhase::halted;
            // lastProgress and degradedSince are left alone: the halt gets its own grace from now,
            // but the trouble is still dated from the stall.
            a.haltedAt = t;
            stopObserving(t);
        }
        return;
    case AttemptPhase::halted:
        if (level == PlaybackLevel::moving) {
            a.phase = AttemptPhase::playing;
            a.haltedAt.reset();
            a.lastProgress = t;
            a.errorAt.reset();
            a.degradedSince.reset();
            observe();
        } else if (level == PlaybackLevel::stalled) {
            // Data is wanted again but nothing moves, so lastProgress is not renewed and the hang
            // limit keeps counting from the last progress noted.
            a.phase = AttemptPhase::stalled;
            a.haltedAt.reset();
            a.bufferingMark.reset();
            observe();
            currentLine().window.startStall(t);
        }
        return;
    }
}

void LiveFailoverController::evaluate(LiveDecisions& out) {
    if (const std::optional<LiveFailSignal> signal = detect()) {
        LiveDecisions failed = fail(*signal);
        out.insert(out.end(), std::make_move_iterator(failed.begin()),
                   std::make_move_iterator(failed.end()));
        // Once the failure has created a new attempt or stopped the tune, the checks below would
        // judge a line that has not opened. After StayOnLine the same attempt goes on, and so do
        // they.
        if (!passesGuard(false))
            return;
    }
    checkStable(out);
    if (passesGuard(true))
        checkProbe(out);
}

std::optional<LiveFailSignal> LiveFailoverController::detect() {
    AttemptState& a = *attempt_;
    const LiveDuration t = now();
    const bool autoSwitch = autoSwitch_ > 0;
    // The first match wins, so a halt is reported ahead of an older error. This check and the
    // error check work with auto-switching off too, which lets a dropped line be reopened or
    // reported as ended.
    if (a.phase == AttemptPhase::halted && a.haltedAt && t - *a.haltedAt >= policy_.haltGrace)
        return LiveFailSignal::halted;
    if (a.phase == AttemptPhase::stalled && autoSwitch &&
        t - a.lastProgress >= std::chrono::seconds(autoSwitch_))
        return LiveFailSignal::hang;
    if (a.phase == AttemptPhase::connecting && autoSwitch &&
        t - a.connectStart >= policy_.connectDeadline(autoSwitch_))
        return LiveFailSignal::connectTimeout;
    // Counts from the later of the error and the last progress: with an error at 10 s, progress at
    // 14 s and a grace of 3 s, the line fails at 17 s.
    if (a.errorAt && a.phase != AttemptPhase::playing &&
        t - std::max(*a.errorAt, a.lastProgress) >= policy_.errorGrace)
        return LiveFailSignal::error;
    // Poor quality is the only signal that spares a hand-picked line; a halt, hang, timeout or
    // error still fails it.
    if ((a.phase == AttemptPhase::playing || a.phase == AttemptPhase::stalled) && autoSwitch &&
        !stallSwitchingOff_ && !isManualLine(a.attempt.url) &&
        currentLine().window.isPoor(t, a.degradedSince))
        return LiveFailSignal::poor;
    return std::nullopt;
}

// Handles a failure in a fixed order: return from a probe, reopen the same line, switch to
// another, and at the end of a round back off or give up. A poor line still plays, so it takes its
// own path without a pending penalty.
LiveDecisions LiveFailoverController::fail(LiveFailSignal signal) {
    const LiveDuration t = now();
    if (signal == LiveFailSignal::poor)
        return {poorQuality(currentLine().window.sample(t, attempt_->degradedSince))};
    AttemptState& a = *attempt_;
    // Copied, because createAttempt overwrites the state that a refers to while the steps below
    // still need the failed line.
    const QString url = a.attempt.url;
    const int fromLine = a.attempt.lineIndex;
    // Start of the time without a picture. It is set at the first failure and kept across switches
    // and rounds until a first frame clears it, so that it measures the whole outage and not just
    // this line's share.
    if (!blindSince_)
        blindSince_ = a.firstFrameSeen ? a.degradedSince.value_or(t) : a.connectStart;
    LineState& line = currentLine();
    if (a.degradedSince) {
        // Play time ends where the trouble began: a line that played from 0 s, stalled at 30 s and
        // hung at 40 s has played 30 s.
        stopObserving(*a.degradedSince);
        line.window.discardSince(*a.degradedSince);
    } else {
        stopObserving(t);
    }
    const LiveDuration played = std::exchange(line.played, LiveDuration::zero());
    line.stable = false;
    log(Log::fail(channelName_, currentLineText(), toString(signal), played, line.window.sample(t),
                  a.attempt.id));
    // hasPlayed belongs to the tune, not the attempt: a line that played earlier and now cannot
    // connect still counts as dropped.
    const PenaltyKind kind = line.hasPlayed ? PenaltyKind::dropped : PenaltyKind::unreachable;
    const auto recordPending = [&] {
        // Keeps one entry per URL with its latest kind, so a line that failed twice gets one
        // penalty and one strike.
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const auto& entry) { return entry.first == url; });
        if (it != pending_.end())
            it->second = kind;
        else
            pending_.emplace_back(url, kind);
    };

    // A failed probe goes back to its source line without being reopened, since that line at least
    // had sound. If the source has left the list, failProbe returns nothing and the ordinary steps
    // follow.
    if (probeUrl_ && url == *probeUrl_) {
        recordPending();
        tried_.insert(url);
        if (std::optional<LiveEvent> back = failProbe(
                kind == PenaltyKind::dropped ? SwitchReason::dropped : SwitchReason::unreachable))
            return {std::move(*back)};
    }

    // A reopened attempt that failed before its first frame ends the reopening, even if the count
    // would allow another try.
    const bool reopenWithoutPicture = a.attempt.reopen && !a.firstFrameSeen;
    if (line.hasPlayed && line.reopens < policy_.maxReopens && !reopenWithoutPicture) {
        const int n = ++line.reopens;
        // n starts at 1, so the first reopen takes entry 0; reopenDelays needs at least maxReopens
        // entries. The URL is passed on explicitly because the index may no longer match it after
        // a list change.
        const LiveDuration delay = policy_.reopenDelays[std::size_t(n - 1)];
        const LiveAttempt attempt = createAttempt(fromLine, true, url);
        log(Log::reopen(channelName_, currentLineText(), n, delay));
        return {ReopenSameLine{attempt, delay, n}};
    }

    recordPending();
    log(Log::pending(channelName_, currentLineText(), kind));
    // With auto-switching off, reopening was the only remedy. The failure is not held against the
    // line, and the tune stops here.
    if (autoSwitch_ < 1) {
        discardPending(QStringLiteral("auto-switch-off"));
        stopped_ = true;
        log(Log::idle(channelName_));
        return {StreamEndedIdle{}};
    }
    tried_.insert(url);
    // This only adds a log line: a hand-picked line that fails for good is left like the others.
    if (isManualLine(url))
        log(Log::pinnedFailed(channelName_));

    // Penalised and undecodable lines are allowed, as either beats having nothing. Lines already
    // in tried_ are not, which makes a round end.
    if (const std::optional<LinePick> next =
            pickNextLine(true, url, registry_, tried_, lines_, true)) {
        const LiveAttempt attempt = createAttempt(next->lineIndex, false);
        const SwitchReason reason =
            kind == PenaltyKind::dropped ? SwitchReason::dropped : SwitchReason::unreachable;
        // Logged after createAttempt, so that currentLineText names the new line; fromLine still
        // holds the old one.
        log(Log::switched(channelName_, fromLine, currentLineText(), toString(reason),
                          Log::pickNote(next->via == LinePickVia::degraded,
                                        next->via == LinePickVia::undecodable, next->penalty, t)));
        return {SwitchLine{attempt, reason, fromLine}};
    }

    // No line left: the round has ended.
    discardPending(QStringLiteral("round-ended"));
    tried_.clear();
    const LinePick start = pickStartLine(registry_, preferredUrl_, lines_);
    if (roundPlayed_) {
        roundPlayed_ = false;
        lastRoundDuration_ = LiveDuration::zero();
        // "In a row": a round that showed a picture breaks the run of dead ones.
        deadRounds_ = 0;
        ++backoffCount_;
        return {backoff(start, 0)};
    }
    ++deadRounds_;
    // Measured before backoff is called, which uses it to estimate how long another round will
    // take.
    lastRoundDuration_ = roundConnectStart_ ? t - *roundConnectStart_ : LiveDuration::zero();
    const LiveDuration blind = t - *blindSince_;
    // Both limits must be reached before giving up. If they were 3 rounds and 90 s, a third dead
    // round after 70 s would still back off. blindSince_ is known to be set, as this call filled
    // it above if it was empty.
    if (deadRounds_ < policy_.deadRoundsToGiveUp || blind < policy_.blindBudget) {
        ++backoffCount_;
        return {backoff(start, deadRounds_)};
    }
    stopped_ = true;
    log(Log::giveUp(channelName_, deadRounds_, blind));
    return {GiveUp{}};
}

LiveEvent LiveFailoverController::backoff(const LinePick& start, int deadRound) {
    const LiveDuration t = now();
    // The callers raise backoffCount_ first, so 1, 2 and 3 select entries 0, 1 and 2; later
    // backoffs repeat entry 2.
    LiveDuration delay = policy_.backoffDelays[std::size_t(std::clamp(backoffCount_, 1, 3) - 1)];
    std::optional<LiveDuration> blind;
    if (blindSince_) {
        blind = t - *blindSince_;
        // Shortens the wait so that a round as long as the last one still fits into the blind
        // budget. With a budget of 90 s, 50 s blind and a last round of 25 s, 15 s remain, so a
        // delay of 30 s becomes 15 s. If less than minBackoff remains, minBackoff is used.
        const LiveDuration budget = policy_.blindBudget - *blind - lastRoundDuration_;
        if (budget < delay)
            delay = std::max(budget, policy_.minBackoff);
    }
    const LiveAttempt attempt = createAttempt(start.lineIndex, false);
    roundStartAttemptId_ = attempt.id;
    log(Log::backoff(channelName_, delay, deadRound, blind, currentLineText(),
                     toString(start.via)));
    return RetryAfterBackoff{attempt, delay, deadRound};
}

// Decides in three steps: a clean line not known to be as bad, then a poor line known to be
// clearly better, else stay. Since this line works, its penalty is given at once and needs no
// proof from another line.
LiveEvent LiveFailoverController::poorQuality(const QoeSample& sample) {
    AttemptState& a = *attempt_;
    const QString url = a.attempt.url;
    const int fromLine = a.attempt.lineIndex;
    const double ratio = sample.ratio();
    currentLine().lastRatio = ratio;

    QSet<QString> atLeastAsPoor;
    // Rules out lines that this tune has measured to be no better: at a ratio of 0.30, one with
    // 0.35 is excluded and one with 0.20 is not. Lines without a measured ratio remain candidates.
    for (auto it = lineStates_.cbegin(); it != lineStates_.cend(); ++it) {
        if (it.key() != url && it->lastRatio && *it->lastRatio >= ratio)
            atLeastAsPoor.insert(it.key());
    }
    if (const std::optional<LinePick> next =
            pickNextLine(false, url, registry_, atLeastAsPoor, lines_, false)) {
        const Penalty penalty = registry_.penalize(url, PenaltyKind::poor, ratio);
        leaveLine();
        const LiveAttempt attempt = createAttempt(next->lineIndex, false);
        log(Log::stalling(channelName_, fromLine, currentLineText(), sample, lineHostForLog(url),
                          penalty.ttl));
        return SwitchLine{attempt, SwitchReason::stalling, fromLine};
    }

    // Second step: among the lines cooling down for poor quality, find the one with the lowest
    // ratio measured in this tune. On equal ratios the earlier line wins.
    std::optional<int> better;
    double betterRatio = 0.0;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString& other = lines_[i];
        if (other == url)
            continue;
        const auto state = lineStates_.constFind(other);
        if (state == lineStates_.cend() || !state->lastRatio)
            continue;
        const std::optional<Penalty> penalty = registry_.penaltyOf(other);
        if (!penalty || penalty->kind != PenaltyKind::poor || registry_.isUndecodable(other))
            continue;
        if (!better || *state->lastRatio < betterRatio) {
            better = i;
            betterRatio = *state->lastRatio;
        }
    }
    // The gain must be clear: with a factor of 0.5, a current ratio of 0.40 needs another line at
    // 0.20 or less.
    if (better && betterRatio <= ratio * policy_.betterFactor) {
        const Penalty penalty = registry_.penalize(url, PenaltyKind::poor, ratio);
        // Ends poor-quality judging until the next beginTune. Otherwise two poor lines could keep
        // handing over to each other.
        stallSwitchingOff_ = true;
        leaveLine();
        const LiveAttempt attempt = createAttempt(*better, false);
        log(Log::backToBetter(channelName_, fromLine, currentLineText(), sample, betterRatio,
                              lineHostForLog(url), penalty.ttl));
        return SwitchLine{attempt, SwitchReason::backToBetter, fromLine};
    }

    // Stay: judge the line afresh from now on.
    const LiveDuration t = now();
    LineState& line = currentLine();
    line.window.reset();
    // A running play clock means the line is being observed, so the emptied window must be started
    // again, along with a stall in progress. Stability has to be earned anew from this moment.
    if (a.playClockStart) {
        line.window.startObserving(t);
        if (a.phase == AttemptPhase::stalled)
            line.window.startStall(t);
        a.playClockStart = t;
    }
    line.played = LiveDuration::zero();
    line.stable = false;
    const bool announce = !stayAnnounced_ && lines_.size() >= 2;
    // Set even when nothing was announced, so a single line that stays poor remains quiet if the
    // list grows later.
    stayAnnounced_ = true;
    std::vector<Log::Entry> cooling;
    for (const LiveCoolingEntry& entry : coolingEntries())
        cooling.push_back({entry.lineIndex, entry.kind, entry.remaining});
    log(Log::stay(channelName_, currentLineText(), sample, announce, cooling));
    return StayOnLine{announce};
}

// Reached when a connecting attempt first moves. The outage ends here, and the round counts as
// played, so its end will not be a dead round.
void LiveFailoverController::firstFrame(LiveDecisions& out) {
    AttemptState& a = *attempt_;
    const LiveDuration t = now();
    a.phase = AttemptPhase::playing;
    a.firstFrameSeen = true;
    a.lastProgress = t;
    a.errorAt.reset();
    a.degradedSince.reset();
    currentLine().hasPlayed = true;
    roundPlayed_ = true;
    blindSince_.reset();
    observe();
    log(Log::firstFrame(channelName_, currentLineText(), t - a.connectStart, a.attempt.id));
    // This line's picture shows that the connection works, so the failures collected on the way
    // here are now charged to the other lines.
    commitPending();
    const bool manualLine = isManualLine(a.attempt.url);
    // Makes the hand-picked line the start of later rounds, unless it gives sound only.
    if (manualLine && !registry_.isUndecodable(a.attempt.url))
        preferredUrl_ = a.attempt.url;
    out.push_back(FirstFrame{manualLine});
}

void LiveFailoverController::checkStable(LiveDecisions& out) {
    AttemptState& a = *attempt_;
    LineState& line = currentLine();
    // Reports stability once per stay; line.stable is cleared when the line fails, is left or is
    // judged afresh.
    if (!a.firstFrameSeen || a.phase != AttemptPhase::playing || line.stable)
        return;
    const LiveDuration t = now();
    // Adds the time before earlier halts to the running clock: 20 s before a halt and 15 s after
    // it make 35 s.
    const LiveDuration playTime =
        line.played + (a.playClockStart ? t - *a.playClockStart : LiveDuration::zero());
    if (playTime < policy_.stableAfter)
        return;
    const QString url = a.attempt.url;
    line.stable = true;
    // A stable line wipes the slate: it may be reopened the full number of times again, lines
    // tried earlier are open once more, and rounds, backoffs and its strikes count from zero.
    line.reopens = 0;
    tried_.clear();
    deadRounds_ = backoffCount_ = 0;
    registry_.resetStrikes(url);
    const bool decodes = !registry_.isUndecodable(url);
    const bool manualLine = isManualLine(url);
    // A line without a picture does not replace the preferred one, even if its sound is stable.
    if (decodes) {
        // The first line needs no memory.
        if (!manualLine && url != preferredUrl_ && !lines_.isEmpty() && url == lines_.first())
            preferredUrl_.reset();
        else
            preferredUrl_ = url;
    }
    const QString remembered = !decodes     ? QStringLiteral("no (picture undecodable)")
                               : manualLine ? QStringLiteral("manual")
                                            : QStringLiteral("auto");
    log(Log::stable(channelName_, currentLineText(), playTime, remembered));
    // A probe succeeds only when its line becomes stable; a first frame is not enough, because the
    // line may still drop or prove undecodable.
    if (probeUrl_ && url == *probeUrl_) {
        probeUrl_.reset();
        probeFromUrl_.reset();
        probeFailures_ = 0;
        nextProbeAt_.reset();
        log(Log::probeSucceeded(channelName_));
    }
    // The caller is not told about a stable line that gives sound only, though the log is.
    if (decodes)
        out.push_back(LineStable{url, manualLine});
}

void LiveFailoverController::checkProbe(LiveDecisions& out) {
    AttemptState& a = *attempt_;
    const QString& url = a.attempt.url;
    // Probes start only from a line that plays but whose picture is marked undecodable, and not
    // from a hand-picked one. After a failed probe, nextProbeAt_ holds back the next.
    if (!a.firstFrameSeen || a.phase != AttemptPhase::playing || autoSwitch_ <= 0 ||
        lines_.size() < 2 || isManualLine(url) || !registry_.isUndecodable(url) ||
        (nextProbeAt_ && now() < *nextProbeAt_))
        return;
    // Nothing is excluded here, so a line tried earlier can be probed again, but it must have
    // neither a penalty nor an undecodable mark.
    const std::optional<LinePick> next = pickNextLine(false, url, registry_, {}, lines_, false);
    if (!next)
        return;
    const int fromLine = a.attempt.lineIndex;
    settledOnSound_ = false;
    // Set before createAttempt, which cancels a probe whose URL differs from the new target. The
    // source URL must also be copied first, as url refers to the attempt about to be overwritten.
    probeUrl_ = lines_[next->lineIndex];
    probeFromUrl_ = url;
    leaveLine();
    const LiveAttempt attempt = createAttempt(next->lineIndex, false);
    log(Log::probe(channelName_, fromLine, currentLineText(), probeFailures_));
    out.push_back(SwitchLine{attempt, SwitchReason::undecodable, fromLine});
}

std::optional<LiveEvent> LiveFailoverController::failProbe(SwitchReason reason) {
    const std::optional<QString> from = std::exchange(probeFromUrl_, std::nullopt);
    probeUrl_.reset();
    ++probeFailures_;
    // Failures 1 to 5 select entries 0 to 4; further ones repeat entry 4.
    const LiveDuration wait = policy_.probeBackoff[std::size_t(std::min(probeFailures_, 5) - 1)];
    nextProbeAt_ = now() + wait;
    // The source line may have left the list since the probe began. The failure and its waiting
    // time count even so, but the caller must find another way on.
    const std::optional<int> index = from ? indexOf(*from) : std::nullopt;
    if (!index)
        return std::nullopt;
    const int fromLine = attempt_->attempt.lineIndex;
    const LiveAttempt attempt = createAttempt(*index, false);
    log(Log::probeFailed(channelName_, fromLine, currentLineText(), toString(reason),
                         probeFailures_, wait));
    return SwitchLine{attempt, reason, fromLine};
}

// --- Pictures -------------------------------------------------------------------------------

LiveDecisions LiveFailoverController::onVideoUndecodable(const QString& verdictText) {
    if (!takesVideoVerdict())
        return {};
    const QString url = attempt_->attempt.url;
    const int fromLine = attempt_->attempt.lineIndex;
    // Marking also renews the time of an earlier mark. A mark that was still active makes the
    // finding known, which decides below between searching and settling.
    const bool known = !registry_.markUndecodable(url);
    // Otherwise the next round would be offered this line first once its mark expires.
    if (preferredUrl_ == url)
        preferredUrl_.reset();
    // Composed now, while the attempt still names this line; by the time of a switch the number
    // would be the new one.
    QString verdict = Log::undecodable(channelName_, currentLineText(), scrubbed(verdictText));
    if (known)
        verdict += QStringLiteral(" known");
    if (probeUrl_ && url == *probeUrl_) {
        log(verdict);
        leaveLine();
        if (std::optional<LiveEvent> back = failProbe(SwitchReason::undecodable))
            return {std::move(*back)};
        return {};
    }
    // The first reason that applies keeps the line for its sound. Each one leaves the undecodable
    // mark in place, so checkProbe can look for a picture later.
    QString stayReason;
    if (isManualLine(url)) {
        stayReason = QStringLiteral("picked by hand");
    } else if (lines_.size() <= 1) {
        stayReason = QStringLiteral("single line");
    } else if (autoSwitch_ <= 0) {
        stayReason = QStringLiteral("auto-switch off");
    } else if (settledOnSound_) {
        stayReason = QStringLiteral("settled on sound");
    } else if (known) {
        // From here on verdicts no longer cause a search, until a decoded picture, a probe or a
        // new tune clears the flag.
        settledOnSound_ = true;
        stayReason = QStringLiteral("known: settling on sound");
    }
    if (!stayReason.isEmpty()) {
        log(verdict + QStringLiteral(" stay (") + stayReason + u')');
        return {};
    }
    // A penalised line may still have a picture, so it is allowed; another undecodable one would
    // gain nothing. This line needs no pending penalty, since its mark already keeps it out of the
    // search.
    const std::optional<LinePick> next = pickNextLine(true, url, registry_, tried_, lines_, false);
    if (!next) {
        settledOnSound_ = true;
        log(verdict + QStringLiteral(" stay (no other line to try: settling on sound)"));
        return {};
    }
    log(verdict);
    leaveLine();
    const LiveAttempt attempt = createAttempt(next->lineIndex, false);
    log(Log::switched(
        channelName_, fromLine, currentLineText(), toString(SwitchReason::undecodable),
        Log::pickNote(next->via == LinePickVia::degraded, false, next->penalty, now())));
    return {SwitchLine{attempt, SwitchReason::undecodable, fromLine}};
}

// True only if an active mark was removed, so repeated reports of a good picture do nothing. It
// does not check the background or stopped state, so a mark can be lifted then too.
bool LiveFailoverController::onVideoDecodes() {
    if (!active_ || !attempt_ || !registry_.clearUndecodable(attempt_->attempt.url))
        return false;
    settledOnSound_ = false;
    log(Log::cleared(channelName_, currentLineText()));
    return true;
}

// A verdict soon after a resume is ignored until verdictSettle has passed, because the picture may
// not be back yet.
bool LiveFailoverController::takesVideoVerdict() const {
    return passesGuard(true) && (!resumedAt_ || now() - *resumedAt_ >= policy_.verdictSettle);
}

// Tells whether passing time alone can lead to a decision. While connecting or stalled with
// auto-switching off, only a noted error can run out. The background is not considered here.
bool LiveFailoverController::isJudging() const {
    if (!passesGuard(false))
        return false;
    switch (attempt_->phase) {
    case AttemptPhase::playing:
    case AttemptPhase::halted:
        return true;
    case AttemptPhase::connecting:
    case AttemptPhase::stalled:
        return autoSwitch_ >= 1 || attempt_->errorAt.has_value();
    case AttemptPhase::awaitingOpen:
        return false;
    }
    return false;
}

// --- Reading --------------------------------------------------------------------------------

LiveHudSnapshot LiveFailoverController::hud() {
    if (!active_ || !attempt_)
        return {};
    const AttemptState& a = *attempt_;
    const LineState& line = currentLine();
    LiveHudSnapshot snapshot;
    snapshot.lineIndex = a.attempt.lineIndex;
    snapshot.lineCount = int(lines_.size());
    snapshot.host = lineAuthority(a.attempt.url);
    snapshot.sample = line.window.sample(now());
    snapshot.window = policy_.qoeWindow;
    snapshot.autoSwitchSeconds = autoSwitch_;
    snapshot.manual = isManualLine(a.attempt.url);
    // Filled only until the reopened attempt shows a picture; the line keeps its own count until
    // it is stable.
    if (a.attempt.reopen && !a.firstFrameSeen)
        snapshot.reopenCount = line.reopens;
    snapshot.maxReopens = policy_.maxReopens;
    snapshot.cooling = coolingEntries();
    snapshot.phase = a.phase;
    return snapshot;
}

// Reads the registry by URL, so penalties from earlier tunes appear too. A URL listed twice yields
// two entries.
std::vector<LiveCoolingEntry> LiveFailoverController::coolingEntries() {
    std::vector<LiveCoolingEntry> entries;
    const LiveDuration t = now();
    for (int i = 0; i < lines_.size(); ++i) {
        if (const std::optional<Penalty> penalty = registry_.penaltyOf(lines_[i]))
            entries.push_back({i, penalty->kind, penalty->remaining(t)});
    }
    return entries;
}

// --- Helpers --------------------------------------------------------------------------------

LiveAttempt LiveFailoverController::createAttempt(int lineIndex, bool reopen,
                                                  const std::optional<QString>& url) {
    // A given URL takes precedence over the index. An index outside the list without a URL yields
    // an empty target.
    const QString target = url                                           ? *url
                           : lineIndex >= 0 && lineIndex < lines_.size() ? lines_[lineIndex]
                                                                         : QString();
    // Going anywhere but to the probed line abandons the probe without counting it as a failure.
    if (probeUrl_ && target != *probeUrl_) {
        probeUrl_.reset();
        probeFromUrl_.reset();
    }
    // Ids keep rising across tunes, so a late attemptOpening cannot match a newer attempt.
    const LiveAttempt attempt{++nextAttemptId_, lineIndex, target, reopen};
    // May insert into the hash and move its contents, so a LineState reference taken before this
    // call must not be used after it.
    LineState& line = lineStates_[target];
    // A reopen continues the same stay on the line and keeps its measurements; a switch starts
    // with an empty window.
    if (!reopen)
        line.window.reset();
    attempt_ = AttemptState{};
    attempt_->attempt = attempt;
    return attempt;
}

void LiveFailoverController::commitPending() {
    const QString current = attempt_->attempt.url;
    std::vector<Log::Entry> committed;
    for (const auto& [url, kind] : pending_) {
        // The line now playing has recovered, so its own earlier failure brings neither penalty
        // nor strike.
        if (url == current)
            continue;
        const Penalty penalty = registry_.penalize(url, kind);
        committed.push_back({indexOf(url), kind, penalty.ttl});
    }
    pending_.clear();
    if (!committed.empty())
        log(Log::commit(channelName_, committed));
}

// Forgets the failures without touching the registry, so no strike is added. A URL no longer
// listed is logged without an index.
void LiveFailoverController::discardPending(const QString& reason) {
    if (pending_.empty())
        return;
    std::vector<Log::Entry> dropped;
    for (const auto& [url, kind] : pending_)
        dropped.push_back({indexOf(url), kind, LiveDuration::zero()});
    pending_.clear();
    log(Log::discard(channelName_, dropped, reason));
}

std::optional<int> LiveFailoverController::indexOf(const QString& url) const {
    const qsizetype index = lines_.indexOf(url);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

QString LiveFailoverController::lineText(int index) const {
    return Log::lineOf(index, int(lines_.size()));
}

QString LiveFailoverController::currentLineText() const {
    return attempt_ ? lineText(attempt_->attempt.lineIndex) : QStringLiteral("-");
}

QString LiveFailoverController::scrubbed(const QString& text) const {
    // Redaction drops credentials and secret pairs but keeps a path; a line's own URL, as given
    // or as the engine prints it without user info, becomes its log form first.
    QString result = text;
    const auto replaceUrl = [&result](const QString& url) {
        // Replacing an empty text would insert the host between all the characters.
        if (url.isEmpty())
            return;
        const QString host = lineHostForLog(url);
        result.replace(url, host);
        const QString bare = QUrl(url).toString(QUrl::RemoveUserInfo);
        if (!bare.isEmpty() && bare != url)
            result.replace(bare, host);
    };
    for (const QString& line : lines_)
        replaceUrl(line);
    // The attempt's URL may have left the list after a change, yet the engine can still mention
    // it.
    if (attempt_)
        replaceUrl(attempt_->attempt.url);
    // Redaction comes last, because it could alter a URL so that the exact replacements above no
    // longer find it.
    return redactFreeText(result);
}

void LiveFailoverController::log(const QString& line) const {
    if (log_)
        log_(line);
}

} // namespace kestro
