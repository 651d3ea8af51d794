/*
 * Exercises the key-value metadata store through its three forms: tasks that are waited on, a
 * watch that reports values through the event loop, and calls that take a DbConnection and join
 * the caller's transaction. Absence is expressed as std::nullopt throughout, both for a key that
 * was not written and for one that was removed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "vault_store_fixture.h"

namespace kestro::test {
namespace {

using AppMetaStoreTest = VaultStoreTest;

TEST_F(AppMetaStoreTest, ReadWriteAndRemove) {
    EXPECT_EQ(runTask(meta.read(AppMetaStore::kScrubV1Done)), std::nullopt);
    runTask(meta.write(AppMetaStore::kVacuumAttempts, "1"));
    // The second write to the same key replaces the value, which is why the table holds one row
    // afterwards and not two.
    runTask(meta.write(AppMetaStore::kVacuumAttempts, "2"));
    EXPECT_EQ(runTask(meta.read(AppMetaStore::kVacuumAttempts)), QStringLiteral("2"));
    EXPECT_EQ(count("app_meta"), 1);

    // The result is the number of rows deleted, so removing a key that was not written gives 0 and
    // is no error.
    EXPECT_EQ(runTask(meta.remove(AppMetaStore::kVacuumPending)), 0);
    EXPECT_EQ(runTask(meta.remove(AppMetaStore::kVacuumAttempts)), 1);
    EXPECT_EQ(runTask(meta.read(AppMetaStore::kVacuumAttempts)), std::nullopt);
}

TEST_F(AppMetaStoreTest, WatchEmitsTheCurrentValueAndEveryChange) {
    std::vector<std::optional<QString>> seen;
    // The store here is a temporary that is gone after this statement, so the watch has to keep
    // working without it. The returned object is held until the test ends.
    auto watch =
        AppMetaStore(*db).watch(AppMetaStore::kCredentialsMigratedAt,
                                [&seen](const std::optional<QString>& v) { seen.push_back(v); });
    ASSERT_TRUE(processEventsUntil([&] { return !seen.empty(); }));
    runTask(meta.read(AppMetaStore::kCredentialsMigratedAt));
    // The pause gives a late emission time to arrive. The number of initial emissions is left
    // open, but each must report the absent key.
    processEventsFor(std::chrono::milliseconds(50));
    for (const auto& v : seen)
        EXPECT_EQ(v, std::nullopt);

    for (const char* value : {"2024-01-15T10:00:00.000000Z", "2024-01-16T10:00:00.000000Z"}) {
        // The size is taken before the write, and waiting for exactly one more entry ties each
        // emission to its own change.
        const size_t before = seen.size();
        runTask(meta.write(AppMetaStore::kCredentialsMigratedAt, value));
        ASSERT_TRUE(processEventsUntil([&] { return seen.size() == before + 1; }));
        EXPECT_EQ(seen.back(), QString::fromLatin1(value));
    }
    const size_t before = seen.size();
    runTask(meta.remove(AppMetaStore::kCredentialsMigratedAt));
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == before + 1; }));
    EXPECT_EQ(seen.back(), std::nullopt);
}

TEST_F(AppMetaStoreTest, SynchronousFormsCommitOrRollBackWithTheCaller) {
    const AppMetaStore& store = meta;
    auto removeBoth = [&store](DbConnection& c) {
        store.write(c, AppMetaStore::kVacuumPending, "1");
        store.write(c, AppMetaStore::kVacuumAttempts, "3");
        // Reads inside the still open transaction, so it must see the uncommitted "3".
        return store.read(c, AppMetaStore::kVacuumAttempts);
    };
    EXPECT_EQ(runTask(db->transaction(std::move(removeBoth))), QStringLiteral("3"));

    auto failing = [&store](DbConnection& c) {
        store.remove(c, AppMetaStore::kVacuumPending);
        store.remove(c, AppMetaStore::kVacuumAttempts);
        // Thrown after both removals, so the values 1 and 3 found below prove that the deletes
        // were undone.
        throw std::runtime_error("vacuum failed");
    };
    EXPECT_THROW(runTask(db->transaction(std::move(failing))), std::runtime_error);
    EXPECT_EQ(runTask(meta.read(AppMetaStore::kVacuumPending)), QStringLiteral("1"));
    EXPECT_EQ(runTask(meta.read(AppMetaStore::kVacuumAttempts)), QStringLiteral("3"));
}

} // namespace
} // namespace kestro::test
