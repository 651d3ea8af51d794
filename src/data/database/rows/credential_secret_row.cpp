#include "data/database/rows/credential_secret_row.h"

#include <cstdint>
#include <vector>

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(CredentialSecretRow, CredentialSecretsCompanion, kCredentialSecretFields)

CredentialSecretsCompanion CredentialSecretsCompanion::insert(QString scope, QString ownerId,
                                                              QString field, qint64 v, QString kid,
                                                              QByteArray nonce, QByteArray ct,
                                                              Timestamp updatedAt,
                                                              Slot<qint64> rowid) {
    CredentialSecretsCompanion c;
    c.scope = std::move(scope);
    c.ownerId = std::move(ownerId);
    c.field = std::move(field);
    c.v = v;
    c.kid = std::move(kid);
    c.nonce = std::move(nonce);
    c.ct = std::move(ct);
    c.updatedAt = updatedAt;
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro
