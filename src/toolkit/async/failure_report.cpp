#include "toolkit/async/failure_report.h"

#include "toolkit/kestro_error.h"

#include <QMutex>
#include <cstdio>
#include <exception>

namespace kestro {

namespace {
QMutex reporterMutex;
FailureReporter installedReporter;

// "Type: message" of the exception being handled; one that is no std::exception has neither.
QString describeCurrentException() {
    if (!std::current_exception())
        return QStringLiteral("no exception");
    try {
        throw;
    } catch (const std::exception& e) {
        return currentExceptionTypeName() + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
} // namespace

void setFailureReporter(FailureReporter reporter) {
    QMutexLocker lock(&reporterMutex);
    installedReporter = std::move(reporter);
}

void reportFailure(FailureLevel level, const QString& tag, const QString& message) {
    FailureReporter reporter;
    {
        QMutexLocker lock(&reporterMutex);
        reporter = installedReporter;
    }
    if (reporter) {
        reporter(level, tag, message);
    } else {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(tag), qUtf8Printable(message));
    }
}

void bestEffort(FailureLevel level, const QString& tag, const QString& attempt) {
    reportFailure(level, tag,
                  attempt + QStringLiteral(" failed: ") + describeCurrentException());
}

} // namespace kestro
