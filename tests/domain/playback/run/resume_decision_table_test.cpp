#include <gtest/gtest.h>
#include <string>

#include "domain/history/resume_decision.h"

namespace kestro {
namespace {

using namespace std::chrono;

// One row per way the resume can go; each names the side that must win and why.
struct ResumeRow {
    const char* name;
    std::optional<microseconds> duration;
    bool finished;
    std::optional<microseconds> local;
    std::optional<std::int64_t> localAt;
    std::optional<microseconds> server;
    std::optional<std::int64_t> serverAt;
    ResumeDecision expected;
};

class ResumeDecisionTable : public testing::TestWithParam<ResumeRow> {};

TEST_P(ResumeDecisionTable, NamesTheWinner) {
    const ResumeRow& row = GetParam();
    const auto at = [](std::optional<std::int64_t> micros) -> std::optional<Timestamp> {
        if (!micros)
            return std::nullopt;
        return Timestamp::fromMicros(*micros, true);
    };
    const ResumeDecision decision =
        decideResume(row.duration, row.finished, row.local, at(row.localAt), row.server,
                     at(row.serverAt));
    EXPECT_EQ(toString(decision.winner), toString(row.expected.winner)) << row.name;
    EXPECT_EQ(decision.position.count(), row.expected.position.count()) << row.name;
}

constexpr microseconds kHour = hours(1);

INSTANTIATE_TEST_SUITE_P(
    Rows, ResumeDecisionTable,
    testing::Values(
        ResumeRow{"nothing stored", kHour, false, {}, {}, {}, {}, {}},
        ResumeRow{"local only", kHour, false, minutes(10), 100, {}, {}, {ResumeWinner::local, minutes(10)}},
        ResumeRow{"server only", kHour, false, {}, {}, minutes(12), 200, {ResumeWinner::server, minutes(12)}},
        ResumeRow{"local at 5 s is not usable", kHour, false, seconds(5), 100, {}, {}, {}},
        ResumeRow{"just past 5 s is usable", kHour, false, seconds(5) + microseconds(1), 100, {}, {},
                  {ResumeWinner::local, seconds(5) + microseconds(1)}},
        ResumeRow{"local at 90 % is not usable", minutes(100), false, minutes(90), 100, {}, {}, {}},
        ResumeRow{"server at 90 % is not usable, local wins", minutes(100), false, minutes(20), 100,
                  minutes(90), 200, {ResumeWinner::local, minutes(20)}},
        ResumeRow{"unknown duration: no upper limit", {}, false, hours(3), 100, {}, {},
                  {ResumeWinner::local, hours(3)}},
        ResumeRow{"finished local gives way to the server", kHour, true, minutes(10), 300,
                  minutes(5), 100, {ResumeWinner::server, minutes(5)}},
        ResumeRow{"finished and no server: none", kHour, true, minutes(10), 300, {}, {}, {}},
        ResumeRow{"server later and further", kHour, false, minutes(10), 100, minutes(20), 200,
                  {ResumeWinner::server, minutes(20)}},
        ResumeRow{"server later but behind: local", kHour, false, minutes(20), 100, minutes(10), 200,
                  {ResumeWinner::local, minutes(20)}},
        ResumeRow{"server further but earlier: local", kHour, false, minutes(10), 200, minutes(20),
                  100, {ResumeWinner::local, minutes(10)}},
        ResumeRow{"local has no time: server further wins", kHour, false, minutes(10), {},
                  minutes(20), {}, {ResumeWinner::server, minutes(20)}},
        ResumeRow{"server has no time: local", kHour, false, minutes(10), 100, minutes(20), {},
                  {ResumeWinner::local, minutes(10)}},
        ResumeRow{"same time: local", kHour, false, minutes(10), 100, minutes(20), 100,
                  {ResumeWinner::local, minutes(10)}}),
    [](const testing::TestParamInfo<ResumeRow>& info) { return "Row" + std::to_string(info.index); });

} // namespace
} // namespace kestro
