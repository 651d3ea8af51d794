/*
 * Runs the download queue end to end: a request becomes a row in a real database file, the manager
 * asks a source adapter for the URL, and the bytes come from a loopback or rclone server. A test
 * sets its routes, creates the manager, adds downloads and then pumps events until the manager's
 * snapshot or the server's request log shows the state it waits for. Stalled replies, held adapter
 * answers and scripted time stop a download at a chosen point, so the test can pause, delete or
 * restart it there. The snapshot shows what the manager publishes, while a DownloadDao on the same
 * database shows what was really written.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <set>

#include "data/database/app_database.h"
#include "data/database/daos/download_dao.h"
#include "domain/download/download_failure.h"
#include "domain/download/download_service.h"
#include "domain/download/download_storage.h"
#include "domain/download/stored_download_manager.h"
#include "data/models/media_source.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "support/http_files_adapter.h"
#include "support/loopback_http_server.h"
#include "support/rclone_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/provider_container.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// An adapter map whose answers wait until the test lets them go, so a start stays in flight.
class HeldSourceManager : public AdapterMapSourceManager {
public:
    // Read once on entry to getAdapter: setting it later does not stop a call already past the
    // check, and clearing it alone wakes nobody.
    bool holding = false;
    // Raised before any wait, so a start shows up here while its answer is still held.
    int asked = 0;
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override {
        ++asked;
        if (holding) {
            // The future is kept in the coroutine's own frame, so letGo() can replace release_
            // while this call is still waking up.
            const SharedFuture<void> released = release_.future();
            co_await released;
        }
        QCoro::Task<std::shared_ptr<SourceAdapter>> answering =
            AdapterMapSourceManager::getAdapter(sourceId);
        co_return co_await std::move(answering);
    }
    // The order matters. holding is cleared first, so a call made while the waiters wake goes
    // straight through. The promise is then completed and replaced, because a completed one would
    // let every later hold through at once.
    void letGo() {
        holding = false;
        release_.complete();
        release_ = {};
    }

private:
    // Shared by all calls held at the same time, so one completion frees them together.
    SharedFuture<void>::Promise release_;
};

// A stream whose handle a test states (a file URL, a live channel).
class StatedHandleAdapter : public SourceAdapter, public ReportlessStreamable {
public:
    // Set before the manager asks; each request answers a copy of what it holds at that moment.
    PlaybackHandle handle;
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem) override {
        PlaybackHandle copy = handle;
        co_return copy;
    }
};

// A real database file, a loopback file server as the source "src", and the manager over both.
class DownloadQueueTest : public TempDirTest {
protected:
    // Tests of rates and write intervals move this by hand, while waits for the network pump real
    // events.
    ScriptedClock clock;
    LoopbackHttpServer server;
    // Owned by the fixture as well as the manager, so a second manager can be started on the rows
    // the first one left.
    std::shared_ptr<AppDatabase> db{AppDatabase::openFile(temp.filePath("kestro.db"))};
    // Shared with the registry, so a test can still add adapters or hold answers after the manager
    // is running.
    std::shared_ptr<HeldSourceManager> sources = std::make_shared<HeldSourceManager>();
    ProviderContainer registry;
    // Null until a test creates it; add() and item() need it to be there.
    std::unique_ptr<StoredDownloadManager> manager;

    DownloadQueueTest() {
        // Tests that hold starts turn this off together with setting holding.
        sources->answersAtOnce = true;
        sources->adapters["src"] = std::make_shared<HttpFilesAdapter>(server);
        registry.provide(sourceManagerProvider, std::shared_ptr<SourceManager>(sources));
    }
    // The manager is disposed before the server stops, so its transfers end while the server is
    // still there. A test that never made a manager skips that step.
    ~DownloadQueueTest() override {
        if (manager)
            manager->dispose();
        server.stop();
    }
    // Returns once ready() has finished, so a test can add downloads at once. Calling it again
    // after dispose() and reset() plays a restart of the program on the same database.
    StoredDownloadManager& start() {
        manager = std::make_unique<StoredDownloadManager>(registry, db);
        manager->begin();
        runTask(manager->ready());
        return *manager;
    }
    // Queues one file and returns its stored record. The title is the last part of the path, so
    // "/film.mkv" gives "film.mkv". When no record comes back the test is marked failed but goes
    // on with an empty item.
    DownloadItem add(const QString& path, const QString& sourceId = "src") {
        DownloadRequest request;
        request.sourceId = sourceId;
        request.sourceType = "webdav";
        request.sourcePath = path;
        request.title = path.section('/', -1);
        const auto item = runTask(manager->addDownload(request));
        EXPECT_TRUE(item.has_value());
        return item.value_or(DownloadItem{});
    }
    // Searches the manager's snapshot and not the database, so a new row is found only once the
    // manager has published it.
    std::optional<DownloadItem> item(const QString& id) const {
        for (const DownloadItem& i : manager->snapshot().downloads) {
            if (i.id == id)
                return i;
        }
        return std::nullopt;
    }
    // An id that is not in the snapshot reads as failed; use item() to tell a missing record from
    // a failed one.
    DownloadStatus statusOf(const QString& id) const {
        const auto found = item(id);
        return found ? found->status : DownloadStatus::failed;
    }
    // Returns false when ten seconds pass without the status, so the result has to be checked.
    bool waitFor(DownloadStatus status, const QString& id) {
        return processEventsUntil([&] { return statusOf(id) == status; }, 10s);
    }
    // Being a set, it counts a HEAD and a GET for the same file as one path; its size is the
    // number of different files asked for.
    std::set<std::string> askedPaths() const {
        std::set<std::string> paths;
        for (const RecordedRequest& r : server.requests())
            paths.insert(r.path);
        return paths;
    }
    // A start probes the size with one HEAD, so a count of 2 for a path would mean it was started
    // twice.
    std::map<std::string, int> headsByPath() const {
        std::map<std::string, int> heads;
        for (const RecordedRequest& r : server.requests()) {
            if (r.method == "HEAD")
                ++heads[r.path];
        }
        return heads;
    }
};

// At most two transfers run at once. The stalled replies keep a and b in both places, so c can
// only move when one of them gives its place up.
TEST_F(DownloadQueueTest, TwoRunAndTheThirdStartsWhenOneEnds) {
    for (const char* path : {"/a", "/b", "/c"})
        server.route("GET", path, HttpReply::bytes(std::string(1000, 'x')).stalled());
    start();
    const DownloadItem a = add("/a");
    const DownloadItem b = add("/b");
    const DownloadItem c = add("/c");
    // The wait also covers c's appearance in the snapshot, since statusOf() answers failed for a
    // record not shown yet.
    ASSERT_TRUE(processEventsUntil(
        [&] { return askedPaths().size() == 2 && item(c.id).has_value(); }, 10s));
    EXPECT_EQ(askedPaths(), (std::set<std::string>{"/a", "/b"}));
    EXPECT_EQ(statusOf(c.id), DownloadStatus::pending);

    runTask(manager->pauseDownload(a.id));
    ASSERT_TRUE(processEventsUntil([&] { return askedPaths().contains("/c"); }, 10s));
    EXPECT_EQ(statusOf(a.id), DownloadStatus::paused);
    // The two are now b and c: the pause took a out of the count and c filled the gap.
    EXPECT_EQ(manager->snapshot().activeCount, 2);

    // A failure frees a place as well.
    server.route("GET", "/b", HttpReply::text("gone", 404));
    // Pausing and resuming makes b ask again, and its new request meets the 404 instead of the
    // stalled reply.
    runTask(manager->pauseDownload(b.id));
    runTask(manager->resumeDownload(b.id));
    // The reply to c has been held since it started, so it can finish only from here on.
    server.releaseStalls();
    EXPECT_TRUE(waitFor(DownloadStatus::completed, c.id));
}

// A download paused while its answer is held resumes in the same run and completes.
TEST_F(DownloadQueueTest, APausedDownloadResumesInTheSameRun) {
    server.route("GET", "/a", HttpReply::bytes(std::string(1000, 'x')).stalled());
    start();
    const DownloadItem a = add("/a");
    ASSERT_TRUE(processEventsUntil([&] { return askedPaths().contains("/a"); }, 10s));
    runTask(manager->pauseDownload(a.id));
    server.releaseStalls(); // the held answer meets the pause and ends the transfer
    // Resuming waits until nothing is active, so the second transfer starts from an idle queue.
    ASSERT_TRUE(processEventsUntil([&] { return manager->snapshot().activeCount == 0; }, 10s));
    EXPECT_EQ(statusOf(a.id), DownloadStatus::paused);
    // The same bytes without the stall, so the resumed transfer can run to its end.
    server.route("GET", "/a", HttpReply::bytes(std::string(1000, 'x')));
    runTask(manager->resumeDownload(a.id));
    EXPECT_TRUE(waitFor(DownloadStatus::completed, a.id));
}

// A start that still waits for its URL already takes one of the two places. With both answers
// held, c must not be asked for, and changes in the table must not start a or b again.
TEST_F(DownloadQueueTest, StartsInFlightCountAndAreNeverStartedTwice) {
    for (const char* path : {"/a", "/b", "/c"})
        server.route("GET", path, HttpReply::bytes(std::string(1000, 'x')).stalled());
    start();
    sources->answersAtOnce = false;
    sources->holding = true;
    const DownloadItem a = add("/a");
    const DownloadItem b = add("/b");
    add("/c");
    ASSERT_TRUE(processEventsUntil([&] { return sources->asked == 2; }, 10s));
    // A burst of table changes while both starts wait for their URL.
    DownloadDao dao(*db);
    // The values written are the ones already there; what counts is that each write touches the
    // table the queue watches.
    for (int i = 0; i < 20; ++i)
        runTask(dao.updateProgress(a.id, 0, 0.0));
    // The condition is never true, so this runs the event loop for the full 200 ms and gives an
    // unwanted third start time to show itself.
    processEventsUntil([] { return false; }, 200ms);
    EXPECT_EQ(sources->asked, 2);
    sources->letGo();
    ASSERT_TRUE(processEventsUntil([&] { return headsByPath().size() == 2; }, 10s));
    processEventsUntil([] { return false; }, 200ms);
    // One probe each for a and b, and none for c, which still waits for a place.
    EXPECT_EQ(headsByPath(), (std::map<std::string, int>{{"/a", 1}, {"/b", 1}}));
    EXPECT_EQ(statusOf(b.id), DownloadStatus::downloading);
}

// Both starts are caught while waiting for their adapter. The pause and the delete come first, and
// the adapter answers that arrive afterwards must not bring either download back to life.
TEST_F(DownloadQueueTest, PauseOrDeleteDuringAStartHolds) {
    // These replies are not stalled, so a start that wrongly went on would reach the server within
    // the wait below.
    server.route("GET", "/a", HttpReply::bytes(std::string(1000, 'x')));
    server.route("GET", "/b", HttpReply::bytes(std::string(1000, 'y')));
    start();
    sources->answersAtOnce = false;
    sources->holding = true;
    const DownloadItem a = add("/a");
    const DownloadItem b = add("/b");
    ASSERT_TRUE(processEventsUntil([&] { return sources->asked == 2; }, 10s));
    runTask(manager->pauseDownload(a.id));
    runTask(manager->deleteDownload(b.id));
    sources->letGo();
    processEventsUntil([] { return false; }, 300ms);
    // Counts requests of every method, so not even the size probe may go out.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(statusOf(a.id), DownloadStatus::paused);
    EXPECT_FALSE(item(b.id).has_value());
    // A deleted download leaves neither the finished file nor its partial behind.
    EXPECT_FALSE(QFile::exists(b.localPath));
    EXPECT_FALSE(QFile::exists(DownloadStorage::getTempPath(b.localPath)));
}

TEST_F(DownloadQueueTest, BatchPauseShowsPausedUntilItsWritesEnd) {
    for (const char* path : {"/a", "/b"})
        server.route("GET", path, HttpReply::bytes(std::string(1000, 'x')).stalled());
    start();
    const DownloadItem a = add("/a");
    const DownloadItem b = add("/b");
    ASSERT_TRUE(processEventsUntil([&] { return manager->snapshot().activeCount == 2; }, 10s));
    // Started but not awaited, so the next three checks see the snapshot before the writes are
    // done.
    SharedFuture<int> pausing = startTask(manager->pauseDownloads({a.id, b.id, "missing"}));
    // The unknown id is dropped without an error: it is neither pending here nor counted in the
    // result, so three ids give 2.
    EXPECT_EQ(manager->snapshot().pendingOperationIds, (std::set<QString>{a.id, b.id}));
    EXPECT_EQ(statusOf(a.id), DownloadStatus::paused);
    EXPECT_EQ(statusOf(b.id), DownloadStatus::paused);
    EXPECT_EQ(runTask(pausing.wait()), 2);
    EXPECT_TRUE(manager->snapshot().pendingOperationIds.empty());
    // Only downloads that really change are counted, and both are paused already.
    EXPECT_EQ(runTask(manager->pauseDownloads({a.id, b.id})), 0);
    EXPECT_EQ(runTask(manager->resumeDownloads({a.id})), 1);
}

// A report reaches the database only when two seconds have passed since the last write and
// progress has moved by a hundredth. The reports are made by hand with these times: 0.005 at 0 s,
// 0.1 at 1 s, 0.5 at 2 s, 0.505 at 4 s and 0.509 at 7 s. Only 0.1 and 0.505 are stored.
TEST_F(DownloadQueueTest, ProgressIsWrittenAtMostEveryTwoSecondsAndHundredth) {
    server.route("GET", "/a", HttpReply::bytes(std::string(1000, 'x')).stalled());
    start();
    const DownloadItem a = add("/a");
    DownloadDao dao(*db);
    // Reads the row itself, because the snapshot may be ahead of what has been written.
    const auto stored = [&] { return runTask(dao.getDownloadBySourcePath("src", "/a"))->progress; };
    manager->onDownloadProgress(a.id, 5, 1000, 0.005);
    EXPECT_DOUBLE_EQ(stored(), 0.0); // below a hundredth
    clock.advance(1s);
    manager->onDownloadProgress(a.id, 100, 1000, 0.1);
    processEventsUntil([&] { return stored() > 0; }, 500ms);
    EXPECT_DOUBLE_EQ(stored(), 0.1);
    // The first report counts for the speed although it was not stored: (100 - 5) bytes in one
    // second.
    EXPECT_DOUBLE_EQ(manager->snapshot().speedMap.at(a.id), 95.0);
    clock.advance(1s);
    manager->onDownloadProgress(a.id, 500, 1000, 0.5);
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_DOUBLE_EQ(stored(), 0.1); // within two seconds of the last write
    // Now three seconds after the write of 0.1, with progress moved by 0.405, so both conditions
    // hold.
    clock.advance(2s);
    manager->onDownloadProgress(a.id, 505, 1000, 0.505);
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_DOUBLE_EQ(stored(), 0.505);
    // Time alone is not enough: 0.509 is only 0.004 above the stored value.
    clock.advance(3s);
    manager->onDownloadProgress(a.id, 509, 1000, 0.509);
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_DOUBLE_EQ(stored(), 0.505); // moved less than a hundredth
    EXPECT_EQ(runTask(dao.getDownloadBySourcePath("src", "/a"))->fileSize, 1000);
}

// An operation on a single unknown id throws out of its task, unlike the batch pause, which passes
// over such ids.
TEST_F(DownloadQueueTest, UnknownIdsFailWithoutAChange) {
    start();
    try {
        runTask(manager->cancelDownload("missing"));
        ADD_FAILURE() << "no error";
    } catch (const KestroError& error) {
        EXPECT_EQ(error.message(), "Download not found");
    }
}

// Source and path identify a download, so a second request gets the existing record. The later
// half restarts the manager in the middle of a transfer.
TEST_F(DownloadQueueTest, AddingTwiceAnswersTheFirstRecordAndRestartRequeues) {
    server.route("GET", "/a", HttpReply::bytes(std::string(4000, 'q')).stalled());
    start();
    const DownloadItem first = add("/a");
    const DownloadItem again = add("/a");
    EXPECT_EQ(again.id, first.id);
    ASSERT_TRUE(waitFor(DownloadStatus::downloading, first.id));
    // Another process takes over: the row is requeued and resumes from its partial's length.
    manager->dispose();
    manager.reset();
    server.releaseStalls();
    server.clearRoutes();
    // Forgets the first run, so the request looked at below belongs to the second.
    server.clearRequests();
    server.route("GET", "/a", [](const RecordedRequest& r) {
        // "bytes=" is six characters long, so a header no longer than that names no start and gets
        // the whole file.
        if (r.header("Range").size() <= 6)
            return HttpReply::bytes(std::string(4000, 'q')).ignoringRange();
        // For "bytes=1500-" the number is read up to the dash: 1500, which leaves 2500 bytes to
        // send as "bytes 1500-3999/4000".
        const std::size_t from = std::stoull(r.header("Range").substr(6));
        HttpReply part = HttpReply::bytes(std::string(4000 - from, 'q')).ignoringRange();
        part.status = 206;
        part.withHeader("Content-Range", "bytes " + std::to_string(from) + "-3999/4000");
        return part;
    });
    // writeFile() takes a path inside the temporary folder, so the folder's own path and the slash
    // after it are cut off.
    temp.writeFile(DownloadStorage::getTempPath(first.localPath).mid(temp.path().size() + 1),
                   QByteArray(1500, 'q'));
    // Nothing is resumed by hand here; the new manager has to take up the row it finds.
    start();
    EXPECT_TRUE(waitFor(DownloadStatus::completed, first.id));
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=1500-");
    QFile file(first.localPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4000, 'q'));
}

TEST_F(DownloadQueueTest, FileUrlsAndLiveChannelsAreRefused) {
    auto local = std::make_shared<StatedHandleAdapter>();
    // The file exists, so the refusal comes from the scheme of its URL and not from a missing
    // file.
    local->handle.url = QUrl::fromLocalFile(temp.writeFile("media/film.mkv", "x")).toString();
    auto live = std::make_shared<StatedHandleAdapter>();
    live->handle.url = server.url("/live").toString();
    // The channel's URL is one the server could answer, which leaves this flag as the reason for
    // the refusal.
    live->handle.isLive = true;
    sources->adapters["local"] = local;
    sources->adapters["iptv"] = live;
    start();
    const DownloadItem file = add("/film.mkv", "local");
    const DownloadItem channel = add("/news", "iptv");
    ASSERT_TRUE(waitFor(DownloadStatus::failed, file.id));
    ASSERT_TRUE(waitFor(DownloadStatus::failed, channel.id));
    EXPECT_EQ(item(file.id)->error, "Unsupported protocol: file");
    EXPECT_EQ(item(channel.id)->error, userMessage(DownloadFailure::noDownloadUrl));
    EXPECT_EQ(server.requestCount(), 0u);
}

// The kind of the last failure decides how a retry begins: an incomplete transfer goes on from its
// partial, while a misplaced range makes the next retry begin at byte 0 although the partial is
// still there.
TEST_F(DownloadQueueTest, RetryResumesAfterAnEndedConnectionAndStartsOverAfterAMisplacedRange) {
    const std::string body(6000, 'b');
    std::atomic<int> phase{1};
    std::atomic<int> shortAnswers{0};
    server.route("GET", "/a", [&](const RecordedRequest& r) {
        const std::string range = r.header("Range");
        // A request without a usable Range counts as one from byte 0; "bytes=2500-" gives 2500.
        const std::size_t from = range.rfind("bytes=", 0) == 0 ? std::stoull(range.substr(6)) : 0;
        // 1: 2500 bytes, then nothing; 2: bytes from 0 whatever was asked; 3: as asked.
        const std::size_t start = phase == 2 ? 0 : from;
        std::string part = body.substr(start);
        // The size probe comes to this route too and counts for nothing.
        if (phase == 1 && r.method == "GET")
            part = shortAnswers++ == 0 ? body.substr(0, 2500) : std::string();
        HttpReply reply = HttpReply::bytes(part).ignoringRange();
        reply.status = 206;
        // The header promises everything up to byte 5999 even when the part is shorter, which is
        // how phase 1 looks like a connection that ended early.
        reply.withHeader("Content-Range",
                         "bytes " + std::to_string(start) + "-5999/6000");
        return reply;
    });
    // start() is not used here, because this manager needs scripted timers for its waits between
    // empty answers.
    ScriptedTimers timers{clock};
    manager = std::make_unique<StoredDownloadManager>(registry, db, timers.starter());
    manager->begin();
    runTask(manager->ready());
    const DownloadItem a = add("/a");
    // Each check also moves a waiting timer on by one scripted second, so the pauses between
    // attempts cost no real time.
    const auto waitThroughEmptyAnswers = [&](DownloadStatus status) {
        return processEventsUntil(
            [&] {
                if (timers.pending() > 0)
                    timers.advance(1s);
                const auto found = item(a.id);
                return found && found->status == status;
            },
            10s);
    };
    // The range of the newest GET; probes are passed over because they may come after it in the
    // log.
    const auto lastRange = [&] {
        std::string range;
        for (const RecordedRequest& r : server.requests()) {
            if (r.method == "GET")
                range = r.header("Range");
        }
        return range;
    };

    ASSERT_TRUE(waitThroughEmptyAnswers(DownloadStatus::failed));
    EXPECT_EQ(item(a.id)->error, userMessage(DownloadFailure::incomplete));
    const QString partial = DownloadStorage::getTempPath(item(a.id)->localPath);
    ASSERT_EQ(QFileInfo(partial).size(), 2500);

    // The ended connection's text promises a resume: the partial stays, the GET asks on.
    phase = 2;
    runTask(manager->retryDownload(a.id));
    // The record still says failed from phase 1. Without waiting for that to change, the next wait
    // would end at once on the old failure.
    ASSERT_TRUE(processEventsUntil([&] { return statusOf(a.id) != DownloadStatus::failed; }));
    ASSERT_TRUE(waitThroughEmptyAnswers(DownloadStatus::failed));
    EXPECT_EQ(lastRange(), "bytes=2500-");
    EXPECT_EQ(item(a.id)->error, userMessage(DownloadFailure::rangeMismatch));
    EXPECT_EQ(QFileInfo(partial).size(), 2500) << "a misplaced range keeps the partial";

    // Any other failure starts again from byte 0.
    phase = 3;
    runTask(manager->retryDownload(a.id));
    // No such step is needed here, since completed cannot be left over from the earlier phases.
    ASSERT_TRUE(waitThroughEmptyAnswers(DownloadStatus::completed));
    EXPECT_EQ(lastRange(), "bytes=0-");
    QFile file(item(a.id)->localPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray::fromStdString(body));
}

// The request names only a source and a path, so both the URL and the login have to come from the
// real WebDAV adapter.
TEST_F(DownloadQueueTest, AWebDavDownloadCarriesItsLoginToTheServer) {
    const QString root = temp.makeDir("dav/Films");
    const QByteArray body(300 * 1024, 'w');
    temp.writeFile("dav/Films/Night.mkv", body);
    RcloneWebDav dav;
    // The server has to run before the next line, which builds the source from it.
    ASSERT_TRUE(dav.start(temp.filePath("dav"), temp.filePath("rclone.conf"))) << dav.error().toStdString();
    const MediaSource source = rcloneWebDavSource(dav);
    // Stored under the same id that the request carries, which is how the manager finds the
    // adapter.
    sources->adapters[source.id] = std::make_shared<WebDavAdapter>(source);
    start();
    DownloadRequest request;
    request.sourceId = source.id;
    request.sourceType = "webdav";
    request.sourcePath = "/Films/Night.mkv";
    request.title = "Night.mkv";
    const std::optional<DownloadItem> added = runTask(manager->addDownload(request));
    ASSERT_TRUE(added);
    // Stops at either end state, so a failed download shows its error at once instead of using up
    // the twenty seconds.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const auto found = item(added->id);
            return found && (found->status == DownloadStatus::completed ||
                             found->status == DownloadStatus::failed);
        },
        20s));
    EXPECT_EQ(statusOf(added->id), DownloadStatus::completed) << item(added->id)->error.value_or("").toStdString();
    QFile file(item(added->id)->localPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
}

} // namespace
} // namespace kestro::test
