// The texture vo=gpu fall-back, which this build never builds: its breadcrumb over a real
// preferences file, its gate, and how it concludes the outcomes of the switch steps it is given.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/subtitle/texture_vo_fallback.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Each case stores a value under the key, loads the log as build 41, then checks what was read,
// whether the key survived and what the gate decides. The string "41" is an unfinished attempt of
// this build, so it stays and yields selfHeal. "40" belongs to another build, so loading drops it
// and the default holds. The integer 41 has the wrong type: it counts as no attempt, but the key
// is left in place.
TEST(TextureVoAttemptLogTest, OnlyAnUnfinishedAttemptOfThisBuildSwitchesTheFallBackOff) {
    test::AppLogTail log;
    test::TempDir temp;
    const std::unique_ptr<PreferencesStore> prefs =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    const auto store = SharedFuture<PreferencesStore*>::ready(prefs.get());
    struct Case {
        std::optional<PreferenceValue> stored;
        bool recorded;
        bool keyStays;
        FlagDecision decision;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, false, false, {true, FlagReason::compiledDefault}},
             {QString("41"), true, true, {false, FlagReason::selfHeal}},
             {QString("40"), false, false, {true, FlagReason::compiledDefault}},
             {qint64(41), false, true, {true, FlagReason::compiledDefault}}}) {
        if (c.stored && std::holds_alternative<QString>(*c.stored))
            runTask(prefs->setString(TextureVoAttemptLog::kKey, std::get<QString>(*c.stored)));
        else if (c.stored)
            runTask(prefs->setInt(TextureVoAttemptLog::kKey, std::get<qint64>(*c.stored)));
        const TextureVoAttemptLog attempts = runTask(TextureVoAttemptLog::load(store, 41));
        EXPECT_EQ(attempts.unfinishedAttemptRecorded(), c.recorded);
        EXPECT_EQ(prefs->containsKey(TextureVoAttemptLog::kKey), c.keyStays);
        EXPECT_EQ(decideTextureVoGpu(attempts.unfinishedAttemptRecorded(), RemoteVerdict{}),
                  c.decision);
        // Cases 2 and 4 leave the key behind, so it is removed here to start each case from an
        // empty store.
        runTask(prefs->remove(TextureVoAttemptLog::kKey));
    }
    // Four loads give one line, from the integer case; an absent key or another build's value is
    // not reported as unavailable.
    EXPECT_EQ(log.lines("[TextureVo] switch breadcrumb unavailable: ").size(), 1);
    // With no unfinished attempt, a remote soft block still decides the reason, so the gate has a
    // second input beside the breadcrumb.
    EXPECT_EQ(decideTextureVoGpu(false, RemoteVerdict{RemoteVerdictKind::softBlock, "r1"}).reason,
              FlagReason::remoteBlock);
}

// The callbacks write into the fixture's own members and capture `this`, so a fall-back from
// make() must not outlive the test body. `clock` has to be declared before `timers`, which is
// built from it.
class TextureVoFallbackTest : public ::testing::Test {
protected:
    // A fall-back whose picture watch always asks for a switch, ending with `outcome`.
    std::unique_ptr<TextureVoFallback> make() {
        // `outcome` is read when the switch step runs, not when the fall-back is made, so a test
        // can change it between two openings of the same object.
        return std::make_unique<TextureVoFallback>(
            TextureVoFallback::Steps{
                .recheckGate = [this] { ++rechecks; },
                .recoveryChanged = [this](bool active) { recovery.push_back(active); },
                .noPicture = [this] { ++noPicture; },
                .switchAttempt = [this](QString file, bool force,
                                        QString* lastError) -> QCoro::Task<TextureVoSwitch> {
                    // The force flag is folded into the recorded text, so one list comparison
                    // checks the file, the flag and the order of attempts.
                    attempts.push_back(file + (force ? QStringLiteral(" forced") : QString()));
                    *lastError = QStringLiteral("vo init failed");
                    co_return outcome;
                },
                .watchPicture = [](QString) -> QCoro::Task<bool> { co_return true; }},
            timers.starter());
    }
    // The picture check waits on a scripted timer, so time is moved by exactly kCheckDelay after
    // the file opens. The switch is a coroutine, hence the event loop runs until the fall-back is
    // no longer busy.
    void openAndCheck(TextureVoFallback& fallback, const QString& file) {
        fallback.beforeOpen();
        fallback.fileOpened(file);
        timers.advance(TextureVoFallback::kCheckDelay);
        test::processEventsUntil([&] { return !fallback.busy(); });
    }

