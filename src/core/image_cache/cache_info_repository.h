#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/async/shared_future.h"

struct sqlite3;

namespace kestro {

// One cached file as the index knows it.
struct CacheObject {
    std::optional<qint64> id;
    QString key;          // the image URL
    QString relativePath; // the file's name inside the cache folder
    qint64 length = 0;
    qint64 touchedMicros = 0; // wall time of the last use, microseconds since the epoch

    bool operator==(const CacheObject&) const = default;
};

// The index of the network-image cache. Calls arrive on the UI thread; implementations do
// their I/O elsewhere.
class CacheInfoRepository {
public:
    virtual ~CacheInfoRepository();

    virtual QCoro::Task<> open() = 0;
    virtual QCoro::Task<std::optional<CacheObject>> get(QString key) = 0;
    // Inserts by key or replaces the row of that key; answers the object with its id.
    virtual QCoro::Task<CacheObject> updateOrInsert(CacheObject object) = 0;
    virtual QCoro::Task<> remove(qint64 id) = 0;
    virtual QCoro::Task<> removeAll(QList<qint64> ids) = 0;
    // Objects not touched within `maxAge` of the process clock's now.
    virtual QCoro::Task<std::vector<CacheObject>> getOldObjects(std::chrono::seconds maxAge) = 0;
    // Every object beyond the `capacity` most recently touched ones.
    virtual QCoro::Task<std::vector<CacheObject>> getObjectsOverCapacity(int capacity) = 0;
};

// The index in a SQLite file, used through one connection on its own worker thread.
class SqliteCacheInfoRepository final : public CacheInfoRepository {
public:
    explicit SqliteCacheInfoRepository(QString path);
    // Waits for queued statements, then closes the connection.
    ~SqliteCacheInfoRepository() override;

    QString path() const { return path_; }

    // Creates the file's folder, opens the file and its table. Later calls do nothing.
    QCoro::Task<> open() override;
    QCoro::Task<std::optional<CacheObject>> get(QString key) override;
    QCoro::Task<CacheObject> updateOrInsert(CacheObject object) override;
    QCoro::Task<> remove(qint64 id) override;
    QCoro::Task<> removeAll(QList<qint64> ids) override;
    QCoro::Task<std::vector<CacheObject>> getOldObjects(std::chrono::seconds maxAge) override;
    QCoro::Task<std::vector<CacheObject>> getObjectsOverCapacity(int capacity) override;

private:
    void openOnWorker();
    sqlite3* connection() const;

    QString path_;
    QThreadPool worker_;
    sqlite3* db_ = nullptr; // touched only on the worker
};

// The index given to the cache: the cache's settings must exist at start-up, but the index
// location is looked up only when the first call arrives. Every call awaits one shared
// future of the inner repository, so the path is resolved and the repository made once; a
// failure of either fails every call for the rest of the process.
class LazyPathCacheInfoRepository final : public CacheInfoRepository {
public:
    using PathFunction = std::function<QCoro::Task<QString>()>;
    using Factory = std::function<std::shared_ptr<CacheInfoRepository>(const QString& path)>;

    LazyPathCacheInfoRepository(PathFunction path, Factory factory);

    QCoro::Task<> open() override;
    QCoro::Task<std::optional<CacheObject>> get(QString key) override;
    QCoro::Task<CacheObject> updateOrInsert(CacheObject object) override;
    QCoro::Task<> remove(qint64 id) override;
    QCoro::Task<> removeAll(QList<qint64> ids) override;
    QCoro::Task<std::vector<CacheObject>> getOldObjects(std::chrono::seconds maxAge) override;
    QCoro::Task<std::vector<CacheObject>> getObjectsOverCapacity(int capacity) override;

private:
    using Inner = std::shared_ptr<CacheInfoRepository>;
    SharedFuture<Inner> inner();

    PathFunction path_;
    Factory factory_;
    std::optional<SharedFuture<Inner>> inner_;
};

} // namespace kestro
