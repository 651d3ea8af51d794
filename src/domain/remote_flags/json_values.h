#pragma once

#include <QString>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestro {

// The JSON text of a value as a message quotes it, "null" when it is absent.
inline QString jsonText(const nlohmann::ordered_json* value) {
    if (!value)
        return QStringLiteral("null");
    return QString::fromStdString(
        value->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// A JSON integer that fits 64 bits; none for every other value (5.0 included).
inline std::optional<qint64> jsonInteger(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

} // namespace kestro
