// The process-wide video plane switch: its start-up decision from the device service's state map
// and the preferences, the stages and the revert it stores, and the layer refresh.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/player/player_providers.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_device_service.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// Runs the switch over a real preferences store in a temporary file, with a test device playing
// the service. Members are built in declaration order, and that order matters: temp gives the path
// for storeOwner, and store() reads storeOwner when plane is built.
class VideoPlaneSwitchTest : public ::testing::Test {
protected:
    // Hands out the raw pointer in an already finished future, so the switch has no opening to
    // wait for. storeOwner keeps the ownership and has to outlive every switch built from this
    // future.
    SharedFuture<PreferencesStore*> store() const {
        return SharedFuture<PreferencesStore*>::ready(storeOwner.get());
    }
    // Runs settle() to its end before listing the keys, so that a check on what was written is not
    // made ahead of it.
    QStringList storedKeys() const {
        runTask(storeOwner->settle());
        return storeOwner->keys();
    }
    // Starts the switch with a service present. The reply has to be set before initialize() runs,
    // because that is when the state is asked for. A test that calls plane->initialize() directly
    // has no device at all.
    void initializeWithState(const QVariant& state) {
        // emplace() destroys the device of an earlier case first, so replies and recorded calls
        // held by the old object do not reach the next one.
        device.emplace();
        device->reply(QStringLiteral("getVideoPlaneState"), state);
        runTask(plane->initialize());
    }

    test::AppLogTail log;
    test::TempDir temp;
    std::unique_ptr<PreferencesStore> storeOwner =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    // Tests that loop over cases put another ScopedInstance above this one for each case and go on
    // calling through plane.
    ScopedInstance<VideoPlaneSwitch> plane{VideoPlaneSwitch{store()}};
    ScopedInstance<RemoteFlagsRuntime> flags{RemoteFlagsRuntime{}};
    // Empty until initializeWithState() fills it; the first test relies on that to run without a
    // service.
    std::optional<test::TestDeviceService> device;
};

// Follows one whole run without a service: start-up, a stage, the alive mark and a layer refresh.
// The store and the OSD callback are checked after all of them, so a write by any one step shows
// up.
TEST_F(VideoPlaneSwitchTest, WithoutADeviceServiceThePlaneStaysOffAndNothingIsWritten) {
    runTask(plane->initialize());
    // One line in total under the tag, so the missing service adds no line of its own beside the
    // start-up line.
    EXPECT_EQ(log.lines(QStringLiteral("[VideoPlane]")).size(), 1);
    ASSERT_EQ(log.lines(QStringLiteral("startup:")).size(), 1);
    // endsWith() leaves room for whatever the log puts before the message. With nothing read,
    // revert and lastStage print as empty quotes and the liveness part is left out.
    EXPECT_TRUE(log.lines(QStringLiteral("startup:"))[0].endsWith(
        QStringLiteral("startup: enabled=false revert=\"\" lastStage=\"\" "
                       "flag=FlagDecision(off, default)")))
        << log.lines(QStringLiteral("startup:"))[0].toStdString();
    EXPECT_FALSE(plane->enabled());
    EXPECT_FALSE(plane->autoReverted());
    // -1 means that no revert build was read; a real one, such as 41 in a later test, is returned
    // as it came.
    EXPECT_EQ(plane->revertBuild(), -1);

    ProviderContainer container;
    int applied = 0;
    // The callback is provided on purpose: applied staying 0 then shows that the refresh handed
    // nothing over, not that there was nobody to hand it to.
    container.provide(osdPlaneNativeStateProvider,
                      std::make_shared<OsdNativeStateApply>(
                          [&](const std::optional<QVariantMap>&) { ++applied; }));
    runTask(plane->markStage(QStringLiteral("main")));
    runTask(plane->markAlive());
    runTask(plane->refreshLayerState(container));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(plane->layerState().isEmpty());
    EXPECT_TRUE(storedKeys().isEmpty());
}

