#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "toolkit/timestamp.h"

namespace kestro {

// Timestamps are stored as whole seconds since the epoch (the fraction dropped, floor for
// instants before 1970) and read back as local time without a fraction.
qint64 timestampToSeconds(const Timestamp& t);
Timestamp timestampFromSeconds(qint64 seconds);
// The JSON form of a timestamp: floor(micros / 1000).
qint64 timestampToJsonMillis(const Timestamp& t);

// Bound forms of record fields.
inline SqlValue sqlText(const QString& v) {
    return v;
}
inline SqlValue sqlInt(qint64 v) {
    return v;
}
inline SqlValue sqlReal(double v) {
    return v;
}
inline SqlValue sqlBool(bool v) {
    return qint64(v ? 1 : 0);
}
inline SqlValue sqlBytes(const QByteArray& v) {
    return v;
}
inline SqlValue sqlTimestamp(const Timestamp& v) {
    return timestampToSeconds(v);
}

// Reads typed columns out of a result row, under "<prefix>.<column>" when a prefix is given
// (joined queries). The required forms throw SqlColumnMissingError on NULL or a missing column;
// booleans read 0 as false and any other number as true.
class RowReader {
public:
    explicit RowReader(const SqlRow& row, QString prefix = {})
        : row_(row), prefix_(std::move(prefix)) {}

    QString text(const QString& column) const;
    std::optional<QString> optText(const QString& column) const;
    qint64 integer(const QString& column) const;
    std::optional<qint64> optInteger(const QString& column) const;
    double real(const QString& column) const;
    bool boolean(const QString& column) const;
    QByteArray bytes(const QString& column) const;
    Timestamp timestamp(const QString& column) const;
    std::optional<Timestamp> optTimestamp(const QString& column) const;

private:
    const SqlValue& raw(const QString& column) const;
    const SqlRow& row_;
    QString prefix_;
};

// Builds the column map of a change set: present slots in order, null as SqlNull.
class ColumnMapBuilder {
public:
    template <typename T, typename Convert>
    ColumnMapBuilder& slot(const QString& column, const Slot<T>& s, Convert convert) {
        if (!s.isPresent())
            return *this;
        if (s.isNull()) {
            map_.emplace_back(column, SqlNull{});
        } else {
            map_.emplace_back(column, convert(*s.value()));
        }
        return *this;
    }
    ColumnMapBuilder& text(const QString& c, const Slot<QString>& s) { return slot(c, s, sqlText); }
    ColumnMapBuilder& integer(const QString& c, const Slot<qint64>& s) {
        return slot(c, s, sqlInt);
    }
    ColumnMapBuilder& real(const QString& c, const Slot<double>& s) { return slot(c, s, sqlReal); }
    ColumnMapBuilder& boolean(const QString& c, const Slot<bool>& s) { return slot(c, s, sqlBool); }
    ColumnMapBuilder& bytes(const QString& c, const Slot<QByteArray>& s) {
        return slot(c, s, sqlBytes);
    }
    ColumnMapBuilder& timestamp(const QString& c, const Slot<Timestamp>& s) {
        return slot(c, s, sqlTimestamp);
    }
    ColumnMap build() { return std::move(map_); }

private:
    ColumnMap map_;
};

// JSON forms of record fields: timestamps as milliseconds, bytes as an array of numbers, an
// absent optional as null.
inline nlohmann::ordered_json jsonValue(const QString& v) {
    return v.toStdString();
}
inline nlohmann::ordered_json jsonValue(qint64 v) {
    return v;
}
inline nlohmann::ordered_json jsonValue(double v) {
    return v;
}
inline nlohmann::ordered_json jsonValue(bool v) {
    return v;
}
inline nlohmann::ordered_json jsonValue(const QByteArray& v) {
    return std::vector<std::uint8_t>(v.cbegin(), v.cend());
}
inline nlohmann::ordered_json jsonValue(const Timestamp& v) {
    return timestampToJsonMillis(v);
}
template <typename T> nlohmann::ordered_json jsonValue(const std::optional<T>& v) {
    return v ? jsonValue(*v) : nlohmann::ordered_json(nullptr);
}

// The JSON forms of the records the app passes around (TagModel, DownloadItem): the same but
// for timestamps, which go as ISO-8601 text.
template <typename T> nlohmann::ordered_json isoJsonValue(const T& v) {
    return jsonValue(v);
}
inline nlohmann::ordered_json isoJsonValue(const Timestamp& v) {
    return v.toIso8601().toStdString();
}
template <typename T> nlohmann::ordered_json isoJsonValue(const std::optional<T>& v) {
    return v ? isoJsonValue(*v) : nlohmann::ordered_json(nullptr);
}

// String forms: `Name(field: value, field: value)`; a change set shows absent slots as "absent".
QString fieldText(const QString& v);
QString fieldText(qint64 v);
QString fieldText(double v);
QString fieldText(bool v);
QString fieldText(const QByteArray& v);
QString fieldText(const Timestamp& v);
template <typename T> QString fieldText(const std::optional<T>& v) {
    return v ? fieldText(*v) : QStringLiteral("null");
}
template <typename T> QString fieldText(const Slot<T>& s) {
    return s.isPresent() ? fieldText(s.value()) : QStringLiteral("absent");
}
QString recordText(const QString& className, const QStringList& fieldsWithValues);

} // namespace kestro
