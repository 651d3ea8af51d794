/*
 * Drives a credential vault through opening, reading, retrying and destruction, with key-store
 * answers scripted by the fixture and timers that move only when a test advances them. The usual
 * path is to insert key rows and sealed secrets, script the odd answers, create the vault, open
 * it, and then compare its status, its reads and the key table. Rows and scripts have to be in
 * place before the open, because that is when the keys are read and a current key is chosen. Work
 * runs asynchronously, so the tests wait on a future or turn the event loop until a visible effect
 * appears.
 */
#include <QSemaphore>
#include <gtest/gtest.h>
#include <memory>

#include "vault_fixture.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST_F(VaultTest, AnEmptyKeyTableOpensEmptyWithoutAsking) {
    auto vault = makeVault();
    std::vector<VaultStatus> published;
    // Connected before the open, so a status published during it cannot be missed; the size check
    // below then proves there was exactly one.
    QObject::connect(vault.get(), &CredentialVault::statusChanged,
                     [&](const VaultStatus& status) { published.push_back(status); });
    // A vault that nobody has opened yet already reports the opening phase, which callers see
    // summarised as checking rather than empty.
    EXPECT_EQ(vault->status().phase, VaultPhase::opening);
    EXPECT_EQ(vault->status().summary().state, VaultSummaryState::checking);
    open(*vault);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].phase, VaultPhase::open);
    EXPECT_TRUE(published[0].keys.empty());
    EXPECT_EQ(published[0].summary(),
              (VaultSummary{VaultSummaryState::empty, std::nullopt, std::nullopt}));
    EXPECT_EQ(published[0].lastOpenReads, 0);
    EXPECT_TRUE(scripted->reads.isEmpty());
    EXPECT_TRUE(scripted->writes.empty()); // no key until a writer needs one
    EXPECT_EQ(timers.pending(), 0);
}

