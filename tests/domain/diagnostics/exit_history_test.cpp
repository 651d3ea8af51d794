#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/diagnostics_channel.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/diagnostics_service.h"
#include "domain/diagnostics/exit_history_store.h"
#include "domain/diagnostics/proto_writer.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// Answers the exit history and traces it was given; throws when told to.
class ScriptedDiagnosticsChannel final : public DiagnosticsChannel {
public:
    QVariantList history;
    std::map<qint64, QVariantMap> traces;
    bool failHistory = false;
    int historyLimit = 0;

    QCoro::Task<QVariantList> getExitHistory(int maxEntries) override {
        historyLimit = maxEntries;
        if (failHistory)
            throw KestroError(QStringLiteral("channel gone"));
        co_return history;
    }
    QCoro::Task<QVariantMap> getExitTrace(int, int, qint64 timestampMs) override {
        co_return traces.count(timestampMs) ? traces[timestampMs]
                                            : QVariantMap{{"found", false}};
    }
    QCoro::Task<std::optional<QVariantMap>> getEngineEnvironment() override {
        co_return std::nullopt;
    }
};

QVariantMap entry(qint64 timestampMs, const QString& reasonName, QVariantMap more = {}) {
    more.insert("timestampMs", timestampMs);
    more.insert("reasonName", reasonName);
    return more;
}

class ExitHistoryTest : public ::testing::Test {
protected:
    ExitHistoryTest() { ExitHistoryStore::lastExit().reset(); }
    ~ExitHistoryTest() override { ExitHistoryStore::lastExit().reset(); }

    void capture() {
        runTask(ExitHistoryStore::captureAtStartup(
            SharedFuture<PreferencesStore*>::ready(store.get())));
    }
    std::vector<StoredExitRecord> stored() { return runTask(ExitHistoryStore::loadStored()); }
    QString exitDir() const { return temp.filePath("diagnostics/exit"); }
    qint64 watermark() { return store->getInt(ExitHistoryStore::kWatermarkKey).value_or(-1); }
    QStringList files() const {
        return QDir(exitDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                         QDir::Name);
    }

    AppLogTail log;
    TempDir temp;
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{temp.path()}};
    std::shared_ptr<ScriptedDiagnosticsChannel> channel =
        std::make_shared<ScriptedDiagnosticsChannel>();
    ScopedInstance<DiagnosticsChannelSource> source{DiagnosticsChannelSource{channel}};
    std::unique_ptr<PreferencesStore> store =
        runTask(PreferencesStore::open(temp.filePath("prefs.json")));
};

TEST_F(ExitHistoryTest, NewerAbnormalExitsAreStoredAndTheWatermarkCoversAll) {
    runTask(store->setInt(ExitHistoryStore::kWatermarkKey, 2000));
    channel->history = {entry(1000, "CRASH"), entry(2000, "CRASH"),
                        entry(3000, "SIGNALED", {{"pid", 12.9}, {"importance", 100}}),
                        QVariantMap{{"timestampMs", 5000}},
                        entry(4000, "USER_REQUESTED")};
    capture();
    EXPECT_EQ(channel->historyLimit, 16);
    EXPECT_EQ(files(), QStringList{"3000_SIGNALED.json"});
    EXPECT_EQ(watermark(), 5000) << "the unnamed OTHER(-1) entry moves it too";
    const auto records = stored();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pid, 12);
    EXPECT_EQ(records[0].importance, 100);
    EXPECT_EQ(records[0].recordPath, exitDir() + "/3000_SIGNALED.json");
    EXPECT_EQ(log.lines("[INFO] [Diagnostics] previous exit: SIGNALED ").size(), 1);

    QFile record(exitDir() + "/3000_SIGNALED.json");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll().toStdString(),
              R"({"timestampMs":3000,"reasonName":"SIGNALED","reason":-1,"pid":12,"status":0,)"
              R"("description":null,"importance":100,"pssKb":0,"rssKb":0,"processName":"",)"
              R"("signalName":null,"faultAddressHex":null,"topFrame":null,)"
              R"("topFrameBuildId":null,"crashThread":null,"tracePbOrTextPath":null,)"
              R"("decodedTextPath":null})");
}

