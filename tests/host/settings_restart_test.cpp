// The built Kestro run twice over one app folder, the settings' first switch toggled by keys in
// each run: the stored value ends where it began, so the second run started from what the
// first one stored.
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/x_keyboard.h"
#include "support/x_window_helper.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

class SettingsRestartTest : public TempDirTest {
protected:
    // "resume_playback" as the child last stored it, or nothing before any write.
    std::optional<bool> storedResumePlayback() const {
        QDirIterator found(temp.path(), {QStringLiteral("preferences.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        if (!found.hasNext())
            return std::nullopt;
        QFile file(found.next());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object()["resume_playback"];
        if (!value.isBool())
            return std::nullopt;
        return value.toBool();
    }

    // One run: from the home's gear by the arrows into the settings, Return on the first row
    // (its switch), then the window closed once the toggle is stored as `expected`.
    void toggleOnce(bool expected) {
        ChildProcess kestro;
        kestro.useAppDirs(temp.path());
        ASSERT_TRUE(kestro.start()) << qPrintable(kestro.errorString());
        ASSERT_TRUE(kestro.waitForStandardError("[Startup] first frame of the root view", 30s))
            << kestro.standardError().constData();
        XWindowHelper x;
        const auto window = x.waitForPid(kestro.pid(), 10s);
        ASSERT_TRUE(window.has_value());
        XKeyboard keyboard;
        keyboard.focus(*window);
        // The child tells nothing of its focus or pages, so each key waits a while for the
        // screen before it: past the home's first focus and the guard against a launch's key.
        processEventsFor(1500ms);
        // On an empty library the gear is the top bar's last stop: up and right as far as they go.
        for (const unsigned long key : {XK_Up, XK_Up, XK_Up, XK_Right, XK_Right, XK_Right}) {
            keyboard.key(key, true);
            keyboard.key(key, false);
            processEventsFor(300ms);
        }
        keyboard.key(XK_Return, true);
        keyboard.key(XK_Return, false);
        // The settings page opens with its first row focused.
        processEventsFor(3000ms);
        keyboard.key(XK_Return, true);
        keyboard.key(XK_Return, false);
        EXPECT_TRUE(processEventsUntil([&] { return storedResumePlayback() == expected; }, 10s))
            << kestro.standardError().constData();
        ASSERT_TRUE(x.sendDeleteWindow(*window));
        ASSERT_TRUE(kestro.waitForExit(20s));
        EXPECT_EQ(kestro.exitCode(), 0) << kestro.standardError().constData();
    }
};

TEST_F(SettingsRestartTest, ASwitchToggledInEachOfTwoRunsEndsAtItsDefault) {
    if (!XKeyboard().usable())
        GTEST_SKIP() << "no XTEST on this display";
    ASSERT_EQ(storedResumePlayback(), std::nullopt);
    toggleOnce(false);
    toggleOnce(true);
    EXPECT_EQ(storedResumePlayback(), true) << "the second run read the first run's value";
}

} // namespace
} // namespace kestro::test
