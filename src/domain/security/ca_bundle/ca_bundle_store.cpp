/*
 * Stores bundle text under a name derived from its content, so that readers of the target see
 * either the old file or the complete new one. The blocking function does all the file work, and
 * the coroutine runs it on a single-thread pool and turns its failure back into an exception for
 * the awaiting caller.
 */
#include "domain/security/ca_bundle/ca_bundle_store.h"
#include "toolkit/async/run_on_future.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <variant>

#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// Sizes are compared first, so a truncated file is turned down without being read. Any failure
// counts as different content, which leads to a fresh write and not to an error.
bool hasContent(const QString& path, const QByteArray& bytes) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
            return false;
        return file.readAll() == bytes;
    } catch (...) {
        return false;
    }
}

// This orders only the writes that go through writeBundleAtomically. A caller of writeBundleFile
// on another thread can overlap with them.
QThreadPool& fileThread() {
    // Bundle writes are rare and small, one at a time.
    return threadPool(QStringLiteral("CaBundleStore"), 1);
}

} // namespace

QString bundleFileNameFor(const QString& pemText) {
    const QByteArray digest =
        QCryptographicHash::hash(pemText.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Sixteen hex digits stand for the first 8 of the digest's 32 bytes. The manager's clean-up
    // finds old bundles by this prefix and suffix, so they must change together.
    return QStringLiteral("ca-") + QString::fromLatin1(digest.left(16)) + QStringLiteral(".pem");
}

QString writeBundleFile(const QString& directory, const QString& pemText) {
    if (!QDir().mkpath(directory)) {
        throw KestroError(QStringLiteral("cannot create the bundle folder %1").arg(directory));
    }
    const QString target = QDir(directory).filePath(bundleFileNameFor(pemText));
    const QByteArray bytes = pemText.toUtf8();
    // The name alone does not prove the content, since the file may have been cut short or altered
    // after it was written.
    if (hasContent(target, bytes))
        return target;

    // Made in the target's own folder, so the rename stays within one directory. For process 42 at
    // microsecond 1700 the name ends in .pem.tmp-42-1700.
    const QString temporary = QStringLiteral("%1.tmp-%2-%3")
                                  .arg(target)
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(Clock::instance().now().microsSinceEpoch);
    try {
        QFile file(temporary);
        // NewOnly makes the open fail if the name exists, so another writer's temporary is never
        // overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw KestroError(
                QStringLiteral("cannot create %1: %2").arg(temporary, file.errorString()));
        }
        // The order matters: flush hands Qt's buffer to the system, and fsync then forces it to
        // disk. Renaming earlier could leave the final name on incomplete data after a power loss.
        if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
            throw KestroError(
                QStringLiteral("cannot write %1: %2").arg(temporary, file.errorString()));
        }
        file.close();
        // rename(2) replaces the target in one step; QFile::rename refuses an existing one.
        if (std::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            throw KestroError(QStringLiteral("cannot rename %1: %2")
                                  .arg(temporary, QString::fromLocal8Bit(std::strerror(errno))));
        }
    } catch (...) {
        // A failed rename leaves the temporary behind, and so does a failed write; it is removed
        // before the error goes on to the caller.
        if (QFile::exists(temporary))
            QFile::remove(temporary);
        throw;
    }
    return target;
}

QCoro::Task<QString> writeBundleAtomically(QString directory, QString pemText) {
    // The failure travels back as text so no exception has to cross threads.
    QFuture<std::variant<QString, QString>> writing =
        runOnFuture(fileThread(), [directory, pemText]() -> std::variant<QString, QString> {
            try {
                // Both alternatives are QString, so the index is the only thing that tells success
                // (0) from failure (1).
                return std::variant<QString, QString>(std::in_place_index<0>,
                                                      writeBundleFile(directory, pemText));
            } catch (const std::exception& e) {
                return std::variant<QString, QString>(std::in_place_index<1>,
                                                      QString::fromUtf8(e.what()));
            }
        });
    const std::variant<QString, QString> outcome = co_await writing;
    if (outcome.index() == 1)
        throw KestroError(std::get<1>(outcome));
    co_return std::get<0>(outcome);
}

} // namespace kestro
