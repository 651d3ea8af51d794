// The self-heal record of a rendering route: its store over a real preferences file, the
// start-up judgement against the exit records, and the reading of those records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/subtitle/osd_self_heal.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Follows a rendering session from its live mark, a start time and a build, to what the next start
// makes of it: a revert, a longer streak, a deferral or nothing. The judgement functions take a
// state and return a new one, so those tests use literal times and feed one verdict's state into
// the next call. The store tests then check that the same state survives as preference keys and
// that failures end in defaults and a log line. The last test produces the evidence that the
// judgement consumes, with scripted timers driving its time limit.
constexpr int kBuild = 41;

// Fields other than the mark keep their defaults, so comparing a whole state with live(...) also
// proves that nothing else is set.
OsdSelfHealState live(qint64 since, int build = kBuild) {
    OsdSelfHealState state;
    state.activeSinceMs = since;
    state.activeBuild = build;
    return state;
}

// The empty second member means there is no watermark, which makes the evidence complete. A number
// there makes it partial, as in the deferral test.
OsdExitEvidence complete(std::vector<StoredExitRecord> records) {
    return OsdExitEvidence{std::move(records), std::nullopt};
}

TEST(OsdStartupJudgementTest, ALiveSessionIsJudgedByTheEarliestExitAfterItsStart) {
    struct Case {
        const char* name;
        std::vector<StoredExitRecord> records;
        int sessionBuild;
        QString reason; // "" : not reverted
        int revertBuild;
        int retryCount;
    };
    // Every session here starts at 1000 and is judged at 5000. The records need not be sorted: in
    // "only the earlier decides" the crash at 1700 is listed first, but the harmless exit at 1200
    // is the earliest after the start, so nothing is reverted.
    for (const Case& c : std::vector<Case>{
             {"native crash", {{1500, "CRASH_NATIVE"}}, kBuild, "native_crash", kBuild, 0},
             {"hang", {{1500, "ANR"}}, kBuild, "anr", kBuild, 0},
             {"other exit", {{1500, "LOW_MEMORY"}}, kBuild, "", -1, 0},
             {"before the start", {{999, "CRASH_NATIVE"}}, kBuild, "", -1, 0},
             {"only the earlier decides", {{1700, "CRASH_NATIVE"}, {1200, "LOW_MEMORY"}}, kBuild,
              "", -1, 0},
             {"equal times: the first met", {{1200, "ANR"}, {1200, "CRASH_NATIVE"}}, kBuild, "anr",
              kBuild, 0},
             // An older build's revert is recorded and at once cleared for a retry.
             {"older build", {{1500, "CRASH_NATIVE"}}, 40, "", -1, 1},
             // A session without a build is recorded for this one.
             {"no build", {{1500, "CRASH_NATIVE"}}, -1, "native_crash", kBuild, 0},
         }) {
        SCOPED_TRACE(c.name);
        const OsdStartupVerdict verdict =
            decideOsdStartup(kBuild, complete(c.records), true, 5000, live(1000, c.sessionBuild));
        EXPECT_EQ(verdict.state.revertReason, c.reason);
        EXPECT_EQ(verdict.state.revertBuild, c.revertBuild);
        EXPECT_EQ(verdict.state.retryCount, c.retryCount);
        // The feature is forced off exactly when a reason remains. For the session of build 40,
        // the revert is recorded against 40, found to be older than 41 and cleared in the same
        // call, which leaves a retry count of 1 and no reason.
        EXPECT_EQ(verdict.forcedOff, !c.reason.isEmpty());
        // The live mark is used up whatever the outcome, so a later start cannot judge the same
        // session again.
        EXPECT_EQ(verdict.state.activeSinceMs, 0);
        EXPECT_EQ(verdict.state.activeBuild, -1);
        EXPECT_EQ(verdict.state.unconfirmedStreak, 0);
        EXPECT_FALSE(verdict.deferred);
    }
}

