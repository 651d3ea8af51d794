// T1's switch: its decision, and its memory across launches over a real preferences file
// ("a launch" is a new switch over the file the previous one left).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/subtitle/texture_libass.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// Any kind other than none also carries the id "r1"; none has no id.
RemoteVerdict verdict(RemoteVerdictKind kind) {
    return RemoteVerdict{kind, kind == RemoteVerdictKind::none ? std::nullopt
                                                               : std::optional<QString>("r1")};
}

TEST(TextureCanvasDecisionTest, TheFlagOrderHolds) {
    using enum RemoteVerdictKind;
    struct Case {
        bool capable;
        bool compiledDefault;
        RemoteVerdictKind remote;
        bool stalled;
        UserChoice user;
        bool reverted;
        bool on;
        FlagReason reason;
    };
    // The rows set inputs against each other to pin down which one wins. A hard block beats the
    // user's on, while a soft block loses to it. A stall or a revert also beats the user's on, yet
    // with the user unset a soft block is reported ahead of the revert. The compiled default
    // decides when nothing else speaks.
    for (const Case& c : std::vector<Case>{
             {false, true, enable, false, UserChoice::on, false, false, FlagReason::unsupported},
             {true, true, enable, false, UserChoice::off, false, false, FlagReason::userOff},
             {true, true, hardBlock, false, UserChoice::on, false, false, FlagReason::remoteHard},
             {true, true, softBlock, false, UserChoice::on, false, true, FlagReason::userOn},
             {true, true, none, true, UserChoice::on, false, false, FlagReason::selfHeal},
             {true, true, none, false, UserChoice::on, true, false, FlagReason::selfHeal},
             {true, true, softBlock, false, UserChoice::unset, true, false, FlagReason::remoteBlock},
             // A revert beats a remote enable.
             {true, true, enable, false, UserChoice::unset, true, false, FlagReason::selfHeal},
             {true, false, enable, false, UserChoice::unset, false, true, FlagReason::remoteOn},
             {true, true, none, false, UserChoice::unset, false, true, FlagReason::compiledDefault},
             {true, false, none, false, UserChoice::unset, false, false, FlagReason::compiledDefault},
         }) {
        const FlagDecision decision = decideTextureCanvas(c.capable, c.compiledDefault,
                                                          verdict(c.remote), c.stalled, c.user,
                                                          c.reverted);
        // Adds the full decision to the output of a failing row, since the loop gives the rows no
        // names.
        SCOPED_TRACE(decision.toString().toStdString());
        EXPECT_EQ(decision.on, c.on);
        EXPECT_EQ(decision.reason, c.reason);
    }
}

TEST(TextureCanvasDecisionTest, TheBuildSettingAndTheDegradeValueParse) {
    // Case and surrounding spaces do not matter. Empty or unknown text gives nullopt instead of
    // false, so a caller can tell "not set" from "off".
    for (const auto& [setting, parsed] : std::vector<std::pair<QString, std::optional<bool>>>{
             {"", std::nullopt}, {" On ", true}, {"TRUE", true}, {"yes", true}, {"1", true},
             {"off", false}, {"False", false}, {"no", false}, {"0", false}, {"maybe", std::nullopt}}) {
        EXPECT_EQ(parseTextureLibassDefine(setting), parsed) << setting.toStdString();
    }
    EXPECT_TRUE(kTextureLibassDefaultOn);

    using L = SubtitleDegradeLevel;
    using C = DegradeCause;
    // The text is level, an optional ":cause", then "@build", and -1 is a valid build. Anything
    // else is refused as a whole. 4294967337 is 2^32 + 41, so a parser that cut it to 32 bits
    // would wrongly accept it as build 41.
    for (const auto& [text, parsed] :
         std::vector<std::pair<std::optional<QString>, std::optional<TextureLibassDegrade>>>{
             {"canvas_075@41", TextureLibassDegrade{41, std::nullopt, L::canvas075}},
             {"tessel:render_budget@41", TextureLibassDegrade{41, C::renderBudget, L::tessel}},
             {"tessel@-1", TextureLibassDegrade{-1, std::nullopt, L::tessel}},
             {"source_size@a@7", std::nullopt},
             {"tessel:frame_drops:x@41", std::nullopt},
             {"@41", std::nullopt},
             {"canvas_075@", std::nullopt},
             {"canvas_075@4294967337", std::nullopt},
             {"canvas_075@ 41", std::nullopt},
             {"bogus@41", std::nullopt},
             {"tessel:bogus@41", std::nullopt},
             {std::nullopt, std::nullopt}}) {
        EXPECT_EQ(parseTextureLibassDegrade(text), parsed) << text.value_or("(none)").toStdString();
    }
    // The cause is written for the tessel level but dropped for source_size, even though one is
    // passed in both calls.
    EXPECT_EQ(formatTextureLibassDegrade(L::tessel, C::frameDrops, 41), "tessel:frame_drops@41");
    EXPECT_EQ(formatTextureLibassDegrade(L::sourceSize, C::frameDrops, -1), "source_size@-1");
    // The wire names end up in the preferences file, so changing one would make reverts that are
    // already stored unreadable. toString() gives the enum's own spelling instead.
    EXPECT_EQ(toWire(TextureLibassRevertReason::canvasUnconfirmed), "canvas_unconfirmed");
    EXPECT_EQ(toString(TextureLibassRevertReason::uncleanExit),
              "TextureLibassRevertReason.uncleanExit");
    EXPECT_EQ(toWire(toTextureSubsRevertReason(TextureLibassRevertReason::frameDrops)),
              "frame_drops");
    EXPECT_EQ(toString(TextureSubsRevertReason::fontUnavailable),
              "TextureSubsRevertReason.fontUnavailable");
}

