#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/row_reader.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_printing.h"
#include "kestro_keystore/guarded_device_key_store.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/async/shared_future.h"

namespace kestro {
inline void PrintTo(const VaultSummary& summary, std::ostream* os) {
    *os << summary.toString().toStdString();
}
inline void PrintTo(const VaultKeyView& view, std::ostream* os) {
    *os << view.toString().toStdString();
}
} // namespace kestro

namespace kestro::test {

// The two key ids the vault tests rotate between.
inline const QString kCurrent = QStringLiteral("current");
inline const QString kRetiring = QStringLiteral("retiring");

// A key store whose every answer the test decides. By default it keeps what is written and
// answers reads from that; the override tables replace answers kid by kid.
class ScriptedKeyStore : public DeviceKeyStore {
public:
    struct Write {
        QString kid;
        SecretClass secretClass;
        bool allowFileFallback;
    };

    ~ScriptedKeyStore() override { release(); }

    // Lets every read that was told to hang answer, so nothing is left suspended.
    void release() { hang_.complete(); }

    std::map<QString, QByteArray> keys;
    std::map<QString, KeyReadResult> readAnswers;
    std::set<QString> hangingKids;
    std::set<QString> throwingKids;
    std::optional<KeyWriteResult> writeAnswer;
    KeyProtection writeProtection = KeyProtection::linuxSecretService;
    std::optional<KeyStoreError> fallbackReason;
    std::optional<KeyDeleteResult> deleteAnswer;
    std::optional<KeyListResult> listAnswer;
    // When set, each delete notes how many secret rows still named the kid at that moment.
    VaultDao* countRowsAtDelete = nullptr;

    QStringList reads;
    std::vector<Write> writes;
    QStringList deletes;
    std::map<QString, qint64> rowsAtDelete;

    QCoro::Task<KeyReadResult> read(QString kid) override {
        reads.append(kid);
        if (throwingKids.contains(kid))
            throw KestroError(QStringLiteral("the keyring went away"));
        if (hangingKids.contains(kid)) {
            const SharedFuture<void> hanging = hang_.future();
            co_await hanging;
            co_return KeyNotFound{};
        }
        if (auto answer = readAnswers.find(kid); answer != readAnswers.end())
            co_return answer->second;
        if (auto key = keys.find(kid); key != keys.end())
            co_return KeyFound{key->second, protectionOf(kid)};
        co_return KeyNotFound{};
    }

    QCoro::Task<KeyWriteResult> write(QString kid, QByteArray dek, SecretClass secretClass,
                                      bool allowFileFallback) override {
        writes.push_back({kid, secretClass, allowFileFallback});
        if (writeAnswer)
            co_return *writeAnswer;
        keys[kid] = dek;
        protections[kid] = writeProtection;
        co_return KeyWriteOk{writeProtection, 1, fallbackReason};
    }

    QCoro::Task<KeyDeleteResult> remove(QString kid) override {
        deletes.append(kid);
        if (countRowsAtDelete) {
            const std::map<QString, qint64> counts =
                co_await countRowsAtDelete->secretCountsByKid();
            rowsAtDelete[kid] = counts.contains(kid) ? counts.at(kid) : 0;
        }
        if (deleteAnswer)
            co_return *deleteAnswer;
        keys.erase(kid);
        co_return KeyDeleted{};
    }

    QCoro::Task<KeyListResult> list() override {
        if (listAnswer)
            co_return *listAnswer;
        KeyListOk ok;
        for (const auto& [kid, bytes] : keys)
            ok.kids.append(kid);
        co_return ok;
    }

    QCoro::Task<nlohmann::ordered_json> describe() override {
        co_return nlohmann::ordered_json{
            {"platform", "linux"}, {"osVersion", "test"}, {"fileFallbackSupported", true}};
    }

    // The protection a stored key reads back with.
    KeyProtection protectionOf(const QString& kid) const {
        auto found = protections.find(kid);
        return found == protections.end() ? KeyProtection::linuxSecretService : found->second;
    }
    std::map<QString, KeyProtection> protections;

    void raiseProtectedDataAvailable() { emit protectedDataAvailable(); }

private:
    SharedFuture<void>::Promise hang_;
};

// A real database file, a scripted key store behind the client's time limits, and timers on
// the scripted clock.
class VaultTest : public TempDirTest {
protected:
    using Keys = std::vector<VaultKeyRow>;

    ~VaultTest() override {
        scripted->release();
        processEventsFor(std::chrono::milliseconds(20));
    }

