#include "toolkit/async/thread_pools.h"

#include <QMutex>
#include <vector>

namespace kestro {

namespace {

struct Registry {
    QMutex mutex;
    // Never deleted: work queued late in the process may still run on them.
    std::vector<QThreadPool*> pools;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

QThreadPool& threadPool(const QString& name, int maxThreads) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    for (QThreadPool* pool : r.pools) {
        if (pool->objectName() == name)
            return *pool;
    }
    auto* created = new QThreadPool();
    created->setObjectName(name);
    created->setMaxThreadCount(maxThreads);
    r.pools.push_back(created);
    return *created;
}

QStringList threadPoolNames() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList names;
    for (const QThreadPool* pool : r.pools)
        names << QStringLiteral("%1 (max %2)").arg(pool->objectName()).arg(pool->maxThreadCount());
    return names;
}

} // namespace kestro