// The reference that launch() returns points into scoped and dies at the next launch(), so a test
// must not use an earlier switch after launching again. Clock, build number, folder and log tail
// stay the same across the launches of one test.
class TextureLibassSwitchTest : public ::testing::Test {
protected:
    QString path() const { return temp.filePath(QStringLiteral("prefs.json")); }

    // A new process: the previous one's writes reach the file, and a new store and switch
    // read it.
    TextureLibassSwitch& launch() {
        // The first launch of a test has no store yet, so there is nothing to flush.
        if (prefs) {
            // Writes the switch started without awaiting them are issued by now.
            QCoreApplication::processEvents();
            // Without this wait the new store could open the file before the old one's last writes
            // are in it, and the launch would see stale values.
            runTask(prefs->settle());
        }
        // The switch holds a plain pointer to the store, so it has to go before the assignment
        // below destroys that store.
        scoped.reset();
        prefs = runTask(PreferencesStore::open(path()));
        // Build and clock are passed as functions over the fixture's fields, so a test can change
        // build before a launch or move nowMs while the switch is running.
        scoped.emplace(TextureLibassSwitch{SharedFuture<PreferencesStore*>::ready(prefs.get()),
                                           [this] { return build; }, [this] { return nowMs; }});
        // Decisions depend on the stored values, so no test gets the switch before its load has
        // finished.
        runTask((*scoped)->load().wait());
        return **scoped;
    }
    // A launch whose T1 session never ended cleanly.
    TextureLibassSwitch& uncleanLaunch() {
        // The session is marked live and never ended, so the next launch() finds the mark and
        // counts it. Moving the clock on gives later marks a different time.
        TextureLibassSwitch& t1 = launch();
        runTask(t1.setSessionLive(true).wait());
        nowMs += 1000;
        return t1;
    }
    // Passes a capable engine, a default of on, no remote verdict and no stall, so an off answer
    // can only come from what the switch itself remembers or was told.
    FlagDecision decide(const TextureLibassSwitch& t1) const {
        return t1.decide(true, true, RemoteVerdict{}, false);
    }
    // Writes past the running switch, which has already loaded. The value takes effect at the load
    // of the next launch().
    void store(const QString& key, const QString& value) {
        runTask(prefs->setString(key, value));
    }

    // Collects lines over all launches of a test, so a count of 1 means the line was logged once
    // in the whole test so far, not once in the current launch.
    test::AppLogTail log;
    test::TempDir temp;
    int build = 41;
    qint64 nowMs = 1'705'312'800'000;
    // Declared before scoped so that it is destroyed after it: the switch must not outlive the
    // store it points to.
    std::unique_ptr<PreferencesStore> prefs;
    std::optional<ScopedInstance<TextureLibassSwitch>> scoped;
};

