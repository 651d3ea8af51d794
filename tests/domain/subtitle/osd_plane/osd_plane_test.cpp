// The OSD plane: its route plans over the gates, the start-up judgement of both routes'
// self-heal records over a real preferences file, and what the settings sheet and the
// fallback notice read from it.
#include <gtest/gtest.h>

#include <QVariantMap>
#include <memory>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/subtitle_style.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// Starts an OsdPlane over a real preferences file and reads back its plans, notes and log lines.
// start() writes the wanted preference and revert records, builds the plane with fixed sources,
// and initializes it before a test asks anything. The file outlives each plane, so records carry
// over to the next start until a test clears them. A new start replaces the previous plane, so a
// reference from an earlier start must not be used afterwards.
class OsdPlaneTest : public ::testing::Test {
protected:
    // A start of the plane over the file, with `remote` as every remote verdict.
    OsdPlane& start(std::optional<bool> enabled, bool bReverted, bool bPrimeReverted,
                    RemoteVerdict remote = {}) {
        // nullopt leaves the key untouched and does not remove it, so a value from an earlier
        // start would remain.
        if (enabled)
            runTask(prefs->setBool(OsdPlane::kEnabledKey, *enabled));
        // The osd_plane_ keys belong to route B, the surface view, and the osd_texture_ keys to
        // B′, the texture.
        for (const auto& [prefix, reverted] : {std::pair{"osd_plane_", bReverted},
                                                std::pair{"osd_texture_", bPrimeReverted}}) {
            if (reverted) {
                runTask(prefs->setString(QLatin1String(prefix) + "revert_reason", "anr"));
                // 41 is also what currentVersionCode answers below, so the revert counts as made
                // by the running build; it shows up as "anr@41".
                runTask(prefs->setInt(QLatin1String(prefix) + "revert_build", 41));
            }
        }
        // The clock is fixed at 10'000, which makes the stored times exact. exitRecords is copied
        // into the sources here, so a test must assign it before calling start().
        plane.emplace(OsdPlane{OsdPlane::Sources{
            .store = SharedFuture<PreferencesStore*>::ready(prefs.get()),
            .nowMs = [] { return qint64(10'000); },
            .loadExitRecords = exitRecords,
            .deviceFacts = {},
            .currentVersionCode = [] { return 41; },
            .remoteVerdictFor = [remote](const RemoteFlag&) { return remote; },
            .compiledTextureOsdDefaultFor = {}}});
        runTask((*plane)->initialize());
        return **plane;
    }

    // Empty: the exit history, which holds no records here.
    std::function<QCoro::Task<std::optional<OsdExitEvidence>>(std::vector<qint64>,
                                                              std::chrono::milliseconds)>
        exitRecords;
    test::AppLogTail log;
    test::TempDir temp;
    // Opening the store needs the temporary folder, so temp has to be declared above it.
    std::unique_ptr<PreferencesStore> prefs =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    // Declared last so that it is destroyed first, while the store it points to still exists.
    std::optional<ScopedInstance<OsdPlane>> plane;
};

TEST_F(OsdPlaneTest, TheVideoPlanePlanFollowsThePreferenceAndTheReverts) {
    struct Case {
        std::optional<bool> preference;
        bool bPrimeReverted;
        bool bForcedOff;
        std::vector<OsdRoute> routes;
        OsdRouteReason reason;
    };
    using enum OsdRoute;
    // The user's choice comes before the reverts: with the preference off and both routes
    // reverted, the reason is still userOff. With it on, each revert removes its own route, and
    // bPrimeOff is the reason once neither is left.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, false, false, {}, OsdRouteReason::userOff},
             {false, true, true, {}, OsdRouteReason::userOff},
             {true, false, false, {surfaceView, texture}, OsdRouteReason::preferred},
             {true, true, false, {surfaceView}, OsdRouteReason::preferred},
             {true, false, true, {texture}, OsdRouteReason::bReverted},
             {true, true, true, {}, OsdRouteReason::bPrimeOff},
         }) {
        // start() only adds records, so without this the reverts of one case would leak into the
        // next.
        runTask(prefs->clear());
        // The case lists the B′ revert before the B one, while start() takes B first, so the two
        // are passed in swapped order.
        OsdPlane& osd = start(c.preference, c.bForcedOff, c.bPrimeReverted);
        const OsdRouteDecision plan = osd.planRoute(OsdHost::videoPlane, true);
        SCOPED_TRACE(plan.toString().toStdString());
        EXPECT_EQ(plan.routes, c.routes);
        EXPECT_EQ(plan.reason, c.reason);
        EXPECT_EQ(osd.bForcedOff(), c.bForcedOff);
        // The first plan after start-up never has the engine's support.
        ASSERT_TRUE(osd.lastPlan().has_value());
        // The plan asked for above, with support given as true, does not replace the recorded one.
        // lastPlan still holds the plan made during start-up.
        EXPECT_EQ(osd.lastPlan()->reason, OsdRouteReason::unsupported);
        EXPECT_EQ(osd.lastPlan()->route(), std::nullopt);
    }
}

