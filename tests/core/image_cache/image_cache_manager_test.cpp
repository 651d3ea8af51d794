/*
 * Runs the image cache manager and its index repositories against loopback HTTP servers, private
 * temporary folders and a scripted clock. A typical test starts tasks, drives them to their end
 * with runTask, then compares the returned paths with the number of requests the servers saw and
 * with the files and index rows on disk. Where calls have to overlap, they are first wrapped in
 * SharedFuture, so that all are under way before the first is awaited. The last tests leave the
 * manager out and work on the index repositories directly.
 */
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <vector>

#include "core/image_cache/cache_info_repository.h"
#include "core/image_cache/image_cache_worker.h"
#include "image_cache_fixture.h"
#include "support/loopback_http_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "toolkit/async/shared_future.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Counts through a connection of its own, so it sees what has been committed and not the manager's
// own state. A result of -1 means the index could not be opened or queried, which keeps that apart
// from an empty table and lets a polling loop simply try again.
qint64 indexRowCount(const QString& path) {
    sqlite3* db = nullptr;
    qint64 count = -1;
    // Without the create flag, a missing file is a failed open and not a new, empty database.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM cache_object", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int64(stmt, 0);
        }
        // Finalizing a null statement does nothing, so this also serves the path where prepare
        // failed.
        sqlite3_finalize(stmt);
    }
    // Stays outside the success branch because sqlite3_open_v2 usually hands out a handle even
    // when it fails, and that handle has to be released too.
    sqlite3_close_v2(db);
    return count;
}

// Turns the outcome of a task that should fail into text. Success and a foreign exception type
// become bracketed texts, so they show up as a mismatch in the caller's expectation.
QString failureOf(QCoro::Task<QString> task) {
    const std::exception_ptr error = runTaskFailure(std::move(task));
    if (!error)
        return QStringLiteral("<no failure>");
    try {
        // An exception_ptr can be examined only by rethrowing it. The first matching handler wins,
        // so the specific type stands before std::exception.
        std::rethrow_exception(error);
    } catch (const ImageCacheError& failure) {
        return failure.message();
    } catch (const std::exception& other) {
        return QStringLiteral("<not an ImageCacheError: %1>").arg(QString::fromUtf8(other.what()));
    }
}

class ImageCacheManagerTest : public ImageCacheTest {
protected:
    void SetUp() override {
        ImageCacheTest::SetUp();
        // Every poster path gets the same 40 by 60 image, so posters differ by URL alone.
        server.routePattern("GET", QStringLiteral("/poster/.*"), [](const RecordedRequest&) {
            return HttpReply::bytes(pngBytes(40, 60), "image/png");
        });
    }
    QUrl poster(int n) const { return server.url(QStringLiteral("/poster/%1.png").arg(n)); }

    // As a fixture member it outlives the managers, which are locals of the test bodies.
    LoopbackHttpServer server;
};

