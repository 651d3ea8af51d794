#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/live/failover/line_health_registry.h"
#include "domain/live/failover/live_qoe_window.h"

namespace kestro {

// The "LiveLine" log's lines, one per failover judgement. Each begins with its keyword padded
// to seven characters, so that a run of them reads as a table; none holds a whole line URL:
// lines are named by number and by lineHostForLog, error texts arrive redacted.
namespace LineFailoverLog {

// A channel name or engine text in double quotes: each '"' becomes an apostrophe and each run
// of line breaks one space.
QString quoted(const QString& text);
// The first 200 characters, "…" after a longer text, then quoted.
QString clippedQuoted(const QString& text);
// "k/N", k 1-based.
QString lineOf(int index, int count);
// "12s" when whole, else one decimal: "2.5s".
QString secs(LiveDuration duration);
QString ratio2(double ratio);
// "ratio=0.30 events=3 observed=40s".
QString summary(const QoeSample& sample);

// A penalty given or dropped: its 0-based line, none when the URL is no longer listed.
struct Entry {
    std::optional<int> lineIndex;
    PenaltyKind kind = PenaltyKind::poor;
    LiveDuration time{0}; // the cooling time (commit) or the time left (cooling list)
};

// A pick's note after a switch: " via=degraded(dropped, 50s left)", " via=undecodable", ...
QString pickNote(bool degraded, bool undecodable, const std::optional<Penalty>& penalty,
                 LiveDuration now);

QString tune(const QString& ch, const QString& line, const QString& host, bool manual,
             const QString& start, int n);
QString linesChanged(const QString& ch, int count, const std::optional<QString>& line);
QString config(const QString& ch, int n);
QString end(const QString& ch, const QString& reason);
QString background(const QString& ch, const QString& line);
QString foreground(const QString& ch, const QString& line, bool deferredEof);
QString deferredEof(const QString& ch, const QString& line);
QString error(const QString& ch, const QString& line, const QString& phase,
              const QString& redactedText);
QString firstFrame(const QString& ch, const QString& line, LiveDuration after, int attemptId);
QString fail(const QString& ch, const QString& line, const QString& signal, LiveDuration played,
             const QoeSample& sample, int attemptId);
QString pending(const QString& ch, const QString& line, PenaltyKind kind);
QString commit(const QString& ch, const std::vector<Entry>& entries);
QString discard(const QString& ch, const std::vector<Entry>& entries, const QString& reason);
QString stable(const QString& ch, const QString& line, LiveDuration played,
               const QString& remembered);
QString reopen(const QString& ch, const QString& line, int n, LiveDuration delay);
QString idle(const QString& ch);
QString pinnedFailed(const QString& ch);
QString switched(const QString& ch, int from, const QString& line, const QString& reason,
                 const QString& note);
QString backoff(const QString& ch, LiveDuration delay, int dead,
                const std::optional<LiveDuration>& blind, const QString& start, const QString& via);
QString giveUp(const QString& ch, int dead, LiveDuration blind);
QString stalling(const QString& ch, int from, const QString& line, const QoeSample& sample,
                 const QString& host, LiveDuration ttl);
QString backToBetter(const QString& ch, int from, const QString& line, const QoeSample& sample,
                     double best, const QString& host, LiveDuration ttl);
QString stay(const QString& ch, const QString& line, const QoeSample& sample, bool announce,
             const std::vector<Entry>& cooling);
QString probe(const QString& ch, int from, const QString& line, int failures);
QString probeFailed(const QString& ch, int from, const QString& line, const QString& reason,
                    int failures, LiveDuration nextProbe);
QString probeSucceeded(const QString& ch);
QString undecodable(const QString& ch, const QString& line, const QString& redactedVerdict);
QString cleared(const QString& ch, const QString& line);

} // namespace LineFailoverLog

} // namespace kestro
