/*
 * Carries the records of "vault_keys" as a full VaultKeyRow and as a VaultKeysCompanion of
 * optional slots, both mapped to columns by kVaultKeyFields. A new record starts from insert,
 * which demands all the columns that cannot be NULL. A later change goes through copyWith, which
 * can replace just state and retiredAt and carries the other slots over. The source companion
 * stays unchanged, because copyWith works on a copy.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "vault_keys": a data key's metadata (the key material never
// reaches the database).
struct VaultKeyRow {
    QString kid;
    QString keyClass;
    QString alg;
    QString protection;
    // Bytes are bound as a blob, where an empty array is an empty blob and not NULL; sqlValueText
    // shows just their length, such as bytes[12].
    QByteArray checkNonce;
    QByteArray checkCt;
    QString state;
    Timestamp createdAt;
    // The only nullable column; std::nullopt means that no time is stored.
    std::optional<Timestamp> retiredAt;

    static const TableInfo& table() { return vaultKeysTable(); }
    static VaultKeyRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // Byte arrays are compared by content, like the texts.
    bool operator==(const VaultKeyRow&) const = default;
};
// Must give equal rows equal hashes, so a member left out of operator== must not enter the hash.
size_t qHash(const VaultKeyRow& k, size_t seed = 0);

// The change set of "vault_keys".
struct VaultKeysCompanion {
    Slot<QString> kid;
    Slot<QString> keyClass;
    Slot<QString> alg;
    Slot<QString> protection;
    Slot<QByteArray> checkNonce;
    Slot<QByteArray> checkCt;
    Slot<QString> state;
    Slot<Timestamp> createdAt;
    // Independent of state: setting one slot does not touch the other, so a caller that changes
    // both has to give both.
    Slot<Timestamp> retiredAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return vaultKeysTable(); }
    // Four QString arguments and then two QByteArray ones sit side by side, so the compiler does
    // not notice a swap within either group.
    static VaultKeysCompanion insert(QString kid, QString keyClass, QString alg, QString protection,
                                     QByteArray checkNonce, QByteArray checkCt, QString state,
                                     Timestamp createdAt, Slot<Timestamp> retiredAt = {},
                                     Slot<qint64> rowid = {});
    // A copy whose given slots replace these (a given absent slot makes it
    // absent); slots not given (std::nullopt) keep their value.
    VaultKeysCompanion copyWith(std::optional<Slot<QString>> state = std::nullopt,
                                std::optional<Slot<Timestamp>> retiredAt = std::nullopt) const;
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const VaultKeysCompanion& other) const;
};
size_t qHash(const VaultKeysCompanion& c, size_t seed = 0);

// The fields of "vault_keys" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kVaultKeyFields = recordFields<VaultKeyRow, VaultKeysCompanion>(
    "VaultKeyRow", "VaultKeysCompanion",
    field(u"kid", "kid", &VaultKeyRow::kid, &VaultKeysCompanion::kid),
    field(u"key_class", "keyClass", &VaultKeyRow::keyClass, &VaultKeysCompanion::keyClass),
    field(u"alg", "alg", &VaultKeyRow::alg, &VaultKeysCompanion::alg),
    field(u"protection", "protection", &VaultKeyRow::protection, &VaultKeysCompanion::protection),
    field(u"check_nonce", "checkNonce", &VaultKeyRow::checkNonce, &VaultKeysCompanion::checkNonce),
    field(u"check_ct", "checkCt", &VaultKeyRow::checkCt, &VaultKeysCompanion::checkCt),
    field(u"state", "state", &VaultKeyRow::state, &VaultKeysCompanion::state),
    field(u"created_at", "createdAt", &VaultKeyRow::createdAt, &VaultKeysCompanion::createdAt),
    field(u"retired_at", "retiredAt", &VaultKeyRow::retiredAt, &VaultKeysCompanion::retiredAt));

} // namespace kestro
