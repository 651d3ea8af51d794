/*
 * Keeps the registry of vault keys and the sealed secrets that refer to them by kid. A key moves
 * from current to retiring to reclaiming and is then deleted; a retiring key can be promoted back,
 * a reclaiming one cannot. Async methods run their DbConnection overload on the connection thread
 * through db_.run(). Steps that span several statements are wrapped in a transaction, while the
 * reclaim steps and the reseal put their condition inside a single statement, so the check and the
 * write cannot be separated. Secrets are handled here as nonce and ciphertext bytes; nothing here
 * seals or opens them.
 */
#include "data/database/daos/vault_dao.h"

#include <openssl/rand.h>
#include <optional>
#include <sqlite3.h>

namespace kestro {

namespace {
// These strings are the values stored in the state column, so changing one would stop the queries
// below from matching rows already written.
const QString kCurrent = QStringLiteral("current");
const QString kRetiring = QStringLiteral("retiring");
const QString kReclaiming = QStringLiteral("reclaiming");
// Scope values that tie a secret's owner_id to a table: deleteOrphanSecrets looks up the first in
// sources and the second in danmaku_servers.
const QString kSourceScope = QStringLiteral("source");
const QString kDanmakuServerScope = QStringLiteral("danmaku_server");
// Handed to execute() with raw SQL to name the table the statement writes. A new raw write needs
// the set that matches its table.
const TableSet kKeysWritten{QStringLiteral("vault_keys")};
const TableSet kSecretsWritten{QStringLiteral("credential_secrets")};

// Moves the class's "current" keys (but `spare`) to "retiring" with retired_at
// = now.
void retireCurrentKeys(DbConnection& c, const QString& keyClass, const Timestamp& now,
                       const std::optional<QString>& spare) {
    // Only state and retired_at are set, so the other columns of the matched rows stay as they
    // were. Keys already retiring do not match the condition and keep their earlier retired_at.
    VaultKeysCompanion retire;
    retire.state = kRetiring;
    retire.retiredAt = now;
    QString where = QStringLiteral("\"key_class\" = ? AND \"state\" = ?");
    SqlArgs args{sqlText(keyClass), sqlText(kCurrent)};
    // The extra condition and its argument must be added together, since arguments are bound by
    // position: class, state, then the spared kid.
    if (spare) {
        where += QStringLiteral(" AND \"kid\" <> ?");
        args.push_back(sqlText(*spare));
    }
    c.update(retire, where, args);
}

// Bytes from the process's secure random generator.
QByteArray randomBytes(qint64 count) {
    // The buffer starts uninitialized and RAND_bytes fills it; any result but 1 throws, so
    // unfilled bytes are never returned. A count of 0 skips the generator and gives an empty
    // array.
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw KestroError(QStringLiteral("the secure random generator failed"));
    return bytes;
}

} // namespace

// The base class is initialized first, so the message is built from kid before it is moved into
// kid_.
DuplicateVaultKeyError::DuplicateVaultKeyError(QString kid)
    : KestroError(QStringLiteral("a vault key with kid %1 already exists").arg(kid)),
      kid_(std::move(kid)) {}

// ---- key registry

QCoro::Task<std::vector<VaultKeyRow>> VaultDao::allKeys() {
    auto body = [this](DbConnection& c) { return allKeys(c); };
    co_return co_await db_.run(std::move(body));
}

// rowid settles the order of keys that share a created_at, so repeated reads list them alike.
std::vector<VaultKeyRow> VaultDao::allKeys(DbConnection& c) const {
    return c.selectRows<VaultKeyRow>(
        QStringLiteral("SELECT * FROM \"vault_keys\" ORDER BY \"created_at\" ASC, rowid ASC"));
}

QCoro::Task<bool> VaultDao::isKeyWritable(QString kid) {
    auto body = [=, this](DbConnection& c) { return isKeyWritable(c, kid); };
    co_return co_await db_.run(std::move(body));
}

// Writable means current or retiring. A reclaiming key and an unknown kid both answer false.
bool VaultDao::isKeyWritable(DbConnection& c, const QString& kid) const {
    return !c.select(QStringLiteral("SELECT 1 FROM \"vault_keys\" "
                                    "WHERE \"kid\" = ? AND \"state\" IN (?, ?)"),
                     {sqlText(kid), sqlText(kCurrent), sqlText(kRetiring)})
                .empty();
}

QCoro::Task<> VaultDao::installCurrentKey(VaultKeysCompanion key, Timestamp now) {
    auto body = [=, this](DbConnection& c) { installCurrentKey(c, key, now); };
    co_await db_.run(std::move(body));
}

void VaultDao::installCurrentKey(DbConnection& c, const VaultKeysCompanion& key,
                                 const Timestamp& now) const {
    const QString keyClass = key.keyClass.value().value_or(QString());
    // State and retired_at are overridden here, so whatever the caller put in those two slots has
    // no effect.
    const VaultKeysCompanion row = key.copyWith(kCurrent, Slot<Timestamp>::null());
    c.transaction([&](DbConnection& t) {
        // Retiring and inserting share one transaction: if the insert throws, the old current key
        // is current again and the class is not left without one.
        retireCurrentKeys(t, keyClass, now, std::nullopt);
        try {
            t.insert(row);
        } catch (const SqliteError& e) {
            // Only a primary key clash becomes DuplicateVaultKeyError. Other SQLite errors,
            // including other constraint failures, pass through unchanged, and both kinds roll the
            // transaction back.
            if (e.extendedCode() == SQLITE_CONSTRAINT_PRIMARYKEY)
                throw DuplicateVaultKeyError(row.kid.value().value_or(QString()));
            throw;
        }
    });
}

QCoro::Task<> VaultDao::promoteToCurrent(QString keyClass, QString kid, Timestamp now) {
    auto body = [=, this](DbConnection& c) { promoteToCurrent(c, keyClass, kid, now); };
    co_await db_.run(std::move(body));
}

void VaultDao::promoteToCurrent(DbConnection& c, const QString& keyClass, const QString& kid,
                                const Timestamp& now) const {
    c.transaction([&](DbConnection& t) {
        // Checked inside the transaction, before anything is written, so the state found here
        // still holds when the updates below run.
        if (!isKeyWritable(t, kid))
            throw VaultKeyStateError(
                QStringLiteral("a key that is gone or being reclaimed cannot be promoted"));
        // The promoted kid is spared, so a key that is already current stays so instead of passing
        // through retiring. Say A is current and B retiring: promoting B moves A to retiring with
        // retired_at = now, then sets B to current and clears its retired_at.
        retireCurrentKeys(t, keyClass, now, kid);
        VaultKeysCompanion promote;
        promote.state = kCurrent;
        promote.retiredAt = Slot<Timestamp>::null();
        t.update(promote, QStringLiteral("\"kid\" = ?"), {sqlText(kid)});
    });
}

QCoro::Task<bool> VaultDao::markReclaimingIfUnreferenced(QString kid) {
    auto body = [=, this](DbConnection& c) { return markReclaimingIfUnreferenced(c, kid); };
    co_return co_await db_.run(std::move(body));
}

// A current key never matches, so it has to be retired first. A key already reclaiming matches
// again, which lets an interrupted reclaim be repeated and still answer true. False means the key
// is unknown, current, or still named by at least one secret. Once this succeeds, isKeyWritable
// answers false for the kid and resealSecret refuses it as a target.
bool VaultDao::markReclaimingIfUnreferenced(DbConnection& c, const QString& kid) const {
    return c.execute(QStringLiteral("UPDATE vault_keys SET state = ? WHERE kid = ? AND state IN "
                                    "(?, ?) AND NOT EXISTS (SELECT 1 FROM credential_secrets "
                                    "WHERE kid = ?)"),
                     {sqlText(kReclaiming), sqlText(kid), sqlText(kRetiring), sqlText(kReclaiming),
                      sqlText(kid)},
                     kKeysWritten) > 0;
}

QCoro::Task<bool> VaultDao::deleteReclaimingKey(QString kid) {
    auto body = [=, this](DbConnection& c) { return deleteReclaimingKey(c, kid); };
    co_return co_await db_.run(std::move(body));
}

// The second half of a reclaim: the key must have been marked by markReclaimingIfUnreferenced. The
// reference test is repeated here, so a key that a secret names by now stays in place and the
// answer is false.
bool VaultDao::deleteReclaimingKey(DbConnection& c, const QString& kid) const {
    return c.execute(QStringLiteral("DELETE FROM vault_keys WHERE kid = ? AND state = ? AND NOT "
                                    "EXISTS (SELECT 1 FROM credential_secrets WHERE kid = ?)"),
                     {sqlText(kid), sqlText(kReclaiming), sqlText(kid)}, kKeysWritten) > 0;
}

QCoro::Task<> VaultDao::replaceAllKeys(std::vector<VaultKeyRow> rows) {
    auto body = [=, this](DbConnection& c) { replaceAllKeys(c, rows); };
    co_await db_.run(std::move(body));
}

void VaultDao::replaceAllKeys(DbConnection& c, const std::vector<VaultKeyRow>& rows) const {
    c.transaction([&](DbConnection& t) {
        // No condition is given, so the whole table is emptied before the new rows go in. A
        // failing insert, such as a kid given twice, brings the old keys back. An empty vector
        // leaves no keys at all.
        t.remove(vaultKeysTable());
        for (const VaultKeyRow& row : rows)
            t.insert(VaultKeyRow::table(), row.toColumns(), InsertMode::plain, row.toString());
    });
}

QCoro::Task<qint64> VaultDao::deleteAllKeys() {
    auto body = [this](DbConnection& c) { return deleteAllKeys(c); };
    co_return co_await db_.run(std::move(body));
}

qint64 VaultDao::deleteAllKeys(DbConnection& c) const {
    return c.remove(vaultKeysTable());
}

QCoro::Task<qint64> VaultDao::overwriteSecretsAndDeleteAllKeys() {
    auto body = [this](DbConnection& c) { return overwriteSecretsAndDeleteAllKeys(c); };
    co_return co_await db_.run(std::move(body));
}

// Replaces the nonce and ciphertext of the stored secrets with random bytes, then deletes the
// keys. The secret rows themselves remain, with their scope, owner, field and kid. As it is one
// transaction, a failure of the random generator halfway undoes the overwrites and keeps the keys.
// The answer counts overwritten secrets, not deleted keys.
qint64 VaultDao::overwriteSecretsAndDeleteAllKeys(DbConnection& c) const {
    return c.transaction([&](DbConnection& t) {
        // Only the lengths are read, so the stored bytes are not loaded. A row with a 12-byte
        // nonce and a 48-byte ct gets 12 and 48 fresh random bytes.
        const std::vector<SqlRow> rows = t.select(QStringLiteral(
            "SELECT scope, owner_id, field, length(nonce) AS nonce_bytes, length(ct) AS ct_bytes "
            "FROM credential_secrets"));
        qint64 overwritten = 0;
        for (const SqlRow& row : rows) {
            const RowReader r(row);
            // Scope, owner_id and field together pick out the secret; these are the same three
            // columns upsertSecret uses as its conflict key.
            overwritten += t.execute(
                QStringLiteral("UPDATE credential_secrets SET nonce = ?, ct = ? "
                               "WHERE scope = ? AND owner_id = ? AND field = ?"),
                {sqlBytes(randomBytes(r.optInteger(QStringLiteral("nonce_bytes")).value_or(0))),
                 sqlBytes(randomBytes(r.optInteger(QStringLiteral("ct_bytes")).value_or(0))),
                 sqlText(r.text(QStringLiteral("scope"))),
                 sqlText(r.text(QStringLiteral("owner_id"))),
                 sqlText(r.text(QStringLiteral("field")))},
                kSecretsWritten);
        }
        deleteAllKeys(t);
        return overwritten;
    });
}

// ---- sealed secrets

QCoro::Task<std::vector<CredentialSecretRow>> VaultDao::secretsOf(QString scope,
                                                                  QStringList ownerIds) {
    auto body = [=, this](DbConnection& c) { return secretsOf(c, scope, ownerIds); };
    co_return co_await db_.run(std::move(body));
}

std::vector<CredentialSecretRow> VaultDao::secretsOf(DbConnection& c, const QString& scope,
                                                     QStringList ownerIds) const {
    // Duplicates must go before the list is split: an id that fell into two chunks would have its
    // secrets returned twice.
    ownerIds.removeDuplicates();
    std::vector<CredentialSecretRow> out;
    // Splitting bounds the number of bound arguments per statement. With a chunk size of 2, five
    // ids would run as 2, 2 and 1. An empty list never enters the loop and gives an empty result.
    // The chunks are separate statements, so a caller that needs one consistent view should pass a
    // connection with a transaction open.
    for (qsizetype start = 0; start < ownerIds.size(); start += kOwnerIdsPerQuery) {
        const QStringList chunk = ownerIds.mid(start, kOwnerIdsPerQuery);
        // The scope is bound first because its placeholder precedes the IN list; that is the one
        // extra place reserved.
        SqlArgs args{sqlText(scope)};
        args.reserve(chunk.size() + 1);
        for (const QString& id : chunk)
            args.push_back(sqlText(id));
        auto rows = c.selectRows<CredentialSecretRow>(
            QStringLiteral("SELECT * FROM \"credential_secrets\" "
                           "WHERE \"scope\" = ? AND \"owner_id\" IN (%1)")
                .arg(sqlPlaceholders(chunk.size())),
            args);
        out.insert(out.end(), std::make_move_iterator(rows.begin()),
                   std::make_move_iterator(rows.end()));
    }
    return out;
}

QCoro::Task<std::vector<CredentialSecretRow>> VaultDao::secretsUnderKid(QString kid) {
    auto body = [=, this](DbConnection& c) { return secretsUnderKid(c, kid); };
    co_return co_await db_.run(std::move(body));
}

std::vector<CredentialSecretRow> VaultDao::secretsUnderKid(DbConnection& c,
                                                           const QString& kid) const {
    return c.selectRows<CredentialSecretRow>(
        QStringLiteral("SELECT * FROM \"credential_secrets\" WHERE \"kid\" = ?"), {sqlText(kid)});
}

QCoro::Task<std::map<QString, qint64>> VaultDao::secretCountsByKid() {
    auto body = [this](DbConnection& c) { return secretCountsByKid(c); };
    co_return co_await db_.run(std::move(body));
}

// A kid that no secret names has no entry in the map, so look it up with find() rather than expect
// a 0.
std::map<QString, qint64> VaultDao::secretCountsByKid(DbConnection& c) const {
    std::map<QString, qint64> counts;
    for (const SqlRow& row : c.select(QStringLiteral("SELECT \"kid\", COUNT(*) AS \"n\" FROM "
                                                     "\"credential_secrets\" GROUP BY \"kid\""))) {
        const RowReader r(row);
        counts[r.text(QStringLiteral("kid"))] = r.optInteger(QStringLiteral("n")).value_or(0);
    }
    return counts;
}

QCoro::Task<> VaultDao::upsertSecret(CredentialSecretsCompanion secret) {
    auto body = [=, this](DbConnection& c) { upsertSecret(c, secret); };
    co_await db_.run(std::move(body));
}

void VaultDao::upsertSecret(DbConnection& c, const CredentialSecretsCompanion& secret) const {
    const QStringList key{QStringLiteral("scope"), QStringLiteral("owner_id"),
                          QStringLiteral("field")};
    const ColumnMap columns = secret.toColumns();
    // Builds the update half of the upsert. Each column outside the key is set from "excluded",
    // SQLite's name for the row that could not be inserted, so kid becomes "excluded"."kid".
    // Columns that toColumns() leaves out are not listed and keep their stored value when the
    // secret already exists.
    ColumnMap onConflict;
    for (const auto& [column, value] : columns) {
        if (key.contains(column))
            continue;
        onConflict.emplace_back(column,
                                SqlExpression{QStringLiteral("\"excluded\".\"%1\"").arg(column)});
    }
    c.upsert(credentialSecretsTable(), columns, key, onConflict, secret.toString());
}

QCoro::Task<qint64> VaultDao::deleteSecret(QString scope, QString ownerId, QString field) {
    auto body = [=, this](DbConnection& c) { return deleteSecret(c, scope, ownerId, field); };
    co_return co_await db_.run(std::move(body));
}

qint64 VaultDao::deleteSecret(DbConnection& c, const QString& scope, const QString& ownerId,
                              const QString& field) const {
    return c.remove(credentialSecretsTable(),
                    QStringLiteral("\"scope\" = ? AND \"owner_id\" = ? AND \"field\" = ?"),
                    {sqlText(scope), sqlText(ownerId), sqlText(field)});
}

QCoro::Task<qint64> VaultDao::deleteSecretsOf(QString scope, QString ownerId) {
    auto body = [=, this](DbConnection& c) { return deleteSecretsOf(c, scope, ownerId); };
    co_return co_await db_.run(std::move(body));
}

// Removes the owner's secrets whatever their field; deleteSecret is the form for a single one.
qint64 VaultDao::deleteSecretsOf(DbConnection& c, const QString& scope,
                                 const QString& ownerId) const {
    return c.remove(credentialSecretsTable(), QStringLiteral("\"scope\" = ? AND \"owner_id\" = ?"),
                    {sqlText(scope), sqlText(ownerId)});
}

QCoro::Task<qint64> VaultDao::deleteOrphanSecrets() {
    auto body = [this](DbConnection& c) { return deleteOrphanSecrets(c); };
    co_return co_await db_.run(std::move(body));
}

// Each scope is checked against its own table, and secrets with any other scope are left alone. If
// sources is empty, NOT IN holds for all ids and the secrets of that scope are all deleted, so the
// owner rows must be in place before this runs.
qint64 VaultDao::deleteOrphanSecrets(DbConnection& c) const {
    return c.execute(QStringLiteral("DELETE FROM credential_secrets WHERE (scope = ? AND owner_id "
                                    "NOT IN (SELECT id FROM sources)) OR (scope = ? AND owner_id "
                                    "NOT IN (SELECT id FROM danmaku_servers))"),
                     {sqlText(kSourceScope), sqlText(kDanmakuServerScope)}, kSecretsWritten);
}

QCoro::Task<qint64> VaultDao::resealSecret(QString scope, QString ownerId, QString field,
                                           QString readKid, QByteArray readNonce, QString newKid,
                                           QByteArray newNonce, QByteArray newCt) {
    auto body = [=, this](DbConnection& c) {
        return resealSecret(c, scope, ownerId, field, readKid, readNonce, newKid, newNonce, newCt);
    };
    co_return co_await db_.run(std::move(body));
}

// Swaps in a newly sealed value only if the secret still has the kid and nonce the caller read. If
// it was rewritten or deleted meanwhile, nothing matches and the answer is 0, so the newer value
// is not overwritten by one made from old data. The target key must also be current or retiring at
// that moment, which keeps a secret from moving to a key that is being reclaimed. A caller that
// gets 0 has to read the secret again before retrying.
qint64 VaultDao::resealSecret(DbConnection& c, const QString& scope, const QString& ownerId,
                              const QString& field, const QString& readKid,
                              const QByteArray& readNonce, const QString& newKid,
                              const QByteArray& newNonce, const QByteArray& newCt) const {
    // newKid is bound twice, once as the new value and once for the key check, and the arguments
    // must follow the placeholders' order.
    return c.execute(QStringLiteral("UPDATE credential_secrets SET kid = ?, nonce = ?, ct = ? "
                                    "WHERE scope = ? AND owner_id = ? AND field = ? AND kid = "
                                    "? AND nonce = ? "
                                    "AND EXISTS (SELECT 1 FROM vault_keys WHERE kid = ? AND "
                                    "state IN (?, ?))"),
                     {sqlText(newKid), sqlBytes(newNonce), sqlBytes(newCt), sqlText(scope),
                      sqlText(ownerId), sqlText(field), sqlText(readKid), sqlBytes(readNonce),
                      sqlText(newKid), sqlText(kCurrent), sqlText(kRetiring)},
                     kSecretsWritten);
}

} // namespace kestro
