/*
 * Drives the runtime that keeps one decision per flag, through a fixture whose two hooks copy what
 * they hear into vectors. A test records decisions and then compares up to four outlets of the
 * same call: the stored decision, the log lines, the decision hook and the arms hook. The later
 * tests cover a start without a client and the noting of engine overrides.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "domain/remote_flags/remote_flags_runtime.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

const FlagDecision kDefaultOn{true, FlagReason::compiledDefault, std::nullopt};
const FlagDecision kUserOn{true, FlagReason::userOn, std::nullopt};
const FlagDecision kSelfHeal{false, FlagReason::selfHeal, std::nullopt};

class RemoteFlagsRuntimeTest : public ::testing::Test {
protected:
    struct Reported {
        QString flag;
        FlagDecision decision;
        int rev;
    };

    void SetUp() override {
        // Both hooks capture this and write into the fixture's vectors, so a test that wants other
        // behaviour replaces them with its own set call. The flag arrives by reference; its name
        // is what gets stored for comparison.
        runtime().setOnDecision([this](const RemoteFlag& flag, const FlagDecision& d, int rev) {
            reported_.push_back({flag.name(), d, rev});
        });
        runtime().setOnArmsChanged([this](const FlagArms& arms) { armsSeen_.push_back(arms); });
    }

    RemoteFlagsRuntime& runtime() { return *fresh_; }

    AppLogTail log_;
    std::vector<Reported> reported_;
    std::vector<FlagArms> armsSeen_;
    // Members are destroyed in reverse order, so the runtime declared last goes first, while the
    // vectors its hooks write into still exist.
    ScopedInstance<RemoteFlagsRuntime> fresh_{RemoteFlagsRuntime{}};
};

TEST_F(RemoteFlagsRuntimeTest, RecordLogsAndReportsOnlyChanges) {
    // The first record counts as a change because nothing was stored before. The second is equal
    // in every part, so five records give four lines and four reports.
    runtime().record(RemoteFlag::textureLibass, kDefaultOn);
    runtime().record(RemoteFlag::textureLibass, kDefaultOn);
    runtime().record(RemoteFlag::textureLibass, kUserOn); // same on value, new reason
    runtime().record(RemoteFlag::audioFocusGate, kDefaultOn);
    runtime().record(RemoteFlag::textureLibass, kSelfHeal);

    const QStringList expectedLines{"texture_libass: FlagDecision(on, default) (rev 0)",
                                    "texture_libass: FlagDecision(on, user_on) (rev 0)",
                                    "audio_focus_gate: FlagDecision(on, default) (rev 0)",
                                    "texture_libass: FlagDecision(off, self_heal) (rev 0)"};
    const QStringList lines = log_.lines("[INFO] [RemoteFlags]");
    // Stops the test on a size mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(lines.size(), expectedLines.size()) << lines.join('\n').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(expectedLines[i])) << lines[i].toStdString();
    ASSERT_EQ(reported_.size(), 4u);
    EXPECT_EQ(reported_[1].flag, "texture_libass");
    EXPECT_EQ(reported_[1].decision, kUserOn);
    EXPECT_EQ(reported_[1].rev, 0);

    // The arms hook hears a first decision and a change of the on value only.
    const std::vector<FlagArms> expectedArms{
        {{RemoteFlag::textureLibass, true}},
        {{RemoteFlag::textureLibass, true}, {RemoteFlag::audioFocusGate, true}},
        {{RemoteFlag::textureLibass, false}, {RemoteFlag::audioFocusGate, true}}};
    // Three of the five records get here. The change to kUserOn altered the reason but not the on
    // value, so it is absent, and each call carries the whole map, not just the flag that moved.
    EXPECT_EQ(armsSeen_, expectedArms);
    EXPECT_EQ(runtime().decisionOf(RemoteFlag::textureLibass), kSelfHeal);
    EXPECT_EQ(runtime().decisionOf(RemoteFlag::videoPlane), std::nullopt);
}

TEST_F(RemoteFlagsRuntimeTest, EngineOverridesAreNeverRecorded) {
    // This flag is dropped before any outlet: it is neither stored, nor part of the arms, nor
    // reported, nor logged.
    runtime().record(RemoteFlag::engineOverrides, kDefaultOn);
    EXPECT_EQ(runtime().decisionOf(RemoteFlag::engineOverrides), std::nullopt);
    EXPECT_TRUE(runtime().arms().empty());
    EXPECT_TRUE(reported_.empty());
    EXPECT_TRUE(log_.lines("engine_overrides").isEmpty());
}

TEST_F(RemoteFlagsRuntimeTest, FailingHooksAreLoggedAndTheDecisionStays) {
    runtime().setOnDecision([](const RemoteFlag&, const FlagDecision&, int) {
        throw std::runtime_error("analytics down");
    });
    runtime().setOnArmsChanged([](const FlagArms&) { throw std::runtime_error("disk full"); });
    // One record call has to yield both warnings, so a throw in one hook must not keep the other
    // from running, nor undo the stored decision.
    runtime().record(RemoteFlag::headlessThumbs, kDefaultOn);

    EXPECT_EQ(runtime().decisionOf(RemoteFlag::headlessThumbs), kDefaultOn);
    EXPECT_EQ(log_.lines("[WARN]").filter("reporting headless_thumbs failed: analytics down").size(), 1);
    EXPECT_EQ(log_.lines("[WARN]").filter("saving the arms failed: disk full").size(), 1);
}

TEST_F(RemoteFlagsRuntimeTest, WithoutAClientEverythingAnswersAtOnce) {
    std::vector<int> heard;
    const auto listening = runtime().listenRevision([&](int r) { heard.push_back(r); });
    EXPECT_FALSE(runtime().settled());
    EXPECT_EQ(runtime().revision(), 0);

    const SharedFuture<void> first = runtime().begin();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(runtime().begin().isFinished());
    EXPECT_TRUE(runtime().settled());
    // The listener hears the revision go from 0 to 1 with the first begin() and nothing from the
    // second.
    EXPECT_EQ(heard, std::vector<int>{1}); // the second begin does not run the start again
    EXPECT_EQ(log_.lines("[RemoteFlags] no flags file on this platform").size(), 1);

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    // No test code advances the scripted clock, so ready() has to answer true by itself and not
    // because a timeout passed.
    EXPECT_TRUE(runTask(runtime().ready(timers.starter())));
    runTask(runtime().check(true));
    runTask(runtime().check());
    // This number is separate from revision(): the start moved that one to 1, while rev() stays 0.
    EXPECT_EQ(runtime().rev(), 0);
    EXPECT_EQ(runtime().verdictFor(RemoteFlag::audioFocusGate), RemoteVerdict{});
    EXPECT_TRUE(runtime().engineOverridesFor(EngineVoKind::gpu).isEmpty());
}

TEST_F(RemoteFlagsRuntimeTest, NotedOverridesKeepTheStripOnlyForARemoteDecision) {
    EngineOverrides applied;
    applied.options = {{"hwdec", "no"}};
    applied.simplifySubtitleEffects = true;
    applied.ruleId = QStringLiteral("s1");
    applied.rules = {"h1", "s1"};
    applied.stripRules = {"s1"};

    runtime().noteOverrides(applied, kUserOn, {"hwdec"});
    // kUserOn is not a remote reason, so the note loses its strip part and no decision on the
    // effects is kept. The refused keys are stored either way.
    EXPECT_EQ(runtime().notedOverrides(), applied.withoutStrip());
    EXPECT_EQ(runtime().notedAssEffects(), std::nullopt);
    EXPECT_EQ(runtime().refusedKeys(), QStringList{"hwdec"});

    const FlagDecision remote{false, FlagReason::remoteBlock, QStringLiteral("s1")};
    // The third argument is left out here, and that replaces the earlier refused keys with an
    // empty list.
    runtime().noteOverrides(applied, remote);
    EXPECT_EQ(runtime().notedOverrides(), applied);
    EXPECT_EQ(runtime().notedAssEffects(), remote);
    EXPECT_TRUE(runtime().refusedKeys().isEmpty());

    // Without a decision the note is treated like a local one: the strip goes, although the
    // previous call had kept it.
    runtime().noteOverrides(applied);
    EXPECT_FALSE(runtime().notedOverrides().simplifySubtitleEffects);
}

} // namespace
} // namespace kestro::test
