/*
 * Finds the data and cache folders, keeps them in one shared state, and judges whether the
 * database in the data folder can be used. Lookups go through roots(), which copies the cached
 * answer, joins a running resolution or starts one with retries. databaseLocationFailure() creates
 * the folder, tightens file modes on a worker, then runs databaseUseFailure() there, which stops
 * at the first failure. The shared state has no lock and is touched by the coroutines, not by the
 * work sent to the pool.
 */
#include "core/storage/app_storage.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging/file_log_service.h"
#include "core/storage/database_file_header.h"
#include "core/storage/private_files.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/method_channel.h"

namespace kestro {

namespace {

// Three attempts have two waits between them, so kRetryDelays needs one entry fewer than this
// count. Raising it without adding a delay would read past the end of the array.
constexpr int kResolutionAttempts = 3;
const std::chrono::milliseconds kRetryDelays[] = {std::chrono::milliseconds(100),
                                                  std::chrono::milliseconds(400)};

QCoro::Task<QString> platformPathLookup(QStandardPaths::StandardLocation location) {
    co_return QStandardPaths::writableLocation(location);
}

QCoro::Task<> timerWait(std::chrono::milliseconds duration) {
    return delay(duration);
}

// Counts resolutions across every AppStorageResolution, so a resolution begun before a fresh
// one was put in scope never matches it.
quint64 lastGeneration = 0;

AppStorageResolution& state() {
    return AppStorageResolution::instance();
}

QString joinPath(const QString& directory, const QString& name) {
    return QDir(directory).filePath(name);
}

QString exceptionText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

QCoro::Task<AppStorageRoots> attemptRoots(AppStorageResolution::PathLookup lookup) {
    const QString documents = co_await lookup(QStandardPaths::AppDataLocation);
    const QString cache = co_await lookup(QStandardPaths::CacheLocation);
    AppStorageRoots roots{documents, cache, documents};
    roots.checkLayout();
    co_return roots;
}

// Waits 100 ms after the first failure and 400 ms after the second; the third failure is final.
// The parameters are taken by value because the coroutine outlives the call that starts it.
QCoro::Task<AppStorageRoots> resolveRoots(AppStorageResolution::PathLookup lookup,
                                          AppStorageResolution::RetryWait wait,
                                          quint64 generation) {
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            AppStorageRoots roots = co_await attemptRoots(lookup);
            // Only the resolution that the state still names may publish. If number 4 is overtaken
            // by number 5, number 4 still returns its roots to its own waiters but leaves cached
            // and inFlight alone.
            if (state().generation == generation) {
                state().cached = roots;
                state().inFlight.reset();
            }
            co_return roots;
        } catch (const MissingPluginException& error) {
            // A missing path service ends the resolution at once, with no retry. The slot is
            // cleared before the throw, or later callers would keep joining this failed future.
            if (state().generation == generation)
                state().inFlight.reset();
            throw AppStorageException(
                AppStorageFailure::directoriesUnavailable,
                QStringLiteral("the path service is not available: %1").arg(exceptionText(error)));
        } catch (...) {
            // Kept for after the handler, because C++ does not allow co_await inside a catch block
            // and the retry has to wait.
            failure = std::current_exception();
        }
        if (attempt >= kResolutionAttempts) {
            if (state().generation == generation)
                state().inFlight.reset();
            try {
                // Thrown again to sort it by type: an AppStorageException, such as
                // unexpectedDirectories from checkLayout(), keeps its kind and message, and other
                // errors are wrapped as directoriesUnavailable.
                std::rethrow_exception(failure);
            } catch (const AppStorageException&) {
                throw;
            } catch (const std::exception& error) {
                throw AppStorageException(
                    AppStorageFailure::directoriesUnavailable,
                    QStringLiteral("could not resolve the app directories (%1 attempts): %2")
                        .arg(kResolutionAttempts)
                        .arg(exceptionText(error)));
            } catch (...) {
                throw AppStorageException(
                    AppStorageFailure::directoriesUnavailable,
                    QStringLiteral("could not resolve the app directories (%1 attempts): unknown "
                                   "error")
                        .arg(kResolutionAttempts));
            }
        }
        co_await wait(kRetryDelays[attempt - 1]);
    }
}

