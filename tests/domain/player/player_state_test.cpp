/*
 * Checks the value types and small state machines behind playback with no player running: state
 * copies and text forms, lease ownership, play and pause intent, the buffering fold and the watch
 * on file ends. The ownership, intent, fold and watch tests each drive one object through a
 * sequence, so an expectation depends on the calls above it. Ownership epochs count accepted steps
 * from 1, and the watch reports under the epoch that begin was given. Adding or moving a call can
 * therefore shift the literals that follow.
 */
#include <gtest/gtest.h>

#include "domain/player/file_end_watch.h"
#include "domain/player/playback_intent.h"
#include "domain/player/player_ownership.h"
#include "domain/player/player_state.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST(PlayerStateTest, ACopyDropsTheErrorUnlessGivenAndClearFlagsWin) {
    PlayerState state;
    state.error = QStringLiteral("boom");
    state.currentMediaUrl = QStringLiteral("https://a/b.mkv");
    state.currentMediaTitle = QStringLiteral("B");
    state.networkSpeed = 10.0;
    state.fileEndError = FileEndError{-13, std::nullopt};
    state.videoWidth = 640;

    // The error does not survive a copy that leaves it unmentioned, while fileEndError, also
    // optional, does.
    const PlayerState playing = state.copyWith().isPlaying(true);
    EXPECT_TRUE(playing.isPlaying);
    EXPECT_FALSE(playing.error);
    EXPECT_EQ(playing.currentMediaUrl, state.currentMediaUrl);
    EXPECT_EQ(playing.fileEndError, state.fileEndError);

    const PlayerState kept = state.copyWith().error(state.error);
    EXPECT_EQ(kept.error, QStringLiteral("boom"));

    // clearCurrentMedia wins over the URL given in the same chain and takes the title with it;
    // 20.0 loses to clearNetworkSpeed the same way.
    const PlayerState cleared = state.copyWith()
                                    .currentMediaUrl(QStringLiteral("https://c/d.mkv"))
                                    .clearCurrentMedia()
                                    .networkSpeed(20.0)
                                    .clearNetworkSpeed()
                                    .clearFileEndError();
    EXPECT_FALSE(cleared.currentMediaUrl);
    EXPECT_FALSE(cleared.currentMediaTitle);
    EXPECT_FALSE(cleared.networkSpeed);
    EXPECT_FALSE(cleared.fileEndError);

    // None given keeps the old value; the video size has no clear flag.
    const PlayerState unchanged =
        state.copyWith().videoWidth(std::nullopt).currentMediaTitle(std::nullopt);
    EXPECT_EQ(unchanged.videoWidth, 640);
    EXPECT_EQ(unchanged.currentMediaTitle, QStringLiteral("B"));
}

TEST(PlayerStateTest, FormatsTimesProgressAndSpeeds) {
    // Part seconds are cut, so 1999ms reads 00:01. The hour field appears from 3600s on and is not
    // held to two digits: 100h + 1s reads 100:00:01.
    const struct {
        std::chrono::microseconds position;
        const char* text;
    } times[] = {{0s, "00:00"},       {65s, "01:05"},      {3599s, "59:59"},
                 {3600s, "01:00:00"}, {3725s, "01:02:05"}, {100h + 1s, "100:00:01"},
                 {1999ms, "00:01"}};
    for (const auto& c : times) {
        PlayerState state;
        state.position = c.position;
        EXPECT_EQ(state.formattedPosition(), QString::fromLatin1(c.text)) << c.text;
    }

    // Whole KB round halves up: 1536 / 1024 = 1.5 gives 2 and 2560 / 1024 = 2.5 gives 3, where
    // rounding halves to even would give 2. MB keep one decimal, and absent, zero or negative
    // speeds show nothing.
    const struct {
        std::optional<double> speed;
        const char* text;
    } speeds[] = {
        {std::nullopt, ""},     {0.0, ""},          {-5.0, ""},         {1023.0, "1023 B/s"},
        {1024.0, "1 KB/s"},     {1536.0, "2 KB/s"}, {2560.0, "3 KB/s"}, {1048576.0, "1.0 MB/s"},
        {1572864.0, "1.5 MB/s"}};
    for (const auto& c : speeds) {
        PlayerState state;
        state.networkSpeed = c.speed;
        EXPECT_EQ(state.formattedNetworkSpeed(), QString::fromLatin1(c.text)) << c.text;
    }

    PlayerState state;
    state.position = 30s;
    EXPECT_EQ(state.progress(), 0.0);
    // A duration under one millisecond counts as none; dividing 30s by 999us would give about
    // 30030.
    state.duration = 999us;
    EXPECT_EQ(state.progress(), 0.0);
    state.duration = 120s;
    // The extra 999us must drop out before the division: 60000ms / 120000ms is exactly 0.5, while
    // 60.000999s / 120s is about 0.500008 and would fail.
    state.buffer = 60s + 999us;
    EXPECT_DOUBLE_EQ(state.progress(), 0.25);
    EXPECT_DOUBLE_EQ(state.bufferProgress(), 0.5);
}

