// The self-heal over launches: markers a killed run left, strikes, fallback launches, forgiveness
// and the stored keys, with real marker files and a real preferences file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/preferences/preferences_store.h"
#include "domain/thumbnail/thumbnail_self_heal.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

// The preferences store and the marker folder outlive every ThumbnailSelfHeal made here, so
// whatever one launch leaves behind is found by the next.
class ThumbnailSelfHealTest : public ::testing::Test {
protected:
    ThumbnailSelfHealTest() {
        prefs_ = test::runTask(PreferencesStore::open(dir_.filePath("prefs.json")));
    }

    // One launch: a fresh instance over the same marker folder and preferences.
    std::unique_ptr<ThumbnailSelfHeal> launch(const QString& build = QStringLiteral("7")) {
        // The build is captured by value because the providers outlive this call. The third
        // provider returns a constant, so no result depends on the real time.
        return std::make_unique<ThumbnailSelfHeal>(
            std::make_shared<PrefsThumbnailSelfHealStore>(*prefs_),
            ThumbnailSelfHeal::Providers{[this] { return markers(); }, [build] { return build; },
                                         [] { return std::int64_t{1'700'000'000'000}; }});
    }
    QString markers() const { return dir_.filePath("cache/thumb_engine"); }
    // What a worker leaves when its process is killed in a grab.
    void leaveMarker(ThumbnailSelfHeal& heal, const QString& head = QStringLiteral("7")) {
        // A path exists only after an evaluation that loaded its state, so evaluate() must come
        // first. The first line of the file is the build, which decides whether the marker counts.
        const std::optional<QString> path = heal.nextMarkerPath();
        ASSERT_TRUE(path);
        QFile file(*path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((head + QStringLiteral("\n4242")).toUtf8());
    }
    bool evaluate(ThumbnailSelfHeal& heal) { return test::runTask(heal.evaluate()); }
    // A launch that uses the engine and is killed during a grab.
    bool dyingLaunch(const QString& build = QStringLiteral("7")) {
        // The order matters: evaluating takes away the markers of the launch before, so the new
        // one must be written afterwards. The file stays when heal is destroyed, just as after a
        // kill.
        auto heal = launch(build);
        const bool allowed = evaluate(*heal);
        leaveMarker(*heal, build);
        return allowed;
    }

    test::TempDir dir_;
    std::unique_ptr<PreferencesStore> prefs_;
};

TEST_F(ThumbnailSelfHealTest, TwoDeathsInARowStrikeAndThreeLaunchesRunOnTheSystemDecoder) {
    // The first launch finds no marker and dies. The second finds one, counts 1 of 2, may still
    // use the engine and dies as well. The third finds the second marker, which completes the pair
    // and makes a strike.
    EXPECT_TRUE(dyingLaunch());
    auto second = launch();
    EXPECT_TRUE(evaluate(*second)); // unreadable:1/2
    EXPECT_EQ(second->state()->unconfirmedStreak, 1);
    EXPECT_TRUE(QDir(markers()).isEmpty()) << "markers are taken at evaluation";
    leaveMarker(*second);

    auto struck = launch();
    EXPECT_FALSE(evaluate(*struck));
    EXPECT_EQ(struck->state()->strikes, 1);
    // The launch that gives the strike is itself the first of the three on fallback, so two are
    // left. The two below use them up and the next may use the engine again.
    EXPECT_EQ(struck->state()->fallbackLeft, 2);
    EXPECT_FALSE(evaluate(*launch()));
    EXPECT_FALSE(evaluate(*launch()));
    EXPECT_TRUE(evaluate(*launch()));
}

TEST_F(ThumbnailSelfHealTest, ASecondStrikeHoldsUntilTheBuildChanges) {
    for (int death = 0; death < 2; ++death)
        dyingLaunch();
    EXPECT_FALSE(evaluate(*launch())); // first strike
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(evaluate(*launch()));
    // The fallback is used up, so the engine is allowed again. This launch dies, the next counts
    // that as 1 of 2 and dies too, and the one after reaches the second strike.
    EXPECT_TRUE(dyingLaunch());
    EXPECT_TRUE(dyingLaunch()); // 1/2
    auto second = launch();
    EXPECT_FALSE(evaluate(*second));
    // A value of -1 marks a fallback that is not counted down. The four launches below therefore
    // change nothing, and only another build ends it.
    EXPECT_EQ(second->state()->fallbackLeft, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(evaluate(*launch()));
    EXPECT_TRUE(evaluate(*launch(QStringLiteral("8"))));
}

TEST_F(ThumbnailSelfHealTest, TwentySuccessesForgiveTheStrikes) {
    for (int death = 0; death < 2; ++death)
        dyingLaunch();
    // The first of these launches takes the strike and the other two use up its fallback, so the
    // following one runs on the engine with the strike still on record.
    for (int i = 0; i < 3; ++i)
        evaluate(*launch());
    auto clean = launch();
    ASSERT_TRUE(evaluate(*clean));
    ASSERT_EQ(clean->state()->strikes, 1);
    // Nineteen successes are one short of the limit and leave the strike in place; the twentieth
    // clears it.
    for (int i = 0; i < 19; ++i)
        clean->recordSuccess();
    EXPECT_EQ(clean->state()->strikes, 1);
    clean->recordSuccess();
    EXPECT_EQ(clean->state()->strikes, 0);
    // The writes are not awaited: let them all be issued, then reach the file.
    test::processEventsFor(std::chrono::milliseconds(200));
    test::runTask(prefs_->settle());
    EXPECT_EQ(prefs_->getInt(QStringLiteral("thumb_self_heal.strikes")), 0);
    EXPECT_EQ(prefs_->getBool(QStringLiteral("thumb_self_heal.last_run_made_thumbnails")), true);
}

TEST_F(ThumbnailSelfHealTest, AMarkerOfAnotherBuildIsDeletedButIgnored) {
    auto first = launch();
    evaluate(*first);
    // The marker names build 6 while the launches run build 7, so it says nothing about the
    // present build and must not start a streak.
    leaveMarker(*first, QStringLiteral("6"));
    auto next = launch();
    EXPECT_TRUE(evaluate(*next));
    EXPECT_EQ(next->state()->unconfirmedStreak, 0);
    EXPECT_TRUE(QDir(markers()).isEmpty());
}

TEST_F(ThumbnailSelfHealTest, APreferenceOfTheWrongTypeAllowsTheEngineWithoutMarkers) {
    // A string where a number belongs makes the state unreadable. The engine is still allowed, but
    // no marker path is given out, so a death in this launch leaves nothing to be counted later.
    test::runTask(prefs_->setString(QStringLiteral("thumb_self_heal.strikes"), QStringLiteral("x")));
    auto heal = launch();
    EXPECT_TRUE(evaluate(*heal));
    EXPECT_FALSE(heal->nextMarkerPath());
    heal->recordSuccess(); // no state: nothing happens
    EXPECT_FALSE(heal->state());
}

TEST_F(ThumbnailSelfHealTest, EvaluationRunsOnceAndCountsMarkerPaths) {
    auto heal = launch();
    // Both calls start before either has finished and get the same verdict from one evaluation.
    // After it, each request for a path takes the next number, starting at 0.
    auto a = test::startTask(heal->evaluate());
    auto b = test::startTask(heal->evaluate());
    EXPECT_TRUE(test::outcomeOf(a));
    EXPECT_TRUE(test::outcomeOf(b));
    EXPECT_EQ(heal->nextMarkerPath(), QDir(markers()).filePath("thumb_engine_inflight_0"));
    EXPECT_EQ(heal->nextMarkerPath(), QDir(markers()).filePath("thumb_engine_inflight_1"));
}

// The decision alone, for what a marker-only platform never produces: exit evidence.
TEST(DecideThumbnailSelfHeal, JudgesDeathsByExitEvidenceAndResetsStreaks) {
    // The marker dates from 1000 and belongs to process 42. The record built below has the same
    // process and the later time 1500, so it can explain how that run ended.
    const ThumbnailMarker marker{QStringLiteral("7"), 1000, 42};
    const auto withRecord = [](QString reason, int importance) {
        return ThumbnailExitEvidence{{{1500, std::move(reason), importance, 42}}, std::nullopt};
    };
    const ThumbnailSelfHealState fresh{.build = QStringLiteral("7")};
    struct Case {
        const char* name;
        ThumbnailExitEvidence evidence;
        QString liveness;
        bool allowed;
    } cases[] = {
        {"native crash", withRecord("CRASH_NATIVE", 100), "strike:CRASH_NATIVE/100", false},
        {"anr", withRecord("ANR", 100), "strike:ANR/100", false},
        {"foreground low memory", withRecord("LOW_MEMORY", 100), "unconfirmed:LOW_MEMORY/100 1/2", true},
        {"background low memory", withRecord("LOW_MEMORY", 400), "excused:LOW_MEMORY/400", true},
        {"no record", ThumbnailExitEvidence{}, "excused:unrecorded_exit", true},
    };
    for (const Case& c : cases) {
        const ThumbnailSelfHealDecision d =
            decideThumbnailSelfHeal(fresh, QStringLiteral("7"), c.evidence, true, marker, 2000);
        EXPECT_EQ(d.liveness, c.liveness) << c.name;
        EXPECT_EQ(d.allowed, c.allowed) << c.name;
    }

    // One unconfirmed death is on record, but the last run made thumbnails and left no marker,
    // which shows a grab can end well. The streak is cleared, and the flag is used up so that it
    // can't count twice.
    ThumbnailSelfHealState streak = fresh;
    streak.unconfirmedStreak = 1;
    streak.lastRunMadeThumbnails = true;
    const ThumbnailSelfHealDecision clean =
        decideThumbnailSelfHeal(streak, QStringLiteral("7"), std::nullopt, false, std::nullopt, 2000);
    EXPECT_EQ(clean.liveness, "streak_reset:clean_run");
    EXPECT_EQ(clean.state.unconfirmedStreak, 0);
    EXPECT_FALSE(clean.state.lastRunMadeThumbnails);

    // There is no record, and the evidence carries 900, which is earlier than the marker's 1000.
    // The verdict is put off and the marker's time kept in the state, whereas the empty evidence
    // above was excused at once.
    const ThumbnailSelfHealDecision deferred = decideThumbnailSelfHeal(
        fresh, QStringLiteral("7"), ThumbnailExitEvidence{{}, 900}, true, marker, 2000);
    EXPECT_TRUE(deferred.liveness.startsWith("deferred:"));
    EXPECT_EQ(deferred.state.deferredSinceMs, 1000);
    EXPECT_EQ(deferred.state.deferredLaunches, 1);
    // No marker is passed this time: the deferred state alone identifies the earlier run. The
    // record that has now arrived settles it, and the deferral is cleared.
    const ThumbnailSelfHealDecision judged = decideThumbnailSelfHeal(
        deferred.state, QStringLiteral("7"), withRecord("CRASH_NATIVE", 100), true, std::nullopt, 3000);
    EXPECT_EQ(judged.liveness, "earlier strike:CRASH_NATIVE/100");
    EXPECT_EQ(judged.state.deferredSinceMs, 0);
}

TEST(ThumbnailSelfHealState, TextForm) {
    ThumbnailSelfHealState state{QStringLiteral("7"), 1, 2, 1, 10, 20, 1, 42, true};
    EXPECT_EQ(state.toString(), "build=7 strikes=1 fallbackLeft=2 unconfirmed=1 deferred=10..20 "
                                "pid=42 x1 lastRunMadeThumbnails");
    // Strikes and fallback are printed even when zero; the streak, the deferral and the last-run
    // flag appear only when set.
    EXPECT_EQ(ThumbnailSelfHealState{.build = QStringLiteral("7")}.toString(),
              "build=7 strikes=0 fallbackLeft=0");
}

} // namespace
} // namespace kestro
