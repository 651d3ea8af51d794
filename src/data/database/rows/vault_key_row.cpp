#include "data/database/rows/vault_key_row.h"

#include <cstdint>
#include <vector>

#include "data/database/rows/row_hash.h"

namespace kestro {

namespace {
using json = nlohmann::ordered_json;

// Bytes appear in the JSON form as an array of numbers 0..255.
} // namespace

VaultKeyRow VaultKeyRow::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    VaultKeyRow k;
    k.kid = r.text(QStringLiteral("kid"));
    k.keyClass = r.text(QStringLiteral("key_class"));
    k.alg = r.text(QStringLiteral("alg"));
    k.protection = r.text(QStringLiteral("protection"));
    k.checkNonce = r.bytes(QStringLiteral("check_nonce"));
    k.checkCt = r.bytes(QStringLiteral("check_ct"));
    k.state = r.text(QStringLiteral("state"));
    k.createdAt = r.timestamp(QStringLiteral("created_at"));
    k.retiredAt = r.optTimestamp(QStringLiteral("retired_at"));
    return k;
}

ColumnMap VaultKeyRow::toColumns() const {
    ColumnMap m;
    m.emplace_back(QStringLiteral("kid"), sqlText(kid));
    m.emplace_back(QStringLiteral("key_class"), sqlText(keyClass));
    m.emplace_back(QStringLiteral("alg"), sqlText(alg));
    m.emplace_back(QStringLiteral("protection"), sqlText(protection));
    m.emplace_back(QStringLiteral("check_nonce"), sqlBytes(checkNonce));
    m.emplace_back(QStringLiteral("check_ct"), sqlBytes(checkCt));
    m.emplace_back(QStringLiteral("state"), sqlText(state));
    m.emplace_back(QStringLiteral("created_at"), sqlTimestamp(createdAt));
    if (retiredAt)
        m.emplace_back(QStringLiteral("retired_at"), sqlTimestamp(*retiredAt));
    return m;
}

nlohmann::ordered_json VaultKeyRow::toJson() const {
    json j;
    j["kid"] = kid.toStdString();
    j["keyClass"] = keyClass.toStdString();
    j["alg"] = alg.toStdString();
    j["protection"] = protection.toStdString();
    j["checkNonce"] = jsonValue(checkNonce);
    j["checkCt"] = jsonValue(checkCt);
    j["state"] = state.toStdString();
    j["createdAt"] = timestampToJsonMillis(createdAt);
    j["retiredAt"] = retiredAt ? json(timestampToJsonMillis(*retiredAt)) : json();
    return j;
}

QString VaultKeyRow::toString() const {
    return recordText(QStringLiteral("VaultKeyRow"),
                      {QStringLiteral("kid: ") + fieldText(kid),
                       QStringLiteral("keyClass: ") + fieldText(keyClass),
                       QStringLiteral("alg: ") + fieldText(alg),
                       QStringLiteral("protection: ") + fieldText(protection),
                       QStringLiteral("checkNonce: ") + fieldText(checkNonce),
                       QStringLiteral("checkCt: ") + fieldText(checkCt),
                       QStringLiteral("state: ") + fieldText(state),
                       QStringLiteral("createdAt: ") + fieldText(createdAt),
                       QStringLiteral("retiredAt: ") + fieldText(retiredAt)});
}

size_t qHash(const VaultKeyRow& k, size_t seed) {
    return FieldHash(seed)
        .add(k.kid)
        .add(k.keyClass)
        .add(k.alg)
        .add(k.protection)
        .add(k.checkNonce)
        .add(k.checkCt)
        .add(k.state)
        .add(k.createdAt)
        .add(k.retiredAt)
        .value();
}

VaultKeysCompanion VaultKeysCompanion::insert(QString kid, QString keyClass, QString alg,
                                              QString protection, QByteArray checkNonce,
                                              QByteArray checkCt, QString state,
                                              Timestamp createdAt, Slot<Timestamp> retiredAt,
                                              Slot<qint64> rowid) {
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

VaultKeysCompanion VaultKeysCompanion::copyWith(std::optional<Slot<QString>> state,
                                                std::optional<Slot<Timestamp>> retiredAt) const {
    VaultKeysCompanion c = *this;
    if (state)
        c.state = std::move(*state);
    if (retiredAt)
        c.retiredAt = std::move(*retiredAt);
    return c;
}

ColumnMap VaultKeysCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("kid"), kid)
        .text(QStringLiteral("key_class"), keyClass)
        .text(QStringLiteral("alg"), alg)
        .text(QStringLiteral("protection"), protection)
        .bytes(QStringLiteral("check_nonce"), checkNonce)
        .bytes(QStringLiteral("check_ct"), checkCt)
        .text(QStringLiteral("state"), state)
        .timestamp(QStringLiteral("created_at"), createdAt)
        .timestamp(QStringLiteral("retired_at"), retiredAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString VaultKeysCompanion::toString() const {
    return recordText(QStringLiteral("VaultKeysCompanion"),
                      {QStringLiteral("kid: ") + fieldText(kid),
                       QStringLiteral("keyClass: ") + fieldText(keyClass),
                       QStringLiteral("alg: ") + fieldText(alg),
                       QStringLiteral("protection: ") + fieldText(protection),
                       QStringLiteral("checkNonce: ") + fieldText(checkNonce),
                       QStringLiteral("checkCt: ") + fieldText(checkCt),
                       QStringLiteral("state: ") + fieldText(state),
                       QStringLiteral("createdAt: ") + fieldText(createdAt),
                       QStringLiteral("retiredAt: ") + fieldText(retiredAt),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool VaultKeysCompanion::operator==(const VaultKeysCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const VaultKeysCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro
