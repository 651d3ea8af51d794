#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "data/models/secret_class.h"
#include "domain/security/secret_envelope.h"
#include "kestro_keystore/types.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// The key a writer seals with: the current data key of a class, handed out inside the
// vault's exclusive section only.
struct VaultWriteKey {
    QString kid;
    SecretClass secretClass = SecretClass::portable;
    std::optional<KeyProtection> protection;
    QByteArray dek; // the 32 key bytes

    SealedSecret seal(const SecretLocator& locator, const SecretValue& value) const {
        return SecretEnvelope::seal(locator, dek, kid, value);
    }

    bool operator==(const VaultWriteKey&) const = default;
    // "VaultWriteKey(portable, linux.file)": neither the kid nor the key bytes.
    QString toString() const;
};

// keyUnavailable: the class's current key cannot be read now; createFailed: no key could be
// created or promoted; openFailed: the vault failed, or the key record vanished under the
// writer.
enum class VaultUnavailableReason { keyUnavailable, createFailed, openFailed };

// "keyUnavailable", ...
QString nameOf(VaultUnavailableReason reason);

// The vault refuses a write: no usable key for the class.
class VaultUnavailableException : public KestroError {
public:
    VaultUnavailableException(SecretClass secretClass, VaultUnavailableReason reason,
                              std::optional<KeyStoreError> error = std::nullopt);

    SecretClass secretClass;
    VaultUnavailableReason reason;
    std::optional<KeyStoreError> error;

    // "VaultUnavailableException(portable, keyUnavailable, KeyStoreError(locked))"
    QString toString() const;
};

// The outcome of one key-maintenance run.
struct VaultKeyMaintenance {
    int resealed = 0;  // secret rows moved to a current key
    int reclaimed = 0; // retired keys deleted from the key store and the table
    bool pending = false;

    bool operator==(const VaultKeyMaintenance&) const = default;
    // "VaultKeyMaintenance(resealed: 1, reclaimed: 0, pending: false)"
    QString toString() const;
};

} // namespace kestro
