/*
 * Formats live failover events as single-line text records and returns them; nothing here writes a
 * log or keeps state about a channel. A record starts with a short tag, padded to seven columns
 * except for the longer "discard", followed by the quoted channel and key=value fields. The small
 * formatters at the top fix how durations, ratios, flags and free text look, and the event
 * functions build on them. Line arguments of type QString are inserted as given, while integer
 * line indexes count from zero and are printed from one.
 */
#include "domain/live/failover/line_failover_log.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/localization/texts.h"

namespace kestro::LineFailoverLog {

namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An entry without an index prints "?"; index 0 prints "1".
QString entryLine(const Entry& entry) {
    return entry.lineIndex ? QString::number(*entry.lineIndex + 1) : QStringLiteral("?");
}

} // namespace

// Keeps a value on one line and inside its own quotes: inner double quotes become single ones, and
// a run of line breaks becomes one space. The text a"b, CR, LF, c comes out as "a'b c".
QString quoted(const QString& text) {
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString body = text;
    body.replace(u'"', u'\'');
    body.replace(breaks, QStringLiteral(" "));
    return u'"' + body + u'"';
}

QString clippedQuoted(const QString& text) {
    constexpr qsizetype kClip = 200;
    // Clipping comes before quoting, so the closing quote survives. Text of exactly 200 UTF-16
    // units stays whole; 201 units become 200 plus the ellipsis, 203 with the quotes.
    return quoted(text.size() > kClip ? text.left(kClip) + u'…' : text);
}

// The index counts from zero: index 0 of 3 lines prints "1/3".
QString lineOf(int index, int count) {
    return fillText(QStringLiteral("%1/%2"), {QString::number(index + 1), QString::number(count)});
}

QString secs(LiveDuration duration) {
    const qint64 micros = duration.count();
    // Whole seconds print without a decimal, others with one: 5,000,000 µs gives "5s", 1,500,000
    // gives "1.5s", and 40,000 rounds to "0.0s".
    if (micros % 1'000'000 == 0)
        return QString::number(micros / 1'000'000) + u's';
    return QString::number(double(micros) / 1e6, 'f', 1) + u's';
}

QString ratio2(double ratio) {
    return QString::number(ratio, 'f', 2);
}

// Shared by the stalling, backToBetter and stay records, so their measurements read alike.
QString summary(const QoeSample& sample) {
    return fillText(
        QStringLiteral("ratio=%1 events=%2 observed=%3"),
        {ratio2(sample.ratio()), QString::number(sample.events), secs(sample.observed)});
}

// Explains why a line was picked although something counted against it. The result starts with a
// space because it is appended straight to another field, and it is empty for an ordinary pick.
QString pickNote(bool degraded, bool undecodable, const std::optional<Penalty>& penalty,
                 LiveDuration now) {
    // Dereferences the penalty, so it may be called only where one is known to be set.
    const auto left = [&] {
        return fillText(QStringLiteral("(%1, %2 left)"),
                        {toString(penalty->kind), secs(penalty->remaining(now))});
    };
    // Degraded takes precedence when both flags are set. Without a penalty it adds nothing, and
    // the undecodable check still applies.
    if (degraded && penalty)
        return QStringLiteral(" via=degraded") + left();
    if (undecodable)
        return penalty ? QStringLiteral(" via=undecodable") + left()
                       : QStringLiteral(" via=undecodable");
    return {};
}

QString tune(const QString& ch, const QString& line, const QString& host, bool manual,
             const QString& start, int n) {
    return fillText(QStringLiteral("tune   ch=%1 line=%2 host=%3 manual=%4 start=%5 N=%6"),
                    {quoted(ch), line, host, flag(manual), start, QString::number(n)});
}

QString linesChanged(const QString& ch, int count, const std::optional<QString>& line) {
    QString text =
        fillText(QStringLiteral("lines  ch=%1 count=%2"), {quoted(ch), QString::number(count)});
    // The current field is left out entirely when no line is given, rather than printed empty.
    if (line)
        text += QStringLiteral(" current=") + *line;
    return text;
}

QString config(const QString& ch, int n) {
    return fillText(QStringLiteral("cfg    ch=%1 N=%2"), {quoted(ch), QString::number(n)});
}

QString end(const QString& ch, const QString& reason) {
    return fillText(QStringLiteral("end    ch=%1 reason=%2"), {quoted(ch), reason});
}

QString background(const QString& ch, const QString& line) {
    return fillText(QStringLiteral("bg     ch=%1 line=%2 frozen"), {quoted(ch), line});
}