// Every caller goes through one resolution; concurrent first calls share its future, and a
// finished one (success or failure) is forgotten so the next call after a failure tries again.
QCoro::Task<AppStorageRoots> roots() {
    AppStorageResolution& s = state();
    // The cached roots count only while the documents folder exists. Before databaseDirectory()
    // has made it, or after it is deleted, a call resolves the paths again.
    if (s.cached && QFileInfo(s.cached->documents).isDir()) {
        // A copy: QCoro's co_return moves from a non-const lvalue.
        AppStorageRoots cached = *s.cached;
        co_return cached;
    }
    if (!s.inFlight) {
        // Set before resolveRoots() is called, since the task starts running at once and may
        // compare its number with the state before the call returns.
        const quint64 generation = s.generation = ++lastGeneration;
        auto lookup = s.lookup ? s.lookup : AppStorageResolution::PathLookup(platformPathLookup);
        auto wait = s.wait ? s.wait : AppStorageResolution::RetryWait(timerWait);
        auto future = SharedFuture<AppStorageRoots>::fromTask(
            resolveRoots(std::move(lookup), std::move(wait), generation));
        // A resolution that finished without suspending has already cleared its slot.
        if (!future.isFinished())
            s.inFlight = future;
        co_return co_await future.wait();
    }
    // A copy of the handle, because the resolution empties inFlight when it ends, while callers
    // here are still waiting on it.
    auto shared = *s.inFlight;
    co_return co_await shared.wait();
}

QThreadPool& fileWorkPool() {
    return threadPool(QStringLiteral("AppStorage file work"), 1);
}

const char* const kLegacyCacheNames[] = {"transcode_cache", "ffmpeg_thumb_temp"};

// A folder that cannot be removed is left out of the result and the next one is still tried. With
// only transcode_cache present, the answer is that single name.
QStringList removeLegacyCaches(const QString& cacheRoot) {
    namespace fs = std::filesystem;
    QStringList removed;
    for (const char* name : kLegacyCacheNames) {
        const fs::path path = fs::path(cacheRoot.toStdString()) / name;
        std::error_code ec;
        // A link named like a legacy cache is removed itself; remove_all never follows it.
        if (!fs::is_directory(path, ec) || ec)
            continue;
        fs::remove_all(path, ec);
        if (ec)
            continue;
        removed << QString::fromLatin1(name);
    }
    return removed;
}

