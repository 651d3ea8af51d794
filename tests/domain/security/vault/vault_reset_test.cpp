/*
 * Checks that resetting saved credentials deletes the keys and leaves sealed rows that nothing can
 * open. The first tests call the vault alone, the next ones put a recording source manager around
 * it, and the last uses stored sources with a caching manager. Together they fix the order of a
 * reset: sign-ins are read while they still can be, the key table is emptied, keys are deleted
 * from the key store, and adapters are dropped. A failure before the table is emptied must leave
 * keys and secrets usable, but the adapters are dropped even then.
 */
#include <gtest/gtest.h>

#include "domain/security/saved_credentials_reset.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_repository.h"
#include "support/unscripted_sources.h"
#include "vault_fixture.h"

namespace kestro {
// GoogleTest finds this through argument-dependent lookup, so it has to sit in the namespace of
// the type and not in the test namespace below.
inline void PrintTo(const VaultResetResult& result, std::ostream* os) {
    *os << result.toString().toStdString();
}
} // namespace kestro

namespace kestro::test {
namespace {

// Two keys in the key store, each sealing one password.
class ResetTest : public VaultTest {
protected:
    // The creation times 0 and 10 fix the order in which the tests expect the keys to be deleted.
    void SetUp() override {
        addKey("keyA", SecretClass::portable, KeyProtection::linuxSecretService, kRetiring, deks[0],
               0);
        addKey("keyB", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, deks[1],
               10);
        sealed.push_back(addSecret("a", "keyA", deks[0], QStringLiteral("alpha")));
        sealed.push_back(addSecret("b", "keyB", deks[1], QStringLiteral("beta")));
    }

    // Whether any stored row opens under any of the keys it ever had.
    bool anyRowDecrypts() {
        for (const QString& owner : {QStringLiteral("a"), QStringLiteral("b")}) {
            const SealedSecret stored = storedSecret(owner);
            for (const QByteArray& dek : deks) {
                // An envelope that does not open throws, so reaching the return means success.
                // Other exception types are not caught and fail the test.
                try {
                    SecretEnvelope::open(locator(owner), dek, stored);
                    return true;
                } catch (const SecretEnvelopeException&) {
                }
            }
        }
        return false;
    }

