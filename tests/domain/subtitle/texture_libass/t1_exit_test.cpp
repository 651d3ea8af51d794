// A T1 session in a real process: closing its window or SIGTERM ends the session cleanly
// before the process exits with 0; SIGKILL leaves it unclean, and two of those revert T1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <csignal>

#include "core/preferences/preferences_store.h"
#include "support/child_process.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/x_window_helper.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// startMarked() reads the preferences file as soon as this text appears, so the driver has to
// print it after the mark is on disk.
const QByteArray kMarked = "[driver] active mark in the file";

class T1ExitTest : public ::testing::Test {
protected:
    QString driverPath() const {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("t1_exit_driver"));
    }
    // Starts the driver over this test's folders and waits until its session is marked live.
    std::unique_ptr<ChildProcess> startMarked() {
        auto driver = std::make_unique<ChildProcess>(driverPath());
        driver->useAppDirs(temp.path());
        // These are EXPECT checks because ASSERT macros need a function that returns void. After a
        // failed start the later checks still run and the process is still returned.
        EXPECT_TRUE(driver->start()) << qPrintable(driver->errorString());
        EXPECT_TRUE(driver->waitForStandardError(kMarked, 30s)) << driver->standardError().constData();
        EXPECT_GT(activeSince(), 0);
        return driver;
    }
    // Searches all subfolders, so the tests need not know the driver's folder layout. With no
    // match it returns an empty string.
    QString found(const QString& name) const {
        QDirIterator it(temp.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    // Opens a new store on each call, so it sees what the driver left on disk. A missing key gives
    // -1, which keeps "never marked" apart from the 0 that a clean end writes.
    qint64 activeSince() const {
        const std::unique_ptr<PreferencesStore> prefs =
            runTask(PreferencesStore::open(found(QStringLiteral("preferences.json"))));
        return prefs->getInt(QStringLiteral("texture_libass_active_since_ms")).value_or(-1);
    }
    void expectCleanExit(ChildProcess& driver) {
        // Waiting comes first: the mark read below must already be cleared by the time the process
        // is gone. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(driver.waitForExit(20s));
        EXPECT_TRUE(driver.exitedNormally());
        EXPECT_EQ(driver.exitCode(), 0) << driver.standardError().constData();
        EXPECT_EQ(activeSince(), 0);
    }

    TempDir temp;
};

TEST_F(T1ExitTest, ClosingTheWindowEndsTheSessionBeforeExitZero) {
    const std::unique_ptr<ChildProcess> driver = startMarked();
    XWindowHelper x;
    const auto window = x.waitForPid(driver->pid(), 10s);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    expectCleanExit(*driver);
}

TEST_F(T1ExitTest, SigtermEndsTheSessionBeforeExitZero) {
    const std::unique_ptr<ChildProcess> driver = startMarked();
    ASSERT_EQ(::kill(pid_t(driver->pid()), SIGTERM), 0);
    expectCleanExit(*driver);
    // A clean end leaves no streak behind: the next start reverts nothing.
    const std::unique_ptr<ChildProcess> next = startMarked();
    EXPECT_TRUE(next->standardError().contains("[driver] loaded: revert none"));
}

TEST_F(T1ExitTest, TwoKilledRunsMakeTheThirdStartRevertT1) {
    // Both runs share one folder. The second start finds the first run's mark and counts 1 in a
    // row, then is killed too, so the third start counts 2 and reverts.
    for (int run = 0; run < 2; ++run) {
        const std::unique_ptr<ChildProcess> driver = startMarked();
        driver->kill();
        ASSERT_TRUE(driver->waitForExit(10s));
        EXPECT_FALSE(driver->exitedNormally());
    }
    const std::unique_ptr<ChildProcess> third = startMarked();
    EXPECT_TRUE(third->standardError().contains("[driver] loaded: revert unclean_exit"))
        << third->standardError().constData();
    QFile log(found(QStringLiteral("kestro_log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    // The second start writes this line and the third writes the "T1 off" one, so the log has to
    // survive restarts.
    EXPECT_TRUE(lines.contains("[TextureLibass] self-heal: last T1 session unconfirmed (1 in a row, false, 0)"))
        << lines.constData();
    EXPECT_TRUE(lines.contains("[TextureLibass] self-heal: T1 off, unclean_exit@")) << lines.constData();
    third->terminate();
    ASSERT_TRUE(third->waitForExit(20s));
}

} // namespace
} // namespace kestro::test
