/*
 * Drives the live failover engine with timed scripts and checks which decisions it returns, what
 * it logs and which penalties stay in the registry. A script step holds a time in seconds, an
 * event, the expected decisions and expected log text; the first argument of `tune` is the N that
 * sets the deadlines. Decisions that start a new attempt raise its number, and that attempt must
 * be opened before level, tick or error events count for it. A rig keeps its controller, registry
 * and clock across several `run` calls, so a test can look at the registry midway and then
 * continue at a later time. The last test replaces fixed scripts with seeded random events and
 * checks rules instead of exact output.
 */
#include <QSet>
#include <gtest/gtest.h>
#include <random>

#include "failover_script.h"
#include "support/qstring_printing.h"

using namespace kestro;
using namespace kestro::test;

namespace {

const QString kA = QStringLiteral("http://a.example.tv/live/1.m3u8");
const QString kB = QStringLiteral("http://b.example.tv:8080/live/2.ts");
const QString kC = QStringLiteral("http://c.example.tv/live/3.m3u8");

// Wraps a registry change as a script step, so it happens at a chosen time between engine events.
// It returns empty decisions because the engine is not called. The lambda copies `urls`, since it
// runs after this function has returned.
FailoverRig::Call clearPenalties(QStringList urls) {
    return [urls](FailoverRig& r) {
        r.registry.clear(urls);
        return LiveDecisions{};
    };
}

// One line, N = 5: a hang reopens after 1 s, then 2 s; the third failure ends the round, which
// had played, so it backs off 3 s with deadRound 0.
TEST(LiveFailoverEngine, OneLineReopensTwiceThenBacksOff) {
    FailoverRig rig;
    rig.tune(5, {kA});
    // A hang is N seconds without movement, counted from the stall and reached at the exact
    // second: stalled at 2, so 6.9 is too early and 7 fails. The same sum gives 9 + 5 = 14 and 18
    // + 5 = 23. A first frame does not reset the reopen count, otherwise the failure at 14 would
    // again be n: 1 with a delay of 1000ms.
    rig.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, "first  "},
        {2, level(kStalled), {}, ""},
        {6.9, tick(kStalled), {}, ""},
        {7,
         tick(kStalled),
         {"ReopenSameLine(LiveAttempt(#2, line 1, reopen), delay: 1000ms, n: 1)"},
         "act    ch=\"News\" reopen line=1/1 n=1/2 delay=1000ms"},
        {8, open(), {}, ""},
        {8.5, level(kMoving), {"FirstFrame(manualLine: false)"}, "first  "},
        {9, level(kStalled), {}, ""},
        {14,
         tick(kStalled),
         {"ReopenSameLine(LiveAttempt(#3, line 1, reopen), delay: 2000ms, n: 2)"},
         "fail   ch=\"News\" line=1/1 sig=hang"},
        {16, open(), {}, ""},
        {17, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {18, level(kStalled), {}, ""},
        {23,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#4, line 1), delay: 3s, deadRound: 0)"},
         "act    ch=\"News\" backoff delay=3s dead=0 blind=5s/60s start=1/1 via=order"},
    });
}

// A reopen that never shows a picture is not reopened again: the played round ends.
TEST(LiveFailoverEngine, AReopenWithoutPictureEndsThePlayedRound) {
    FailoverRig rig;
    rig.tune(5, {kA});
    // The reopened attempt gets the connect deadline of 2N and not the hang limit of N, because it
    // has shown no picture yet: opened at 8, it fails at 8 + 10 = 18. The round still counts as
    // played thanks to the frame at 1, hence deadRound: 0.
    rig.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {2, level(kStalled), {}, ""},
        {7,
         tick(kStalled),
         {"ReopenSameLine(LiveAttempt(#2, line 1, reopen), delay: 1000ms, n: 1)"},
         ""},
        {8, open(), {}, ""},
        {17.9, tick(kStalled), {}, ""},
        {18,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#3, line 1), delay: 3s, deadRound: 0)"},
         "fail   ch=\"News\" line=1/1 sig=connectTimeout"},
    });
}