TEST_F(ImageCacheManagerTest, ASecondRunOverTheSameFoldersReusesTheFilesWithoutRequests) {
    std::vector<QString> first;
    {
        // The inner scope destroys this manager, so the second one below can know the posters only
        // from the folder and the index.
        auto manager = makeManager();
        for (int n = 0; n < 3; ++n)
            first.push_back(runTask(manager->getSingleFile(poster(n))));
        // A hit within the run asks nothing either.
        EXPECT_EQ(runTask(manager->getSingleFile(poster(0))), first[0]);
    }
    EXPECT_EQ(server.requestCount(), 3u);

    auto manager = makeManager();
    for (int n = 0; n < 3; ++n) {
        const QString path = runTask(manager->getSingleFile(poster(n)));
        EXPECT_EQ(path, first[size_t(n)]);
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder());
        EXPECT_FALSE(QImage(path).isNull());
    }
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(indexRowCount(indexPath()), 3);

    // Files carry a hash of the URL as their name; neither they nor the index hold the URL.
    const QRegularExpression hashName(QStringLiteral("^[0-9a-f]{64}$"));
    for (const QString& name : folderEntries())
        EXPECT_TRUE(hashName.match(name).hasMatch()) << name.toStdString();
    // Recent rows may still sit in SQLite's write-ahead log, so that file is searched as well. It
    // need not exist, hence the skip when opening fails.
    for (const QString& file : {indexPath(), indexPath() + "-wal"}) {
        QFile index(file);
        if (!index.open(QIODevice::ReadOnly))
            continue;
        EXPECT_FALSE(index.readAll().contains("/poster/")) << file.toStdString();
    }
    EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(ImageCacheManagerTest, ConcurrentCallsForOneUrlShareOneDownload) {
    auto manager = makeManager();
    std::vector<SharedFuture<QString>> calls;
    // All four calls start before any is awaited. Run one after another, the later ones could be
    // plain cache hits, and a request count of 1 would prove nothing about sharing.
    for (int i = 0; i < 4; ++i)
        calls.push_back(SharedFuture<QString>::fromTask(manager->getSingleFile(poster(7))));
    std::vector<QString> paths;
    for (const auto& call : calls)
        paths.push_back(runTask(call.wait()));
    EXPECT_EQ(std::count(paths.begin(), paths.end(), paths.front()), 4);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ImageCacheManagerTest, KeepsTheTwoHundredMostRecentlyUsedObjects) {
    ScriptedClock clock;
    auto manager = makeManager();
    auto fetch = [&](int n) {
        // Gives every use its own second, so the order of last use has no ties and the evicted
        // posters are predictable.
        clock.advance(1s);
        return runTask(manager->getSingleFile(poster(n)));
    };
    for (int n = 0; n < 200; ++n)
        fetch(n);
    fetch(0); // poster 0 is now more recent than posters 1..199
    // Brings the total to 205 objects, five over the limit. Poster 0 was just renewed, so the five
    // oldest are posters 1 to 5.
    for (int n = 200; n < 205; ++n)
        fetch(n);
    // Polls both counts, which allows the trimming to finish after the last fetch has returned.
    ASSERT_TRUE(processEventsUntil([&] {
        return folderEntries().size() == 200 && indexRowCount(indexPath()) == 200;
    })) << folderEntries().size()
        << " files, " << indexRowCount(indexPath()) << " rows";
    EXPECT_EQ(server.requestCount(), 205u);

    // The five least recently used went; the re-used first one stayed.
    for (int kept : {0, 6, 199, 204})
        fetch(kept);
    EXPECT_EQ(server.requestCount(), 205u);
    // Runs after the check of the kept posters because each fetch here stores a new object and may
    // push out another one. The count is therefore compared with the value just before each fetch.
    for (int evicted = 1; evicted <= 5; ++evicted) {
        const std::size_t before = server.requestCount();
        fetch(evicted);
        EXPECT_EQ(server.requestCount(), before + 1) << "poster " << evicted;
    }
}

