/*
 * Joins a fixed sub-folder for each kind of diagnostics onto one base folder, and separately
 * creates folders for writers. The three directory methods go through base() and just build a
 * path; code that writes there calls ensureWritable() first.
 */
#include "domain/diagnostics/diagnostics_paths.h"

#include "core/storage/app_storage.h"
#include "core/storage/private_files.h"
#include "toolkit/kestro_error.h"

namespace kestro {
DiagnosticsPaths& DiagnosticsPaths::instance() {
    static DiagnosticsPaths paths;
    return paths;
}

QCoro::Task<QString> DiagnosticsPaths::base() {
    // Read afresh on each call, so a changed base directory counts from the next call on.
    const std::optional<QString> fixed = instance().baseDirectory;
    if (fixed)
        co_return *fixed;
    QString documents = co_await AppStorage::userDocumentsDirectory();
    co_return documents;
}

QCoro::Task<QString> DiagnosticsPaths::exitDirectory() {
    QString root = co_await base();
    co_return root + QStringLiteral("/diagnostics/exit");
}

QCoro::Task<QString> DiagnosticsPaths::mpvDirectory() {
    QString root = co_await base();
    co_return root + QStringLiteral("/diagnostics/mpv");
}

QCoro::Task<QString> DiagnosticsPaths::engineDirectory() {
    QString root = co_await base();
    co_return root + QStringLiteral("/diagnostics/engine");
}

void DiagnosticsPaths::ensureWritable(const QString& folder) {
    // Filled in by makePrivateFolder() on failure and passed on in the error text.
    QString reason;
    if (!makePrivateFolder(folder, &reason))
        throw KestroError(QStringLiteral("cannot create %1: %2").arg(folder, reason));
}

} // namespace kestro
