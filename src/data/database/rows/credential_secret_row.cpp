#include "data/database/rows/credential_secret_row.h"

#include <cstdint>
#include <vector>

#include "data/database/rows/row_hash.h"

namespace kestro {

namespace {
using json = nlohmann::ordered_json;

// Bytes appear in the JSON form as an array of numbers 0..255.
} // namespace

CredentialSecretRow CredentialSecretRow::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    CredentialSecretRow s;
    s.scope = r.text(QStringLiteral("scope"));
    s.ownerId = r.text(QStringLiteral("owner_id"));
    s.field = r.text(QStringLiteral("field"));
    s.v = r.integer(QStringLiteral("v"));
    s.kid = r.text(QStringLiteral("kid"));
    s.nonce = r.bytes(QStringLiteral("nonce"));
    s.ct = r.bytes(QStringLiteral("ct"));
    s.updatedAt = r.timestamp(QStringLiteral("updated_at"));
    return s;
}

ColumnMap CredentialSecretRow::toColumns() const {
    ColumnMap m;
    m.emplace_back(QStringLiteral("scope"), sqlText(scope));
    m.emplace_back(QStringLiteral("owner_id"), sqlText(ownerId));
    m.emplace_back(QStringLiteral("field"), sqlText(field));
    m.emplace_back(QStringLiteral("v"), sqlInt(v));
    m.emplace_back(QStringLiteral("kid"), sqlText(kid));
    m.emplace_back(QStringLiteral("nonce"), sqlBytes(nonce));
    m.emplace_back(QStringLiteral("ct"), sqlBytes(ct));
    m.emplace_back(QStringLiteral("updated_at"), sqlTimestamp(updatedAt));
    return m;
}

nlohmann::ordered_json CredentialSecretRow::toJson() const {
    json j;
    j["scope"] = scope.toStdString();
    j["ownerId"] = ownerId.toStdString();
    j["field"] = field.toStdString();
    j["v"] = v;
    j["kid"] = kid.toStdString();
    j["nonce"] = jsonValue(nonce);
    j["ct"] = jsonValue(ct);
    j["updatedAt"] = timestampToJsonMillis(updatedAt);
    return j;
}

QString CredentialSecretRow::toString() const {
    return recordText(
        QStringLiteral("CredentialSecretRow"),
        {QStringLiteral("scope: ") + fieldText(scope),
         QStringLiteral("ownerId: ") + fieldText(ownerId),
         QStringLiteral("field: ") + fieldText(field), QStringLiteral("v: ") + fieldText(v),
         QStringLiteral("kid: ") + fieldText(kid), QStringLiteral("nonce: ") + fieldText(nonce),
         QStringLiteral("ct: ") + fieldText(ct),
         QStringLiteral("updatedAt: ") + fieldText(updatedAt)});
}

size_t qHash(const CredentialSecretRow& s, size_t seed) {
    return FieldHash(seed)
        .add(s.scope)
        .add(s.ownerId)
        .add(s.field)
        .add(s.v)
        .add(s.kid)
        .add(s.nonce)
        .add(s.ct)
        .add(s.updatedAt)
        .value();
}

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

ColumnMap CredentialSecretsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("scope"), scope)
        .text(QStringLiteral("owner_id"), ownerId)
        .text(QStringLiteral("field"), field)
        .integer(QStringLiteral("v"), v)
        .text(QStringLiteral("kid"), kid)
        .bytes(QStringLiteral("nonce"), nonce)
        .bytes(QStringLiteral("ct"), ct)
        .timestamp(QStringLiteral("updated_at"), updatedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString CredentialSecretsCompanion::toString() const {
    return recordText(
        QStringLiteral("CredentialSecretsCompanion"),
        {QStringLiteral("scope: ") + fieldText(scope),
         QStringLiteral("ownerId: ") + fieldText(ownerId),
         QStringLiteral("field: ") + fieldText(field), QStringLiteral("v: ") + fieldText(v),
         QStringLiteral("kid: ") + fieldText(kid), QStringLiteral("nonce: ") + fieldText(nonce),
         QStringLiteral("ct: ") + fieldText(ct),
         QStringLiteral("updatedAt: ") + fieldText(updatedAt),
         QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool CredentialSecretsCompanion::operator==(const CredentialSecretsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const CredentialSecretsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro
