#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

#include "domain/security/legacy_secrets_scan.h"
#include "domain/security/secret_field_writer.h"
#include "sweeper_fixture.h"

namespace kestro::test {
namespace {

using nlohmann::ordered_json;

const QString kOwner = QStringLiteral("s1");
const QString kPassword = QStringLiteral("password");
const QString kHeaders = QStringLiteral("headers");
const QString kToken = QStringLiteral("token");
// The owner's own write in the same transaction, so a rollback shows.
const QString kOwnerRow = QStringLiteral("owner_row");

SecretFieldIntent intent(const QString& field, const ordered_json& raw, bool applicable = true,
                         SecretClass secretClass = SecretClass::portable) {
    return SecretFieldIntent::fromRaw(field, secretClass, applicable, raw);
}

struct Saved {
    SecretWriteKeys keys;
    SecretWriteOutcome outcome;
};

struct SaveCall {
    std::vector<SecretFieldIntent> intents;
    SecretWriteMode mode = SecretWriteMode::save;
    bool shownToUser = true;
    // Run and committed between keysFor and the owner's transaction.
    QString betweenSql;
    // Keys handed to apply in place of those keysFor prepared.
    std::optional<SecretWriteKeys> keysOverride;
};

// The owners' calling order: the keys inside the exclusive section, then one transaction with
// the owner's row and the secret rows.
QCoro::Task<Saved> saveBody(SecretFieldWriter& writer, AppDatabase& db, VaultWriter& vaultWriter,
                            SaveCall call) {
    Saved saved;
    saved.keys = co_await writer.keysFor(vaultWriter, SecretScope::source, kOwner, call.intents);
    if (!call.betweenSql.isEmpty()) {
        auto between = [sql = call.betweenSql](DbConnection& c) { c.execute(sql); };
        co_await db.run(std::move(between));
    }
    const SecretWriteKeys keys = call.keysOverride.value_or(saved.keys);
    const AppMetaStore meta(db);
    auto body = [&writer, &call, keys, meta](DbConnection& c) {
        meta.write(c, kOwnerRow, QStringLiteral("saved"));
        return writer.apply(c, SecretScope::source, kOwner, call.intents, keys, call.mode,
                            call.shownToUser);
    };
    saved.outcome = co_await db.transaction(std::move(body));
    co_return saved;
}

class SecretFieldWriterTest : public SweeperTest {
protected:
    QCoro::Task<Saved> saving(SaveCall call, CredentialVault& target) {
        SecretFieldWriter writer(db->vaultDao(), target);
        auto body = [&writer, this, call](VaultWriter& w) {
            return saveBody(writer, *db, w, call);
        };
        QCoro::Task<Saved> task = target.exclusive(std::move(body));
        Saved saved = co_await std::move(task);
        co_return saved;
    }
    Saved save(SaveCall call, CredentialVault* on = nullptr) {
        return runTask(saving(std::move(call), on ? *on : *vault));
    }
    std::exception_ptr saveFailure(SaveCall call) {
        return runTaskFailure(saving(std::move(call), *vault));
    }