TEST(PlayerStateTest, VerdictTextForms) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Codes -13 and -16 have words of their own; -2 below prints as the bare number.
    EXPECT_EQ((FileEndError{-13, VideoUndecodable{QStringLiteral("hevc"), 10, true}}.toString()),
              QStringLiteral(
                  "FileEndError(-13 loading failed, VideoUndecodable(hevc 10-bit, mid-stream))"));
    EXPECT_EQ((FileEndError{-16, std::nullopt}.toString()),
              QStringLiteral("FileEndError(-16 nothing to play)"));
    EXPECT_EQ((FileEndError{-2, std::nullopt}.toString()), QStringLiteral("FileEndError(-2)"));
    EXPECT_EQ((UnsupportedVideo{QString(), UnsupportedVideoKind::codec}.toString()),
              QStringLiteral("unnamed codec"));
}

TEST(PlayerOwnershipTest, LeasesEpochsAndAdmission) {
    PlayerOwnership ownership;
    EXPECT_TRUE(ownership.admits(std::nullopt));
    const PlayerLease first = ownership.acquire();
    EXPECT_EQ(first.toString(), QStringLiteral("PlayerLease#1"));
    EXPECT_EQ(ownership.epoch(), 1);
    EXPECT_EQ(ownership.beginOpen(first), 2);
    EXPECT_EQ(ownership.beginStop(first), 3);

    // A lease is the same only as itself and its copies, never another lease of that serial.
    const PlayerLease copy = first;
    EXPECT_TRUE(copy == first);
    EXPECT_FALSE(PlayerLease(1) == first);
    EXPECT_FALSE(ownership.admits(PlayerLease(1)));

    // A new acquire takes over without a release by the first holder. The refused calls with first
    // leave the epoch alone, so it reads 4.
    const PlayerLease second = ownership.acquire();
    EXPECT_FALSE(ownership.admits(first));
    EXPECT_EQ(ownership.beginOpen(first), std::nullopt);
    EXPECT_EQ(ownership.release(first), std::nullopt);
    EXPECT_EQ(ownership.epoch(), 4);

    // An open without a lease clears the holder.
    EXPECT_EQ(ownership.beginOpen(std::nullopt), 5);
    EXPECT_FALSE(ownership.holder());
    // second lost its hold to the open above, so this release is refused without using an epoch
    // and the warm-up gets 6.
    EXPECT_EQ(ownership.release(second), std::nullopt);
    EXPECT_EQ(ownership.beginWarmUp(), 6);
    EXPECT_TRUE(ownership.isCurrent(6));
    EXPECT_EQ(toString(std::optional<PlayerLease>()), QStringLiteral("null"));

    const PlayerLease third = ownership.acquire();
    // acquire took 7, so the release makes 8; it also ends the hold, which is why the repeat is
    // refused.
    EXPECT_EQ(ownership.release(third), 8);
    EXPECT_EQ(ownership.release(third), std::nullopt);
}

