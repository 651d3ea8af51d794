#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using test::runTask;

// 2026-03-01T14:05:09.042311, local time.
qint64 localMicros(int hour, int minute, int second, int millis, int micros) {
    const QDateTime time(QDate(2026, 3, 1), QTime(hour, minute, second, millis));
    return time.toMSecsSinceEpoch() * 1000 + micros;
}

QCoro::Task<FileLogLocations> resolvedTo(FileLogLocations locations) {
    co_return locations;
}

QCoro::Task<PreferencesStore*> storeAt(PreferencesStore* store) {
    co_return store;
}

// Stands for a storage location that is not settled yet.
QCoro::Task<FileLogLocations> resolvedOnceReady(std::shared_ptr<bool> ready,
                                                FileLogLocations locations) {
    if (!*ready)
        throw KestroError(QStringLiteral("storage location unavailable"));
    co_return locations;
}

QStringList fileNames(const QString& directory) {
    return QDir(directory).entryList(QDir::Files | QDir::System | QDir::NoSymLinks, QDir::Name);
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

class FileLogServiceTest : public test::TempDirTest {
protected:
    void SetUp() override {
        preferences = runTask(PreferencesStore::open(temp.filePath("prefs.json")));
    }

    QString logDir() const { return temp.filePath("logs"); }
    QString exportDir() const { return temp.filePath("exports"); }
    QString currentLog() const { return logDir() + "/kestro_log.txt"; }

    FileLogLocations locations() const {
        FileLogLocations result;
        result.logDirectory = logDir();
        result.exportDirectory = exportDir();
        result.exportsInDocuments = false;
        return result;
    }

    std::unique_ptr<FileLogService> makeService(std::optional<FileLogLocations> where = {}) {
        const FileLogLocations resolved = where ? *where : locations();
        PreferencesStore* store = preferences.get();
        return std::make_unique<FileLogService>([resolved] { return resolvedTo(resolved); },
                                                [store] { return storeAt(store); },
                                                timers.starter());
    }

    void markPurged() { runTask(preferences->setBool(FileLogService::kPurgeMarkerKey, true)); }

    test::ScriptedClock clock{localMicros(14, 5, 9, 42, 311)};
    test::ScriptedTimers timers{clock};
    std::unique_ptr<PreferencesStore> preferences;
};

TEST_F(FileLogServiceTest, EntriesHaveTheLineFormat) {
    markPurged();
    auto service = makeService();
    service->info("Player", "Opened http://user:pw@h.example/a?token=x");
    clock.setWallMicros(localMicros(14, 5, 10, 42, 0));
    service->warning("Net", "Slow answer", QStringLiteral("timeout, password=abc"));
    clock.setWallMicros(localMicros(14, 5, 11, 7, 5));
    QStringList trace;
    for (int i = 0; i < 30; ++i)
        trace << QStringLiteral("#%1 frame api_key=k%1").arg(i);
    service->error("Crash", "Boom", QStringLiteral("bad state"), trace);
    service->debug("Tiny", "last");

    runTask(service->initialize());
    runTask(service->flush());

    QStringList expected{
        "2026-03-01T14:05:09.042311 [INFO] [Player] Opened http://h.example/a",
        "2026-03-01T14:05:10.042 [WARN] [Net] Slow answer",
        "  Error: timeout, password=<redacted>",
        "2026-03-01T14:05:11.007005 [ERROR] [Crash] Boom",
        "  Error: bad state",
        "  StackTrace:",
    };
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("    #%1 frame api_key=<redacted>").arg(i);
    expected << "2026-03-01T14:05:11.007005 [DEBUG] [Tiny] last"
             << "2026-03-01T14:05:11.007005 [INFO] [FileLogService] Log service initialized"
             << "";
    EXPECT_EQ(readText(currentLog()).split('\n'), expected);
}

TEST_F(FileLogServiceTest, QueuedEntriesReachTheFileOnceInitializeSucceedsOnARetry) {
    markPurged();
    auto ready = std::make_shared<bool>(false);
    const FileLogLocations where = locations();
    PreferencesStore* store = preferences.get();
    FileLogService service([ready, where] { return resolvedOnceReady(ready, where); },
                           [store] { return storeAt(store); });

    service.info("Startup", "before the storage page");
    testing::internal::CaptureStderr();
    runTask(service.initialize());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("[FileLogService] Failed to initialize: storage location unavailable"),
              std::string::npos)
        << console;
    EXPECT_TRUE(service.currentFilePath().isEmpty());
    runTask(service.flush());
    EXPECT_EQ(service.queuedEntryCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(logDir()));

    *ready = true; // the storage-failure page's retry settled the location
    service.info("Startup", "after the retry");
    runTask(service.initialize());
    EXPECT_EQ(service.currentFilePath(), currentLog());
    runTask(service.flush());
    const QStringList lines = readText(currentLog()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("[INFO] [Startup] before the storage page"));
    EXPECT_TRUE(lines[1].endsWith("[INFO] [Startup] after the retry"));
    EXPECT_TRUE(lines[2].endsWith("[INFO] [FileLogService] Log service initialized"));
}

