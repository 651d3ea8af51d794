// The channel of a native player: one per player, shared by every caller, closed when the
// player's disposal ends the core and gone with the player object; and the synchronous fallback
// over the player's own calls.
#include <gtest/gtest.h>

#include <QPointer>

#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_channel_native.h"
#include "domain/engine/mpv_channel_video_io.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;

// Checks how channels belong to players, using real native players. Tests either take the
// fixture's player from makePlayer(), which TearDown disposes if the test has not, or build a
// Player front and dispose it themselves. A channel comes from the shared lookup, or is made by
// hand with a fallback backend that calls the player directly. Writes made through a channel are
// often read back through the player, which shows that both reach the same core.
class MpvChannelNativeTest : public test::TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    void SetUp() override { velune::Velune::ensureInitialized(); }
    // player is null in the tests that build a front of their own, and already disposed in those
    // that test disposal.
    void TearDown() override {
        if (player && !player->isDisposed())
            runTask(player->dispose());
    }
    // Initialization is awaited before the first property is written. The null audio output spares
    // the test a sound device.
    velune::NativePlayer& makePlayer() {
        player = std::make_unique<velune::NativePlayer>(velune::PlayerConfiguration{});
        runTask(player->initialized().wait());
        runTask(player->setProperty("ao", "null"));
        return *player;
    }

    std::unique_ptr<velune::NativePlayer> player;
};

TEST_F(MpvChannelNativeTest, OnePlayerHasOneChannelThatClosesWithTheCoreAndGoesWithThePlayer) {
    velune::NativePlayer& p = makePlayer();
    // Both lookups are made before either is awaited, so the second has to join the first and not
    // make another channel.
    const SharedFuture<MpvChannel*> first = MpvChannel::ofNative(p);
    const SharedFuture<MpvChannel*> second = MpvChannel::ofNative(p);
    MpvChannel* channel = runTask(first.wait());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(runTask(second.wait()), channel);
    EXPECT_EQ(runTask(MpvChannel::ofNative(p).wait()), channel);
    EXPECT_TRUE(channel->isAsync());
    EXPECT_EQ(runTask(channel->set("volume", "44")), 0);
    EXPECT_EQ(runTask(p.getProperty("volume")), "44.000000");

    // Disposal ends the core a little later; the pump then closes the channel.
    runTask(p.dispose());
    // dispose() finishes before the core is gone, so the limit is the delay before destruction
    // plus 15 seconds of slack.
    runTask(p.coreDestroyed().wait(), velune::NativePlayer::coreDestroyDelay() + 15s);
    EXPECT_TRUE(processEventsUntil([&] { return channel->isClosed(); }));
    EXPECT_EQ(runTask(channel->set("volume", "10")), kMpvReplyClosed);
    // A lookup after disposal still finds the closed channel and does not open a new one.
    EXPECT_EQ(runTask(MpvChannel::ofNative(p).wait()), channel);

    // QPointer turns null when its object is destroyed, so the end of the channel can be seen
    // without touching it. After the reset below, p and channel must not be used.
    const QPointer<MpvChannel> watched(channel);
    player.reset();
    EXPECT_TRUE(processEventsUntil([&] { return watched.isNull(); }))
        << "the channel outlived its player";
}

TEST_F(MpvChannelNativeTest, PlayerFrontGivesItsNativePlayersChannel) {
    velune::Player front(velune::PlayerConfiguration{});
    // The channel lookup needs the native player behind the front; the cast gives null for any
    // other platform.
    auto* native = dynamic_cast<velune::NativePlayer*>(&front.platform());
    ASSERT_NE(native, nullptr);
    runTask(native->initialized().wait());
    EXPECT_EQ(runTask(MpvChannel::of(front).wait()), runTask(MpvChannel::ofNative(*native).wait()));
    runTask(front.dispose());

    velune::Player other(std::make_unique<velune::PlatformPlayer>(velune::PlayerConfiguration{}));
    // The exception comes from the call itself, not from the future, which is why nothing is
    // awaited here.
    EXPECT_THROW(MpvChannel::of(other), std::invalid_argument);
}

