// The comment answer and the episode pick. Goals: 50,000 comments read, sorted and turned into
// the cached form in at most 4x nlohmann's parse of the same body (the yardstick); picking an
// episode from 50 anime of 40 episodes each in at most 5 ms; the UI thread's share of a read
// (handing the work to the pool and taking the sorted list and the cached form back) at most
// 2 ms. Each goal is printed at the end from the medians.

#include <QByteArray>
#include <QCoreApplication>
#include <QCoroTask>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/danmaku/danmaku_api_client.h"
#include "domain/danmaku/danmaku_matching.h"
#include "domain/media/shared_list.h"
#include "toolkit/async/run_on.h"
#include "ui_frames.h"

namespace {

using BenchClock = std::chrono::steady_clock;

const QByteArray& commentAnswer() {
    static const QByteArray body = [] {
        static const char* texts[] = {"233", "前方高能", "这段我看了八百遍了都不腻", "nice one",
                                      "哈哈哈哈哈哈哈哈哈哈哈哈"};
        nlohmann::ordered_json comments = nlohmann::ordered_json::array();
        for (int i = 0; i < 50'000; ++i) {
            // Out of order, as servers with related sources answer.
            const double time = double((i * 7919) % 86'400) / 60.0;
            comments.push_back({{"cid", i},
                                {"p", std::to_string(time) + ",1,16777215," + std::to_string(i)},
                                {"m", texts[i % 5]}});
        }
        return QByteArray::fromStdString(
            nlohmann::ordered_json{{"count", 50'000}, {"comments", comments}}.dump());
    }();
    return body;
}

std::vector<kestro::DanmakuSearchAnime> searchAnswer() {
    std::vector<kestro::DanmakuSearchAnime> animes;
    for (int a = 0; a < 50; ++a) {
        kestro::DanmakuSearchAnime anime;
        anime.animeId = a;
        anime.animeTitle = QStringLiteral("葬送的芙莉莲 第%1季").arg(a % 4 + 1);
        anime.type = QStringLiteral("tvseries");
        for (int e = 1; e <= 40; ++e)
            anime.episodes.push_back({a * 100 + e, QStringLiteral("第%1话 勇者的故事 %2").arg(e).arg(a)});
        animes.push_back(std::move(anime));
    }
    return animes;
}

std::map<std::string, double>& figures() {
    static std::map<std::string, double> measured;
    return measured;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Work> void measure(benchmark::State& state, const char* name, Work work) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        auto result = work();
        ms.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
        benchmark::DoNotOptimize(result);
    }
    figures()[name] = median(ms);
    state.counters["median_ms"] = figures()[name];
}

void BM_CommentsReadSortedCached(benchmark::State& state) {
    const QByteArray& body = commentAnswer();
    measure(state, "comments", [&body] {
        std::vector<kestro::DanmakuComment> comments =
            kestro::parseDanmakuComments(body, QStringLiteral("s1"));
        std::stable_sort(comments.begin(), comments.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        return kestro::danmakuCacheText(comments);
    });
}

// The read as the comment loader runs it: read and sorted on the pool, taken into the shared
// list on the UI thread, the cached form made on the pool from the same list. The figure is
// the UI thread's CPU time from handing the work over to holding both results (letting them go
// is the page's business later, not the read's).
struct CommentsRead {
    kestro::SharedList<kestro::DanmakuComment> comments;
    QString cached;
};

QCoro::Task<CommentsRead> readOnPool(const QByteArray& body) {
    QCoro::Task<std::vector<kestro::DanmakuComment>> reading =
        kestro::runOn(kestro::danmakuParsing(), [&body] {
            std::vector<kestro::DanmakuComment> comments =
                kestro::parseDanmakuComments(body, QStringLiteral("s1"));
            std::stable_sort(comments.begin(), comments.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
            return comments;
        });
    std::vector<kestro::DanmakuComment> comments = co_await std::move(reading);
    const std::vector<kestro::DanmakuComment>* source = &comments;
    QCoro::Task<QString> encoding =
        kestro::runOn(kestro::danmakuParsing(), [source] { return kestro::danmakuCacheText(*source); });
    QString text = co_await std::move(encoding);
    co_return CommentsRead{kestro::SharedList<kestro::DanmakuComment>(std::move(comments)),
                           std::move(text)};
}

void BM_CommentsReadUiThread(benchmark::State& state) {
    const QByteArray& body = commentAnswer();
    std::vector<double> ms;
    for (auto _ : state) {
        const double start = kestro::bench::threadCpuMs();
        CommentsRead made = QCoro::waitFor(readOnPool(body));
        ms.push_back(kestro::bench::threadCpuMs() - start);
        benchmark::DoNotOptimize(made);
        // Freed on the pool, as the page's list is not freed within the read.
        QCoro::waitFor(kestro::runOn(kestro::danmakuParsing(), [gone = std::move(made)] {}));
    }
    figures()["ui"] = median(ms);
    state.counters["ui_thread_ms"] = figures()["ui"];
}

// The parts, to show where the time goes.
void BM_CommentsReadOnly(benchmark::State& state) {
    const QByteArray& body = commentAnswer();
    measure(state, "read", [&body] { return kestro::parseDanmakuComments(body, QStringLiteral("s1")); });
}

void BM_CachedFormOnly(benchmark::State& state) {
    const std::vector<kestro::DanmakuComment> comments =
        kestro::parseDanmakuComments(commentAnswer(), QStringLiteral("s1"));
    measure(state, "cached", [&comments] { return kestro::danmakuCacheText(comments); });
}

void BM_NlohmannParse(benchmark::State& state) {
    const QByteArray& body = commentAnswer();
    measure(state, "nlohmann", [&body] { return nlohmann::json::parse(body.begin(), body.end()); });
}

void BM_PickFrom50x40(benchmark::State& state) {
    const std::vector<kestro::DanmakuSearchAnime> animes = searchAnswer();
    kestro::DanmakuMediaFacts facts;
    facts.kind = QStringLiteral("episode");
    facts.seriesName = QStringLiteral("葬送的芙莉莲");
    facts.seasonNumber = 2;
    facts.episodeNumber = 12;
    const QString cleaned = kestro::cleanDanmakuEpisodeName(QStringLiteral("勇者的故事"), {});
    measure(state, "pick", [&] {
        return kestro::pickDanmakuEpisode(animes, *facts.seriesName, facts, true, cleaned);
    });
}

BENCHMARK(BM_CommentsReadSortedCached)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CommentsReadUiThread)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_CommentsReadOnly)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_CachedFormOnly)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PickFrom50x40)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double comments = figures()["comments"];
    const double nlohmann = figures()["nlohmann"];
    if (nlohmann > 0)
        std::printf("%-52s %6.2fx (goal <= 4x): %s\n", "read, sort, cached form / nlohmann parse",
                    comments / nlohmann, comments / nlohmann <= 4 ? "met" : "MISSED");
    const double ui = figures()["ui"];
    std::printf("%-52s %6.3f ms (goal <= 2 ms): %s\n", "read on the pool: UI thread's CPU", ui,
                ui <= 2 ? "met" : "MISSED");
    const double pick = figures()["pick"];
    std::printf("%-52s %6.3f ms (goal <= 5 ms): %s\n", "pick from 50 anime x 40 episodes", pick,
                pick <= 5 ? "met" : "MISSED");
    return 0;
}