// Each row gives the service's map and the stored preferences and expects the complete result. For
// example applied=false with revert="bootstrap_failed" and an empty store gives enabled=false,
// reason self_heal and autoReverted=true.
TEST_F(VideoPlaneSwitchTest, InitializeTable) {
    // A failed reading gives the same decision text as a good one with nothing applied and no
    // revert, so the rows tell them apart by the other fields.
    const QString failure = QStringLiteral("FlagDecision(off, default)");
    struct Case {
        const char* name;
        QVariant state;
        std::vector<std::pair<QString, PreferenceValue>> stored;
        bool enabled;
        QString flag;
        bool autoReverted;
        bool preferenceEnabled;
        bool userTurnedOn;
        bool userTurnedOff;
        QString revertReason;
        QString lastStage;
    };
    // Base for the revert rows. It has no "reason", so the decision is derived from the revert
    // itself and comes out as self_heal.
    const QVariantMap reverted{{"applied", false}, {"revert", "bootstrap_failed"}};
    // Takes the map by value, so each call changes a copy: reverted stays the same for all rows,
    // and calls can be nested to add two keys.
    auto with = [](QVariantMap map, const QString& key, const QVariant& value) {
        map.insert(key, value);
        return map;
    };
    // The pair that reads as the user's own off. The marker has to be a bool: the last row stores
    // it as the text "true", and userTurnedOff stays false.
    const std::vector<std::pair<QString, PreferenceValue>> userOff{
        {VideoPlaneSwitch::kEnabledKey, false}, {VideoPlaneSwitch::kUserOffKey, true}};
    // Three rules run through the rows. A plane the service applied stays on for this run even
    // with the user's off stored; just the reason changes to user_off. autoReverted goes with
    // self_heal, while a remote reason leaves it false and still keeps the revert text. The
    // service's prefDefault counts until a stored preference overrides it: prefDefault=true with a
    // stored false gives preferenceEnabled=false.
    const std::vector<Case> cases{
        // Values of another type fail the whole reading, like a missing service.
        {"applied as text", QVariantMap{{"applied", "true"}}, {}, false, failure, false, false,
         false, false, "", ""},
        {"applied as a number", QVariantMap{{"applied", 1}}, {}, false, failure, false, false,
         false, false, "", ""},
        {"reply not a map", QVariantList{true}, {}, false, failure, false, false, false, false,
         "", ""},
        {"revert build as text", with(reverted, "revertBuild", "7"), {}, false, failure, false,
         false, false, false, "", ""},
        // A failure after the last stage was read keeps it.
        {"prefDefault as text",
         QVariantMap{{"applied", true}, {"lastStage", "vesk:main"}, {"prefDefault", "yes"}},
         {}, false, failure, false, false, false, false, "", "vesk:main"},
        {"null reply", QVariant(), {}, false, failure, false, false, false, false, "", ""},
        {"applied", QVariantMap{{"applied", true}, {"lastStage", "vesk:firstFrame"}},
         {}, true, "FlagDecision(on, default)", false, false, false, false, "",
         "vesk:firstFrame"},
        {"applied, user off", QVariantMap{{"applied", true}}, userOff, true,
         "FlagDecision(on, user_off)", false, false, false, true, "", ""},
        {"reverted by the service", reverted, {}, false, "FlagDecision(off, self_heal)", true,
         false, false, false, "bootstrap_failed", ""},
        {"reverted, remote reason", with(with(reverted, "reason", "remote_hard"), "remoteRule", "r1"),
         {}, false, "FlagDecision(off, remote_hard, r1)", false, false, false, false,
         "bootstrap_failed", ""},
        {"remote reason without a rule", with(reverted, "reason", "remote_block"), {}, false,
         "FlagDecision(off, remote_block)", false, false, false, false, "bootstrap_failed", ""},
        {"rule of a reason that is not remote",
         with(with(reverted, "reason", "self_heal"), "remoteRule", "r1"), {}, false,
         "FlagDecision(off, self_heal)", true, false, false, false, "bootstrap_failed", ""},
        {"unknown reason is derived", with(reverted, "reason", "gremlins"), {}, false,
         "FlagDecision(off, self_heal)", true, false, false, false, "bootstrap_failed", ""},
        {"not applied, no revert", QVariantMap{{"applied", false}}, {}, false,
         "FlagDecision(off, default)", false, false, false, false, "", ""},
        {"service default on", QVariantMap{{"prefDefault", true}}, {}, false,
         "FlagDecision(off, default)", false, true, false, false, "", ""},
        {"stored preference wins over the default", QVariantMap{{"prefDefault", true}},
         {{VideoPlaneSwitch::kEnabledKey, false}}, false, "FlagDecision(off, default)", false,
         false, false, false, "", ""},
        {"user on", QVariantMap{}, {{VideoPlaneSwitch::kUserOnKey, true},
                                    {VideoPlaneSwitch::kEnabledKey, true}},
         false, "FlagDecision(off, default)", false, true, true, false, "", ""},
        {"user on and off", QVariantMap{}, {{VideoPlaneSwitch::kUserOnKey, true},
                                            {VideoPlaneSwitch::kUserOffKey, true}},
         false, "FlagDecision(off, default)", false, false, false, false, "", ""},
        {"user off stored as text", QVariantMap{}, {{VideoPlaneSwitch::kEnabledKey, false},
                                                    {VideoPlaneSwitch::kUserOffKey, QStringLiteral("true")}},
         false, "FlagDecision(off, default)", false, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new switch for each row, so that a stage or revert read in one row cannot pass for the
        // result of the next.
        ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{store()}};
        // The rows share one store. Without this the user-off keys of "applied, user off" would
        // still be there when the following rows start.
        runTask(storeOwner->clear());
        for (const auto& [key, value] : c.stored) {
            // Rows hold either a bool or a text. std::get throws on any other alternative, so a
            // row with an integer would need a branch of its own here.
            if (const bool* b = std::get_if<bool>(&value))
                runTask(storeOwner->setBool(key, *b));
            else
                runTask(storeOwner->setString(key, std::get<QString>(value)));
        }
        // Comes after the stored values are in place, since initialize() combines them with the
        // service's map.
        initializeWithState(c.state);
        EXPECT_EQ(plane->enabled(), c.enabled);
        EXPECT_EQ(plane->flagDecision().toString(), c.flag);
        EXPECT_EQ(plane->autoReverted(), c.autoReverted);
        EXPECT_EQ(plane->preferenceEnabled(), c.preferenceEnabled);
        EXPECT_EQ(plane->userTurnedOn(), c.userTurnedOn);
        EXPECT_EQ(plane->userTurnedOff(), c.userTurnedOff);
        EXPECT_EQ(plane->revertReason(), c.revertReason);
        EXPECT_EQ(plane->lastStage(), c.lastStage);
    }
}

