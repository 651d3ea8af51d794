/*
 * Builds the texts of the vault's write-side types and fills in the exception for a refused write.
 * One private formatter supplies both the exception's base message and its toString, so the two
 * cannot drift apart.
 */
#include "domain/security/vault_write_key.h"

namespace kestro {

QString VaultWriteKey::toString() const {
    // Both values go into one arg call, which fills the places in a single pass; an absent
    // protection prints as null.
    return QStringLiteral("VaultWriteKey(%1, %2)")
        .arg(toWire(secretClass), protection ? toWire(*protection) : QStringLiteral("null"));
}

QString nameOf(VaultUnavailableReason reason) {
    switch (reason) {
    case VaultUnavailableReason::keyUnavailable:
        return QStringLiteral("keyUnavailable");
    case VaultUnavailableReason::createFailed:
        return QStringLiteral("createFailed");
    case VaultUnavailableReason::openFailed:
        return QStringLiteral("openFailed");
    }
    return {};
}

namespace {
QString describe(SecretClass secretClass, VaultUnavailableReason reason,
                 const std::optional<KeyStoreError>& error) {
    QString text =
        QStringLiteral("VaultUnavailableException(%1, %2").arg(toWire(secretClass), nameOf(reason));
    // Without an error the text ends after the reason: "VaultUnavailableException(portable,
    // createFailed)".
    if (error)
        text += QStringLiteral(", ") + error->toString();
    return text + QLatin1Char(')');
}
} // namespace

// The base is initialised first, so describe reads the error parameter before it is moved into the
// member.
VaultUnavailableException::VaultUnavailableException(SecretClass secretClass,
                                                     VaultUnavailableReason reason,
                                                     std::optional<KeyStoreError> error)
    : KestroError(describe(secretClass, reason, error)), secretClass(secretClass), reason(reason),
      error(std::move(error)) {}

QString VaultUnavailableException::toString() const {
    return describe(secretClass, reason, error);
}

QString VaultKeyMaintenance::toString() const {
    return QStringLiteral("VaultKeyMaintenance(resealed: %1, reclaimed: %2, pending: %3)")
        .arg(resealed)
        .arg(reclaimed)
        .arg(pending ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace kestro
