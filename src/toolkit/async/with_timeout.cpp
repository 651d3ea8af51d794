#include "toolkit/async/with_timeout.h"

namespace kestro {

TimeoutError::TimeoutError(std::chrono::milliseconds limit)
    : KestroError(QStringLiteral("timed out after %1 ms").arg(limit.count())), limit(limit) {}

} // namespace kestro
