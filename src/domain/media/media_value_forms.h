#pragma once

#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/logging/log_redaction.h"
#include "data/models/json_equality.h"
#include "domain/media/media_kind.h"
#include "toolkit/text_map.h"
#include "toolkit/timestamp.h"
#include "toolkit/value_text.h"

// The hash, text and JSON forms the media records share. Records bring their own qHash,
// toString() and toJson(); everything else is a field value.
namespace kestro::media_forms {

using Json = nlohmann::ordered_json;

template <typename T>
concept MediaEnum = std::is_same_v<T, MediaKind> || std::is_same_v<T, MediaPersonKind> ||
    std::is_same_v<T, MediaMarkerKind>;

// Folds fields into one hash in field order, consistent with the records' equality.
class ValueHash {
public:
    // The record name goes first, so records of different types hash apart.
    ValueHash(const char* recordName, size_t seed)
        : hash_(qHash(QLatin1String(recordName), seed)) {}

    ValueHash& add(const QString& v) { return mix(::qHash(v)); }
    ValueHash& add(bool v) { return mix(::qHash(v)); }
    ValueHash& add(int v) { return mix(::qHash(v)); }
    ValueHash& add(qint64 v) { return mix(::qHash(v)); }
    ValueHash& add(double v) { return mix(::qHash(v)); }
    ValueHash& add(std::chrono::microseconds v) { return add(qint64(v.count())); }
    ValueHash& add(const Timestamp& v) { return add(qint64(v.microsSinceEpoch)).add(v.isUtc); }
    ValueHash& add(const QStringList& v) { return mix(::qHash(v)); }
    ValueHash& add(const TextMap& v) { return mix(kestro::qHash(v)); }
    ValueHash& add(const Json& v) { return mix(jsonHashUnordered(v)); }
    ValueHash& add(const std::map<QString, QString>& v) {
        add(qint64(v.size()));
        for (const auto& [key, value] : v)
            add(key).add(value);
        return *this;
    }
    template <MediaEnum E> ValueHash& add(E v) { return add(int(v)); }
    template <typename T> ValueHash& add(const std::vector<T>& v) {
        add(qint64(v.size()));
        for (const T& element : v)
            mix(qHash(element));
        return *this;
    }
    template <typename T> ValueHash& add(const std::optional<T>& v) {
        add(v.has_value());
        return v ? add(*v) : *this;
    }
    // A nested record.
    template <typename T>
    requires requires(const T& t) { t.toJson(); }
    ValueHash& add(const T& v) { return mix(qHash(v)); }

    size_t value() const { return hash_; }

private:
    ValueHash& mix(size_t h) {
        hash_ = qHashMulti(hash_, h);
        return *this;
    }
    size_t hash_;
};

// Text forms, for logs only.
inline QString text(const QString& v) {
    return v;
}
inline QString text(bool v) {
    return value_text::boolean(v);
}
inline QString text(int v) {
    return QString::number(v);
}
inline QString text(qint64 v) {
    return QString::number(v);
}
inline QString text(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
inline QString text(const Timestamp& v) {
    return v.toIso8601();
}
// Hours, minutes and seconds with six fractional digits: "1:02:03.000450".
inline QString text(std::chrono::microseconds v) {
    return value_text::duration(v);
}
inline QString text(const QStringList& v) {
    return value_text::list(v);
}
inline QString text(const std::map<QString, QString>& v) {
    QStringList entries;
    for (const auto& [key, value] : v)
        entries << key + QStringLiteral(": ") + value;
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}
template <MediaEnum E> QString text(E v) {
    return toString(v);
}
template <typename T>
requires requires(const T& t) {
    t.toString();
}
QString text(const T& v) {
    return v.toString();
}
template <typename T> QString text(const std::vector<T>& v) {
    QStringList elements;
    for (const T& element : v)
        elements << text(element);
    return text(elements);
}
template <typename T> QString text(const std::optional<T>& v) {
    return v ? text(*v) : QStringLiteral("null");
}

// A URL as logs may show it: without user info, tokens or keys.
inline QString urlText(const std::optional<QString>& url) {
    return url ? redactUrlForDiagnostics(*url) : QStringLiteral("null");
}
// A source's own record behind a value, with any credentials it holds masked.
inline QString rawText(const Json& raw) {
    return redactFreeText(
        QString::fromStdString(raw.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// `Name(field: value, field: value)`.
inline QString recordText(const char* recordName, const QStringList& fields) {
    return value_text::record(QLatin1String(recordName), fields);
}

// JSON forms: date-times as ISO-8601 text, durations as integer microseconds, enumeration
// values by name, an absent value as null.
inline Json json(const QString& v) {
    return v.toStdString();
}
inline Json json(bool v) {
    return v;
}
inline Json json(int v) {
    return v;
}
inline Json json(qint64 v) {
    return v;
}
inline Json json(double v) {
    return v;
}
inline Json json(const Timestamp& v) {
    return v.toIso8601().toStdString();
}
inline Json json(std::chrono::microseconds v) {
    return qint64(v.count());
}
inline Json json(const QStringList& v) {
    Json array = Json::array();
    for (const QString& s : v)
        array.push_back(s.toStdString());
    return array;
}
inline Json json(const std::map<QString, QString>& v) {
    Json object = Json::object();
    for (const auto& [key, value] : v)
        object[key.toStdString()] = value.toStdString();
    return object;
}
template <MediaEnum E> Json json(E v) {
    return toWire(v).toStdString();
}
template <typename T>
requires requires(const T& t) {
    t.toJson();
}
Json json(const T& v) {
    return v.toJson();
}
template <typename T> Json json(const std::vector<T>& v) {
    Json array = Json::array();
    for (const T& element : v)
        array.push_back(json(element));
    return array;
}
template <typename T> Json json(const std::optional<T>& v) {
    return v ? json(*v) : Json(nullptr);
}

} // namespace kestro::media_forms
