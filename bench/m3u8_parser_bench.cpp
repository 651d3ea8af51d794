// Parsing a large IPTV playlist. Goals, on the 5.6 MB, 30,000-channel list below: a warm
// parse in at most 15 ms; the first parse in a fresh process at most 2x a warm one; decoding
// plus parsing the list from GBK bytes at most 1.2x the same from UTF-8. Each goal is printed
// at the end as a ratio of paired runs. Also measured: the in-memory size per MB of list, and
// the worst-case lines, whose time must grow linearly with their length.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/playlist_charset.h"
#include "provider_playlist.h"
#include "resident_memory.h"
#include "worst_case.h"

namespace {

using kestro::M3u8Parser;
using kestro::PlaylistCharset;
using kestro::bench::providerPlaylist;

const QString& playlist() {
    static const QString text = providerPlaylist(30'000);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double nowMs(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the goal lines at the end print.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> measured;
    return measured;
}

void BM_ParseProviderPlaylist(benchmark::State& state) {
    const QString& text = playlist();
    qsizetype channels = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        kestro::M3u8Playlist parsed = M3u8Parser::parse(text, QStringLiteral("Bench"));
        ms.push_back(nowMs(timer));
        channels = parsed.channels.size();
        benchmark::DoNotOptimize(channels);
        // The adapter keeps the playlist; freeing it is not part of parsing.
        state.PauseTiming();
        parsed = kestro::M3u8Playlist();
        state.ResumeTiming();
    }
    const qint64 bytes = text.toUtf8().size();
    figures()["warm"] = median(ms);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["channels"] = double(channels);
    state.counters["median_ms"] = median(ms);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseProviderPlaylist)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8(benchmark::State& state) {
    const QByteArray bytes = playlist().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlaylistCharset::decode(bytes, QStringLiteral("text/plain")));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

QByteArray gbkBytes() {
    QStringEncoder encoder("GBK");
    return encoder.encode(playlist());
}

// No charset declared: strict UTF-8 fails, then strict GBK succeeds.
void BM_DecodeUndeclaredGbk(benchmark::State& state) {
    const QByteArray bytes = gbkBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlaylistCharset::decode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeUndeclaredGbk)->Unit(benchmark::kMillisecond);

// Bytes to channels, as the adapter does for a list served without a charset: the GBK and the
// UTF-8 form of the same list one after the other, the ratio taken per pair.
void BM_DecodeAndParseGbkAgainstUtf8(benchmark::State& state) {
    const QByteArray utf8 = playlist().toUtf8();
    const QByteArray gbk = gbkBytes();
    auto run = [](const QByteArray& bytes) {
        QElapsedTimer timer;
        timer.start();
        kestro::M3u8Playlist parsed = M3u8Parser::parse(PlaylistCharset::decode(bytes));
        const double ms = nowMs(timer);
        benchmark::DoNotOptimize(parsed.channels.size());
        return ms;
    };
    std::vector<double> ratios, gbkMs, utf8Ms;
    for (auto _ : state) {
        utf8Ms.push_back(run(utf8));
        gbkMs.push_back(run(gbk));
        ratios.push_back(gbkMs.back() / utf8Ms.back());
    }
    figures()["gbk_ratio"] = median(ratios);
    state.counters["utf8_ms"] = median(utf8Ms);
    state.counters["gbk_ms"] = median(gbkMs);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_DecodeAndParseGbkAgainstUtf8)->Unit(benchmark::kMillisecond)->Iterations(20);

// A child process per sample: it reads the list, decodes it, then parses it for the first
// time and once more warm, and prints both times and the minor faults of the first parse.
constexpr char kColdChildFlag[] = "--cold-parse-child";

int coldParseChild(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QString text = PlaylistCharset::decode(file.readAll());
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    kestro::M3u8Playlist cold = M3u8Parser::parse(text, QStringLiteral("Bench"));
    const double coldMs = nowMs(timer);
    getrusage(RUSAGE_SELF, &after);
    const qsizetype channels = cold.channels.size();
    cold = kestro::M3u8Playlist();
    std::vector<double> warm;
    for (int i = 0; i < 5; ++i) {
        timer.start();
        kestro::M3u8Playlist again = M3u8Parser::parse(text, QStringLiteral("Bench"));
        warm.push_back(nowMs(timer));
        benchmark::DoNotOptimize(again.channels.size());
    }
    std::printf("%.4f %.4f %ld %lld\n", coldMs, median(warm), after.ru_minflt - before.ru_minflt,
                static_cast<long long>(channels));
    return 0;
}

void BM_ColdParse(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(playlist().toUtf8()) < 0) {
            state.SkipWithError("cannot write the list");
            return;
        }
    }
    std::vector<double> coldMs, warmMs, ratios, faults;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kColdChildFlag), path});
        if (!child.waitForFinished(60'000) || child.exitCode() != 0) {
            state.SkipWithError("the child parse failed");
            return;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 4) {
            state.SkipWithError("unexpected child output");
            return;
        }
        coldMs.push_back(fields[0].toDouble());
        warmMs.push_back(fields[1].toDouble());
        faults.push_back(fields[2].toDouble());
        ratios.push_back(coldMs.back() / warmMs.back());
        state.SetIterationTime(coldMs.back() / 1e3);
    }
    figures()["cold"] = median(coldMs);
    figures()["cold_ratio"] = median(ratios);
    state.counters["cold_ms"] = median(coldMs);
    state.counters["warm_ms"] = median(warmMs);
    state.counters["ratio"] = median(ratios);
    state.counters["minor_faults"] = median(faults);
}
BENCHMARK(BM_ColdParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What keeping the parsed list costs: resident memory gained per MB of UTF-8 list, with the
// decoded text freed as the adapter frees it. Fresh lists, so nothing is shared with an
// earlier parse.
void BM_ResidentPerMegabyte(benchmark::State& state) {
    const QByteArray bytes = providerPlaylist(int(state.range(0))).toUtf8();
    double perMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = residentKb();
        state.ResumeTiming();
        kestro::M3u8Playlist parsed;
        {
            const QString text = PlaylistCharset::decode(bytes);
            parsed = M3u8Parser::parse(text, QStringLiteral("Bench"));
        }
        state.PauseTiming();
        perMb = double(residentKb() - before) / 1024.0 / (double(bytes.size()) / 1e6);
        benchmark::DoNotOptimize(parsed.channels.size());
        parsed = kestro::M3u8Playlist();
        state.ResumeTiming();
    }
    state.counters["list_MB"] = double(bytes.size()) / 1e6;
    state.counters["RSS_MB_per_MB"] = perMb;
}
BENCHMARK(BM_ResidentPerMegabyte)->Arg(150'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Worst cases, each one line of 10k, 100k and 200k characters under an entry (the reader skips
// lines past 256k): time must grow linearly (the BigO line of each family reports the fit).
QString entryWith(const QString& extinf, const QString& url = QStringLiteral("http://h/s")) {
    return QStringLiteral("#EXTM3U\n#EXTINF:-1 ") + extinf + QStringLiteral(",T\n") + url + u'\n';
}
QString equalsRun(qsizetype n) {
    return entryWith(QString(n, u'='));
}
QString unquotedAttributes(qsizetype n) {
    QString attributes;
    for (qsizetype i = 0; attributes.size() < n; ++i)
        attributes += QStringLiteral("a%1=v ").arg(i);
    return entryWith(attributes);
}
QString quotedAttributes(qsizetype n) {
    QString attributes;
    for (qsizetype i = 0; attributes.size() < n; ++i)
        attributes += QStringLiteral("a%1=\"v\" ").arg(i);
    return entryWith(attributes);
}
QString pipeHeaders(qsizetype n) {
    QString query;
    for (qsizetype i = 0; query.size() < n; ++i)
        query += QStringLiteral("&X-H%1=v").arg(i);
    return entryWith(QString(), QStringLiteral("http://h/s|") + query);
}
QString httpHeaderKeys(qsizetype n) {
    QString object = QStringLiteral("{");
    for (qsizetype i = 0; object.size() < n; ++i)
        object += QStringLiteral("\"X-H%1\":\"v\",").arg(i);
    object.back() = u'}';
    return QStringLiteral("#EXTM3U\n#EXTINF:-1,T\n#EXTHTTP:") + object +
           QStringLiteral("\nhttp://h/s\n");
}
QString joinedUrls(qsizetype n) {
    QString line;
    for (qsizetype i = 0; line.size() < n; ++i)
        line += QStringLiteral("http://h/%1#").arg(i);
    return entryWith(QString(), line);
}
QString nestedHeaderValue(qsizetype n) {
    return QStringLiteral("#EXTM3U\n#EXTINF:-1,T\n#EXTHTTP:{\"X\":") + QString(n / 2, u'[') +
           QString(n / 2, u']') + QStringLiteral("}\nhttp://h/s\n");
}

template <QString (*Make)(qsizetype)> void BM_WorstCase(benchmark::State& state) {
    kestro::bench::measureWorstCase(state, Make(state.range(0)), [](const QString& input) {
        benchmark::DoNotOptimize(M3u8Parser::parse(input));
    });
}

#define KESTRO_WORST_CASE(make)                                                                    \
    BENCHMARK_TEMPLATE(BM_WorstCase, make)                                                         \
        ->Apply(kestro::bench::worstCaseAt<10'000, 100'000, 200'000>)

KESTRO_WORST_CASE(equalsRun);
KESTRO_WORST_CASE(unquotedAttributes);
KESTRO_WORST_CASE(quotedAttributes);
KESTRO_WORST_CASE(pipeHeaders);
KESTRO_WORST_CASE(httpHeaderKeys);
KESTRO_WORST_CASE(joinedUrls);
KESTRO_WORST_CASE(nestedHeaderValue);

void printGoal(const char* what, const char* key, double limit, const char* unit) {
    const auto found = figures().find(key);
    if (found == figures().end())
        return;
    std::printf("%-46s %8.3f%s (goal <= %g%s): %s\n", what, found->second, unit, limit, unit,
                found->second <= limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kColdChildFlag)
        return coldParseChild(argv[2]);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoal("warm parse, median", "warm", 15, " ms");
    printGoal("first parse / warm parse, median of pairs", "cold_ratio", 2, "x");
    printGoal("GBK / UTF-8 decode+parse, median of pairs", "gbk_ratio", 1.2, "x");
    return 0;
}