// A directory of ours that no one else can enter: no link, our owner, mode 0700. With
// `tightenMode` a folder of ours with a looser mode is brought to 0700.
bool isPrivateDirectory(const QByteArray& path, bool tightenMode, QString* reason) {
    // lstat describes the link itself where stat would follow it, so a link to a proper folder
    // fails the directory test below.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *reason = QStringLiteral("not a directory");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *reason = QStringLiteral("owned by another user");
        return false;
    }
    // Only the nine permission bits are compared. Mode 0755 gives 0755 and goes on to be tightened
    // or refused, while 01700 gives 0700 and passes.
    if ((info.st_mode & 0777) == 0700)
        return true;
    if (!tightenMode) {
        *reason = QStringLiteral("open to other users");
        return false;
    }
    if (::chmod(path.constData(), 0700) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// On a failure this returns nothing and writes the cause to reason, which must not be null. Only
// the last folder is forced to 0700; missing parents get the default mode.
std::optional<QString> privateFolderUnder(const QString& base, const QString& name,
                                          QString* reason) {
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        *reason = QStringLiteral("not an absolute path: \"%1\"").arg(base);
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(base.toStdString(), ec);
    if (ec) {
        *reason = QStringLiteral("%1: %2").arg(base, QString::fromStdString(ec.message()));
        return std::nullopt;
    }
    const QString folder = joinPath(base, name);
    const QByteArray native = QFile::encodeName(folder);
    // An existing entry is accepted here and judged by isPrivateDirectory() next, so a plain file
    // or a link of that name is still refused.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *reason =
            QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    if (!isPrivateDirectory(native, true, reason)) {
        *reason = QStringLiteral("%1: %2").arg(folder, *reason);
        return std::nullopt;
    }
    return folder;
}

// A file the database must not open: one that is not SQLite (a zero-length file is a new
// database), or one written by a newer version. Read from its header, never opened for writing.
std::optional<AppStorageException> databaseFileFailure(const QString& file,
                                                       int newestSchemaVersion) {
    const DatabaseFileHeader header = readDatabaseFileHeader(file);
    switch (header.kind) {
    case DatabaseFileHeader::Kind::missing:
    case DatabaseFileHeader::Kind::empty:
        return std::nullopt;
    case DatabaseFileHeader::Kind::unreadable:
        return AppStorageException(
            AppStorageFailure::unexpectedError,
            QStringLiteral("could not read the database file \"%1\": %2").arg(file, header.error));
    case DatabaseFileHeader::Kind::notSqlite:
        return AppStorageException(
            AppStorageFailure::unexpectedError,
            QStringLiteral("the database file \"%1\" is not a SQLite database").arg(file));
    case DatabaseFileHeader::Kind::sqlite:
        // An equal version is accepted: with newestSchemaVersion 7, a file at 7 or below passes
        // and one at 8 is refused.
        if (header.userVersion > newestSchemaVersion) {
            return AppStorageException(
                AppStorageFailure::unexpectedError,
                QStringLiteral("the database file \"%1\" comes from a newer version of Kestro "
                               "(user_version %2)")
                    .arg(file)
                    .arg(header.userVersion));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// How long the decision may spend on the integrity check and on waiting for a lock. A check
// that runs out of time (a very large library) judges nothing: the file is opened as usual.
constexpr std::chrono::milliseconds kIntegrityCheckBudget{2000};
constexpr int kLockWaitMs = 2000;
// As much as the first writes of a start need: a few pages of journal.
constexpr qsizetype kWriteCheckBytes = 64 * 1024;

// Writes and removes a scratch file in the database folder: a read-only folder or a full disk
// fails here, before the library opens and every query fails.
std::optional<AppStorageException> folderWriteFailure(const QString& directory) {
    QTemporaryFile scratch(joinPath(directory, QStringLiteral(".kestro-write-check-XXXXXX")));
    const QByteArray bytes(kWriteCheckBytes, '\0');
    // Each step reaches further: write fills Qt's buffer, flush hands it to the kernel, and fsync
    // forces it to the disk, where a lack of space may first show.
    if (!scratch.open() || scratch.write(bytes) != bytes.size() || !scratch.flush() ||
        ::fsync(scratch.handle()) != 0) {
        // fsync is called outside Qt, so its failure leaves scratch.error() at NoError and the
        // cause is in errno.
        const QString reason = scratch.error() != QFileDevice::NoError
                                   ? scratch.errorString()
                                   : QString::fromLocal8Bit(std::strerror(errno));
        return AppStorageException(
            AppStorageFailure::unexpectedError,
            QStringLiteral("the database folder \"%1\" cannot be written: %2")
                .arg(directory, reason));
    }
    return std::nullopt;
}

// SQLite calls this while a statement runs; a non-zero answer ends the statement with
// SQLITE_INTERRUPT. The pointer refers to a local variable of databaseOpenFailure(), which must
// outlive the handler.
int stopAtDeadline(void* deadline) {
    return std::chrono::steady_clock::now() >
                   *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

// Opens an existing SQLite file as the library will and proves it answers: a bounded
// quick_check, then a write in a transaction that is rolled back, so the file keeps its bytes.
std::optional<AppStorageException> databaseOpenFailure(const QString& file) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(file);
    // Without SQLITE_OPEN_CREATE a file that has vanished is reported as an error instead of being
    // created empty.
    const int opened = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    auto failure = [&](const QString& what, const QString& reason) {
        return AppStorageException(AppStorageFailure::unexpectedError,
                                   QStringLiteral("the database file \"%1\" %2: %3")
                                       .arg(file, what, reason));
    };
    auto lastError = [&] { return QString::fromUtf8(sqlite3_errmsg(db)); };
    if (opened != SQLITE_OK) {
        return failure(QStringLiteral("cannot be opened"),
                       db ? lastError() : QString::fromUtf8(sqlite3_errstr(opened)));
    }
    sqlite3_busy_timeout(db, kLockWaitMs);

    auto deadline = std::chrono::steady_clock::now() + kIntegrityCheckBudget;
    sqlite3_progress_handler(db, 1000, stopAtDeadline, &deadline);
    sqlite3_stmt* check = nullptr;
    QStringList problems;
    // The 3 limits the report to three problems; a sound file yields the single row "ok".
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(3)", -1, &check, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(check)) != SQLITE_ROW)
            break;
        const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        const QString text = QString::fromUtf8(line ? line : "");
        if (text != QStringLiteral("ok"))
            problems << text;
    }
    sqlite3_finalize(check);
    // Removed before the write test, which would otherwise be interrupted as well once the
    // deadline has passed.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    // Running out of time is not damage. Problems already collected before the interrupt still
    // fail the file in the next check.
    if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT)
        return failure(QStringLiteral("is damaged"), lastError());
    if (!problems.isEmpty())
        return failure(QStringLiteral("is damaged"), problems.join(QStringLiteral("; ")));

    // SQLite may open a file read-only when write access is refused, so a successful open does not
    // prove that the file can be written.
    if (sqlite3_db_readonly(db, "main") == 1)
        return failure(QStringLiteral("cannot be written"), QStringLiteral("opened read-only"));
    // The new table's page and the schema page go to the journal at once; the rollback puts
    // nothing into the file itself.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE kestro_write_check(x);", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
        // Read before the ROLLBACK, because the next SQLite call replaces the message.
        const QString reason = lastError();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure(QStringLiteral("cannot be written"), reason);
    }
    if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(QStringLiteral("cannot be written"), lastError());
    return std::nullopt;
}

// The whole decision for one folder, on the file-work thread: the header first, then the
// folder and the opened file.
std::optional<AppStorageException> databaseUseFailure(const QString& directory,
                                                      int newestSchemaVersion) {
    // The header comes first, so a foreign or newer file is named as the cause even in a read-only
    // folder, and SQLite never opens it.
    const QString file = joinPath(directory, QStringLiteral("kestro.db"));
    if (auto failure = databaseFileFailure(file, newestSchemaVersion))
        return failure;
    if (auto failure = folderWriteFailure(directory))
        return failure;
    // A missing or empty file has nothing to check, so a writable folder is enough. The header is
    // read again because databaseFileFailure() does not return the kind.
    if (readDatabaseFileHeader(file).kind == DatabaseFileHeader::Kind::sqlite)
        return databaseOpenFailure(file);
    return std::nullopt;
}

} // namespace

