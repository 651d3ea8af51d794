/*
 * Builds change sets for "vault_keys", either from scratch or as an altered copy, and has the
 * macro generate the record methods from kVaultKeyFields.
 */
#include "data/database/rows/vault_key_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(VaultKeyRow, VaultKeysCompanion, kVaultKeyFields)

VaultKeysCompanion VaultKeysCompanion::insert(QString kid, QString keyClass, QString alg,
                                              QString protection, QByteArray checkNonce,
                                              QByteArray checkCt, QString state,
                                              Timestamp createdAt, Slot<Timestamp> retiredAt,
                                              Slot<qint64> rowid) {
    // Eight values are required; retiredAt and rowid stay absent unless given.
    VaultKeysCompanion c;
    c.kid = std::move(kid);
    c.keyClass = std::move(keyClass);
    c.alg = std::move(alg);
    c.protection = std::move(protection);
    c.checkNonce = std::move(checkNonce);
    c.checkCt = std::move(checkCt);
    c.state = std::move(state);
    c.createdAt = createdAt;
    c.retiredAt = std::move(retiredAt);
    c.rowid = std::move(rowid);
    return c;
}

// The outer optional tells whether to touch a slot, the inner Slot what to put there. Passing
// Slot<Timestamp>::null() as retiredAt makes the copy write NULL, while std::nullopt keeps
// whatever the source held.
VaultKeysCompanion VaultKeysCompanion::copyWith(std::optional<Slot<QString>> state,
                                                std::optional<Slot<Timestamp>> retiredAt) const {
    VaultKeysCompanion c = *this;
    if (state)
        c.state = std::move(*state);
    if (retiredAt)
        c.retiredAt = std::move(*retiredAt);
    return c;
}

} // namespace kestro