// A line that never plays within 2N fails with connectTimeout; its unreachable penalty waits
// for another line's first frame, and a round in which nothing plays drops it.
TEST(LiveFailoverEngine, ConnectTimeoutCommitsOnlyAtAnotherLinesFirstFrame) {
    FailoverRig rig;
    rig.tune(5, {kA, kB});
    // The connect deadline runs from the opening: 0 + 2 × 5 = 10, with 9.9 still too early.
    rig.run({
        {0, open(), {}, ""},
        {9.9, tick(kStalled), {}, ""},
        {10,
         tick(kStalled),
         {"SwitchLine(1→LiveAttempt(#2, line 2), unreachable)"},
         "pend   ch=\"News\" line=1/2 kind=unreachable (commit on next first frame)"},
    });
    // The script is split here to read the registry between the timeout and the other line's first
    // frame. At this point the penalty is only pending, so the registry must not show it.
    EXPECT_FALSE(rig.registry.penaltyOf(kA));
    rig.run({
        {10.5, open(), {}, ""},
        {11,
         level(kMoving),
         {"FirstFrame(manualLine: false)"},
         "commit ch=\"News\" [1:unreachable 300s]"},
    });
    // ASSERT stops the test if there is no penalty, because the next two checks dereference the
    // optional.
    ASSERT_TRUE(rig.registry.penaltyOf(kA));
    EXPECT_EQ(rig.registry.penaltyOf(kA)->kind, PenaltyKind::unreachable);
    EXPECT_EQ(rig.registry.penaltyOf(kA)->ttl, std::chrono::seconds(300));

    FailoverRig dead;
    dead.tune(5, {kA, kB});
    dead.run({
        {0, open(), {}, ""},
        {10, tick(kStalled), {"SwitchLine(1→LiveAttempt(#2, line 2), unreachable)"}, ""},
        {10.5, open(), {}, ""},
        {20.5,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#3, line 1), delay: 3s, deadRound: 1)"},
         "discard ch=\"News\" [1:unreachable, 2:unreachable] reason=round-ended"},
    });
    EXPECT_FALSE(dead.registry.penaltyOf(kA));
    EXPECT_FALSE(dead.registry.penaltyOf(kB));
}

// Give-up needs two dead rounds in a row and 60 s without a picture; each wait is shortened to
// fit the budget, down to 3 s.
TEST(LiveFailoverEngine, GivesUpAfterTwoDeadRoundsAndSixtySecondsBlind) {
    FailoverRig rig;
    rig.tune(5, {kA, kB});
    // Both conditions are needed. At 44 the second dead round is complete, but only 44 s have
    // passed without a picture, so the engine backs off once more. At 67.5 there are three dead
    // rounds and 67.5 s are past the 60 s budget, so it gives up. Blind time counts from the first
    // opening here, since no frame ever came.
    rig.run({
        {0, open(), {}, ""},
        {10, tick(kStalled), {"SwitchLine(1→LiveAttempt(#2, line 2), unreachable)"}, ""},
        {10.5, open(), {}, ""},
        {20.5,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#3, line 1), delay: 3s, deadRound: 1)"},
         ""},
        {23.5, open(), {}, ""},
        {33.5, tick(kStalled), {"SwitchLine(1→LiveAttempt(#4, line 2), unreachable)"}, ""},
        {34, open(), {}, ""},
        {44,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#5, line 1), delay: 3s, deadRound: 2)"},
         "act    ch=\"News\" backoff delay=3s dead=2 blind=44s/60s"},
        {47, open(), {}, ""},
        {57, tick(kStalled), {"SwitchLine(1→LiveAttempt(#6, line 2), unreachable)"}, ""},
        {57.5, open(), {}, ""},
        {67.5, tick(kStalled), {"GiveUp()"}, "act    ch=\"News\" giveUp dead=3 blind=67.5s/60s"},
        {68, tick(kMoving), {}, ""},
    });
    // Giving up is final for this tune: the moving tick at 68 gives no decision, and the
    // controller no longer judges.
    EXPECT_FALSE(rig.controller.isJudging());
}

