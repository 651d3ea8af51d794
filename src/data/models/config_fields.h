#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

#include "data/database/record_fields.h"
#include "data/models/config_json.h"
#include "data/models/source_config_codec.h"
#include "toolkit/text_map.h"
#include "toolkit/value_text.h"

// The forms of a source configuration, all read from its one field list (record_fields.h):
// the strict reader, the JSON written to the store, the string form for logs, the hash and
// the sealed fields. A field type with no form here is a compile error, not a silent default.
namespace kestro::config_json {

namespace detail {

// The kind's own reader of a field whose type only the kind knows (an enumeration); none by
// default.
struct NoOwnReader {};

template <typename F, typename T, typename OwnReader>
T readValue(const F& field, const Json& map, const char* record, const T& current,
            const OwnReader& own) {
    const char* key = field.name;
    if constexpr (std::is_same_v<T, QString>) {
        if constexpr (IsRequiredField<F>)
            return requiredText(map, record, key);
        else
            return textOr(map, record, key, current);
    } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
        return optionalText(map, record, key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return boolOr(map, record, key, current);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return optionalInteger(map, record, key).value_or(current);
    } else if constexpr (std::is_same_v<T, std::optional<qint64>>) {
        return optionalInteger(map, record, key);
    } else if constexpr (std::is_same_v<T, TextMap>) {
        return optionalTextMap(map, record, key).value_or(current);
    } else if constexpr (std::is_same_v<T, std::optional<TextMap>>) {
        return optionalTextMap(map, record, key);
    } else {
        return own(map, record, key, current);
    }
}

inline Json jsonOf(const QString& v) {
    return text(v);
}
inline Json jsonOf(const std::optional<QString>& v) {
    return text(v);
}
inline Json jsonOf(bool v) {
    return v;
}
inline Json jsonOf(qint64 v) {
    return std::int64_t(v);
}
inline Json jsonOf(const std::optional<qint64>& v) {
    return integer(v);
}
inline Json jsonOf(const TextMap& v) {
    return textMap(v);
}
inline Json jsonOf(const std::optional<TextMap>& v) {
    return textMap(v);
}
// An enumeration goes by its wire name.
template <typename E>
requires std::is_enum_v<E> Json jsonOf(E v) {
    return text(toWire(v));
}

inline QString shownText(const QString& v) {
    return v;
}
inline QString shownText(const std::optional<QString>& v) {
    return shown(v);
}
inline QString shownText(bool v) {
    return value_text::boolean(v);
}
inline QString shownText(qint64 v) {
    return QString::number(v);
}
inline QString shownText(const std::optional<qint64>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}
template <typename E>
requires std::is_enum_v<E> QString shownText(E v) {
    return toWire(v);
}

// A hidden text shows whether it is set; a hidden map its names, since its values are the
// secret part.
inline QString hiddenText(const std::optional<QString>& v) {
    return hidden(v);
}
inline QString hiddenText(const TextMap& v) {
    QStringList names;
    for (const auto& entry : v.entries())
        names << entry.first;
    return value_text::list(names);
}
inline QString hiddenText(const std::optional<TextMap>& v) {
    return v ? hiddenText(*v) : QStringLiteral("null");
}

// What a field gives qHashMulti, as the records have always folded it: a value itself, an
// enumeration as its number, a map and an optional as their own hash.
template <typename T> decltype(auto) hashItem(const T& v) {
    if constexpr (std::is_enum_v<T>)
        return int(v);
    else if constexpr (std::is_same_v<T, TextMap>)
        return qHash(v);
    else
        return (v);
}
template <typename T> size_t hashItem(const std::optional<T>& v) {
    return hashOptional(v);
}

} // namespace detail

// The record read from `map` field by field in list order, each absent field keeping the
// record's default; the first field that does not read throws, as the kind's reader always has.
template <typename Form, typename OwnReader = detail::NoOwnReader>
typename Form::RecordType readConfig(const Form& form, const Json& map, const OwnReader& own = {}) {
    requireObject(map, form.recordName);
    typename Form::RecordType record;
    form.forEach([&](const auto& f) {
        auto& value = record.*(f.member);
        value = detail::readValue(f, map, form.recordName, value, own);
    });
    return record;
}

// Every field under its name, secrets included: the store takes the sealed ones out.
template <typename Form> Json configJson(const Form& form, const typename Form::RecordType& c) {
    return valueJson(form, c, [](const auto& value) { return detail::jsonOf(value); });
}

// `Name(field: value, …)` with hidden fields shown only as set or not.
template <typename Form> QString configText(const Form& form, const typename Form::RecordType& c) {
    return value_text::record(QLatin1String(form.recordName),
                              fieldTexts(form, c, [](const auto& f, const auto& value) {
                                  if constexpr (IsHiddenField<std::remove_cvref_t<decltype(f)>>)
                                      return detail::hiddenText(value);
                                  else
                                      return detail::shownText(value);
                              }));
}

// Consistent with the defaulted equality: a map by its entries in any order.
template <typename Form>
size_t configHash(const Form& form, const typename Form::RecordType& c, size_t seed) {
    form.forEach([&](const auto& f) { seed = qHashMulti(seed, detail::hashItem(f.of(c))); });
    return seed;
}

// The sealed fields of a list in their order, with the class of data key of each.
template <typename Form> SecretFieldMap secretFieldMap(const Form& form) {
    SecretFieldMap secrets;
    form.forEach([&](const auto& f) {
        if constexpr (IsSecretField<std::remove_cvref_t<decltype(f)>>)
            secrets.emplace_back(QLatin1String(f.name), f.secretClass);
    });
    return secrets;
}

} // namespace kestro::config_json