TEST(PlaybackIntentTest, AChosenPauseHoldsAgainstSystemPlays) {
    PlaybackIntent intent;
    intent.pause(PlaybackCause::user);
    // After a pause by the user, a system play gets no request id and beginOpen answers false.
    EXPECT_EQ(intent.requestPlay(PlaybackCause::system), std::nullopt);
    EXPECT_FALSE(intent.beginOpen());
    const std::optional<qint64> user = intent.requestPlay(PlaybackCause::user);
    ASSERT_TRUE(user);
    EXPECT_EQ(intent.focusAnswered(*user, true), PlayVerdict::play);
    EXPECT_FALSE(intent.pauseHeld());

    // A pause by the system is not held, so the system may ask again.
    intent.pause(PlaybackCause::system);
    EXPECT_FALSE(intent.pauseHeld());
    const std::optional<qint64> system = intent.requestPlay(PlaybackCause::system);
    ASSERT_TRUE(system);
    EXPECT_EQ(intent.focusAnswered(*system, true), PlayVerdict::play);

    // Only the pending request plays; a pause drops it; a refusal is told apart.
    const qint64 older = *intent.requestPlay(PlaybackCause::user);
    const qint64 newer = *intent.requestPlay(PlaybackCause::user);
    EXPECT_EQ(intent.focusAnswered(older, true), PlayVerdict::superseded);
    intent.pause(PlaybackCause::user);
    EXPECT_EQ(intent.focusAnswered(newer, true), PlayVerdict::superseded);
    const qint64 refused = *intent.requestPlay(PlaybackCause::user);
    EXPECT_EQ(intent.focusAnswered(refused, false), PlayVerdict::refused);
    EXPECT_TRUE(intent.pauseHeld());

    intent.beginSwitch(false);
    EXPECT_FALSE(intent.wantsPlay());
    intent.beginSwitch(true);
    EXPECT_TRUE(intent.wantsPlay());
    EXPECT_FALSE(intent.openFocusAnswered(false));
}

TEST(PlaybackBufferingFoldTest, FoldsBufferingWhilePlaying) {
    PlaybackBufferingFold fold;
    // Buffering counts while playing, and a result comes back when the combined value changes:
    // engine(true) alone leaves it false, playing(true) turns it true, repeating that gives
    // nothing, engine(false) turns it false.
    EXPECT_EQ(fold.engine(true), std::nullopt);
    EXPECT_EQ(fold.playing(true), true);
    EXPECT_EQ(fold.playing(true), std::nullopt);
    EXPECT_EQ(fold.engine(false), false);
    EXPECT_EQ(fold.playing(false), std::nullopt);
}

TEST(FileEndWatchTest, ReportsTheErrorEndOfTheFileItsOpenStarted) {
    std::vector<std::pair<qint64, int>> errors;
    bool elsewhere = false;
    FileEndWatch watch([&](qint64 epoch, int error) { errors.emplace_back(epoch, error); },
                       [&](qint64, int) { return elsewhere; });
    // Nothing is reported before the first arming.
    watch.onFileEvent(MpvFileStarted{1});
    watch.onFileEvent(MpvFileEnded{1, 4, -13});
    EXPECT_TRUE(errors.empty());

    // A file started before begin is not the open's; a redirect waits for the next file.
    watch.onFileEvent(MpvFileStarted{2});
    watch.begin(7);
    watch.onFileEvent(MpvFileEnded{2, 4, -13});
    watch.onFileEvent(MpvFileStarted{3});
    watch.onFileEvent(MpvFileEnded{3, 5, 0});
    watch.onFileEvent(MpvFileStarted{4});
    watch.onFileEvent(MpvFileEnded{4, 4, -17});
    // A repeated end adds no second report, since the first one finished the watch.
    watch.onFileEvent(MpvFileEnded{4, 4, -17});
    EXPECT_EQ(errors, (std::vector<std::pair<qint64, int>>{{7, -17}}));
    EXPECT_TRUE(watch.isDone());

    // An ordinary end finishes the watch without a call; one handled elsewhere is not reported.
    watch.begin(8);
    watch.onFileEvent(MpvFileStarted{5});
    watch.onFileEvent(MpvFileEnded{5, 0, 0});
    watch.begin(9);
    // The second callback captures this flag by reference, so setting it changes the answer the
    // watch gets from here on. The count stays 1, from the epoch 7 report.
    elsewhere = true;
    watch.onFileEvent(MpvFileStarted{6});
    watch.onFileEvent(MpvFileEnded{6, 4, -13});
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
} // namespace kestro::test