TEST_F(FileLogServiceTest, TheTimerFlushesEveryFiveSeconds) {
    markPurged();
    auto service = makeService();
    runTask(service->initialize());
    service->info("Tick", "written by the timer");
    timers.advance(std::chrono::milliseconds(FileLogService::kFlushIntervalMs));
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return readText(currentLog()).contains("written by the timer"); },
        std::chrono::seconds(8)));
}

TEST_F(FileLogServiceTest, FlushSyncWritesBeforeReturning) {
    markPurged();
    auto service = makeService();
    runTask(service->initialize());
    service->error("Hook", "uncaught failure");
    service->flushSync();
    EXPECT_TRUE(readText(currentLog()).contains("[ERROR] [Hook] uncaught failure"));
    EXPECT_EQ(service->queuedEntryCount(), 0);
}

TEST_F(FileLogServiceTest, EntriesFromManyThreadsAllArrive) {
    markPurged();
    auto service = makeService();
    runTask(service->initialize());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&service, t] {
            for (int i = 0; i < 500; ++i)
                service->info("Worker", QStringLiteral("%1/%2").arg(t).arg(i));
        });
    }
    for (auto& writer : writers)
        writer.join();
    runTask(service->flush());
    const QStringList lines = readText(currentLog()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1 + 4 * 500);
}

class FileLogRotationTest : public FileLogServiceTest,
                            public testing::WithParamInterface<qint64> {};

