/*
 * Checks the two pure resolvers that turn a media command and the state of the player into an
 * action, one for episodes and one for live channels. Both are driven by tables whose rows hold a
 * command kind, a context and the expected result. The live table also checks the user intent,
 * which is worked out from the command, the resolved action and the context together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "domain/audio_session/live_command.h"
#include "domain/audio_session/vod_command.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using K = MediaCommandKind;

// Source and reason are the same in every row, so the tables vary only the kind and the context.
MediaCommand key(MediaCommandKind kind) {
    return {kind, MediaCommandSource::keyEvent, MediaCommandReason::user};
}

// The action is a variant, so equality covers both its type and its payload, such as the offset of
// a seek.
struct VodCase {
    const char* name;
    MediaCommandKind kind;
    VodCommandContext context;
    VodAction action;
};

void PrintTo(const VodCase& c, std::ostream* os) {
    *os << c.name;
}

// acceptsTransport, isPlaying, hasNext, hasPrevious
constexpr VodCommandContext kPlayingMiddle{true, true, true, true};
// Has no neighbour on either side, which brings out the fallbacks for next, previous and the
// channel keys.
constexpr VodCommandContext kPausedAlone{true, false, false, false};

class ResolveVodCommand : public ::testing::TestWithParam<VodCase> {};

TEST_P(ResolveVodCommand, Resolves) {
    const VodCase& c = GetParam();
    const VodAction got = resolveVodCommand(key(c.kind), c.context);
    // The added name gives the type alone, so a seek with the wrong offset still reads VodSeekBy
    // here.
    EXPECT_EQ(got, c.action) << toName(got).toStdString();
}

// Without transport the result is VodIgnore, even with episodes on both sides. Next and previous
// move to a neighbour if there is one and otherwise seek by 10 s or -10 s, while the channel keys
// are ignored at the ends instead of seeking. Play while playing is ignored, yet pause while
// paused still gives VodPause, and stop acts as a pause.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveVodCommand,
    ::testing::Values(
        VodCase{
            "NothingWithoutTransport", K::togglePlayPause, {false, false, true, true}, VodIgnore{}},
        VodCase{"NoSeekWithoutTransport", K::rewind, {false, true, true, true}, VodIgnore{}},
        VodCase{"PlayWhilePlayingIgnored", K::play, kPlayingMiddle, VodIgnore{}},
        VodCase{"PlayWhilePaused", K::play, kPausedAlone, VodPlay{}},
        VodCase{"PauseWhilePaused", K::pause, kPausedAlone, VodPause{}},
        VodCase{"ToggleWhilePlaying", K::togglePlayPause, kPlayingMiddle, VodPause{}},
        VodCase{"ToggleWhilePaused", K::togglePlayPause, kPausedAlone, VodPlay{}},
        VodCase{"StopPauses", K::stop, kPlayingMiddle, VodPause{}},
        VodCase{"NextEpisode", K::next, kPlayingMiddle, VodNextEpisode{}},
        VodCase{"NextOnTheLastSeeks", K::next, kPausedAlone, VodSeekBy{10s}},
        VodCase{"PreviousEpisode", K::previous, kPlayingMiddle, VodPreviousEpisode{}},
        VodCase{"PreviousOnTheFirstSeeksBack", K::previous, kPausedAlone, VodSeekBy{-10s}},
        VodCase{"SeekToIgnored", K::seekTo, kPlayingMiddle, VodIgnore{}},
        VodCase{"FastForward", K::fastForward, kPausedAlone, VodSeekBy{10s}},
        VodCase{"Rewind", K::rewind, kPlayingMiddle, VodSeekBy{-10s}},
        VodCase{"ChannelUp", K::channelUp, kPlayingMiddle, VodNextEpisode{}},
        VodCase{"ChannelUpOnTheLastIgnored", K::channelUp, kPausedAlone, VodIgnore{}},
        VodCase{"ChannelDown", K::channelDown, kPlayingMiddle, VodPreviousEpisode{}},
        VodCase{"ChannelDownOnTheFirstIgnored", K::channelDown, kPausedAlone, VodIgnore{}}),
    [](const auto& info) { return std::string(info.param.name); });

// The name leaves out the payload: a seek of -10 s is just VodSeekBy.
TEST(VodAction, NamesAreTheTypeNames) {
    EXPECT_EQ(toName(VodAction{VodSeekBy{-10s}}), "VodSeekBy");
    EXPECT_EQ(toName(VodAction{VodPreviousEpisode{}}), "VodPreviousEpisode");
}

// An empty intent means the command says nothing about whether the user wants playback.
struct LiveCase {
    const char* name;
    MediaCommandKind kind;
    LiveCommandContext context;
    LiveAction action;
    std::optional<UserPlaybackIntent> intent;
};

void PrintTo(const LiveCase& c, std::ostream* os) {
    *os << c.name;
}

// isPaused, isRecovering, overlayOpen
constexpr LiveCommandContext kLive{false, false, false};
constexpr LiveCommandContext kUserPaused{true, false, false};
constexpr LiveCommandContext kRecovering{false, true, false};
// Sets all three flags, so a row using it shows that the open overlay wins over both paused and
// recovering.
constexpr LiveCommandContext kOverlay{true, true, true};

using A = LiveAction;
using I = UserPlaybackIntent;

class ResolveLiveCommand : public ::testing::TestWithParam<LiveCase> {};

// The action is resolved first because the intent is derived from it. The action alone would not
// be enough: pause while paused and play while playing both resolve to ignore, but the first has
// the intent pause and the second has none.
TEST_P(ResolveLiveCommand, ResolvesAndNamesTheIntent) {
    const LiveCase& c = GetParam();
    const LiveAction got = resolveLiveCommand(key(c.kind), c.context);
    EXPECT_EQ(got, c.action) << toName(got).toStdString();
    EXPECT_EQ(liveUserIntentOf(key(c.kind), got, c.context), c.intent);
}

// Channel changes go through while playing, paused or recovering, and carry no intent. During
// recovery a toggle becomes a retry with the intent play, while a pause is ignored and leaves no
// intent. Seeking has no live meaning, so rewind and seekTo are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveLiveCommand,
    ::testing::Values(
        LiveCase{"OverlayIgnoresPlay", K::play, kOverlay, A::ignore, std::nullopt},
        LiveCase{"OverlayIgnoresNext", K::next, kOverlay, A::ignore, std::nullopt},
        LiveCase{"NextChannel", K::next, kLive, A::nextChannel, std::nullopt},
        LiveCase{"ChannelUp", K::channelUp, kUserPaused, A::nextChannel, std::nullopt},
        LiveCase{"PreviousChannel", K::previous, kRecovering, A::previousChannel, std::nullopt},
        LiveCase{"ChannelDown", K::channelDown, kLive, A::previousChannel, std::nullopt},
        LiveCase{"NoSeekingLive", K::rewind, kLive, A::ignore, std::nullopt},
        LiveCase{"SeekToIgnored", K::seekTo, kUserPaused, A::ignore, std::nullopt},
        LiveCase{"ToggleInRecoveryRetries", K::togglePlayPause, kRecovering, A::retry, I::play},
        LiveCase{"PauseInRecoveryIgnored", K::pause, kRecovering, A::ignore, std::nullopt},
        LiveCase{"ToggleWhilePausedResumes", K::togglePlayPause, kUserPaused, A::resume, I::play},
        LiveCase{"PlayWhilePausedResumes", K::play, kUserPaused, A::resume, I::play},
        LiveCase{"PauseWhilePausedKeepsThePause", K::pause, kUserPaused, A::ignore, I::pause},
        LiveCase{"StopWhilePausedKeepsThePause", K::stop, kUserPaused, A::ignore, I::pause},
        LiveCase{"ToggleWhilePlayingPauses", K::togglePlayPause, kLive, A::pause, I::pause},
        LiveCase{"StopWhilePlayingPauses", K::stop, kLive, A::pause, I::pause},
        LiveCase{"PlayWhilePlayingIgnored", K::play, kLive, A::ignore, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestro::test
