// Throughput of the log redaction on realistic log text, and its growth on worst-case input.
// Goal: at least 30 MB/s on one core for realistic text; time linear in the input size for
// the worst cases.

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include "core/logging/log_redaction.h"
#include "worst_case.h"

namespace {

using kestro::redactFreeText;

// About 15 % of the lines carry URLs, tokens or credentials, as a real log does.
QStringList realisticLines() {
    // These carry no URL or credential, so they measure what redaction costs when there is nothing
    // to hide.
    const QStringList plain{
        "[INFO] [Player] Opened item 12345 in 230 ms, hardware decoding off",
        "[DEBUG] [Danmaku] Matched episode 5521 with score 0.92 after 3 candidates",
        "[INFO] [Subtitle] Loaded 3 tracks from the container, selected track 2 (eng)",
        "[DEBUG] [Thumbnail] Generated 24 frames for item 998 in 1.8 s using two workers",
        "[INFO] [SourceManager] Refreshed 6 sources; 2 changed, 4 unchanged since last check",
        "[WARN] [Playback] Buffer underrun at 00:41:17, waiting 250 ms before resuming",
        "[DEBUG] [TVFocus] Focus moved from PosterCard#12 to PosterCard#13 by key Right",
        "[INFO] [AppStorage] Storage layout checked: documents, cache and logs are in place",
        "[DEBUG] [Epg] Indexed 1,204 programmes for 38 channels from the guide",
        "[INFO] [Download] Progress 57% (1.2 GB of 2.1 GB), 4.6 MB/s, about 3 minutes left",
        "[DEBUG] [Router] Pushed /player with arguments {itemId: 4711, resume: true}",
    };
    // Four entries from six literals: the first two entries are each split over two adjacent
    // strings. Each shows a different form: a query key, an authorization header, credentials in a
    // path and a quoted token.
    const QStringList sensitive{
        "[WARN] [EmbyClient] Request failed: GET https://emby.example.com:8920/Items/123/"
        "PlaybackInfo?api_key=abcdef0123456789&UserId=42 (HTTP 401)",
        "[ERROR] [WebDav] PROPFIND http://nas.local:5005/dav/Movies failed; Authorization: Basic "
        "dXNlcjpwYXNz",
        "[INFO] [LiveTv] Switching to http://panel.example:8080/live/john/s3cret/1234.ts",
        "[DEBUG] [Jellyfin] Session started, token=\"f00dfeedcafe0123\" for user 7",
    };
    // Sensitive lines fall at i = 3, 10, 17 up to 94, which is 14 of the 100. Dividing i by 7
    // numbers them, so they rotate: i = 3 takes the first, i = 10 the second and i = 31 the first
    // again.
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        // 4 sensitive lines in every 27: about 15 %.
        if (i % 7 == 3)
            lines << sensitive[(i / 7) % sensitive.size()];
        else
            lines << plain[i % plain.size()];
    }
    QStringList stamped;
    for (int i = 0; i < lines.size(); ++i)
        stamped << QStringLiteral("2026-03-01T14:05:%1.042311 ").arg(i % 60, 2, 10, QChar(u'0')) +
                       lines[i];
    return stamped;
}

// Cycles through the lines until the block reaches the size, so it ends on a whole line and may
// run over by part of one. The size counts UTF-16 units, which equals bytes here because the lines
// are ASCII.
QString realisticBlock(qsizetype bytes) {
    const QStringList lines = realisticLines();
    QString block;
    for (qsizetype i = 0; block.size() < bytes; ++i)
        block += lines[i % lines.size()] + u'\n';
    return block;
}

// 2 MiB of log text in one call, as the recent-log view and the export redact it.
void BM_RealisticBlock(benchmark::State& state) {
    const QString block = realisticBlock(2 * 1024 * 1024);
    // Throughput is stated in UTF-8 bytes, as a log file would hold them, not in QString's
    // two-byte units. It is measured before the loop to stay out of the timing.
    const qsizetype utf8 = block.toUtf8().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(redactFreeText(block));
    state.SetBytesProcessed(state.iterations() * utf8);
}
BENCHMARK(BM_RealisticBlock)->Unit(benchmark::kMillisecond);