TEST_P(FileLogRotationTest, RotatesOnlyFromTwoMebibytes) {
    const qint64 size = GetParam();
    const bool rotates = size >= 2'097'152;
    markPurged();
    auto service = makeService();
    runTask(service->initialize());
    runTask(service->flush());
    for (int n = 1; n <= 4; ++n)
        temp.writeFile(QStringLiteral("logs/kestro_log.%1.txt").arg(n), QByteArray::number(n));
    temp.writeFile("logs/kestro_log.txt", QByteArray(size, 'x'));

    service->info("Next", "entry");
    runTask(service->flush());

    const QString current = readText(currentLog());
    if (rotates) {
        EXPECT_EQ(QFileInfo(logDir() + "/kestro_log.1.txt").size(), size);
        EXPECT_EQ(readText(logDir() + "/kestro_log.2.txt"), "1");
        EXPECT_EQ(readText(logDir() + "/kestro_log.3.txt"), "2");
        EXPECT_EQ(readText(logDir() + "/kestro_log.4.txt"), "3");
        EXPECT_TRUE(current.startsWith("2026-03-01T14:05:09.042311 [INFO] [Next] entry"));
    } else {
        EXPECT_EQ(readText(logDir() + "/kestro_log.1.txt"), "1");
        EXPECT_EQ(readText(logDir() + "/kestro_log.4.txt"), "4");
        EXPECT_EQ(current.size(), size + 47);
        EXPECT_TRUE(current.endsWith("[INFO] [Next] entry\n"));
    }
    EXPECT_EQ(fileNames(logDir()).size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileLogRotationTest, testing::Values(2'097'151, 2'097'152));

TEST_F(FileLogServiceTest, PurgeRemovesUnredactedLogsOnceAndLegacyFilesAtEveryStart) {
    FileLogLocations where = locations();
    where.legacyLogDirectories << temp.filePath("legacy_logs");
    where.legacyExportDirectories << temp.filePath("documents");
    temp.writeFile("logs/kestro_log.txt", "old line password=hunter2\n");
    temp.writeFile("logs/kestro_log.2.txt", "older\n");
    temp.writeFile("logs/notes.txt", "not a log\n");
    temp.writeFile("exports/kestro_logs_2020-01-01T00-00-00.txt", "old export\n");
    temp.writeFile("legacy_logs/kestro_log.txt", "legacy\n");
    temp.writeFile("legacy_logs/smb_debug_1.log", "smb\n");
    temp.writeFile("documents/kestro_logs_old.txt", "misplaced export\n");
    temp.writeFile("documents/keep.txt", "user file\n");
    const QString outside = temp.writeFile("outside.txt", "linked\n");
    ASSERT_TRUE(QFile::link(outside, logDir() + "/kestro_log.1.txt"));

    auto service = makeService(where);
    runTask(service->initialize());
    runTask(service->flush());

    EXPECT_EQ(fileNames(logDir()), QStringList({"kestro_log.txt", "notes.txt"}));
    EXPECT_TRUE(QFileInfo(logDir() + "/kestro_log.1.txt").isSymLink()) << "links are not followed";
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(fileNames(exportDir()).isEmpty());
    EXPECT_TRUE(fileNames(temp.filePath("legacy_logs")).isEmpty());
    EXPECT_EQ(fileNames(temp.filePath("documents")), QStringList({"keep.txt"}));
    EXPECT_EQ(preferences->getBool(FileLogService::kPurgeMarkerKey), true);
    const QStringList lines = readText(currentLog()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("[INFO] [FileLogService] Log service initialized"));
    EXPECT_TRUE(lines[1].endsWith("[INFO] [FileLogService] Deleted 6 log file(s) left by earlier "
                                  "versions (unredacted, or exports out of place)"));

    // Next start: the marker holds, so only the legacy folders are cleaned.
    temp.writeFile("logs/kestro_log.3.txt", "written by this version\n");
    temp.writeFile("legacy_logs/kestro_log.txt", "legacy again\n");
    auto next = makeService(where);
    runTask(next->initialize());
    runTask(next->flush());
    EXPECT_TRUE(QFileInfo::exists(logDir() + "/kestro_log.3.txt"));
    EXPECT_TRUE(fileNames(temp.filePath("legacy_logs")).isEmpty());
    EXPECT_TRUE(readText(currentLog()).contains("Deleted 1 log file(s)"));
}

TEST_F(FileLogServiceTest, PurgeIsSkippedWithoutPreferences) {
    temp.writeFile("logs/kestro_log.txt", "kept\n");
    FileLogService service([where = locations()] { return resolvedTo(where); },
                           [] {
                               return []() -> QCoro::Task<PreferencesStore*> {
                                   throw KestroError(QStringLiteral("no store"));
                                   co_return nullptr;
                               }();
                           });
    testing::internal::CaptureStderr();
    runTask(service.initialize());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("[FileLogService] Log purge skipped, preferences unavailable: no store"),
              std::string::npos);
    EXPECT_TRUE(readText(currentLog()).startsWith("kept\n"));
    EXPECT_EQ(service.currentFilePath(), currentLog());
}

TEST_F(FileLogServiceTest, ExportsKeepTheTwoPreviousAndAreRedacted) {
    markPurged();
    auto service = makeService();
    runTask(service->initialize());
    runTask(service->flush());
    QFile current(currentLog());
    ASSERT_TRUE(current.open(QIODevice::Append));
    current.write("line from an older build token=abc123\n");
    current.close();

    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << runTask(service->exportLogs());
        clock.advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(paths[0], exportDir() + "/kestro_logs_2026-03-01T14-05-09.txt");
    EXPECT_EQ(fileNames(exportDir()), QStringList({"kestro_logs_2026-03-01T14-05-10.txt",
                                                   "kestro_logs_2026-03-01T14-05-11.txt",
                                                   "kestro_logs_2026-03-01T14-05-12.txt"}));

    const QStringList lines = readText(paths.last()).split('\n');
    ASSERT_GT(lines.size(), 16);
    EXPECT_EQ(lines[0], QString(60, '='));
    EXPECT_EQ(lines[1], "Kestro Debug Logs");
    EXPECT_EQ(lines[2], "Exported: 2026-03-01T14:05:12.042311");
    EXPECT_EQ(lines[5], "Device Info:");
    EXPECT_EQ(lines[6], "  Platform: linux");
    EXPECT_EQ(lines[10], "Qt App Logs");
    EXPECT_EQ(lines[13], "File: kestro_log.txt");
    EXPECT_TRUE(lines.contains("line from an older build token=<redacted>"));
    EXPECT_FALSE(readText(paths.last()).contains("abc123"));

    // Two exports in the same second: the second replaces the first.
    clock.advance(std::chrono::seconds(-1));
    EXPECT_EQ(runTask(service->exportLogs()), paths.last());
    EXPECT_EQ(fileNames(exportDir()).size(), 3);
}

