#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>

#include "data/database/row_reader.h"
#include "data/database/rows/field_hash.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"

namespace kestro {

// The value a change-set slot holds for a row member: `std::optional<T>` and `T` both give T.
template <typename T> struct SlotValueOf { using type = T; };
template <typename T> struct SlotValueOf<std::optional<T>> { using type = T; };
template <typename T> using SlotValue = typename SlotValueOf<T>::type;

// One field of a table record: its SQL column, its name (JSON key and string label, the
// schema's field name), the row's member and the change set's slot.
template <typename Row, typename Changes, typename T> struct RecordField {
    QStringView column;
    const char* name;
    T Row::*row;
    Slot<SlotValue<T>> Changes::*slot;

    // The column name without a copy: the literal lives as long as the program.
    QString columnName() const { return QString::fromRawData(column.data(), column.size()); }
    const T& of(const Row& record) const { return record.*row; }
};

template <typename Row, typename Changes, typename T>
constexpr RecordField<Row, Changes, T> field(QStringView column, const char* name, T Row::*row,
                                             Slot<SlotValue<T>> Changes::*slot) {
    return {column, name, row, slot};
}

// The fields of a list in their order, walked one by one.
template <typename... Fields> struct FieldList {
    std::tuple<Fields...> fields;

    template <typename F> constexpr void forEach(F&& f) const {
        std::apply([&](const auto&... each) { (f(each), ...); }, fields);
    }
};

// A table's field list, written once beside its two records: the row read back and the change
// set written. The names are the records' string-form class names.
template <typename Row, typename Changes, typename... Fields>
struct RecordFields : FieldList<Fields...> {
    using RowType = Row;
    using ChangesType = Changes;

    const char* rowName;
    const char* changesName;
};

template <typename Row, typename Changes, typename... Fields>
constexpr RecordFields<Row, Changes, Fields...>
recordFields(const char* rowName, const char* changesName, Fields... fields) {
    return {{std::tuple<Fields...>(fields...)}, rowName, changesName};
}

// One field of a record with no table of its own (a value record): its name (JSON key and
// string label) and the record's member.
template <typename Record, typename T> struct ValueField {
    const char* name;
    T Record::*member;

    const T& of(const Record& record) const { return record.*member; }
};

template <typename Record, typename T>
constexpr ValueField<Record, T> valueField(const char* name, T Record::*member) {
    return {name, member};
}

// A field of a value record that mirrors a table row (DownloadItem and DownloadRow): also the
// row's member it is read from, of the same type or of one the record converts.
template <typename Record, typename T, typename Row, typename U>
struct TwinField : ValueField<Record, T> {
    U Row::*row;
};

template <typename Record, typename T, typename Row, typename U>
constexpr TwinField<Record, T, Row, U> twinField(const char* name, T Record::*member, U Row::*row) {
    return {{name, member}, row};
}

// A value record's field list, written once beside the record; the name is its string-form
// class name.
template <typename Record, typename... Fields> struct ValueFields : FieldList<Fields...> {
    using RecordType = Record;

    const char* recordName;
};

template <typename Record, typename... Fields>
constexpr ValueFields<Record, Fields...> valueFields(const char* recordName, Fields... fields) {
    return {{std::tuple<Fields...>(fields...)}, recordName};
}

namespace record_detail {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T> T readColumn(const RowReader& r, const QString& column) {
    if constexpr (std::is_same_v<T, QString>)
        return r.text(column);
    else if constexpr (std::is_same_v<T, std::optional<QString>>)
        return r.optText(column);
    else if constexpr (std::is_same_v<T, bool>)
        return r.boolean(column);
    else if constexpr (std::is_same_v<T, qint64>)
        return r.integer(column);
    else if constexpr (std::is_same_v<T, std::optional<qint64>>)
        return r.optInteger(column);
    else if constexpr (std::is_same_v<T, double>)
        return r.real(column);
    else if constexpr (std::is_same_v<T, QByteArray>)
        return r.bytes(column);
    else if constexpr (std::is_same_v<T, Timestamp>)
        return r.timestamp(column);
    else if constexpr (std::is_same_v<T, std::optional<Timestamp>>)
        return r.optTimestamp(column);
    else
        static_assert(sizeof(T) == 0, "no column form for this field type");
}

inline SqlValue boundValue(const QString& v) {
    return sqlText(v);
}
inline SqlValue boundValue(bool v) {
    return sqlBool(v);
}
inline SqlValue boundValue(qint64 v) {
    return sqlInt(v);
}
inline SqlValue boundValue(double v) {
    return sqlReal(v);
}
inline SqlValue boundValue(const QByteArray& v) {
    return sqlBytes(v);
}
inline SqlValue boundValue(const Timestamp& v) {
    return sqlTimestamp(v);
}

inline QString label(const char* name) {
    return QLatin1String(name) + QStringLiteral(": ");
}

template <typename Form, typename Record, typename ValueJson>
nlohmann::ordered_json fieldsJson(const Form& form, const Record& record, ValueJson jsonOf) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // A list names each field once, so every key goes on the end without a search, into room
    // made for all of them: growing the object copies its entries, keys and values alike.
    auto& members = j.get_ref<nlohmann::ordered_json::object_t&>();
    members.reserve(std::tuple_size_v<decltype(form.fields)>);
    form.forEach([&](const auto& f) { members.emplace_back(f.name, jsonOf(f.of(record))); });
    return j;
}

template <typename Form, typename Record, typename ValueText>
QString fieldsText(const char* name, const Form& form, const Record& record, ValueText textOf) {
    QStringList fields;
    form.forEach([&](const auto& f) { fields.append(label(f.name) + textOf(f.of(record))); });
    return recordText(QLatin1String(name), fields);
}

inline constexpr auto anyJson = [](const auto& value) { return jsonValue(value); };
inline constexpr auto anyText = [](const auto& value) { return fieldText(value); };

} // namespace record_detail