// An old automatic revert may have left either of two marks, the build number or the reason text.
// Each round stores one of them beside the user's off and expects the start-up to remove it.
TEST_F(VideoPlaneSwitchTest, TheUsersOwnOffClearsAnOlderAutomaticRevert) {
    for (const bool withBuild : {false, true}) {
        SCOPED_TRACE(withBuild);
        ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{store()}};
        runTask(storeOwner->clear());
        runTask(storeOwner->setBool(VideoPlaneSwitch::kEnabledKey, false));
        runTask(storeOwner->setBool(VideoPlaneSwitch::kUserOffKey, true));
        if (withBuild)
            runTask(storeOwner->setInt(VideoPlaneSwitch::kRevertBuildKey, 1200));
        else
            runTask(storeOwner->setString(VideoPlaneSwitch::kRevertKey, QStringLiteral("bootstrap_failed")));
        // The service still reports the revert here. Without the user's keys this same map would
        // be decided as self_heal, as the table above shows.
        initializeWithState(QVariantMap{{"applied", false}, {"revert", "bootstrap_failed"}});
        EXPECT_EQ(plane->flagDecision().reason, FlagReason::userOff);
        EXPECT_FALSE(plane->autoReverted());
        // The whole key list is compared, so a leftover revert mark fails the check, and so does
        // the loss of one of the user's own keys.
        EXPECT_EQ(storedKeys(), (QStringList{VideoPlaneSwitch::kEnabledKey,
                                             VideoPlaneSwitch::kUserOffKey}));
    }
    // Without the user's off the revert stays.
    ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{store()}};
    // The last round of the loop left the user's off in the shared store; it has to go, or this
    // part would repeat the loop's case.
    runTask(storeOwner->clear());
    runTask(storeOwner->setString(VideoPlaneSwitch::kRevertKey, QStringLiteral("bootstrap_failed")));
    initializeWithState(QVariantMap{{"applied", false}, {"revert", "bootstrap_failed"}});
    EXPECT_EQ(storedKeys(), QStringList{VideoPlaneSwitch::kRevertKey});
}

