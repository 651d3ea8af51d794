/*
 * Keeps the image cache's index in a SQLite table and offers a second repository that finds out
 * the index location on first use. In the SQLite one, each call packs its work into a lambda for a
 * single-threaded pool, and the lambdas alone use the connection, so statements never overlap.
 * open() must have succeeded before rows can be read or written. Failures surface as
 * ImageCacheError carrying SQLite's message. The lazy one resolves its inner repository once and
 * forwards every call to it.
 */
#include "core/image_cache/cache_info_repository.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#include "core/image_cache/image_cache_worker.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// The UNIQUE key is what the upsert's ON CONFLICT clause relies on. The index on `touched` serves
// the age and capacity queries, which filter or sort by that column.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS cache_object ("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " key TEXT NOT NULL UNIQUE,"
                                " relative_path TEXT NOT NULL,"
                                " length INTEGER NOT NULL,"
                                " touched INTEGER NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS cache_object_touched"
                                " ON cache_object (touched);";

// Must run while the connection is still open and before another call on it, since sqlite3_errmsg
// describes the most recent failure.
[[noreturn]] void failWith(sqlite3* db, const char* what) {
    throw ImageCacheError(QStringLiteral("image cache index: %1: %2")
                              .arg(QString::fromUtf8(what),
                                   QString::fromUtf8(db ? sqlite3_errmsg(db) : "no connection")));
}

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    // If this throws, the destructor does not run; nothing leaks, because a failed prepare leaves
    // stmt_ null.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            failWith(db_, sql);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, qint64 value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bind(int index, const QString& value) {
        // The buffer dies with this call, so SQLITE_TRANSIENT below makes SQLite take its own
        // copy.
        const QByteArray utf8 = value.toUtf8();
        check(
            sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    // Answers true while a row is there.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        failWith(db_, sqlite3_sql(stmt_));
    }
    // Needed between two runs of one statement: SQLite refuses to bind to a statement that has
    // been stepped and not reset.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const {
        // The text is fetched before its byte count, so that the count refers to the UTF-8 form.
        // fromUtf8 copies it, as SQLite's pointer does not outlive the next step.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
    }
    // Relies on the column order id, key, relative_path, length, touched; a SELECT read through
    // this must list them that way.
    CacheObject object() const {
        return CacheObject{integer(0), text(1), text(2), integer(3), integer(4)};
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            failWith(db_, "bind");
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::vector<CacheObject> allRows(Statement& statement) {
    std::vector<CacheObject> rows;
    while (statement.step())
        rows.push_back(statement.object());
    return rows;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        failWith(db, sql);
}

} // namespace

CacheInfoRepository::~CacheInfoRepository() = default;

// ---- SqliteCacheInfoRepository

SqliteCacheInfoRepository::SqliteCacheInfoRepository(QString path) : path_(std::move(path)) {
    worker_.setObjectName(QStringLiteral("Image cache index"));
    // One thread at a time uses the connection, in the order the calls arrived.
    worker_.setMaxThreadCount(1);
}

SqliteCacheInfoRepository::~SqliteCacheInfoRepository() {
    // Queued jobs hold `this` and use db_, so they have to finish before the connection goes away.
    worker_.waitForDone();
    sqlite3_close_v2(db_);
}

// Called inside the worker jobs, so db_ is read on the thread that sets it. Work queued before a
// successful open ends in this error.
sqlite3* SqliteCacheInfoRepository::connection() const {
    if (!db_)
        throw ImageCacheError(QStringLiteral("image cache index: not open"));
    return db_;
}

