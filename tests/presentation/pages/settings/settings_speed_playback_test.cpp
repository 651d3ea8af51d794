#include <gtest/gtest.h>

#include "domain/playback/player_media_item.h"
#include "support/app_player_session.h"
#include "support/clip_maker.h"
#include "support/settings_scene.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// The default speed picked on the settings page by keys, then a clip played by the registry's
// real player session.
class SettingsSpeedPlaybackTest : public SettingsFixture {
protected:
    std::optional<AppPlayerSession> player;
};

TEST_F(SettingsSpeedPlaybackTest, TheSpeedPickedByKeysIsTheEnginesWhileAClipPlays) {
    player.emplace(*app);
    const QString clip =
        ClipMaker(app->temp().path()).make(ClipSpec{.duration = 60s}, QStringLiteral("clip.mkv"));
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(takeKeyboard());
    focus("settingsPlaybackSpeed");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    processEventsFor(100ms);
    ASSERT_TRUE(focusedOn("tvMenuRow2")) << "the stored 1.0, \"1x (Normal)\", is marked and focused";
    // 1.5 is two entries below.
    for (int i = 0; i < 2; ++i)
        tap(XK_Down);
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsPlaybackSpeed") == "1.5x"; }));
    EXPECT_EQ(storedPrefs()["default_playback_speed"], 1.5);

    app->router().goToPlayer(QVariant::fromValue(
        PlayerMediaItem(clip, QStringLiteral("Clip"), std::nullopt, clip, PlayerMediaItem::Extras{})));
    // The page's own timers run on the fixture's scripted ones: they go with the wall clock here.
    ASSERT_TRUE(processEventsUntil([&] {
        timers.advance(20ms);
        return player->notifier().state().position > 500ms;
    }, 20s)) << "no progress";
    auto& engine = static_cast<velune::NativePlayer&>(player->notifier().player().platform());
    EXPECT_TRUE(processEventsUntil([&] {
        return runTask(engine.getProperty(QStringLiteral("speed"))).toDouble() == 1.5;
    })) << runTask(engine.getProperty(QStringLiteral("speed"))).toStdString();
    player.reset();
}

} // namespace
} // namespace kestro::test