// Seven keys with different fates share one vault, which shows that a lost, throwing or hanging
// key does not stop the keys after it from being read.
TEST_F(VaultTest, EachKeyIsReadBackOnceAndItsSecretsReadAsTheKeyStoreAnswered) {
    struct Case {
        // Serves as key id, as owner of the secret and as part of its text, so a mix-up between
        // cases would show in the result.
        QString kid;
        // Spoils the key after it was stored correctly; empty for the case that has to succeed.
        std::function<void()> arrange;
        SecretReadResult expected;
    };
    const KeyStoreError locked{KeyStoreErrorCode::locked, -25308, std::nullopt};
    const KeyStoreError lengthError{KeyStoreErrorCode::badFormat, std::nullopt,
                                    QStringLiteral("length")};
    const std::vector<Case> cases{
        {"good", [] {}, SecretReadOk{QStringLiteral("secret of good")}},
        {"wrongBytes", [this] { scripted->keys["wrongBytes"] = dekOf(99); },
         SecretReadLost{VaultLostReason::checkFailed}},
        {"missing", [this] { scripted->keys.erase("missing"); },
         SecretReadLost{VaultLostReason::notFound}},
        {"corrupted",
         [&] { scripted->readAnswers.emplace("corrupted", KeyCorrupted{lengthError}); },
         SecretReadLost{VaultLostReason::corrupted}},
        {"locked", [&] { scripted->readAnswers.emplace("locked", KeyUnavailable{locked}); },
         SecretReadUnavailable{locked}},
        {"throws", [this] { scripted->throwingKids.insert("throws"); },
         SecretReadUnavailable{
             KeyStoreError{KeyStoreErrorCode::other, std::nullopt, QStringLiteral("KestroError")}}},
        {"hangs", [this] { scripted->hangingKids.insert("hangs"); },
         SecretReadUnavailable{KeyStoreError{KeyStoreErrorCode::timeout}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Key i gets the bytes of dekOf(i + 1) and creation time i: "good" has 1 and 0, "hangs"
        // has 7 and 6. The 99 used for "wrongBytes" therefore matches no key here.
        const QByteArray dek = dekOf(char(i + 1));
        addKey(cases[i].kid, SecretClass::portable, KeyProtection::linuxSecretService, kRetiring,
               dek, qint64(i));
        addSecret(cases[i].kid, cases[i].kid, dek, QStringLiteral("secret of ") + cases[i].kid);
        // Has to follow addKey, since several cases erase or overwrite the entry that the key has
        // in the scripted store.
        cases[i].arrange();
    }

    auto vault = makeVault();
    open(*vault);
    QStringList order;
    for (const Case& c : cases)
        order.append(c.kid);
    // The reads follow creation time, and each id appears once: neither the throwing nor the
    // hanging read is repeated within the open.
    EXPECT_EQ(scripted->reads, order);
    // Failed attempts count as reads too, so this is 7 and not the single success.
    EXPECT_EQ(vault->status().lastOpenReads, int(cases.size()));
    for (const Case& c : cases)
        EXPECT_EQ(vault->read(storedSecret(c.kid), locator(c.kid)), c.expected)
            << c.kid.toStdString();

    // The first key that holds secrets and is lost decides the summary.
    const VaultSummary summary = vault->status().summary();
    // Lost outranks unavailable here. In key order "wrongBytes" comes before "missing" and
    // "corrupted", so its reason is the one reported.
    EXPECT_EQ(summary.state, VaultSummaryState::lost);
    EXPECT_EQ(summary.lostReason, VaultLostReason::checkFailed);
    // The only readable key becomes current; the unavailable ones bring the first retry.
    EXPECT_EQ(keyStates().at("good"), kCurrent);
    // Three keys are unavailable (locked, throwing, timed out), yet they share a single retry
    // timer.
    EXPECT_EQ(timers.started, (std::vector<std::chrono::milliseconds>{2s}));
}

// Each row is unsupported for a different reason: its algorithm, a space in its id, or an unknown
// class. addKeyRow takes plain strings, which lets the test store values that the typed addKey
// could not express.
TEST_F(VaultTest, UnsupportedRowsAreNeverReadAndTheirSecretsAreLost) {
    const QByteArray dek = dekOf(1);
    addKeyRow("oldAlg", "portable", "linux.secret_service", kCurrent, dek, 0,
              QStringLiteral("A128GCM"));
    addKeyRow("has space", "portable", "linux.secret_service", kRetiring, dek, 1);
    addKeyRow("noClass", "secret", "linux.secret_service", kRetiring, dek, 2);
    // The bytes are available in the key store, so the absence of a read comes from the row being
    // unsupported and not from a missing key.
    scripted->keys["oldAlg"] = dek;
    // The space is removed only from the owner name; the secret still refers to the key "has
    // space". That leaves three secrets with three different key ids.
    for (const char* kid : {"oldAlg", "has space", "noClass"})
        addSecret(QString::fromLatin1(kid).remove(' '), kid, dek, QStringLiteral("x"));

    auto vault = makeVault();
    open(*vault);
    EXPECT_TRUE(scripted->reads.isEmpty());
    EXPECT_TRUE(vault->status().keys.empty());
    EXPECT_EQ(vault->status().orphanSecretKids, 3);
    // No usable key is listed, yet the state is lost and not empty, because stored secrets still
    // refer to keys the vault cannot use.
    EXPECT_EQ(vault->status().summary(),
              (VaultSummary{VaultSummaryState::lost, std::nullopt, VaultLostReason::unknownKid}));
    EXPECT_EQ(vault->read(storedSecret("oldAlg"), locator("oldAlg")),
              SecretReadResult(SecretReadLost{VaultLostReason::unknownKid}));
    const nlohmann::ordered_json diagnostics = runTask(vault->diagnostics());
    EXPECT_EQ(diagnostics["unsupportedKeys"], 3);
    EXPECT_EQ(diagnostics["orphanSecretKids"], 3);
    // The key store's list holds "oldAlg", which the vault knows as unsupported.
    EXPECT_EQ(diagnostics["foreignPlatformKeys"], 0);
}

TEST_F(VaultTest, EveryOpenCallSharesTheOneOpenAndReadsWaitForIt) {
    const QByteArray dek = dekOf(2);
    addKey("k1", SecretClass::device, KeyProtection::linuxSecretService, kCurrent, dek, 0);
    const SealedSecret sealed = addSecret("s1", "k1", dek, QStringLiteral("token"));
    // A read that only ends with its time limit keeps the open going for a while.
    addKey("slow", SecretClass::device, KeyProtection::linuxSecretService, kRetiring, dekOf(8), 1);
    scripted->hangingKids.insert("slow");

    auto vault = makeVault();
    // Reading before the open gives a pending answer at once instead of blocking or reporting a
    // loss.
    EXPECT_EQ(vault->read(sealed, locator("s1")), SecretReadResult(SecretReadPending{}));
    std::vector<SharedFuture<void>> opens;
    // None of these calls is awaited before the next is made, so they overlap while "slow" is
    // still hanging.
    for (int i = 0; i < 10; ++i)
        opens.push_back(vault->open());
    EXPECT_EQ(vault->read(sealed, locator("s1")), SecretReadResult(SecretReadPending{}));
    for (const SharedFuture<void>& future : opens)
        runTask(future.wait());
    // Ten calls caused one pass over the two keys.
    EXPECT_EQ(scripted->reads, (QStringList{"k1", "slow"}));
    EXPECT_EQ(vault->read(sealed, locator("s1")),
              SecretReadResult(SecretReadOk{QStringLiteral("token")}));

    // A secret that was tampered with, moved to another owner or relabelled with another
    // key's id is lost, never another secret.
    const QByteArray other = dekOf(3);
    // Added after the first vault had opened, hence the second vault below, whose own open picks
    // up "k2".
    addKey("k2", SecretClass::device, KeyProtection::linuxSecretService, kRetiring, other, 1);
    auto reopened = makeVault();
    open(*reopened);
    SealedSecret tampered = sealed;
    // Flipping the lowest bit changes the byte whatever its value was and keeps the length, so
    // only the authenticity check can notice.
    tampered.ct[0] = char(tampered.ct[0] ^ 1);
    SealedSecret relabelled = sealed;
    relabelled.kid = QStringLiteral("k2");
    // "k2" is a readable key, so the relabelled secret fails in decryption and not as an unknown
    // id. The second pair leaves the sealed bytes untouched and changes only the owner, which
    // shows that the owner is bound into the seal.
    for (const auto& [secret, where] :
         {std::pair{tampered, locator("s1")}, std::pair{sealed, locator("s2")},
          std::pair{relabelled, locator("s1")}}) {
        EXPECT_EQ(reopened->read(secret, where),
                  SecretReadResult(SecretReadLost{VaultLostReason::corrupted}));
    }
}

// Covers both directions in one open: a class with two current keys loses one, and a class whose
// current key is lost gets a readable replacement.
TEST_F(VaultTest, OpeningChoosesOneCurrentKeyPerClass) {
    // portable: two current keys, a keychain key made first and a file key made later.
    addKey("pKeychain", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent,
           dekOf(1), 0);
    addKey("pFile", SecretClass::portable, KeyProtection::linuxFile, kCurrent, dekOf(2), 10);
    // device: the current key is gone and a readable retiring keychain key exists.
    addKey("dGone", SecretClass::device, KeyProtection::linuxSecretService, kCurrent, dekOf(3), 20,
           false);
    addKey("dOld", SecretClass::device, KeyProtection::linuxSecretService, kRetiring, dekOf(4), 5);

    auto vault = makeVault();
    open(*vault);
    // Read from the key table, so the choice was stored and not just kept in memory. "dGone" had
    // to step down when "dOld" was promoted, or the device class would have two current keys.
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"pKeychain", kCurrent},
                                                       {"pFile", kRetiring},
                                                       {"dGone", kRetiring},
                                                       {"dOld", kCurrent}}));
    const auto& views = vault->status().keys;
    ASSERT_EQ(views.size(), 4u);
    // Views are in key-table order (oldest first): pKeychain, dOld, pFile, dGone.
    EXPECT_TRUE(views[0].isCurrent);
    // "dOld" was inserted last but has creation time 5, which places it between "pKeychain" at 0
    // and "pFile" at 10.
    EXPECT_TRUE(views[1].isCurrent);
    EXPECT_FALSE(views[2].isCurrent);
    EXPECT_FALSE(views[3].isCurrent);
    EXPECT_EQ(vault->promotionFailures(), 0);
}