// Dead, played, dead: the played round breaks the run, so the last dead round backs off even
// though the viewer has been blind for far longer than 60 s.
TEST(LiveFailoverEngine, APlayedRoundBetweenDeadOnesKeepsRetrying) {
    FailoverRig rig;
    rig.tune(30, {kA});
    // With N = 30 the connect deadline is 60 s, so attempts opened at 96, 159 and 221 fail at 156,
    // 219 and 281. Attempt #4 is reopened although it showed nothing itself, because the line has
    // played since the tune; the reopen count carries over the backoff and gives n: 2. Blind time
    // runs from the stall at 65, so 281 - 65 = 216 s. That is far over budget, but the dead count
    // restarted at 1, so there is no give-up.
    rig.run({
        {0, open(), {}, ""},
        {60,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#2, line 1), delay: 3s, deadRound: 1)"},
         ""},
        {63, open(), {}, ""},
        {64, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {65, level(kStalled), {}, ""},
        {95,
         tick(kStalled),
         {"ReopenSameLine(LiveAttempt(#3, line 1, reopen), delay: 1000ms, n: 1)"},
         ""},
        {96, open(), {}, ""},
        {156,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#4, line 1), delay: 3s, deadRound: 0)"},
         ""},
        {159, open(), {}, ""},
        {219,
         tick(kStalled),
         {"ReopenSameLine(LiveAttempt(#5, line 1, reopen), delay: 2000ms, n: 2)"},
         ""},
        {221, open(), {}, ""},
        {281,
         tick(kStalled),
         {"RetryAfterBackoff(LiveAttempt(#6, line 1), delay: 3s, deadRound: 1)"},
         "act    ch=\"News\" backoff delay=3s dead=1 blind=216s/60s"},
    });
}

// N = 0: no connect deadline, no hang; an error still fails the line after 3 s, and a line that
// never played goes idle at once; one that played is reopened first.
TEST(LiveFailoverEngine, AutoSwitchOffGoesIdle) {
    FailoverRig rig;
    rig.tune(0, {kA, kB});
    // The tick at 100 shows that no deadline runs, as any N above 0 would bring one. The error at
    // 100 then starts its own 3 s wait: 102.9 is too early, 103 fails the line. Once idle, even a
    // moving tick brings no decision.
    rig.run({
        {0, open(), {}, ""},
        {100, tick(kStalled), {}, ""},
        {100,
         playerError(QStringLiteral("Failed to open")),
         {},
         "err    ch=\"News\" line=1/2 phase=connecting"},
        {102.9, tick(kStalled), {}, ""},
        {103, tick(kStalled), {"StreamEndedIdle()"}, "act    ch=\"News\" idle (auto-switch off)"},
        {104, tick(kMoving), {}, ""},
    });
    // Going idle leaves no penalty on the line, even though it failed with an error.
    EXPECT_FALSE(rig.registry.penaltyOf(kA));

    FailoverRig played;
    played.tune(0, {kA});
    // A halted level has a 5 s limit that works even with N = 0: halted at 2, failed at 7. The end
    // of stream at 9 comes on a reopened attempt without a picture, so there is no second reopen
    // and the engine goes idle at once.
    played.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {2, level(kHalted), {}, ""},
        {6.9, tick(kHalted), {}, ""},
        {7,
         tick(kHalted),
         {"ReopenSameLine(LiveAttempt(#2, line 1, reopen), delay: 1000ms, n: 1)"},
         "fail   ch=\"News\" line=1/1 sig=halted"},
        {8, open(), {}, ""},
        {9, endOfStream(), {"StreamEndedIdle()"}, ""},
    });
}