TEST_F(VideoPlaneSwitchTest, TheStartUpLineCarriesTheFactsAndTheLivenessWhenGiven) {
    // revertBuild has to be a number: the table above sends it as the text "7" and the whole
    // reading fails.
    initializeWithState(QVariantMap{{"applied", false},
                                    {"revert", "bootstrap_failed"},
                                    {"lastStage", "vesk:runApp"},
                                    {"liveness", "dead"},
                                    {"revertBuild", qint64(41)}});
    const QStringList lines = log.lines(QStringLiteral("startup:"));
    // ASSERT and not EXPECT, because lines[0] is read next and must exist.
    ASSERT_EQ(lines.size(), 1);
    // When the map has a liveness it is printed between lastStage and the flag; compare the line
    // without a service, where the part is missing.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
        "startup: enabled=false revert=\"bootstrap_failed\" lastStage=\"vesk:runApp\" "
        "liveness=\"dead\" flag=FlagDecision(off, self_heal)")))
        << lines[0].toStdString();
    EXPECT_EQ(plane->revertBuild(), 41);
    EXPECT_EQ(plane->liveness(), QStringLiteral("dead"));
}

// The enabled half of the rule. The first test makes the same calls on a switch that is off and
// finds the store empty.
TEST_F(VideoPlaneSwitchTest, StagesAndLivenessAreStoredOnlyWhileEnabled) {
    initializeWithState(QVariantMap{{"applied", true}});
    runTask(plane->markStage(QStringLiteral("main")));
    // The switch adds the "vesk:" prefix itself, and a later stage replaces the earlier one under
    // the same key.
    EXPECT_EQ(storeOwner->getString(VideoPlaneSwitch::kStageKey), QStringLiteral("vesk:main"));
    runTask(plane->markStage(QStringLiteral("runApp")));
    EXPECT_EQ(storeOwner->getString(VideoPlaneSwitch::kStageKey), QStringLiteral("vesk:runApp"));
    runTask(plane->markAlive());
    EXPECT_EQ(storeOwner->getBool(VideoPlaneSwitch::kAliveKey), true);
}

