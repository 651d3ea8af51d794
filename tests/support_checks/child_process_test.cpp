/*
 * Runs real shell processes through ChildProcess and checks environment, output, exit code,
 * timeouts and clean-up. The scripts write to standard error or exit with a chosen code, so each
 * result can be traced to one shell command. The last test checks only where the application's
 * executable is expected.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

TEST(ChildProcessTest, RunsWithAControlledEnvironmentAndCapturesItsOutput) {
    TempDir temp;
    ChildProcess child(QStringLiteral("/bin/sh"));
    child.setEnv(QStringLiteral("KESTRO_LAN_DISCOVERY"), QStringLiteral("on"));
    child.setEnv(QStringLiteral("KESTRO_CHECK"), QStringLiteral("value"));
    child.useAppDirs(temp.path());
    ASSERT_TRUE(child.start(
        {QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s' \"$KESTRO_LAN_DISCOVERY\" "
                                              "\"$KESTRO_CHECK\" \"$XDG_CONFIG_HOME\"; "
                                              "echo problem >&2; exit 3")}));
    ASSERT_TRUE(child.waitForExit(10s));
    EXPECT_TRUE(child.exitedNormally());
    EXPECT_EQ(child.exitCode(), 3);
    // Discovery stays off whatever the test asked for.
    EXPECT_EQ(child.standardOutput(), "off|value|" + QFile::encodeName(temp.path()) + "/config");
    EXPECT_EQ(child.standardError(), "problem\n");
}

TEST(ChildProcessTest, WaitsWithATimeoutAndKillsWhatIsLeft) {
    // Declared outside the block so that the pid outlives the ChildProcess and can be looked up
    // after its destructor.
    qint64 pid = 0;
    {
        ChildProcess child(QStringLiteral("/bin/sh"));
        ASSERT_TRUE(
            child.start({QStringLiteral("-c"), QStringLiteral("echo ready >&2; sleep 30")}));
        pid = child.pid();
        // Seeing "ready" proves the shell has started, so the 50 ms timeout below is measured
        // against the 30 s sleep and not against start-up.
        EXPECT_TRUE(child.waitForStandardError("ready"));
        EXPECT_FALSE(child.waitForExit(50ms));
        EXPECT_TRUE(child.isRunning());
    }
    // The destructor killed and reaped it.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));

    ChildProcess missing(QStringLiteral("/nonexistent/program"));
    EXPECT_FALSE(missing.start());
    EXPECT_FALSE(missing.errorString().isEmpty());
}

TEST(ChildProcessTest, KestroIsLookedForBesideTheTests) {
    EXPECT_EQ(QFileInfo(kestroExecutablePath()).absolutePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    EXPECT_TRUE(kestroExecutablePath().endsWith(QStringLiteral("/Kestro")));
}

} // namespace