TEST_F(OsdPlaneTest, WithoutAPreferenceNothingIsRoutedOrReported) {
    OsdPlane& osd = start(std::nullopt, false, false);
    EXPECT_FALSE(osd.enabled());
    EXPECT_FALSE(osd.forcedOffByRevert());
    EXPECT_FALSE(osd.remotelyBlockedFor());
    EXPECT_EQ(osd.fallbackVerdictIdFor(OsdHost::videoPlane), "");
    EXPECT_EQ(osd.note(), "");
    // The texture host counts an absent preference as enabled; its B′ default is off.
    const OsdRouteDecision texture = osd.planRoute(OsdHost::texture, true);
    EXPECT_EQ(texture.reason, OsdRouteReason::bPrimeOff);
    // The same absent preference reads as on here, by compiled default, whereas the video plane
    // treats it as userOff.
    EXPECT_EQ(texture.b, (FlagDecision{true, FlagReason::compiledDefault}));
    // Nothing was reverted or blocked, so an empty route list alone does not count as an automatic
    // fallback.
    EXPECT_FALSE(texture.isAutomaticFallback());
    EXPECT_EQ(osd.planRoute(OsdHost::videoPlane).reason, OsdRouteReason::unsupported);
    EXPECT_TRUE(log.lines("[OsdPlane]").isEmpty());
}

TEST_F(OsdPlaneTest, BothRoutesRevertedIsAnAutomaticFallbackWithBothIds) {
    OsdPlane& osd = start(true, true, true);
    const OsdRouteDecision plan = osd.planRoute(OsdHost::videoPlane, true);
    EXPECT_TRUE(plan.isAutomaticFallback());
    EXPECT_TRUE(osd.forcedOffByRevert());
    // The id joins one part per route, each with its reason and build. The texture host gets an
    // empty id even though both reverts are stored.
    EXPECT_EQ(osd.fallbackVerdictIdFor(OsdHost::videoPlane), "b:anr@41|b_prime:anr@41");
    EXPECT_EQ(osd.fallbackVerdictIdFor(OsdHost::texture), "");
    EXPECT_EQ(osd.note(), "reverted:anr@41 \u00b7 reverted B\u2032:anr@41");
    EXPECT_EQ(log.lines("[OsdPlane] self-heal: route B forced off, reverted:anr@41").size(), 1);
    EXPECT_EQ(log.lines("self-heal: route B\u2032 forced off, reverted:anr@41").size(), 1);
}

TEST_F(OsdPlaneTest, RemoteVerdictsBlockOrEnableTheSurfaceRoute) {
    const RemoteVerdict soft{RemoteVerdictKind::softBlock, QStringLiteral("r1")};
    // Route B is already out through its revert, and the same remote verdict answers for every
    // flag, so the soft block takes B′ away as well.
    OsdPlane& blocked = start(true, true, false, soft);
    const OsdRouteDecision plan = blocked.planRoute(OsdHost::videoPlane, true);
    EXPECT_EQ(plan.routes, std::vector<OsdRoute>{});
    EXPECT_EQ(plan.reason, OsdRouteReason::bPrimeOff);
    EXPECT_TRUE(plan.isAutomaticFallback());
    EXPECT_TRUE(blocked.remotelyBlockedFor());
    EXPECT_TRUE(blocked.fallbackVerdictIdFor(OsdHost::videoPlane).endsWith("|b_prime:remote_block"));

    // Removes the stored preference and revert, so the next plane has nothing but the remote
    // verdict to go by.
    runTask(prefs->clear());
    const RemoteVerdict enable{RemoteVerdictKind::enable, QStringLiteral("r2")};
    OsdPlane& enabled = start(std::nullopt, false, false, enable);
    const OsdRouteDecision on = enabled.planRoute(OsdHost::videoPlane, true);
    // The remote enable stands in for the missing preference on route B only. B′ stays at userOff,
    // so the surface view is the single route.
    EXPECT_EQ(on.routes, std::vector{OsdRoute::surfaceView});
    EXPECT_EQ(on.reason, OsdRouteReason::preferred);
    EXPECT_EQ(on.bPrime.reason, FlagReason::userOff);

    const RemoteVerdict hard{RemoteVerdictKind::hardBlock, QStringLiteral("r3")};
    OsdPlane& hardBlocked = start(true, false, false, hard);
    // A hard block wins over a preference that is on, and the reason names the block instead of a
    // revert.
    EXPECT_EQ(hardBlocked.planRoute(OsdHost::videoPlane, true).reason, OsdRouteReason::bBlocked);
    EXPECT_TRUE(hardBlocked.remotelyBlockedFor());
}

