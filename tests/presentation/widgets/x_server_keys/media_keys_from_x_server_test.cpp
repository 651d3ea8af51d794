/*
 * Sends media keys through a real X server and checks the commands that the media-key dispatch
 * makes of them. The fixture shows a focused page, watches it with a recording event filter and
 * waits for the window to get the keyboard. Each type() call then plays one press and release and
 * returns the commands recorded for it.
 */
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "domain/audio_session/media_key_mapping.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/x_keyboard.h"

#include <X11/XF86keysym.h>

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using K = MediaCommandKind;

// What a player page does first with every key that reaches it: hand it to the media-key
// dispatch, which answers the commands it makes.
class MediaKeyRecorder : public QObject {
public:
    std::vector<MediaCommandKind> kinds;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The cast below is valid only for key events, so everything else is passed on first.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // The dispatch's answer becomes the filter's: true keeps the event from reaching the page.
        return dispatchMediaKey(*static_cast<QKeyEvent*>(event),
                                [this](const MediaCommand& command) { kinds.push_back(command.kind); });
    }
};

class MediaKeysFromXServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyboard.usable()) << "no X server with the XTEST extension";
        page = app.showPage(R"(
import QtQuick
FocusScope { objectName: "page"; focus: true; width: 200; height: 120 }
)");
        ASSERT_TRUE(page);
        // Key events are delivered to the item with the focus, which is this page, so the filter
        // belongs here and not on the window.
        page->installEventFilter(&recorder);
        keyboard.focus(app.window());
        ASSERT_TRUE(
            processEventsUntil([&] { return QGuiApplication::focusWindow() == &app.window(); }))
            << "the window did not get the keyboard";
    }

    // Presses and releases a key through the server, holding it for `held`.
    std::vector<MediaCommandKind> type(unsigned long keysym, std::chrono::milliseconds held) {
        // Starts empty, so that a result never contains commands of an earlier key.
        recorder.kinds.clear();
        keyboard.key(keysym, true);
        processEventsUntil([] { return false; }, held);
        keyboard.key(keysym, false);
        // Past the release's pairing wait on X11.
        processEventsUntil([] { return false; }, 200ms);
        return recorder.kinds;
    }

    test::XKeyboard keyboard;
    test::AppViewFixture app;
    QQuickItem* page = nullptr;
    // Declared after `app` and so destroyed before it; Qt drops a destroyed filter object from the
    // items it watched.
    MediaKeyRecorder recorder;
};

TEST_F(MediaKeysFromXServer, EachMediaKeyOfTheKeyboardGivesItsCommandOnce) {
    struct Case {
        const char* name;
        unsigned long keysym;
        MediaCommandKind kind;
    };
    const Case cases[] = {
        {"XF86AudioPlay", XF86XK_AudioPlay, K::togglePlayPause},
        {"XF86AudioPause", XF86XK_AudioPause, K::pause},
        {"XF86AudioStop", XF86XK_AudioStop, K::stop},
        {"XF86AudioNext", XF86XK_AudioNext, K::next},
        {"XF86AudioPrev", XF86XK_AudioPrev, K::previous},
        {"XF86AudioForward", XF86XK_AudioForward, K::fastForward},
        {"XF86AudioRewind", XF86XK_AudioRewind, K::rewind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole list also catches a second command made by the release.
        EXPECT_EQ(type(c.keysym, 50ms), std::vector<MediaCommandKind>{c.kind});
    }
}

TEST_F(MediaKeysFromXServer, HeldRewindRepeatsWhileHeldPlayTogglesOnce) {
    const std::vector<MediaCommandKind> rewinds = type(XF86XK_AudioRewind, 1200ms);
    // More than two means the first press and at least two repeats, each giving its own rewind.
    EXPECT_GT(rewinds.size(), 2u) << "the server repeated the held key";
    for (MediaCommandKind kind : rewinds)
        EXPECT_EQ(kind, K::rewind);
    // Held just as long as the rewind key, yet a single toggle is allowed; one per repeat would
    // flip playback back and forth.
    EXPECT_EQ(type(XF86XK_AudioPlay, 1200ms), std::vector<MediaCommandKind>{K::togglePlayPause});
}

} // namespace
} // namespace kestro
