#pragma once

#include <QString>

namespace kestro::velune {

// The system's libmpv, which the tests of the library search and the start-up check load.
inline const QString kRealLibmpv = QStringLiteral("/usr/lib/x86_64-linux-gnu/libmpv.so.2");

} // namespace kestro::velune
