#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/database/sql_value.h"

namespace kestro {

enum class ColumnKind { text, integer, real, bytes, boolean, timestamp };

// One column of a table definition, in version-10 shape.
struct ColumnInfo {
    QString name;  // SQL name, e.g. "is_online"
    QString field; // record field name, e.g. "isOnline"
    ColumnKind kind = ColumnKind::text;
    bool nullable = false;
    // The DEFAULT clause as written after "DEFAULT " ("0", "'video'", "(CAST(...))"), if any.
    std::optional<QString> defaultSql;
    // A column constraint written after the definition ("CHECK (...)", "PRIMARY KEY AUTOINCREMENT").
    QString constraint;
    bool generated = false; // an auto-increment key: SQLite assigns it
    std::optional<int> minLength; // UTF-16 code units, checked before writing
    std::optional<int> maxLength;

    // Required on insert: NOT NULL, no default, not generated.
    bool requiredOnInsert() const { return !nullable && !defaultSql && !generated; }
    // `"name" TYPE NOT NULL DEFAULT x CHECK (...)`
    QString definitionSql() const;
};

struct TableInfo {
    QString name;
    QString recordName; // "Source", "DanmakuMatche", ...
    std::vector<ColumnInfo> columns;
    QStringList primaryKey;     // empty when a column carries PRIMARY KEY AUTOINCREMENT
    QString tableConstraint;    // only media_tags has one
    bool hasRowidSlot = true;   // false for playlist_items and media_tags

    const ColumnInfo& column(const QString& name) const; // by SQL name; throws when unknown
    const ColumnInfo* findColumn(const QString& name) const;
    QString createSql() const;  // CREATE TABLE IF NOT EXISTS ...
    QString addColumnSql(const QString& column) const; // ALTER TABLE ... ADD COLUMN ...;

    // The insert rules: every failure found, one line each ("name: must be at most 50
    // characters"). Empty when the change set may be written. `isInsert` adds the required check.
    QStringList integrityFailures(const ColumnMap& columns, bool isInsert) const;
};

// A change set broke the insert rules; nothing was written.
class InvalidChangeSetError : public KestroError {
public:
    InvalidChangeSetError(const QString& changeSetText, const QStringList& failures);
    QStringList failures() const { return failures_; }

private:
    QStringList failures_;
};

// The fifteen tables in schema order, and the one index.
const TableInfo& sourcesTable();
const TableInfo& mediaRefsTable();
const TableInfo& playlistsTable();
const TableInfo& playlistItemsTable();
const TableInfo& playHistoriesTable();
const TableInfo& tagsTable();
const TableInfo& mediaTagsTable();
const TableInfo& downloadsTable();
const TableInfo& danmakuServersTable();
const TableInfo& danmakuMatchesTable();
const TableInfo& danmakuCachesTable();
const TableInfo& pendingPlaybackReportsTable();
const TableInfo& vaultKeysTable();
const TableInfo& credentialSecretsTable();
const TableInfo& appMetaTable();
const std::vector<const TableInfo*>& schemaTables();
extern const char* const kCredentialSecretsKidIndexSql;

} // namespace kestro