TEST(OsdStartupJudgementTest, WithoutExitRecordsTwoUnconfirmedSessionsInARowRevert) {
    // A mark still present at start-up means the session never confirmed a clean end. With no
    // evidence to consult, that only raises the streak from 0 to 1.
    const OsdStartupVerdict first = decideOsdStartup(kBuild, std::nullopt, false, 5000, live(1000));
    EXPECT_EQ(first.state.unconfirmedStreak, 1);
    EXPECT_FALSE(first.forcedOff);

    // The second launch builds on the first verdict's state, because the streak of 1 must carry
    // over. The next unconfirmed session reaches the limit of two, reverts and resets the streak
    // to 0.
    OsdSelfHealState again = first.state;
    again.activeSinceMs = 6000;
    again.activeBuild = kBuild;
    const OsdStartupVerdict second = decideOsdStartup(kBuild, std::nullopt, false, 9000, again);
    EXPECT_EQ(second.state.revertReason, "no_confirm");
    EXPECT_EQ(second.state.revertBuild, kBuild);
    EXPECT_EQ(second.state.unconfirmedStreak, 0);
    EXPECT_TRUE(second.forcedOff);

    // No live session: nothing changes.
    EXPECT_EQ(decideOsdStartup(kBuild, std::nullopt, false, 9000, OsdSelfHealState{}).state,
              OsdSelfHealState{});
}

TEST(OsdStartupJudgementTest, PartialEvidenceDefersTheSessionOnceThenDropsIt) {
    // The watermark equals the session's start. Coverage needs a start strictly before it, so this
    // evidence cannot settle the session that began at 1000.
    const OsdExitEvidence partial{{}, 1000};
    const OsdStartupVerdict deferred = decideOsdStartup(kBuild, partial, true, 5000, live(1000));
    EXPECT_TRUE(deferred.deferred);
    // The session moves from the active fields to a window running from its start to the time of
    // this judgement, which frees the active mark for the next session.
    EXPECT_EQ(deferred.state.deferredSinceMs, 1000);
    EXPECT_EQ(deferred.state.deferredUntilMs, 5000);
    EXPECT_EQ(deferred.state.deferredBuild, kBuild);
    EXPECT_EQ(deferred.state.deferredLaunches, 1);
    EXPECT_EQ(deferred.state.activeSinceMs, 0);
    EXPECT_TRUE(deferred.state.toString().endsWith(", deferred: 1000..5000@41 x1)"))
        << deferred.state.toString().toStdString();

    // Complete evidence at the next start judges the window, its end excluded.
    for (const auto& [at, reason] : std::vector<std::pair<qint64, QString>>{
             {4999, "native_crash"}, {5000, ""}}) {
        // The crash at 4999 lies inside 1000..5000 and reverts, while one at 5000 already belongs
        // to a later run. Either way the window is closed, because complete evidence has answered
        // the question.
        const OsdStartupVerdict judged = decideOsdStartup(
            kBuild, complete({{at, "CRASH_NATIVE"}}), true, 9000, deferred.state);
        EXPECT_EQ(judged.state.revertReason, reason) << at;
        EXPECT_EQ(judged.state.deferredSinceMs, 0);
        EXPECT_FALSE(judged.droppedDeferred);
    }

    // Still partial: dropped without a revert.
    const OsdStartupVerdict dropped = decideOsdStartup(kBuild, partial, true, 9000, deferred.state);
    EXPECT_TRUE(dropped.droppedDeferred);
    // Comparing with clearDeferred() shows that giving up touches the deferred fields alone and
    // leaves no streak or revert behind.
    EXPECT_EQ(dropped.state, deferred.state.clearDeferred());
    EXPECT_FALSE(dropped.forcedOff);
}

TEST(OsdStartupJudgementTest, ARevertOfAnOlderBuildIsRetriedAtMostTwiceUnlessTheUserTurnedItOff) {
    struct Case {
        int retries;
        bool userOff;
        bool cleared;
    };
    // Retry counts 0 and 1 are cleared and become 1 and 2. At 2 the revert stays, and a user's own
    // switch-off keeps it even when no retry has been spent.
    for (const Case& c : std::vector<Case>{{0, false, true}, {1, false, true}, {2, false, false},
                                           {0, true, false}}) {
        OsdSelfHealState reverted;
        reverted.revertReason = QStringLiteral("anr");
        reverted.revertBuild = 40;
        reverted.retryCount = c.retries;
        reverted.userOff = c.userOff;
        // There is no live mark in this state, so the verdict depends only on the stored revert
        // and on 40 being older than 41.
        const OsdStartupVerdict verdict = decideOsdStartup(41, std::nullopt, false, 0, reverted);
        EXPECT_EQ(verdict.forcedOff, !c.cleared) << c.retries << c.userOff;
        EXPECT_EQ(verdict.state.retryCount, c.cleared ? c.retries + 1 : c.retries);
        EXPECT_EQ(verdict.state.revertBuild, c.cleared ? -1 : 40);
    }
    // The same build keeps it.
    OsdSelfHealState same;
    same.revertReason = QStringLiteral("anr");
    same.revertBuild = 41;
    EXPECT_TRUE(decideOsdStartup(41, std::nullopt, false, 0, same).forcedOff);
}