TEST_F(ImageCacheManagerTest, AnObjectUnusedForThirtyDaysIsFetchedAgain) {
    ScriptedClock clock;
    auto manager = makeManager();
    runTask(manager->getSingleFile(poster(1)));
    clock.advance(29 * 24h); // a use within the period renews it
    runTask(manager->getSingleFile(poster(1)));
    EXPECT_EQ(server.requestCount(), 1u);
    // Now 58 days after the download but only 29 after the last use, so this is still a hit: the
    // period counts from the last use.
    clock.advance(29 * 24h);
    runTask(manager->getSingleFile(poster(1)));
    EXPECT_EQ(server.requestCount(), 1u);
    clock.advance(30 * 24h + 1s);
    const QString path = runTask(manager->getSingleFile(poster(1)));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Holds every request until opened, counting how many the servers hold at once.
class RequestGate {
public:
    // Counts the request before blocking, so held() includes those that wait at the gate. Once the
    // gate is open, later requests pass straight through.
    HttpReply pass(const std::string& body) {
        std::unique_lock lock(mutex_);
        ++total_;
        peak_ = std::max(peak_, ++held_);
        // The wait releases the mutex while asleep, which lets further requests enter and the
        // getters read. The predicate covers spurious wake-ups and an already open gate.
        wake_.wait(lock, [this] { return open_; });
        --held_;
        return HttpReply::bytes(body, "image/png");
    }
    void open() {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a request cannot test the old value and then miss the
        // notification.
        open_ = true;
        wake_.notify_all();
    }
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    int peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    int total() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
    int held_ = 0, peak_ = 0, total_ = 0;
};

// Opens the gate before the servers stop, so no handler is left waiting.
struct GateOpener {
    RequestGate& gate;
    ~GateOpener() { gate.open(); }
};

TEST_F(ImageCacheTest, NeverRunsMoreThanTenDownloadsAtOnce) {
    // Qt opens at most six connections per host, so twelve servers let the cap show.
    RequestGate gate;
    // Declared after the gate because the handlers hold a reference to it; the servers are
    // destroyed first.
    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    const std::string png = pngBytes(20, 30);
    for (int i = 0; i < 12; ++i) {
        servers.push_back(std::make_unique<LoopbackHttpServer>());
        servers.back()->routePattern(
            "GET", QStringLiteral("/img/.*"),
            [&gate, png](const RecordedRequest&) { return gate.pass(png); });
    }
    // Locals are destroyed in reverse order, so this opens the gate before the servers go, even
    // when the ASSERT below leaves the test early.
    GateOpener opener{gate};
    auto manager = makeManager();

    std::vector<SharedFuture<QString>> calls;
    for (int n = 0; n < 30; ++n) {
        // Thirty URLs over twelve servers put three on each of the first six and two on the rest,
        // well under Qt's six connections per host. The limit seen is thus the manager's.
        const QUrl url = servers[size_t(n) % servers.size()]->url(QStringLiteral("/img/%1").arg(n));
        calls.push_back(SharedFuture<QString>::fromTask(manager->getSingleFile(url)));
    }
    ASSERT_TRUE(processEventsUntil([&] { return gate.held() == 10; })) << gate.held();
    // Time for an eleventh request to arrive if the cap were not kept.
    processEventsFor(300ms);
    EXPECT_EQ(gate.held(), 10);
    gate.open();
    for (const auto& call : calls)
        EXPECT_TRUE(QFileInfo::exists(runTask(call.wait())));
    // The peak also covers the time after the gate opened, when the remaining twenty downloads
    // ran.
    EXPECT_EQ(gate.peak(), 10);
    EXPECT_EQ(gate.total(), 30);
}

TEST_F(ImageCacheManagerTest, FailedDownloadsStoreNothingAndAreTriedAgain) {
    server.route("GET", "/missing", HttpReply::empty(404));
    server.route("GET", "/garbage", HttpReply::bytes("this is not an image", "image/png"));
    // The body is one byte over the limit, the smallest size that has to be refused.
    server.route("GET", "/huge",
                 HttpReply::bytes(std::string(KestroImageCacheManager::kMaxImageBytes + 1, 'x'),
                                  "image/jpeg"));
    server.route("GET", "/cut",
                 HttpReply::bytes(pngBytes(300, 300), "image/png").cutAfterBytes(40));
    const struct {
        const char* path;
        const char* failure;
    } cases[] = {
        {"/missing", "HTTP status 404"},
        {"/garbage", "not an image"},
        {"/huge", "larger than 33554432 bytes"},
        {"/cut", "network error"},
    };
    auto manager = makeManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The second attempt must reach the server again, so the request count equals the attempt
        // number. A remembered failure would leave it at 1.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const QString failure = failureOf(manager->getSingleFile(server.url(c.path)));
            EXPECT_TRUE(failure.contains(QLatin1String(c.failure))) << failure.toStdString();
            // The texts never carry the URL, which may hold a token.
            EXPECT_FALSE(failure.contains(QLatin1String(c.path))) << failure.toStdString();
            EXPECT_EQ(server.requestsTo(c.path).size(), size_t(attempt));
        }
    }
    EXPECT_EQ(folderEntries(), QStringList{});
}

