// The simplified-effects switch: its decision from the user's choice and the remote overrides,
// the stored choice, and the engine writes that bring a playing file in line with it.
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/subtitle/subtitle_effects.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// Remote overrides that ask for simplified effects. `hard` decides whether they also beat a user
// who chose "off"; the rule id is what a decision carries when the remote side made it.
EngineOverrides strip(bool hard) {
    EngineOverrides overrides;
    overrides.simplifySubtitleEffects = true;
    overrides.hard = hard;
    overrides.ruleId = QStringLiteral("r7");
    return overrides;
}

class SubtitleEffectsSwitchTest : public ::testing::Test {
protected:
    // An already completed future, so loading from it never has to wait for the store to open.
    SharedFuture<PreferencesStore*> store() const {
        return SharedFuture<PreferencesStore*>::ready(storeOwner.get());
    }

    test::AppLogTail log;
    test::TempDir temp;
    // Member order matters: the store needs the folder above it, and the switch below needs the
    // store. Destruction runs in reverse, so the switch goes before the store it points to.
    std::unique_ptr<PreferencesStore> storeOwner =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    ScopedInstance<SubtitleEffectsSwitch> effects{SubtitleEffectsSwitch{store()}};
};

// One switch serves all rows, so each row sets both inputs and inherits nothing from the row
// before.
TEST_F(SubtitleEffectsSwitchTest, DecisionTable) {
    struct Case {
        // The choice is about simplifying while the decision is about full effects, so the two run
        // opposite ways: a choice of `on` gives decision.on == false with the reason userOff.
        UserChoice choice;
        std::optional<bool> hardStrip; // none: no remote strip
        bool fullEffects;
        FlagReason reason;
        bool byRemote;
        // True just where a hard strip overrules an explicit "off"; a user who chose nothing isn't
        // overruled.
        bool heldOverUser;
        // The choice a press of the toggle would make. It is normally the opposite of what is in
        // effect, except in the fourth row: effects are simplified there by the hard strip, and
        // the target is still `on` because the user's own choice is `off`.
        UserChoice toggleTarget;
    };
    using enum UserChoice;
    // The rows give the precedence. A choice of `on` wins whatever the remote says; a hard strip
    // beats `off`; a soft strip yields to `off` and counts only when the choice is unset; with
    // neither, full effects are the default.
    for (const Case& c : std::vector<Case>{
             {on, std::nullopt, false, FlagReason::userOff, false, false, off},
             {on, false, false, FlagReason::userOff, false, false, off},
             {on, true, false, FlagReason::userOff, false, false, off},
             {off, true, false, FlagReason::remoteHard, true, true, on},
             {off, false, true, FlagReason::userOn, false, false, on},
             {off, std::nullopt, true, FlagReason::userOn, false, false, on},
             {unset, true, false, FlagReason::remoteHard, true, false, off},
             {unset, false, false, FlagReason::remoteBlock, true, false, off},
             {unset, std::nullopt, true, FlagReason::compiledDefault, false, false, on},
         }) {
        runTask(effects->setUserChoice(c.choice));
        effects->setRemote(c.hardStrip ? strip(*c.hardStrip) : EngineOverrides{});
        const FlagDecision decision = effects->decision();
        // Names the failing row, since the checks below share the same lines for all nine.
        SCOPED_TRACE(decision.toString().toStdString());
        EXPECT_EQ(decision.on, c.fullEffects);
        EXPECT_EQ(decision.reason, c.reason);
        EXPECT_EQ(decision.ruleId.has_value(), c.byRemote);
        EXPECT_EQ(effects->simplified(), !c.fullEffects);
        EXPECT_EQ(effects->byRemote(), c.byRemote);
        EXPECT_EQ(effects->heldOverUser(), c.heldOverUser);
        EXPECT_EQ(effects->toggleTarget(), c.toggleTarget);
        // The free function must agree with the switch when given the same two inputs.
        EXPECT_EQ(decideAssEffects(effects->remote(), c.choice), decision);
    }
}

TEST_F(SubtitleEffectsSwitchTest, LoadReadsTheStoredChoiceOnce) {
    // A stored word that is neither "on" nor "off" reads as no choice instead of failing.
    for (const auto& [stored, choice] : std::vector<std::pair<QString, UserChoice>>{
             {"on", UserChoice::on}, {"off", UserChoice::off}, {"maybe", UserChoice::unset}}) {
        runTask(storeOwner->setString(SubtitleEffectsSwitch::kPreferenceKey, stored));
        // A new switch for each word, because one that has loaded doesn't read the store again.
        ScopedInstance<SubtitleEffectsSwitch> fresh{SubtitleEffectsSwitch{store()}};
        EXPECT_FALSE(fresh->isLoaded());
        runTask(fresh->load().wait());
        EXPECT_TRUE(fresh->isLoaded());
        EXPECT_EQ(fresh->userChoice(), choice) << stored.toStdString();
    }
    // Under a soft block a stored "on" still simplifies for the user's sake.
    runTask(storeOwner->setString(SubtitleEffectsSwitch::kPreferenceKey, "on"));
    // The fixture's switch hasn't loaded yet, so it reads the "on" stored just above. The reason
    // must then be the user's and not remoteBlock, even though the remote override arrived first.
    effects->setRemote(strip(false));
    runTask(effects->load().wait());
    EXPECT_EQ(effects->decision().reason, FlagReason::userOff);
}

