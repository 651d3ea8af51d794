// Kestro as a user starts it with a library that is not libmpv: the window says libmpv cannot
// be found, and closing it ends Kestro with a non-zero exit.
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

TEST(EngineMissingTest, ALibraryWithoutMpvsFunctionsShowsTheWindowAndExitsNonZero) {
    TempDir temp;
    ChildProcess kestro;
    kestro.useAppDirs(temp.path());
    kestro.setEnv(QStringLiteral("LIBMPV_LIBRARY_PATH"), QStringLiteral("libz.so.1"));
    ASSERT_TRUE(kestro.start()) << qPrintable(kestro.errorString());
    ASSERT_TRUE(kestro.waitForStandardError("[Startup] start-up stopped: Cannot find libmpv", 30s))
        << kestro.standardError().constData();
    const QByteArray console = kestro.standardError();
    EXPECT_TRUE(console.contains("velune: ERROR: Velune.ensureInitialized")) << console.constData();
    EXPECT_TRUE(console.contains("[Velune] libz.so.1 lacks mpv_error_string"))
        << console.constData();

    XWindowHelper x;
    const auto window = x.waitForPid(kestro.pid(), 10s);
    ASSERT_TRUE(window.has_value());
    // The message is drawn: light text on the dark background.
    const auto hasText = [&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(*window)).toImage();
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y).lightness() > 200)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(processEventsUntil(hasText, 10s));
    // The window stays until the user closes it.
    EXPECT_TRUE(kestro.isRunning());
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    ASSERT_TRUE(kestro.waitForExit(20s));
    EXPECT_TRUE(kestro.exitedNormally());
    EXPECT_EQ(kestro.exitCode(), 1) << kestro.standardError().constData();
}

} // namespace
} // namespace kestro::test