// The same text one message at a time, as the log service redacts each entry.
void BM_RealisticLines(benchmark::State& state) {
    // One iteration redacts all 100 lines, so the time shown is for the set; divide by 100 for one
    // message.
    const QStringList lines = realisticLines();
    qsizetype utf8 = 0;
    for (const QString& line : lines)
        utf8 += line.toUtf8().size();
    for (auto _ : state)
        for (const QString& line : lines)
            benchmark::DoNotOptimize(redactFreeText(line));
    state.SetBytesProcessed(state.iterations() * utf8);
}
BENCHMARK(BM_RealisticLines)->Unit(benchmark::kMicrosecond);

void BM_LineWithoutUrl(benchmark::State& state) {
    const QString line = QStringLiteral("2026-03-01T14:05:09.042311 [INFO] [Player] Opened item "
                                        "12345 in 230 ms, hardware decoding off, audio ok.");
    for (auto _ : state)
        benchmark::DoNotOptimize(redactFreeText(line));
}
BENCHMARK(BM_LineWithoutUrl)->Unit(benchmark::kMicrosecond);

void BM_LineWithTwoUrls(benchmark::State& state) {
    // The two URLs differ on purpose: one has user info and a live path, the other a token in its
    // query.
    const QString line = QStringLiteral(
        "Fallback from http://u:p@a.example/live/x/y/1.ts to https://b.example/v.m3u8?token=abc");
    for (auto _ : state)
        benchmark::DoNotOptimize(redactFreeText(line));
}
BENCHMARK(BM_LineWithTwoUrls)->Unit(benchmark::kMicrosecond);

// Worst cases, each scaled 10k, 100k and 1M characters: time must grow linearly (the BigO
// line of each family reports the fit).
QString longUrlRun(qsizetype n) {
    // The sensitive key comes only after the long run, so a matcher that restarted inside the run
    // would reread it from each position.
    return QStringLiteral("http://h.example/?") + QString(n, u'a') + QStringLiteral("&token=x");
}
QString longQuotedValue(qsizetype n) {
    return QStringLiteral("token=\"") + QString(n, u'a') + u'"';
}
QString keyCandidates(qsizetype n) {
    // Every second character is an equals sign, giving n / 2 possible keys: 5,000 at the smallest
    // size.
    return QStringLiteral("a=").repeated(n / 2);
}
QString urlOfPipes(qsizetype n) {
    return QStringLiteral("http://h.example/") + QString(n, u'|');
}
QString keywordsBackToBack(qsizetype n) {
    // Keywords touch with no separator, so each match attempt starts right where another ends.
    return QStringLiteral("token").repeated(n / 5);
}
QString blanksAfterKey(qsizetype n) {
    // The key is followed by blanks alone, so a search for its separator or value runs to the end
    // and finds none.
    return QStringLiteral("password") + QString(n, u' ');
}
QString panelPrefixes(qsizetype n) {
    // The piece is 7 characters long, so the length rounds down: 10,000 gives 1,428 repeats, or
    // 9,996 characters.
    return QStringLiteral("/live/a").repeated(n / 7);
}
QString needlesWithoutSeparator(qsizetype n) {
    // Key words followed by a blank and never by a separator, so each is a candidate that leads
    // nowhere.
    return QStringLiteral("key pw ").repeated(n / 7);
}

// The generator is a template parameter, so each input shape becomes a benchmark family with its
// own name and growth fit. The input is built once, before measuring starts.
template <QString (*Make)(qsizetype)> void BM_WorstCase(benchmark::State& state) {
    kestro::bench::measureWorstCase(state, Make(state.range(0)), [](const QString& input) {
        benchmark::DoNotOptimize(redactFreeText(input));
    });
}

// Each use registers one shape at all three sizes. The expansion has no semicolon, so the use
// supplies it.
#define KESTRO_WORST_CASE(make)                                                                    \
    BENCHMARK_TEMPLATE(BM_WorstCase, make)                                                         \
        ->Apply(kestro::bench::worstCaseAt<10'000, 100'000, 1'000'000>)

KESTRO_WORST_CASE(longUrlRun);
KESTRO_WORST_CASE(longQuotedValue);
KESTRO_WORST_CASE(keyCandidates);
KESTRO_WORST_CASE(urlOfPipes);
KESTRO_WORST_CASE(keywordsBackToBack);
KESTRO_WORST_CASE(blanksAfterKey);
KESTRO_WORST_CASE(panelPrefixes);
KESTRO_WORST_CASE(needlesWithoutSeparator);

} // namespace

// Defines main(), so only one source file linked into the program may contain it.
BENCHMARK_MAIN();