// The service is asked first. A reply of true means that it keeps the revert itself; with anything
// else the switch writes the revert to the preferences, so it is not lost.
TEST_F(VideoPlaneSwitchTest, RevertForNextLaunchWritesThePreferencesUnlessTheServiceTookIt) {
    struct Case {
        const char* name;
        std::optional<QVariant> reply; // none: the service refuses with an error
        bool written;
    };
    // QVariant would convert both the text "true" and the number 1 to true. Both count as not
    // taken here, so the reply's type has to be checked and not just its converted value.
    for (const Case& c : std::vector<Case>{{"taken", QVariant(true), false},
                                           {"declined", QVariant(false), true},
                                           {"answered text", QVariant("true"), true},
                                           {"answered 1", QVariant(1), true},
                                           {"answered null", QVariant(), true},
                                           {"refused", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{store()}};
        runTask(storeOwner->clear());
        // prefDefault=true makes preferenceEnabled() start as true. Its false afterwards therefore
        // comes from the revert, even in the "taken" case, where nothing is stored.
        initializeWithState(QVariantMap{{"applied", true}, {"prefDefault", true}});
        if (c.reply)
            device->reply(QStringLiteral("videoPlaneAutoRevert"), *c.reply);
        else
            device->refuse(QStringLiteral("videoPlaneAutoRevert"));
        runTask(plane->revertForNextLaunch());
        EXPECT_EQ(device->argumentsOf(QStringLiteral("videoPlaneAutoRevert")),
                  (QList<QVariantMap>{{{"reason", "bootstrap_failed"}}}));
        // The revert is for the next launch: the running one keeps its plane, while the preference
        // and autoReverted() change at once.
        EXPECT_TRUE(plane->enabled());
        EXPECT_FALSE(plane->preferenceEnabled());
        EXPECT_TRUE(plane->autoReverted());
        if (c.written) {
            EXPECT_EQ(storeOwner->getBool(VideoPlaneSwitch::kEnabledKey), false);
            // The alive key is written together with the revert, although markAlive() was not
            // called in this test.
            EXPECT_EQ(storeOwner->getBool(VideoPlaneSwitch::kAliveKey), true);
            EXPECT_EQ(storeOwner->getString(VideoPlaneSwitch::kRevertKey),
                      QStringLiteral("bootstrap_failed"));
        } else {
            // When the service took the revert, the preferences must not hold a second copy of it.
            EXPECT_TRUE(storedKeys().isEmpty());
        }
    }
}

TEST_F(VideoPlaneSwitchTest, RefreshLayerStateSummarisesAndHandsTheMapToTheOsdPlane) {
    initializeWithState(QVariantMap{{"applied", true}});
    ProviderContainer container;

    // Before the OSD plane exists the summary is built all the same.
    const QVariantMap first{{"granted", "buf-7"}, {"dst", ""}, {"generation", 3}};
    // initialize() and the refresh ask the service by the same method name, so the reply has to be
    // replaced after start-up and before each refresh.
    device->reply(QStringLiteral("getVideoPlaneState"), first);
    runTask(plane->refreshLayerState(container));
    EXPECT_EQ(plane->layerState(), QStringLiteral("buf buf-7 · dst — · gen 3"));

    // Keeps the optional as it arrives, so that a null reply (nullopt) can be told from an empty
    // map.
    std::vector<std::optional<QVariantMap>> handed;
    // Provided after the first refresh, so the first map is not expected among the recorded ones.
    container.provide(osdPlaneNativeStateProvider,
                      std::make_shared<OsdNativeStateApply>(
                          [&](const std::optional<QVariantMap>& state) { handed.push_back(state); }));
    // osdGranted does not appear in the summary, but the map is handed on whole. The missing
    // granted shows as a dash and the missing generation as 0.
    const QVariantMap second{{"dst", "0,0,1920,1080"}, {"osdGranted", "osd-1"}};
    device->reply(QStringLiteral("getVideoPlaneState"), second);
    runTask(plane->refreshLayerState(container));
    EXPECT_EQ(plane->layerState(), QStringLiteral("buf — · dst 0,0,1920,1080 · gen 0"));
    // A null reply is a valid answer, unlike the broken ones below: it resets the summary and is
    // passed on as nullopt.
    device->reply(QStringLiteral("getVideoPlaneState"), QVariant());
    runTask(plane->refreshLayerState(container));
    EXPECT_EQ(plane->layerState(), QStringLiteral("buf — · dst — · gen 0"));
    EXPECT_EQ(handed, (std::vector<std::optional<QVariantMap>>{second, std::nullopt}));

    // A failed call or a value of another type keeps the summary and tells the OSD plane nothing.
    for (const QVariant& broken : {QVariant(QVariantMap{{"generation", "4"}}),
                                   QVariant(QVariantMap{{"granted", 5}}), QVariant(true)}) {
        device->reply(QStringLiteral("getVideoPlaneState"), broken);
        runTask(plane->refreshLayerState(container));
    }
    device->refuse(QStringLiteral("getVideoPlaneState"));
    runTask(plane->refreshLayerState(container));
    EXPECT_EQ(plane->layerState(), QStringLiteral("buf — · dst — · gen 0"));
    // Still the two from before: three broken replies and one refusal added nothing.
    EXPECT_EQ(handed.size(), 2u);
}

// Before the remote flags have begun, the answer comes from the reason the service gave at
// start-up, and an applied plane gives none. Once they have begun, the current verdict decides
// alone, so a hard start-up reason with no verdict gives none.
TEST_F(VideoPlaneSwitchTest, NextStartRemoteBlock) {
    struct Case {
        const char* name;
        QVariantMap state;
        bool settled;
        RemoteVerdictKind verdict;
        RemoteVerdictKind expected;
    };
    using enum RemoteVerdictKind;
    const QVariantMap hard{{"applied", false}, {"reason", "remote_hard"}};
    const QVariantMap soft{{"applied", false}, {"reason", "remote_block"}};
    // An applied plane that still carries a remote reason. The unsettled row expects none from it,
    // whatever the verdict function would say.
    const QVariantMap on{{"applied", true}, {"reason", "remote_hard"}};
    for (const Case& c : std::vector<Case>{
             {"unsettled, hard reason", hard, false, none, hardBlock},
             {"unsettled, soft reason", soft, false, none, softBlock},
             {"unsettled, enabled", on, false, hardBlock, none},
             {"settled, verdict wins", hard, true, softBlock, softBlock},
             {"settled, no verdict", hard, true, none, none},
             {"settled, enable reads none", soft, true, enable, none},
             {"settled while enabled", on, true, hardBlock, hardBlock},
         }) {
        SCOPED_TRACE(c.name);
        // A runtime for each row, so that begin() from a settled row does not carry over.
        ScopedInstance<RemoteFlagsRuntime> runtime{RemoteFlagsRuntime{}};
        if (c.settled)
            runtime->begin();
        ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{store()}};
        std::vector<QString> asked;
        // Captures c and asked by reference, so the function is of use within this round alone.
        plane->setRemoteVerdictFor([&](const RemoteFlag& flag) {
            asked.push_back(flag.name());
            return RemoteVerdict{.kind = c.verdict};
        });
        initializeWithState(c.state);
        EXPECT_EQ(plane->nextStartRemoteBlock(), c.expected);
        // Checked for the settled rows alone: there the verdict is asked exactly once, and for the
        // plane's flag, not for the attach flag.
        if (c.settled) {
            EXPECT_EQ(asked, std::vector<QString>{"video_plane"});
        }
    }
}

