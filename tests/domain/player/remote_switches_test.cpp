#include <gtest/gtest.h>

#include "core/preferences/preferences_store.h"
#include "domain/audio_session/audio_focus_gate.h"
#include "domain/diagnostics/process_arms_log.h"
#include "domain/player/remote_switches.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

class RemoteSwitchesTest : public ::testing::Test {
protected:
    // Saves still writing would outlive the store.
    void TearDown() override {
        runTask(arms_->saves->lock());
        runTask(store_->settle());
    }

    QStringList storedArms() const {
        return store_->getStringList(ProcessArmsLog::kPreferenceKey).value_or(QStringList{});
    }
    // The arms saves run after install returns; wait until the log holds `expected`.
    bool armsBecome(const QStringList& expected) {
        return processEventsUntil([&] { return storedArms() == expected; }, 5s);
    }

    TempDir temp_;
    // 2024-01-15T10:00:00.123456Z: the start time is taken in whole milliseconds.
    ScriptedClock clock_{ScriptedClock::kDefaultWallMicros + 123'456};
    std::unique_ptr<PreferencesStore> store_ =
        runTask(PreferencesStore::open(temp_.filePath(QStringLiteral("prefs.json"))));
    ScopedInstance<RemoteFlagsRuntime> runtime_{RemoteFlagsRuntime{}};
    ScopedInstance<RemoteSwitches> switches_{RemoteSwitches{}};
    ScopedInstance<ProcessArmsLog> arms_{ProcessArmsLog{
        [this] { return SharedFuture<PreferencesStore*>::ready(store_.get()); }}};
};

TEST_F(RemoteSwitchesTest, InstallRecordsThisProcessAndTheArmsAsTheyChange) {
    runTask(store_->setStringList(ProcessArmsLog::kPreferenceKey, {"1000|vp0"}));
    runTask(RemoteSwitches::install());
    EXPECT_TRUE(runtime_->settled());
    EXPECT_EQ(switches_->runtime, &RemoteFlagsRuntime::instance());
    EXPECT_EQ(switches_->startMs, 1'705'312'800'123);
    EXPECT_TRUE(armsBecome({"1000|vp0", "1705312800123|"})) << storedArms().join(' ').toStdString();

    // A gate decides: the log follows the on value under this process's start time.
    AudioFocusGateSwitch::decide();
    EXPECT_TRUE(armsBecome({"1000|vp0", "1705312800123|afg1"}))
        << storedArms().join(' ').toStdString();
    RemoteFlagsRuntime::instance().record(
        RemoteFlag::textureLibass, FlagDecision{false, FlagReason::selfHeal, std::nullopt});
    EXPECT_TRUE(armsBecome({"1000|vp0", "1705312800123|tl0,afg1"}))
        << storedArms().join(' ').toStdString();

    // Both checks end at once without a flags client.
    runTask(RemoteSwitches::checkAfterFirstFrame());
    RemoteSwitches::onResume();
}

TEST_F(RemoteSwitchesTest, ChecksBeforeInstallGoToTheRuntimeWithoutInstallingIt) {
    RemoteSwitches::onResume();
    runTask(RemoteSwitches::checkAfterFirstFrame());
    EXPECT_EQ(switches_->runtime, nullptr);
    EXPECT_FALSE(runtime_->settled());

    // Nothing is hooked up yet: a decision leaves no arms entry behind.
    AudioFocusGateSwitch::decide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(storedArms().isEmpty());
}

} // namespace
} // namespace kestro::test
