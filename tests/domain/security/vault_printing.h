#pragma once

#include <ostream>

#include "domain/security/credential_vault.h"

// Readable vault results in assertion messages, for the vault and sweeper fixtures alike.
namespace kestro {
inline void PrintTo(const SecretReadResult& result, std::ostream* os) {
    *os << toString(result).toStdString();
}
inline void PrintTo(const VaultKeyMaintenance& outcome, std::ostream* os) {
    *os << outcome.toString().toStdString();
}
} // namespace kestro
