#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "credential_secrets": one sealed secret field of one owner.
struct CredentialSecretRow {
    QString scope;
    QString ownerId;
    QString field;
    qint64 v = 0;
    QString kid;
    QByteArray nonce;
    QByteArray ct;
    Timestamp updatedAt;

    static const TableInfo& table() { return credentialSecretsTable(); }
    static CredentialSecretRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const CredentialSecretRow&) const = default;
};
size_t qHash(const CredentialSecretRow& s, size_t seed = 0);

// The change set of "credential_secrets".
struct CredentialSecretsCompanion {
    Slot<QString> scope;
    Slot<QString> ownerId;
    Slot<QString> field;
    Slot<qint64> v;
    Slot<QString> kid;
    Slot<QByteArray> nonce;
    Slot<QByteArray> ct;
    Slot<Timestamp> updatedAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return credentialSecretsTable(); }
    static CredentialSecretsCompanion insert(QString scope, QString ownerId, QString field,
                                             qint64 v, QString kid, QByteArray nonce, QByteArray ct,
                                             Timestamp updatedAt, Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const CredentialSecretsCompanion& other) const;
};
size_t qHash(const CredentialSecretsCompanion& c, size_t seed = 0);

// The fields of "credential_secrets" in schema order: column, field name, row member, change-set
// slot.
inline constexpr auto kCredentialSecretFields =
    recordFields<CredentialSecretRow, CredentialSecretsCompanion>(
        "CredentialSecretRow", "CredentialSecretsCompanion",
        field(u"scope", "scope", &CredentialSecretRow::scope, &CredentialSecretsCompanion::scope),
        field(u"owner_id", "ownerId", &CredentialSecretRow::ownerId,
              &CredentialSecretsCompanion::ownerId),
        field(u"field", "field", &CredentialSecretRow::field, &CredentialSecretsCompanion::field),
        field(u"v", "v", &CredentialSecretRow::v, &CredentialSecretsCompanion::v),
        field(u"kid", "kid", &CredentialSecretRow::kid, &CredentialSecretsCompanion::kid),
        field(u"nonce", "nonce", &CredentialSecretRow::nonce, &CredentialSecretsCompanion::nonce),
        field(u"ct", "ct", &CredentialSecretRow::ct, &CredentialSecretsCompanion::ct),
        field(u"updated_at", "updatedAt", &CredentialSecretRow::updatedAt,
              &CredentialSecretsCompanion::updatedAt));

} // namespace kestro