QString foreground(const QString& ch, const QString& line, bool deferredEof) {
    return fillText(QStringLiteral("fg     ch=%1 line=%2 deferredEof=%3"),
                    {quoted(ch), line, flag(deferredEof)});
}

QString deferredEof(const QString& ch, const QString& line) {
    return fillText(QStringLiteral("eof    ch=%1 line=%2 deferred (backgrounded)"),
                    {quoted(ch), line});
}

// The text has to arrive redacted: only quoting and clipping happen here.
QString error(const QString& ch, const QString& line, const QString& phase,
              const QString& redactedText) {
    return fillText(QStringLiteral("err    ch=%1 line=%2 phase=%3 text=%4"),
                    {quoted(ch), line, phase, clippedQuoted(redactedText)});
}

QString firstFrame(const QString& ch, const QString& line, LiveDuration after, int attemptId) {
    return fillText(QStringLiteral("first  ch=%1 line=%2 after=%3 attempt=%4"),
                    {quoted(ch), line, secs(after), QString::number(attemptId)});
}

// The "/60s" is fixed text and does not follow the sample's observed span, which this record
// leaves out.
QString fail(const QString& ch, const QString& line, const QString& signal, LiveDuration played,
             const QoeSample& sample, int attemptId) {
    return fillText(
        QStringLiteral("fail   ch=%1 line=%2 sig=%3 played=%4 stalls=%5/60s ratio=%6 attempt=%7"),
        {quoted(ch), line, signal, secs(played), QString::number(sample.events),
         ratio2(sample.ratio()), QString::number(attemptId)});
}

// Announces a penalty that is not yet in force; the commit and discard records report what became
// of such entries.
QString pending(const QString& ch, const QString& line, PenaltyKind kind) {
    return fillText(QStringLiteral("pend   ch=%1 line=%2 kind=%3 (commit on next first frame)"),
                    {quoted(ch), line, toString(kind)});
}

// Each entry prints as line number, colon, kind and time, so index 1 with 30 seconds starts with
// "2:" and ends with "30s". An empty list prints "[]".
QString commit(const QString& ch, const std::vector<Entry>& entries) {
    QStringList parts;
    for (const Entry& entry : entries)
        parts << entryLine(entry) + u':' + toString(entry.kind) + u' ' + secs(entry.time);
    return fillText(QStringLiteral("commit ch=%1 [%2]"),
                    {quoted(ch), parts.join(QStringLiteral(", "))});
}

// Uses the entry form of commit without the time; the reason covers the whole list.
QString discard(const QString& ch, const std::vector<Entry>& entries, const QString& reason) {
    QStringList parts;
    for (const Entry& entry : entries)
        parts << entryLine(entry) + u':' + toString(entry.kind);
    return fillText(QStringLiteral("discard ch=%1 [%2] reason=%3"),
                    {quoted(ch), parts.join(QStringLiteral(", ")), reason});
}

QString stable(const QString& ch, const QString& line, LiveDuration played,
               const QString& remembered) {
    return fillText(QStringLiteral("stable ch=%1 line=%2 played=%3 remembered=%4"),
                    {quoted(ch), line, secs(played), remembered});
}

// The delay is cut from microseconds to whole milliseconds: 250,000 gives "250ms" and 1,500 gives
// "1ms". The "/2" is literal, so it has to be changed by hand if the number of reopen attempts
// changes.
QString reopen(const QString& ch, const QString& line, int n, LiveDuration delay) {
    return fillText(QStringLiteral("act    ch=%1 reopen line=%2 n=%3/2 delay=%4ms"),
                    {quoted(ch), line, QString::number(n), QString::number(delay.count() / 1000)});
}

QString idle(const QString& ch) {
    return fillText(QStringLiteral("act    ch=%1 idle (auto-switch off)"), {quoted(ch)});
}

QString pinnedFailed(const QString& ch) {
    return fillText(QStringLiteral("act    ch=%1 pinned line failed, resuming auto failover"),
                    {quoted(ch)});
}

// The two ends of the arrow differ in form: the old line is an index raised by one here, the new
// one is text the caller has formatted. The note follows the reason with no separator, so it must
// bring its own leading space, as the result of pickNote does.
QString switched(const QString& ch, int from, const QString& line, const QString& reason,
                 const QString& note) {
    return fillText(QStringLiteral("act    ch=%1 switch %2→%3 reason=%4%5"),
                    {quoted(ch), QString::number(from + 1), line, reason, note});
}