TEST_F(ExitHistoryTest, ANativeCrashKeepsItsTombstoneAndItsReadableText) {
    const QByteArray tombstone = sampleTombstone();
    channel->history = {entry(7000, "CRASH_NATIVE", {{"hasTrace", true}, {"reason", 5}})};
    channel->traces[7000] = {
        {"found", true}, {"traceFormat", "tombstone_pb"}, {"bytes", tombstone}};
    capture();
    const QString base = exitDir() + "/7000_CRASH_NATIVE";
    QFile pb(base + ".pb");
    ASSERT_TRUE(pb.open(QIODevice::ReadOnly));
    EXPECT_EQ(pb.readAll(), tombstone);
    QFile txt(base + ".txt");
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(txt.readAll().startsWith("Build fingerprint: 'kestro/device"));
    const auto records = stored();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].signalName, "SIGSEGV");
    EXPECT_EQ(records[0].faultAddressHex, "0xdead");
    EXPECT_EQ(records[0].topFrame, "libfoo.so (bar+12)");
    EXPECT_EQ(records[0].topFrameBuildId, "abc123");
    EXPECT_EQ(records[0].tracePbOrTextPath, base + ".pb");
    EXPECT_EQ(records[0].decodedTextPath, base + ".txt");
}

TEST_F(ExitHistoryTest, TracesThatFailHalfWayKeepWhatWasSettled) {
    QDir().mkpath(exitDir() + "/8000_CRASH_NATIVE.txt"); // the .txt name is a folder
    const QString anr = "\"main\" prio=5 tid=1 Native\n"
                        "  native: #00 pc 0000000000000abc /data/app/lib/libfoo.so (spin+3)\n";
    QVariantList anrBytes;
    for (const char byte : anr.toUtf8())
        anrBytes << int(byte);
    channel->history = {entry(8000, "CRASH_NATIVE", {{"hasTrace", true}}),
                        entry(9000, "ANR", {{"hasTrace", true}})};
    channel->traces[8000] = {
        {"found", true}, {"traceFormat", "tombstone_pb"}, {"bytes", sampleTombstone()}};
    channel->traces[9000] = {{"found", true}, {"traceFormat", "anr_text"}, {"bytes", anrBytes}};
    capture();
    const auto records = stored();
    ASSERT_EQ(records.size(), 2u);
    const StoredExitRecord& native = records[1];
    EXPECT_EQ(native.tracePbOrTextPath, exitDir() + "/8000_CRASH_NATIVE.pb");
    EXPECT_EQ(native.decodedTextPath, std::nullopt);
    EXPECT_EQ(native.signalName, std::nullopt) << "values after the failure stay none";
    EXPECT_EQ(native.topFrame, std::nullopt);
    EXPECT_EQ(log.lines("trace fetch/decode failed for CRASH_NATIVE: ").size(), 1);

    const StoredExitRecord& hang = records[0];
    EXPECT_EQ(hang.tracePbOrTextPath, exitDir() + "/9000_ANR.anr.txt");
    EXPECT_EQ(hang.decodedTextPath, exitDir() + "/9000_ANR.txt");
    EXPECT_EQ(hang.topFrame, "libfoo.so (spin+3)");
}

TEST_F(ExitHistoryTest, FallbackDetailAndMalformedEntries) {
    channel->history = {entry(100, "LOW_MEMORY", {{"rssKb", 1536}}),
                        entry(200, "CRASH", {{"description", "native heap"}}),
                        entry(300, "CRASH", {{"pid", "twelve"}}), QVariant("not a map")};
    capture();
    const auto records = stored();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].topFrame, "rss 2MB");
    EXPECT_EQ(records[0].topFrame, "native heap");
    EXPECT_EQ(log.lines("[WARN] [Diagnostics] malformed exit history entry: ").size(), 2);
    EXPECT_EQ(watermark(), 200);
}

