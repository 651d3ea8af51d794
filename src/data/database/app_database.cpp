/*
 * Runs database statements on one connection thread and brings results back to the AppDatabase
 * object's thread. The first enqueue() creates the DatabaseWorker and starts the file resolver;
 * jobs wait in the worker's queue until the path or a failure arrives, then the first one opens,
 * checks and migrates the file. Writes are published back as queued calls, and tablesWritten()
 * runs again the watches that read a touched table. State's mutex covers the worker's creation and
 * closing, while the worker has its own mutex for the queue.
 */
#include "data/database/app_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sqlite3.h>
#include <thread>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "core/storage/database_file_header.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/daos/download_dao.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/daos/pending_report_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/source_dao.h"
#include "data/database/daos/tag_dao.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/migrations.h"
#include "data/database/sqlite_connection.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

const QString kAppDatabaseTag = QStringLiteral("AppDatabase");

// A statement reached a database whose connection was closed (a finished conflict copy).
class DatabaseClosedError : public KestroError {
public:
    DatabaseClosedError() : KestroError(QStringLiteral("the database is closed")) {}
};

std::atomic<bool> temporaryDirectoryConfigured{false};


} // namespace

// ---- errors

UnsupportedConflictCopyException::UnsupportedConflictCopyException(int userVersion)
    : KestroError(
          QStringLiteral("UnsupportedConflictCopyException(user_version %1)").arg(userVersion)),
      userVersion_(userVersion) {}

DatabaseFromNewerVersionError::DatabaseFromNewerVersionError(int userVersion)
    : KestroError(QStringLiteral("the database file was written by a newer version of Kestro "
                                 "(user_version %1); it is left unchanged")
                      .arg(userVersion)),
      userVersion_(userVersion) {}

// ---- temporary directory

void configureSqliteTempDirectory() {
    // The flag is set after success alone, so a failed attempt is repeated on the next call.
    if (temporaryDirectoryConfigured.load())
        return;
    try {
        const QString directory = AppStorage::platformCacheDirectory();
        if (directory.isEmpty())
            throw DirectoryCreationError(QStringLiteral("the platform cache folder is unknown"));
        const QByteArray native = QFile::encodeName(directory);
        std::error_code ec;
        std::filesystem::create_directories(native.toStdString(), ec);
        if (ec)
            throw DirectoryCreationError(
                QStringLiteral("%1: %2").arg(directory, QString::fromStdString(ec.message())));
        // SQLite keeps using this copy for the whole process.
        char* copy = sqlite3_mprintf("%s", native.constData());
        if (!copy)
            throw std::bad_alloc();
        sqlite3_temp_directory = copy;
        temporaryDirectoryConfigured.store(true);
    } catch (...) {
        // The caller gets no exception: the database still works with SQLite's default temporary
        // folder.
        fileLog().warning(kAppDatabaseTag,
                          QStringLiteral("SQLite temp directory left at its default: ") +
                              currentExceptionTypeName());
    }
}

// ---- the connection thread

class DatabaseWorker {
public:
    using Job = std::function<void(DbConnection*, std::exception_ptr)>;

    DatabaseWorker(AppDatabase::Kind kind, SqliteConnection::Publisher publish)
        : kind_(kind), publish_(std::move(publish)) {
        // Started in the body, when the members that loop() reads have been constructed.
        thread_ = std::thread([this] { loop(); });
        pthread_setname_np(thread_.native_handle(), "kestro-db");
    }

    // Lets the job in progress finish, then loop() answers the waiting ones with an error before
    // the join returns. It has to run on another thread than the worker's own, which cannot join
    // itself.
    ~DatabaseWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // `closes`: after the jobs before it, close the connection; later jobs then fail.
    void post(Job job, bool closes = false) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(Item{std::move(job), closes});
        }
        wake_.notify_one();
    }

    // Releases the queue: loop() takes no item until this or setResolveFailure() has been called.
    void setFile(QString path) {
        {
            std::lock_guard lock(mutex_);
            path_ = std::move(path);
        }
        wake_.notify_all();
    }

    // The waiting jobs are released as well, and each gets this failure through ensureOpen().
    void setResolveFailure(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            resolveFailure_ = failure;
        }
        wake_.notify_all();
    }

