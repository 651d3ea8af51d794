#include "spawn.h"

#include <QMutex>
#include <cstdio>

namespace kestro {

namespace {
QMutex reporterMutex;
SpawnErrorReporter installedReporter;

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

void setSpawnErrorReporter(SpawnErrorReporter reporter) {
    QMutexLocker lock(&reporterMutex);
    installedReporter = std::move(reporter);
}

void reportSpawnError(const QString& tag, std::exception_ptr error) {
    const QString text = describe(error);
    SpawnErrorReporter reporter;
    {
        QMutexLocker lock(&reporterMutex);
        reporter = installedReporter;
    }
    if (reporter) {
        reporter(tag, text);
    } else {
        std::fprintf(stderr, "[spawn] %s failed: %s\n", qUtf8Printable(tag), qUtf8Printable(text));
    }
}

} // namespace kestro