QString backoff(const QString& ch, LiveDuration delay, int dead,
                const std::optional<LiveDuration>& blind, const QString& start,
                const QString& via) {
    // Carries its own leading space, so that an absent blind time leaves no gap between the dead
    // and start fields.
    const QString blindPart =
        blind ? fillText(QStringLiteral(" blind=%1/60s"), {secs(*blind)}) : QString();
    return fillText(QStringLiteral("act    ch=%1 backoff delay=%2 dead=%3%4 start=%5 via=%6"),
                    {quoted(ch), secs(delay), QString::number(dead), blindPart, start, via});
}

// Unlike in backoff, the blind time is required here and is always printed.
QString giveUp(const QString& ch, int dead, LiveDuration blind) {
    return fillText(QStringLiteral("act    ch=%1 giveUp dead=%2 blind=%3/60s"),
                    {quoted(ch), QString::number(dead), secs(blind)});
}

// The kind is written out as poor instead of being passed in, so this text must change together
// with the penalty the caller applies for stalling.
QString stalling(const QString& ch, int from, const QString& line, const QoeSample& sample,
                 const QString& host, LiveDuration ttl) {
    return fillText(
        QStringLiteral("act    ch=%1 switch %2→%3 reason=stalling %4 penalize=%5 kind=poor "
                       "ttl=%6"),
        {quoted(ch), QString::number(from + 1), line, summary(sample), host, secs(ttl)});
}

// Prints the best ratio beside the sample's own, so the record shows both sides of the comparison.
// The closing remark only describes the rule; the caller has to enforce it.
QString backToBetter(const QString& ch, int from, const QString& line, const QoeSample& sample,
                     double best, const QString& host, LiveDuration ttl) {
    return fillText(
        QStringLiteral("act    ch=%1 switch %2→%3 reason=backToBetter %4 best=%5 penalize=%6 "
                       "kind=poor ttl=%7 (no more stall switching this tune)"),
        {quoted(ch), QString::number(from + 1), line, summary(sample), ratio2(best), host,
         secs(ttl)});
}

// Records a decision not to switch. The cooling list uses the same entry form as commit, with a
// time after each kind, and shows which lines were under a penalty at that moment.
QString stay(const QString& ch, const QString& line, const QoeSample& sample, bool announce,
             const std::vector<Entry>& cooling) {
    QStringList parts;
    for (const Entry& entry : cooling)
        parts << entryLine(entry) + u':' + toString(entry.kind) + u' ' + secs(entry.time);
    return fillText(
        QStringLiteral("act    ch=%1 stay line=%2 %3 announce=%4 cooling=[%5]"),
        {quoted(ch), line, summary(sample), flag(announce), parts.join(QStringLiteral(", "))});
}

// Shares the switch form of the other records, so one search for "switch" finds probes as well.
// The failure count is printed as passed, not raised by one.
QString probe(const QString& ch, int from, const QString& line, int failures) {
    return fillText(
        QStringLiteral("act    ch=%1 switch %2→%3 reason=undecodable (probe: a line that "
                       "decodes is healthy again, failures=%4)"),
        {quoted(ch), QString::number(from + 1), line, QString::number(failures)});
}

// The reason is that of the switch back, while the bracketed part gives the failure number and the
// wait before the next probe, in the format of secs.
QString probeFailed(const QString& ch, int from, const QString& line, const QString& reason,
                    int failures, LiveDuration nextProbe) {
    return fillText(
        QStringLiteral("act    ch=%1 switch %2→%3 reason=%4 (probe failed #%5: back to sound, "
                       "next probe in %6)"),
        {quoted(ch), QString::number(from + 1), line, reason, QString::number(failures),
         secs(nextProbe)});
}

QString probeSucceeded(const QString& ch) {
    return fillText(QStringLiteral("act    ch=%1 probe succeeded"), {quoted(ch)});
}

// Same tag as cleared, so both the verdict and its withdrawal turn up under "undec". The verdict
// is clipped like error text and must likewise arrive redacted.
QString undecodable(const QString& ch, const QString& line, const QString& redactedVerdict) {
    return fillText(QStringLiteral("undec  ch=%1 line=%2 verdict=%3"),
                    {quoted(ch), line, clippedQuoted(redactedVerdict)});
}

QString cleared(const QString& ch, const QString& line) {
    return fillText(QStringLiteral("undec  ch=%1 line=%2 cleared (the picture decodes)"),
                    {quoted(ch), line});
}

} // namespace kestro::LineFailoverLog