    // Kept by the test itself, so the old keys can still be tried after the reset has removed them
    // from the store.
    const std::vector<QByteArray> deks{dekOf(1), dekOf(2)};
    // The secrets as first stored, "a" at index 0 and "b" at index 1, for comparison with the rows
    // after a reset.
    std::vector<SealedSecret> sealed;
};

TEST_F(ResetTest, EveryKeyGoesAndTheSealedRowsStayButOpenNothing) {
    auto vault = makeVault();
    open(*vault);
    // Proves that the helper can find a row that opens; otherwise its false at the end would say
    // nothing.
    ASSERT_TRUE(anyRowDecrypts());

    // The three values are deleted keys, failed deletions and whether listing the key store
    // failed.
    EXPECT_EQ(runTask(vault->resetSavedCredentials()), (VaultResetResult{2, 0, false}));
    EXPECT_TRUE(keyStates().empty());
    EXPECT_EQ(scripted->deletes, (QStringList{"keyA", "keyB"}));
    EXPECT_TRUE(scripted->keys.empty());

    const VaultStatus& status = vault->status();
    EXPECT_EQ(status.phase, VaultPhase::open);
    EXPECT_TRUE(status.keys.empty());
    EXPECT_EQ(status.orphanSecretKids, 2);
    EXPECT_EQ(status.summary(),
              (VaultSummary{VaultSummaryState::lost, std::nullopt, VaultLostReason::unknownKid}));

    // The rows keep their kids and sizes, so their owners read them as lost and ask again;
    // even the old keys open none of them.
    for (int i = 0; i < 2; ++i) {
        const QString owner = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
        const SealedSecret stored = storedSecret(owner);
        EXPECT_EQ(stored.kid, sealed[i].kid);
        EXPECT_EQ(stored.nonce.size(), sealed[i].nonce.size());
        EXPECT_EQ(stored.ct.size(), sealed[i].ct.size());
        // Same length but different bytes: the row was overwritten in place and not removed.
        EXPECT_NE(stored.ct, sealed[i].ct);
        EXPECT_EQ(vault->read(stored, locator(owner)),
                  SecretReadResult(SecretReadLost{VaultLostReason::unknownKid}));
    }
    EXPECT_FALSE(anyRowDecrypts());
}

TEST_F(ResetTest, FailedKeyStoreDeletionsAreCountedAndTheTableIsEmptiedAnyway) {
    scripted->deleteAnswer =
        KeyDeleteFailed{KeyStoreError{KeyStoreErrorCode::locked, -25308, std::nullopt}};
    auto vault = makeVault();
    open(*vault);
    // Failed deletions are reported in the result and not thrown, and they do not keep the rows in
    // the key table.
    EXPECT_EQ(runTask(vault->resetSavedCredentials()), (VaultResetResult{0, 2, false}));
    EXPECT_TRUE(keyStates().empty());
    // The keys left in the store open nothing any more.
    EXPECT_FALSE(anyRowDecrypts());
}

TEST_F(ResetTest, WithoutTheKeyStoresListTheKnownKidsAreStillDeleted) {
    scripted->listAnswer =
        KeyListFailed{KeyStoreError{KeyStoreErrorCode::locked, -25308, std::nullopt}};
    auto vault = makeVault();
    open(*vault);
    // Without a list the reset uses the ids from the key table. The failed listing only sets the
    // flag and is not counted as a failed deletion.
    EXPECT_EQ(runTask(vault->resetSavedCredentials()), (VaultResetResult{2, 0, true}));
    EXPECT_EQ(scripted->deletes, (QStringList{"keyA", "keyB"}));
}

TEST_F(ResetTest, ListedLeftoversAreDeletedOnlyWhenTheyLookLikeKids) {
    scripted->listAnswer = KeyListOk{{"keyA", "leftover_1", "not a kid", "keyB"}};
    // An unsupported row is forgotten as well.
    addKeyRow("oldAlg", "portable", "linux.file", kRetiring, dekOf(3), 20, "A128GCM");
    auto vault = makeVault();
    open(*vault);

    EXPECT_EQ(runTask(vault->resetSavedCredentials()), (VaultResetResult{4, 0, false}));
    // Ids from the table come first, by creation time 0, 10 and 20, followed by what only the list
    // knows. "keyA" and "keyB" appear in both but are deleted once, and "not a kid" is skipped for
    // its spaces, which makes 4.
    EXPECT_EQ(scripted->deletes, (QStringList{"keyA", "keyB", "oldAlg", "leftover_1"}));
}

TEST_F(ResetTest, AFailedVaultIsOpenAfterTheReset) {
    exec("ALTER TABLE vault_keys RENAME TO hidden_keys");
    auto vault = makeVault();
    open(*vault);
    ASSERT_EQ(vault->status().phase, VaultPhase::failed);
    // The table is back before the reset, but the vault still holds its failed phase, so it is the
    // reset that brings it to open.
    exec("ALTER TABLE hidden_keys RENAME TO vault_keys");

    EXPECT_EQ(runTask(vault->resetSavedCredentials()).failed, 0);
    EXPECT_EQ(vault->status().phase, VaultPhase::open);
    EXPECT_TRUE(keyStates().empty());
}

TEST_F(ResetTest, AFailureBeforeTheKeysAreGoneChangesNothing) {
    auto vault = makeVault();
    open(*vault);
    exec("CREATE TRIGGER keep_keys BEFORE DELETE ON vault_keys "
         "BEGIN SELECT RAISE(ABORT, 'keys kept'); END");

    // The trigger aborts the deletion of the key rows inside the database.
    EXPECT_TRUE(runTaskFailure(vault->resetSavedCredentials()));
    EXPECT_EQ(keyStates().size(), 2u);
    // Key-store deletions must come after the table was emptied. The other order could destroy
    // keys that a failed database step still leaves in use.
    EXPECT_TRUE(scripted->deletes.isEmpty());
    EXPECT_EQ(vault->status().keys.size(), 2u);
    // The sealed row still opens, so a failed reset leaves no overwritten secret behind either.
    EXPECT_EQ(vault->read(storedSecret("a"), locator("a")),
              SecretReadResult(SecretReadOk{QStringLiteral("alpha")}));
}

// The refusal is an exception and not an empty result, and both keys stay in the table.
TEST_F(ResetTest, AConflictCopysVaultRefuses) {
    auto vault = makeVault();
    auto copy = vault->forConflictCopy(dao);
    EXPECT_THROW(runTask(copy->resetSavedCredentials()), std::logic_error);
    EXPECT_EQ(keyStates().size(), 2u);
}

// ---- with the source manager

class ResetManager : public UnscriptedSourceManager {
public:
    std::vector<MediaServerLogin> logins;
    bool loginsFail = false;
    bool disposeFails = false;
    int disposals = 0;
    std::vector<MediaServerLogin> released;
    // What the vault held when the adapters were dropped.
    std::optional<std::size_t> keysAtDisposal;
    // Has to be set before a reset runs, because disposeAll reads the vault's status through it
    // without a null check.
    CredentialVault* vault = nullptr;

