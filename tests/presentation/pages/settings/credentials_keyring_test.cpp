#include <gtest/gtest.h>

#include "support/secret_service_session.h"
#include "support/settings_scene.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// The settings over a real GNOME Keyring on a private session bus: the vault keeps its keys in
// the Secret Service, and a locked keyring makes them unavailable.
class SettingsOnKeyringTest : public SettingsFixture {
protected:
    SettingsOnKeyringTest() : SettingsFixture(true) {}

    void SetUp() override {
        session = std::make_unique<SecretServiceSession>(temp.makeDir(QStringLiteral("run")));
        ASSERT_TRUE(session->isReady()) << session->problem().toStdString();
        busAddress = session->address();
        restart();
    }
    bool labelReads(const QString& text) {
        const bool read = processEventsUntil([&] { return subtitleOf("settingsCredentialStorage") == text; }, 5s);
        if (!read)
            ADD_FAILURE() << "label: " << subtitleOf("settingsCredentialStorage").toStdString();
        return read;
    }

    std::unique_ptr<SecretServiceSession> session;
};

TEST_F(SettingsOnKeyringTest, TheLabelNamesTheSystemStorageAndALockedKeyring) {
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(takeKeyboard());
    EXPECT_TRUE(labelReads("Not in use yet"));

    // A comment server's header value needs the vault's first key, which the keyring keeps.
    focus("settingsDanmaku");
    tap(XK_Down);
    ASSERT_TRUE(focusedOn("settingsDanmakuServers"));
    tap(XK_Return);
    ASSERT_TRUE(shows("danmakuServersAdd"));
    focus("danmakuServersAdd");
    timers.advance(500ms);
    tap(XK_Return);
    ASSERT_TRUE(shows("danmakuServerDialog"));
    ASSERT_TRUE(focusedOn("adaptiveTextFieldInput"));
    for (const char* text : {"Mine", "http://127.0.0.1:9/api/v2", "X-Token", "secret-1"}) {
        type(text);
        tap(XK_Tab);
    }
    focus("danmakuServerSave");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return item("danmakuServerDialog") == nullptr; }, 10s))
        << textOf("danmakuServerSaveError").toStdString();
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return item("danmakuServersPage") == nullptr; }));
    EXPECT_TRUE(labelReads("System secure storage"));

    // Locked: the key is there but cannot be read, and the server says so.
    ASSERT_TRUE(session->lockDefaultCollection());
    restart();
    ASSERT_TRUE(openSettings());
    EXPECT_TRUE(labelReads("System secure storage · Temporarily unavailable"));
    app->router().pushPage(RouteComponent::ofType(QStringLiteral("DanmakuServersPage")));
    ASSERT_TRUE(shows("danmakuServer_2"));
    const auto mine = [&]() -> QString {
        for (const char* row : {"danmakuServer_0", "danmakuServer_1", "danmakuServer_2"}) {
            if (textOf(row, "title") == "Mine")
                return textOf(row, "subtitle");
        }
        return QStringLiteral("<no row>");
    };
    EXPECT_TRUE(processEventsUntil([&] {
        return mine() == "http://127.0.0.1:9/api/v2 · Can't read saved credentials right now";
    })) << mine().toStdString();
}

} // namespace
} // namespace kestro::test
