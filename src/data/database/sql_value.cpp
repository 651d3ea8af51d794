/*
 * Implements lookup in a result row, the small SQL text helpers and the error that carries
 * SQLite's code.
 */
#include "data/database/sql_value.h"

#include <sqlite3.h>

namespace kestro {

namespace {
// A function-local static gives names() something to refer to when a default-built row has no name
// list.
const QStringList& emptyNames() {
    static const QStringList names;
    return names;
}
} // namespace

const QStringList& SqlRow::names() const {
    return names_ ? *names_ : emptyNames();
}

const SqlValue& SqlRow::value(const QString& column) const {
    // The match is exact and finds the first of several equal names. The check on size also covers
    // a row with fewer values than names.
    const qsizetype index = names_ ? names_->indexOf(column) : -1;
    if (index < 0 || size_t(index) >= values_.size())
        throw SqlColumnMissingError(
            QStringLiteral("the result row has no column \"%1\"").arg(column));
    return values_[size_t(index)];
}

QString sqlPlaceholders(qsizetype count) {
    QString text;
    text.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

QString quotedIdentifier(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString sqlValueText(const SqlValue& value) {
    struct Visitor {
        QString operator()(const SqlNull&) const { return QStringLiteral("null"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        // Seventeen significant digits identify a double exactly, so 0.1 prints as
        // 0.10000000000000001.
        QString operator()(double v) const { return QString::number(v, 'g', 17); }
        QString operator()(const QString& v) const { return v; }
        QString operator()(const QByteArray& v) const {
            return QStringLiteral("bytes[%1]").arg(v.size());
        }
        QString operator()(const SqlExpression& v) const { return v.sql; }
    };
    return std::visit(Visitor{}, value);
}

// Message and SQL are filled in by one arg call, so a %3 inside the message is not taken for a
// placeholder.
SqliteError::SqliteError(int extendedCode, const QString& message, const QString& sql)
    : KestroError(
          sql.isEmpty()
              ? QStringLiteral("SQLite error %1: %2").arg(extendedCode).arg(message)
              : QStringLiteral("SQLite error %1: %2 (in: %3)").arg(extendedCode).arg(message, sql)),
      extendedCode_(extendedCode), sql_(sql) {}

bool SqliteError::isConstraint() const {
    // The low byte is the primary code: a unique violation, 2067, gives 2067 & 0xff = 19,
    // SQLITE_CONSTRAINT.
    return primaryCode() == SQLITE_CONSTRAINT;
}

QString escapeLikePattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        // Each special character gains a backslash, so 50%_a becomes 50\%\_a.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

} // namespace kestro