TEST_F(TextureLibassSwitchTest, TwoUncleanLaunchesInARowRevertT1) {
    // Nothing was marked before this launch, so the streak is 0 and T1 is on. The mark it leaves
    // is what the second launch counts.
    EXPECT_EQ(decide(uncleanLaunch()), (FlagDecision{true, FlagReason::compiledDefault}));
    EXPECT_EQ(log.lines("[TextureLibass] user unset, start level none, build 41").size(), 1);

    TextureLibassSwitch& second = uncleanLaunch();
    EXPECT_EQ(log.lines("self-heal: last T1 session unconfirmed (1 in a row, false, 0)").size(), 1);
    // One unclean session is logged and counted but does not turn T1 off yet; the second in a row
    // does.
    EXPECT_TRUE(decide(second).on);

    TextureLibassSwitch& third = launch();
    EXPECT_EQ(log.lines("[TextureLibass] self-heal: T1 off, unclean_exit@41 (false, 0)").size(), 1);
    EXPECT_EQ(third.revertReason(), TextureLibassRevertReason::uncleanExit);
    EXPECT_EQ(third.freshRevert(), TextureLibassRevertReason::uncleanExit);
    // The stored name differs from the logged one: the file holds "no_confirm" where the log says
    // unclean_exit. The fourth launch reads it back as uncleanExit.
    EXPECT_EQ(prefs->getString("texture_libass_revert_reason"), "no_confirm");
    const FlagDecision off = decide(third);
    EXPECT_EQ(off, (FlagDecision{false, FlagReason::selfHeal}));
    EXPECT_EQ(third.offNote(off), TextureLibassOffNote::reverted);
    // With T1 reverted the toggle offers on, although the user never turned it off. Choosing it
    // clears the revert.
    EXPECT_EQ(third.toggleTarget(true, true, RemoteVerdict{}), UserChoice::on);

    // A revert already stored is no fresh one.
    TextureLibassSwitch& fourth = launch();
    EXPECT_EQ(fourth.revertReason(), TextureLibassRevertReason::uncleanExit);
    // Fresh means that this launch's own load made the revert, so it is reported once and not
    // again at later starts.
    EXPECT_EQ(fourth.freshRevert(), std::nullopt);

    // A clean end in between breaks the streak.
    build = 50;
    // Build 50 is newer than the revert's 41, so T1 is tried again. The three sessions from here
    // end unclean, clean, unclean, and the last launch therefore counts a streak of 1 where 2
    // would revert.
    uncleanLaunch();
    TextureLibassSwitch& clean = launch();
    runTask(clean.setSessionLive(true).wait());
    runTask(clean.setSessionLive(false).wait());
    uncleanLaunch();
    EXPECT_EQ(launch().revertReason(), std::nullopt);
}

TEST_F(TextureLibassSwitchTest, NewerBuildsRetryARevertAtMostTwice) {
    // A retry needs a running build newer than the stored one and fewer than two retries so far.
    // With 1 retry build 42 tries again and the count becomes 2; with 2 it stays off.
    for (const auto& [retries, storedBuild, runningBuild, on] :
         std::vector<std::tuple<int, int, int, bool>>{
             {0, 41, 42, true}, {1, 41, 42, true}, {2, 41, 42, false}, {0, 41, 41, false},
             // Unnumbered builds never retry.
             {0, -1, -1, false}}) {
        // Opens the store so that the values below can be written. The rows share one file, which
        // is why reason, build and count are all set again for each row.
        launch();
        store("texture_libass_revert_reason", "native_crash");
        runTask(prefs->setInt("texture_libass_revert_build", storedBuild));
        runTask(prefs->setInt("texture_libass_retry_count", retries));
        build = runningBuild;
        TextureLibassSwitch& t1 = launch();
        EXPECT_EQ(decide(t1).on, on) << retries << " " << storedBuild << " " << runningBuild;
        // The load itself counts the retry, before any session starts. A refused retry leaves the
        // count as it was.
        EXPECT_EQ(prefs->getInt("texture_libass_retry_count"), on ? retries + 1 : retries);
        if (!on) {
            EXPECT_EQ(t1.revertReason(), TextureLibassRevertReason::nativeCrash);
        }
    }
}