TEST_F(ImageCacheManagerTest, RefusesUrlsThatAreNotHttp) {
    auto manager = makeManager();
    for (const QString& url :
         {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1/a.png"),
          QStringLiteral("not a url"), QString()}) {
        EXPECT_TRUE(failureOf(manager->getSingleFile(QUrl(url))).contains("only http and https"))
            << url.toStdString();
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// ---- the lazily located index

QCoro::Task<QString> slowPath(int* calls, QString path) {
    // Counted on the call itself. The sleep that follows keeps the path unresolved while other
    // calls arrive; path is taken by value so that the coroutine owns it across the suspension.
    ++*calls;
    co_await QCoro::sleepFor(20ms);
    co_return path;
}

// Suspends before throwing, so the failure reaches callers that are already waiting.
QCoro::Task<QString> failingPath(int* calls) {
    ++*calls;
    co_await QCoro::sleepFor(5ms);
    throw KestroError(QStringLiteral("no cache directory"));
}

TEST_F(ImageCacheTest, ConcurrentFirstCallsResolveTheIndexPathOnce) {
    int pathCalls = 0;
    int made = 0;
    const QString path = temp.filePath(QStringLiteral("index/kestroImageCache.db"));
    auto fresh = std::make_shared<LazyPathCacheInfoRepository>(
        [&] { return slowPath(&pathCalls, path); },
        [&](const QString& where) {
            ++made;
            return std::make_shared<SqliteCacheInfoRepository>(where);
        });
    // These three calls start within the 20 ms that slowPath sleeps, so they have to share one
    // lookup and one repository.
    auto opened = SharedFuture<void>::fromTask(fresh->open());
    auto first = SharedFuture<std::optional<CacheObject>>::fromTask(fresh->get("a"));
    auto second = SharedFuture<std::optional<CacheObject>>::fromTask(fresh->get("b"));
    runTask(opened.wait());
    EXPECT_EQ(runTask(first.wait()), std::nullopt);
    EXPECT_EQ(runTask(second.wait()), std::nullopt);
    // Stored without an id, then compared through the returned object, which can carry the id
    // given by the index.
    const CacheObject stored =
        runTask(fresh->updateOrInsert(CacheObject{std::nullopt, "a", "f", 3, 9}));
    EXPECT_EQ(runTask(fresh->get("a")), stored);
    EXPECT_EQ(pathCalls, 1);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(ImageCacheTest, AFailedIndexLocationFailsEveryCallWithoutRetrying) {
    int pathCalls = 0;
    int made = 0;
    LazyPathCacheInfoRepository repository([&] { return failingPath(&pathCalls); },
                                           [&](const QString& where) {
                                               ++made;
                                               return std::make_shared<SqliteCacheInfoRepository>(
                                                   where);
                                           });
    auto first = SharedFuture<std::optional<CacheObject>>::fromTask(repository.get("a"));
    auto second = SharedFuture<std::optional<CacheObject>>::fromTask(repository.get("b"));
    EXPECT_NE(runTaskFailure(first.wait()), nullptr);
    EXPECT_NE(runTaskFailure(second.wait()), nullptr);
    // A call made after the failure fails as well, while pathCalls stays at 1: the failed lookup
    // is kept and not repeated.
    EXPECT_NE(runTaskFailure(repository.open()), nullptr);
    EXPECT_EQ(pathCalls, 1);
    EXPECT_EQ(made, 0);
}

TEST_F(ImageCacheTest, TheIndexEvictsByAgeAndByCapacityInOrderOfLastUse) {
    ScriptedClock clock;
    SqliteCacheInfoRepository index(temp.filePath(QStringLiteral("index.db")));
    runTask(index.open());
    const qint64 now = clock.now().microsSinceEpoch;
    const qint64 day = 86'400'000'000;
    // Creates k0 to k4, last used 0, 10, 20, 30 and 40 days ago. The day constant is in
    // microseconds, like the clock value.
    for (int i = 0; i < 5; ++i) {
        runTask(index.updateOrInsert(
            CacheObject{std::nullopt, QStringLiteral("k%1").arg(i), "f", 1, now - i * 10 * day}));
    }
    auto keys = [](const std::vector<CacheObject>& objects) {
        QStringList out;
        for (const auto& object : objects)
            out << object.key;
        return out;
    };
    // Only k4 is reported: k3 is exactly 30 days old, and the limit has to be exceeded.
    EXPECT_EQ(keys(runTask(index.getOldObjects(std::chrono::seconds(30 * 86'400)))),
              (QStringList{"k4"}));
    // Five rows with room for three leave the two least recently used, listed from newer to older.
    // k4 appears again because these queries report rows without removing them.
    EXPECT_EQ(keys(runTask(index.getObjectsOverCapacity(3))), (QStringList{"k3", "k4"}));
    const auto over = runTask(index.getObjectsOverCapacity(3));
    runTask(index.removeAll({*over[0].id, *over[1].id}));
    runTask(index.remove(*runTask(index.get("k0"))->id));
    // A capacity of 0 reports every row, so this shows what the two removals left.
    EXPECT_EQ(keys(runTask(index.getObjectsOverCapacity(0))), (QStringList{"k1", "k2"}));
}

} // namespace
} // namespace kestro::test