// The file key is readable and is the only candidate, yet the lost key stays current: protection
// by a file is not accepted as an automatic substitute for the key store.
TEST_F(VaultTest, AFileKeyNeverReplacesALostCurrentKeyByItself) {
    addKey("gone", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dekOf(1), 10,
           false);
    addKey("file", SecretClass::portable, KeyProtection::linuxFile, kRetiring, dekOf(2), 0);
    auto vault = makeVault();
    open(*vault);
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"gone", kCurrent}, {"file", kRetiring}}));
}

TEST_F(VaultTest, AFailedPromotionLeavesTheKeysAsTheyWereAndTheVaultOpen) {
    addKey("gone", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dekOf(1), 10,
           false);
    addKey("old", SecretClass::portable, KeyProtection::linuxSecretService, kRetiring, dekOf(2), 0);
    // Must come before the open, since the promotion is attempted as part of it.
    refusePromotions();
    auto vault = makeVault();
    open(*vault);
    EXPECT_EQ(vault->status().phase, VaultPhase::open);
    // The counter tells this apart from an open that found nothing to promote, which would leave
    // the same key table behind.
    EXPECT_EQ(vault->promotionFailures(), 1);
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"gone", kCurrent}, {"old", kRetiring}}));
    // The views must agree with the stored states: after the refused write the vault may not treat
    // "old" as current in memory alone.
    EXPECT_TRUE(vault->status().keys[1].isCurrent); // "gone", created later
    EXPECT_FALSE(vault->status().keys[0].isCurrent);
    EXPECT_EQ(runTask(vault->diagnostics())["promotionFailures"], 1);
}