TEST_F(ExitHistoryTest, PruningKeepsEightAndReadingSkipsFilesThatAreNoRecord) {
    for (int i = 1; i <= 9; ++i)
        channel->history << entry(i * 10, "CRASH");
    QDir().mkpath(exitDir());
    QFile(exitDir() + "/10_CRASH.txt").open(QIODevice::WriteOnly);
    QFile(exitDir() + "/10_CRASH.pb").open(QIODevice::WriteOnly);
    capture();
    EXPECT_EQ(stored().size(), 8u);
    EXPECT_FALSE(QFileInfo::exists(exitDir() + "/10_CRASH.json"));
    EXPECT_FALSE(QFileInfo::exists(exitDir() + "/10_CRASH.txt"));
    EXPECT_FALSE(QFileInfo::exists(exitDir() + "/10_CRASH.pb"));
    EXPECT_TRUE(QFileInfo::exists(exitDir() + "/20_CRASH.json"));

    temp.writeFile("diagnostics/exit/array.json", "[1,2]");
    temp.writeFile("diagnostics/exit/broken.json", "{\"timestampMs\":");
    temp.writeFile("diagnostics/exit/wrong.json", "{\"crashThread\":5}");
    log.skip();
    EXPECT_EQ(stored().size(), 8u);
    EXPECT_EQ(log.lines("unreadable exit record ").size(), 2);
    EXPECT_EQ(log.lines("unreadable exit record " + exitDir() + "/broken.json: ").size(), 1);
    EXPECT_EQ(log.lines("array.json").size(), 0);
}

TEST_F(ExitHistoryTest, AFailingChannelAndTheInertOneLeaveNothingBehind) {
    channel->failHistory = true;
    capture();
    EXPECT_EQ(log.lines("[WARN] [Diagnostics] captureAtStartup failed: channel gone").size(), 1);

    ScopedInstance<DiagnosticsChannelSource> inert{DiagnosticsChannelSource{}};
    capture();
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("diagnostics")));
    EXPECT_FALSE(store->containsKey(ExitHistoryStore::kWatermarkKey));
    EXPECT_EQ(log.lines("previous exit: ").size(), 0);
    EXPECT_EQ(ExitHistoryStore::lastExitHudLine(), std::nullopt);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ExitHistoryTest, TheLastExitLineShowsForSevenDays) {
    const qint64 crashMs = 1'781'100'180'000; // 2026-06-10 14:03 UTC
    channel->history = {entry(crashMs, "CRASH_NATIVE")};
    capture();
    ASSERT_TRUE(ExitHistoryStore::lastExit());
    ExitHistoryStore::lastExit()->signalName = "SIGSEGV";
    ExitHistoryStore::lastExit()->topFrame = "libfoo.so (bar+12)";
    const QString local =
        QDateTime::fromMSecsSinceEpoch(crashMs).toLocalTime().toString("MM-dd HH:mm");
    ScriptedClock clock((crashMs + 604'800'000) * 1000);
    EXPECT_EQ(ExitHistoryStore::lastExitHudLine(),
              "CRASH_NATIVE " + local + " SIGSEGV libfoo.so (bar+12)");
    clock.setWallMicros((crashMs + 604'860'000) * 1000);
    EXPECT_EQ(ExitHistoryStore::lastExitHudLine(), std::nullopt);
}

TEST_F(ExitHistoryTest, BootstrapStartsTheCaptureThatReadersAwait) {
    channel->history = {entry(500, "ANR")};
    runTask(DiagnosticsService::bootstrap());
    runTask(DiagnosticsService::exitCaptureDone().wait());
    const auto records = runTask(DiagnosticsService::exitRecords());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reasonName, "ANR");
}

} // namespace
} // namespace kestro::test