// The generic forms of a row: read by column, written as its columns (an absent optional
// leaves its column out), JSON under the field names, `Name(field: value, ...)`, and a hash
// that agrees with the defaulted equality.
template <typename Form>
typename Form::RowType readRow(const Form& form, const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    typename Form::RowType record;
    form.forEach([&](const auto& f) {
        using T = std::remove_cvref_t<decltype(record.*(f.row))>;
        record.*(f.row) = record_detail::readColumn<T>(r, f.columnName());
    });
    return record;
}

template <typename Form>
ColumnMap rowColumns(const Form& form, const typename Form::RowType& record) {
    ColumnMap map;
    form.forEach([&](const auto& f) {
        const auto& value = record.*(f.row);
        if constexpr (record_detail::IsOptional<std::remove_cvref_t<decltype(value)>>::value) {
            if (value)
                map.emplace_back(f.columnName(), record_detail::boundValue(*value));
        } else {
            map.emplace_back(f.columnName(), record_detail::boundValue(value));
        }
    });
    return map;
}

// A record built on the row (TagModel) passes its own value form and name.
template <typename Form, typename ValueJson = decltype(record_detail::anyJson)>
nlohmann::ordered_json rowJson(const Form& form, const typename Form::RowType& record,
                               ValueJson jsonOf = record_detail::anyJson) {
    return record_detail::fieldsJson(form, record, jsonOf);
}

template <typename Form>
QString rowText(const Form& form, const typename Form::RowType& record,
                const char* name = nullptr) {
    return record_detail::fieldsText(name ? name : form.rowName, form, record,
                                     record_detail::anyText);
}

template <typename Form>
size_t rowHash(const Form& form, const typename Form::RowType& record, size_t seed) {
    FieldHash hash(seed);
    form.forEach([&](const auto& f) { hash.add(record.*(f.row)); });
    return hash.value();
}

