#pragma once

#include <QString>

namespace kestro {

// "true" or "false", as the log lines and engine options write a flag.
inline QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace kestro
