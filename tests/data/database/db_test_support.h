#pragma once

#include "data/database/sql_value.h"
#include "support/qstring_printing.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <tuple>
#include <variant>
#include <vector>

// Reads database files with SQLite directly, apart from the code under test.
namespace kestro::test {

// One column as pragma_table_info reports it.
struct ColumnShape {
    QString name;
    QString type;
    int notNull = 0;
    std::optional<QString> defaultValue;
    int primaryKey = 0;

    auto tie() const { return std::tie(name, type, notNull, defaultValue, primaryKey); }
    bool operator<(const ColumnShape& o) const { return tie() < o.tie(); }
    bool operator==(const ColumnShape& o) const { return tie() == o.tie(); }
};

// One index as pragma_index_list and pragma_index_info report it (automatic ones included).
struct IndexShape {
    QString name;
    int unique = 0;
    QString origin; // "c", "u" or "pk"
    QStringList columns;

    auto tie() const { return std::tie(name, unique, origin, columns); }
    bool operator<(const IndexShape& o) const { return tie() < o.tie(); }
    bool operator==(const IndexShape& o) const { return tie() == o.tie(); }
};

struct TableShape {
    std::set<ColumnShape> columns;
    std::set<IndexShape> indexes;
    bool operator==(const TableShape&) const = default;
};

// Every table but SQLite's own, by name.
using SchemaShape = std::map<QString, TableShape>;

void PrintTo(const ColumnShape& c, std::ostream* os);
void PrintTo(const IndexShape& i, std::ostream* os);
void PrintTo(const TableShape& t, std::ostream* os);

using RawValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;
using RawRow = std::map<QString, RawValue>;

// The column names of a row's column map, in its order.
QStringList columnNamesOf(const ColumnMap& map);

// Opens the file read-write (without creating it) for the duration of one call.
SchemaShape schemaOf(const QString& path);
int userVersionOf(const QString& path);
std::vector<RawRow> queryRaw(const QString& path, const QString& sql);
// Runs a script; answers SQLite's error text, or nothing on success.
std::optional<QString> execRaw(const QString& path, const QString& script);

QString text(const RawRow& row, const QString& column);
qint64 integer(const RawRow& row, const QString& column);
bool isNull(const RawRow& row, const QString& column);

// The version-10 schema, written out from the table definitions of the file format.
const SchemaShape& expectedSchema();

// Builds a file in the shape of schema version `version` (1..9) with sample rows.
void writeFixture(const QString& path, int version);

QByteArray fileBytes(const QString& path);

} // namespace kestro::test