TEST_F(TextureLibassSwitchTest, AStallKeepsT1OffForTheProcessAndTwoInARowRevertIt) {
    TextureLibassSwitch& first = launch();
    // The choice of on shows that a stall beats the user: the decision below is still off.
    runTask(first.setUserChoice(UserChoice::on));
    std::vector<TextureLibassRevertReason> published;
    first.noteStalled();
    // A second stall in the same process adds nothing. The log line appears once and the next
    // launch reads a streak of 1.
    first.noteStalled();
    const FlagDecision stalled = decide(first);
    EXPECT_EQ(stalled, (FlagDecision{false, FlagReason::selfHeal}));
    EXPECT_EQ(first.offNote(stalled), TextureLibassOffNote::stalled);
    // Turning it on again cannot help before a restart.
    EXPECT_EQ(first.toggleTarget(true, true, RemoteVerdict{}), UserChoice::off);
    EXPECT_EQ(log.lines("the texture controller hung: T1 off for this session (1 in a row)").size(),
              1);

    TextureLibassSwitch& confirmed = launch();
    EXPECT_EQ(prefs->getInt("texture_libass_stall_streak"), 1);
    // The stall itself is not remembered across launches, just the count of it, so T1 gets another
    // chance.
    EXPECT_TRUE(decide(confirmed).on);
    // A confirmed canvas ends the streak, so the stall in the next launch counts as 1 again. The
    // call is not awaited here; launch() drains the event loop and settles the store before
    // reopening the file.
    confirmed.noteCanvasConfirmed();

    launch().noteStalled();
    EXPECT_EQ(prefs->getInt("texture_libass_stall_streak"), 1);

    TextureLibassSwitch& second = launch();
    QObject::connect(&second.events(), &TextureLibassEvents::reverts,
                     [&](TextureLibassRevertReason reason) { published.push_back(reason); });
    // Second stalled launch in a row: the streak goes from 1 to 2, which turns the stall into a
    // stored revert and publishes its reason.
    second.noteStalled();
    EXPECT_EQ(published, std::vector{TextureLibassRevertReason::canvasUnconfirmed});
    EXPECT_EQ(log.lines("self-heal: T1 off, canvas_unconfirmed@41 (the texture controller hung, "
                        "2 launches in a row)")
                  .size(),
              1);
    runTask(second.setSessionLive(false).wait());
    EXPECT_EQ(prefs->getString("texture_libass_revert_reason"), "canvas_unconfirmed");
    EXPECT_EQ(prefs->getInt("texture_libass_revert_build"), 41);

    TextureLibassSwitch& after = launch();
    // The revert uses up the streak. Were it kept, the first stall after a later retry would
    // already count as the third.
    EXPECT_FALSE(prefs->containsKey("texture_libass_stall_streak"));
    EXPECT_EQ(after.revertReason(), TextureLibassRevertReason::canvasUnconfirmed);
    EXPECT_EQ(decide(after), (FlagDecision{false, FlagReason::selfHeal}));
}

TEST_F(TextureLibassSwitchTest, ADegradeValueCountsForItsOwnBuildOnly) {
    struct Case {
        QString stored;
        int running;
        SubtitleDegradeLevel start;
        std::optional<DegradeCause> cause;
        bool on;
    };
    using L = SubtitleDegradeLevel;
    // The stored build must equal the running one; a newer or an older build both ignore the
    // value. Two unnumbered builds, -1 and -1, do match. A tessel value without a cause is read as
    // frameDrops, and tessel is the level here that turns T1 off.
    for (const Case& c : std::vector<Case>{
             {"canvas_075@41", 41, L::canvas075, std::nullopt, true},
             {"canvas_075@41", 42, L::none, std::nullopt, true},
             {"canvas_075@-1", -1, L::canvas075, std::nullopt, true},
             {"tessel:render_budget@41", 41, L::tessel, DegradeCause::renderBudget, false},
             {"tessel@41", 41, L::tessel, DegradeCause::frameDrops, false},
             {"tessel:render_budget@40", 41, L::none, std::nullopt, true},
         }) {
        SCOPED_TRACE(c.stored.toStdString());
        launch();
        store("texture_libass_degrade", c.stored);
        // Set between the two launches, so the value is loaded by the launch below under this
        // row's build.
        build = c.running;
        TextureLibassSwitch& t1 = launch();
        EXPECT_EQ(t1.startLevel(), c.start);
        EXPECT_EQ(t1.degradeCause(), c.cause);
        const FlagDecision decision = decide(t1);
        EXPECT_EQ(decision.on, c.on);
        if (!c.on) {
            // The off note tells slowness apart from a revert, although both decisions carry the
            // reason selfHeal.
            EXPECT_EQ(t1.offNote(decision), TextureLibassOffNote::slow);
        }
        // Another build's value stays in the file.
        EXPECT_EQ(prefs->getString("texture_libass_degrade"), c.stored);
    }
}

