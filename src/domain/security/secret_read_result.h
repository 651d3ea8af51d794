#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "domain/security/secret_envelope.h"
#include "domain/security/vault_status.h"
#include "kestro_keystore/types.h"

namespace kestro {

// The secret opened.
struct SecretReadOk {
    SecretValue value;
    bool operator==(const SecretReadOk&) const = default;
};
// It will not open again; its owner must enter it anew.
struct SecretReadLost {
    VaultLostReason reason = VaultLostReason::unknownKid;
    bool operator==(const SecretReadLost&) const = default;
};
// Its key cannot be read now; try later.
struct SecretReadUnavailable {
    std::optional<KeyStoreError> error;
    bool operator==(const SecretReadUnavailable&) const = default;
};
// The vault has not finished opening.
struct SecretReadPending {
    bool operator==(const SecretReadPending&) const = default;
};

using SecretReadResult =
    std::variant<SecretReadOk, SecretReadLost, SecretReadUnavailable, SecretReadPending>;

// "SecretReadOk(<String>)", "SecretReadLost(unknownKid)", "SecretReadUnavailable(null)",
// "SecretReadPending()": never the value.
QString toString(const SecretReadResult& result);

} // namespace kestro