    // As this is a coroutine, the exception is kept in the task and surfaces when the caller
    // awaits it.
    QCoro::Task<std::vector<MediaServerLogin>> readableLogins() override {
        if (loginsFail)
            throw KestroError(QStringLiteral("database gone"));
        std::vector<MediaServerLogin> copy = logins;
        co_return copy;
    }
    QCoro::Task<> disposeAll() override {
        // Counted and recorded before the possible throw, so a failing disposal still shows up as
        // an attempt.
        ++disposals;
        keysAtDisposal = vault->status().keys.size();
        if (disposeFails)
            throw KestroError(QStringLiteral("adapter stuck"));
        co_return;
    }
    void releaseForgottenLogins(std::vector<MediaServerLogin> forgotten) override {
        released = std::move(forgotten);
    }
};

// The token is also part of the source id: "t1" gives "j-t1", so two sign-ins never share a
// source.
MediaServerLogin loginOf(const QString& token) {
    MediaSource source;
    source.id = QStringLiteral("j-") + token;
    source.type = SourceType::jellyfin;
    return MediaServerLogin{source, QStringLiteral("http://media.lan:8096"), token};
}

TEST_F(ResetTest, TheResetDropsTheAdaptersAfterTheKeysAndRevokesTheSignInsReadBefore) {
    auto vault = makeVault();
    ResetManager manager;
    manager.vault = vault.get();
    manager.logins = {loginOf("t1"), loginOf("t2")};
    SavedCredentialsReset reset(*vault, manager);

    // The vault was not opened by the test; the reset deletes both keys all the same.
    EXPECT_EQ(runTask(reset.run()), (VaultResetResult{2, 0, false}));
    EXPECT_EQ(manager.disposals, 1);
    // No keys were left at the moment of disposal, which proves that the adapters were dropped
    // after the keys.
    EXPECT_EQ(manager.keysAtDisposal, 0u);
    ASSERT_EQ(manager.released.size(), 2u);
    EXPECT_EQ(manager.released[1].accessToken, "t2");
}

TEST_F(ResetTest, FailuresAroundTheVaultNeverSkipDroppingTheAdapters) {
    auto vault = makeVault();
    ResetManager manager;
    manager.vault = vault.get();
    manager.loginsFail = true;
    manager.disposeFails = true;
    SavedCredentialsReset reset(*vault, manager);
    // Unreadable sign-ins and a failing drop still give the vault's result.
    EXPECT_EQ(runTask(reset.run()), (VaultResetResult{2, 0, false}));
    EXPECT_TRUE(manager.released.empty());
    EXPECT_EQ(manager.disposals, 1);

    // The vault's failure reaches the caller after the adapters were dropped.
    exec("CREATE TRIGGER keep_keys BEFORE DELETE ON vault_keys "
         "BEGIN SELECT RAISE(ABORT, 'keys kept'); END");
    // The first reset emptied the table, and the trigger fires per deleted row. Without a new key
    // there would be nothing to delete and the second reset would succeed.
    addKey("keyC", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, dekOf(4),
           30);
    auto second = makeVault();
    // The disposal looks at the vault being reset, so the pointer has to follow the change of
    // vault.
    manager.vault = second.get();
    manager.loginsFail = false;
    manager.logins = {loginOf("t1")};
    SavedCredentialsReset failing(*second, manager);
    EXPECT_TRUE(runTaskFailure(failing.run()));
    // One disposal from each reset, the second despite the vault's failure.
    EXPECT_EQ(manager.disposals, 2);
    EXPECT_TRUE(manager.released.empty()) << "nothing was forgotten, so nothing is revoked";
}

// ---- through the stored sources

class ResetWithSourcesTest : public VaultTest {
protected:
    // Runs before each test but after the members below are constructed, so their constructors
    // cannot count on the registry being filled.
    void SetUp() override { SourceRegistry::instance().bootstrap(); }

