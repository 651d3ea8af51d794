#pragma once

#include <QHash>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/text_map.h"

// The strict field readers and writers shared by the source configuration records. A missing
// key counts as null; a value of the wrong JSON type throws ConfigTypeError, nothing is repaired.
namespace kestro::config_json {

using Json = nlohmann::ordered_json;

// Throws unless `map` is a JSON object.
void requireObject(const Json& map, const char* record);

QString requiredText(const Json& map, const char* record, const char* key);
std::optional<QString> optionalText(const Json& map, const char* record, const char* key);
QString textOr(const Json& map, const char* record, const char* key, const QString& fallback);
bool boolOr(const Json& map, const char* record, const char* key, bool fallback);
// Any JSON number; a fraction is truncated toward zero.
std::optional<qint64> optionalInteger(const Json& map, const char* record, const char* key);
// A JSON object whose values are all texts.
std::optional<TextMap> optionalTextMap(const Json& map, const char* record, const char* key);

Json text(const QString& value);
Json text(const std::optional<QString>& value);
Json integer(const std::optional<qint64>& value);
Json textMap(const TextMap& value);
Json textMap(const std::optional<TextMap>& value);

// Values in the string forms: null for absent; a secret shows only whether it is set.
QString shown(const std::optional<QString>& value);
QString hidden(const std::optional<QString>& value);

} // namespace kestro::config_json

namespace kestro::config_json {

// Hash of an optional value, for combining record fields with qHashMulti.
template <typename T> size_t hashOptional(const std::optional<T>& value) {
    using ::qHash;
    return value ? qHash(*value, 1) : 0;
}

} // namespace kestro::config_json