// A poor line with a clean other line switches and cools for 300 s; a worse line goes back to
// a line at most half as bad, once per tune.
TEST(LiveFailoverEngine, PoorLinesSwitchThenGoBackToBetter) {
    FailoverRig rig;
    rig.tune(30, {kA, kB});
    // N = 30 keeps the 4 s stalls from counting as hangs, so only their share matters. Three of
    // them make 12 s out of the 33 s since the frame at 1, a ratio of 0.36. No verdict falls at
    // 30, when just 29 s have been observed.
    rig.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {10, level(kStalled), {}, ""},
        {14, level(kMoving), {}, ""},
        {20, level(kStalled), {}, ""},
        {24, level(kMoving), {}, ""},
        {30, level(kStalled), {}, ""},
        {34,
         level(kMoving),
         {"SwitchLine(1→LiveAttempt(#2, line 2), stalling)"},
         "act    ch=\"News\" switch 1→2/2 reason=stalling ratio=0.36 events=3 observed=33s "
         "penalize=a.example.tv#"},
    });
    ASSERT_TRUE(rig.registry.penaltyOf(kA));
    EXPECT_EQ(rig.registry.penaltyOf(kA)->kind, PenaltyKind::poor);
    EXPECT_EQ(rig.registry.penaltyOf(kA)->ttl, std::chrono::seconds(300));
    rig.run({
        {35, open(), {}, ""},
        {36, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {37, level(kStalled), {}, ""},
        {62, level(kMoving), {}, ""},
        {63, level(kStalled), {}, ""},
        {66,
         level(kMoving),
         {"SwitchLine(2→LiveAttempt(#3, line 1), backToBetter)"},
         "act    ch=\"News\" switch 2→1/2 reason=backToBetter ratio=0.93 events=2 observed=30s "
         "best=0.36"},
    });
}

