/*
 * Drives a live failover controller through a timed script inside a test. A step moves the
 * scripted clock to its time, calls one controller entry point, and has the returned decisions
 * compared as text and, on request, its log lines searched for a keyword. The rig keeps the latest
 * attempt it saw, so a later step can confirm opening without naming an id. The free functions
 * wrap the entry points as calls that a step can hold.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "domain/live/failover/live_failover_controller.h"
#include "support/scripted_clock.h"

namespace kestro::test {

// A controller on a scripted clock with its own registry, and a script of
// (time, entry point, args) → decisions + the keyword of a log line the step wrote.
class FailoverRig {
public:
    using Call = std::function<LiveDecisions(FailoverRig&)>;
    struct Step {
        double at = 0; // seconds since the rig was made
        Call call;
        QStringList decisions; // toString of each decision, in order
        QString keyword;       // a log line of the step begins with it; empty: not checked
    };

    // The clock is read once into origin_, and both the registry and now() subtract that reading,
    // so script times count from the rig's creation wherever the clock starts.
    FailoverRig()
        : origin_(clock.monotonic()), registry([this] { return clock.monotonic() - origin_; }),
          controller(registry.clock(), registry, [this](const QString& line) { log << line; }) {}

    LiveDuration now() const { return clock.monotonic() - origin_; }
    // A step whose time is already past runs at the current time, as the clock is not turned back.
    // Seconds are rounded to whole microseconds: 2.5 becomes 2,500,000.
    void moveTo(double seconds) {
        const auto target = std::chrono::microseconds(std::llround(seconds * 1e6));
        if (target > now())
            clock.advance(target - now());
    }

    LiveAttempt tune(int n, const QStringList& lines, int index = 0, bool manual = false,
                     std::optional<QString> remembered = std::nullopt) {
        last = controller.beginTune(n, QStringLiteral("News"), index, manual, remembered, lines,
                                    LinePickVia::order);
        return last;
    }

    // Runs the steps; each checks its decisions and, when given, its log keyword.
    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            moveTo(step.at);
            // Lines logged from here on belong to this step, so a keyword can't match what an
            // earlier step wrote.
            const qsizetype logged = log.size();
            const LiveDecisions decisions = step.call(*this);
            QStringList texts;
            for (const LiveEvent& decision : decisions) {
                texts << toString(decision);
                std::visit(
                    [this](const auto& d) {
                        // Decision types without an attempt member compile to nothing here. If a
                        // step yields several attempts, the last one stays.
                        if constexpr (requires { d.attempt; })
                            last = d.attempt;
                    },
                    decision);
            }
            const QStringList stepLog = log.mid(logged);
            SCOPED_TRACE(QStringLiteral("at %1 s; log:\n%2")
                             .arg(step.at)
                             .arg(stepLog.join(u'\n'))
                             .toStdString());
            EXPECT_EQ(texts, step.decisions);
            if (!step.keyword.isEmpty()) {
                const bool found =
                    std::any_of(stepLog.begin(), stepLog.end(),
                                [&](const QString& l) { return l.startsWith(step.keyword); });
                EXPECT_TRUE(found) << "no log line begins with " << step.keyword.toStdString();
            }
        }
    }

    // Declaration order is construction order: the clock must exist before origin_ reads it, and
    // the registry and log before the controller that uses them.
    ScriptedClock clock;

private:
    LiveDuration origin_;

public:
    LineHealthRegistry registry;
    QStringList log;
    LiveFailoverController controller;
    LiveAttempt last;
};

// The entry points as script calls.
inline FailoverRig::Call open() {
    // The id is read when the step runs, not when the script is built, so it belongs to the
    // attempt that the steps before it started. The call gives no decisions, so its step must list
    // none.
    return [](FailoverRig& r) {
        EXPECT_TRUE(r.controller.attemptOpening(r.last.id));
        return LiveDecisions{};
    };
}
inline FailoverRig::Call level(PlaybackLevel l) {
    return [l](FailoverRig& r) { return r.controller.onLevel(l); };
}
inline FailoverRig::Call tick(PlaybackLevel l, double buffering = 0) {
    return [l, buffering](FailoverRig& r) { return r.controller.onTick(l, buffering); };
}
inline FailoverRig::Call playerError(QString text) {
    return [text](FailoverRig& r) { return r.controller.onPlayerError(text); };
}
inline FailoverRig::Call endOfStream() {
    return [](FailoverRig& r) { return r.controller.onEndOfStream(); };
}
inline FailoverRig::Call undecodable(QString verdict = QStringLiteral("no decoder for hevc")) {
    return [verdict](FailoverRig& r) { return r.controller.onVideoUndecodable(verdict); };
}
inline FailoverRig::Call backgrounded() {
    return [](FailoverRig& r) {
        r.controller.onBackgrounded();
        return LiveDecisions{};
    };
}
inline FailoverRig::Call resumed() {
    return [](FailoverRig& r) { return r.controller.onResumed(); };
}

constexpr PlaybackLevel kMoving = PlaybackLevel::moving;
constexpr PlaybackLevel kStalled = PlaybackLevel::stalled;
constexpr PlaybackLevel kHalted = PlaybackLevel::halted;

} // namespace kestro::test
