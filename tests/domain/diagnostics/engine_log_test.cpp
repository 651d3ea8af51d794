#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/engine_log_settings.h"
#include "domain/diagnostics/mpv_log_stream.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

struct CollapseCase {
    const char* name;
    // (key, milliseconds since the start) in order.
    std::vector<std::pair<const char*, int>> messages;
    std::vector<int> answers;
};

void PrintTo(const CollapseCase& c, std::ostream* os) {
    *os << c.name;
}

class MpvLogCollapserTest : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(MpvLogCollapserTest, CollapsesRepeatsWithinASecondOfTheLastCopyLetThrough) {
    ScriptedClock clock;
    MpvLogCollapser collapser;
    const std::chrono::microseconds start = clock.monotonic();
    std::vector<int> answers;
    for (const auto& [key, ms] : GetParam().messages)
        answers.push_back(collapser.acceptAndFlush(key, start + std::chrono::milliseconds(ms)));
    EXPECT_EQ(answers, GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MpvLogCollapserTest,
    ::testing::Values(
        CollapseCase{"four_repeats_then_another",
                     {{"a", 0}, {"a", 100}, {"a", 200}, {"a", 400}, {"b", 450}},
                     {0, -1, -1, -1, 3}},
        CollapseCase{"steady_repeat_gets_through_once_a_second",
                     {{"a", 0}, {"a", 300}, {"a", 600}, {"a", 900}, {"a", 1200}, {"a", 1500},
                      {"a", 1800}, {"a", 2100}, {"a", 2400}},
                     {0, -1, -1, -1, 3, -1, -1, -1, 3}},
        CollapseCase{"window_edge", {{"a", 0}, {"a", 999}, {"a", 1000}}, {0, -1, 1}},
        CollapseCase{"alternating_keys_never_collapse", {{"a", 0}, {"b", 10}, {"a", 20}},
                     {0, 0, 0}}));

class MpvLogStreamTest : public ::testing::Test {
protected:
    void add(const char* level, const char* text, const char* prefix = "ffmpeg") {
        controller_.add(velune::PlayerLog{prefix, level, text});
    }

    AppLogTail log_;
    ScriptedClock clock_;
    velune::StreamController<velune::PlayerLog> controller_;
    velune::StateStream<velune::PlayerLog> stream_{controller_, false};
};

TEST_F(MpvLogStreamTest, WarningsAndErrorsReachTheAppLogCollapsed) {
    const auto wired = wireMpvLogStream(stream_);
    add("info", "playing");
    add("debug", "frame");
    for (int i = 0; i < 4; ++i) {
        add("warn", "stream: no data");
        clock_.advance(100ms);
    }
    add("error", "vd: Could not open codec.", "vd");
    add("fatal", "out of memory", "cplayer");

    const QStringList lines = log_.lines("[mpv]");
    const QStringList expected{
        "[WARN] [mpv] [ffmpeg] stream: no data",
        "[ERROR] [mpv] [vd] (previous message repeated 3 more time(s) within 1s)",
        "[ERROR] [mpv] [vd] vd: Could not open codec.",
        "[ERROR] [mpv] [cplayer] out of memory"};
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(expected[i])) << lines[i].toStdString();
}

TEST_F(MpvLogStreamTest, TheLogRedactsEngineLinesAndStopsWithTheSubscription) {
    {
        const auto wired = wireMpvLogStream(stream_);
        add("warn", "Opening failed: https://media.example/v.mkv?api_key=s3cr3tToken");
    }
    add("warn", "after the end");
    const QStringList lines = log_.lines("[mpv]");
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines[0].contains("s3cr3tToken")) << lines[0].toStdString();
}

TEST(EngineLogSettings, TheSwitchFollowsItsPreference) {
    TempDir temp;
    const QString path = temp.filePath(QStringLiteral("prefs.json"));
    ScopedInstance<EngineLogSettings> settings{EngineLogSettings{}};
    auto store = runTask(PreferencesStore::open(path));
    runTask(EngineLogSettings::load(SharedFuture<PreferencesStore*>::ready(store.get())));
    EXPECT_FALSE(EngineLogSettings::instance().enabled);

    runTask(store->setBool(EngineLogSettings::kPreferenceKey, true));
    runTask(store->settle());
    auto reopened = runTask(PreferencesStore::open(path));
    runTask(EngineLogSettings::load(SharedFuture<PreferencesStore*>::ready(reopened.get())));
    EXPECT_TRUE(EngineLogSettings::instance().enabled);
}

TEST(EngineLogSettings, TheSwitchStaysOffWithoutAStore) {
    AppLogTail log;
    ScopedInstance<EngineLogSettings> settings{EngineLogSettings{true}};
    SharedFuture<PreferencesStore*>::Promise failed;
    failed.fail(std::make_exception_ptr(KestroError(QStringLiteral("unreadable"))));
    runTask(EngineLogSettings::load(failed.future()));
    EXPECT_FALSE(EngineLogSettings::instance().enabled);
    EXPECT_EQ(log.lines("[WARN] [Diagnostics] EngineLogSettings.load failed: unreadable").size(),
              1);
}

} // namespace
} // namespace kestro::test
