// The telemetry scrubber on its worst-case lines: time must grow linearly with the length of a
// line (the BigO line of each family reports the fit). A backtracking engine would try each of
// these runs again from every start. Yardstick: `redactFreeText` alone over the same lines,
// which the scrubber runs first.

#include <QString>
#include <benchmark/benchmark.h>

#include "core/logging/log_redaction.h"
#include "tamb_status/pii_scrubber.h"
#include "worst_case.h"

namespace {

// A run of names ending in a backslash with no name after it ("-a-a…-a\").
QString relativeRun(qsizetype n) {
    return QStringLiteral("-a").repeated(n / 2) + u'\\';
}
// The same run with a file after its backslash: one match over the whole line.
QString relativeFile(qsizetype n) {
    return QStringLiteral("-a").repeated(n / 2) + QStringLiteral("\\x.mkv");
}
// A scheme-like run that never reaches "://".
QString schemeRun(qsizetype n) {
    return QString(n, u'a') + QStringLiteral(":/");
}
// Local parts whose domains never end in a dot and two letters.
QString localParts(qsizetype n) {
    return QStringLiteral("a.b@").repeated(n / 4);
}
// Quotes that a carriage return leaves open, each before a short path.
QString unclosedQuotes(qsizetype n) {
    return QStringLiteral("'/a\r").repeated(n / 4);
}
// Paths that a remark ends at once.
QString remarks(qsizetype n) {
    return QStringLiteral("/a (").repeated(n / 4);
}

void scrubLine(const QString& line) {
    benchmark::DoNotOptimize(kestro::PiiScrubber::scrub(line));
}
void redactLine(const QString& line) {
    benchmark::DoNotOptimize(kestro::redactFreeText(line));
}

template <QString (*Make)(qsizetype), void (*Work)(const QString&)>
void BM_WorstCase(benchmark::State& state) {
    kestro::bench::measureWorstCase(state, Make(state.range(0)), Work);
}

#define KESTRO_SCRUB_WORST_CASE(make)                                                              \
    BENCHMARK_TEMPLATE(BM_WorstCase, make, scrubLine)                                              \
        ->Apply(kestro::bench::worstCaseAt<10'000, 100'000, 1'000'000>);                           \
    BENCHMARK_TEMPLATE(BM_WorstCase, make, redactLine)                                             \
        ->Apply(kestro::bench::worstCaseAt<10'000, 100'000, 1'000'000>)

KESTRO_SCRUB_WORST_CASE(relativeRun);
KESTRO_SCRUB_WORST_CASE(relativeFile);
KESTRO_SCRUB_WORST_CASE(schemeRun);
KESTRO_SCRUB_WORST_CASE(localParts);
KESTRO_SCRUB_WORST_CASE(unclosedQuotes);
KESTRO_SCRUB_WORST_CASE(remarks);

} // namespace
