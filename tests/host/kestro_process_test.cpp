// The whole app as a user starts it: the Kestro executable in a real X window under Xvfb.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/x_window_helper.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QByteArray kFirstFrameLine = "[Startup] first frame of the root view";

class KestroProcessTest : public TempDirTest {
protected:
    void SetUp() override { kestro.useAppDirs(temp.path()); }

    QString logFile() const { return xdg.appDataDir() + QStringLiteral("/logs/kestro_log.txt"); }

    QByteArray readLog() const {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ChildProcess kestro;
};

TEST_F(KestroProcessTest, StartsThemedLogsAndQuitsWhenItsWindowIsClosed) {
    ASSERT_TRUE(kestro.start()) << qPrintable(kestro.errorString());
    ASSERT_TRUE(kestro.waitForStandardError(kFirstFrameLine, 30s))
        << kestro.standardError().constData();

    XWindowHelper x;
    const auto window = x.waitForPid(kestro.pid(), 10s);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(x.title(*window), QStringLiteral("Kestro"));

    // Xvfb has no window manager, so the minimum size is only a hint the test can read.
    EXPECT_EQ(x.minimumSize(*window), QSize(960, 600));
    const QRect geometry = x.geometry(*window);
    EXPECT_GE(geometry.width(), 960);
    EXPECT_GE(geometry.height(), 600);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(geometry.center().x(), screen.center().x(), 2);
    EXPECT_NEAR(geometry.center().y(), screen.center().y(), 2);

    // The root view paints the theme's background (the first frame may still be on its way
    // to the X server when its line is written).
    QString centre;
    processEventsUntil(
        [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(*window)).toImage();
            centre = shot.isNull() ? QString() : shot.pixelColor(shot.width() / 2, shot.height() / 2).name();
            return centre == QLatin1String("#0f172a");
        },
        5s);
    EXPECT_EQ(centre, QStringLiteral("#0f172a"));

    // The first flush comes five seconds after the log started.
    processEventsUntil([&] { return readLog().contains("Log service initialized"); }, 15s);
    EXPECT_TRUE(readLog().contains("[INFO] [FileLogService] Log service initialized"))
        << readLog().constData();

    ASSERT_TRUE(x.acceptsDeleteWindow(*window));
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    ASSERT_TRUE(kestro.waitForExit(20s));
    EXPECT_TRUE(kestro.exitedNormally());
    EXPECT_EQ(kestro.exitCode(), 0) << kestro.standardError().constData();
}

TEST_F(KestroProcessTest, AMissingAppLibraryEndsWithANonZeroExit) {
    // The host and the libraries it links, without App beside them.
    TempDir bin;
    const QDir built = QFileInfo(kestroExecutablePath()).dir();
    for (const char* name : {"libkestro_toolkit.so", "libkestro_keystore.so"}) {
        ASSERT_TRUE(QFile::copy(built.filePath(QLatin1String(name)), bin.filePath(QLatin1String(name))));
    }
    const QString copy = bin.filePath(QStringLiteral("Kestro"));
    ASSERT_TRUE(QFile::copy(kestroExecutablePath(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    ChildProcess lonely(copy);
    lonely.useAppDirs(temp.path());
    ASSERT_TRUE(lonely.start());
    ASSERT_TRUE(lonely.waitForExit(20s));
    EXPECT_NE(lonely.exitCode(), 0);
    EXPECT_TRUE(lonely.standardError().contains("cannot load App")) << lonely.standardError().constData();
}

} // namespace
} // namespace kestro::test
