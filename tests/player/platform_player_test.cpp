// The player front and its state streams: distinct members per listener, plain members,
// closing at disposal and the release callbacks.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/logging/debug_console.h"
#include "player/player.h"
#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::velune {
namespace {

using test::runTask;

// A platform player whose channels the test feeds, as an implementation's events would.
class FedPlayer : public PlatformPlayer {
public:
    FedPlayer() : PlatformPlayer(PlayerConfiguration{}) {}
    using PlatformPlayer::controllers;
    using PlatformPlayer::setState;
};

class PlayerStreamTest : public ::testing::Test {
protected:
    // The player takes over the FedPlayer, and `fed` is a borrowed pointer to that same object, so
    // the downcast holds and `fed` is valid as long as `player` lives.
    PlayerStreamTest() : player(std::make_unique<FedPlayer>()) {
        fed = static_cast<FedPlayer*>(&player.platform());
    }

    Player player;
    FedPlayer* fed;
};

TEST_F(PlayerStreamTest, DistinctMembersFilterPerListener) {
    std::vector<bool> early;
    std::vector<bool> late;
    const auto first = player.stream().playing.listen([&](bool v) { early.push_back(v); });
    fed->controllers().playing.add(true);
    fed->controllers().playing.add(true);
    // This listener joins after two values of true. The third true is a repeat for the early
    // listener and is dropped there, but it is the first value this one hears, so the filter's
    // memory belongs to the subscription and not to the stream.
    const auto second = player.stream().playing.listen([&](bool v) { late.push_back(v); });
    fed->controllers().playing.add(true);
    fed->controllers().playing.add(false);
    EXPECT_EQ(early, (std::vector<bool>{true, false}));
    EXPECT_EQ(late, (std::vector<bool>{true, false}))
        << "a later listener gets the next value, even a repeat";

    std::vector<std::array<QString, 2>> lines;
    const auto subtitles =
        player.stream().subtitle.listen([&](const auto& v) { lines.push_back(v); });
    // The two strings are compared together: the second add equals the first and is dropped, the
    // third differs in its second string alone and passes, which makes two.
    fed->controllers().subtitle.add({QStringLiteral("a"), QString()});
    fed->controllers().subtitle.add({QStringLiteral("a"), QString()});
    fed->controllers().subtitle.add({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(lines.size(), 2u);

    std::vector<std::optional<double>> bitrates;
    const auto bitrate =
        player.stream().audioBitrate.listen([&](auto v) { bitrates.push_back(v); });
    // An empty optional is a value like others here: the first one is delivered although nothing
    // came before it, the second is a repeat, and 1.0 is a change.
    for (const std::optional<double> v :
         {std::optional<double>(), std::optional<double>(), std::optional<double>(1.0)})
        fed->controllers().audioBitrate.add(v);
    EXPECT_EQ(bitrates, (std::vector<std::optional<double>>{std::nullopt, 1.0}));
}

// The counterpart of the distinct members: equal values sent twice arrive twice, since a repeated
// error or log line is an event of its own.
TEST_F(PlayerStreamTest, PlainMembersPassRepeatsAndSubscriptionsEnd) {
    int params = 0;
    QStringList errors;
    std::vector<PlayerLog> logs;
    const auto a = player.stream().videoParams.listen([&](const VideoParams&) { ++params; });
    const auto b = player.stream().error.listen([&](const QString& e) { errors << e; });
    // Not const like the other two subscriptions, because it is reset between the two log lines to
    // show that only the first is heard.
    auto c = player.stream().log.listen([&](const PlayerLog& l) { logs.push_back(l); });
    fed->controllers().videoParams.add(VideoParams{});
    fed->controllers().videoParams.add(VideoParams{});
    fed->controllers().error.add(QStringLiteral("tcp: failed"));
    fed->controllers().error.add(QStringLiteral("tcp: failed"));
    const PlayerLog line{QStringLiteral("velune"), QStringLiteral("error"), QStringLiteral("x")};
    fed->controllers().log.add(line);
    c.reset();
    fed->controllers().log.add(line);
    EXPECT_EQ(params, 2);
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(logs.size(), 1u) << "a cancelled subscription hears nothing more";

    // Members without a stream still carry their channel's values to nobody.
    fed->controllers().pitch.add(1.5);
}

// The listeners subscribe in the order position, log, error, tracks, which differs from the
// expected closing order, so the order in `done` has to come from the disposal itself.
TEST_F(PlayerStreamTest, DisposalClosesEveryStreamThenRunsEachReleaseCallback) {
    QStringList done;
    std::vector<std::chrono::microseconds> positions;
    const auto position = player.stream().position.listen(
        [&](std::chrono::microseconds v) { positions.push_back(v); }, [&] { done << "position"; });
    const auto log = player.stream().log.listen([](const PlayerLog&) {}, [&] { done << "log"; });
    const auto error =
        player.stream().error.listen([](const QString&) {}, [&] { done << "error"; });
    const auto tracks =
        player.stream().tracks.listen([](const Tracks&) {}, [&] { done << "tracks"; });
    // Position is a distinct member too: of these two equal values one is recorded, which the
    // check after disposal relies on.
    fed->controllers().position.add(std::chrono::microseconds(5));
    fed->controllers().position.add(std::chrono::microseconds(5));

    QStringList released;
    // The failing callback is registered first, so the second one runs only if disposal catches
    // the exception and goes on.
    player.platform().addReleaseCallback([&]() -> QCoro::Task<> {
        released << "first";
        throw std::runtime_error("video output gone");
        // Never reached, but it makes the lambda a coroutine. Without it the lambda would be an
        // ordinary function, and the exception would leave the call itself instead of travelling
        // through the task.
        co_return;
    });
    player.platform().addReleaseCallback([&]() -> QCoro::Task<> {
        released << "second";
        co_return;
    });
    fed->setState(PlayerState().copyWith({.volume = 40.0}));
    QStringList console;
    {
        // The sink is in place just for the disposal, so the single console line expected below is
        // the report of the callback that threw.
        ScopedInstance<DebugConsoleSink> sink{
            DebugConsoleSink{[&](const QString& line) { console << line; }}};
        runTask(player.dispose());
    }

    EXPECT_EQ(done, (QStringList{"position", "tracks", "log", "error"}))
        << "log and error close last";
    EXPECT_EQ(released, (QStringList{"first", "second"}));
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console.first().contains(QStringLiteral("video output gone")));
    // A value added to a closed channel is dropped without an error, so `positions` still holds
    // only the 5 from before.
    fed->controllers().position.add(std::chrono::microseconds(9));
    EXPECT_EQ(positions, (std::vector<std::chrono::microseconds>{std::chrono::microseconds(5)}));
    EXPECT_EQ(player.state().volume, 40.0) << "the last snapshot stays readable";

    bool lateDone = false;
    // Listening to a stream that has already closed runs the done callback within listen() itself:
    // no event loop turns between this line and the check.
    const auto late = player.stream().playing.listen([](bool) {}, [&] { lateDone = true; });
    EXPECT_TRUE(lateDone);
}

TEST_F(PlayerStreamTest, APlatformWithoutAnOperationNamesIt) {
    // Each call is wrapped in a lambda so that it is made inside the try block of the loop, one
    // operation at a time. The names are those the platform reports, which can differ from the
    // player's method: setRate() is reported as "rate".
    const std::vector<std::pair<QString, std::function<QCoro::Task<>()>>> operations = {
        {QStringLiteral("open"), [&] { return player.open(Media(QStringLiteral("fd://3"))); }},
        {QStringLiteral("play"), [&] { return player.play(); }},
        {QStringLiteral("pause"), [&] { return player.pause(); }},
        {QStringLiteral("seek"), [&] { return player.seek(std::chrono::seconds(1)); }},
        {QStringLiteral("rate"), [&] { return player.setRate(2.0); }},
        {QStringLiteral("setAudioTrack"),
         [&] { return player.setAudioTrack(AudioTrack::noTrack()); }},
        {QStringLiteral("setVideoTrack"),
         [&] { return player.setVideoTrack(VideoTrack::noTrack()); }},
        {QStringLiteral("setSubtitleTrack"),
         [&] { return player.setSubtitleTrack(SubtitleTrack::noTrack()); }},
        {QStringLiteral("stop"), [&] { return player.stop(); }},
    };
    for (const auto& [name, call] : operations) {
        try {
            // Running the task brings its exception out here. The line after it is reached only if
            // the operation returned normally, and then fails the test with the operation's name.
            runTask(call());
            ADD_FAILURE() << qPrintable(name);
        } catch (const UnimplementedError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("[PlatformPlayer.%1] is not implemented").arg(name));
        }
    }
    // Kept out of the table because only the exception type is checked for the handle, not its
    // message.
    EXPECT_THROW(runTask(player.handle()), UnimplementedError);
}

} // namespace
} // namespace kestro::velune