TEST_F(SubtitleEffectsSwitchTest, AChoiceMadeDuringTheLoadWinsAndAFailedLoadIsTriedAgain) {
    runTask(storeOwner->setString(SubtitleEffectsSwitch::kPreferenceKey, "on"));
    // The store future stays open until complete() is called, which holds both loads in the
    // middle.
    SharedFuture<PreferencesStore*>::Promise opening;
    ScopedInstance<SubtitleEffectsSwitch> pending{SubtitleEffectsSwitch{opening.future()}};
    const SharedFuture<void> first = pending->load();
    EXPECT_FALSE(first.isFinished());
    const SharedFuture<void> second = pending->load();
    EXPECT_FALSE(second.isFinished());
    // QCoro tasks start at once, so the choice is made here while the store is still pending. The
    // task is kept and run to its end below, after the store arrives, because it can't save before
    // then.
    QCoro::Task<> choosing = pending->setUserChoice(UserChoice::off);
    opening.complete(storeOwner.get());
    runTask(first.wait());
    runTask(second.wait());
    runTask(std::move(choosing));
    // The stored "on" is read after the user chose "off" and must not replace it, in memory or on
    // disk.
    EXPECT_EQ(pending->userChoice(), UserChoice::off);
    EXPECT_EQ(storeOwner->getString(SubtitleEffectsSwitch::kPreferenceKey), "off");

    SharedFuture<PreferencesStore*>::Promise broken;
    broken.fail(std::make_exception_ptr(KestroError("disk gone")));
    ScopedInstance<SubtitleEffectsSwitch> failing{SubtitleEffectsSwitch{broken.future()}};
    // A failed load finishes without throwing and isn't remembered as done: the second call tries
    // again, which gives the second log line.
    runTask(failing->load().wait());
    runTask(failing->load().wait());
    EXPECT_FALSE(failing->isLoaded());
    EXPECT_EQ(log.lines("reading the user's choice failed: disk gone").size(), 2);
    EXPECT_EQ(failing->userChoice(), UserChoice::unset);
}

TEST_F(SubtitleEffectsSwitchTest, SetUserChoiceTellsListenersFirstThenStoresIt) {
    std::vector<UserChoice> heard;
    std::optional<QString> storedWhenHeard;
    // The listener looks into the store at the moment it is told. Finding nothing there on the
    // first change shows that the announcement comes before the save.
    QObject::connect(&effects->changes(), &NotifierBase::changed, [&] {
        heard.push_back(effects->userChoice());
        storedWhenHeard = storeOwner->getString(SubtitleEffectsSwitch::kPreferenceKey);
    });
    runTask(effects->setUserChoice(UserChoice::on));
    EXPECT_EQ(storedWhenHeard, std::nullopt);
    EXPECT_EQ(storeOwner->getString(SubtitleEffectsSwitch::kPreferenceKey), "on");
    // Going back to `unset` removes the key, so the next start finds no choice at all instead of a
    // stored word.
    runTask(effects->setUserChoice(UserChoice::unset));
    EXPECT_FALSE(storeOwner->containsKey(SubtitleEffectsSwitch::kPreferenceKey));
    EXPECT_EQ(heard, (std::vector<UserChoice>{UserChoice::on, UserChoice::unset}));
    EXPECT_EQ(log.lines("[SubtitleEffects]").filter("user: simplify ").size(), 2);
    EXPECT_EQ(log.lines("user: simplify on").size(), 1);
    EXPECT_EQ(log.lines("user: simplify unset").size(), 1);

    // Loading after a choice keeps the choice and reads nothing.
    runTask(storeOwner->setString(SubtitleEffectsSwitch::kPreferenceKey, "off"));
    // A choice made by the user counts as loaded, so the future is finished at once.
    EXPECT_TRUE(effects->load().isFinished());
    EXPECT_EQ(effects->userChoice(), UserChoice::unset);

    // A store below a regular file: the choice stays for this run.
    temp.writeFile(QStringLiteral("plain"), "not a folder");
    // Opening succeeds even though "plain" is a file where a folder would be needed; the trouble
    // shows only when the choice is saved. That save must log once, must not throw, and must leave
    // the choice in force.
    std::unique_ptr<PreferencesStore> unwritable =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("plain/prefs.json"))));
    ScopedInstance<SubtitleEffectsSwitch> failing{
        SubtitleEffectsSwitch{SharedFuture<PreferencesStore*>::ready(unwritable.get())}};
    runTask(failing->setUserChoice(UserChoice::on));
    EXPECT_EQ(failing->userChoice(), UserChoice::on);
    EXPECT_TRUE(failing->simplified());
    EXPECT_EQ(log.lines("saving the user's choice failed: ").size(), 1);
}

