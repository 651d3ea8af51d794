#include "domain/security/secret_field_writer.h"

#include <QMetaObject>
#include <QStringList>
#include <set>
#include <stdexcept>
#include <variant>

#include "data/database/daos/vault_dao.h"
#include "domain/security/credential_vault.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using StoredRows = std::map<QString, CredentialSecretRow>;

StoredRows byField(std::vector<CredentialSecretRow> rows) {
    StoredRows stored;
    for (CredentialSecretRow& row : rows)
        stored.try_emplace(row.field, std::move(row));
    return stored;
}

const CredentialSecretRow* storedRow(const StoredRows& stored, const QString& field) {
    const auto found = stored.find(field);
    return found == stored.end() ? nullptr : &found->second;
}

// A field needs sealing when it is in use, holds a value, and the stored row is missing,
// cannot be read now, or holds another value.
bool needsSeal(const CredentialVault& vault, const SecretLocator& locator,
               const SecretFieldIntent& intent, const CredentialSecretRow* row) {
    if (!intent.applicable || !intent.value)
        return false;
    if (!row)
        return true;
    const SecretReadResult read = vault.read(sealedOf(*row), locator);
    if (const auto* ok = std::get_if<SecretReadOk>(&read))
        return !secretValuesEqual(ok->value, *intent.value);
    return true;
}

// Hands a refused key back to the vault on its own thread: its own check sees the changed
// key table and reopens the vault.
QCoro::Task<> reportUnwritableKey(CredentialVault& vault, VaultWriteKey key) {
    try {
        co_await vault.ensureWritable(std::move(key));
    } catch (const VaultUnavailableException&) {
        // Still unwritable: the vault has recorded that itself; the caller's refusal stands.
    }
}

} // namespace

SecretFieldWriter::SecretFieldWriter(VaultDao& vaultDao, CredentialVault& vault)
    : vaultDao_(vaultDao), vault_(vault) {}

QCoro::Task<SecretWriteKeys> SecretFieldWriter::keysFor(VaultWriter& writer, SecretScope scope,
                                                        QString ownerId,
                                                        std::vector<SecretFieldIntent> intents,
                                                        bool replaceUnavailable) {
    QStringList owners;
    owners << ownerId;
    std::vector<CredentialSecretRow> rows = co_await vaultDao_.secretsOf(toWire(scope), owners);
    const StoredRows stored = byField(std::move(rows));
    SecretWriteKeys keys;
    for (const SecretFieldIntent& intent : intents) {
        if (keys.contains(intent.secretClass))
            continue;
        SecretLocator locator;
        locator.scope = scope;
        locator.ownerId = ownerId;
        locator.field = intent.field;
        if (!needsSeal(vault_, locator, intent, storedRow(stored, intent.field)))
            continue;
        VaultWriteKey key = co_await writer.keyFor(intent.secretClass, replaceUnavailable);
        keys.emplace(intent.secretClass, std::move(key));
    }
    co_return keys;
}

SecretWriteOutcome SecretFieldWriter::apply(DbConnection& c, SecretScope scope,
                                            const QString& ownerId,
                                            const std::vector<SecretFieldIntent>& intents,
                                            const SecretWriteKeys& keys, SecretWriteMode mode,
                                            bool shownToUser) const {
    const QString scopeWire = toWire(scope);
    const StoredRows stored = byField(vaultDao_.secretsOf(c, scopeWire, QStringList{ownerId}));
    const Timestamp now = Clock::instance().now();
    std::set<QString> checkedKids;
    SecretWriteOutcome outcome;
    for (const SecretFieldIntent& intent : intents) {
        const CredentialSecretRow* row = storedRow(stored, intent.field);
        const SecretLocator locator{scope, ownerId, intent.field};
        if (!intent.applicable) {
            if (mode == SecretWriteMode::save && row)
                vaultDao_.deleteSecret(c, scopeWire, ownerId, intent.field);
            continue;
        }
        if (intent.value) {
            if (!needsSeal(vault_, locator, intent, row))
                continue;
            const auto key = keys.find(intent.secretClass);
            if (key == keys.end()) {
                throw std::logic_error((QStringLiteral("no ") + toWire(intent.secretClass) +
                                        QStringLiteral(" key prepared for ") + locator.toString())
                                           .toStdString());
            }
            const VaultWriteKey& writeKey = key->second;
            if (checkedKids.insert(writeKey.kid).second &&
                !vaultDao_.isKeyWritable(c, writeKey.kid)) {
                // Checked on the transaction's own connection, so no other writer can remove
                // the record between this check and the upsert.
                QMetaObject::invokeMethod(
                    &vault_,
                    [&vault = vault_, writeKey] {
                        spawn(reportUnwritableKey(vault, writeKey),
                              QStringLiteral("SecretFieldWriter"));
                    },
                    Qt::QueuedConnection);
                throw VaultUnavailableException(writeKey.secretClass,
                                                VaultUnavailableReason::openFailed);
            }
            const SealedSecret sealed = writeKey.seal(locator, *intent.value);
            bool readsBack = false;
            try {
                readsBack = secretValuesEqual(SecretEnvelope::open(locator, writeKey.dek, sealed),
                                              *intent.value);
            } catch (const SecretEnvelopeException&) {
                // Unreadable reads as "does not read back", which fails just below.
            }
            if (!readsBack)
                throw std::logic_error("sealed secret did not read back");
            vaultDao_.upsertSecret(
                c, CredentialSecretsCompanion::insert(scopeWire, ownerId, intent.field, sealed.v,
                                                      sealed.kid, sealed.nonce, sealed.ct, now));
            ++outcome.sealed;
            continue;
        }
        // The field was emptied: drop the stored value only when the user could see it, and
        // never one that cannot be read now.
        if (!row || mode == SecretWriteMode::migrate || !shownToUser)
            continue;
        if (std::holds_alternative<SecretReadOk>(vault_.read(sealedOf(*row), locator)))
            vaultDao_.deleteSecret(c, scopeWire, ownerId, intent.field);
    }
    return outcome;
}

} // namespace kestro
