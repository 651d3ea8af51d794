#pragma once

#include <QString>
#include <functional>

#include "toolkit/toolkit_export.h"

namespace kestro {

// How loud a reported failure is: `error` is work that failed with nobody to tell (what escapes
// a spawned task), the others are failures the code meant to go on after.
enum class FailureLevel { debug, warning, error };

// Receives the toolkit's failure reports. App installs the log service here at start-up; until
// then reports go to the debug console.
using FailureReporter =
    std::function<void(FailureLevel level, const QString& tag, const QString& message)>;
KESTRO_TOOLKIT_EXPORT void setFailureReporter(FailureReporter reporter);
KESTRO_TOOLKIT_EXPORT void reportFailure(FailureLevel level, const QString& tag,
                                         const QString& message);

// Call inside a catch block that goes on after a failure: reports "<attempt> failed: <type>:
// <message>" of the exception being handled under `tag`, so nothing is swallowed unseen.
KESTRO_TOOLKIT_EXPORT void bestEffort(FailureLevel level, const QString& tag,
                                      const QString& attempt);

} // namespace kestro