    test::AppLogTail log;
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    TextureVoSwitch outcome = TextureVoSwitch::confirmed;
    int rechecks = 0;
    int noPicture = 0;
    // Keeps every call in order, so a repeated or missing notification shows up as well as a wrong
    // final value.
    std::vector<bool> recovery;
    QStringList attempts;
};

TEST_F(TextureVoFallbackTest, EachOutcomeConcludesItsOwnWay) {
    struct Case {
        TextureVoSwitch outcome;
        std::optional<QString> applied;
        std::vector<bool> recovery;
        int noPicture;
        QString line; // "" : none
    };
    // Only a confirmed switch records the file as applied and turns recovery on. The skipped and
    // unanswered outcomes report the missing picture once, while notAttempted and
    // failedRecoverable conclude without a callback or a log line.
    for (const Case& c : std::vector<Case>{
             {TextureVoSwitch::notAttempted, std::nullopt, {}, 0, ""},
             {TextureVoSwitch::confirmed, "a.mkv", {true}, 0, "vo=gpu recovery active"},
             {TextureVoSwitch::skippedUndecodable, std::nullopt, {}, 1,
              "no decoder opens the video (mpv's verdict): vo=gpu switch not started"},
             {TextureVoSwitch::unanswered, std::nullopt, {}, 1,
              "mpv stopped answering during the vo=gpu switch"},
             {TextureVoSwitch::failedRecoverable, std::nullopt, {}, 0, ""},
         }) {
        outcome = c.outcome;
        // The recorders and the log belong to the fixture and outlive each fall-back, so they are
        // reset per case.
        recovery.clear();
        noPicture = 0;
        log.skip();
        const std::unique_ptr<TextureVoFallback> fallback = make();
        openAndCheck(*fallback, QStringLiteral("a.mkv"));
        EXPECT_EQ(fallback->appliedFor(), c.applied) << int(c.outcome);
        EXPECT_EQ(recovery, c.recovery) << int(c.outcome);
        EXPECT_EQ(noPicture, c.noPicture) << int(c.outcome);
        if (!c.line.isEmpty()) {
            EXPECT_EQ(log.lines("[TextureVo] " + c.line).size(), 1) << c.line.toStdString();
        } else {
            // Searches for the bare tag, so any line from the fall-back fails the silent cases.
            EXPECT_TRUE(log.lines("[TextureVo]").isEmpty()) << int(c.outcome);
        }
    }
}

TEST_F(TextureVoFallbackTest, AReopenedFileIsSwitchedAgainAndDisposeEndsEverything) {
    const std::unique_ptr<TextureVoFallback> fallback = make();
    openAndCheck(*fallback, QStringLiteral("a.mkv"));
    ASSERT_TRUE(fallback->recoveryActive());
    // The file opens again without a new open call (the background judging): re-applied.
    fallback->fileOpened(QStringLiteral("a.mkv"));
    test::processEventsUntil([&] { return !fallback->busy(); });
    // The first switch, after the picture check, is forced; the re-applied one is not. It also ran
    // without the timers being advanced, so re-applying does not wait for kCheckDelay.
    EXPECT_EQ(attempts, (QStringList{"a.mkv forced", "a.mkv"}));
    EXPECT_EQ(log.lines("vo=gpu recovery re-applied").size(), 1);

    // A stopped switch releases the applied file, and the recovery with it.
    outcome = TextureVoSwitch::stoppedUndecodable;
    fallback->fileOpened(QStringLiteral("a.mkv"));
    test::processEventsUntil([&] { return !fallback->busy(); });
    EXPECT_EQ(fallback->appliedFor(), std::nullopt);
    // The re-applied switch added no second `true`: recovery is announced when it changes, here
    // once on and once off.
    EXPECT_EQ(recovery, (std::vector<bool>{true, false}));

    // After dispose nothing is checked or concluded.
    outcome = TextureVoSwitch::confirmed;
    fallback->dispose();
    fallback->fileOpened(QStringLiteral("b.mkv"));
    timers.advance(TextureVoFallback::kCheckDelay);
    // Two confirmed switches and the stopped one make three; b.mkv adds none even though the check
    // delay has passed.
    EXPECT_EQ(attempts.size(), 3);
    EXPECT_GE(rechecks, 4);
}

} // namespace
} // namespace kestro
