/*
 * Checks how one process's flag settings become a short key, and how a bounded list of such keys
 * is kept in the preferences. The pure steps come first: armsKey builds the key, and
 * recordProcessArms merges it into the list as "number|key". The fixture then runs save and load
 * against a store on a temporary file, and a last test uses a store that fails to open.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/process_arms_log.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

struct ArmsKeyCase {
    const char* name;
    FlagArms arms;
    const char* key;
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it must stay in the
// namespace of ArmsKeyCase.
void PrintTo(const ArmsKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ArmsKey : public ::testing::TestWithParam<ArmsKeyCase> {};

TEST_P(ArmsKey, ShortCodesInCatalogueOrder) {
    EXPECT_EQ(armsKey(GetParam().arms), GetParam().key);
}

// The maps name the flags in another order than the keys do, so a key that followed the order of
// insertion would fail. A flag without a code, such as engineOverrides, adds nothing, not even a
// comma.
INSTANTIATE_TEST_SUITE_P(
    Maps, ArmsKey,
    ::testing::Values(
        ArmsKeyCase{"empty", {}, ""},
        ArmsKeyCase{"overrides_have_no_code",
                    {{RemoteFlag::engineOverrides, true},
                     {RemoteFlag::osdPlane, false},
                     {RemoteFlag::videoPlane, true}},
                    "vp1,osd0"},
        ArmsKeyCase{"every_toggle",
                    {{RemoteFlag::headlessThumbs, true},
                     {RemoteFlag::audioFocusGate, false},
                     {RemoteFlag::aoAudiotrack, false},
                     {RemoteFlag::textureVoGpu, true},
                     {RemoteFlag::textureLibass, true},
                     {RemoteFlag::textureOsd, false},
                     {RemoteFlag::osdPlane, true},
                     {RemoteFlag::videoPlaneAttach, true},
                     {RemoteFlag::videoPlane, false}},
                    "vp0,va1,osd1,tosd0,tl1,tg1,ao0,afg0,ht1"}));

TEST(RecordProcessArms, ReplacesThisProcessKeepsEightAndDropsMalformedEntries) {
    const QStringList earlier{"1|vp1", "junk", "2|", "100|afg1", "3|tl0", "|x", "4|", "5|",
                              "6|", "7|"};
    // "junk" and "|x" lack a number before the bar and go, and "100|afg1" gives way to the new
    // entry. Seven remain, and the new one makes eight. An empty key, as in "2|", is valid.
    EXPECT_EQ(recordProcessArms(earlier, "afg0", 100),
              (QStringList{"1|vp1", "2|", "3|tl0", "4|", "5|", "6|", "7|", "100|afg0"}));
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("%1|").arg(i);
    // Nine entries and the new one make ten, so the two oldest, 1 and 2, fall out.
    EXPECT_EQ(recordProcessArms(nine, "ht1", 50),
              (QStringList{"3|", "4|", "5|", "6|", "7|", "8|", "9|", "50|ht1"}));
}

class ProcessArmsLogTest : public ::testing::Test {
protected:
    std::unique_ptr<PreferencesStore> openStore() {
        return runTask(PreferencesStore::open(temp_.filePath(QStringLiteral("prefs.json"))));
    }
    SharedFuture<PreferencesStore*> shared(PreferencesStore& store) {
        return SharedFuture<PreferencesStore*>::ready(&store);
    }

    TempDir temp_;
};

TEST_F(ProcessArmsLogTest, SavesRunInOrderAndReachTheFile) {
    auto store = openStore();
    runTask(store->setStringList(ProcessArmsLog::kPreferenceKey, {"7|vp1"}));
    ScopedInstance<ProcessArmsLog> log{ProcessArmsLog{[&] { return shared(*store); }}};

    // QCoro tasks start when called, so three saves are under way before the first is awaited.
    // Awaiting them in reverse shows that the order of the calls decides the result, and that no
    // save overwrites another's entry.
    QCoro::Task<> first = ProcessArmsLog::save("", 42);
    QCoro::Task<> second = ProcessArmsLog::save("afg1", 42);
    QCoro::Task<> third = ProcessArmsLog::save("afg1,ht1", 43);
    runTask(std::move(third));
    runTask(std::move(second));
    runTask(std::move(first));
    runTask(store->settle());

    const QStringList expected{"7|vp1", "42|afg1", "43|afg1,ht1"};
    EXPECT_EQ(runTask(ProcessArmsLog::load()), expected);
    // A second store opened on the same path reads the file itself, not the first store's memory.
    EXPECT_EQ(openStore()->getStringList(ProcessArmsLog::kPreferenceKey), expected);
}

TEST_F(ProcessArmsLogTest, ErrorsAreDropped) {
    ScopedInstance<ProcessArmsLog> log{ProcessArmsLog{[] {
        SharedFuture<PreferencesStore*>::Promise failed;
        failed.fail(std::make_exception_ptr(KestroError(QStringLiteral("no store"))));
        return failed.future();
    }}};
    EXPECT_NO_THROW(runTask(ProcessArmsLog::save("vp1", 1)));
    EXPECT_EQ(runTask(ProcessArmsLog::load()), QStringList{});
}

} // namespace
} // namespace kestro::test
