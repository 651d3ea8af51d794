// A process killed while it writes an exit record must leave only whole records behind: the
// test binary starts itself again as a child that captures large records in a loop, and kills
// it with SIGKILL while one of its files in the exit folder is open for writing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/diagnostics_channel.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/exit_history_store.h"
#include "support/app_log_tail.h"
#include "support/child_process.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Names the base folder the child writes below; the driver skips without it.
constexpr const char* kPersistDriverFolder = "KESTRO_EXIT_PERSIST_DRIVER_FOLDER";
// Large enough that a write takes a while: a kill during it must find the file half written
// when the record is written in place.
constexpr int kRecordDetailBytes = 4 << 20;

// Reports two new crashes at each capture, each with a detail of several MiB.
class EndlessExitChannel final : public DiagnosticsChannel {
public:
    qint64 next = 1;

    QCoro::Task<QVariantList> getExitHistory(int) override {
        QVariantList entries;
        for (int i = 0; i < 2; ++i, ++next) {
            entries.append(QVariantMap{{"timestampMs", next},
                                       {"reasonName", QStringLiteral("CRASH")},
                                       {"rssKb", 1024}, // a short line in the log, not the detail
                                       {"description", QString(kRecordDetailBytes, u'd')}});
        }
        co_return entries;
    }
    QCoro::Task<QVariantMap> getExitTrace(int, int, qint64) override {
        co_return QVariantMap{{"found", false}};
    }
    QCoro::Task<std::optional<QVariantMap>> getEngineEnvironment() override {
        co_return std::nullopt;
    }
};

TEST(ExitPersistKillDriver, CapturesUntilKilled) {
    const QString folder = qEnvironmentVariable(kPersistDriverFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{folder}};
    ScopedInstance<DiagnosticsChannelSource> source{
        DiagnosticsChannelSource{std::make_shared<EndlessExitChannel>()}};
    const std::unique_ptr<PreferencesStore> store =
        runTask(PreferencesStore::open(folder + QStringLiteral("/prefs.json")));
    for (;;) {
        runTask(
            ExitHistoryStore::captureAtStartup(SharedFuture<PreferencesStore*>::ready(store.get())),
            60s);
    }
}

// The child's descriptors open for writing on a file below `folder` (a temporary file too).
bool writesBelow(qint64 pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + u'/' + fd);
        if (!target.startsWith(folder + u'/'))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            // The open flags in octal; O_WRONLY and O_RDWR set either low bit.
            if (line.startsWith("flags:") && (line.mid(6).trimmed().toInt(nullptr, 8) & 3) != 0)
                return true;
        }
    }
    return false;
}

TEST(ExitPersistKillTest, AKillDuringAWriteLeavesOnlyWholeRecords) {
    AppLogTail log;
    TempDir temp;
    const QString exitDir = temp.filePath(QStringLiteral("diagnostics/exit"));
    ChildProcess child(QCoreApplication::applicationFilePath());
    child.setEnv(QString::fromLatin1(kPersistDriverFolder), temp.path());
    child.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_TRUE(child.start({QStringLiteral("--gtest_filter=ExitPersistKillDriver.*")}))
        << child.errorString().toStdString();

    // Once a record is whole, the next write open is where the kill lands.
    const QStringList recordNames{QStringLiteral("*.json")};
    bool killedMidWrite = false;
    for (QDeadlineTimer deadline(30s); !deadline.hasExpired() && child.isRunning();) {
        if (QDir(exitDir).entryList(recordNames, QDir::Files).size() >= 1 &&
            writesBelow(child.pid(), exitDir)) {
            ::kill(static_cast<pid_t>(child.pid()), SIGKILL);
            killedMidWrite = true;
            break;
        }
    }
    ASSERT_TRUE(killedMidWrite) << child.standardError().constData();
    ASSERT_TRUE(child.waitForExit(10s));

    // Every record file on disk parses, so the reader lists them all and warns of none.
    const QStringList onDisk = QDir(exitDir).entryList(recordNames, QDir::Files);
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{temp.path()}};
    const std::vector<StoredExitRecord> listed = runTask(ExitHistoryStore::loadStored());
    EXPECT_GE(listed.size(), 1u);
    EXPECT_EQ(listed.size(), static_cast<size_t>(onDisk.size()));
    EXPECT_TRUE(log.lines(QStringLiteral("unreadable exit record")).isEmpty());
}

} // namespace
} // namespace kestro::test