void SqliteCacheInfoRepository::openOnWorker() {
    // Jobs run one after another, so of two overlapping open() calls the second finds db_ already
    // set.
    if (db_)
        return;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw ImageCacheError(QStringLiteral("image cache index: cannot create %1").arg(folder));
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a handle even when opening fails. It supplies the error message
    // first and is then closed in the handler.
    try {
        if (rc != SQLITE_OK)
            failWith(db, "open");
        sqlite3_busy_timeout(db, 2000);
        // Every view touches its object on each hit: WAL keeps those writes cheap.
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        exec(db, kSchema);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    // Published only once the schema exists; a failed attempt leaves db_ null, and open() can be
    // tried again.
    db_ = db;
}

QCoro::Task<> SqliteCacheInfoRepository::open() {
    auto task = runOn(worker_, [this] { openOnWorker(); });
    co_await std::move(task);
}

QCoro::Task<std::optional<CacheObject>> SqliteCacheInfoRepository::get(QString key) {
    auto work = [this, key]() -> std::optional<CacheObject> {
        Statement select(connection(), "SELECT id, key, relative_path, length, touched"
                                       " FROM cache_object WHERE key = ?");
        select.bind(1, key);
        if (!select.step())
            return std::nullopt;
        return select.object();
    };
    auto task = runOn(worker_, std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<CacheObject> SqliteCacheInfoRepository::updateOrInsert(CacheObject object) {
    auto work = [this, object]() mutable {
        // The id passed in is ignored. RETURNING gives the row's id for both outcomes, and a
        // replaced row keeps the id it had.
        Statement upsert(connection(),
                         "INSERT INTO cache_object (key, relative_path, length, touched)"
                         " VALUES (?, ?, ?, ?) ON CONFLICT (key) DO UPDATE SET"
                         " relative_path = excluded.relative_path, length = excluded.length,"
                         " touched = excluded.touched RETURNING id");
        upsert.bind(1, object.key);
        upsert.bind(2, object.relativePath);
        upsert.bind(3, object.length);
        upsert.bind(4, object.touchedMicros);
        if (!upsert.step())
            failWith(db_, "upsert answered no id");
        object.id = upsert.integer(0);
        // Steps on to the end, so an error while the statement finishes is thrown here; the
        // destructor ignores what finalize reports.
        while (upsert.step()) {
        }
        return object;
    };
    auto task = runOn(worker_, std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<> SqliteCacheInfoRepository::remove(qint64 id) {
    const QList<qint64> ids{id};
    co_await removeAll(ids);
}

QCoro::Task<> SqliteCacheInfoRepository::removeAll(QList<qint64> ids) {
    // Returns without queueing a job, so an empty list succeeds even before open().
    if (ids.isEmpty())
        co_return;
    auto work = [this, ids] {
        sqlite3* db = connection();
        // One transaction makes the removal all or nothing and saves a commit per row. It begins
        // outside the try block, so a failed BEGIN triggers no rollback.
        exec(db, "BEGIN");
        try {
            Statement del(db, "DELETE FROM cache_object WHERE id = ?");
            for (const qint64 id : ids) {
                del.bind(1, id);
                // An id with no row deletes nothing and is not an error.
                del.step();
                del.reset();
            }
            exec(db, "COMMIT");
        } catch (...) {
            // Called directly because exec() would throw if the rollback failed and so replace the
            // error being reported.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    };
    auto task = runOn(worker_, std::move(work));
    co_await std::move(task);
}

QCoro::Task<std::vector<CacheObject>>
SqliteCacheInfoRepository::getOldObjects(std::chrono::seconds maxAge) {
    // Fixed before the job is queued, so waiting for the worker does not move it. With now at 1000
    // s and maxAge 100 s the cutoff is 900 s; a row touched exactly then is kept, and the oldest
    // come first.
    const qint64 cutoff = Clock::instance().now().microsSinceEpoch -
                          std::chrono::duration_cast<std::chrono::microseconds>(maxAge).count();
    auto work = [this, cutoff] {
        Statement select(connection(), "SELECT id, key, relative_path, length, touched"
                                       " FROM cache_object WHERE touched < ? ORDER BY touched");
        select.bind(1, cutoff);
        return allRows(select);
    };
    auto task = runOn(worker_, std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<CacheObject>>
SqliteCacheInfoRepository::getObjectsOverCapacity(int capacity) {
    auto work = [this, capacity] {
        // LIMIT -1 means no limit and is there because SQLite accepts OFFSET only after LIMIT.
        // With capacity 2 and rows touched at 50, 40, 30 and 20, the rows at 30 and 20 are
        // answered. The id breaks ties, so among equal times the newer row is kept.
        Statement select(connection(), "SELECT id, key, relative_path, length, touched"
                                       " FROM cache_object ORDER BY touched DESC, id DESC"
                                       " LIMIT -1 OFFSET ?");
        select.bind(1, qint64(capacity));
        return allRows(select);
    };
    auto task = runOn(worker_, std::move(work));
    co_return co_await std::move(task);
}

// ---- LazyPathCacheInfoRepository

namespace {
// Takes both functions by value: they then live in the coroutine's own frame while it is
// suspended, independent of the repository that started it.
QCoro::Task<std::shared_ptr<CacheInfoRepository>>
makeInner(LazyPathCacheInfoRepository::PathFunction path,
          LazyPathCacheInfoRepository::Factory factory) {
    const QString location = co_await path();
    std::shared_ptr<CacheInfoRepository> repository = factory(location);
    if (!repository)
        throw ImageCacheError(QStringLiteral("image cache index: no repository"));
    co_return repository;
}
} // namespace

LazyPathCacheInfoRepository::LazyPathCacheInfoRepository(PathFunction path, Factory factory)
    : path_(std::move(path)), factory_(std::move(factory)) {}

SharedFuture<LazyPathCacheInfoRepository::Inner> LazyPathCacheInfoRepository::inner() {
    // Stored on the first call, before the path is known, so calls arriving meanwhile await the
    // same future. There is no lock, which relies on calls coming from one thread.
    if (!inner_)
        inner_ = SharedFuture<Inner>::fromTask(makeInner(path_, factory_));
    return *inner_;
}

QCoro::Task<> LazyPathCacheInfoRepository::open() {
    // The future and the repository are held as locals, so the inner repository stays alive across
    // the awaits. The other forwarding methods follow the same pattern.
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    // Only the lookup is shared; each open() reaches the inner repository, which decides what a
    // repeated one does.
    co_await repository->open();
}

QCoro::Task<std::optional<CacheObject>> LazyPathCacheInfoRepository::get(QString key) {
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    co_return co_await repository->get(key);
}

QCoro::Task<CacheObject> LazyPathCacheInfoRepository::updateOrInsert(CacheObject object) {
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    co_return co_await repository->updateOrInsert(object);
}

QCoro::Task<> LazyPathCacheInfoRepository::remove(qint64 id) {
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    co_await repository->remove(id);
}

// Even an empty list resolves the path first, since any shortcut for it lies in the inner
// repository.
QCoro::Task<> LazyPathCacheInfoRepository::removeAll(QList<qint64> ids) {
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    co_await repository->removeAll(ids);
}

QCoro::Task<std::vector<CacheObject>>
LazyPathCacheInfoRepository::getOldObjects(std::chrono::seconds maxAge) {
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    // maxAge is passed on as a span, so with the SQLite repository the cutoff is taken after the
    // path lookup has finished.
    co_return co_await repository->getOldObjects(maxAge);
}

QCoro::Task<std::vector<CacheObject>>
LazyPathCacheInfoRepository::getObjectsOverCapacity(int capacity) {
    const SharedFuture<Inner> pending = inner();
    const Inner repository = co_await pending;
    co_return co_await repository->getObjectsOverCapacity(capacity);
}

} // namespace kestro