private:
    struct Item {
        Job job;
        bool closes = false;
    };

    // Takes items one at a time in the order of post(). The lock is held to pick an item and not
    // while it runs, so a slow statement does not block callers that post more.
    void loop() {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(mutex_);
                // Nothing runs before the file is known: statements that arrive meanwhile
                // wait for the one opening.
                wake_.wait(lock, [this] {
                    return stopping_ || (!queue_.empty() && (path_ || resolveFailure_));
                });
                // Stopping wins over a filled queue: what still waits is answered below, not run.
                if (stopping_)
                    break;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            runItem(item);
        }
        std::deque<Item> rest;
        {
            std::lock_guard lock(mutex_);
            rest.swap(queue_);
        }
        // Each remaining job is still called once, so nobody waits forever for its outcome. A
        // closing item gets no error, because the connection does end here, as it asked.
        const auto closed = std::make_exception_ptr(DatabaseClosedError());
        for (Item& item : rest)
            invoke(item.job, nullptr, item.closes ? nullptr : closed);
        // Reset here so that the connection is destroyed on the thread that used it.
        connection_.reset();
    }

    static void invoke(Job& job, DbConnection* connection, std::exception_ptr failure) {
        try {
            job(connection, failure);
        } catch (...) {
            // Jobs settle their own outcome; nothing may end the connection thread.
            bestEffort(FailureLevel::warning, kAppDatabaseTag, QStringLiteral("A database job"));
        }
    }

    void runItem(Item& item) {
        if (item.closes) {
            // The queue gives the order: statements posted earlier have run, and closed_ makes
            // ensureOpen() refuse the later ones. The connection is destroyed before the job
            // reports, so close() does not finish while it still exists.
            connection_.reset();
            closed_ = true;
            invoke(item.job, nullptr, nullptr);
            return;
        }
        DbConnection* connection = nullptr;
        std::exception_ptr failure;
        try {
            connection = ensureOpen();
        } catch (...) {
            // Passed to the job instead of thrown on, so that the waiting statement learns why it
            // could not run.
            failure = std::current_exception();
        }
        invoke(item.job, connection, failure);
    }

    // Open: the connection. Failed (the file could not be resolved, a migration failed): that
    // error for good. A failure to open or set up the file is not kept: the next statement
    // tries again.
    DbConnection* ensureOpen() {
        // Tested first, so that a statement after a close cannot open the file again.
        if (closed_)
            throw DatabaseClosedError();
        if (permanentFailure_)
            std::rethrow_exception(permanentFailure_);
        if (connection_)
            return connection_.get();
        QString path;
        {
            // The path is copied under the lock and used after it, since opening and migrating may
            // take long and post() needs the same mutex. loop() lets no item through before path_
            // or resolveFailure_ is set, so without a failure the path is known here.
            std::lock_guard lock(mutex_);
            if (resolveFailure_)
                permanentFailure_ = resolveFailure_;
            if (path_)
                path = *path_;
        }
        if (permanentFailure_)
            std::rethrow_exception(permanentFailure_);
        std::unique_ptr<SqliteConnection> connection = openConnection(path);
        try {
            migrateDatabase(*connection);
        } catch (...) {
            // connection_ is still empty at this point; the unwinding destroys the local
            // connection, and later statements get this same error without another migration
            // attempt.
            permanentFailure_ = std::current_exception();
            throw;
        }
        // No watcher can have seen the file before it opened: the migration publishes nothing.
        connection->setPublisher(publish_);
        // Stored after all steps have succeeded, so a non-null connection_ means an open and
        // migrated database.
        connection_ = std::move(connection);
        return connection_.get();
    }

    // A conflict copy must carry a version from 1 to kSchemaVersion, while a main database may
    // also be at 0, a new file. If kSchemaVersion were 5, version 6 would be refused for both
    // kinds and version 0 for a conflict copy alone.
    void refuseVersion(int version) const {
        if (kind_ == AppDatabase::Kind::conflictCopy) {
            if (version < 1 || version > AppDatabase::kSchemaVersion)
                throw UnsupportedConflictCopyException(version);
        } else if (version > AppDatabase::kSchemaVersion) {
            throw DatabaseFromNewerVersionError(version);
        }
    }

    std::unique_ptr<SqliteConnection> openConnection(const QString& path) {
        const bool isMain = kind_ == AppDatabase::Kind::main;
        if (isMain) {
            const QString folder = QFileInfo(path).absolutePath();
            // Done for the main kind alone: a conflict copy that is missing is refused below as
            // version 0.
            if (!QDir().mkpath(folder))
                throw DirectoryCreationError(
                    QStringLiteral("could not create the database folder %1").arg(folder));
        }
        // Refusals come from the header before SQLite opens the file, so a refused file is
        // never opened for writing.
        const DatabaseFileHeader header = readDatabaseFileHeader(path);
        switch (header.kind) {
        case DatabaseFileHeader::Kind::notSqlite:
            throw SqliteError(SQLITE_NOTADB,
                              QStringLiteral("%1 is not a SQLite database").arg(path));
        case DatabaseFileHeader::Kind::unreadable:
            throw SqliteError(SQLITE_CANTOPEN,
                              QStringLiteral("cannot read %1: %2").arg(path, header.error));
        case DatabaseFileHeader::Kind::sqlite:
            refuseVersion(header.userVersion);
            break;
        case DatabaseFileHeader::Kind::missing:
        case DatabaseFileHeader::Kind::empty:
            // Without a header there is no version, so it counts as 0: a main database starts new
            // here, a conflict copy throws.
            refuseVersion(0);
            break;
        }
        auto connection = std::make_unique<SqliteConnection>(path, isMain, nullptr);
        // Checked again through SQLite, because a newer version may still sit in a write-ahead log
        // and not yet in the header of the file.
        refuseVersion(connection->userVersion());
        // Makes SQLite overwrite deleted content with zeros. The setting belongs to the
        // connection, so it is repeated at each open.
        connection->execute(QStringLiteral("PRAGMA secure_delete = ON;"));
        return connection;
    }

    const AppDatabase::Kind kind_;
    const SqliteConnection::Publisher publish_;

    // Guards queue_, path_, resolveFailure_ and stopping_, which other threads write.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::optional<QString> path_;
    std::exception_ptr resolveFailure_;
    bool stopping_ = false;

    // Touched by the connection thread only.
    std::unique_ptr<SqliteConnection> connection_;
    // Set by a failed resolve or migration and never cleared.
    std::exception_ptr permanentFailure_;
    bool closed_ = false;

    std::thread thread_;
};

