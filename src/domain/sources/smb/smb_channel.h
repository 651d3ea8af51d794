#pragma once

#include <QCoroTask>
#include <QVariantMap>

namespace kestro {

// The SMB transport's native side. This platform has none: every call answers at once that
// it is not supported, in the shapes callers read.
struct SmbChannel {
    // {healthy: false, restarted: false, error: "Platform not supported"}.
    static QCoro::Task<QVariantMap> ensureServerHealthy();
    // {success: false, port: 0, error: "Platform not supported"}.
    static QCoro::Task<QVariantMap> restartStreamServer();
    static QCoro::Task<bool> clearCachedConnections();
};

} // namespace kestro
