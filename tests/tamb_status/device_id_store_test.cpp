/*
 * Checks when a stored device id is kept and when it is replaced, judged by whether the binding
 * digest saved beside it matches the current machine. The tests prepare a preferences store,
 * resolve the id through a DeviceIdStore and read the stored keys back. A mismatch brings a new id
 * and drops the offline queue, while a missing binding or an unreadable machine id leaves the
 * stored id in place.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tamb_status/tamb_fixture.h"

namespace kestro::test {
namespace {

const QString kIdKey = QString::fromLatin1(DeviceIdStore::kDeviceIdKey);
const QString kBindKey = QString::fromLatin1(DeviceIdStore::kBindingKey);
const QString kQueue = QString::fromLatin1(DeviceIdStore::kOfflineQueueKey);
const QString kOldId = QStringLiteral("11111111-2222-4333-8444-555555555555");

class DeviceIdTest : public ::testing::Test {
protected:
    // Builds a new DeviceIdStore per call, so nothing cached by an earlier call can answer and the
    // id has to come from the preferences.
    QString resolve(DeviceBinding binding) {
        DeviceIdStore store(*prefs.store, std::move(binding));
        return runTask(store.getDeviceId());
    }
    // Passing nullopt leaves the binding key absent, which is a different case from a digest of
    // another machine.
    void seed(std::optional<QString> binding) {
        runTask(prefs.store->setString(kIdKey, kOldId));
        if (binding)
            runTask(prefs.store->setString(kBindKey, *binding));
        runTask(prefs.store->setString(kQueue, QStringLiteral("[]")));
    }
    TambPreferences prefs;
};

TEST_F(DeviceIdTest, AFreshInstallationKeepsOneBoundIdAcrossProcesses) {
    const QString id = resolve(fixedBinding("machine-a"));
    EXPECT_EQ(id.size(), 36);
    // Eight digits, a hyphen, four digits and another hyphen fill indexes 0 to 13, which puts the
    // version digit at 14.
    EXPECT_EQ(id[14], QLatin1Char('4')) << "a version-4 UUID";
    EXPECT_EQ(prefs.store->getString(kBindKey), bindingDigest("machine-a"));
    EXPECT_EQ(bindingDigest("machine-a").size(), 64);
    prefs.reopen();
    EXPECT_EQ(resolve(fixedBinding("machine-a")), id);
}

TEST_F(DeviceIdTest, CopiedToAnotherMachineTheIdIsNewAndTheQueueGone) {
    seed(bindingDigest("machine-b"));
    const QString id = resolve(fixedBinding("machine-a"));
    EXPECT_NE(id, kOldId);
    EXPECT_EQ(prefs.store->getString(kIdKey), id);
    EXPECT_EQ(prefs.store->getString(kBindKey), bindingDigest("machine-a"));
    EXPECT_FALSE(prefs.store->containsKey(kQueue));
}

TEST_F(DeviceIdTest, AStoredIdWithoutBindingGainsOne) {
    seed(std::nullopt);
    EXPECT_EQ(resolve(fixedBinding("machine-a")), kOldId);
    EXPECT_EQ(prefs.store->getString(kBindKey), bindingDigest("machine-a"));
    EXPECT_TRUE(prefs.store->containsKey(kQueue));
}

TEST_F(DeviceIdTest, AnUnreadableIdKeepsTheStoredOne) {
    seed(bindingDigest("machine-b"));
    const DeviceBinding throwing([]() -> std::optional<QString> {
        throw std::runtime_error("no machine id");
    });
    EXPECT_EQ(resolve(throwing), kOldId);
    EXPECT_EQ(resolve(fixedBinding("")), kOldId);
    // The failed reads must not overwrite the binding, or a later readable machine-a would no
    // longer show up as a mismatch.
    EXPECT_EQ(prefs.store->getString(kBindKey), bindingDigest("machine-b"));
}

TEST_F(DeviceIdTest, TwoCallersAtOnceShareOneId) {
    int made = 0;
    // The generator numbers its ids, the first ending in 000000000001, so a second call would
    // produce a visibly different one.
    DeviceIdStore store(*prefs.store, fixedBinding("machine-a"), [&made] {
        ++made;
        return QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-%1").arg(made, 12, 10, QLatin1Char('0'));
    });
    const auto first = startTask(store.getDeviceId());
    // Started before the first outcome is asked for, so the two calls can overlap and have to
    // share one generated id.
    const auto second = startTask(store.getDeviceId());
    EXPECT_EQ(outcomeOf(first), outcomeOf(second));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(runTask(store.getDeviceId()), outcomeOf(first)) << "the cache answers after";
}

} // namespace
} // namespace kestro::test