TEST_F(FileLogServiceTest, RecentLogsTakeTheLast500LinesAcrossFiles) {
    auto service = makeService();
    EXPECT_EQ(runTask(service->readRecentLogs()), "No logs available");

    QByteArray older;
    for (int i = 0; i < 1000; ++i)
        older += "old " + QByteArray::number(i) + '\n';
    QByteArray newer;
    for (int i = 0; i < 120; ++i)
        newer += "new " + QByteArray::number(i) + " secret=s" + '\n';
    temp.writeFile("logs/kestro_log.1.txt", older);
    temp.writeFile("logs/kestro_log.txt", newer);
    QFile olderFile(logDir() + "/kestro_log.1.txt");
    ASSERT_TRUE(olderFile.open(QIODevice::ReadWrite));
    olderFile.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                          QFileDevice::FileModificationTime);
    olderFile.close();

    const QStringList lines = runTask(service->readRecentLogs()).split('\n');
    ASSERT_EQ(lines.size(), 1 + 500 + 1);
    EXPECT_EQ(lines[0], "=== Qt App Logs ===");
    EXPECT_EQ(lines[1], "old 620");
    EXPECT_EQ(lines[380], "old 999");
    EXPECT_EQ(lines[381], "new 0 secret=<redacted>");
    EXPECT_EQ(lines[500], "new 119 secret=<redacted>");
    EXPECT_EQ(lines[501], "");

    EXPECT_EQ(runTask(service->getLogFiles()),
              QStringList({logDir() + "/kestro_log.txt", logDir() + "/kestro_log.1.txt"}));
    EXPECT_EQ(runTask(service->getTotalLogSize()), older.size() + newer.size());

    runTask(service->copyLogsToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), runTask(service->readRecentLogs()));
}

TEST_F(FileLogServiceTest, ClearLogsDeletesLogsAndExportsAndStartsAnew) {
    markPurged();
    auto service = makeService();
    runTask(service->initialize());
    service->info("Before", "clear");
    runTask(service->exportLogs());
    temp.writeFile("logs/kestro_log.2.txt", "rotated\n");

    runTask(service->clearLogs());
    runTask(service->flush());
    EXPECT_EQ(fileNames(logDir()), QStringList({"kestro_log.txt"}));
    EXPECT_TRUE(fileNames(exportDir()).isEmpty());
    const QStringList lines = readText(currentLog()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("[INFO] [FileLogService] Logs cleared"));
}

TEST(FileLogSize, FormatsBytesKilobytesAndMegabytes) {
    EXPECT_EQ(FileLogService::formatLogSize(0), "0 B");
    EXPECT_EQ(FileLogService::formatLogSize(1023), "1023 B");
    EXPECT_EQ(FileLogService::formatLogSize(1024), "1.0 KB");
    EXPECT_EQ(FileLogService::formatLogSize(1536), "1.5 KB");
    EXPECT_EQ(FileLogService::formatLogSize(1'048'575), "1024.0 KB");
    EXPECT_EQ(FileLogService::formatLogSize(1'048'576), "1.0 MB");
}

TEST(DebugConsole, LinesAreRedacted) {
    testing::internal::CaptureStderr();
    debugConsole("[FileLogService] Failed: GET http://u:pw@h.example/a?api_key=k");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[FileLogService] Failed: GET http://h.example/a\n");
}

} // namespace
} // namespace kestro