    std::map<QString, CredentialSecretRow> rows() {
        std::map<QString, CredentialSecretRow> byField;
        for (CredentialSecretRow& row :
             runTask(db->vaultDao().secretsOf(QStringLiteral("source"), QStringList{kOwner})))
            byField.emplace(row.field, std::move(row));
        return byField;
    }
    SecretReadResult readStored(const QString& field, CredentialVault* on = nullptr) {
        const CredentialSecretRow row = rows().at(field);
        return (on ? *on : *vault)
            .read(SealedSecret{int(row.v), row.kid, row.nonce, row.ct},
                  SecretLocator{SecretScope::source, kOwner, field});
    }
    void storeRow(const QString& field, const SealedSecret& sealed) {
        runTask(db->vaultDao().upsertSecret(
            CredentialSecretsCompanion::insert(QStringLiteral("source"), kOwner, field, sealed.v,
                                               sealed.kid, sealed.nonce, sealed.ct, clock.now())));
    }
};

TEST_F(SecretFieldWriterTest, ANewSecretIsSealedUnderANewKeyAndAnUnchangedOneIsLeftAlone) {
    const Saved first = save({{intent(kPassword, "hunter2")}});
    ASSERT_EQ(first.keys.size(), 1u);
    EXPECT_EQ(first.keys.begin()->first, SecretClass::portable);
    EXPECT_EQ(first.outcome.sealed, 1);
    EXPECT_EQ(keyFiles().size(), 1u);
    EXPECT_EQ(readStored(kPassword), SecretReadResult(SecretReadOk{QStringLiteral("hunter2")}));
    const CredentialSecretRow stored = rows().at(kPassword);
    EXPECT_EQ(stored.kid, first.keys.begin()->second.kid);
    EXPECT_EQ(stored.updatedAt.microsSinceEpoch / 1'000'000,
              clock.now().microsSinceEpoch / 1'000'000);

    // Saving the same value again asks for no key and writes nothing.
    clock.advance(std::chrono::hours(1));
    const Saved again = save({{intent(kPassword, "hunter2")}});
    EXPECT_TRUE(again.keys.empty());
    EXPECT_EQ(again.outcome.sealed, 0);
    EXPECT_EQ(rows().at(kPassword), stored);

    // A changed value is sealed anew under the same current key.
    const Saved changed = save({{intent(kPassword, "correct horse")}});
    EXPECT_EQ(changed.outcome.sealed, 1);
    EXPECT_EQ(rows().at(kPassword).kid, stored.kid);
    EXPECT_NE(rows().at(kPassword).nonce, stored.nonce);
    EXPECT_EQ(readStored(kPassword),
              SecretReadResult(SecretReadOk{QStringLiteral("correct horse")}));
    EXPECT_EQ(keyFiles().size(), 1u);
}

TEST_F(SecretFieldWriterTest, NamedValuesInAnotherOrderAreNotResealed) {
    save({{intent(kHeaders, ordered_json{{"X-A", "1"}, {"X-B", "2"}})}});
    const CredentialSecretRow stored = rows().at(kHeaders);

    const Saved reordered = save({{intent(kHeaders, ordered_json{{"X-B", "2"}, {"X-A", "1"}})}});
    EXPECT_TRUE(reordered.keys.empty());
    EXPECT_EQ(reordered.outcome.sealed, 0);
    EXPECT_EQ(rows().at(kHeaders), stored);

    const Saved changed = save({{intent(kHeaders, ordered_json{{"X-B", "2"}, {"X-A", "3"}})}});
    EXPECT_EQ(changed.outcome.sealed, 1);
    EXPECT_EQ(readStored(kHeaders),
              SecretReadResult(SecretReadOk{SecretFields{{"X-B", "2"}, {"X-A", "3"}}}));
}

TEST_F(SecretFieldWriterTest, FieldsOfOneClassShareOneKeyAndEachClassGetsItsOwn) {
    const Saved saved = save({{intent(kPassword, "pw"), intent(kHeaders, ordered_json{{"X", "y"}}),
                               intent(kToken, "tok", true, SecretClass::device)}});
    EXPECT_EQ(saved.outcome.sealed, 3);
    ASSERT_EQ(saved.keys.size(), 2u);
    EXPECT_NE(saved.keys.at(SecretClass::portable).kid, saved.keys.at(SecretClass::device).kid);
    EXPECT_EQ(keyFiles().size(), 2u);
    const auto stored = rows();
    EXPECT_EQ(stored.at(kPassword).kid, stored.at(kHeaders).kid);
    EXPECT_EQ(stored.at(kToken).kid, saved.keys.at(SecretClass::device).kid);
}

TEST_F(SecretFieldWriterTest, AnEmptiedFieldIsDeletedOnlyWhenTheUserSawAReadableValue) {
    struct Case {
        const char* name;
        SecretWriteMode mode;
        bool shownToUser;
        bool deleted;
    };
    for (const Case& c : {Case{"saved, shown", SecretWriteMode::save, true, true},
                          Case{"saved, not shown", SecretWriteMode::save, false, false},
                          Case{"migrated", SecretWriteMode::migrate, true, false}}) {
        SCOPED_TRACE(c.name);
        save({{intent(kPassword, "pw")}});
        SaveCall emptied{{intent(kPassword, nullptr)}, c.mode, c.shownToUser};
        const Saved saved = save(emptied);
        EXPECT_TRUE(saved.keys.empty());
        EXPECT_EQ(saved.outcome.sealed, 0);
        EXPECT_EQ(rows().contains(kPassword), !c.deleted);
    }

    // A value whose key cannot be read now is kept, although the user emptied the field.
    save({{intent(kPassword, "pw")}});
    ASSERT_EQ(keyFiles().size(), 1u);
    const QString keyFile = xdg.appDataDir() + QStringLiteral("/vault/") + keyFiles().front();
    ASSERT_TRUE(QFile::remove(keyFile));
    auto locked = makeVault(db->vaultDao());
    open(*locked);
    ASSERT_TRUE(std::holds_alternative<SecretReadUnavailable>(readStored(kPassword, locked.get())));
    save({{intent(kPassword, "")}}, locked.get());
    EXPECT_TRUE(rows().contains(kPassword));
    locked->dispose();
}

TEST_F(SecretFieldWriterTest, AFieldThatStopsApplyingIsDeletedOnSaveAndKeptOnMigration) {
    save({{intent(kPassword, "pw"), intent(kToken, "tok")}});

    const Saved migrated = save(
        {{intent(kPassword, "pw", false), intent(kToken, "tok", false)}, SecretWriteMode::migrate});
    EXPECT_EQ(migrated.outcome.sealed, 0);
    EXPECT_EQ(rows().size(), 2u);

    const Saved saved = save({{intent(kPassword, "pw", false), intent(kToken, "tok")}});
    EXPECT_EQ(saved.outcome.sealed, 0);
    EXPECT_FALSE(rows().contains(kPassword));
    EXPECT_TRUE(rows().contains(kToken));
}

TEST_F(SecretFieldWriterTest, AStoredValueThatReadsLostIsReplacedEvenWithTheSameText) {
    // Sealed under a key the vault has no record of.
    const QByteArray strayKey(32, 'k');
    const SecretLocator locator{SecretScope::source, kOwner, kPassword};
    storeRow(kPassword, SecretEnvelope::seal(locator, strayKey, QStringLiteral("stray"),
                                             QStringLiteral("pw")));
    open(*vault);
    ASSERT_EQ(readStored(kPassword), SecretReadResult(SecretReadLost{VaultLostReason::unknownKid}));

    const Saved saved = save({{intent(kPassword, "pw")}});
    EXPECT_EQ(saved.keys.size(), 1u);
    EXPECT_EQ(saved.outcome.sealed, 1);
    EXPECT_EQ(readStored(kPassword), SecretReadResult(SecretReadOk{QStringLiteral("pw")}));
}

TEST_F(SecretFieldWriterTest, AMissingKeyFailsTheWholeTransaction) {
    SaveCall call{{intent(kToken, "tok", true, SecretClass::device)}};
    call.keysOverride = SecretWriteKeys{};
    const std::exception_ptr failure = saveFailure(call);
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "no device key prepared for SecretLocator(source/s1/token)");
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(meta("owner_row"), std::nullopt);
}

TEST_F(SecretFieldWriterTest, AKeyRecordRemovedElsewhereRefusesTheWriteAndReopensTheVault) {
    std::vector<VaultPhase> phases;
    QObject::connect(vault.get(), &CredentialVault::statusChanged,
                     [&](const VaultStatus& status) { phases.push_back(status.phase); });
    SaveCall call{{intent(kPassword, "pw")}};
    call.betweenSql = QStringLiteral("DELETE FROM vault_keys");
    const std::exception_ptr failure = saveFailure(call);
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const VaultUnavailableException& e) {
        EXPECT_EQ(e.reason, VaultUnavailableReason::openFailed);
        EXPECT_EQ(e.secretClass, SecretClass::portable);
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(meta("owner_row"), std::nullopt);
    // The vault learns that its key table changed and opens again from the table.
    ASSERT_TRUE(processEventsUntil([&] {
        return std::find(phases.begin(), phases.end(), VaultPhase::failed) != phases.end() &&
               vault->status().phase == VaultPhase::open;
    }));
    EXPECT_TRUE(vault->status().keys.empty());
}

TEST(SecretFieldIntentTest, NormalisedValues) {
    struct Case {
        const char* name;
        ordered_json raw;
        std::optional<SecretValue> value;
    };
    const Case cases[] = {
        {"null", nullptr, std::nullopt},
        {"empty text", "", std::nullopt},
        {"text", "pw", SecretValue(QStringLiteral("pw"))},
        {"integer", 42, SecretValue(QStringLiteral("42"))},
        {"real", 5.5, SecretValue(QStringLiteral("5.5"))},
        {"boolean", true, SecretValue(QStringLiteral("true"))},
        {"empty map", ordered_json::object(), std::nullopt},
        {"map", ordered_json{{"b", "1"}, {"a", nullptr}, {"c", 2}},
         SecretValue(SecretFields{{"b", "1"}, {"a", ""}, {"c", "2"}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeSecretValue(c.raw), c.value) << c.name;
}

TEST(SecretFieldIntentTest, ValueEqualityAndTextForm) {
    const SecretValue ab = SecretFields{{"a", "1"}, {"b", "2"}};
    EXPECT_TRUE(secretValuesEqual(ab, SecretFields{{"b", "2"}, {"a", "1"}}));
    EXPECT_FALSE(secretValuesEqual(ab, SecretFields{{"a", "1"}, {"b", "3"}}));
    EXPECT_FALSE(secretValuesEqual(ab, SecretFields{{"a", "1"}}));
    EXPECT_FALSE(secretValuesEqual(QStringLiteral("1"), SecretFields{{"a", "1"}}));
    EXPECT_TRUE(secretValuesEqual(QStringLiteral("x"), QStringLiteral("x")));

    EXPECT_EQ(intent(kPassword, "hunter2").toString(),
              QStringLiteral("SecretFieldIntent(password, portable, applicable: true, <value>)"));
    EXPECT_EQ(intent(kToken, nullptr, false, SecretClass::device).toString(),
              QStringLiteral("SecretFieldIntent(token, device, applicable: false, empty)"));
}

TEST(LegacySecretsScanTest, SumsAndClassesToSeal) {
    const LegacySecretsScan sum =
        LegacySecretsScan(1, {SecretClass::device}) +
        LegacySecretsScan(2, {SecretClass::portable, SecretClass::device});
    EXPECT_EQ(sum.rows, 3);
    EXPECT_EQ(sum.classes, (std::vector<SecretClass>{SecretClass::device, SecretClass::portable}));
    EXPECT_EQ(sum.toString(),
              QStringLiteral("LegacySecretsScan(rows: 3, classes: [device, portable])"));

    EXPECT_TRUE(LegacySecretsScan::classesToSeal(
                    {intent(kPassword, nullptr), intent(kToken, "tok", false, SecretClass::device)})
                    .empty());
    EXPECT_EQ(LegacySecretsScan::classesToSeal({intent(kToken, "t", true, SecretClass::device),
                                                intent(kPassword, "p"), intent(kHeaders, "h")}),
              (std::vector<SecretClass>{SecretClass::device, SecretClass::portable}));
}

} // namespace
} // namespace kestro::test
