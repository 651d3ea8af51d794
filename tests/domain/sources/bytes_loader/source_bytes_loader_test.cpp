/*
 * Tests how files of a source are loaded as bytes, as downloads or as local preview copies. The
 * loader gets an adapter from the manager and then takes one of three ways: an adapter that reads
 * bytes does the work itself, a file URL is read from disk, and an HTTP URL is fetched in ranges.
 * The fixture offers "dav" for the first and "web" for the last against a loopback server, and
 * single tests add "local". Size limits, cancellation and broken answers are checked for what they
 * leave behind: no short result, no partial file and no cached read.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <gtest/gtest.h>
#include <map>

#include "core/logging/file_log_service.h"
#include "domain/capabilities/byte_readable.h"
#include "domain/capabilities/streamable.h"
#include "domain/sources/source_bytes_loader.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"

using namespace kestro;
using namespace kestro::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A body whose every byte depends on its position, so a misplaced range shows.
std::string patternBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = char((i * 2654435761u) >> 13);
    return body;
}

QByteArray bytesOf(const std::string& body) {
    // The length is passed explicitly, because a body may contain zero bytes that would otherwise
    // end the copy.
    return QByteArray(body.data(), qsizetype(body.size()));
}

class FakeManager : public UnscriptedSourceManager {
public:
    std::map<QString, std::shared_ptr<SourceAdapter>> adapters;
    int adapterCalls = 0;

    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override {
        // Counts failed lookups too. A read answered from the cache does not come here, so an
        // unchanged count shows a cache hit.
        ++adapterCalls;
        const auto found = adapters.find(sourceId);
        if (found == adapters.end())
            throw KestroError(QStringLiteral("Source not found: ") + sourceId);
        // Copied first: a returned member would be moved out of the map.
        std::shared_ptr<SourceAdapter> adapter = found->second;
        co_return adapter;
    }
};

// An adapter that only hands out playback handles: a local folder, a media server.
class HandleAdapter : public SourceAdapter, public ReportlessStreamable {
public:
    // Must be set before a handle is asked for, since calling an empty std::function throws. The
    // fixture sets it for "web" only, as "dav" is read without a handle.
    std::function<QString(const QString& path)> urlOf;
    TextMap headers;
    std::vector<MediaItem> asked;
    // Runs as the adapter answers, before it hands out a handle or bytes.
    std::function<void()> whileAnswering;

    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override {
        // Recorded before the hook runs, so a request that is cancelled during the answer is still
        // listed.
        asked.push_back(item);
        if (whileAnswering)
            whileAnswering();
        PlaybackHandle handle;
        // Relies on the loader to fill in the item's path, which is optional in MediaItem.
        handle.url = urlOf(*item.path);
        handle.headers = headers;
        co_return handle;
    }
};

// An adapter that reads bytes itself, as the WebDAV adapter does.
class ByteAdapter : public HandleAdapter, public ByteReadable {
public:
    // Contents by path. Both readers use at(), so a path without an entry throws.
    std::map<QString, QByteArray> files;
    int reads = 0;
    int downloads = 0;
    // Progress reports the download makes before it writes the file; each (received, total).
    std::vector<std::pair<qint64, qint64>> progressSteps;
    // The token the loader passed to the last download, which need not be the one the caller gave
    // to the loader.
    std::optional<CancelToken> lastToken;
    // Runs as the download begins.
    std::function<void()> whileDownloading;

    // Takes no notice of the token, as an adapter may between its own steps.
    QCoro::Task<QByteArray> readBytes(QString path, std::optional<CancelToken>) override {
        ++reads;
        if (whileAnswering)
            whileAnswering();
        QByteArray bytes = files.at(path);
        co_return bytes;
    }
    QCoro::Task<> downloadToFile(QString path, QString localPath,
                                 std::optional<CancelToken> cancelToken,
                                 ByteProgress onProgress) override {
        ++downloads;
        lastToken = cancelToken;
        if (whileDownloading)
            whileDownloading();
        // The token is looked at after each report, so a progress callback that cancels it stops
        // the copy before the file is written. With no steps set the token is not looked at, and
        // the copy completes even when cancelled.
        for (const auto& [received, total] : progressSteps) {
            if (onProgress)
                onProgress(received, total);
            if (cancelToken && cancelToken->isCancelled()) {
                HttpRequest request;
                throw HttpException(HttpErrorKind::cancel, "cancelled", request);
            }
        }
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
        // leaves nothing at localPath.
        QSaveFile file(localPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(files.at(path)) < 0 || !file.commit())
            throw KestroError("cannot write " + localPath);
        co_return;
    }
};

class SourceBytesLoaderTest : public TempDirTest {
protected:
    // Maps "web" to the adapter that hands out loopback URLs and "dav" to the one that reads bytes
    // itself.
    SourceBytesLoaderTest() {
        const QString runtime = temp.makeDir("runtime");
        // The XDG rules ask for a runtime folder that only its owner can enter. The preview folder
        // is expected below the test's temporary folder, so the real one is not touched.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        env.set("XDG_RUNTIME_DIR", runtime);
        http->urlOf = [this](const QString& path) { return server.url(path).toString(); };
        manager.adapters["web"] = http;
        manager.adapters["dav"] = dav;
    }

    // Serves `body` at `path` from a server that honours Range.
    void serve(const std::string& path, std::string body) {
        server.route("GET", path, HttpReply::bytes(std::move(body)));
    }

    // The Range headers in the order the server received them, one per request.
    std::vector<std::string> rangesAsked(const std::string& path) const {
        std::vector<std::string> ranges;
        for (const RecordedRequest& request : server.requestsTo(path))
            ranges.push_back(request.header("Range"));
        return ranges;
    }

    // Runs the task and returns its failure as an E. Any other outcome is reported and ends the
    // test with an exception, because there is no E to return: another standard exception is
    // thrown on, and a success becomes a logic_error.
    template <typename E, typename T> E failureOf(QCoro::Task<T> task) {
        const std::exception_ptr error = runTaskFailure(std::move(task));
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E& expected) {
            return expected;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected failure: " << other.what();
            throw;
        }
        ADD_FAILURE() << "the task succeeded";
        throw std::logic_error("no failure");
    }

    EnvGuard env;
    LoopbackHttpServer server;
    FakeManager manager;
    std::shared_ptr<HandleAdapter> http = std::make_shared<HandleAdapter>();
    std::shared_ptr<ByteAdapter> dav = std::make_shared<ByteAdapter>();
    // Declared after the manager it is given, so the manager is built first and destroyed last.
    SourceBytesLoader loader{manager};
};

TEST_F(SourceBytesLoaderTest, ReadsInRangesFromARangeHonouringServer) {
    const std::string body = patternBody(20'000'000);
    serve("/big.bin", body);
    http->headers = TextMap{{"X-Token", "t1"}};

    const QByteArray bytes = runTask(loader.readBytes("web", "/big.bin"));
    EXPECT_TRUE(bytes == bytesOf(body));
    // The ranges are 8 MiB, or 8388608 bytes, each. The third asks up to 25165823 although the
    // file ends at 19999999, and the shorter answer completes the file.
    EXPECT_EQ(rangesAsked("/big.bin"),
              (std::vector<std::string>{"bytes=0-8388607", "bytes=8388608-16777215",
                                        "bytes=16777216-25165823"}));
    for (const RecordedRequest& request : server.requestsTo("/big.bin"))
        EXPECT_EQ(request.header("X-Token"), "t1");
    // The handle was asked for with an item standing for the path.
    ASSERT_EQ(http->asked.size(), 1u);
    // The loader knows only a source id and a path: the path becomes the item's id, its last part
    // the title, and the kind stays unknown.
    EXPECT_EQ(http->asked[0].sourceId, "web");
    EXPECT_EQ(http->asked[0].id, "/big.bin");
    EXPECT_EQ(http->asked[0].title, "big.bin");
    EXPECT_EQ(http->asked[0].kind, MediaKind::unknown);
}

TEST_F(SourceBytesLoaderTest, ReadsInOneRequestFromAServerThatIgnoresRange) {
    const std::string body = patternBody(20'000'000);
    server.route("GET", "/big.bin", HttpReply::bytes(body).ignoringRange());
    const QByteArray bytes = runTask(loader.readBytes("web", "/big.bin"));
    EXPECT_TRUE(bytes == bytesOf(body));
    // The first answer already holds the whole file, so no second range is asked for.
    EXPECT_EQ(server.requestsTo("/big.bin").size(), 1u);
}

TEST_F(SourceBytesLoaderTest, DownloadsInRangesWithProgress) {
    const std::string body = patternBody(20'000'000);
    serve("/big.bin", body);
    const QString target = temp.filePath("out/copy.bin");
    // The limit lies well above the 20000000 bytes, so it plays no part here.
    runTask(loader.downloadToFile("web", "/big.bin", target, std::nullopt, 50'000'000));
    EXPECT_TRUE(temp.readFile("out/copy.bin") == bytesOf(body));

    std::vector<std::pair<qint64, qint64>> steps;
    const PreviewFile preview = runTask(loader.resolveLocalFile(
        "web", "/big.bin", std::nullopt,
        [&](qint64 received, qint64 total) { steps.emplace_back(received, total); }));
    EXPECT_TRUE(preview.isTemporary);
    QFile copy(preview.path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll() == bytesOf(body));
    // One report per range: 8388608 bytes, twice that, and then the last 3222784 bytes to reach
    // 20000000. The total is known from the first answer on.
    EXPECT_EQ(steps,
              (std::vector<std::pair<qint64, qint64>>{
                  {8'388'608, 20'000'000}, {16'777'216, 20'000'000}, {20'000'000, 20'000'000}}));
}

// Answers that cannot make a faithful copy: each fails the read instead of a short result.
TEST_F(SourceBytesLoaderTest, PartialAnswersWithoutAUsableRangeFail) {
    const std::string body = patternBody(20'000'000);
    const std::string firstChunk = body.substr(0, 8'388'608);
    // The name labels a failed check; the handler answers each request for the file.
    struct Case {
        const char* name;
        LoopbackHttpServer::Handler handler;
    };
    const std::vector<Case> cases{
        {"206 without Content-Range",
         [&](const RecordedRequest&) {
             // The body has the length of the first range, but nothing says which part of the file
             // it is or how long the file is.
             HttpReply reply = HttpReply::bytes(firstChunk).ignoringRange();
             reply.status = 206;
             return reply;
         }},
        {"206 with an unknown total",
         [&](const RecordedRequest&) {
             // The position is right, but the "*" leaves the file's size open, so the loader could
             // not tell when it has everything.
             HttpReply reply = HttpReply::bytes(firstChunk).ignoringRange();
             reply.status = 206;
             return reply.withHeader("Content-Range", "bytes 0-8388607/*");
         }},
        {"206 from another offset",
         [&](const RecordedRequest& request) {
             HttpReply reply = HttpReply::bytes(firstChunk).ignoringRange();
             reply.status = 206;
             // The first range is answered correctly and only later ones are off: the request that
             // starts at 8388608 gets "bytes 100-8388707/20000000". The loader has to compare the
             // offset on each answer and not just on the first.
             const std::string first = request.header("Range") == "bytes=0-8388607" ? "0" : "100";
             return reply.withHeader("Content-Range",
                                     "bytes " + first + "-" +
                                         std::to_string(std::stoll(first) + 8388607) + "/20000000");
         }},
        {"the whole file in answer to a later range",
         [&](const RecordedRequest& request) {
             // The first range is honoured and the next is answered with the complete file.
             // Appended to the first 8388608 bytes it would make 28388608 bytes instead of
             // 20000000.
             if (request.header("Range") == "bytes=0-8388607")
                 return HttpReply::bytes(body);
             return HttpReply::bytes(body).ignoringRange();
         }},
    };
    for (const Case& c : cases) {
        // All cases use the same path, so the route of the case before is removed first.
        server.clearRoutes();
        server.route("GET", "/big.bin", c.handler);
        const auto error = failureOf<HttpException>(loader.readBytes("web", "/big.bin"));
        EXPECT_EQ(error.kind, HttpErrorKind::badResponse) << c.name << ": " << error.what();
        // Nothing short was cached either.
        EXPECT_NE(runTaskFailure(loader.readBytes("web", "/big.bin")), nullptr) << c.name;
    }
}

TEST_F(SourceBytesLoaderTest, ABodyCutShortFailsAndADownloadLeavesNoFile) {
    const std::string body = patternBody(20'000'000);
    server.route("GET", "/big.bin", [&](const RecordedRequest& request) {
        HttpReply reply = HttpReply::bytes(body);
        // The first 8 MiB arrive whole and only a later range breaks off, so the failure comes
        // when part of the file has already been received.
        if (request.header("Range") != "bytes=0-8388607")
            reply.cutAfterBytes(1000);
        return reply;
    });
    EXPECT_NE(runTaskFailure(loader.readBytes("web", "/big.bin")), nullptr);

    const QString folder = temp.makeDir("downloads");
    const QString target = folder + "/copy.bin";
    EXPECT_NE(
        runTaskFailure(loader.downloadToFile("web", "/big.bin", target, std::nullopt, 50'000'000)),
        nullptr);
    EXPECT_TRUE(QDir(folder).isEmpty()) << QDir(folder).entryList().join(", ").toStdString();

    // A file already there stays as it was.
    temp.writeFile("downloads/copy.bin", "old");
    EXPECT_NE(
        runTaskFailure(loader.downloadToFile("web", "/big.bin", target, std::nullopt, 50'000'000)),
        nullptr);
    EXPECT_EQ(temp.readFile("downloads/copy.bin"), "old");
    // Hidden names are listed as well, so a partial file left under a dotted name would be
    // counted.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SourceBytesLoaderTest, ACancelledDownloadLeavesNoFile) {
    // The body trickles out slowly, so that the cancellation below arrives while the transfer is
    // still running.
    server.route(
        "GET", "/slow.bin",
        HttpReply::bytes(patternBody(100'000)).trickled(1000, std::chrono::milliseconds(20)));
    const QString target = temp.filePath("slow.bin");
    CancelToken token;
    auto downloading = loader.downloadToFile("web", "/slow.bin", target, token, 50'000'000);
    // Waits until the server has seen the request; cancelled earlier, the test would not cover a
    // running transfer.
    processEventsUntil([&] { return server.requestCount() > 0; });
    token.cancel();
    const auto error = failureOf<HttpException>(std::move(downloading));
    EXPECT_EQ(error.kind, HttpErrorKind::cancel);
    EXPECT_FALSE(QFile::exists(target));
    // Looks for leftovers of any name beside the target, hidden ones included.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(SourceBytesLoaderTest, MaxBytesFailsOnTheFirstAnswer) {
    // At 2000000 bytes the file fits in a single range, so one answer is enough to learn its size
    // and refuse it.
    serve("/two.bin", patternBody(2'000'000));
    const auto error = failureOf<FileTooLargeException>(
        loader.readBytes("web", "/two.bin", std::nullopt, 1'000'000));
    EXPECT_EQ(error.size(), 2'000'000);
    EXPECT_EQ(error.maxBytes(), 1'000'000);
    EXPECT_STREQ(error.what(), "FileTooLargeException: 2000000 bytes exceeds limit 1000000");
    EXPECT_EQ(server.requestsTo("/two.bin").size(), 1u);

    // The oversized file was not cached: without a limit it is fetched again.
    EXPECT_EQ(runTask(loader.readBytes("web", "/two.bin")).size(), 2'000'000);
    // One request for the refused read and one for this one.
    EXPECT_EQ(server.requestsTo("/two.bin").size(), 2u);

    const auto download = failureOf<FileTooLargeException>(loader.downloadToFile(
        "web", "/two.bin", temp.filePath("two.bin"), std::nullopt, 1'000'000));
    EXPECT_EQ(download.size(), 2'000'000);
    EXPECT_FALSE(QFile::exists(temp.filePath("two.bin")));
}

TEST_F(SourceBytesLoaderTest, ASecondReadComesFromTheCache) {
    dav->files["/a.srt"] = "subtitle";
    EXPECT_EQ(runTask(loader.readBytes("dav", "/a.srt")), "subtitle");
    // A cached file is returned without a look at the limit: the 8 bytes of "subtitle" come back
    // although only 1 is allowed.
    EXPECT_EQ(runTask(loader.readBytes("dav", "/a.srt", std::nullopt, 1)), "subtitle");
    EXPECT_EQ(dav->reads, 1);
    // The cache is asked before the manager, so the second read does not even fetch an adapter.
    EXPECT_EQ(manager.adapterCalls, 1);

    // Another source with the same path is another file.
    serve("/a.srt", "other");
    EXPECT_EQ(runTask(loader.readBytes("web", "/a.srt")), "other");
    EXPECT_EQ(manager.adapterCalls, 2);
}

TEST_F(SourceBytesLoaderTest, TheCacheHoldsAtMost64MiB) {
    dav->files["/65"] = QByteArray(65 * MiB, 'a');
    dav->files["/40"] = QByteArray(40 * MiB, 'b');
    dav->files["/30"] = QByteArray(30 * MiB, 'c');

    EXPECT_EQ(runTask(loader.readBytes("dav", "/65")).size(), 65 * MiB);
    EXPECT_EQ(runTask(loader.readBytes("dav", "/65")).size(), 65 * MiB);
    // 65 MiB is more than the whole cache may hold, so the file is not kept and both reads reach
    // the adapter.
    EXPECT_EQ(dav->reads, 2);

    runTask(loader.readBytes("dav", "/40"));
    // 40 and 30 MiB make 70, which is over 64, so storing the second file pushes out the first.
    runTask(loader.readBytes("dav", "/30"));
    EXPECT_EQ(dav->reads, 4);
    runTask(loader.readBytes("dav", "/30"));
    EXPECT_EQ(dav->reads, 4);
    runTask(loader.readBytes("dav", "/40"));
    // The 30 MiB file was served from the cache, but the 40 MiB one had to be read again, which
    // makes the fifth read.
    EXPECT_EQ(dav->reads, 5);
}

TEST_F(SourceBytesLoaderTest, ByteReadableAdaptersServeBytesAndPreviewCopies) {
    dav->files["/docs/Manual.PDF"] = QByteArray(3 * MiB, 'p');
    // The adapter's readBytes() takes no limit, so the loader measures the result itself: 3 MiB
    // against the 1 MiB allowed.
    EXPECT_EQ(failureOf<FileTooLargeException>(
                  loader.readBytes("dav", "/docs/Manual.PDF", std::nullopt, MiB))
                  .size(),
              3 * MiB);

    // A preview copy in the private preview folder, named after the file, with the adapter's
    // progress passed on.
    dav->progressSteps = {{MiB, 3 * MiB}, {3 * MiB, 3 * MiB}};
    std::vector<std::pair<qint64, qint64>> seen;
    const PreviewFile preview = runTask(loader.resolveLocalFile(
        "dav", "/docs/Manual.PDF", std::nullopt,
        [&](qint64 received, qint64 total) { seen.emplace_back(received, total); }));
    EXPECT_EQ(seen, dav->progressSteps);
    EXPECT_TRUE(preview.isTemporary);
    // The name is the MD5 of the source id, "::" and the path, so equal file names from different
    // folders or sources do not collide. The extension is added with its case kept.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash("dav::/docs/Manual.PDF", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(preview.path, QDir(SourceBytesLoader::previewDirectory()).filePath(digest + ".PDF"));
    EXPECT_TRUE(preview.path.startsWith(temp.path()));
    EXPECT_EQ(QFileInfo(preview.path).size(), 3 * MiB);
    // Qt keeps the rights of the group and of others in the two lowest hex digits, so the mask
    // 0x0077 proves that neither has any.
    EXPECT_EQ(QFile::permissions(SourceBytesLoader::previewDirectory()).toInt() & 0x0077, 0);

    // Above 400 MiB the adapter's copy is stopped and nothing stays in the folder.
    dav->files["/docs/Huge.pdf"] = "x";
    // The file itself is one byte long; the loader goes by the total that the adapter reports,
    // here one byte over the limit.
    dav->progressSteps = {{MiB, SourceBytesLoader::kPreviewLimit + 1}};
    EXPECT_EQ(failureOf<FileTooLargeException>(loader.resolveLocalFile("dav", "/docs/Huge.pdf"))
                  .size(),
              SourceBytesLoader::kPreviewLimit + 1);
    EXPECT_EQ(dav->lastToken->reason(), "too large");
    // Only the copy made above is left, so the stopped one was not kept.
    EXPECT_EQ(QDir(SourceBytesLoader::previewDirectory()).entryList(QDir::Files),
              QStringList{QFileInfo(preview.path).fileName()});
}

TEST_F(SourceBytesLoaderTest, AByteReadableDownloadOverTheLimitIsStopped) {
    dav->files["/big.mkv"] = "x";
    // The first report already names a total of 5000 against a limit of 1000, so the copy is
    // stopped after 100 bytes.
    dav->progressSteps = {{100, 5000}};
    CancelToken callerToken;
    const auto error = failureOf<FileTooLargeException>(
        loader.downloadToFile("dav", "/big.mkv", temp.filePath("big.mkv"), callerToken, 1000));
    EXPECT_EQ(error.size(), 5000);
    EXPECT_EQ(error.maxBytes(), 1000);
    ASSERT_TRUE(dav->lastToken);
    EXPECT_EQ(dav->lastToken->reason(), "too large");
    // The loader stops the adapter through a token of its own. Were it to cancel the caller's,
    // other work sharing that token would stop too.
    EXPECT_FALSE(callerToken.isCancelled());

    // Within the limit it is the adapter's copy.
    dav->progressSteps = {{1, 1}};
    runTask(
        loader.downloadToFile("dav", "/big.mkv", temp.filePath("small.mkv"), callerToken, 1000));
    EXPECT_EQ(temp.readFile("small.mkv"), "x");

    // The caller's cancellation reaches the adapter and passes back unchanged.
    dav->whileDownloading = [&] { callerToken.cancel("user"); };
    const auto cancelled = failureOf<HttpException>(
        loader.downloadToFile("dav", "/big.mkv", temp.filePath("gone.mkv"), callerToken, 1000));
    EXPECT_EQ(cancelled.kind, HttpErrorKind::cancel);
    // The adapter's token has its own reason, "cancelled", and not the "user" that the caller
    // gave.
    EXPECT_EQ(dav->lastToken->reason(), "cancelled");
    EXPECT_FALSE(QFile::exists(temp.filePath("gone.mkv")));
}

TEST_F(SourceBytesLoaderTest, ALocalSourceServesItsOwnFile) {
    const QString own = temp.writeFile("library/clip.mkv", "local bytes");
    const std::shared_ptr<HandleAdapter> local = std::make_shared<HandleAdapter>();
    local->urlOf = [&](const QString&) { return QUrl::fromLocalFile(own).toString(); };
    manager.adapters["local"] = local;

    // The source's own path is returned without a copy, and the false marks it as not temporary,
    // so that nobody cleans it up as a preview.
    EXPECT_EQ(runTask(loader.resolveLocalFile("local", "/clip.mkv")), (PreviewFile{own, false}));
    EXPECT_EQ(runTask(loader.readBytes("local", "/clip.mkv")), "local bytes");
    EXPECT_EQ(
        failureOf<FileTooLargeException>(
            loader.downloadToFile("local", "/clip.mkv", temp.filePath("c.mkv"), std::nullopt, 5))
            .size(),
        11);
    EXPECT_FALSE(QFile::exists(temp.filePath("c.mkv")));
    // The text is 11 bytes long, so a limit of 5 fails and a limit of exactly 11 passes: the limit
    // is inclusive.
    runTask(
        loader.downloadToFile("local", "/clip.mkv", temp.filePath("copy/c.mkv"), std::nullopt, 11));
    EXPECT_EQ(temp.readFile("copy/c.mkv"), "local bytes");
    EXPECT_TRUE(QFile::exists(own));
}

// Cancelled while the adapter answers, a load stops there and delivers nothing, even when the
// adapter finishes regardless: no bytes, no copy, no cached read.
TEST_F(SourceBytesLoaderTest, ALoadCancelledWhileTheAdapterAnswersDeliversNothing) {
    const QString own = temp.writeFile("library/clip.mkv", "local bytes");
    const std::shared_ptr<HandleAdapter> local = std::make_shared<HandleAdapter>();
    local->urlOf = [&](const QString&) { return QUrl::fromLocalFile(own).toString(); };
    manager.adapters["local"] = local;
    dav->files["/clip.mkv"] = "dav bytes";
    serve("/clip.mkv", "web bytes");
    const QString copy = temp.filePath("clip-copy.mkv");

    for (const char* source : {"local", "dav", "web"}) {
        SCOPED_TRACE(source);
        CancelToken token;
        // Captures the variable and not its value, so after each `token = CancelToken()` below it
        // cancels the new token.
        const auto cancel = [&] { token.cancel("source changed"); };
        local->whileAnswering = http->whileAnswering = dav->whileAnswering = cancel;
        // The byte adapter's download runs this hook and not whileAnswering, so both have to be
        // set.
        dav->whileDownloading = cancel;
        // The "dav" adapter ignores the token and returns its bytes, so the loader has to look at
        // the token again after the answer.
        const auto read =
            failureOf<HttpException>(loader.readBytes(source, "/clip.mkv", token, MiB));
        EXPECT_EQ(read.kind, HttpErrorKind::cancel);
        EXPECT_EQ(read.cancelReason, "source changed");

        // A cancelled token stays cancelled, so each call gets a new one; otherwise it would stop
        // before it reaches the adapter.
        token = CancelToken();
        EXPECT_EQ(failureOf<HttpException>(
                      loader.downloadToFile(source, "/clip.mkv", copy, token, MiB))
                      .kind,
                  HttpErrorKind::cancel);
        // With no progress steps set, the "dav" adapter finishes its copy and returns normally, so
        // the loader must notice the cancellation afterwards and leave no file.
        EXPECT_FALSE(QFile::exists(copy));

        token = CancelToken();
        EXPECT_EQ(failureOf<HttpException>(loader.resolveLocalFile(source, "/clip.mkv", token))
                      .kind,
                  HttpErrorKind::cancel);
        // The folder may not exist at all, if no load came far enough to create it.
        EXPECT_TRUE(!QFileInfo::exists(SourceBytesLoader::previewDirectory()) ||
                    QDir(SourceBytesLoader::previewDirectory()).isEmpty());
    }
    // The "web" adapter did hand out its URL each time, but the loader stopped before it sent a
    // request.
    EXPECT_EQ(server.requestCount(), 0u);

    // The cancelled reads left nothing in the cache: a later read asks the adapter again.
    dav->whileAnswering = nullptr;
    EXPECT_EQ(runTask(loader.readBytes("dav", "/clip.mkv")), "dav bytes");
    // One read from the cancelled load and one from now; the download and the preview copy do not
    // go through readBytes().
    EXPECT_EQ(dav->reads, 2);
    EXPECT_TRUE(QFile::exists(own));
}

TEST_F(SourceBytesLoaderTest, AnSmbUrlIsUnsupported) {
    // The scheme is given in capitals, while the messages below name it in lower case.
    http->urlOf = [](const QString& path) { return "SMB://nas/share" + path; };
    const auto read = failureOf<UnsupportedSourceException>(loader.readBytes("web", "/a.mkv"));
    EXPECT_EQ(read.message(), "Cannot preview a \"smb\" source on this platform");
    EXPECT_STREQ(read.what(),
                 "UnsupportedSourceException: Cannot preview a \"smb\" source on this platform");
    EXPECT_EQ(
        failureOf<UnsupportedSourceException>(loader.resolveLocalFile("web", "/a.mkv")).message(),
        "Cannot preview a \"smb\" source on this platform");
    // A download names its own action in the message, where reading and previewing share one text.
    EXPECT_EQ(failureOf<UnsupportedSourceException>(
                  loader.downloadToFile("web", "/a.mkv", temp.filePath("a.mkv"), std::nullopt, 10))
                  .message(),
              "Cannot download from a \"smb\" source on this platform");
}

TEST_F(SourceBytesLoaderTest, AFailureToGetTheAdapterPassesThrough) {
    // The manager throws for an unknown source id, and the loader passes the error on without
    // wrapping it.
    const auto error = failureOf<KestroError>(loader.readBytes("gone", "/a"));
    EXPECT_STREQ(error.what(), "Source not found: gone");
}

TEST_F(SourceBytesLoaderTest, ClearTempFilesRemovesThePreviewFolder) {
    // Taken as a baseline, because the log is shared and may already hold entries. Clearing when
    // there is no preview folder yet must not add one.
    const int queued = fileLog().queuedEntryCount();
    runTask(SourceBytesLoader::clearTempFiles());
    EXPECT_EQ(fileLog().queuedEntryCount(), queued);

    dav->files["/a.png"] = "png";
    const PreviewFile preview = runTask(loader.resolveLocalFile("dav", "/a.png"));
    ASSERT_TRUE(QFile::exists(preview.path));
    runTask(SourceBytesLoader::clearTempFiles());
    // The folder itself is removed, not only the files in it.
    EXPECT_FALSE(QFileInfo::exists(SourceBytesLoader::previewDirectory()));
    EXPECT_EQ(fileLog().queuedEntryCount(), queued);
}

} // namespace