TEST_F(OsdPlaneTest, StartUpJudgesLiveSessionsOfBothRoutesAgainstTheExitRecords) {
    // Leaves the marks of a session that began at 5000 under build 41 and was never closed, as if
    // the process had gone away while route B was live.
    const auto liveB = [&] {
        runTask(prefs->setInt("osd_plane_active_since_ms", 5000));
        runTask(prefs->setInt("osd_plane_active_build", 41));
    };
    // The exit history here is complete and empty: the session ended without a crash.
    liveB();
    OsdPlane& judged = start(true, false, false);
    // Judging consumes the mark: it is reset to 0, so the same session is not judged again at the
    // next start.
    EXPECT_EQ(prefs->getInt("osd_plane_active_since_ms"), 0);
    EXPECT_EQ(prefs->getInt("osd_plane_deferred_since_ms"), 0);
    EXPECT_FALSE(judged.bForcedOff());
    EXPECT_TRUE(log.lines("[OsdPlane]").isEmpty());
    // The texture route had nothing live: nothing is written for it.
    EXPECT_FALSE(prefs->containsKey("osd_texture_active_since_ms"));

    // Unreadable records: the session waits for the next start, then is dropped.
    exitRecords = [](std::vector<qint64> starts, std::chrono::milliseconds wait)
        -> QCoro::Task<std::optional<OsdExitEvidence>> {
        EXPECT_EQ(starts, std::vector<qint64>{5000});
        EXPECT_EQ(wait, std::chrono::milliseconds(3000));
        co_return std::nullopt;
    };
    // The first start cleared the live mark, so it has to be set again.
    liveB();
    start(true, false, false);
    // The session moves from the active keys to the deferred ones: its start of 5000 is kept, and
    // the end is the clock's 10'000.
    EXPECT_EQ(prefs->getInt("osd_plane_deferred_since_ms"), 5000);
    EXPECT_EQ(prefs->getInt("osd_plane_deferred_until_ms"), 10'000);
    EXPECT_EQ(log.lines("[OsdPlane] self-heal: route B session unconfirmed, exit records not read "
                        "yet (null, sdk 0): judged next launch")
                  .size(),
              1);
    // A session is deferred once only. The records are still unreadable at this start, so it is
    // dropped without reverting the route, and the deferred mark returns to 0.
    start(true, false, false);
    EXPECT_EQ(prefs->getInt("osd_plane_deferred_since_ms"), 0);
    EXPECT_EQ(log.lines("self-heal: route B deferred session still unjudged (null): dropped, not "
                        "reverted")
                  .size(),
              1);
}

TEST_F(OsdPlaneTest, NativeStateAndHandlerRegistries) {
    OsdPlane& osd = start(true, true, false);
    osd.applyNativeState(QVariantMap{{"osdGranted", "surface"}, {"osdGeneration", 3}});
    EXPECT_EQ(osd.nativeGrant(), "surface");
    EXPECT_EQ(osd.nativeGeneration(), 3);
    EXPECT_EQ(osd.note(), "reverted:anr@41");
    // A generation of the wrong type throws and leaves the earlier value of 3 in place.
    EXPECT_THROW(osd.applyNativeState(QVariantMap{{"osdGeneration", "three"}}), KestroError);
    EXPECT_EQ(osd.nativeGeneration(), 3);
    // nullopt stands for no native state at all and resets both grant and generation, instead of
    // keeping the last known ones.
    osd.applyNativeState(std::nullopt);
    EXPECT_EQ(osd.nativeGrant(), "");
    EXPECT_EQ(osd.nativeGeneration(), 0);

    const auto handler = []() -> QCoro::Task<> { co_return; };
    // Registering the same handler twice makes two entries. Each returned function removes only
    // its own entry, in whatever order they are called, and calling it again does nothing.
    const std::function<void()> first = osd.addReattachHandler(handler);
    const std::function<void()> second = osd.addReattachHandler(handler);
    EXPECT_EQ(osd.reattachHandlerCount(), 2);
    second();
    EXPECT_EQ(osd.reattachHandlerCount(), 1);
    second();
    EXPECT_EQ(osd.reattachHandlerCount(), 1);
    first();
    EXPECT_EQ(osd.reattachHandlerCount(), 0);
}

TEST(OsdRouteTest, PlacementWritesAndTheDeviceFacts) {
    // The keep-out value is rounded to two decimals, 12.346 to "12.35", and is written under the
    // property name passed in. With no name, only sub-pos is written.
    EXPECT_EQ(osdPlacementWrites(OsdPlacement{12.346, 95}, QStringLiteral("sub-keepout")),
              (std::vector<std::pair<QString, QString>>{{"sub-pos", mpvSubPosArg(95)},
                                                        {"sub-keepout", "12.35"}}));
    EXPECT_EQ(osdPlacementWrites(OsdPlacement{3, 90}, std::nullopt).size(), 1u);
    const OsdDeviceFacts facts = OsdDeviceFacts::ofThisDevice();
    EXPECT_EQ(facts.sdkInt, 0);
    EXPECT_EQ(facts.is64Bit, sizeof(void*) == 8);
    EXPECT_GT(facts.ramMb, 0);
    EXPECT_EQ((OsdRouteDecision{OsdHost::videoPlane, {OsdRoute::surfaceView, OsdRoute::texture},
                                OsdRouteReason::preferred, FlagDecision{true, FlagReason::userOn},
                                FlagDecision{true, FlagReason::userOn}})
                  .toString(),
              "OsdRouteDecision(videoPlane, [surfaceView, texture], preferred, b: "
              "FlagDecision(on, user_on), bPrime: FlagDecision(on, user_on))");
}

} // namespace
} // namespace kestro