TEST_F(TextureLibassSwitchTest, CommittedDegradeLevelsAreStoredAndTheOverlayLevelTurnsT1Off) {
    TextureLibassSwitch& t1 = launch();
    std::vector<TextureLibassRevertReason> published;
    int changes = 0;
    QObject::connect(&t1.events(), &TextureLibassEvents::reverts,
                     [&](TextureLibassRevertReason reason) { published.push_back(reason); });
    QObject::connect(&t1.events(), &TextureLibassEvents::changed, [&] { ++changes; });

    // A canvas level lowers quality but keeps T1 on, so it is stored and logged without a changed
    // event. Its cause reaches the log but not the stored text.
    runTask(t1.noteDegradeCommitted(SubtitleDegradeLevel::canvas075, DegradeCause::frameDrops));
    EXPECT_EQ(prefs->getString("texture_libass_degrade"), "canvas_075@41");
    EXPECT_EQ(log.lines("[TextureLibass] degrade: canvas_075 held (frame_drops)").size(), 1);
    EXPECT_TRUE(decide(t1).on);
    EXPECT_EQ(changes, 0);

    // The tessel level is the step that gives up T1 for this build. It publishes its cause as a
    // revert reason and raises changed once.
    runTask(t1.noteDegradeCommitted(SubtitleDegradeLevel::tessel, DegradeCause::renderBudget));
    EXPECT_EQ(prefs->getString("texture_libass_degrade"), "tessel:render_budget@41");
    EXPECT_EQ(log.lines("degrade: T1 off for this build (render_budget)").size(), 1);
    EXPECT_EQ(published, std::vector{TextureLibassRevertReason::renderBudget});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(decide(t1), (FlagDecision{false, FlagReason::selfHeal}));
    EXPECT_EQ(t1.startLevel(), SubtitleDegradeLevel::tessel);
    // The build is still 41, so the stored level is taken up again by the next launch.
    EXPECT_EQ(launch().startLevel(), SubtitleDegradeLevel::tessel);
}

TEST_F(TextureLibassSwitchTest, TurningT1OnClearsRevertsDegradesAndStalls) {
    uncleanLaunch();
    uncleanLaunch();
    TextureLibassSwitch& reverted = launch();
    // The switch has already loaded, so the values written from here on are known to the file
    // alone. setDegradedToOverlay() below brings the running switch's overlay state in line by
    // hand.
    store("texture_libass_degrade", "tessel:frame_drops@41");
    runTask(prefs->setInt("texture_libass_stall_streak", 1));
    runTask(prefs->setBool("texture_libass_user_off", true));
    reverted.setDegradedToOverlay(true);
    int changes = 0;
    QObject::connect(&reverted.events(), &TextureLibassEvents::changed, [&] { ++changes; });
    ASSERT_FALSE(decide(reverted).on);

    runTask(reverted.setUserChoice(UserChoice::on));
    EXPECT_EQ(decide(reverted), (FlagDecision{true, FlagReason::userOn}));
    EXPECT_EQ(reverted.userOnGeneration(), 1);
    // Clearing all the stored causes and setting the choice is announced as one change, so
    // listeners decide once on the final state.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(reverted.degradedToOverlay());
    EXPECT_EQ(prefs->getString("texture_libass_user"), "on");
    // The degrade and stall keys are removed from the file, while the user_off flag stays and is
    // set to false.
    EXPECT_FALSE(prefs->containsKey("texture_libass_degrade"));
    EXPECT_FALSE(prefs->containsKey("texture_libass_stall_streak"));
    EXPECT_EQ(prefs->getString("texture_libass_revert_reason"), "");
    EXPECT_EQ(prefs->getBool("texture_libass_user_off"), false);
    EXPECT_EQ(log.lines("[TextureLibass] user: on").size(), 1);

    TextureLibassSwitch& next = launch();
    EXPECT_EQ(next.userChoice(), UserChoice::on);
    EXPECT_EQ(next.revertReason(), std::nullopt);
    runTask(next.setUserChoice(UserChoice::off));
    EXPECT_EQ(decide(next).reason, FlagReason::userOff);
    EXPECT_EQ(launch().userChoice(), UserChoice::off);
    // Goes through scoped because the launch() above has replaced the switch that next referred
    // to. Unset is stored by removing the key, not as a third value.
    runTask((*scoped)->setUserChoice(UserChoice::unset));
    EXPECT_FALSE(prefs->containsKey("texture_libass_user"));
}

