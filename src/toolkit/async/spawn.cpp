#include "toolkit/async/spawn.h"

#include "toolkit/kestro_error.h"

namespace kestro {

void reportSpawnError(const QString& tag, std::exception_ptr error) {
    reportFailure(FailureLevel::error, tag, describeException(error));
}

} // namespace kestro