    static MediaSource webdav(const QString& id, const QString& password) {
        MediaSource source;
        source.id = id;
        source.name = id;
        source.type = SourceType::webdav;
        source.config = {{"serverUrl", "http://dav.lan"},
                         {"username", "user"},
                         {"password", password.toStdString()},
                         {"authType", "basic"}};
        return source;
    }

    // Declaration order matters: the repository uses the vault and the manager uses the
    // repository, and destruction runs in reverse.
    std::unique_ptr<CredentialVault> vault = makeVault();
    SqliteSourceRepository repository{*db, vault.get()};
    // The factory always throws a plain KestroError. The test below catches only the credentials
    // exception, so it passes only if the manager refuses before it tries to build an adapter.
    CachingSourceManager manager{
        *db, repository, {},
        [](const MediaSource& source, const AdapterContext&) -> std::shared_ptr<SourceAdapter> {
            throw KestroError(QStringLiteral("no adapter for ") + source.id);
        }};
};

TEST_F(ResetWithSourcesTest, AfterAResetTheSourcesAskForTheirPasswordsAndNothingDecrypts) {
    runTask(manager.addSource(webdav("w1", "first secret")));
    runTask(manager.addSource(webdav("w2", "second secret")));
    // Confirms that the password could be read back before the reset, so its absence later is the
    // reset's doing.
    ASSERT_EQ(runTask(manager.getSource("w1"))->config["password"], "first secret");
    // A copy, because the reset empties the scripted store and the old keys are needed for the
    // last check.
    const std::map<QString, QByteArray> keysBefore = scripted->keys;
    ASSERT_FALSE(keysBefore.empty());

    SavedCredentialsReset reset(*vault, manager);
    const VaultResetResult result = runTask(reset.run());
    EXPECT_EQ(result.failed, 0);
    EXPECT_FALSE(result.listFailed);

    for (const QString& id : {QStringLiteral("w1"), QStringLiteral("w2")}) {
        SCOPED_TRACE(id.toStdString());
        // Goes through the same caching manager as before, so a password still served from its
        // cache would be noticed.
        const std::optional<MediaSource> source = runTask(manager.getSource(id));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->credentialStatus, CredentialStatus::needsReentry);
        const auto password = source->config.find("password");
        // A missing entry, a value that is not a string and an empty string all count as no
        // password.
        EXPECT_TRUE(password == source->config.end() || !password->is_string() ||
                    password->get<std::string>().empty());
        try {
            runTask(manager.getAdapter(id));
            ADD_FAILURE() << "an adapter was made without the password";
        } catch (const CredentialsUnavailableException& e) {
            EXPECT_EQ(e.status(), CredentialStatus::needsReentry);
        }
    }

    // Every sealed row is still there, and none opens under any key this device ever had.
    const auto rows = runTask(dao.secretsOf(QStringLiteral("source"), {"w1", "w2"}));
    ASSERT_EQ(rows.size(), 2u);
    for (const CredentialSecretRow& row : rows) {
        // Built from the row's own owner and field, so a failure to open cannot be blamed on a
        // wrong locator.
        const SecretLocator where{SecretScope::source, row.ownerId, row.field};
        const SealedSecret stored{int(row.v), row.kid, row.nonce, row.ct};
        for (const auto& [kid, dek] : keysBefore) {
            EXPECT_THROW(SecretEnvelope::open(where, dek, stored), SecretEnvelopeException)
                << row.ownerId.toStdString() << " under " << kid.toStdString();
        }
    }
}

} // namespace
} // namespace kestro::test
