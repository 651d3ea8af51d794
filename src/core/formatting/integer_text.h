#pragma once

#include <QString>
#include <optional>

namespace kestro {

// An optionally signed integer: hexadecimal after "0x", else decimal; none when it does not
// fit in 64 bits or holds anything else (white space included).
std::optional<qint64> parseInteger(const QString& text);

} // namespace kestro