    std::unique_ptr<CredentialVault> makeVault() {
        return std::make_unique<CredentialVault>(dao, keyStore, timers.starter());
    }
    static void open(CredentialVault& vault) { runTask(vault.open().wait()); }

    static QByteArray dekOf(char seed) {
        QByteArray bytes(32, Qt::Uninitialized);
        for (int i = 0; i < 32; ++i)
            bytes[i] = char(seed * 13 + i * 5 + 1);
        return bytes;
    }
    static Timestamp at(qint64 seconds) {
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros + seconds * 1'000'000);
    }

    // A key record of the given state whose key check matches `dek` (the store holds the key
    // only when `inStore`).
    void addKey(const QString& kid, SecretClass secretClass, KeyProtection protection,
                const QString& state, const QByteArray& dek, qint64 createdAt, bool inStore = true,
                const QString& alg = QStringLiteral("A256GCM")) {
        addKeyRow(kid, toWire(secretClass), toWire(protection), state, dek, createdAt, alg);
        if (inStore) {
            scripted->keys[kid] = dek;
            scripted->protections[kid] = protection;
        }
    }
    void addKeyRow(const QString& kid, const QString& keyClass, const QString& protection,
                   const QString& state, const QByteArray& dek, qint64 createdAt,
                   const QString& alg = QStringLiteral("A256GCM")) {
        const VaultKeyCheck check = SecretEnvelope::sealCheck(dek, kid);
        VaultKeyRow row{kid,      keyClass, alg,           protection,  check.nonce,
                        check.ct, state,    at(createdAt), std::nullopt};
        auto body = [row](DbConnection& c) { c.insert(VaultKeyRow::table(), row.toColumns()); };
        runTask(db->run(std::move(body)));
    }

    static SecretLocator locator(const QString& owner,
                                 const QString& field = QStringLiteral("password")) {
        return SecretLocator{SecretScope::source, owner, field};
    }
    // Seals `value` for the owner's field under the key and stores the row.
    SealedSecret addSecret(const QString& owner, const QString& kid, const QByteArray& dek,
                           const SecretValue& value,
                           const QString& field = QStringLiteral("password")) {
        const SealedSecret sealed = SecretEnvelope::seal(locator(owner, field), dek, kid, value);
        storeRow(owner, field, sealed);
        return sealed;
    }
    void storeRow(const QString& owner, const QString& field, const SealedSecret& sealed) {
        runTask(dao.upsertSecret(
            CredentialSecretsCompanion::insert(QStringLiteral("source"), owner, field, sealed.v,
                                               sealed.kid, sealed.nonce, sealed.ct, at(0))));
    }
    // The stored row of the owner's field as a sealed secret.
    SealedSecret storedSecret(const QString& owner,
                              const QString& field = QStringLiteral("password")) {
        const auto rows = runTask(dao.secretsOf(QStringLiteral("source"), QStringList{owner}));
        for (const CredentialSecretRow& row : rows) {
            if (row.field == field)
                return SealedSecret{int(row.v), row.kid, row.nonce, row.ct};
        }
        ADD_FAILURE() << "no stored secret for " << owner.toStdString();
        return {};
    }

    void exec(QString sql) {
        auto body = [sql = std::move(sql)](DbConnection& c) { c.execute(sql); };
        runTask(db->run(std::move(body)));
    }
    // kid -> state of every key row.
    std::map<QString, QString> keyStates() {
        std::map<QString, QString> states;
        for (const VaultKeyRow& row : runTask(dao.allKeys()))
            states[row.kid] = row.state;
        return states;
    }
    // Makes every promotion in the database fail until allowPromotions().
    void refusePromotions() {
        exec(QStringLiteral("CREATE TRIGGER refuse_promotion BEFORE UPDATE OF state ON vault_keys "
                            "BEGIN SELECT RAISE(ABORT, 'promotion refused'); END"));
    }
    void allowPromotions() { exec(QStringLiteral("DROP TRIGGER refuse_promotion")); }

    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    VaultDao& dao = db->vaultDao();
    std::shared_ptr<ScriptedKeyStore> scripted = std::make_shared<ScriptedKeyStore>();
    // Short limits: a read that hangs runs out of time quickly.
    std::shared_ptr<DeviceKeyStore> keyStore = std::make_shared<GuardedDeviceKeyStore>(
        scripted, KeyStoreTimeouts{std::chrono::milliseconds(100), std::chrono::milliseconds(200),
                                   std::chrono::milliseconds(100), std::chrono::milliseconds(100),
                                   std::chrono::milliseconds(100)});
    ScriptedTimers timers{clock};
};

} // namespace kestro::test
