/*
 * Runs the free-space query against a method channel whose handler the test supplies, then checks
 * the value that comes back and the lines left in the file log. answerWith installs the reply and
 * notes the path asked for; runTask drives the query until it has an answer, an error or a
 * time-out. The log belongs to the whole suite, so tests flush it before reading and mostly
 * compare counts from before and after a call. A short last test covers backup exclusion on Linux.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "core/storage/backup_exclusion.h"
#include "core/storage/free_disk_space.h"
#include "toolkit/method_channel.h"

#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"
using namespace kestro;

namespace {

// A fake host storage plug-in on the channel; it records the paths it was asked about.
class FreeDiskSpaceTest : public ::testing::Test {
protected:
    // The variables must point into the temporary directory before the log is initialized, since
    // the log file's place follows from them. The directory is kept by pointer so that it lasts
    // for the whole suite.
    static void SetUpTestSuite() {
        logHome = new QTemporaryDir();
        qputenv("XDG_DATA_HOME", QFile::encodeName(logHome->filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(logHome->filePath("cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(logHome->filePath("config")));
        // Held in an optional so that the scoped value begins and ends with the suite and not with
        // the process.
        suiteResolution.emplace(AppStorageResolution{});
        test::runTask(fileLog().initialize());
    }
    static void TearDownTestSuite() {
        suiteResolution.reset();
        delete logHome;
        logHome = nullptr;
    }

    // The handler captures this, so it must be gone before the fixture is destroyed.
    void TearDown() override { channel.setMethodCallHandler(nullptr); }

    // The reply decides what happens to the result object: answer it, fail it, or keep it for
    // later. It is copied into the handler, which outlives this call.
    void answerWith(std::function<void(MethodResult)> reply) {
        channel.setMethodCallHandler([this, reply](const MethodCall& call, MethodResult result) {
            EXPECT_EQ(call.method, "availableBytes");
            askedPaths << call.argument("path").toString();
            reply(result);
        });
    }

    // The log lines written since the test began.
    static QStringList logLinesAfterFlush() {
        // Lines still waiting to be written would be missed without this flush. The current file
        // is then read whole, so a caller that wants new lines compares two counts.
        test::runTask(fileLog().flush());
        QFile file(fileLog().currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n');
    }

    // Both the tag and the needle must be on the same line, so messages from other parts of the
    // log are not counted.
    static int countMatching(const QStringList& lines, const QString& needle) {
        int count = 0;
        for (const auto& line : lines)
            if (line.contains("FreeDiskSpace") && line.contains(needle))
                ++count;
        return count;
    }

    inline static QTemporaryDir* logHome = nullptr;
    inline static std::optional<ScopedInstance<AppStorageResolution>> suiteResolution;
    MethodChannel channel{QString::fromLatin1(FreeDiskSpace::channelName)};
    QStringList askedPaths;
};

TEST_F(FreeDiskSpaceTest, AWholeNumberIsTheAnswerAndThePathIsAbsolute) {
    answerWith([](MethodResult result) { result.success(qint64(123456789)); });
    EXPECT_EQ(test::runTask(FreeDiskSpace::availableBytes(QStringLiteral("some/dir"))),
              std::optional<qint64>(123456789));
    // Exactly one question was asked, and the relative path was resolved against the current
    // directory before it crossed the channel.
    ASSERT_EQ(askedPaths.size(), 1);
    EXPECT_EQ(askedPaths.first(), QDir::current().absoluteFilePath("some/dir"));

    // Zero is a real answer, a full disk, and must stay distinct from no answer.
    answerWith([](MethodResult result) { result.success(qint64(0)); });
    EXPECT_EQ(test::runTask(FreeDiskSpace::availableBytes(QDir::tempPath())),
              std::optional<qint64>(0));
}

TEST_F(FreeDiskSpaceTest, OtherAnswersGiveNothingAndLogOnlyTheirTypeName) {
    struct Case {
        QVariant answer;
        QString logged;
    };
    // The first value has the right type but is negative, so it is refused by range and logged
    // under Qt's name for qint64. An invalid QVariant is logged as null.
    const std::vector<Case> cases = {
        {QVariant(qint64(-1)), "unexpected answer: qlonglong"},
        {QVariant(QStringLiteral("lots of room")), "unexpected answer: QString"},
        {QVariant(2.5), "unexpected answer: double"},
        {QVariant(), "unexpected answer: null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged.toStdString());
        const int before = countMatching(logLinesAfterFlush(), c.logged);
        answerWith([answer = c.answer](MethodResult result) { result.success(answer); });
        EXPECT_EQ(test::runTask(FreeDiskSpace::availableBytes(QDir::tempPath())), std::nullopt);
        EXPECT_EQ(countMatching(logLinesAfterFlush(), c.logged), before + 1);
    }
    // The answer's text itself never reaches the log.
    for (const auto& line : logLinesAfterFlush())
        EXPECT_FALSE(line.contains("lots of room"));
}

TEST_F(FreeDiskSpaceTest, ErrorsGiveNothingAndOnlyAMissingPluginGoesUnlogged) {
    const int before = countMatching(logLinesAfterFlush(), "unknown: ");

    // With no handler on the channel the call behaves as if the plug-in were absent.
    channel.setMethodCallHandler(nullptr);
    EXPECT_EQ(test::runTask(FreeDiskSpace::availableBytes(QDir::tempPath())), std::nullopt);
    EXPECT_EQ(countMatching(logLinesAfterFlush(), "unknown: "), before);

    answerWith([](MethodResult result) {
        result.error(QStringLiteral("failed"), QStringLiteral("statvfs said /secret/path"));
    });
    EXPECT_EQ(test::runTask(FreeDiskSpace::availableBytes(QDir::tempPath())), std::nullopt);
    const auto lines = logLinesAfterFlush();
    // The exception's type is logged, while its message, which carries a path here, stays out.
    EXPECT_EQ(countMatching(lines, "unknown: PlatformException"), 1);
    for (const auto& line : lines)
        EXPECT_FALSE(line.contains("/secret/path"));
}

TEST_F(FreeDiskSpaceTest, ANativeSideThatNeverAnswersTimesOut) {
    // The reply object is kept and never used, as by a hung native side.
    std::vector<MethodResult> held;
    answerWith([&held](MethodResult result) { held.push_back(result); });
    EXPECT_EQ(test::runTask(FreeDiskSpace::availableBytes(QDir::tempPath())), std::nullopt);
    EXPECT_EQ(countMatching(logLinesAfterFlush(), "unknown: TimeoutError"), 1);
    // A late answer after the time-out changes nothing. Its delivery runs here: a reply still
    // queued when the application object goes away would be torn down with the event queue.
    held.front().success(qint64(42));
    test::processEventsFor(std::chrono::milliseconds(100));
}

TEST(BackupExclusionTest, NothingIsExcludedOnLinux) {
    EXPECT_FALSE(BackupExclusion::isSupported());
    EXPECT_FALSE(BackupExclusion::exclude(QDir::tempPath()));
}

} // namespace