TEST_F(TextureLibassSwitchTest, AnEndBeforeAnyStartAnswersAFinishedFuture) {
    TextureLibassSwitch& t1 = launch();
    // With no session open there is nothing to end, yet the caller still gets a valid, finished
    // future and can wait on it without a special case. The key stays absent, not 0.
    const SharedFuture<void> ending = t1.setSessionLive(false);
    ASSERT_TRUE(ending.isValid());
    EXPECT_TRUE(ending.isFinished());
    EXPECT_NO_THROW(runTask(ending.wait()));
    EXPECT_FALSE(prefs->containsKey("texture_libass_active_since_ms")) << "nothing was written";
}

TEST_F(TextureLibassSwitchTest, SessionMarksRunInCallOrderAndARepeatWritesNothing) {
    TextureLibassSwitch& t1 = launch();
    const SharedFuture<void> first = t1.setSessionLive(true);
    nowMs += 5;
    // Marking a live session again keeps the first time. The first call read the clock before the
    // 5 ms step, so the stored value is nowMs - 5. Waiting for the repeat alone also proves the
    // order, as first must be finished by then.
    const SharedFuture<void> repeat = t1.setSessionLive(true);
    runTask(repeat.wait());
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(prefs->getInt("texture_libass_active_since_ms"), nowMs - 5);
    EXPECT_EQ(prefs->getInt("texture_libass_active_build"), 41);

    // Off then on again at once: the chain keeps their order.
    nowMs += 1000;
    // The result is dropped on purpose, so the end and the new start are queued back to back. If
    // they ran in the other order, the mark would finish at 0 and not at the new time.
    t1.setSessionLive(false);
    nowMs += 1000;
    runTask(t1.setSessionLive(true).wait());
    EXPECT_EQ(prefs->getInt("texture_libass_active_since_ms"), nowMs);
    runTask(t1.setSessionLive(false).wait());
    // A clean end overwrites the mark with 0 and the build with -1; the keys themselves stay in
    // the file.
    EXPECT_EQ(prefs->getInt("texture_libass_active_since_ms"), 0);
    EXPECT_EQ(prefs->getInt("texture_libass_active_build"), -1);
}

TEST_F(TextureLibassSwitchTest, AStoredValueOfTheWrongTypeIsAFailedRead) {
    launch();
    // The switch expects text under this key, so reading a bool fails the load. The failure is
    // logged and contained: launch() still returns a usable switch.
    runTask(prefs->setBool("texture_libass_user", true));
    TextureLibassSwitch& t1 = launch();
    EXPECT_EQ(log.lines("[TextureLibass] load failed, using defaults: ").size(), 1);
    EXPECT_EQ(t1.userChoice(), UserChoice::unset);
    // One bad value drops the whole load to defaults, so even the build is -1 although the fixture
    // supplies 41.
    EXPECT_EQ(t1.build(), -1);
    EXPECT_TRUE(decide(t1).on);
}

TEST_F(TextureLibassSwitchTest, TheGateDecidesThroughTheProcessSwitch) {
    // The gate's static calls reach the switch through its process-wide instance, which launch()
    // installs.
    launch();
    ScopedInstance<TextureCanvasGate> gate{TextureCanvasGate{}};
    EXPECT_EQ(TextureCanvasGate::decide(true), (FlagDecision{true, FlagReason::compiledDefault}));
    EXPECT_EQ(TextureCanvasGate::decide(false), (FlagDecision{false, FlagReason::unsupported}));
    // The second argument reports a stall from the caller, and it alone is enough to turn T1 off.
    EXPECT_EQ(TextureCanvasGate::decide(true, true).reason, FlagReason::selfHeal);
    EXPECT_EQ(TextureCanvasGate::toggleTarget(true), UserChoice::off);
    // Until this callback is set, the gate decides as if there were no remote verdict. It is asked
    // again on the next decide(), so the block applies at once.
    gate->remoteVerdict = [] { return verdict(RemoteVerdictKind::hardBlock); };
    const FlagDecision blocked = TextureCanvasGate::decide(true);
    EXPECT_EQ(blocked.reason, FlagReason::remoteHard);
    EXPECT_EQ(TextureLibassSwitch::instance().offNote(blocked), TextureLibassOffNote::remote);
}

} // namespace
} // namespace kestro
