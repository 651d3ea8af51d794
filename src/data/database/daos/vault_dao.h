#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/credential_secret_row.h"
#include "data/database/rows/vault_key_row.h"
#include "toolkit/kestro_error.h"
#include "toolkit/timestamp.h"

namespace kestro {

// promoteToCurrent was asked for a key that is gone or being reclaimed; nothing
// changed.
class VaultKeyStateError : public KestroError {
public:
    using KestroError::KestroError;
};

// installCurrentKey was given a kid that already has a row; nothing changed.
class DuplicateVaultKeyError : public KestroError {
public:
    explicit DuplicateVaultKeyError(QString kid);
    QString kid() const { return kid_; }

private:
    QString kid_;
};

// The vault's key registry (vault_keys) and sealed secrets
// (credential_secrets). It holds no key material. Every guard of the key life
// cycle (state tests, "no secret references the key", "the row still holds what
// the caller read") sits in the statement that makes the change, so other
// writers between the vault's own steps cannot orphan or lose a secret.
//
// Each operation has an awaited form and a synchronous form that joins the
// caller's running transaction (the vault's field writer and scrub use those
// inside their own transactions). "Now" is always given by the caller.
class VaultDao {
public:
    // secretsOf binds at most this many owner ids in one query.
    static constexpr int kOwnerIdsPerQuery = 500;

    explicit VaultDao(AppDatabase& db) : db_(db) {}

    // ---- key registry
    // Every key row, oldest first (rows of the same second in insertion order).
    QCoro::Task<std::vector<VaultKeyRow>> allKeys();
    std::vector<VaultKeyRow> allKeys(DbConnection& c) const;
    // True when the kid's row exists and is "current" or "retiring".
    QCoro::Task<bool> isKeyWritable(QString kid);
    bool isKeyWritable(DbConnection& c, const QString& kid) const;
    // One transaction: the class's current keys become "retiring" (retired_at =
    // now), then the key is inserted as "current" without retired_at.
    // DuplicateVaultKeyError on an existing kid, with the retire step rolled
    // back.
    QCoro::Task<> installCurrentKey(VaultKeysCompanion key, Timestamp now);
    void installCurrentKey(DbConnection& c, const VaultKeysCompanion& key,
                           const Timestamp& now) const;
    // One transaction: makes a writable key the class's only current key;
    // VaultKeyStateError when the key is missing or "reclaiming".
    QCoro::Task<> promoteToCurrent(QString keyClass, QString kid, Timestamp now);
    void promoteToCurrent(DbConnection& c, const QString& keyClass, const QString& kid,
                          const Timestamp& now) const;
    // "retiring"/"reclaiming" -> "reclaiming" while no secret has the kid; false
    // when refused.
    QCoro::Task<bool> markReclaimingIfUnreferenced(QString kid);
    bool markReclaimingIfUnreferenced(DbConnection& c, const QString& kid) const;
    // Deletes a "reclaiming" row while no secret has the kid; false when refused.
    QCoro::Task<bool> deleteReclaimingKey(QString kid);
    bool deleteReclaimingKey(DbConnection& c, const QString& kid) const;
    // One transaction: deletes every key row, then inserts the given records as
    // they are.
    QCoro::Task<> replaceAllKeys(std::vector<VaultKeyRow> rows);
    void replaceAllKeys(DbConnection& c, const std::vector<VaultKeyRow>& rows) const;
    QCoro::Task<qint64> deleteAllKeys();
    qint64 deleteAllKeys(DbConnection& c) const;
    // One transaction: gives every sealed secret a random nonce and ciphertext of the
    // lengths it had (the rows, their kids and times stay), then deletes every key row. So
    // nothing stays decryptable even where a key outlives its row. Answers the number of
    // secrets overwritten.
    QCoro::Task<qint64> overwriteSecretsAndDeleteAllKeys();
    qint64 overwriteSecretsAndDeleteAllKeys(DbConnection& c) const;

    // ---- sealed secrets
    // Rows of the scope whose owner is one of the ids (duplicates dropped, first
    // kept), queried 500 ids at a time, in chunk order. No ids, no query.
    QCoro::Task<std::vector<CredentialSecretRow>> secretsOf(QString scope, QStringList ownerIds);
    std::vector<CredentialSecretRow> secretsOf(DbConnection& c, const QString& scope,
                                               QStringList ownerIds) const;
    QCoro::Task<std::vector<CredentialSecretRow>> secretsUnderKid(QString kid);
    std::vector<CredentialSecretRow> secretsUnderKid(DbConnection& c, const QString& kid) const;
    // kid -> number of secrets sealed under it; kids without secrets are absent.
    QCoro::Task<std::map<QString, qint64>> secretCountsByKid();
    std::map<QString, qint64> secretCountsByKid(DbConnection& c) const;
    // Inserts, or on a conflict of (scope, owner_id, field) updates the row with
    // the values.
    QCoro::Task<> upsertSecret(CredentialSecretsCompanion secret);
    void upsertSecret(DbConnection& c, const CredentialSecretsCompanion& secret) const;
    QCoro::Task<qint64> deleteSecret(QString scope, QString ownerId, QString field);
    qint64 deleteSecret(DbConnection& c, const QString& scope, const QString& ownerId,
                        const QString& field) const;
    QCoro::Task<qint64> deleteSecretsOf(QString scope, QString ownerId);
    qint64 deleteSecretsOf(DbConnection& c, const QString& scope, const QString& ownerId) const;
    // Deletes "source" and "danmaku_server" secrets whose owner row no longer
    // exists.
    QCoro::Task<qint64> deleteOrphanSecrets();
    qint64 deleteOrphanSecrets(DbConnection& c) const;
    // Compare-and-swap: moves the row onto the new kid, nonce and ct only while
    // it still has the kid and nonce the caller read and the new key is "current"
    // or "retiring". v and updated_at stay. Answers 0 when the race was lost.
    QCoro::Task<qint64> resealSecret(QString scope, QString ownerId, QString field, QString readKid,
                                     QByteArray readNonce, QString newKid, QByteArray newNonce,
                                     QByteArray newCt);
    qint64 resealSecret(DbConnection& c, const QString& scope, const QString& ownerId,
                        const QString& field, const QString& readKid, const QByteArray& readNonce,
                        const QString& newKid, const QByteArray& newNonce,
                        const QByteArray& newCt) const;

private:
    AppDatabase& db_;
};

} // namespace kestro
