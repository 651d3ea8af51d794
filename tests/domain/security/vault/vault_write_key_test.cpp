/*
 * Checks how the vault chooses, creates, replaces or refuses the key that a writer seals with.
 * Each test sets up key rows and scripted key store answers, opens a vault over the fixture's dao
 * and compares the key it hands out with the store's recorded calls and the rows left in the
 * table. Keys come from writeKey() or from the writer passed to an exclusive section, and such
 * sections run one at a time. Several tests build a second vault over the same dao and store to
 * stand for a later start of the program.
 */
#include <QCoroTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "vault_fixture.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Turns a captured failure back into its typed exception by rethrowing it. A null failure and an
// exception of another type both end at ADD_FAILURE, and the value returned then is only a filler
// that lets the test carry on to its other checks.
VaultUnavailableException unavailableFrom(std::exception_ptr failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const VaultUnavailableException& e) {
        return e;
    } catch (...) {
    }
    ADD_FAILURE() << "no VaultUnavailableException";
    return VaultUnavailableException(SecretClass::portable, VaultUnavailableReason::openFailed);
}

TEST_F(VaultTest, TheFirstSecretOfAClassCreatesItsKeyOnce) {
    auto vault = makeVault();
    open(*vault);
    int published = 0;
    QObject::connect(vault.get(), &CredentialVault::statusChanged,
                     [&](const VaultStatus&) { ++published; });

    // Two writers at once: the second waits for the first's section and gets its key.
    QCoro::Task<VaultWriteKey> first = vault->writeKey(SecretClass::portable);
    // QCoro tasks start when they are called, so both writers are under way before either is
    // awaited.
    QCoro::Task<VaultWriteKey> second = vault->writeKey(SecretClass::portable);
    const VaultWriteKey key = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), key);

    // Two writers but one write: the second took the key that the first had just registered.
    ASSERT_EQ(scripted->writes.size(), 1u);
    EXPECT_EQ(scripted->writes[0].secretClass, SecretClass::portable);
    EXPECT_TRUE(scripted->writes[0].allowFileFallback);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key.kid).hasMatch());
    EXPECT_EQ(key.dek, scripted->keys.at(key.kid));
    EXPECT_EQ(key.protection, KeyProtection::linuxSecretService);

    const std::vector<VaultKeyRow> rows = runTask(dao.allKeys());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kid, key.kid);
    EXPECT_EQ(rows[0].keyClass, QStringLiteral("portable"));
    EXPECT_EQ(rows[0].alg, QStringLiteral("A256GCM"));
    EXPECT_EQ(rows[0].protection, QStringLiteral("linux.secret_service"));
    EXPECT_EQ(rows[0].state, kCurrent);
    // The row holds a check value sealed under the key's own kid, by which key material read back
    // later can be matched with its record.
    EXPECT_TRUE(SecretEnvelope::verifyCheck(rows[0].checkCt, key.dek, key.kid, rows[0].checkNonce));
    EXPECT_TRUE(vault->status().keyCreatedThisProcess);
    // Only a lower bound, as the number of status changes published on the way is not part of the
    // contract.
    EXPECT_GE(published, 1);
    EXPECT_EQ(key.toString(), QStringLiteral("VaultWriteKey(portable, linux.secret_service)"));

    // A sealed secret opens in a later process that reads the key back.
    const SealedSecret sealed = key.seal(locator("src"), QStringLiteral("hunter2"));
    // The second vault shares the table and the scripted store with the first but none of its
    // memory, so it has to load the key itself.
    auto later = makeVault();
    open(*later);
    EXPECT_EQ(later->read(sealed, locator("src")),
              SecretReadResult(SecretReadOk{QStringLiteral("hunter2")}));
    EXPECT_FALSE(later->status().keyCreatedThisProcess);
}

TEST_F(VaultTest, AKeyKeptInAFileRecordsThatProtection) {
    // The write succeeds, but the store reports a weaker place than asked for, together with the
    // reason for it.
    scripted->writeProtection = KeyProtection::linuxFile;
    scripted->fallbackReason = KeyStoreError{KeyStoreErrorCode::noDefaultKeychain, -25307, {}};
    auto vault = makeVault();
    open(*vault);
    const VaultWriteKey key = runTask(vault->writeKey(SecretClass::device));
    EXPECT_EQ(key.protection, KeyProtection::linuxFile);
    // The row records where the key really went, as the store reported it.
    EXPECT_EQ(runTask(dao.allKeys())[0].protection, QStringLiteral("linux.file"));
    EXPECT_EQ(vault->status().summary(),
              (VaultSummary{VaultSummaryState::ok, KeyProtection::linuxFile, std::nullopt}));
}