// With no clean line and none better, the line stays; the first stay of a tune with two lines
// is announced, later ones and those of a single line are not.
TEST(LiveFailoverEngine, StaysOnAPoorLineAnnouncingOnce) {
    // The list ends inside the third stall on purpose: the caller adds the step at 34 that ends
    // it, because the expected decision there depends on how many lines are tuned.
    const std::vector<FailoverRig::Step> threeStalls = {
        {10, level(kStalled), {}, ""}, {14, level(kMoving), {}, ""},  {20, level(kStalled), {}, ""},
        {24, level(kMoving), {}, ""},  {30, level(kStalled), {}, ""},
    };
    FailoverRig rig;
    rig.tune(30, {kA, kB});
    rig.run({{0, open(), {}, ""}, {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""}});
    rig.run(threeStalls);
    rig.run({{34, level(kMoving), {"SwitchLine(1→LiveAttempt(#2, line 2), stalling)"}, ""},
             {35, open(), {}, ""},
             {36, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
             {45, level(kStalled), {}, ""},
             {49, level(kMoving), {}, ""},
             {55, level(kStalled), {}, ""},
             {59, level(kMoving), {}, ""},
             {65, level(kStalled), {}, ""},
             {69,
              level(kMoving),
              {"StayOnLine(announce: true)"},
              "act    ch=\"News\" stay line=2/2 ratio=0.36 events=3 observed=33s announce=true "
              "cooling=[1:poor 265s]"},
             {79, level(kStalled), {}, ""},
             {83, level(kMoving), {}, ""},
             {89, level(kStalled), {}, ""},
             {93, level(kMoving), {}, ""},
             // 30 s observed again, 8 s of them stalled: poor once more, announced no more.
             {99, level(kStalled), {"StayOnLine(announce: false)"}, "act    ch=\"News\" stay"}});

    // The same stalls with a single line: the verdict is again poor, but there is nowhere to
    // switch, so the stay is not announced.
    FailoverRig single;
    single.tune(30, {kA});
    single.run({{0, open(), {}, ""}, {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""}});
    single.run(threeStalls);
    single.run({{34, level(kMoving), {"StayOnLine(announce: false)"}, ""}});
}

// A line that plays without a picture probes a clean line, and waits 120, 300, 600 s after
// each failed probe.
TEST(LiveFailoverEngine, ProbesForADecodableLineWithGrowingWaits) {
    FailoverRig rig;
    rig.registry.markUndecodable(kA);
    rig.tune(5, {kA, kB});
    rig.run({
        {0, open(), {}, ""},
        {1,
         level(kMoving),
         {"FirstFrame(manualLine: false)", "SwitchLine(1→LiveAttempt(#2, line 2), undecodable)"},
         "act    ch=\"News\" switch 1→2/2 reason=undecodable (probe: a line that decodes is "
         "healthy again, failures=0)"},
        {2, open(), {}, ""},
        {12,
         tick(kStalled),
         {"SwitchLine(2→LiveAttempt(#3, line 1), unreachable)"},
         "act    ch=\"News\" switch 2→1/2 reason=unreachable (probe failed #1: back to sound, "
         "next probe in 120s)"},
        {13, open(), {}, ""},
        {14, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {15, clearPenalties({kB}), {}, ""},
        {131.9, tick(kMoving), {}, ""},
        {132, tick(kMoving), {"SwitchLine(1→LiveAttempt(#4, line 2), undecodable)"}, ""},
        {133, open(), {}, ""},
        {143,
         tick(kStalled),
         {"SwitchLine(2→LiveAttempt(#5, line 1), unreachable)"},
         "act    ch=\"News\" switch 2→1/2 reason=unreachable (probe failed #2: back to sound, "
         "next probe in 300s)"},
        {144, open(), {}, ""},
        {145, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {146, clearPenalties({kB}), {}, ""},
        {442.9, tick(kMoving), {}, ""},
        {443, tick(kMoving), {"SwitchLine(1→LiveAttempt(#6, line 2), undecodable)"}, ""},
        {444, open(), {}, ""},
        {454,
         tick(kStalled),
         {"SwitchLine(2→LiveAttempt(#7, line 1), unreachable)"},
         "act    ch=\"News\" switch 2→1/2 reason=unreachable (probe failed #3: back to sound, "
         "next probe in 600s)"},
        {455, open(), {}, ""},
        {456, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {457, clearPenalties({kB}), {}, ""},
        {1053.9, tick(kMoving), {}, ""},
        {1054, tick(kMoving), {"SwitchLine(1→LiveAttempt(#8, line 2), undecodable)"}, ""},
    });
}

// An end of stream in the background waits for the return; verdicts within 3 s of it are
// ignored.
TEST(LiveFailoverEngine, BackgroundDefersEndOfStreamAndSettlesVerdicts) {
    FailoverRig rig;
    rig.tune(5, {kA, kB});
    // The end of stream at 3 is only remembered, and the halted tick at 50 does not fail the line
    // although far more than 5 s have passed. The return at 60 acts on the remembered end of
    // stream.
    rig.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {2, backgrounded(), {}, "bg     ch=\"News\" line=1/2 frozen"},
        {3, endOfStream(), {}, "eof    ch=\"News\" line=1/2 deferred (backgrounded)"},
        {50, tick(kHalted), {}, ""},
        {60,
         resumed(),
         {"ReopenSameLine(LiveAttempt(#2, line 1, reopen), delay: 1000ms, n: 1)"},
         "fg     ch=\"News\" line=1/2 deferredEof=true"},
    });

    // Resumed at 10, the engine ignores verdicts until 13, and exactly 13 counts again.
    FailoverRig verdicts;
    verdicts.tune(5, {kA, kB});
    verdicts.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {2, backgrounded(), {}, ""},
        {10, resumed(), {}, ""},
        {12.9, undecodable(), {}, ""},
    });
    // An ignored verdict is dropped and not kept for later: it leaves no mark, and the switch
    // needs a new verdict at 13.
    EXPECT_FALSE(verdicts.registry.isUndecodable(kA));
    verdicts.run({{13,
                   undecodable(),
                   {"SwitchLine(1→LiveAttempt(#2, line 2), undecodable)"},
                   "undec  ch=\"News\" line=1/2 verdict=\"no decoder for hevc\""}});
    EXPECT_TRUE(verdicts.registry.isUndecodable(kA));
}