// The generic forms of a value record: JSON under the field names and `Name(field: value, ...)`,
// each value in the form `jsonOf` or `textOf` gives (any record's by default).
template <typename Form, typename ValueJson = decltype(record_detail::anyJson)>
nlohmann::ordered_json valueJson(const Form& form, const typename Form::RecordType& record,
                                 ValueJson jsonOf = record_detail::anyJson) {
    return record_detail::fieldsJson(form, record, jsonOf);
}

template <typename Form, typename ValueText = decltype(record_detail::anyText)>
QString valueText(const Form& form, const typename Form::RecordType& record,
                  ValueText textOf = record_detail::anyText) {
    return record_detail::fieldsText(form.recordName, form, record, textOf);
}

// A value record read from its twin row: a field of the row's type is copied, any other goes
// through `convert` (the row's value to the record's).
template <typename Form, typename Row, typename Convert>
typename Form::RecordType recordFromTwin(const Form& form, const Row& row, Convert convert) {
    typename Form::RecordType record;
    form.forEach([&](const auto& f) {
        using T = std::remove_cvref_t<decltype(f.of(record))>;
        const auto& value = row.*(f.row);
        if constexpr (std::is_same_v<T, std::remove_cvref_t<decltype(value)>>)
            record.*(f.member) = value;
        else
            record.*(f.member) = convert(value);
    });
    return record;
}

// The generic forms of a change set: present slots in field order (a present null as NULL),
// then the rowid slot where the table has one. Equality and hash go by that column map.
template <typename Changes>
concept HasRowidSlot = requires(const Changes& c) {
    c.rowid;
};

template <typename Form>
ColumnMap changesColumns(const Form& form, const typename Form::ChangesType& changes) {
    ColumnMapBuilder builder;
    const auto bind = [](const auto& v) { return record_detail::boundValue(v); };
    form.forEach([&](const auto& f) { builder.slot(f.columnName(), changes.*(f.slot), bind); });
    if constexpr (HasRowidSlot<typename Form::ChangesType>)
        builder.integer(QStringLiteral("rowid"), changes.rowid);
    return builder.build();
}

template <typename Form>
QString changesText(const Form& form, const typename Form::ChangesType& changes) {
    QStringList fields;
    form.forEach([&](const auto& f) {
        fields.append(record_detail::label(f.name) + fieldText(changes.*(f.slot)));
    });
    if constexpr (HasRowidSlot<typename Form::ChangesType>)
        fields.append(QStringLiteral("rowid: ") + fieldText(changes.rowid));
    return recordText(QLatin1String(form.changesName), fields);
}

// Defines the members that a row and its change set declare, over the field list `form`.
#define KESTRO_DEFINE_RECORD_FORMS(Row, Changes, form)                                             \
    Row Row::fromRow(const SqlRow& row, const QString& prefix) {                                   \
        return readRow(form, row, prefix);                                                         \
    }                                                                                              \
    ColumnMap Row::toColumns() const {                                                             \
        return rowColumns(form, *this);                                                            \
    }                                                                                              \
    nlohmann::ordered_json Row::toJson() const {                                                   \
        return rowJson(form, *this);                                                               \
    }                                                                                              \
    QString Row::toString() const {                                                                \
        return rowText(form, *this);                                                               \
    }                                                                                              \
    size_t qHash(const Row& r, size_t seed) {                                                      \
        return rowHash(form, r, seed);                                                             \
    }                                                                                              \
    ColumnMap Changes::toColumns() const {                                                         \
        return changesColumns(form, *this);                                                        \
    }                                                                                              \
    QString Changes::toString() const {                                                            \
        return changesText(form, *this);                                                           \
    }                                                                                              \
    bool Changes::operator==(const Changes& other) const {                                         \
        return toColumns() == other.toColumns();                                                   \
    }                                                                                              \
    size_t qHash(const Changes& c, size_t seed) {                                                  \
        return FieldHash(seed).add(c.toColumns()).value();                                         \
    }

} // namespace kestro
