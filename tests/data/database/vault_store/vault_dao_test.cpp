/*
 * Checks the vault's key registry and its sealed secrets against a real database. A key moves from
 * current to retiring when another of its class takes over, then to reclaiming once no secret
 * refers to it, and only then can it be deleted. Secrets name their key by kid, so the two tables
 * guard each other: references block marking and deletion, and the key's state decides whether a
 * secret may be resealed onto it. Most tests drive the DAO through runTask and then compare states
 * and rows; setState jumps straight to a state where needed.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <stdexcept>

#include "vault_store_fixture.h"

namespace kestro::test {
namespace {

using VaultKeyLifeCycleTest = VaultStoreTest;
using VaultSecretStoreTest = VaultStoreTest;

using States = std::map<QString, QString>;

// ---- key registry

TEST_F(VaultKeyLifeCycleTest, InstallingRetiresOnlyTheCurrentKeysOfItsClass) {
    runTask(vault.installCurrentKey(newKey("p1", "portable", 0), at(0)));
    runTask(vault.installCurrentKey(newKey("d1", "device", 1), at(1)));
    // Whatever the companion says about state and retirement, the new key is current.
    auto second = newKey("p2", "portable", 2).copyWith(QStringLiteral("retiring"), at(-5));
    runTask(vault.installCurrentKey(second, at(60)));

    // The third install retires p1 because it shares the portable class, stamping it with the time
    // passed to the call, 60, and not with the new key's own creation time, 2. d1 is of another
    // class and stays current.
    EXPECT_EQ(states(), (States{{"p1", "retiring"}, {"d1", "current"}, {"p2", "current"}}));
    EXPECT_EQ(key("p1")->retiredAt, stored(at(60)));
    EXPECT_EQ(key("p2")->retiredAt, std::nullopt);
    EXPECT_EQ(key("d1")->retiredAt, std::nullopt);
    // Sorting by kid would put d1 first, so this order pins the listing to the order in which the
    // keys were made.
    QStringList order;
    for (const auto& k : runTask(vault.allKeys()))
        order.append(k.kid);
    EXPECT_EQ(order, QStringList({"p1", "d1", "p2"}));
}

TEST_F(VaultKeyLifeCycleTest, ADuplicateKidIsATypedFailureAndRollsBackTheRetireStep) {
    runTask(vault.installCurrentKey(newKey("p1", "portable"), at(0)));
    runTask(vault.installCurrentKey(newKey("p2", "portable", 1), at(1)));
    try {
        // p2 is current at this point. If its retirement outlived the failed insert, the portable
        // class would be left with no current key.
        runTask(vault.installCurrentKey(newKey("p1", "portable", 2), at(2)));
        // ADD_FAILURE does not end the test, so the state checks below still run when the expected
        // exception is missing.
        ADD_FAILURE() << "the duplicate was installed";
    } catch (const DuplicateVaultKeyError& e) {
        EXPECT_EQ(e.kid(), QStringLiteral("p1"));
    }
    EXPECT_EQ(states(), (States{{"p1", "retiring"}, {"p2", "current"}}));
    EXPECT_EQ(key("p2")->retiredAt, std::nullopt);
}

TEST_F(VaultKeyLifeCycleTest, PromotingSwapsTheCurrentKeyOfTheClass) {
    runTask(vault.installCurrentKey(newKey("p1", "portable"), at(0)));
    runTask(vault.installCurrentKey(newKey("p2", "portable", 1), at(10)));
    runTask(vault.installCurrentKey(newKey("d1", "device", 2), at(20)));

    // p1 was retired at 10 and gets its retirement time cleared; p2 takes its place as retiring,
    // stamped 30. The device key is in another class and is not touched.
    runTask(vault.promoteToCurrent("portable", "p1", at(30)));
    EXPECT_EQ(states(), (States{{"p1", "current"}, {"p2", "retiring"}, {"d1", "current"}}));
    EXPECT_EQ(key("p1")->retiredAt, std::nullopt);
    EXPECT_EQ(key("p2")->retiredAt, stored(at(30)));

    // Promoting the current key keeps it current and retires nothing.
    runTask(vault.promoteToCurrent("portable", "p1", at(40)));
    EXPECT_EQ(states(), (States{{"p1", "current"}, {"p2", "retiring"}, {"d1", "current"}}));
    // Still 30 and not 40: a key that is already retiring is not stamped again.
    EXPECT_EQ(key("p2")->retiredAt, stored(at(30)));
}

TEST_F(VaultKeyLifeCycleTest, AKeyThatIsGoneOrReclaimingCannotBePromoted) {
    runTask(vault.installCurrentKey(newKey("p1", "portable"), at(0)));
    runTask(vault.installCurrentKey(newKey("p2", "portable", 1), at(10)));
    setState("p1", "reclaiming");
    // Both rounds share the same rows, so the second also relies on the first refusal having
    // changed nothing. p2 must stay current, since retiring it without a successor would leave the
    // class without a current key.
    for (const char* kid : {"p1", "missing"}) {
        SCOPED_TRACE(kid);
        try {
            runTask(vault.promoteToCurrent("portable", kid, at(20)));
            ADD_FAILURE() << "promoted";
        } catch (const VaultKeyStateError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("a key that is gone or being reclaimed cannot be promoted"));
        }
        EXPECT_EQ(states(), (States{{"p1", "reclaiming"}, {"p2", "current"}}));
        EXPECT_EQ(key("p2")->retiredAt, std::nullopt);
    }
}

TEST_F(VaultKeyLifeCycleTest, WritableMeansCurrentOrRetiring) {
    runTask(vault.installCurrentKey(newKey("k", "portable"), at(0)));
    for (const auto& [state, writable] : std::vector<std::pair<const char*, bool>>{
             {"current", true}, {"retiring", true}, {"reclaiming", false}}) {
        setState("k", state);
        EXPECT_EQ(runTask(vault.isKeyWritable("k")), writable) << state;
    }
    // An unknown kid answers false instead of throwing.
    EXPECT_FALSE(runTask(vault.isKeyWritable("missing")));
}

// The reclaim guards: each test sits in the statement that makes the change.
TEST_F(VaultKeyLifeCycleTest, ReclaimGuardsByStateAndReference) {
    struct Case {
        const char* state;
        bool referenced;
        bool marked;
        const char* stateAfterMark;
        bool deleted; // deleteReclaimingKey on the row in its original state
    };
    // Marking needs a key that is not current and has no secrets; deleting needs one that is
    // already reclaiming and has no secrets. Marking a key that is already reclaiming may
    // therefore succeed again, while a single reference turns either step down.
    const Case cases[] = {
        {"current", false, false, "current", false},
        {"current", true, false, "current", false},
        {"retiring", false, true, "reclaiming", false},
        {"retiring", true, false, "retiring", false},
        {"reclaiming", false, true, "reclaiming", true},
        {"reclaiming", true, false, "reclaiming", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << (c.referenced ? ", referenced" : ""));
        // The cases share one database, so keys and the owner's secrets are cleared first.
        // Otherwise a secret left by a referenced case would block the next one.
        runTask(vault.replaceAllKeys({}));
        runTask(vault.deleteSecretsOf("source", "owner"));
        runTask(vault.installCurrentKey(newKey("k", "portable"), at(0)));
        setState("k", c.state);
        if (c.referenced)
            runTask(vault.upsertSecret(secret("owner", "k")));

        // The delete is tried before the mark, because marking could move a retiring key to
        // reclaiming and so change what the delete sees. A refused delete leaves the row in place
        // for the mark.
        EXPECT_EQ(runTask(vault.deleteReclaimingKey("k")), c.deleted);
        if (c.deleted) {
            EXPECT_FALSE(key("k"));
            continue;
        }
        EXPECT_EQ(runTask(vault.markReclaimingIfUnreferenced("k")), c.marked);
        EXPECT_EQ(key("k")->state, QString::fromLatin1(c.stateAfterMark));
    }
    EXPECT_FALSE(runTask(vault.markReclaimingIfUnreferenced("missing")));
    EXPECT_FALSE(runTask(vault.deleteReclaimingKey("missing")));
}

TEST_F(VaultKeyLifeCycleTest, ASecretWrittenAfterTheCountStopsTheReclaim) {
    runTask(vault.installCurrentKey(newKey("old", "portable"), at(0)));
    runTask(vault.installCurrentKey(newKey("new", "portable", 1), at(1)));
    // The new key has just retired the old one and no secret exists yet, so a caller that trusted
    // this count would go on to reclaim "old".
    EXPECT_TRUE(runTask(vault.secretCountsByKid()).empty());
    // Another writer seals under the retiring key between the vault's count and its mark.
    runTask(vault.upsertSecret(secret("owner", "old")));
    EXPECT_FALSE(runTask(vault.markReclaimingIfUnreferenced("old")));
    EXPECT_EQ(key("old")->state, QStringLiteral("retiring"));

    runTask(vault.deleteSecretsOf("source", "owner"));
    // With the secret gone the same call succeeds, which shows that the reference alone held it
    // back.
    EXPECT_TRUE(runTask(vault.markReclaimingIfUnreferenced("old")));
    // And again between the mark and the delete.
    runTask(vault.upsertSecret(secret("owner", "old")));
    EXPECT_FALSE(runTask(vault.deleteReclaimingKey("old")));
    EXPECT_EQ(key("old")->state, QStringLiteral("reclaiming"));
    EXPECT_EQ(count("credential_secrets"), 1);
}

TEST_F(VaultKeyLifeCycleTest, ReplaceAllKeysCopiesRecordsAsTheyAre) {
    runTask(vault.installCurrentKey(newKey("p1", "portable"), at(0)));
    runTask(vault.installCurrentKey(newKey("p2", "portable", 1), at(10)));
    const auto live = runTask(vault.allKeys());
    ASSERT_EQ(live.size(), 2u);
    // p2 has to carry no retirement time here, or the NULL check on the copy would have nothing to
    // find.
    ASSERT_EQ(live[1].retiredAt, std::nullopt);

    auto copy = AppDatabase::openFile(temp.filePath("copy.db"));
    VaultDao copyVault(*copy);
    // A key that exists only in the copy shows that the old rows are removed and not merged with
    // the new ones.
    runTask(copyVault.installCurrentKey(newKey("stale", "device"), at(0)));
    runTask(copyVault.replaceAllKeys(live));
    EXPECT_EQ(runTask(copyVault.allKeys()), live);
    // Looks at the column itself: only p2 may hold NULL, as p1 was retired at 10.
    auto nullRetired = [](DbConnection& c) {
        return c.select("SELECT kid FROM vault_keys WHERE retired_at IS NULL").size();
    };
    EXPECT_EQ(runTask(copy->run(std::move(nullRetired))), 1u);

    // One transaction: a failing insert leaves the old rows.
    std::vector<VaultKeyRow> twice{live[0], live[0]};
    EXPECT_THROW(runTask(copyVault.replaceAllKeys(twice)), SqliteError);
    EXPECT_EQ(runTask(copyVault.allKeys()), live);

    EXPECT_EQ(runTask(copyVault.deleteAllKeys()), 2);
    EXPECT_TRUE(runTask(copyVault.allKeys()).empty());
    EXPECT_EQ(runTask(copyVault.deleteAllKeys()), 0);
}

TEST_F(VaultKeyLifeCycleTest, SynchronousFormsJoinTheCallersTransaction) {
    runTask(vault.installCurrentKey(newKey("p1", "portable"), at(0)));
    const VaultDao& dao = vault;
    const AppMetaStore& store = meta;
    // A duplicate inside a larger transaction rolls back only its own savepoint.
    auto body = [&dao, &store](DbConnection& c) {
        dao.upsertSecret(c, secret("owner", "p1"));
        try {
            // The retire step inside this call hits p1 itself before the insert fails, and p1 must
            // still be current at the end. The secret written before the call and the value
            // written in the handler both survive, because the exception is caught inside the
            // outer transaction.
            dao.installCurrentKey(c, newKey("p1", "portable", 5), at(5));
        } catch (const DuplicateVaultKeyError&) {
            store.write(c, AppMetaStore::kVacuumPending, "1");
        }
    };
    runTask(db->transaction(std::move(body)));
    EXPECT_EQ(states(), (States{{"p1", "current"}}));
    EXPECT_EQ(count("credential_secrets"), 1);
    EXPECT_EQ(runTask(meta.read(AppMetaStore::kVacuumPending)), QStringLiteral("1"));

    // A failure after the key change undoes it with everything else.
    auto failing = [&dao](DbConnection& c) {
        dao.installCurrentKey(c, newKey("p2", "portable", 6), at(6));
        dao.deleteSecretsOf(c, "source", "owner");
        // This one is not caught within the transaction, so it takes back the new key, the
        // retirement of p1 and the deletion of the secret together.
        throw std::runtime_error("caller failed");
    };
    EXPECT_THROW(runTask(db->transaction(std::move(failing))), std::runtime_error);
    EXPECT_EQ(states(), (States{{"p1", "current"}}));
    EXPECT_EQ(count("credential_secrets"), 1);
}

// ---- sealed secrets

TEST_F(VaultSecretStoreTest, UpsertInsertsThenReplacesEveryValue) {
    runTask(vault.upsertSecret(secret("s1", "k1", QByteArray(12, 'a'))));
    // Scope, owner and field match the first secret, so this addresses the same row. Every other
    // value differs, and a column missed by the update would show in the comparison.
    auto changed = CredentialSecretsCompanion::insert("source", "s1", "password", 2, "k2",
                                                      QByteArray(12, 'b'), "other", at(9));
    runTask(vault.upsertSecret(changed));
    const auto rows = runTask(vault.secretsOf("source", {"s1"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (CredentialSecretRow{"source", "s1", "password", 2, "k2",
                                            QByteArray(12, 'b'), "other", stored(at(9))}));
}

TEST_F(VaultSecretStoreTest, SecretsOfQueriesAtMost500OwnersAtATime) {
    // Secrets for owners 0, 499, 500, 1000 and one of another scope.
    for (int owner : {0, 499, 500, 1000})
        runTask(vault.upsertSecret(secret(QString::number(owner), "k")));
    // It has the same owner id as one above but another scope, so a query that ignored the scope
    // would return it as well.
    runTask(
        vault.upsertSecret(secret("0", "k", QByteArray(12, 'n'), "headerValue", "danmaku_server")));
    struct Case {
        const char* what;
        QStringList ids;
        std::vector<int> idsPerQuery;
        QStringList owners;
    };
    QStringList many;
    for (int i = 1000; i >= 0; --i)
        many.append(QString::number(i));
    const Case cases[] = {
        {"no ids", {}, {}, {}},
        {"one id repeated", {"500", "500", "500"}, {1}, {"500"}},
        {"1,001 distinct ids", many, {500, 500, 1}, {}},
        {"1,001 ids with duplicates", many + QStringList{"0", "1000"}, {500, 500, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatementLog log;
        std::vector<CredentialSecretRow> rows;
        // Only the lookup runs while recording, so the log holds its queries and not the inserts
        // above. With no ids the expected list is empty: no query may run at all.
        recordStatements(log, [&] { rows = runTask(vault.secretsOf("source", c.ids)); });
        std::vector<int> bound;
        // Each query binds the scope once and then its ids, so 501 placeholders stand for 500 ids.
        for (const QString& sql : log.statements())
            bound.push_back(int(sql.count(QLatin1Char('?'))) - 1); // less the scope
        EXPECT_EQ(bound, c.idsPerQuery);
        // Chunks in order (1000..501, 500..1, 0); within a chunk, the database's order.
        QStringList owners;
        for (const auto& r : rows)
            owners.append(r.ownerId);
        if (c.ids.size() > 1000) {
            // Positions 1 and 2 both come from the second chunk, where the order is left to the
            // database. Sorting just these two keeps the order between chunks under test.
            std::sort(owners.begin() + 1, owners.begin() + 3);
            EXPECT_EQ(owners, QStringList({"1000", "499", "500", "0"}));
        } else {
            EXPECT_EQ(owners, c.owners);
        }
        for (const auto& r : rows)
            EXPECT_EQ(r.scope, QStringLiteral("source"));
    }
}

TEST_F(VaultSecretStoreTest, CountsAndLookupsByKid) {
    EXPECT_TRUE(runTask(vault.secretCountsByKid()).empty());
    runTask(vault.upsertSecret(secret("a", "k1")));
    runTask(vault.upsertSecret(secret("b", "k1")));
    // Same owner as the secret before, but another field, so it is a separate row and counts under
    // its own key.
    runTask(vault.upsertSecret(secret("b", "k2", QByteArray(12, 'n'), "token")));
    EXPECT_EQ(runTask(vault.secretCountsByKid()),
              (std::map<QString, qint64>{{"k1", 2}, {"k2", 1}}));
    EXPECT_EQ(runTask(vault.secretsUnderKid("k1")).size(), 2u);
    EXPECT_TRUE(runTask(vault.secretsUnderKid("k3")).empty());

    EXPECT_EQ(runTask(vault.deleteSecret("source", "b", "password")), 1);
    EXPECT_EQ(runTask(vault.deleteSecret("source", "b", "password")), 0);
    // The owner exists only in the source scope, so the same id in another scope deletes nothing.
    EXPECT_EQ(runTask(vault.deleteSecretsOf("danmaku_server", "a")), 0);
    EXPECT_EQ(runTask(vault.deleteSecretsOf("source", "a")), 1);
    EXPECT_EQ(runTask(vault.secretCountsByKid()), (std::map<QString, qint64>{{"k2", 1}}));
}

// Compare-and-swap: the row must still hold what the caller read, and the new key must take
// writes.
TEST_F(VaultSecretStoreTest, ResealOnlyWinsAnUnchangedRowOntoAWritableKey) {
    struct Case {
        const char* what;
        const char* newKidState; // nullptr: no row for the new kid
        QByteArray readNonce;
        const char* readKid;
        const char* field;
        qint64 changed;
    };
    const QByteArray storedNonce(12, 'n');
    // The first two rows meet all conditions and change one row. Each of the others breaks a
    // single one: the new key's state or existence, the nonce, the old kid, or the field that
    // locates the row.
    const Case cases[] = {
        {"unchanged row, current key", "current", storedNonce, "old", "password", 1},
        {"unchanged row, retiring key", "retiring", storedNonce, "old", "password", 1},
        {"new key reclaiming", "reclaiming", storedNonce, "old", "password", 0},
        {"new key gone", nullptr, storedNonce, "old", "password", 0},
        {"row rewritten (other nonce)", "current", QByteArray(12, 'x'), "old", "password", 0},
        {"row moved to another key", "current", storedNonce, "elsewhere", "password", 0},
        {"row deleted", "current", storedNonce, "old", "token", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runTask(vault.deleteAllKeys());
        runTask(vault.deleteSecretsOf("source", "owner"));
        runTask(vault.installCurrentKey(newKey("old", "portable"), at(0)));
        // When this is skipped, "new" has no row in the key table and the reseal must find no
        // writable key under that kid.
        if (c.newKidState) {
            runTask(vault.installCurrentKey(newKey("new", "portable", 1), at(1)));
            setState("new", c.newKidState);
        }
        runTask(vault.upsertSecret(secret("owner", "old", storedNonce)));
        // Read back from the database instead of built by hand, so the comparison starts from the
        // values as stored.
        const CredentialSecretRow before = runTask(vault.secretsUnderKid("old")).at(0);

        EXPECT_EQ(runTask(vault.resealSecret("source", "owner", c.field, c.readKid, c.readNonce,
                                             "new", QByteArray(12, 'm'), QByteArray("resealed"))),
                  c.changed);
        const auto rows = runTask(vault.secretsOf("source", {"owner"}));
        ASSERT_EQ(rows.size(), 1u);
        // A lost swap must leave the row exactly as it was; a won one may change only the kid,
        // nonce and ciphertext.
        CredentialSecretRow expected = before;
        if (c.changed) {
            expected.kid = QStringLiteral("new");
            expected.nonce = QByteArray(12, 'm');
            expected.ct = QByteArray("resealed");
        }
        EXPECT_EQ(rows[0], expected); // v and updated_at stay
    }
}

TEST_F(VaultSecretStoreTest, OrphanDeleteKeepsSecretsOfLiveOwnersAndOtherScopes) {
    // Written as raw SQL to give the "live" secret an owner in the sources table.
    exec(QStringLiteral("INSERT INTO sources (id, name, type, config, created_at, updated_at) "
                        "VALUES ('live', 'NAS', 'smb', '{}', 0, 0)"),
         {}, {QStringLiteral("sources")});
    runTask(vault.upsertSecret(secret("live", "k")));
    runTask(vault.upsertSecret(secret("gone", "k")));
    runTask(vault.upsertSecret(
        secret("dandanplay", "k", QByteArray(12, 'n'), "headerValue", "danmaku_server")));
    runTask(vault.upsertSecret(
        secret("removed", "k", QByteArray(12, 'n'), "headerValue", "danmaku_server")));
    // An owner id of the wrong table does not keep a secret alive.
    runTask(vault.upsertSecret(secret("dandanplay", "k")));
    // The scope "other" belongs to neither kind of owner, and the cleanup leaves such secrets
    // alone.
    runTask(vault.upsertSecret(secret("anything", "k", QByteArray(12, 'n'), "f", "other")));

    QSignalSpy changes(db.get(), &AppDatabase::tablesChanged);
    // The three are source/gone, danmaku_server/removed and source/dandanplay. The last shows that
    // an owner is looked up only in the table of its own scope.
    EXPECT_EQ(runTask(vault.deleteOrphanSecrets()), 3);
    ASSERT_TRUE(processEventsUntil([&] { return !changes.isEmpty(); }));
    EXPECT_TRUE(changes.takeFirst().at(0).value<TableSet>().contains("credential_secrets"));

    QStringList left;
    for (const SqlRow& row : select(QStringLiteral(
             "SELECT scope || '/' || owner_id AS k FROM credential_secrets ORDER BY k")))
        left.append(RowReader(row).text(QStringLiteral("k")));
    EXPECT_EQ(left, QStringList({"danmaku_server/dandanplay", "other/anything", "source/live"}));
    // A second pass finds nothing, so the first removed the orphans completely.
    EXPECT_EQ(runTask(vault.deleteOrphanSecrets()), 0);
}

} // namespace
} // namespace kestro::test
