#include "kestro_error.h"

#include "with_timeout.h"

namespace kestro {

KestroError::KestroError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString describeException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

TimeoutError::TimeoutError(std::chrono::milliseconds limit)
    : KestroError(QStringLiteral("timed out after %1 ms").arg(limit.count())), limit(limit) {}

} // namespace kestro
