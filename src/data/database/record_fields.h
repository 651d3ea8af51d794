#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>

#include "data/database/row_reader.h"
#include "data/database/rows/field_hash.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/models/secret_class.h"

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

// A value field of a kind the forms tell apart by its tag.
template <typename Record, typename T, typename Tag>
struct TaggedField : ValueField<Record, T>, Tag {};

// Required: a strict reader refuses to do without it (a configuration's server address).
// Hidden: the string form shows only whether it is set (a map's names, not its values).
struct RequiredFieldTag {};
struct HiddenFieldTag {};
template <typename Record, typename T> using HiddenField = TaggedField<Record, T, HiddenFieldTag>;

template <typename Record, typename T>
constexpr TaggedField<Record, T, RequiredFieldTag> requiredField(const char* name,
                                                                 T Record::*member) {
    return {{name, member}};
}

template <typename Record, typename T>
constexpr HiddenField<Record, T> hiddenField(const char* name, T Record::*member) {
    return {{name, member}};
}

// A hidden field that the source store seals in the vault, with a data key of its class.
template <typename Record, typename T> struct SecretField : HiddenField<Record, T> {
    SecretClass secretClass;
};

template <typename Record, typename T>
constexpr SecretField<Record, T> secretField(const char* name, T Record::*member,
                                             SecretClass secretClass) {
    return {{{name, member}}, secretClass};
}

template <typename F>
concept IsRequiredField = std::derived_from<F, RequiredFieldTag>;
template <typename F>
concept IsHiddenField = std::derived_from<F, HiddenFieldTag>;
template <typename F>
concept IsSecretField = requires(const F& f) {
    { f.secretClass } -> std::convertible_to<SecretClass>;
};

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

// A record's list that goes on from another's (a kind that adds fields to shared ones).
template <typename Record, typename Base, typename... BaseFields, typename... Fields>
constexpr ValueFields<Record, BaseFields..., Fields...>
extendedFields(const char* recordName, const ValueFields<Base, BaseFields...>& base,
               Fields... fields) {
    static_assert(std::is_base_of_v<Base, Record>);
    return {{std::tuple_cat(base.fields, std::tuple<Fields...>(fields...))}, recordName};
}

// How many fields a list names, and how many members an aggregate has: a member added to a
// record but not to its list would drop out of every form, so each list is held against its
// record's count where it is written.
template <typename Form> constexpr size_t fieldCount(const Form& form) {
    return std::tuple_size_v<std::remove_cvref_t<decltype(form.fields)>>;
}

namespace record_detail {
// Converts to any member's type, so that `T{AnyMember{}, ...}` compiles with as many values as
// the aggregate T has members and no more.
struct AnyMember {
    template <typename T> operator T() const;
};
} // namespace record_detail

template <typename T, typename... Given> constexpr size_t memberCount() {
    if constexpr (requires { T{Given{}..., record_detail::AnyMember{}}; })
        return memberCount<T, Given..., record_detail::AnyMember>();
    else
        return sizeof...(Given);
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

template <typename Form, typename Record, typename FieldText>
QStringList labelledTexts(const Form& form, const Record& record, FieldText textOf) {
    QStringList fields;
    fields.reserve(qsizetype(std::tuple_size_v<decltype(form.fields)>));
    form.forEach([&](const auto& f) { fields.append(label(f.name) + textOf(f, f.of(record))); });
    return fields;
}

template <typename Form, typename Record, typename ValueText>
QString fieldsText(const char* name, const Form& form, const Record& record, ValueText textOf) {
    return recordText(
        QLatin1String(name),
        labelledTexts(form, record, [&](const auto&, const auto& value) { return textOf(value); }));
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

// "field: value" for each field in order, each value in the form `textOf(field, value)` gives,
// for a record that adds entries of its own or spells a field by its kind (hidden, secret).
template <typename Form, typename FieldText>
QStringList fieldTexts(const Form& form, const typename Form::RecordType& record,
                       FieldText textOf) {
    return record_detail::labelledTexts(form, record, textOf);
}

// Whether every listed field of `a` equals that of `b`.
template <typename Form>
bool fieldsEqual(const Form& form, const typename Form::RecordType& a,
                 const typename Form::RecordType& b) {
    bool equal = true;
    form.forEach([&](const auto& f) { equal = equal && f.of(a) == f.of(b); });
    return equal;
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
