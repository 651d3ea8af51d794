// The media-server answer reader on 10 MB of ordinary items and on one 10 MB wide object, beside
// nlohmann's own parser on the same bytes. Goals: the wide object read in at most 2x the time
// of the items; the reader at most 1.5x nlohmann's parser on each. nlohmann's ordered tree, the
// one the reader builds, searches its keys for every key, so the yardstick is its sorted tree
// (nlohmann::json); its ordered one is shown on the items alone. Each goal is printed at the
// end as the ratio of the medians.

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/models/emby/emby_json.h"
#include "support/media_server_answers.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kAnswerBytes = 10 << 20;

const std::string& itemsAnswer() {
    static const std::string body = kestro::test::ordinaryItemsAnswer(kAnswerBytes);
    return body;
}

const std::string& wideAnswer() {
    static const std::string body = kestro::test::wideObjectAnswer(kAnswerBytes);
    return body;
}

// The median milliseconds of each benchmark, by name.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> measured;
    return measured;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times `read` on the body; freeing the tree is not part of reading.
template <typename Read>
void measure(benchmark::State& state, const char* name, const std::string& body, Read read) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto tree = read(body);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        tree = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * body.size()));
    figures()[name] = median(ms);
    state.counters["median_ms"] = figures()[name];
}

auto ours(const std::string& body) {
    return kestro::parseEmbyJson(body.data(), body.data() + body.size(),
                                 QStringLiteral("The answer"))
        .value();
}

void BM_ReaderItems(benchmark::State& state) {
    measure(state, "reader_items", itemsAnswer(), ours);
}
void BM_ReaderWideObject(benchmark::State& state) {
    measure(state, "reader_wide", wideAnswer(), ours);
}
void BM_NlohmannItems(benchmark::State& state) {
    measure(state, "nlohmann_items", itemsAnswer(),
            [](const std::string& body) { return nlohmann::json::parse(body); });
}
void BM_NlohmannWideObject(benchmark::State& state) {
    measure(state, "nlohmann_wide", wideAnswer(),
            [](const std::string& body) { return nlohmann::json::parse(body); });
}
void BM_NlohmannOrderedItems(benchmark::State& state) {
    measure(state, "nlohmann_ordered_items", itemsAnswer(),
            [](const std::string& body) { return nlohmann::ordered_json::parse(body); });
}

BENCHMARK(BM_ReaderItems)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReaderWideObject)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_NlohmannItems)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_NlohmannWideObject)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_NlohmannOrderedItems)->Unit(benchmark::kMillisecond)->MinTime(2);

void printGoal(const char* what, const char* over, const char* under, double limit) {
    const auto a = figures().find(over);
    const auto b = figures().find(under);
    if (a == figures().end() || b == figures().end())
        return;
    const double ratio = a->second / b->second;
    std::printf("%-44s %6.2fx (goal <= %gx): %s\n", what, ratio, limit,
                ratio <= limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoal("wide object / items, reader", "reader_wide", "reader_items", 2);
    printGoal("reader / nlohmann, items", "reader_items", "nlohmann_items", 1.5);
    printGoal("reader / nlohmann, wide object", "reader_wide", "nlohmann_wide", 1.5);
    return 0;
}