// ---- state and watches

struct AppDatabase::State {
    // One watched query with at most one run in flight. The job and its result carry the watch's
    // id, not its address, so the watch may end at any point between request() and settle().
    class Watch final : public QueryWatch {
    public:
        Watch(AppDatabase* db, quint64 id, TableSet reads, std::shared_ptr<ErasedQuery> query,
              std::function<void(std::exception_ptr)> onError)
            : db_(db), id_(id), reads_(std::move(reads)), query_(std::move(query)),
              onError_(std::move(onError)) {}

        ~Watch() override {
            // db_ is null when the database was destroyed first, and then there is no map left to
            // leave.
            if (db_)
                db_->state_->watches.erase(id_);
        }

        const TableSet& reads() const { return reads_; }

        // Runs the query now, or once more after the run in flight.
        void request() {
            if (!db_)
                return;
            // Requests during a run collapse into one more run: three writes while the query is
            // busy cost one repeat, not three. The repeat is needed because the running query may
            // have read the tables before the write.
            if (inFlight_) {
                again_ = true;
                return;
            }
            inFlight_ = true;
            AppDatabase* db = db_;
            const quint64 id = id_;
            // Shared with the job, so the query outlives a watch that ends while the job is still
            // queued.
            auto query = query_;
            db->enqueue([db, id, query](DbConnection* connection, std::exception_ptr failure) {
                std::function<void()> deliver;
                std::exception_ptr error = failure;
                if (!error) {
                    try {
                        // The query runs here on the connection thread; the function it returns is
                        // called later on the database object's thread.
                        deliver = (*query)(*connection);
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                // Queued even when the job runs on the same thread, as it does when the worker
                // could not be created: otherwise the error would be delivered before
                // watchErased() has returned the watch. A queued call is also dropped if `db` is
                // destroyed first.
                QMetaObject::invokeMethod(
                    db,
                    [db, id, deliver = std::move(deliver), error] {
                        db->state_->deliver(id, deliver, error);
                    },
                    Qt::QueuedConnection);
            });
        }

        void settle(const std::function<void()>& deliver, std::exception_ptr error) {
            // Cleared before request(), which would otherwise just set again_ and start nothing.
            inFlight_ = false;
            // Settled before the callback runs: the callback may end this watch.
            if (std::exchange(again_, false))
                request();
            if (error) {
                // Copied because the callback may destroy this watch and onError_ with it.
                auto onError = onError_;
                if (onError) {
                    onError(error);
                } else {
                    fileLog().warning(kAppDatabaseTag, QStringLiteral("a watched query failed"),
                                      describeException(error));
                }
                return;
            }
            // The function belongs to the queued call, not to the watch, so it stays valid even if
            // it ends the watch.
            deliver();
        }

    private:
        QPointer<AppDatabase> db_;
        quint64 id_;
        TableSet reads_;
        std::shared_ptr<ErasedQuery> query_;
        std::function<void(std::exception_ptr)> onError_;
        bool inFlight_ = false;
        // Has a meaning only while inFlight_ is set; settle() takes it back.
        bool again_ = false;
    };

    // A result for an ended watch finds no entry and is dropped. Ids count up and are not handed
    // out again, so it cannot reach another watch.
    void deliver(quint64 id, const std::function<void()>& result, std::exception_ptr error) {
        auto found = watches.find(id);
        if (found != watches.end())
            found->second->settle(result, error);
    }

    void tablesWritten(AppDatabase& db, const TableSet& tables) {
        // Directly connected slots run inside this line, before any watch is asked to run again.
        emit db.tablesChanged(tables);
        // The ids are gathered first and looked up again below, so a watch that disappears in
        // between is skipped and the loop over the map is not disturbed.
        std::vector<quint64> touched;
        for (const auto& [id, watch] : watches) {
            if (watch->reads().intersects(tables))
                touched.push_back(id);
        }
        for (quint64 id : touched) {
            auto found = watches.find(id);
            if (found != watches.end())
                found->second->request();
        }
    }

    FileResolver resolver;
    // Guards worker, workerFailure, resolutionStarted and closed. The watches are used without it,
    // so they must be created and ended on the database object's thread.
    std::mutex mutex;
    std::shared_ptr<DatabaseWorker> worker;
    std::exception_ptr workerFailure;
    bool resolutionStarted = false;
    bool closed = false;
    // Not owned: the caller of watchErased() holds the watch, and its destructor removes the
    // entry.
    std::map<quint64, Watch*> watches;
    quint64 nextWatchId = 1;
};

QueryWatch::~QueryWatch() = default;

// ---- AppDatabase

namespace {
// Takes the resolver by value, which keeps a lambda's captures alive while its coroutine is
// suspended. The worker is held weakly, so a slow resolver does not delay the destruction of the
// database; if the worker is gone afterwards, the answer is dropped.
QCoro::Task<> resolveAndHandOver(AppDatabase::FileResolver resolver,
                                 std::weak_ptr<DatabaseWorker> weakWorker) {
    QString path;
    std::exception_ptr failure;
    try {
        path = co_await resolver();
    } catch (...) {
        failure = std::current_exception();
    }
    auto worker = weakWorker.lock();
    if (!worker)
        co_return;
    if (failure) {
        worker->setResolveFailure(failure);
    } else {
        worker->setFile(path);
    }
}
} // namespace

struct AppDatabase::Daos {
    std::unique_ptr<SourceDao> source;
    std::unique_ptr<PlaylistDao> playlist;
    std::unique_ptr<MediaRefDao> mediaRef;
    std::unique_ptr<HistoryDao> history;
    std::unique_ptr<TagDao> tag;
    std::unique_ptr<DownloadDao> download;
    std::unique_ptr<DanmakuDao> danmaku;
    std::unique_ptr<PendingReportDao> pendingReport;
    std::unique_ptr<VaultDao> vault;
};

namespace {
// Creates the DAO on first use and returns the same one from then on; the reference is valid as
// long as the database. There is no lock, so first uses must not race.
template <typename Dao> Dao& lazyDao(std::unique_ptr<Dao>& slot, AppDatabase& db) {
    if (!slot) slot = std::make_unique<Dao>(db);
    return *slot;
}
} // namespace

SourceDao& AppDatabase::sourceDao() { return lazyDao(daos_->source, *this); }
PlaylistDao& AppDatabase::playlistDao() { return lazyDao(daos_->playlist, *this); }
MediaRefDao& AppDatabase::mediaRefDao() { return lazyDao(daos_->mediaRef, *this); }
HistoryDao& AppDatabase::historyDao() { return lazyDao(daos_->history, *this); }
TagDao& AppDatabase::tagDao() { return lazyDao(daos_->tag, *this); }
DownloadDao& AppDatabase::downloadDao() { return lazyDao(daos_->download, *this); }
DanmakuDao& AppDatabase::danmakuDao() { return lazyDao(daos_->danmaku, *this); }
PendingReportDao& AppDatabase::pendingReportDao() { return lazyDao(daos_->pendingReport, *this); }
VaultDao& AppDatabase::vaultDao() { return lazyDao(daos_->vault, *this); }

// Starts no thread and opens no file; that waits for the first enqueue().
AppDatabase::AppDatabase(FileResolver resolveFile, Kind kind)
    : state_(std::make_unique<State>()), daos_(std::make_unique<Daos>()), kind_(kind) {
    state_->resolver = std::move(resolveFile);
}

AppDatabase::~AppDatabase() {
    std::shared_ptr<DatabaseWorker> worker;
    {
        std::lock_guard lock(state_->mutex);
        // Moved out under the lock but joined after it is released, so a job that needs this mutex
        // cannot hold up the join. state_ still exists during the join, as finishing jobs may
        // publish through this object.
        worker = std::move(state_->worker);
    }
    worker.reset(); // joins the connection thread
}

std::unique_ptr<AppDatabase> AppDatabase::openMain() {
    FileResolver resolver = []() -> QCoro::Task<QString> {
        co_return co_await AppStorage::databaseFile();
    };
    return std::make_unique<AppDatabase>(std::move(resolver), Kind::main);
}

std::unique_ptr<AppDatabase> AppDatabase::conflictCopy(QString file) {
    // The coroutine reads `file` from the lambda object, so that object has to live until the
    // coroutine ends.
    FileResolver resolver = [file]() -> QCoro::Task<QString> { co_return file; };
    return std::make_unique<AppDatabase>(std::move(resolver), Kind::conflictCopy);
}

std::unique_ptr<AppDatabase> AppDatabase::openFile(QString file) {
    FileResolver resolver = [file]() -> QCoro::Task<QString> { co_return file; };
    // As the main kind, it creates the folder and accepts a missing file as a new database.
    return std::make_unique<AppDatabase>(std::move(resolver), Kind::main);
}

void AppDatabase::enqueue(Job job) {
    std::shared_ptr<DatabaseWorker> worker;
    std::exception_ptr failure;
    bool startResolution = false;
    {
        std::lock_guard lock(state_->mutex);
        // Closed before its first use: no worker is created any more and the job fails. With a
        // worker in place, the worker itself refuses what comes after the closing item.
        if (state_->closed && !state_->worker)
            state_->workerFailure = std::make_exception_ptr(DatabaseClosedError());
        if (!state_->worker && !state_->workerFailure) {
            try {
                state_->worker =
                    std::make_shared<DatabaseWorker>(kind_, [this](const TableSet& tables) {
                        QMetaObject::invokeMethod(
                            this, [this, tables] { state_->tablesWritten(*this, tables); },
                            Qt::QueuedConnection);
                    });
            } catch (...) {
                // Kept, so later jobs fail with the same error instead of trying to start a thread
                // again.
                state_->workerFailure = std::current_exception();
            }
        }
        worker = state_->worker;
        failure = state_->workerFailure;
        if (worker && !state_->resolutionStarted) {
            // Set under the lock, so the resolver is started once even when several threads post
            // their first job together.
            state_->resolutionStarted = true;
            startResolution = true;
        }
    }
    if (failure) {
        // This job runs on the calling thread, before enqueue() returns; jobs must be ready for
        // both ways.
        job(nullptr, failure);
        return;
    }
    worker->post(std::move(job));
    if (startResolution) {
        // The resolver belongs to the UI loop; from another thread it is started there.
        std::weak_ptr<DatabaseWorker> weak = worker;
        QMetaObject::invokeMethod(
            this,
            [resolver = state_->resolver, weak] {
                spawn(resolveAndHandOver(resolver, weak), QStringLiteral("AppDatabase open"));
            },
            Qt::AutoConnection);
    }
}

std::unique_ptr<QueryWatch>
AppDatabase::watchErased(TableSet reads, ErasedQuery query,
                         std::function<void(std::exception_ptr)> onError) {
    const quint64 id = state_->nextWatchId++;
    auto watch = std::make_unique<State::Watch>(this, id, std::move(reads),
                                                std::make_shared<ErasedQuery>(std::move(query)),
                                                std::move(onError));
    // Registered before the first run is requested, because deliver() finds the watch through this
    // map.
    state_->watches[id] = watch.get();
    watch->request();
    return watch;
}

QCoro::Task<> AppDatabase::notifyTablesChanged(TableSet tables) {
    auto body = [tables](DbConnection& c) { c.notifyTablesChanged(tables); };
    co_await run(std::move(body));
}

// Statements already posted still run, since the closing item goes behind them, and the wait ends
// once the connection is destroyed. With no worker there is nothing to wait for, and the flag
// alone makes later jobs fail. A second call posts another closing item, which also completes.
QCoro::Task<> AppDatabase::close() {
    std::shared_ptr<DatabaseWorker> worker;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        worker = state_->worker;
    }
    if (!worker)
        co_return;
    SharedFuture<void>::Promise promise;
    SharedFuture<void> closed = promise.future();
    worker->post([promise](DbConnection*, std::exception_ptr) mutable { promise.complete(); },
                 true);
    co_await closed;
}

} // namespace kestro