TEST(LiveFailoverEngine, ChangedLinesClampTheCurrentIndex) {
    FailoverRig rig;
    // Starts on the last of three lines, index 2, so that the shorter lists below force the index
    // to change.
    rig.tune(5, {kA, kB, kC}, 2);
    EXPECT_TRUE(rig.controller.attemptOpening(rig.last.id));
    // Index 5 is past the end of two lines and becomes 1. The hud counts from 0 while the log
    // counts from 1, hence current=2/2.
    rig.controller.onLinesChanged({kA, kC}, 5);
    EXPECT_EQ(rig.controller.hud().lineIndex, 1);
    EXPECT_EQ(rig.log.last(), "lines  ch=\"News\" count=2 current=2/2");
    // With an empty list there is no last index to clamp to, so the result must be 0 and not -1.
    rig.controller.onLinesChanged({}, 3);
    EXPECT_EQ(rig.controller.hud().lineIndex, 0);
    // A negative index is raised to 0.
    rig.controller.onLinesChanged({kA}, -2);
    EXPECT_EQ(rig.controller.hud().lineIndex, 0);
}

// The pinned line is failed over like any other, with its own log line, and is never left for
// stalling.
TEST(LiveFailoverEngine, APinnedLineFailsOverButIsNeverJudgedPoor) {
    FailoverRig rig;
    // The third argument of `tune` is the start index, the fourth pins the line.
    rig.tune(5, {kA, kB}, 0, true);
    rig.run({
        {0, open(), {}, ""},
        {10,
         tick(kStalled),
         {"SwitchLine(1→LiveAttempt(#2, line 2), unreachable)"},
         "act    ch=\"News\" pinned line failed, resuming auto failover"},
    });

    FailoverRig poor;
    poor.tune(30, {kA, kB}, 0, true);
    poor.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: true)"}, ""},
        {10, level(kStalled), {}, ""},
        {30, level(kMoving), {}, ""},
        {31, level(kStalled), {}, ""},
        {34, level(kMoving), {"LineStable(manualLine: true)"}, "stable "},
    });
}

// Stable at exactly 30 s of play: the line is remembered.
TEST(LiveFailoverEngine, StableAtExactlyThirtySeconds) {
    FailoverRig rig;
    rig.tune(5, {kA, kB}, 1);
    // The frame comes at 1, so 30 s are full at 31 and not at 30.999. The tick at 40 checks that
    // the line is reported stable once and not again on later ticks.
    rig.run({
        {0, open(), {}, ""},
        {1, level(kMoving), {"FirstFrame(manualLine: false)"}, ""},
        {30.999, tick(kMoving), {}, ""},
        {31,
         tick(kMoving),
         {"LineStable(manualLine: false)"},
         "stable ch=\"News\" line=2/2 played=30s remembered=auto"},
        {40, tick(kMoving), {}, ""},
    });
}

