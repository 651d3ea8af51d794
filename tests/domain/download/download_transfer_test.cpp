/*
 * Drives one DownloadService against servers that honour, ignore or misplace byte ranges, and
 * checks the bytes on disk, the requests sent and the reports made. A transfer writes to a partial
 * beside the target, which takes the target's name once it is whole, and a validator file beside
 * the partial tells a later run which version the bytes came from. Many tests play an interrupted
 * run by writing those leftovers themselves and then calling fetch(). The service's callbacks fill
 * the fixture's errors, completions and progress, so a test that fetches more than once clears
 * what it compares.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <mutex>

#include "domain/download/download_failure.h"
#include "domain/download/download_service.h"
#include "domain/download/download_storage.h"
#include "support/loopback_http_server.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Each byte depends on its position, and the i / 251 term keeps the pattern from simply repeating
// every 256 bytes, so shifted or doubled blocks show. The salt is added to every byte: files made
// with salts 1 and 7 have the same size and differ at every position.
std::string patternedBytes(std::size_t size, char salt = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251 + salt) & 0xff);
    return bytes;
}

// Comparing digests keeps a mismatch between large files from printing all their bytes.
QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A range-aware file route: honours "Range: bytes=N-" (206 with Content-Range), and If-Range
// against the current ETag (a mismatch answers the whole file with 200).
HttpReply fileAnswer(const RecordedRequest& request, const std::string& body,
                     const std::string& etag) {
    const std::string range = request.header("Range");
    const std::string ifRange = request.header("If-Range");
    // The range is worked out here, so the server's own handling of it is switched off.
    HttpReply reply = HttpReply::bytes(body).ignoringRange();
    reply.withHeader("ETag", etag);
    if (range.rfind("bytes=", 0) != 0 || (!ifRange.empty() && ifRange != etag))
        return reply;
    const std::size_t from = std::stoull(range.substr(6));
    // A start at or beyond the end has nothing to send, and substr() would throw for one beyond
    // it.
    if (from >= body.size())
        return HttpReply::empty(416);
    HttpReply part = HttpReply::bytes(body.substr(from)).ignoringRange();
    part.status = 206;
    part.withHeader("ETag", etag);
    // The last position is one less than the size: 5000 bytes asked from 1000 give "bytes
    // 1000-4999/5000".
    part.withHeader("Content-Range", "bytes " + std::to_string(from) + "-" +
                                         std::to_string(body.size() - 1) + "/" +
                                         std::to_string(body.size()));
    return part;
}

// One service, one loopback server, one target file; reports are recorded.
class DownloadTransferTest : public TempDirTest {
protected:
    LoopbackHttpServer server;
    ScriptedClock clock;
    // Built on clock and used by service, so these three members must stay in this order.
    ScriptedTimers timers{clock};
    DownloadService service{timers.starter()};
    QString target = temp.filePath("dl/film.mkv");
    QStringList errors;
    int completions = 0;
    std::vector<double> progress;

    // The callbacks hold a pointer to the fixture, which owns the service and so lives as long as
    // they do.
    DownloadTransferTest() {
        service.onError = [this](const QString&, const QString& message) { errors << message; };
        service.onComplete = [this](const QString&) { ++completions; };
        service.onProgress = [this](const QString&, qint64, qint64, double p) {
            progress.push_back(p);
        };
    }

    // Runs one download to its end and returns whether it succeeded. knownTotal stands for a size
    // remembered from earlier; without it the service has to learn the size from the server.
    bool fetch(const QString& path = "/file", std::optional<qint64> knownTotal = std::nullopt) {
        return runTask(service.downloadFile("id", target, DownloadTarget{server.url(path), {}, {}},
                                            knownTotal));
    }
    // A missing file reads as empty, so comparing with a body that has bytes also checks that the
    // file exists.
    QByteArray fileBytes() const {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray partialBytes() const {
        QFile file(DownloadStorage::getTempPath(target));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The name has to be the one getTempPath() gives for target, since both the service and
    // partialBytes() look there.
    void writePartial(const std::string& bytes) {
        temp.writeFile("dl/film.mkv.download", QByteArray::fromStdString(bytes));
    }
    // Leaves out the HEAD probes, so the count is the number of times the body was asked for.
    std::vector<RecordedRequest> gets() const {
        std::vector<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests()) {
            if (r.method == "GET")
                out.push_back(r);
        }
        return out;
    }
};

TEST_F(DownloadTransferTest, PausedAtFortyPercentResumesFromThePartialsLength) {
    const std::string body = patternedBytes(256 * 1024);
    std::atomic<bool> slow{true};
    server.route("GET", "/file", [&](const RecordedRequest& r) {
        HttpReply reply = fileAnswer(r, body, "\"v1\"");
        // In pieces of 4096 bytes with 5 ms between them, 256 KiB takes 64 pieces, about a third
        // of a second, which leaves time to pause part way.
        if (slow)
            reply.trickled(4096, 5ms);
        return reply;
    });
    SharedFuture<bool> first = startTask(
        service.downloadFile("id", target, DownloadTarget{server.url("/file"), {}, {}}));
    ASSERT_TRUE(processEventsUntil(
        [&] { return QFileInfo(DownloadStorage::getTempPath(target)).size() >= 0.4 * body.size(); },
        10s));
    service.pauseDownload("id");
    // A pause ends the running task with false, yet it is no failure: no error is reported.
    EXPECT_FALSE(runTask(first.wait()));
    // Measured after the task has ended, because the partial may still grow between the pause call
    // and that point.
    const qint64 kept = partialBytes().size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, qint64(body.size()));
    EXPECT_TRUE(errors.isEmpty());

    slow = false;
    EXPECT_TRUE(fetch());
    const auto requests = gets();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(kept) + "-");
    // The tag goes back exactly as it was received, quotes included; with it the server sends the
    // rest only if the file is still the same.
    EXPECT_EQ(requests[1].header("If-Range"), "\"v1\"");
    // Offsets into the partial fit only a body that is not compressed on the way.
    EXPECT_EQ(requests[1].header("Accept-Encoding"), "identity");
    EXPECT_EQ(sha256(fileBytes()), sha256(QByteArray::fromStdString(body)));
    // The validator serves only to resume, so it goes away with the partial.
    EXPECT_FALSE(QFile::exists(DownloadService::validatorPath(target)));
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

// The server answers a resume with the whole file and status 200. Appending that to the partial
// would give 6000 bytes beginning with the x's, so the partial has to be overwritten.
TEST_F(DownloadTransferTest, RangeIgnoredRewritesFromZeroWithoutDoubledBytes) {
    const std::string body = patternedBytes(5000);
    writePartial(std::string(1000, 'x'));
    server.route("GET", "/file", HttpReply::bytes(body).ignoringRange());
    EXPECT_TRUE(fetch());
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));
}

// A 206 answer must say that it begins where the partial ends, here at byte 1000. One that begins
// at 0, or gives no position, cannot be joined on and fails without touching the partial.
TEST_F(DownloadTransferTest, MisplacedOrUnplacedResumeFailsAndKeepsThePartial) {
    const std::string body = patternedBytes(5000);
    struct Case {
        const char* name;
        std::optional<std::string> contentRange;
    };
    for (const Case& c : {Case{"from zero", "bytes 0-4999/5000"}, Case{"no range", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // Set up again each round, so the second case does not depend on what the first one left.
        writePartial(body.substr(0, 1000));
        server.route("GET", "/file", [&](const RecordedRequest&) {
            HttpReply reply = HttpReply::bytes(body).ignoringRange();
            reply.status = 206;
            if (c.contentRange)
                reply.withHeader("Content-Range", *c.contentRange);
            return reply;
        });
        EXPECT_FALSE(fetch());
        EXPECT_EQ(errors, QStringList{userMessage(DownloadFailure::rangeMismatch)});
        EXPECT_EQ(partialBytes(), QByteArray::fromStdString(body.substr(0, 1000)));
    }
}

// With the probe refused, the size can come from the answer to the resume: "bytes 3000-7999/8000"
// gives 8000.
TEST_F(DownloadTransferTest, HeadRefusedTakesTheTotalFromTheFirstRange) {
    const std::string body = patternedBytes(8000);
    writePartial(body.substr(0, 3000));
    server.route("HEAD", "/file", HttpReply::empty(405));
    server.route("GET", "/file", [&](const RecordedRequest& r) { return fileAnswer(r, body, "\"e\""); });
    EXPECT_TRUE(fetch());
    EXPECT_EQ(gets().front().header("Range"), "bytes=3000-");
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));
}

TEST_F(DownloadTransferTest, WholePartialNeedsNoGetAndALongerOneIsRewritten) {
    const std::string body = patternedBytes(4000);
    server.route("GET", "/file", [&](const RecordedRequest& r) { return fileAnswer(r, body, "\"e\""); });
    // The partial already has the 4000 bytes the probe reports, so all that is left is to give it
    // its final name.
    writePartial(body);
    EXPECT_TRUE(fetch());
    EXPECT_TRUE(gets().empty());
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));

    // The finished file would otherwise stand in the way of a second download to the same place.
    QFile::remove(target);
    // A partial longer than the file cannot be its beginning, so nothing of it is kept.
    writePartial(body + "tail that does not belong");
    EXPECT_TRUE(fetch());
    EXPECT_EQ(gets().size(), 1u);
    EXPECT_EQ(gets().front().header("Range"), "bytes=0-");
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));
}

// The earlier run got as far as the final name but not as far as reporting it. A target of the
// known size counts as done without even a probe, and completion is still reported.
TEST_F(DownloadTransferTest, KilledAfterTheRenameCompletesWithoutARequest) {
    const std::string body = patternedBytes(4000);
    temp.writeFile("dl/film.mkv", QByteArray::fromStdString(body));
    server.route("GET", "/file", HttpReply::bytes(body));
    EXPECT_TRUE(fetch("/file", qint64(body.size())));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(completions, 1);
}

TEST_F(DownloadTransferTest, ShortBodyThenThreeEmptyAnswersIsIncomplete) {
    const std::string body = patternedBytes(6000);
    std::atomic<int> answers{0};
    server.route("GET", "/file", [&](const RecordedRequest& r) {
        const std::string range = r.header("Range");
        const std::size_t from = std::stoull(range.substr(6));
        // Only the first call gets bytes, 2500 of them; later calls get an empty body under a
        // header that still promises the rest.
        HttpReply reply = HttpReply::bytes(++answers == 1 ? body.substr(0, 2500) : std::string())
                              .ignoringRange();
        reply.status = 206;
        reply.withHeader("Content-Range", "bytes " + std::to_string(from) + "-5999/6000");
        return reply;
    });
    SharedFuture<bool> running = startTask(
        service.downloadFile("id", target, DownloadTarget{server.url("/file"), {}, {}}));
    // Each empty answer waits a scripted second before asking again.
    for (int wait = 0; wait < 2; ++wait) {
        ASSERT_TRUE(processEventsUntil([&] { return timers.pending() > 0; }, 10s));
        timers.advance(1s);
    }
    EXPECT_FALSE(runTask(running.wait()));
    // One short answer and three empty ones. There were only two waits, because the third empty
    // answer ends the transfer instead of starting another.
    EXPECT_EQ(answers.load(), 4);
    EXPECT_EQ(errors, QStringList{userMessage(DownloadFailure::incomplete)});
    // The bytes that did arrive stay on disk for a later resume.
    EXPECT_EQ(partialBytes().size(), 2500);
}

TEST_F(DownloadTransferTest, WithoutATotalTheBodyIsDoneAtOne) {
    // Chunked, with no length anywhere: the HEAD says nothing either way, or is refused.
    const std::string body = patternedBytes(3000);
    server.route("GET", "/stream", HttpReply::bytes(body).chunked(500));
    server.route("GET", "/refused", HttpReply::bytes(body).chunked(500));
    server.route("HEAD", "/refused", HttpReply::empty(405));
    for (const char* path : {"/stream", "/refused"}) {
        SCOPED_TRACE(path);
        // Both rounds share the fixture, so the file and the recorded reports of the first must
        // not count for the second.
        QFile::remove(target);
        progress.clear();
        errors.clear();
        completions = 0;
        EXPECT_TRUE(fetch(path));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));
        ASSERT_FALSE(progress.empty());
        // With no total there is nothing to measure against on the way, but the end of the body
        // still has to be reported as 1.
        EXPECT_EQ(progress.back(), 1.0);
        EXPECT_EQ(completions, 1);
    }
    EXPECT_EQ(gets().size(), 2u) << "one GET each: a 200 without a length ends the file";
}

TEST_F(DownloadTransferTest, CompressedBodyIsKeptAsSent) {
    const std::string gzipped = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00\x00";
    server.route("GET", "/file", [&](const RecordedRequest&) {
        // The header must not make the client unpack the body: the file holds the bytes as they
        // were sent, which is also what range offsets count.
        return HttpReply::bytes(gzipped).ignoringRange().withHeader("Content-Encoding", "gzip");
    });
    EXPECT_TRUE(fetch());
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(gzipped));
}

TEST_F(DownloadTransferTest, FileChangedOnTheServerStartsOverFromZero) {
    std::string body = patternedBytes(9000, 1);
    std::string etag = "\"first\"";
    std::mutex lock;
    server.route("GET", "/file", [&](const RecordedRequest& r) {
        // The body and its tag change together under this lock, so no answer can pair the old tag
        // with the new bytes.
        std::lock_guard guard(lock);
        return fileAnswer(r, body, etag);
    });
    // A first run that left 4000 bytes and the validator of that version.
    writePartial(body.substr(0, 4000));
    runTask(service.downloadFile("id", target, DownloadTarget{server.url("/file"), {}, {}}));
    // The result of that run is set aside, and the state of an interrupted download is laid out by
    // hand: no target, 4000 bytes and the tag they came with.
    QFile::remove(target);
    writePartial(body.substr(0, 4000));
    temp.writeFile("dl/film.mkv.download.validator", "\"first\"");
    {
        std::lock_guard guard(lock);
        body = patternedBytes(9000, 7);
        etag = "\"second\"";
    }
    server.clearRequests();
    // The old tag no longer matches, so the server sends all 9000 bytes with status 200, and they
    // must replace the partial rather than follow it.
    EXPECT_TRUE(fetch());
    EXPECT_EQ(gets().front().header("If-Range"), "\"first\"");
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));
}

TEST_F(DownloadTransferTest, RcloneAnswersAChangedFileWithTheWholeNewFile) {
    // A real WebDAV server, slowed so that the first run can be paused part way, with Basic
    // auth; the file changes on disk between the runs.
    const QString root = temp.makeDir("dav");
    const std::string first = patternedBytes(2 * 1024 * 1024, 3);
    // The same size as the first file, so the size cannot reveal the change and only the validator
    // can.
    const std::string second = patternedBytes(2 * 1024 * 1024, 7);
    temp.writeFile("dav/film.bin", QByteArray::fromStdString(first));
    RcloneWebDav dav;
    RcloneWebDav::Options options;
    // At about 1 MiB a second the 2 MiB file takes around two seconds, and the pause comes after
    // the first 256 KiB.
    options.bandwidthLimit = QStringLiteral("1M");
    ASSERT_TRUE(dav.start(root, temp.filePath("rclone.conf"), options)) << dav.error().toStdString();
    // No source adapter is involved here, so the login is put into the target by hand and its
    // header is also listed as secret.
    DownloadTarget where{QUrl(dav.serverUrl() + options.basePath + "/film.bin"), {}, {}};
    where.headers.set(QStringLiteral("Authorization"),
                      QStringLiteral("Basic ") + QByteArray("alice:s3cret").toBase64());
    where.secretHeaders = {QStringLiteral("Authorization")};

    SharedFuture<bool> running = startTask(service.downloadFile("id", target, where));
    ASSERT_TRUE(processEventsUntil(
        [&] { return QFileInfo(DownloadStorage::getTempPath(target)).size() >= 256 * 1024; }, 20s));
    service.pauseDownload("id");
    EXPECT_FALSE(runTask(running.wait()));
    ASSERT_TRUE(QFile::exists(DownloadService::validatorPath(target))) << "rclone's validator";
    // Without something left to fetch, the second run would not be a resume.
    ASSERT_LT(partialBytes().size(), qint64(first.size()));

    dav.stop();
    temp.writeFile("dav/film.bin", QByteArray::fromStdString(second));
    // Another modification time than the first file's, whatever the clock's grain.
    QFile changed(temp.filePath("dav/film.bin"));
    // setFileTime() needs an open file, and opening it for reading and writing leaves the contents
    // as they are.
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(120),
                                    QFileDevice::FileModificationTime));
    changed.close();
    // A second server without the limit serves the same folder. It has its own address, so the
    // target gets a new URL and keeps its headers.
    RcloneWebDav fast;
    ASSERT_TRUE(fast.start(root, temp.filePath("rclone2.conf"))) << fast.error().toStdString();
    where.url = QUrl(fast.serverUrl() + options.basePath + "/film.bin");
    EXPECT_TRUE(runTask(service.downloadFile("id", target, where), 60s));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(sha256(fileBytes()), sha256(QByteArray::fromStdString(second)))
        << "If-Range found the file changed: the whole new file, nothing of the old one";
}

// No validator lies beside the partial, so the size is the only sign of a change. The remembered
// 6500 bytes do not match the 7000 the server has, and the 2000 bytes on disk are given up.
TEST_F(DownloadTransferTest, WithoutAValidatorAChangedSizeStartsOver) {
    const std::string body = patternedBytes(7000, 3);
    writePartial(patternedBytes(2000, 9));
    server.route("GET", "/file", HttpReply::bytes(body));
    EXPECT_TRUE(fetch("/file", 6500));
    EXPECT_EQ(gets().front().header("Range"), "bytes=0-");
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(body));
}

TEST_F(DownloadTransferTest, RefusalsAndServerErrorsAreReportedWithoutSecrets) {
    EXPECT_FALSE(runTask(service.downloadFile(
        "id", target, DownloadTarget{QUrl::fromLocalFile(temp.writeFile("src.mkv", "x")), {}, {}})));
    EXPECT_EQ(errors, QStringList{"Unsupported protocol: file"});

    errors.clear();
    server.route("GET", "/stream", HttpReply::text("boom", 500));
    // The key travels in the query of the URL, so an error message that quotes the URL has to
    // leave it out.
    EXPECT_FALSE(fetch("/stream?Static=true&api_key=topsecret123"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().contains("topsecret123")) << errors.front().toStdString();
    // The text of the error reply must not end up as the downloaded file.
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace kestro::test