TEST_F(VaultTest, ALockedCurrentKeyIsReplacedOnlyWhenTheWriterAllowsIt) {
    const KeyStoreError locked{KeyStoreErrorCode::locked, -25308, std::nullopt};
    addKey("locked", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dekOf(1),
           0);
    // The row is current, yet the store answers for this kid that the key cannot be read now.
    scripted->readAnswers.emplace("locked", KeyUnavailable{locked});
    auto vault = makeVault();
    open(*vault);

    const VaultUnavailableException refused =
        unavailableFrom(runTaskFailure(vault->writeKey(SecretClass::portable)));
    EXPECT_EQ(refused.reason, VaultUnavailableReason::keyUnavailable);
    EXPECT_EQ(refused.error, locked);
    // The refusal comes before the store is asked to write, so no stray key is left behind.
    EXPECT_TRUE(scripted->writes.empty());

    // The second argument of keyFor() allows an unavailable current key to be replaced; the
    // writeKey() call above was refused for lack of it.
    auto replacing = [](VaultWriter& writer) { return writer.keyFor(SecretClass::portable, true); };
    const VaultWriteKey created = runTask(vault->exclusive(replacing));
    EXPECT_NE(created.kid, QStringLiteral("locked"));
    // The locked key is kept as retiring and not deleted, so secrets sealed with it can still be
    // read once the store unlocks.
    EXPECT_EQ(keyStates(),
              (std::map<QString, QString>{{"locked", kRetiring}, {created.kid, kCurrent}}));
}

TEST_F(VaultTest, AFailedCreationFallsBackToAReadableRetiringKeyOrRefuses) {
    const KeyStoreError noKeychain{KeyStoreErrorCode::noDefaultKeychain, -25307, std::nullopt};
    scripted->writeAnswer = KeyWriteFailed{noKeychain, 1};
    {
        auto vault = makeVault();
        open(*vault);
        const VaultUnavailableException refused =
            unavailableFrom(runTaskFailure(vault->writeKey(SecretClass::device)));
        EXPECT_EQ(refused.reason, VaultUnavailableReason::createFailed);
        EXPECT_EQ(refused.error, noKeychain);
        // A failed creation leaves no row, so the table does not name a key that the store never
        // held.
        EXPECT_TRUE(runTask(dao.allKeys()).empty());
    }

    // A lost current key and a readable retiring keychain key that could not be promoted at
    // open: the writer tries a new key, never in a file, and takes the old one when that fails.
    addKey("gone", SecretClass::device, KeyProtection::linuxSecretService, kCurrent, dekOf(1), 10,
           false);
    addKey("old", SecretClass::device, KeyProtection::linuxSecretService, kRetiring, dekOf(2), 0);
    // Promotions are blocked only while the vault opens. Otherwise the open would already make
    // "old" current, and the writer would find a usable key without trying to create one.
    refusePromotions();
    auto vault = makeVault();
    open(*vault);
    allowPromotions();
    const VaultWriteKey key = runTask(vault->writeKey(SecretClass::device));
    // The store records failed attempts too: writes[0] belongs to the block above and writes[1] to
    // this call.
    ASSERT_EQ(scripted->writes.size(), 2u);
    EXPECT_FALSE(scripted->writes[1].allowFileFallback);
    EXPECT_EQ(key.kid, QStringLiteral("old"));
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"gone", kRetiring}, {"old", kCurrent}}));
}

TEST_F(VaultTest, ANewKeyWeakerThanAReadableRetiringOneIsDroppedForIt) {
    addKey("gone", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dekOf(1), 10,
           false);
    addKey("old", SecretClass::portable, KeyProtection::linuxSecretService, kRetiring, dekOf(2), 0);
    // Blocked during the open for the same reason as in the test before, so that the choice
    // between the keys falls to the writer.
    refusePromotions();
    auto vault = makeVault();
    open(*vault);
    allowPromotions();
    // Here the creation succeeds, but in a file, which counts as weaker than the Secret Service
    // protection of "old".
    scripted->writeProtection = KeyProtection::linuxFile;

    const VaultWriteKey key = runTask(vault->writeKey(SecretClass::portable));
    EXPECT_EQ(key.kid, QStringLiteral("old"));
    ASSERT_EQ(scripted->writes.size(), 1u);
    // The new key's material is deleted again and never registered.
    EXPECT_EQ(scripted->deletes, QStringList{scripted->writes[0].kid});
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"gone", kRetiring}, {"old", kCurrent}}));
    // The flag follows registered keys, so a key that was made and dropped again does not set it.
    EXPECT_FALSE(vault->status().keyCreatedThisProcess);
}

