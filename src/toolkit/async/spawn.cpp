#include "toolkit/async/spawn.h"

#include "toolkit/kestro_error.h"

#include <QMutex>
#include <cstdio>

namespace kestro {

namespace {
QMutex reporterMutex;
SpawnErrorReporter installedReporter;
} // namespace

void setSpawnErrorReporter(SpawnErrorReporter reporter) {
    QMutexLocker lock(&reporterMutex);
    installedReporter = std::move(reporter);
}

void reportSpawnError(const QString& tag, std::exception_ptr error) {
    const QString text = describeException(error);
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
