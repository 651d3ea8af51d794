#include "kestro_error.h"

#include "with_timeout.h"

namespace kestro {

KestroError::KestroError(const QString& message) : std::runtime_error(message.toStdString()) {}

TimeoutError::TimeoutError(std::chrono::milliseconds limit)
    : KestroError(QStringLiteral("timed out after %1 ms").arg(limit.count())), limit(limit) {}

} // namespace kestro
