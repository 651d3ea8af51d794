#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/diagnostics/diagnostics_channel.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/engine_environment.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Answers the environment it holds, or never when held.
class EnvironmentChannel final : public DiagnosticsChannel {
public:
    std::optional<QVariantMap> environment;
    SharedFuture<void>::Promise release;
    bool hold = false;

    QCoro::Task<QVariantList> getExitHistory(int) override { co_return QVariantList{}; }
    QCoro::Task<QVariantMap> getExitTrace(int, int, qint64) override { co_return QVariantMap{}; }
    QCoro::Task<std::optional<QVariantMap>> getEngineEnvironment() override {
        if (hold)
            co_await release.future();
        co_return environment;
    }
};

QVariantMap font(const QString& file, int index, QStringList locales = {}) {
    return {{"file", file}, {"ttcIndex", index}, {"locales", locales}, {"sizeBytes", 1024.7}};
}

class EngineEnvironmentTest : public ::testing::Test {
protected:
    EngineEnvironment load(std::optional<QVariantMap> answer) {
        channel->environment = std::move(answer);
        return runTask(EngineEnvironmentLoader::load());
    }

    std::shared_ptr<EnvironmentChannel> channel = std::make_shared<EnvironmentChannel>();
    ScopedInstance<DiagnosticsChannelSource> source{DiagnosticsChannelSource{channel}};
    ScopedInstance<EngineEnvironment> current{EngineEnvironment{}};
};

TEST_F(EngineEnvironmentTest, APlatformAnswerBecomesTheCurrentEnvironmentWithItsLines) {
    const QVariantList fonts{font("/fonts/CjkCollection.ttc", 0), font("/fonts/CjkCollection.ttc", 1),
                             font("/fonts/CjkCollection.ttc", 2, {"zh-Hans"}),
                             font("/fonts/CjkCollection.ttc", 3, {"zh-Hans-CN"}),
                             font("/fonts/CjkCollection.ttc", 4), font("/fonts/Fallback.ttf", 0),
                             QVariant("dropped")};
    const EngineEnvironment env = load(QVariantMap{{"supportedAbis", QVariantList{"arm64-v8a", 7}},
                                                   {"activeAbi", "arm64-v8a"},
                                                   {"is64Bit", true},
                                                   {"sdkInt", 33.9},
                                                   {"cjkFonts", fonts}});
    EXPECT_TRUE(env.supported);
    EXPECT_EQ(env.sdkInt, 33);
    EXPECT_EQ(env.supportedAbis, (QStringList{"arm64-v8a", "7"}));
    EXPECT_EQ(env.fontSource, "unavailable");
    ASSERT_EQ(env.cjkFonts.size(), 6u);
    EXPECT_EQ(env.cjkFonts[0].matchedBy, "filename");
    EXPECT_EQ(env.cjkFonts[0].sizeBytes, 1024);
    EXPECT_EQ(env.cjkFontsHudLine, "2: CjkCollection.ttc(ttc×5 Hans#2), Fallback.ttf");
    EXPECT_EQ(env.abiHudLine, "arm64-v8a,7 · proc arm64-v8a (64-bit)");
    EXPECT_EQ(EngineEnvironment::instance(), env);
    EXPECT_EQ(env.toJson().dump().substr(0, 90),
              R"({"supported":true,"supportedAbis":["arm64-v8a","7"],"activeAbi":"arm64-v8a","is64Bit":true)");
}

TEST_F(EngineEnvironmentTest, TheLinesFollowTheirRules) {
    QVariantList five;
    for (const char* file : {"/a/One.otf", "/a/Two.TTC", "/a/Three.ttf", "/a/Four.ttf", "/a/Five.ttf"})
        five << font(file, 0);
    const EngineEnvironment many = load(QVariantMap{{"cjkFonts", five}});
    EXPECT_EQ(many.cjkFontsHudLine, "5: One.otf, Two.TTC(ttc×1), Three.ttf, Four.ttf, …");
    EXPECT_EQ(many.abiHudLine, "? · proc ? (32-bit)");
    EXPECT_EQ(load(QVariantMap{}).cjkFontsHudLine, "");
}

TEST_F(EngineEnvironmentTest, NoAnswerAWrongKindOrSilenceIsTheUnsupportedEnvironment) {
    EXPECT_EQ(load(std::nullopt), EngineEnvironment::unsupported());
    EXPECT_EQ(load(QVariantMap{{"sdkInt", "33"}}), EngineEnvironment::unsupported());
    EXPECT_EQ(load(QVariantMap{{"cjkFonts", QVariantList{QVariantMap{{"ttcIndex", "x"}}}}}),
              EngineEnvironment::unsupported());
    EXPECT_EQ(EngineEnvironment::unsupported().toJson().dump(),
              R"({"supported":false,"supportedAbis":[],"activeAbi":"","is64Bit":false,"sdkInt":0,)"
              R"("fontSource":"unavailable","cjkFonts":[]})");

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    channel->hold = true;
    channel->environment = QVariantMap{{"sdkInt", 30}};
    const SharedFuture<EngineEnvironment> loading =
        startTask(EngineEnvironmentLoader::load(timers.starter()));
    timers.advance(1999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(loading.isFinished());
    timers.advance(1ms);
    EXPECT_EQ(runTask(loading.wait()), EngineEnvironment::unsupported());
}

TEST(EngineInterfaceReportTest, TheReportBelongsToThisProcessOnlyByItsToken) {
    const QString token = engineCheckProcessToken();
    EXPECT_TRUE(token.startsWith("pid:" + QString::number(QCoreApplication::applicationPid()) +
                                 " started:"));
    EXPECT_EQ(engineCheckProcessToken(), token) << "fixed for the process";
    struct Case {
        QString report;
        bool ours;
    };
    const QString otherPid = QString(token).replace(QStringLiteral("pid:"), QStringLiteral("pid:9"));
    const Case cases[] = {
        {R"({"process":")" + token + R"(","x":1})", true},
        {R"({"process":")" + otherPid + R"("})", false},
        {R"({"process":")" + token.left(token.size() - 2) + R"("})", false},
        {R"([")" + token + R"("])", false},
        {"not json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineReportIsFromThisProcess(c.report), c.ours) << c.report.toStdString();

    TempDir temp;
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{temp.path()}};
    EXPECT_EQ(runTask(EngineInterfaceReportStore::loadJson()), std::nullopt);
    temp.writeFile("diagnostics/engine/engine_interface.json", "{\"process\":1}");
    EXPECT_EQ(runTask(EngineInterfaceReportStore::loadJson()), "{\"process\":1}");
}

TEST(DiagnosticsChannelTest, TheInertChannelAnswersItsFixedValuesAtOnce) {
    InertDiagnosticsChannel inert;
    EXPECT_TRUE(runTask(inert.getExitHistory(16)).isEmpty());
    const QVariantMap trace = runTask(inert.getExitTrace(4 << 20, 5, 1));
    EXPECT_EQ(trace.value("found"), false);
    EXPECT_EQ(trace.value("traceFormat"), "none");
    EXPECT_TRUE(trace.value("bytes").isNull());
    EXPECT_EQ(trace.value("truncated"), false);
    EXPECT_EQ(runTask(inert.getEngineEnvironment()), std::nullopt);
}

} // namespace
} // namespace kestro::test
