#include "toolkit/async/spawn.h"

#include <QMutex>

#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
QMutex spawnHookMutex;
SpawnErrorHook installedSpawnHook;
} // namespace

SpawnErrorHook setSpawnErrorHook(SpawnErrorHook hook) {
    QMutexLocker lock(&spawnHookMutex);
    return std::exchange(installedSpawnHook, std::move(hook));
}

void reportSpawnError(const QString& tag, std::exception_ptr error) {
    SpawnErrorHook hook;
    {
        QMutexLocker lock(&spawnHookMutex);
        hook = installedSpawnHook;
    }
    if (hook)
        hook(tag, error);
    reportFailure(FailureLevel::error, tag, describeException(error));
}

} // namespace kestro
