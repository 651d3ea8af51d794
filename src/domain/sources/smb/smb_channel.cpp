/*
 * Answers each call at once with fixed values and awaits nothing; the two server calls share one
 * error text.
 */
#include "domain/sources/smb/smb_channel.h"

namespace kestro {

namespace {
const QString kUnsupported = QStringLiteral("Platform not supported");
}

QCoro::Task<QVariantMap> SmbChannel::ensureServerHealthy() {
    co_return QVariantMap{{QStringLiteral("healthy"), false},
                          {QStringLiteral("restarted"), false},
                          {QStringLiteral("error"), kUnsupported}};
}

QCoro::Task<QVariantMap> SmbChannel::restartStreamServer() {
    co_return QVariantMap{{QStringLiteral("success"), false},
                          {QStringLiteral("port"), 0},
                          {QStringLiteral("error"), kUnsupported}};
}

// Answers true although nothing is done, since no connections are kept here; a caller sees no
// error from this call.
QCoro::Task<bool> SmbChannel::clearCachedConnections() { co_return true; }

} // namespace kestro
