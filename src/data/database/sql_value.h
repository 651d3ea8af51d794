#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/kestro_error.h"
#include "toolkit/timestamp.h"

namespace kestro {

// SQL NULL.
struct SqlNull {
    bool operator==(const SqlNull&) const = default;
};

// A value given as SQL text rather than bound, e.g. `"excluded"."title"` in an upsert or
// `"usage_count" + 1`. The insert rules skip such values.
struct SqlExpression {
    QString sql;
    bool operator==(const SqlExpression&) const = default;
};

// One bound parameter or one column read back. Booleans are bound as 0/1 and timestamps as
// whole seconds (see row_reader.h); text is bound as UTF-16.
using SqlValue = std::variant<SqlNull, qint64, double, QString, QByteArray, SqlExpression>;
using SqlArgs = std::vector<SqlValue>;

// Ordered column name -> value, as a change set or record maps itself for a write.
using ColumnMap = std::vector<std::pair<QString, SqlValue>>;

// Names of the tables a statement reads or writes.
using TableSet = QSet<QString>;

// One result row, read by column name.
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> names, std::vector<SqlValue> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    const QStringList& names() const;
    const std::vector<SqlValue>& values() const { return values_; }
    bool has(const QString& column) const { return names_ && names_->contains(column); }
    // Throws SqlColumnMissingError when the row has no such column.
    const SqlValue& value(const QString& column) const;

private:
    friend class SqliteConnection; // refills one row in place while it steps a statement
    std::shared_ptr<const QStringList> names_;
    std::vector<SqlValue> values_;
};

// Text form of a value for messages and record string forms ("null" for NULL).
QString sqlValueText(const SqlValue& value);

// `count` bound-parameter marks for an IN list: "?, ?, ?".
QString sqlPlaceholders(qsizetype count);

// The WHERE clause of a lookup by the "id" column.
inline const QString kWhereIdIs = QStringLiteral("\"id\" = ?");

// A table or column name as an SQL identifier: `name` in double quotes.
QString quotedIdentifier(const QString& name);

// SQLite refused a statement. `extendedCode` is sqlite3_extended_errcode().
class SqliteError : public KestroError {
public:
    SqliteError(int extendedCode, const QString& message, const QString& sql = {});
    int extendedCode() const { return extendedCode_; }
    int primaryCode() const { return extendedCode_ & 0xff; }
    bool isConstraint() const; // SQLITE_CONSTRAINT and its extended codes
    QString sql() const { return sql_; }

private:
    int extendedCode_;
    QString sql_;
};

// A single-row read found more than one row.
class TooManyRowsError : public KestroError {
public:
    using KestroError::KestroError;
};

// A row lacks a column the reader asked for, or a NOT NULL column read back as NULL.
class SqlColumnMissingError : public KestroError {
public:
    using KestroError::KestroError;
};

// Escapes `%`, `_` and the escape character itself for `LIKE ? ESCAPE '\'`.
QString escapeLikePattern(const QString& text);

} // namespace kestro
