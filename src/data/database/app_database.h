#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "data/database/db_connection.h"
#include "data/database/sql_value.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro {

class DatabaseWorker;
class SourceDao;
class PlaylistDao;
class MediaRefDao;
class HistoryDao;
class TagDao;
class DownloadDao;
class DanmakuDao;
class PendingReportDao;
class VaultDao;

// A conflict copy whose user_version this build does not know (outside 1..10).
class UnsupportedConflictCopyException : public KestroError {
public:
    explicit UnsupportedConflictCopyException(int userVersion);
    int userVersion() const { return userVersion_; }

private:
    int userVersion_;
};

// The main database file was written by a newer Kestro (user_version above 10): it is never
// opened for writing.
class DatabaseFromNewerVersionError : public KestroError {
public:
    explicit DatabaseFromNewerVersionError(int userVersion);
    int userVersion() const { return userVersion_; }

private:
    int userVersion_;
};

// Sets SQLite's process-wide temporary directory to the platform cache folder. Call once at
// process start, before any connection exists; a failure logs a warning and leaves SQLite's
// default.
void configureSqliteTempDirectory();

// Ends a watch when destroyed. Watches are made on the database object's thread, and their
// results arrive there.
class QueryWatch : public QObject {
    Q_OBJECT
public:
    ~QueryWatch() override;

protected:
    QueryWatch() = default;
};

// The application's one SQLite store (schema version 10). Statements run on one connection
// thread; callers on the UI thread await tasks and never block. The connection opens at the
// first statement, bringing the file to version 10 first.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 10;

    // Resolves the file to open; runs on the UI loop at the first statement.
    using FileResolver = std::function<QCoro::Task<QString>()>;
    enum class Kind { main, conflictCopy };

    AppDatabase(FileResolver resolveFile, Kind kind);
    ~AppDatabase() override; // stops the connection thread

    // The main database over AppStorage::databaseFile().
    static std::unique_ptr<AppDatabase> openMain();
    // A stray copy beside the real file; refused at its first statement when its version is
    // outside 1..10, otherwise upgraded to 10 like the main file.
    static std::unique_ptr<AppDatabase> conflictCopy(QString file);
    // A database over a fixed file (tests, benchmarks).
    static std::unique_ptr<AppDatabase> openFile(QString file);

    Kind kind() const { return kind_; }

    // The data-access objects, each made at its first use and kept for the object's lifetime.
    SourceDao& sourceDao();
    PlaylistDao& playlistDao();
    MediaRefDao& mediaRefDao();
    HistoryDao& historyDao();
    TagDao& tagDao();
    DownloadDao& downloadDao();
    DanmakuDao& danmakuDao();
    PendingReportDao& pendingReportDao();
    VaultDao& vaultDao();

    // Runs `body(DbConnection&)` on the connection thread; each statement commits by itself.
    template <typename F, typename R = std::invoke_result_t<F, DbConnection&>>
    QCoro::Task<R> run(F body) {
        typename SharedFuture<R>::Promise promise;
        SharedFuture<R> future = promise.future();
        enqueue([body = std::move(body), promise](DbConnection* connection,
                                                  std::exception_ptr openFailure) mutable {
            if (openFailure) {
                promise.fail(openFailure);
                return;
            }
            try {
                if constexpr (std::is_void_v<R>) {
                    body(*connection);
                    promise.complete();
                } else {
                    promise.complete(body(*connection));
                }
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
        if constexpr (std::is_void_v<R>) {
            co_await future;
        } else {
            R result = co_await future;
            co_return result;
        }
    }

    // Runs `body` as one transaction; statements of other callers wait until it ends.
    template <typename F, typename R = std::invoke_result_t<F, DbConnection&>>
    QCoro::Task<R> transaction(F body) {
        auto wrapped = [body = std::move(body)](DbConnection& c) mutable {
            return c.transaction(body);
        };
        return run(std::move(wrapped));
    }

    // A query that re-runs after every committed write to any table in `reads`. The current
    // result is delivered as soon as the watch exists; later results after each change.
    template <typename T>
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watch(TableSet reads, std::function<T(DbConnection&)> query,
          std::function<void(const T&)> onResult,
          std::function<void(std::exception_ptr)> onError = {}) {
        auto erased = [query = std::move(query),
                       onResult = std::move(onResult)](DbConnection& c) -> std::function<void()> {
            auto result = std::make_shared<T>(query(c));
            return [onResult, result] { onResult(*result); };
        };
        return watchErased(std::move(reads), std::move(erased), std::move(onError));
    }

    // Tells watchers of these tables that they changed without writing (kind "update").
    QCoro::Task<> notifyTablesChanged(TableSet tables);

    // Closes the connection and stops its thread. Only conflict copies are closed.
    QCoro::Task<> close();

signals:
    // Emitted on the UI thread after a commit, with the tables it wrote.
    void tablesChanged(const TableSet& tables);

private:
    using Job = std::function<void(DbConnection*, std::exception_ptr openFailure)>;
    using ErasedQuery = std::function<std::function<void()>(DbConnection&)>;
    void enqueue(Job job);
    std::unique_ptr<QueryWatch> watchErased(TableSet reads, ErasedQuery query,
                                            std::function<void(std::exception_ptr)> onError);

    struct State;
    std::unique_ptr<State> state_;
    struct Daos;
    std::unique_ptr<Daos> daos_;
    Kind kind_;
};

} // namespace kestro