TEST_F(VaultTest, WithOnlyARetiringFileKeyANewKeyMayGoToAFileToo) {
    addKey("gone", SecretClass::portable, KeyProtection::linuxFile, kCurrent, dekOf(1), 10, false);
    addKey("oldFile", SecretClass::portable, KeyProtection::linuxFile, kRetiring, dekOf(2), 0);
    scripted->writeProtection = KeyProtection::linuxFile;
    // Promotions are not blocked here, yet "oldFile" stays retiring and the writer still creates a
    // key. With no better protected key to fall back on, the new one may go to a file as well.
    auto vault = makeVault();
    open(*vault);
    const VaultWriteKey key = runTask(vault->writeKey(SecretClass::portable));
    ASSERT_EQ(scripted->writes.size(), 1u);
    EXPECT_TRUE(scripted->writes[0].allowFileFallback);
    EXPECT_EQ(key.kid, scripted->writes[0].kid);
    EXPECT_EQ(keyStates().at(key.kid), kCurrent);
    EXPECT_EQ(keyStates().at("oldFile"), kRetiring);
}

TEST_F(VaultTest, AKeyRecordDeletedByAnotherInstanceStopsTheWriteAndReopens) {
    auto vault = makeVault();
    open(*vault);
    const VaultWriteKey key = runTask(vault->writeKey(SecretClass::portable));
    // Passes while the row exists; the same call is refused below once the row is gone.
    runTask(vault->ensureWritable(key));

    // Connected only after the key was made, so the list holds nothing but the phases of the
    // failure and the reopening.
    std::vector<VaultPhase> phases;
    QObject::connect(vault.get(), &CredentialVault::statusChanged,
                     [&](const VaultStatus& status) { phases.push_back(status.phase); });
    // Plain SQL goes past the vault, which therefore still believes in its key, as it would after
    // a change by another process.
    exec(QStringLiteral("DELETE FROM vault_keys"));
    const VaultUnavailableException refused =
        unavailableFrom(runTaskFailure(vault->ensureWritable(key)));
    EXPECT_EQ(refused.reason, VaultUnavailableReason::openFailed);
    // The vault marks itself failed at once and opens again from the table as it now is.
    ASSERT_TRUE(processEventsUntil([&] { return vault->status().phase == VaultPhase::open; }));
    // Ends the test on an empty list, on which front() and back() would be undefined.
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), VaultPhase::failed);
    EXPECT_EQ(phases.back(), VaultPhase::open);
    EXPECT_TRUE(vault->status().keys.empty());
}

// A free function whose parameters are copied into the coroutine frame, so they outlast both
// suspensions. A capturing lambda written as a coroutine would read its captures from a closure
// that may be gone by then.
QCoro::Task<int> section(std::vector<QString>* events, QString name, VaultDao* dao) {
    events->push_back(name + QStringLiteral(" begins"));
    // Suspends once on a timer and once on the database, which gives another section the chance to
    // cut in if the lock did not hold it back.
    co_await QCoro::sleepFor(5ms);
    co_await dao->secretCountsByKid();
    events->push_back(name + QStringLiteral(" ends"));
    co_return int(events->size());
}

TEST_F(VaultTest, ExclusiveSectionsRunOneAfterAnotherInCallOrder) {
    auto vault = makeVault();
    std::vector<QString> events;
    std::vector<QCoro::Task<int>> sections;
    for (const char* name : {"a", "b", "c"}) {
        const QString label = QString::fromLatin1(name);
        // All three sections are requested before the first is awaited, so the last two have to
        // queue.
        sections.push_back(vault->exclusive(
            [&events, label, this](VaultWriter&) { return section(&events, label, &dao); }));
    }
    std::vector<int> results;
    for (auto& pending : sections)
        results.push_back(runTask(std::move(pending)));
    EXPECT_EQ(events, (std::vector<QString>{"a begins", "a ends", "b begins", "b ends", "c begins",
                                            "c ends"}));
    // Each section returns the length of the log at its end: 2 after a, 4 after b and 6 after c.
    // Had b begun while a slept, a would have returned at least 3.
    EXPECT_EQ(results, (std::vector<int>{2, 4, 6}));
}