TEST_F(MpvChannelNativeTest, FallbackAnswersThroughThePlayersOwnCalls) {
    velune::NativePlayer& p = makePlayer();
    MpvChannel channel;
    // Set by hand, without open(); the false marks the backend as not async. The backend refers to
    // both the player and this channel, and the channel, a local, goes before the fixture's
    // player.
    channel.setBackend(std::make_unique<MpvSyncFallbackBackend>(p, channel), false);
    EXPECT_FALSE(channel.isAsync());

    EXPECT_EQ(runTask(channel.set("volume", "40")), 0);
    EXPECT_EQ(runTask(channel.command({"set", "speed", "1.25"})), 0);
    EXPECT_EQ(runTask(channel.read({"volume", "speed", "no-such-property"})),
              (MpvPropertyTexts{
                  {"volume", "40.000000"}, {"speed", "1.250000"}, {"no-such-property", ""}}));
    int changes = 0;
    ASSERT_TRUE(channel.observe("sub-delay", [&] { ++changes; }));
    ASSERT_TRUE(processEventsUntil([&] { return changes >= 1; }));
    // Taken after the first report, so that only a further one counts as the change.
    const int before = changes;
    EXPECT_EQ(runTask(channel.set("sub-delay", "0.5")), 0);
    EXPECT_TRUE(processEventsUntil([&] { return changes > before; }));

    // Once the player is disposed its calls fail, and the fallback answers -1 for them.
    runTask(p.dispose());
    EXPECT_EQ(runTask(channel.set("volume", "10")), kMpvReplyFallbackFailed);
    EXPECT_EQ(runTask(channel.command({"stop"})), kMpvReplyFallbackFailed);
    // Unlike a closed channel, which reads nullopt, the fallback still gives a map, with an empty
    // text for the name it could not read.
    EXPECT_EQ(runTask(channel.read({"volume"})), (MpvPropertyTexts{{"volume", ""}}));
    EXPECT_FALSE(channel.isClosed()) << "a fallback channel never closes";
}

TEST_F(MpvChannelNativeTest, VideoIoWritesThroughTheAsyncChannelOrElseThePlayerWriter) {
    velune::Player front(velune::PlayerConfiguration{});
    auto* native = dynamic_cast<velune::NativePlayer*>(&front.platform());
    ASSERT_NE(native, nullptr);
    runTask(native->initialized().wait());

    // Counts calls of the lookup, to show when the io asks for its channel and that it keeps the
    // answer.
    int lookups = 0;
    MpvChannelVideoIo io(front, [&] {
        ++lookups;
        return MpvChannel::ofNative(*native);
    });
    EXPECT_EQ(runTask(io.setAll({})), (velune::VideoMpvWrites{0, true}));
    EXPECT_EQ(lookups, 0) << "an empty batch looked the channel up";
    // The pair is the number of writes and whether they are known to have succeeded: two
    // properties give (2, true).
    EXPECT_EQ(runTask(io.setAll({{"volume", "33"}, {"mute", "yes"}})),
              (velune::VideoMpvWrites{2, true}));
    // Only ok is compared. The valid volume in the same batch is still written, as the read of 34
    // below shows.
    EXPECT_EQ(runTask(io.setAll({{"volume", "34"}, {"no-such-property", "1"}})).ok, false);
    // Two batches with content, one lookup: the second reused the channel found by the first.
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(runTask(native->getProperty("volume")), "34.000000");

    // On a fallback channel the batch goes to the player writer, which never knows the results.
    MpvChannel fallback;
    fallback.setBackend(std::make_unique<MpvSyncFallbackBackend>(*native, fallback), false);
    MpvChannelVideoIo viaPlayer(front, [&] { return SharedFuture<MpvChannel*>::ready(&fallback); });
    // One write went out but its result is unknown, hence (1, false), and the new volume has to be
    // polled for below.
    EXPECT_EQ(runTask(viaPlayer.setAll({{"volume", "21"}})), (velune::VideoMpvWrites{1, false}));
    EXPECT_TRUE(
        processEventsUntil([&] { return runTask(native->getProperty("volume")) == "21.000000"; }));

    // A lookup that fails answers (0, false).
    MpvChannelVideoIo broken(front, []() -> SharedFuture<MpvChannel*> {
        // Thrown before there is any future to await, so setAll() itself has to turn the exception
        // into an answer.
        throw std::invalid_argument("not a native player");
    });
    EXPECT_EQ(runTask(broken.setAll({{"volume", "1"}})), (velune::VideoMpvWrites{0, false}));
    // The fixture knows nothing of this front, so the test disposes it.
    runTask(front.dispose());
}

} // namespace
} // namespace kestro
