#include "data/database/row_reader.h"

#include "toolkit/floor_div.h"
#include "toolkit/value_text.h"

namespace kestro {

namespace {
[[noreturn]] void throwNull(const QString& column) {
    throw SqlColumnMissingError(
        QStringLiteral("the NOT NULL column \"%1\" read back as NULL").arg(column));
}

[[noreturn]] void throwKind(const QString& column, const char* kind) {
    throw SqlColumnMissingError(
        QStringLiteral("the column \"%1\" does not hold %2").arg(column, QLatin1String(kind)));
}

std::optional<qint64> asInteger(const SqlValue& v, const QString& column) {
    if (std::holds_alternative<SqlNull>(v))
        return std::nullopt;
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return qint64(*d);
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qint64 parsed = s->toLongLong(&ok);
        if (ok)
            return parsed;
    }
    throwKind(column, "an integer");
}
} // namespace

qint64 timestampToSeconds(const Timestamp& t) {
    return floorDiv(t.microsSinceEpoch, 1'000'000);
}

Timestamp timestampFromSeconds(qint64 seconds) {
    return Timestamp::fromMicros(seconds * 1'000'000, false);
}

qint64 timestampToJsonMillis(const Timestamp& t) {
    return floorDiv(t.microsSinceEpoch, 1000);
}

const SqlValue& RowReader::raw(const QString& column) const {
    if (prefix_.isEmpty())
        return row_.value(column);
    return row_.value(prefix_ + QLatin1Char('.') + column);
}

QString RowReader::text(const QString& column) const {
    auto v = optText(column);
    if (!v)
        throwNull(column);
    return *v;
}

std::optional<QString> RowReader::optText(const QString& column) const {
    const SqlValue& v = raw(column);
    if (std::holds_alternative<SqlNull>(v))
        return std::nullopt;
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    // A number in a column without text affinity (custom SQL): its text form.
    return sqlValueText(v);
}

qint64 RowReader::integer(const QString& column) const {
    auto v = optInteger(column);
    if (!v)
        throwNull(column);
    return *v;
}

std::optional<qint64> RowReader::optInteger(const QString& column) const {
    return asInteger(raw(column), column);
}

double RowReader::real(const QString& column) const {
    const SqlValue& v = raw(column);
    if (std::holds_alternative<SqlNull>(v))
        throwNull(column);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const double parsed = s->toDouble(&ok);
        if (ok)
            return parsed;
    }
    throwKind(column, "a real number");
}

bool RowReader::boolean(const QString& column) const {
    const SqlValue& v = raw(column);
    if (std::holds_alternative<SqlNull>(v))
        throwNull(column);
    if (const auto* d = std::get_if<double>(&v))
        return *d != 0.0;
    return *asInteger(v, column) != 0;
}

QByteArray RowReader::bytes(const QString& column) const {
    const SqlValue& v = raw(column);
    if (std::holds_alternative<SqlNull>(v))
        throwNull(column);
    if (const auto* b = std::get_if<QByteArray>(&v))
        return *b;
    if (const auto* s = std::get_if<QString>(&v))
        return s->toUtf8();
    throwKind(column, "bytes");
}

Timestamp RowReader::timestamp(const QString& column) const {
    return timestampFromSeconds(integer(column));
}

std::optional<Timestamp> RowReader::optTimestamp(const QString& column) const {
    auto v = optInteger(column);
    if (!v)
        return std::nullopt;
    return timestampFromSeconds(*v);
}

QString fieldText(const QString& v) {
    return v;
}
QString fieldText(qint64 v) {
    return QString::number(v);
}
QString fieldText(double v) {
    return QString::number(v, 'g', 17);
}
QString fieldText(bool v) {
    return value_text::boolean(v);
}

QString fieldText(const QByteArray& v) {
    QStringList bytes;
    bytes.reserve(v.size());
    for (char c : v)
        bytes.append(QString::number(quint8(c)));
    return value_text::list(bytes);
}

QString fieldText(const Timestamp& v) {
    return v.toIso8601();
}

QString recordText(const QString& className, const QStringList& fieldsWithValues) {
    return value_text::record(className, fieldsWithValues);
}

} // namespace kestro