// Reads of "locked" add up over the test: one at the open, three from the timers, one from the key
// store's event and one from the explicit retry.
TEST_F(VaultTest, ALockedKeyIsRetriedAfter2Then10Then60SecondsAndThenOnlyOnRequest) {
    const QByteArray dek = dekOf(5);
    addKey("locked", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dek, 0);
    addKey("spare", SecretClass::portable, KeyProtection::linuxSecretService, kRetiring, dekOf(6),
           1);
    const SealedSecret sealed = addSecret("src", "locked", dek, QStringLiteral("pw"));
    const KeyStoreError locked{KeyStoreErrorCode::locked, -25308, std::nullopt};
    scripted->readAnswers.emplace("locked", KeyUnavailable{locked});

    auto vault = makeVault();
    open(*vault);
    // A ready key of the same rank does not replace an unavailable current key.
    EXPECT_EQ(keyStates().at("locked"), kCurrent);
    // Unavailable and not lost, because a locked key may still become readable later.
    EXPECT_EQ(vault->status().summary().state, VaultSummaryState::unavailable);
    EXPECT_EQ(timers.started, (std::vector<std::chrono::milliseconds>{2s}));

    // One millisecond short of the delay must not trigger a read; the next one completes the 2
    // seconds.
    timers.advance(1999ms);
    EXPECT_EQ(scripted->reads.count("locked"), 1);
    timers.advance(1ms);
    // Advancing the timer only starts the retry. The start of the next timer shows that the retry
    // has ended, so the following advance cannot come too early.
    ASSERT_TRUE(processEventsUntil([&] { return timers.started.size() == 2; }));
    EXPECT_EQ(scripted->reads.count("locked"), 2);
    EXPECT_EQ(timers.started.back(), 10s);
    timers.advance(10s);
    ASSERT_TRUE(processEventsUntil([&] { return timers.started.size() == 3; }));
    EXPECT_EQ(timers.started.back(), 60s);
    timers.advance(60s);
    // The last retry starts no further timer to wait for, so the read count is watched instead.
    // The 20 ms after it give an unwanted fourth timer the chance to show up.
    ASSERT_TRUE(processEventsUntil([&] { return scripted->reads.count("locked") == 4; }));
    processEventsFor(20ms);
    EXPECT_EQ(timers.started.size(), 3u);
    EXPECT_EQ(timers.pending(), 0);

    // Later recovery comes from the key store's event or a caller's retry.
    scripted->raiseProtectedDataAvailable();
    ASSERT_TRUE(processEventsUntil([&] { return scripted->reads.count("locked") == 5; }));
    // Without the scripted answer the key store returns the bytes that addKey stored, so the next
    // read succeeds.
    scripted->readAnswers.erase("locked");
    runTask(vault->retry().wait());
    EXPECT_EQ(vault->read(sealed, locator("src")),
              SecretReadResult(SecretReadOk{QStringLiteral("pw")}));
    EXPECT_EQ(vault->status().summary().state, VaultSummaryState::ok);
    // Only the unavailable key was read again; the ready one was left alone.
    EXPECT_EQ(scripted->reads.count("spare"), 1);
}

