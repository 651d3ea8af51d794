#pragma once

#include <QCoroTask>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro {

enum class AppStorageFailure {
    directoriesUnavailable,
    databaseMissing,
    databaseIncomplete,
    locationRecordUnavailable,
    unexpectedDirectories,
    unexpectedError,
};

QString toWire(AppStorageFailure kind);
std::optional<AppStorageFailure> appStorageFailureFromWire(const QString& name);

// A directory could not be created; the message names the path and the system's reason.
class DirectoryCreationError : public KestroError {
public:
    using KestroError::KestroError;
};

class AppStorageException : public KestroError {
public:
    AppStorageException(AppStorageFailure kind, QString message);

    AppStorageFailure kind;
    QString errorMessage;

    // "AppStorageException(<kind>): <message>"; also what() gives.
    QString toString() const;
    bool operator==(const AppStorageException& other) const {
        return kind == other.kind && errorMessage == other.errorMessage;
    }
};

// The resolved directories. On Linux `documents` is the app-data folder (XDG_DATA_HOME/Kestro),
// `cache` the cache folder (XDG_CACHE_HOME/Kestro), and `support`, where a relocating platform
// would move the library, is `documents` again.
struct AppStorageRoots {
    QString documents;
    QString cache;
    QString support;

    // Throws AppStorageException(unexpectedDirectories) for the first empty or relative root.
    void checkLayout() const;

    bool operator==(const AppStorageRoots&) const = default;
};

struct AppStorageMigrationReport {
    QStringList straysSetAside;
    QStringList expiredCopiesDeleted;
    QStringList cachesMoved;
    QStringList notes;

    bool isNoOp() const;
    QString describe() const;

    bool operator==(const AppStorageMigrationReport&) const = default;
};

// Where the application keeps its files. Every operation is static; call on the UI loop.
class AppStorage {
public:
    // The documents root: XDG_DATA_HOME/Kestro (QStandardPaths::AppDataLocation).
    static QCoro::Task<QString> userDocumentsDirectory();
    // XDG_CACHE_HOME/Kestro.
    static QCoro::Task<QString> cacheRoot();
    // documents/"logs"; not created here.
    static QCoro::Task<QString> logsDirectory();
    // platform cache directory/"log_exports"; not created here.
    static QString logExportsDirectory();
    // QStandardPaths::CacheLocation.
    static QString platformCacheDirectory();
    // documents, created with its parents on every call.
    static QCoro::Task<QString> databaseDirectory();
    // databaseDirectory/"kestro.db"; the file is not created.
    static QCoro::Task<QString> databaseFile();
    static QCoro::Task<QStringList> databaseConflictCopies();
    static QCoro::Task<AppStorageMigrationReport> ensureMigrated();
    // Names of the legacy cache directories it deleted. Never throws.
    static QCoro::Task<QStringList> deleteLegacyCaches();

    // Nothing means the database location is usable. unexpectedError for a folder that cannot
    // be written (a scratch file is written and removed), and for an existing database file
    // that is not SQLite or comes from a newer version (both read from the header), fails a
    // quick_check bounded in time, or cannot take a write (tried in a transaction that is
    // rolled back). The file's bytes stay as they were. First it brings the data, cache and
    // config folders and everything in them to 0700 folders and 0600 files (logged).
    // newestSchemaVersion is the newest database version this build reads.
    static QCoro::Task<std::optional<AppStorageException>>
    databaseLocationFailure(int newestSchemaVersion);
    static QCoro::Task<std::optional<AppStorageException>> retryDecision(int newestSchemaVersion);
    static QCoro::Task<std::optional<AppStorageException>> startNewLibrary(int newestSchemaVersion);

    // A private folder (mode 0700, owned by this user) for temporary and preview files.
    // Created on demand under $XDG_RUNTIME_DIR, or under the cache folder without one.
    // Throws AppStorageException(unexpectedError) when no such folder can be had.
    static QString privateTempDirectory();
};

// How the roots are resolved and what was found, one for the process. Tests start from a
// fresh one, with no cached roots, through ScopedInstance<AppStorageResolution>, and may give
// it a scripted lookup or wait.
struct AppStorageResolution {
    // The platform's path lookup; empty means QStandardPaths::writableLocation. It may throw;
    // MissingPluginException means the path service is not there at all.
    using PathLookup = std::function<QCoro::Task<QString>(QStandardPaths::StandardLocation)>;
    // The wait before a retry of the root resolution; empty means a timer.
    using RetryWait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    PathLookup lookup;
    RetryWait wait;
    std::optional<AppStorageRoots> cached;
    std::optional<SharedFuture<AppStorageRoots>> inFlight;
    // Which resolution inFlight is; a resolution that is no longer it leaves the state alone.
    quint64 generation = 0;

    static AppStorageResolution& instance();
};

} // namespace kestro