// Unlike the plane's own flag, the attach flag is on when no rule speaks. Each verdict is run
// through the free function and then through the switch, and both have to give the same text.
TEST_F(VideoPlaneSwitchTest, AttachOrderDecisionAsksForTheAttachFlag) {
    using enum RemoteVerdictKind;
    struct Case {
        RemoteVerdict verdict;
        QString decision;
    };
    for (const Case& c : std::vector<Case>{
             {{.kind = hardBlock, .ruleId = "r1"}, "FlagDecision(off, remote_hard, r1)"},
             {{.kind = softBlock, .ruleId = "r2"}, "FlagDecision(off, remote_block, r2)"},
             {{.kind = enable, .ruleId = "r3"}, "FlagDecision(on, remote_on, r3)"},
             {{}, "FlagDecision(on, default)"},
         }) {
        EXPECT_EQ(decideVideoPlaneAttach(c.verdict).toString(), c.decision);
        std::vector<QString> asked;
        plane->setRemoteVerdictFor([&](const RemoteFlag& flag) {
            asked.push_back(flag.name());
            return c.verdict;
        });
        EXPECT_EQ(plane->attachOrderDecision().toString(), c.decision);
        // Asking for the plane's flag by mistake would still give the right decision in this
        // setup, since the function ignores its argument; the recorded name catches it.
        EXPECT_EQ(asked, std::vector<QString>{"video_plane_attach"});
    }
}

// The stage is compared with its prefix: "vesk:vo_gpu_try" blocks, and the bare "vo_gpu_try" does
// not. A try that ended stores another stage over it, so finding it at start-up means the last run
// got no further.
TEST_F(VideoPlaneSwitchTest, AVoGpuTryLeftAsTheLastStageBlocksTheRecovery) {
    for (const auto& [stage, blocked] : std::vector<std::pair<QString, bool>>{
             {"vesk:vo_gpu_try", true}, {"vesk:vo_gpu_off", false}, {"vo_gpu_try", false}}) {
        ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{store()}};
        initializeWithState(QVariantMap{{"applied", true}, {"lastStage", stage}});
        EXPECT_EQ(plane->gpuFallbackBlockedByCrash(), blocked) << stage.toStdString();
    }
}

// The expected view is three positional booleans. An automatic revert clears the first and sets
// the third. A hard block sets the second in its place, unless the user's own off is stored; then
// all three are false. The verdict enable gives the same view as none.
TEST(VideoPlaneToggleViewTest, Table) {
    using enum RemoteVerdictKind;
    struct Case {
        bool autoReverted, switchValue;
        RemoteVerdictKind block;
        bool userOff, userOn;
        VideoPlaneToggleView view;
    };
    for (const Case& c : std::vector<Case>{
             {false, true, none, false, false, {true, false, false}},
             {false, false, none, false, false, {false, false, false}},
             {true, true, none, false, false, {false, false, true}},
             {false, true, hardBlock, false, true, {false, true, false}},
             {false, true, hardBlock, true, false, {false, false, false}},
             {true, true, hardBlock, false, false, {false, true, false}},
             // The user's own "on" holds against a soft block, not against a hard one.
             {false, true, softBlock, false, true, {true, false, false}},
             {false, false, softBlock, false, true, {false, true, false}},
             {false, true, softBlock, false, false, {false, true, false}},
             {false, true, enable, false, false, {true, false, false}},
         }) {
        EXPECT_EQ(videoPlaneToggleView(c.autoReverted, c.switchValue, c.block, c.userOff,
                                       c.userOn),
                  c.view)
            << c.autoReverted << c.switchValue << toName(c.block).toStdString() << c.userOff
            << c.userOn;
    }
}

} // namespace
} // namespace kestro
