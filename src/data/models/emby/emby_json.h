#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <concepts>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <vector>

#include "toolkit/kestro_error.h"
#include "toolkit/timestamp.h"

namespace kestro {

// A media server's answer of another shape than the client reads: not an object where one is
// expected, a list that is not an array, or a key of another JSON type.
class MediaServerFormatError : public KestroError {
public:
    using KestroError::KestroError;
};

// An answer's bytes as JSON, the tree nlohmann's parser builds; nullopt for bytes that are not
// one JSON value. Each object takes its members once it has them all, so nothing is copied as
// it grows (nlohmann's own builder grew each object by copying its keys). Throws
// MediaServerFormatError, naming `document` ("The answer to /Items") and the bound, for JSON
// nested deeper than 64 levels or whose tree would take more than 6 times its size in memory.
std::optional<nlohmann::ordered_json> parseEmbyJson(const char* begin, const char* end,
                                                    const QString& document);

// nlohmann's name of a JSON value's type, "null" for an absent one.
QString jsonTypeName(const nlohmann::ordered_json* value);

// Strict reads of one answer object's keys: a missing key or null reads as absent, a value of
// another JSON type throws MediaServerFormatError. `record` names the reader in the error.
class EmbyJsonObject {
public:
    // Throws MediaServerFormatError when the value is not an object.
    EmbyJsonObject(const nlohmann::ordered_json& value, const char* record);

    // Null and missing keys alike give nullptr.
    const nlohmann::ordered_json* find(const char* key) const;
    std::optional<QString> text(const char* key) const;
    // A JSON integer; a float, even a whole one, is refused.
    std::optional<qint64> integer(const char* key) const;
    std::optional<int> integer32(const char* key) const;
    // Any JSON number.
    std::optional<double> number(const char* key) const;
    std::optional<bool> flag(const char* key) const;
    // The nested object or array, nullptr when absent.
    const nlohmann::ordered_json* object(const char* key) const;
    const nlohmann::ordered_json* array(const char* key) const;
    // An array whose elements are texts.
    std::optional<QStringList> texts(const char* key) const;

    const nlohmann::ordered_json& json() const { return value_; }

private:
    [[noreturn]] void refuse(const char* key, const char* expected,
                             const nlohmann::ordered_json& found) const;

    const nlohmann::ordered_json& value_;
    const char* record_;
};

// The records' JSON and string forms of one field value.
nlohmann::ordered_json embyJson(const QString& value);
nlohmann::ordered_json embyJson(bool value);
nlohmann::ordered_json embyJson(int value);
nlohmann::ordered_json embyJson(qint64 value);
nlohmann::ordered_json embyJson(double value);
nlohmann::ordered_json embyJson(const Timestamp& value); // ISO-8601
nlohmann::ordered_json embyJson(const QStringList& value);
nlohmann::ordered_json embyJson(const std::map<QString, QString>& value);
template <typename E>
    requires std::is_enum_v<E>
nlohmann::ordered_json embyJson(E value) {
    return toWire(value).toStdString();
}
template <typename R>
    requires requires(const R& r) { r.toJson(); }
nlohmann::ordered_json embyJson(const R& value) {
    return value.toJson();
}
template <typename T> nlohmann::ordered_json embyJson(const std::optional<T>& value) {
    return value ? embyJson(*value) : nlohmann::ordered_json(nullptr);
}
template <typename T> nlohmann::ordered_json embyJson(const std::vector<T>& values) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const T& value : values)
        list.push_back(embyJson(value));
    return list;
}

QString embyText(const QString& value);
QString embyText(bool value);
QString embyText(int value);
QString embyText(qint64 value);
QString embyText(double value);
QString embyText(const Timestamp& value);
QString embyText(const QStringList& value);
QString embyText(const std::map<QString, QString>& value);
template <typename E>
    requires std::is_enum_v<E>
QString embyText(E value) {
    return toString(value);
}
template <typename R>
    requires requires(const R& r) { r.toString(); }
QString embyText(const R& value) {
    return value.toString();
}
template <typename T> QString embyText(const std::optional<T>& value) {
    return value ? embyText(*value) : QStringLiteral("null");
}
template <typename T> QString embyText(const std::vector<T>& values) {
    QStringList parts;
    for (const T& value : values)
        parts.append(embyText(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A hash that agrees with the records' equality: that of their JSON form.
size_t embyHash(const nlohmann::ordered_json& form, size_t seed);

// The record forms over a field list (data/database/record_fields.h).
inline constexpr auto embyJsonOf = [](const auto& value) { return embyJson(value); };
inline constexpr auto embyTextOf = [](const auto& value) { return embyText(value); };

} // namespace kestro