// Makes a key, stores one secret with it and then throws, so a section ends in failure after it
// has already changed the table.
QCoro::Task<> sealThenFail(VaultWriter* writer, VaultDao* dao) {
    const VaultWriteKey key = co_await writer->keyFor(SecretClass::portable, false);
    const SealedSecret sealed =
        key.seal(SecretLocator{SecretScope::source, "src", "password"}, QStringLiteral("pw"));
    // Written through the dao, so the vault learns of the new row only by counting again.
    co_await dao->upsertSecret(CredentialSecretsCompanion::insert(
        QStringLiteral("source"), QStringLiteral("src"), QStringLiteral("password"), 1, sealed.kid,
        sealed.nonce, sealed.ct, Timestamp::fromMicros(0)));
    throw KestroError(QStringLiteral("the owner's write failed"));
}

TEST_F(VaultTest, AFailingSectionStillRecountsAndItsFailureReachesTheCaller) {
    auto vault = makeVault();
    std::vector<VaultStatus> published;
    QObject::connect(vault.get(), &CredentialVault::statusChanged,
                     [&](const VaultStatus& status) { published.push_back(status); });
    const std::exception_ptr failure = runTaskFailure(
        vault->exclusive([this](VaultWriter& writer) { return sealThenFail(&writer, &dao); }));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), KestroError);
    // The thrown error undoes neither the key nor the row, and the status shows both.
    ASSERT_EQ(vault->status().keys.size(), 1u);
    EXPECT_EQ(vault->status().keys[0].secretRows, 1);
    EXPECT_EQ(published.back().keys[0].secretRows, 1);
    // The lock is free again.
    auto nothing = [](VaultWriter&) -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(runTask(vault->exclusive(nothing)), 7);
}

TEST_F(VaultTest, AConflictCopysVaultReadsWithTheLiveKeysButNeverMakesOne) {
    const QByteArray dek = dekOf(4);
    addKey("live", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dek, 0);
    auto copyDb = AppDatabase::openFile(temp.filePath(QStringLiteral("kestro copy.db")));
    VaultDao& copyDao = copyDb->vaultDao();
    // Sealed with the same key and kid as the live row, so the copy's record matches the material
    // that the shared store returns for "live".
    const VaultKeyCheck check = SecretEnvelope::sealCheck(dek, QStringLiteral("live"));
    runTask(copyDao.replaceAllKeys(
        {VaultKeyRow{"live", "portable", "A256GCM", "linux.secret_service", check.nonce, check.ct,
                     kCurrent, at(0), std::nullopt}}));
    const SealedSecret known = SecretEnvelope::seal(locator("a"), dek, "live", QStringLiteral("x"));
    // Its kid has no row in the copy's table, so the secret counts as lost and not as unavailable
    // for now.
    const SealedSecret unknown =
        SecretEnvelope::seal(locator("b"), dekOf(5), "elsewhere", QStringLiteral("y"));

    auto live = makeVault();
    // The copy takes its key rows from its own dao but asks the live vault's key store for the
    // material.
    const std::unique_ptr<CredentialVault> copy = live->forConflictCopy(copyDao);
    EXPECT_FALSE(copy->ownsKeys());
    EXPECT_FALSE(copy->allowFileFallback());
    open(*copy);
    EXPECT_EQ(copy->read(known, locator("a")), SecretReadResult(SecretReadOk{QStringLiteral("x")}));
    EXPECT_EQ(copy->read(unknown, locator("b")),
              SecretReadResult(SecretReadLost{VaultLostReason::unknownKid}));
    EXPECT_EQ(runTask(copy->writeKey(SecretClass::portable)).kid, QStringLiteral("live"));
    // The copy has no device key, and since it does not own the keys it may not create one: the
    // writer is refused, and the store sees no write.
    EXPECT_EQ(unavailableFrom(runTaskFailure(copy->writeKey(SecretClass::device))).reason,
              VaultUnavailableReason::createFailed);
    EXPECT_EQ(runTask(copy->resealAndReclaim(true)), (VaultKeyMaintenance{0, 0, false}));
    EXPECT_TRUE(scripted->writes.empty());
    // Disposed before the database is closed, because the vault still uses that database's dao.
    copy->dispose();
    runTask(copyDb->close());
}

} // namespace
} // namespace kestro::test