// A retry with nothing to retry falls back to opening, and the second call joins the first: "k" is
// read only once.
TEST_F(VaultTest, RetryBeforeAnyOpenOpens) {
    addKey("k", SecretClass::portable, KeyProtection::linuxFile, kCurrent, dekOf(1), 0);
    auto vault = makeVault();
    const SharedFuture<void> first = vault->retry();
    const SharedFuture<void> second = vault->retry();
    runTask(first.wait());
    runTask(second.wait());
    EXPECT_EQ(vault->status().phase, VaultPhase::open);
    EXPECT_EQ(scripted->reads, QStringList{"k"});
}

TEST_F(VaultTest, AFailedOpenReadsAsUnavailableUntilARetryOpensAgain) {
    const QByteArray dek = dekOf(7);
    addKey("k", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dek, 0);
    const SealedSecret sealed = addSecret("src", "k", dek, QStringLiteral("pw"));
    // Renaming the table makes the open's query fail while the rows survive, so the same data can
    // come back later.
    exec(QStringLiteral("ALTER TABLE vault_keys RENAME TO vault_keys_away"));

    auto vault = makeVault();
    open(*vault); // never fails to its caller
    // The future completes normally, so a caller learns of the failure only from the status and
    // from later reads.
    EXPECT_EQ(vault->status().phase, VaultPhase::failed);
    EXPECT_EQ(vault->status().summary().state, VaultSummaryState::unavailable);
    // The secret counts as unavailable, not lost, and no key-store error comes with it because the
    // failure arose in the database.
    EXPECT_EQ(vault->read(sealed, locator("src")), SecretReadResult(SecretReadUnavailable{}));
    // Reading reports the failure as a value, whereas asking for a key to write with throws.
    EXPECT_THROW(runTask(vault->writeKey(SecretClass::portable)), VaultUnavailableException);
    EXPECT_EQ(timers.started, (std::vector<std::chrono::milliseconds>{2s}));

    exec(QStringLiteral("ALTER TABLE vault_keys_away RENAME TO vault_keys"));
    // Only the timer is advanced here; the vault opens again without a new call from outside.
    timers.advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return vault->status().phase == VaultPhase::open; }));
    EXPECT_EQ(vault->read(sealed, locator("src")),
              SecretReadResult(SecretReadOk{QStringLiteral("pw")}));
}

TEST_F(VaultTest, AVaultDestroyedWhileItsOpenWaitsFailsTheOpenInsteadOfTouchingItsRemains) {
    struct Case {
        const char* kid;
        bool holdDatabase; // else the open waits on a key read that hangs until its time limit
    };
    for (const Case& c : {Case{"on-the-database", true}, Case{"on-the-key-store", false}}) {
        SCOPED_TRACE(c.kid);
        addKey(QString::fromLatin1(c.kid), SecretClass::portable, KeyProtection::linuxSecretService,
               kCurrent, dekOf(3), 0);
        // A job holding the connection thread: the open's first query waits behind it.
        auto held = std::make_shared<QSemaphore>();
        std::optional<SharedFuture<void>> holding;
        if (c.holdDatabase) {
            holding =
                SharedFuture<void>::fromTask(db->run([held](DbConnection&) { held->acquire(); }));
        } else {
            scripted->hangingKids.insert(QString::fromLatin1(c.kid));
        }

        auto vault = makeVault();
        const SharedFuture<void> opening = vault->open();
        // The vault has to go before the semaphore is released. In the other order the open's
        // query could finish first and the test would no longer cover a waiting open.
        vault.reset();
        // Also runs in the key-store case, where no job waits and the extra permit has no effect.
        held->release();
        if (holding)
            runTask(holding->wait());
        // An open normally does not fail to its caller; destruction is the exception, and the
        // future the caller still holds must end with an error and not hang.
        try {
            runTask(opening.wait());
            ADD_FAILURE() << "the open of a destroyed vault went on as if it were there";
        } catch (const KestroError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("destroyed")))
                << e.message().toStdString();
        }
    }
}

} // namespace
} // namespace kestro::test