// ---- AppStorageFailure

QString toWire(AppStorageFailure kind) {
    switch (kind) {
    case AppStorageFailure::directoriesUnavailable:
        return QStringLiteral("directoriesUnavailable");
    case AppStorageFailure::databaseMissing:
        return QStringLiteral("databaseMissing");
    case AppStorageFailure::databaseIncomplete:
        return QStringLiteral("databaseIncomplete");
    case AppStorageFailure::locationRecordUnavailable:
        return QStringLiteral("locationRecordUnavailable");
    case AppStorageFailure::unexpectedDirectories:
        return QStringLiteral("unexpectedDirectories");
    case AppStorageFailure::unexpectedError:
        return QStringLiteral("unexpectedError");
    }
    return QStringLiteral("unexpectedError");
}

// Reverses toWire() by trying each kind in the list, so a new kind has to be added here too. The
// match is case-sensitive; an unknown name gives nothing.
std::optional<AppStorageFailure> appStorageFailureFromWire(const QString& name) {
    for (auto kind :
         {AppStorageFailure::directoriesUnavailable, AppStorageFailure::databaseMissing,
          AppStorageFailure::databaseIncomplete, AppStorageFailure::locationRecordUnavailable,
          AppStorageFailure::unexpectedDirectories, AppStorageFailure::unexpectedError}) {
        if (toWire(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// ---- AppStorageException

AppStorageException::AppStorageException(AppStorageFailure kind, QString message)
    : KestroError(QStringLiteral("AppStorageException(%1): %2").arg(toWire(kind), message)),
      kind(kind), errorMessage(std::move(message)) {}

// The constructor hands the base class the same format, and the two have to stay alike. One arg
// call takes both values, so a "%1" inside the message is not replaced.
QString AppStorageException::toString() const {
    return QStringLiteral("AppStorageException(%1): %2").arg(toWire(kind), errorMessage);
}

// ---- AppStorageRoots

void AppStorageRoots::checkLayout() const {
    // With several bad roots, documents is reported before cache and cache before support. Only
    // the form is tested: "/data/x" passes even if it does not exist, "data/x" throws.
    for (const QString* root : {&documents, &cache, &support}) {
        if (root->isEmpty() || !QDir::isAbsolutePath(*root)) {
            throw AppStorageException(AppStorageFailure::unexpectedDirectories,
                                      QStringLiteral("not an absolute path: \"%1\"").arg(*root));
        }
    }
}

// ---- AppStorageMigrationReport

bool AppStorageMigrationReport::isNoOp() const {
    return straysSetAside.isEmpty() && expiredCopiesDeleted.isEmpty() && cachesMoved.isEmpty() &&
           notes.isEmpty();
}

// Groups are joined by semicolons and the names in a group by commas. Two moved caches a and b
// with the note n give "caches moved: a, b; n".
QString AppStorageMigrationReport::describe() const {
    QStringList parts;
    const QString separator = QStringLiteral(", ");
    if (!straysSetAside.isEmpty())
        parts << QStringLiteral("stray database files set aside: ") +
                     straysSetAside.join(separator);
    if (!expiredCopiesDeleted.isEmpty())
        parts << QStringLiteral("expired set-aside copies deleted: ") +
                     expiredCopiesDeleted.join(separator);
    if (!cachesMoved.isEmpty())
        parts << QStringLiteral("caches moved: ") + cachesMoved.join(separator);
    parts << notes;
    if (parts.isEmpty())
        return QStringLiteral("nothing to do");
    return parts.join(QStringLiteral("; "));
}

// ---- AppStorage

QCoro::Task<QString> AppStorage::userDocumentsDirectory() {
    co_return (co_await roots()).documents;
}

QCoro::Task<QString> AppStorage::cacheRoot() {
    co_await ensureMigrated();
    co_return (co_await roots()).cache;
}

QCoro::Task<QString> AppStorage::logsDirectory() {
    co_await ensureMigrated();
    co_return joinPath((co_await roots()).documents, QStringLiteral("logs"));
}

QString AppStorage::logExportsDirectory() {
    return joinPath(platformCacheDirectory(), QStringLiteral("log_exports"));
}

// Asks Qt directly and without waiting, so a lookup set in AppStorageResolution has no effect here
// or on logExportsDirectory(), though it does on cacheRoot().
QString AppStorage::platformCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QCoro::Task<QString> AppStorage::databaseDirectory() {
    // A failed resolution passes through as AppStorageException, and a folder that cannot be made
    // becomes DirectoryCreationError; databaseLocationFailure() catches both. Once the folder
    // exists, roots() can answer from its cache.
    const QString directory = (co_await roots()).documents;
    QString reason;
    if (!makePrivateFolder(directory, &reason))
        throw DirectoryCreationError(reason);
    co_return directory;
}

QCoro::Task<QString> AppStorage::databaseFile() {
    co_return joinPath(co_await databaseDirectory(), QStringLiteral("kestro.db"));
}

QCoro::Task<QStringList> AppStorage::databaseConflictCopies() {
    co_return QStringList{};
}

QCoro::Task<AppStorageMigrationReport> AppStorage::ensureMigrated() {
    co_return AppStorageMigrationReport{};
}

// Both stages swallow their errors, so an empty list may mean that nothing was there, that the
// roots were not resolved or that the deletion failed.
QCoro::Task<QStringList> AppStorage::deleteLegacyCaches() {
    QString root;
    try {
        root = co_await cacheRoot();
    } catch (...) {
        co_return QStringList{};
    }
    try {
        co_return co_await runOnFuture(fileWorkPool(), removeLegacyCaches, root);
    } catch (...) {
        co_return QStringList{};
    }
}

// The awaited tightening ends before the judgement starts, so the write tests meet the final
// modes. The two exception types that databaseDirectory() throws by design become returned values;
// any other exception still reaches the caller.
QCoro::Task<std::optional<AppStorageException>>
AppStorage::databaseLocationFailure(int newestSchemaVersion) {
    QString directory;
    try {
        directory = co_await databaseDirectory();
    } catch (const AppStorageException& failure) {
        co_return failure;
    } catch (const DirectoryCreationError& error) {
        co_return AppStorageException(
            AppStorageFailure::unexpectedError,
            QStringLiteral("could not create the database directory: %1").arg(error.message()));
    }
    // The roots are cached now that the documents folder exists.
    const AppStorageRoots found = co_await roots();
    QStringList folders{found.documents, found.cache,
                        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)};
    folders.removeDuplicates();
    QFuture<int> tightening = runOnFuture(fileWorkPool(), [folders] {
        int count = 0;
        for (const QString& folder : folders)
            count += tightenPrivateTree(folder);
        return count;
    });
    const int changed = co_await tightening;
    if (changed > 0) {
        fileLog().info(QStringLiteral("AppStorage"),
                       QStringLiteral("%1 files and folders made private").arg(changed));
    }
    QFuture<std::optional<AppStorageException>> deciding =
        runOnFuture(fileWorkPool(), databaseUseFailure, directory, newestSchemaVersion);
    std::optional<AppStorageException> failure = co_await deciding;
    co_return failure;
}

QCoro::Task<std::optional<AppStorageException>> AppStorage::retryDecision(int newestSchemaVersion) {
    co_return co_await databaseLocationFailure(newestSchemaVersion);
}

// Only databaseMissing and locationRecordUnavailable lead to a second pass, whose answer then
// stands. No failure, or one of another kind such as unexpectedError, is returned from the first
// pass.
QCoro::Task<std::optional<AppStorageException>>
AppStorage::startNewLibrary(int newestSchemaVersion) {
    auto answer = co_await databaseLocationFailure(newestSchemaVersion);
    if (answer && (answer->kind == AppStorageFailure::databaseMissing ||
                   answer->kind == AppStorageFailure::locationRecordUnavailable)) {
        co_return co_await retryDecision(newestSchemaVersion);
    }
    co_return answer;
}

// With XDG_RUNTIME_DIR at /run/user/1000 the answer is /run/user/1000/Kestro. The runtime folder
// is checked with tightenMode false, so its own mode is not changed; an unset variable leads to
// the cache folder.
QString AppStorage::privateTempDirectory() {
    QString reason;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder itself must be ours and closed, or a folder inside it proves nothing.
    if (QDir::isAbsolutePath(runtime) &&
        isPrivateDirectory(QFile::encodeName(runtime), false, &reason)) {
        if (auto folder = privateFolderUnder(runtime, QStringLiteral("Kestro"), &reason))
            return *folder;
    }
    // A failure here overwrites reason, so the exception tells why the cache folder was refused,
    // not the runtime folder.
    if (auto folder =
            privateFolderUnder(platformCacheDirectory(), QStringLiteral("tmp"), &reason)) {
        return *folder;
    }
    throw AppStorageException(AppStorageFailure::unexpectedError,
                              QStringLiteral("no private temporary folder: %1").arg(reason));
}

// Created on the first call, and C++ makes that creation thread-safe. The members have no lock, so
// they belong to the UI loop alone.
AppStorageResolution& AppStorageResolution::instance() {
    static AppStorageResolution resolution;
    return resolution;
}

} // namespace kestro