// The engine writes of one change, as replies scripted per "sub-ass-override" write give them.
TEST(WriteSubtitleEffects, FollowsTheReplyToTheOverride) {
    using Writes = std::vector<EngineOptionWrite>;
    const Writes filterOn = simplifiedAssFilterOn();
    // Turning the filter off touches the enable option alone; the pattern list may stay behind
    // unused.
    const EngineOptionWrite filterOff{"sub-filter-regex-enable", "no"};
    // Takes its list by value, so `filterOn` stays unchanged from row to row.
    const auto plus = [](Writes writes, std::initializer_list<EngineOptionWrite> more) {
        writes.insert(writes.end(), more);
        return writes;
    };
    struct Case {
        const char* what;
        SubtitleEffectsState prev;
        bool simplify;
        std::optional<QString> engineDefault;
        // The reply to each "sub-ass-override" write: 0 is accepted, -4 and -7 are refusals, and
        // -1000 and -1001 mean that nobody knows whether it was applied.
        int reply;
        Writes writes;
        SubtitleEffectsState next;
    };
    // Simplifying turns the filter on before the strip; restoring writes the override first and
    // turns the filter off only if that was accepted. A refused strip from {false, false} takes
    // the filter back. From {true, true} it doesn't, because the earlier unanswered strip may have
    // been applied. A lost reply sets the unsure flag, and that flag makes the same request write
    // again.
    for (const Case& c : std::vector<Case>{
             {"simplify", {false, false}, true, "yes", 0,
              plus(filterOn, {{"sub-ass-override", "strip"}}), {true, false}},
             {"already simplified", {true, false}, true, "yes", 0, {}, {true, false}},
             {"already full", {false, false}, false, "yes", 0, {}, {false, false}},
             {"restore an unknown default", {true, false}, false, "no", 0,
              {{"sub-ass-override", "scale"}, filterOff}, {false, false}},
             {"restore the default", {true, false}, false, "force", 0,
              {{"sub-ass-override", "force"}, filterOff}, {false, false}},
             {"refused strip undoes the filter", {false, false}, true, "yes", -4,
              plus(filterOn, {{"sub-ass-override", "strip"}, filterOff}), {false, false}},
             {"refused strip while it stood keeps the filter", {true, true}, true, "yes", -4,
              plus(filterOn, {{"sub-ass-override", "strip"}}), {true, true}},
             {"unanswered strip", {false, false}, true, "yes", -1000,
              plus(filterOn, {{"sub-ass-override", "strip"}}), {true, true}},
             {"unanswered strip asked again", {true, true}, true, "yes", 0,
              plus(filterOn, {{"sub-ass-override", "strip"}}), {true, false}},
             {"refused restore", {true, false}, false, "yes", -7,
              {{"sub-ass-override", "yes"}}, {true, false}},
             {"closed channel on restore", {true, false}, false, "yes", -1001,
              {{"sub-ass-override", "yes"}}, {true, true}},
             {"unsure with nothing to restore", {false, true}, false, "yes", 0, {}, {false, false}},
         }) {
        Writes writes;
        // Reading the default is a round trip to the engine, so the test also counts how often it
        // happens.
        int defaultReads = 0;
        const SubtitleEffectsState next = runTask(writeSubtitleEffects(
            c.prev,
            [&]() -> QCoro::Task<std::optional<QString>> {
                ++defaultReads;
                co_return c.engineDefault;
            },
            c.simplify,
            [&](QString value) -> QCoro::Task<int> {
                // Both callbacks append to the same list, so the order between override and filter
                // writes is checked as well.
                writes.push_back({QStringLiteral("sub-ass-override"), value});
                co_return c.reply;
            },
            [&](Writes options) -> QCoro::Task<> {
                writes.insert(writes.end(), options.begin(), options.end());
                co_return;
            }));
        EXPECT_EQ(next, c.next) << c.what;
        EXPECT_EQ(writes, c.writes) << c.what;
        // The default is needed only to restore, and only when there is a change or a doubt. The
        // last row, {false, true} without simplify, reads it once and yet writes nothing; {false,
        // false} doesn't read it.
        const bool readsDefault = !c.simplify && (c.prev.strip != c.simplify || c.prev.unsure);
        EXPECT_EQ(defaultReads, readsDefault ? 1 : 0) << c.what;
    }
}

} // namespace
} // namespace kestro
