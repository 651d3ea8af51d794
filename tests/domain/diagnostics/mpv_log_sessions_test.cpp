#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/logging/log_redaction.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/mpv_log_sessions.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

class MpvLogSessionsTest : public ::testing::Test {
protected:
    MpvLogSessionsTest() { MpvLogSessions::currentSession().reset(); }
    ~MpvLogSessionsTest() override { MpvLogSessions::currentSession().reset(); }

    QString mpvDir() const { return temp.filePath("diagnostics/mpv"); }
    QStringList names() const {
        QStringList list;
        for (const QString& path : runTask(MpvLogSessions::recentSessions()))
            list << QFileInfo(path).fileName();
        return list;
    }
    void fill(const QString& path, qint64 size) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    TempDir temp;
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{temp.path()}};
    // 2024-01-15 09:00:00 UTC, named in local time.
    ScriptedClock clock;
};

TEST_F(MpvLogSessionsTest, ABeginKeepsTheTwoNewestOlderSessionsAndNamesTheNewOneByTheClock) {
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mpvDir())) << "listing makes no folder";
    for (const char* name : {"mpv-20240101-000000.log", "mpv-20240102-000000.log",
                             "mpv-20240103-000000.log", "mpv-20240104-000000.log",
                             "mpv-notes.txt", "other.log"})
        temp.writeFile(QStringLiteral("diagnostics/mpv/") + name, "x");
    EXPECT_EQ(names(), (QStringList{"mpv-notes.txt", "mpv-20240104-000000.log",
                                    "mpv-20240103-000000.log", "mpv-20240102-000000.log",
                                    "mpv-20240101-000000.log"}));

    const std::optional<QString> path = runTask(MpvLogSessions::beginSession());
    const QString expected =
        QStringLiteral("mpv-") +
        clock.now().toDateTime().toLocalTime().toString("yyyyMMdd-HHmmss") + ".log";
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, mpvDir() + u'/' + expected);
    EXPECT_EQ(MpvLogSessions::currentSession(), path);
    EXPECT_EQ(names(), (QStringList{"mpv-notes.txt", "mpv-20240104-000000.log"}))
        << "the three oldest of five went; the new file is libmpv's or the writer's to make";
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("diagnostics/mpv/other.log")));
    EXPECT_EQ(QFileInfo(mpvDir()).permissions() & 0x0077, 0) << "the folder is private";
}

TEST_F(MpvLogSessionsTest, ASessionRotatesFromTwelveMebibytes) {
    EXPECT_EQ(runTask(MpvLogSessions::rotateIfOversized()), std::nullopt)
        << "nothing without a current session";
    const QString first = *runTask(MpvLogSessions::beginSession());
    EXPECT_EQ(runTask(MpvLogSessions::rotateIfOversized()), std::nullopt) << "no file yet";
    fill(first, MpvLogSessions::kRotateBytes - 1);
    EXPECT_EQ(runTask(MpvLogSessions::rotateIfOversized()), std::nullopt);
    fill(first, MpvLogSessions::kRotateBytes);
    clock.advance(1s);
    const std::optional<QString> next = runTask(MpvLogSessions::rotateIfOversized());
    ASSERT_TRUE(next);
    EXPECT_NE(*next, first);
    EXPECT_EQ(MpvLogSessions::currentSession(), next);
    EXPECT_TRUE(QFileInfo::exists(first)) << "the current session is never pruned";
}

TEST_F(MpvLogSessionsTest, TheWriterRedactsEachLineIntoAPrivateFile) {
    const QString first = temp.filePath("one.log");
    const QString second = temp.filePath("two.log");
    const QString secretLine =
        "Opening http://user:hunter2pass@127.0.0.1:9/v.mkv?api_key=MARKERtoken123\n";
    {
        EngineLogSessionWriter writer;
        writer.write({"cplayer", "v", "before any session"});
        writer.switchTo(first);
        writer.write({"ffmpeg", "v", secretLine});
        writer.switchTo(second);
        writer.write({"cplayer", "info", "second file"});
        writer.drain();
    }
    QFile one(first);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    const QByteArray text = one.readAll();
    EXPECT_FALSE(text.contains("MARKERtoken123")) << text.toStdString();
    EXPECT_FALSE(text.contains("hunter2pass")) << text.toStdString();
    EXPECT_EQ(text, ("[ffmpeg] v: " + redactFreeText(secretLine)).toUtf8());
    EXPECT_EQ(QFileInfo(first).permissions() & 0x0077, 0);
    QFile two(second);
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    EXPECT_EQ(two.readAll(), "[cplayer] info: second file\n");
}

} // namespace
} // namespace kestro::test
