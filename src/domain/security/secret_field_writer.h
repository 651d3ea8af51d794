#pragma once

#include <QCoroTask>
#include <QString>
#include <map>
#include <vector>

#include "data/models/secret_class.h"
#include "domain/security/secret_envelope.h"
#include "domain/security/secret_field_intent.h"
#include "domain/security/vault_write_key.h"

namespace kestro {

class CredentialVault;
class DbConnection;
class VaultDao;
class VaultWriter;

// The write keys one save needs, by class.
using SecretWriteKeys = std::map<SecretClass, VaultWriteKey>;

// Writes the secret fields of one owner row into credential_secrets: per field it seals a new
// value under the current key of the field's class, leaves an equal stored value alone, or
// deletes a value the row no longer uses. Both steps run inside one exclusive section of the
// vault, so no key changes between them:
//   vault.exclusive([&](VaultWriter& w) -> QCoro::Task<...> {
//       auto keys = co_await writer.keysFor(w, scope, id, intents);
//       co_await db.transaction([&](DbConnection& c) { /* owner row */ writer.apply(c, ...); });
//   });
class SecretFieldWriter {
public:
    // `clock` stamps updated_at; nullptr reads the process clock.
    SecretFieldWriter(VaultDao& vaultDao, CredentialVault& vault);

    // The keys of the classes that have a field to seal (creating or promoting a key when the
    // vault has no usable one). A save that changes no secret asks for no key.
    // VaultUnavailableException when a class has no key to give.
    QCoro::Task<SecretWriteKeys> keysFor(VaultWriter& writer, SecretScope scope, QString ownerId,
                                         std::vector<SecretFieldIntent> intents,
                                         bool replaceUnavailable = false);

    // Writes the owner's secret rows inside the owner's running transaction, with the keys
    // keysFor gave for the same intents. shownToUser tells whether the stored values could be
    // shown in the form the user edited: only then does an emptied field delete its row.
    // Throws std::logic_error when a needed key is missing or an envelope does not read back,
    // and VaultUnavailableException (openFailed) when a key's record no longer takes writes;
    // the transaction then rolls back with the owner row.
    SecretWriteOutcome apply(DbConnection& c, SecretScope scope, const QString& ownerId,
                             const std::vector<SecretFieldIntent>& intents,
                             const SecretWriteKeys& keys, SecretWriteMode mode,
                             bool shownToUser = true) const;

private:
    VaultDao& vaultDao_;
    CredentialVault& vault_;
};

} // namespace kestro