// Random runs against the rules every run keeps.
TEST(LiveFailoverEngine, RandomRunsKeepTheInvariants) {
    // User info, path and query are all filled in, so the log checks at the end of each run can
    // tell which part of the address got through.
    const QString secretLine = QStringLiteral("http://u:p@h.example/x?token=s");
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Puts the seed into failure messages. A run depends on its seed alone, so that number is
        // enough to repeat it.
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        FailoverRig rig;
        const QStringList lines{secretLine, kA, kB};
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        rig.tune(5, lines, pick(3));
        // These three flags are the test's own model of the engine state. They must follow every
        // call below, or the checks compare the engine with a wrong picture.
        bool opened = false;
        bool stopped = false;
        bool background = false;
        int highestId = rig.last.id;
        double t = 0;
        for (int step = 0; step < 400; ++step) {
            // Moves the clock by 0 to 9.75 s in quarter seconds. Zero is allowed, so several
            // events can fall on the same moment.
            t += pick(40) / 4.0;
            rig.moveTo(t);
            // Expiry times before the event, to find out afterwards which penalties this step has
            // set or renewed.
            QHash<QString, LiveDuration> before;
            for (const QString& url : lines)
                if (const auto penalty = rig.registry.penaltyOf(url))
                    before.insert(url, penalty->expiresAt);
            LiveDecisions decisions;
            const int action = pick(12);
            // Taken before the event, because the event itself may open the attempt or stop the
            // engine.
            const bool guardFails = stopped || !opened;
            bool foregroundEntry = false;
            if (action == 0) {
                // Opening succeeds once for the current attempt and not after a stop. The id
                // before it must be refused in any state, so a late opening of a replaced attempt
                // cannot count.
                const bool ok = rig.controller.attemptOpening(rig.last.id);
                EXPECT_EQ(ok, !opened && !stopped);
                opened = opened || ok;
                EXPECT_FALSE(rig.controller.attemptOpening(rig.last.id - 1));
            } else if (action <= 3) {
                decisions = rig.controller.onLevel(PlaybackLevel(pick(3)));
                foregroundEntry = true;
            } else if (action <= 6) {
                decisions = rig.controller.onTick(PlaybackLevel(pick(3)), pick(101));
                foregroundEntry = true;
            } else if (action == 7) {
                // The error text carries the full address, so the engine also has to clean text it
                // receives from the player before logging it.
                decisions = rig.controller.onPlayerError(QStringLiteral("Failed to open ") +
                                                         secretLine + QStringLiteral(" (403)"));
                foregroundEntry = true;
            } else if (action == 8) {
                // End of stream and the undecodable verdict do not set `foregroundEntry`, so they
                // are not required to stay silent in the background. They must still decide
                // nothing before opening or after a stop.
                decisions = rig.controller.onEndOfStream();
            } else if (action == 9) {
                decisions = rig.controller.onVideoUndecodable(QStringLiteral("no decoder"));
            } else if (action == 10) {
                if (background)
                    decisions = rig.controller.onResumed();
                else
                    rig.controller.onBackgrounded();
                background = !background;
            } else if (pick(8) == 0) {
                // A new tune, with auto-switch off or N = 5, resets the model but not
                // `background`, which the tune does not change here. The step skips the checks, as
                // `before` belongs to the previous tune. When `pick(8)` is not 0, the step calls
                // nothing and only lets time pass.
                rig.tune(pick(2) * 5, lines, pick(3));
                highestId = rig.last.id;
                opened = stopped = false;
                continue;
            }
            if (guardFails || (foregroundEntry && background)) {
                EXPECT_TRUE(decisions.empty()) << "decided while the guard fails";
            }
            int failures = 0;
            bool firstFrame = false;
            for (const LiveEvent& decision : decisions) {
                std::visit(
                    [&](const auto& d) {
                        using D = std::decay_t<decltype(d)>;
                        // Picks the decisions that carry a new attempt by their `attempt` member,
                        // so a new decision type with one is covered without a change here. The
                        // attempt has to be opened before further events count, hence `opened`
                        // goes back to false.
                        if constexpr (requires { d.attempt; }) {
                            EXPECT_EQ(d.attempt.id, highestId + 1) << "one new attempt at a time";
                            highestId = d.attempt.id;
                            rig.last = d.attempt;
                            opened = false;
                        }
                        if constexpr (std::is_same_v<D, FirstFrame>)
                            firstFrame = true;
                        if constexpr (std::is_same_v<D, GiveUp> ||
                                      std::is_same_v<D, StreamEndedIdle>)
                            stopped = true;
                        // A first frame or a stable line may come together with another decision,
                        // as when an undecodable line plays and is left in the same step. The
                        // remaining types exclude each other within one step.
                        if constexpr (!std::is_same_v<D, FirstFrame> &&
                                      !std::is_same_v<D, LineStable>)
                            ++failures;
                    },
                    decision);
            }
            EXPECT_LE(failures, 1) << "one decision per failure";
            for (const QString& url : lines) {
                const auto penalty = rig.registry.penaltyOf(url);
                // Poor penalties are exempt because they are set at the switch itself. For a line
                // without an earlier penalty, `before.value` gives a default value, so a fresh
                // penalty shows up as a change.
                if (penalty && penalty->kind != PenaltyKind::poor &&
                    before.value(url) != penalty->expiresAt) {
                    EXPECT_TRUE(firstFrame) << "a penalty committed without a first frame";
                }
            }
        }
        // Checks the log lines collected by the rig after the run, whatever events led to them.
        for (const QString& line : rig.log) {
            EXPECT_FALSE(line.contains(QStringLiteral("u:p"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("token=s"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("/x"))) << line.toStdString();
        }
    }
}

} // namespace
