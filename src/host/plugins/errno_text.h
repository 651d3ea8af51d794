#pragma once

#include <QString>

#include <system_error>

namespace kestro {

// The system's wording for an errno value, as the host plug-ins report failed calls.
inline QString errnoText(int error) {
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}

} // namespace kestro
