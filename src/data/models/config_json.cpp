#include "data/models/config_json.h"

#include <cmath>

#include "data/models/source_config_error.h"

namespace kestro::config_json {
namespace {

QString typeName(const Json& value) {
    if (value.is_string())
        return QStringLiteral("text");
    if (value.is_number())
        return QStringLiteral("number");
    return QString::fromUtf8(value.type_name());
}

QString fieldName(const char* record, const char* key) {
    return QString::fromUtf8(record) + QLatin1Char('.') + QString::fromUtf8(key);
}

[[noreturn]] void mismatch(const char* record, const char* key, const char* expected,
                           const Json& got) {
    throw ConfigTypeError(fieldName(record, key) + QStringLiteral(": expected ") +
                          QString::fromUtf8(expected) + QStringLiteral(", got ") + typeName(got));
}

// The value under `key`, or nullptr when the key is missing or null.
const Json* find(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString toQString(const Json& value) {
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

void requireObject(const Json& map, const char* record) {
    if (!map.is_object()) {
        throw ConfigTypeError(QString::fromUtf8(record) +
                              QStringLiteral(": expected a JSON object, got ") + typeName(map));
    }
}

QString requiredText(const Json& map, const char* record, const char* key) {
    const Json* value = find(map, key);
    if (!value) {
        throw ConfigTypeError(fieldName(record, key) +
                              QStringLiteral(": required text is missing"));
    }
    if (!value->is_string())
        mismatch(record, key, "text", *value);
    return toQString(*value);
}

std::optional<QString> optionalText(const Json& map, const char* record, const char* key) {
    const Json* value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        mismatch(record, key, "text", *value);
    return toQString(*value);
}

QString textOr(const Json& map, const char* record, const char* key, const QString& fallback) {
    return optionalText(map, record, key).value_or(fallback);
}

bool boolOr(const Json& map, const char* record, const char* key, bool fallback) {
    const Json* value = find(map, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        mismatch(record, key, "boolean", *value);
    return value->get<bool>();
}

std::optional<qint64> optionalInteger(const Json& map, const char* record, const char* key) {
    const Json* value = find(map, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return qint64(value->get<std::int64_t>());
    }
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(u);
    } else if (value->is_number_float()) {
        const double truncated = std::trunc(value->get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(truncated) && truncated >= -9223372036854775808.0 &&
            truncated < 9223372036854775808.0) {
            return qint64(truncated);
        }
    } else {
        mismatch(record, key, "number", *value);
    }
    throw ConfigTypeError(fieldName(record, key) + QStringLiteral(": number out of range: ") +
                          QString::fromStdString(value->dump()));
}

std::optional<TextMap> optionalTextMap(const Json& map, const char* record, const char* key) {
    const Json* value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_object())
        mismatch(record, key, "a JSON object", *value);
    TextMap out;
    for (const auto& [name, entry] : value->items()) {
        if (!entry.is_string()) {
            throw ConfigTypeError(
                fieldName(record, key) + QStringLiteral(": expected text for \"") +
                QString::fromStdString(name) + QStringLiteral("\", got ") + typeName(entry));
        }
        out.insert(QString::fromStdString(name), toQString(entry));
    }
    return out;
}

Json text(const QString& value) {
    return value.toStdString();
}

Json text(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json integer(const std::optional<qint64>& value) {
    return value ? Json(std::int64_t(*value)) : Json(nullptr);
}

Json textMap(const TextMap& value) {
    Json out = Json::object();
    for (const auto& [name, entry] : value.entries())
        out[name.toStdString()] = entry.toStdString();
    return out;
}

Json textMap(const std::optional<TextMap>& value) {
    return value ? textMap(*value) : Json(nullptr);
}

QString shown(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

QString hidden(const std::optional<QString>& value) {
    return value ? QStringLiteral("<hidden>") : QStringLiteral("null");
}

} // namespace kestro::config_json