TEST(OsdStartupJudgementTest, ACleanEndForgivesTheRetriesAfterAMinute) {
    OsdSelfHealState state = live(1000);
    state.retryCount = 2;
    state.unconfirmedStreak = 1;
    // The session began at 1000, so 60'999 is 59'999 ms later and keeps both retries, while 61'000
    // is exactly one minute and resets them to 0.
    EXPECT_EQ(onOsdSessionEndedCleanly(state, 60'999).retryCount, 2);
    const OsdSelfHealState ended = onOsdSessionEndedCleanly(state, 61'000);
    EXPECT_EQ(ended.retryCount, 0);
    EXPECT_EQ(ended.activeSinceMs, 0);
    EXPECT_EQ(ended.activeBuild, -1);
    EXPECT_EQ(ended.unconfirmedStreak, 0);
    // Without a live session there is nothing to end, and the state comes back unchanged.
    EXPECT_EQ(onOsdSessionEndedCleanly(OsdSelfHealState{}, 61'000), OsdSelfHealState{});
}

// Each test gets its own directory with one open preferences file, and t1 works on that store.
// Tests also set and read raw keys through prefs to check what t1 does.
class OsdSelfHealStoreTest : public ::testing::Test {
protected:
    // The future carries a plain pointer while prefs keeps ownership, so a record built on it must
    // not be used after prefs is gone.
    SharedFuture<PreferencesStore*> store() const {
        return SharedFuture<PreferencesStore*>::ready(prefs.get());
    }
    // Opens a separate store object over the same path, so what it returns comes from the file and
    // not from values held by prefs.
    std::unique_ptr<PreferencesStore> reopen() const {
        return runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    }

    test::AppLogTail log;
    test::TempDir temp;
    // Declaration order matters here: reopen() needs temp to exist already, and t1 below takes its
    // pointer from prefs. Destruction runs the other way, so the store goes before its directory.
    std::unique_ptr<PreferencesStore> prefs = reopen();
    OsdSelfHealStore t1 = OsdSelfHealStore::textureLibass(store());
};

// These names are the storage format. Renaming one would make values saved under the old name
// unreachable, so the full list is spelled out for one set and an end key checks the prefix of
// each of the others.
TEST_F(OsdSelfHealStoreTest, TheThreeKeySetsNameElevenKeysInFieldOrder) {
    EXPECT_EQ(t1.keys(), (QStringList{"texture_libass_active_since_ms",
                                      "texture_libass_active_build",
                                      "texture_libass_revert_reason",
                                      "texture_libass_revert_build",
                                      "texture_libass_retry_count",
                                      "texture_libass_user_off",
                                      "texture_libass_unconfirmed_streak",
                                      "texture_libass_deferred_since_ms",
                                      "texture_libass_deferred_until_ms",
                                      "texture_libass_deferred_build",
                                      "texture_libass_deferred_launches"}));
    EXPECT_EQ(OsdSelfHealStore::surfaceView().keys().first(), "osd_plane_active_since_ms");
    EXPECT_EQ(OsdSelfHealStore::texture().keys().last(), "osd_texture_deferred_launches");
}

TEST_F(OsdSelfHealStoreTest, ASavedStateReadsBackFromTheFile) {
    OsdSelfHealState state;
    // This value does not fit in 32 bits, so it also shows that times are stored at full width.
    state.activeSinceMs = 1'705'312'800'123;
    state.activeBuild = 41;
    state.revertReason = QStringLiteral("anr");
    state.revertBuild = 40;
    state.retryCount = 1;
    state.userOff = true;
    state.unconfirmedStreak = 1;
    state.deferredSinceMs = 5;
    state.deferredUntilMs = 6;
    state.deferredBuild = 39;
    state.deferredLaunches = 1;
    runTask(t1.save(state));
    // Settling must come before the reopen, because the second store sees only what has reached
    // the file.
    runTask(prefs->settle());
    const std::unique_ptr<PreferencesStore> again = reopen();
    EXPECT_EQ(runTask(OsdSelfHealStore::textureLibass(
                          SharedFuture<PreferencesStore*>::ready(again.get()))
                          .load()),
              state);
    // Nothing stored: the defaults.
    EXPECT_EQ(runTask(OsdSelfHealStore::surfaceView(store()).load()), OsdSelfHealState{});
}

TEST_F(OsdSelfHealStoreTest, AValueOfTheWrongTypeLoadsTheDefaults) {
    // A valid value is planted beside each bad one. Loading must still give a retry count of 0,
    // which shows that one bad key discards the whole record and not just its own field.
    runTask(prefs->setInt("texture_libass_retry_count", 2));
    // The last entry has the right kind but the wrong size: 1 shifted by 40 is too large for an
    // int build number, and it must be refused, not cut down to fit.
    for (const auto& [key, bad] : std::vector<std::pair<QString, PreferenceValue>>{
             {"texture_libass_active_since_ms", QString("1000")},
             {"texture_libass_user_off", qint64(1)},
             {"texture_libass_revert_reason", true},
             {"texture_libass_active_build", qint64(1) << 40}}) {
        runTask(std::holds_alternative<QString>(bad)  ? prefs->setString(key, std::get<QString>(bad))
                : std::holds_alternative<bool>(bad) ? prefs->setBool(key, std::get<bool>(bad))
                                                     : prefs->setInt(key, std::get<qint64>(bad)));
        EXPECT_EQ(runTask(t1.load()), OsdSelfHealState{}) << key.toStdString();
        runTask(prefs->remove(key));
    }
    EXPECT_EQ(log.lines("[OsdSelfHeal] load failed, using defaults: ").size(), 4);
    // With the bad keys removed the planted 2 is readable again, so a failed load does not
    // overwrite what is stored.
    EXPECT_EQ(runTask(t1.load()).retryCount, 2);
}

TEST_F(OsdSelfHealStoreTest, MarksConfirmationsRevertsAndTheirClearing) {
    runTask(t1.markActiveSince(1000, 41));
    EXPECT_EQ(prefs->getInt("texture_libass_active_since_ms"), 1000);
    EXPECT_EQ(prefs->getInt("texture_libass_active_build"), 41);

    runTask(t1.recordRevert(41));
    EXPECT_EQ(prefs->getString("texture_libass_revert_reason"), "canvas_unconfirmed");
    EXPECT_EQ(prefs->getInt("texture_libass_revert_build"), 41);

    runTask(prefs->setInt("texture_libass_retry_count", 2));
    // This is 59'999 ms after the mark at 1000, just under the minute that forgives retries, so
    // the count of 2 has to survive.
    runTask(t1.confirmCleanExit(60'999));
    OsdSelfHealState state = runTask(t1.load());
    EXPECT_EQ(state.activeSinceMs, 0);
    EXPECT_EQ(state.retryCount, 2);

    runTask(prefs->setBool("texture_libass_user_off", true));
    runTask(t1.markActiveSince(2000, 41));
    runTask(t1.clearUserOffAndRevert());
    state = runTask(t1.load());
    // Only the live mark may remain. The equality also proves that the retry count of 2 set above
    // was reset along with the switch-off and the revert.
    OsdSelfHealState expected = live(2000, 41);
    EXPECT_EQ(state, expected);
    EXPECT_EQ(prefs->getString("texture_libass_revert_reason"), "");

    // A clean end without a live session writes nothing.
    const std::unique_ptr<PreferencesStore> empty =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("empty.json"))));
    runTask(OsdSelfHealStore::surfaceView(SharedFuture<PreferencesStore*>::ready(empty.get()))
                .confirmCleanExit(5000));
    // Even default values must not be written, so a file that never saw a session stays without
    // keys.
    EXPECT_TRUE(empty->keys().isEmpty());
}

TEST_F(OsdSelfHealStoreTest, AnInterruptedRevertLeavesABuildWithoutAReason) {
    // The build is written first, so a write cut short after it reads as not reverted.
    runTask(prefs->setInt("texture_libass_revert_build", 41));
    // The loaded state holds build 41, the current one, but no reason. The reason is what makes a
    // revert count, so the feature stays on.
    const OsdStartupVerdict verdict =
        decideOsdStartup(41, std::nullopt, false, 0, runTask(t1.load()));
    EXPECT_FALSE(verdict.forcedOff);
}

TEST_F(OsdSelfHealStoreTest, StoreFailuresAreLoggedAndTheOperationsComplete) {
    // The store future itself fails, so each operation meets the error while obtaining its
    // preferences, before any key is read or written.
    SharedFuture<PreferencesStore*>::Promise broken;
    broken.fail(std::make_exception_ptr(KestroError("disk gone")));
    const OsdSelfHealStore failing = OsdSelfHealStore::surfaceView(broken.future());
    EXPECT_EQ(runTask(failing.load()), OsdSelfHealState{});
    // Returning normally from these calls is part of the check, since an escaping exception would
    // fail the test.
    runTask(failing.save(OsdSelfHealState{}));
    runTask(failing.markActiveSince(1, 1));
    runTask(failing.recordRevert(1));
    runTask(failing.clearUserOffAndRevert());
    for (const char* line : {"load failed, using defaults: disk gone", "save failed: disk gone",
                             "markActiveSince failed: disk gone", "recordRevert failed: disk gone",
                             "clearUserOffAndRevert failed: disk gone"}) {
        EXPECT_EQ(log.lines(QStringLiteral("[OsdSelfHeal] ") + line).size(), 1) << line;
    }
}

TEST_F(OsdSelfHealStoreTest, ExitEvidenceIsPartialUpToTheWatermarkUnlessTheCaptureEnds) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    runTask(prefs->setInt("diagnostics_last_seen_exit_timestamp_ms", 2000));
    // Starts the read without waiting for it, so a test can look at it while it is still pending.
    // The capture callback holds its own copy of the future, and the limit of 3 s runs on the
    // scripted timers.
    const auto read = [&](std::vector<qint64> starts, SharedFuture<void> capture) {
        return test::startTask(readOsdExitEvidenceFrom(
            std::move(starts), [capture] { return capture; }, 3s, timers.starter(), store()));
    };
    SharedFuture<void>::Promise never;
    SharedFuture<void>::Promise done;
    done.complete();
    SharedFuture<void>::Promise failed;
    failed.fail(std::make_exception_ptr(KestroError("channel gone")));

    // Every start before the watermark: partial at once, the capture is not waited for.
    auto covered = read({1000, 1999}, never.future());
    ASSERT_TRUE(runTask(covered.wait()).has_value());
    EXPECT_EQ(covered.qfuture().result()->toString(), "partial(0, seen through 2000)");

    // A start equal to the watermark is not covered, so the capture is needed. Once it has
    // completed the watermark is dropped and any later time counts as covered.
    auto captured = read({2000}, done.future());
    EXPECT_EQ(runTask(captured.wait())->toString(), "complete(0)");
    EXPECT_TRUE(captured.qfuture().result()->covers(99'999));

    // A failed capture does not fail the read, which falls back to the partial evidence it already
    // had.
    auto broke = read({2000}, failed.future());
    EXPECT_EQ(runTask(broke.wait())->toString(), "partial(0, seen through 2000)");

    auto slow = read({2000}, never.future());
    // Real time passes here but the scripted clock stands still, so the read must remain pending
    // until the limit is advanced below.
    test::processEventsUntil([&] { return slow.isFinished(); }, 100ms);
    EXPECT_FALSE(slow.isFinished());
    timers.advance(3s);
    const std::optional<OsdExitEvidence> late = runTask(slow.wait());
    ASSERT_TRUE(late.has_value());
    // Timing out also leaves the watermark in force, and its bound is exclusive: 2000 is not
    // covered, 1999 is.
    EXPECT_FALSE(late->covers(2000));
    EXPECT_TRUE(late->covers(1999));
}

} // namespace
} // namespace kestro
