/*
 * Runs the WebDAV client, adapter and browse notifier against a real rclone server on the local
 * machine. One temp tree and one server are set up for the whole suite, and the tests only read
 * from them, so they do not depend on each other's order. Requests go out through a client built
 * from a shared config, and the results are compared with the bytes and names written during
 * setup. Downloads go to a separate temp directory per test, so leftovers can be detected.
 */
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "domain/sources/browse_notifier.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "domain/sources/webdav/webdav_client.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Setup numbers the files 0 to 699. The big listing test looks up number 699 by its literal name
// and expects 3 bytes there, so changing this count means changing that test too.
constexpr int kBigFolderFiles = 700;
// 48 MiB, or 50,331,648 bytes. The cancellation test needs a file large enough that a progress
// report arrives well before the transfer ends.
constexpr qint64 kLargeFileBytes = 48ll * 1024 * 1024;
// A body of this many characters is read in several slices.
constexpr qsizetype kLargeRcloneBody = 262'144;

// `rclone serve webdav` over a temp tree, with basic auth and the base path /dav. Stopped
// with the suite.
class WebDavRcloneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = std::make_unique<TempDir>();
        tree->writeFile("root/A&B/x 1.mkv", "first");
        tree->writeFile("root/電影.mp4", "hello\n");
        tree->writeFile("root/.hidden.mkv", "h");
        // Each file holds its own index as text, so its size is the number of digits: file 7 has 1
        // byte, file 699 has 3.
        for (int i = 0; i < kBigFolderFiles; ++i)
            tree->writeFile(QStringLiteral("root/big/a rather long file name number %1.mkv").arg(i),
                            QByteArray::number(i));
        QByteArray large(kLargeFileBytes, '\0');
        // The pattern repeats every 251 bytes (index 0 gives 0, 1 gives 7, 36 gives 252 % 251 =
        // 1). As 251 is prime, power-of-two chunks never line up with it, so a block that is
        // dropped, repeated or swapped changes the content.
        for (qint64 i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>(i * 7 % 251);
        tree->writeFile("root/large.mkv", large);

        rclone = std::make_unique<RcloneWebDav>();
        // The tree is complete before the server starts. A failed start returns from setup here,
        // leaving port at 0.
        ASSERT_TRUE(rclone->start(tree->filePath("root"), tree->filePath("rclone.conf")))
            << rclone->error().toStdString();
        port = rclone->port();
    }
    static void TearDownTestSuite() {
        // The server goes first because it serves files from the tree and was started with a
        // config path inside it.
        rclone.reset();
        tree.reset();
    }

    // The default password is the one the server accepts; passing another produces a refused
    // login. The port is read at call time, so this is only useful after suite setup.
    static WebdavConfig config(QString password = QStringLiteral("s3cret")) {
        WebdavConfig c;
        c.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        c.basePath = QStringLiteral("/dav");
        c.username = QStringLiteral("alice");
        c.password = std::move(password);
        c.authType = WebDavAuthType::basic;
        return c;
    }

    // Returns the first entry with exactly this name, or nullptr. The pointer refers into the
    // given vector, so callers keep the listing in a local variable for as long as they use the
    // result.
    static const WebDavEntry* named(const std::vector<WebDavEntry>& entries, const QString& name) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const WebDavEntry& e) { return e.name == name; });
        return found == entries.end() ? nullptr : &*found;
    }

    static inline std::unique_ptr<TempDir> tree;
    static inline std::unique_ptr<RcloneWebDav> rclone;
    static inline int port = 0;
};

TEST_F(WebDavRcloneTest, ListsFoldersUnderTheBasePathWithEntitiesAndCjkNames) {
    WebDavClient client(config());
    const std::vector<WebDavEntry> top = runTask(client.propfind("/")).entries;
    // The five are A&B, big, 電影.mp4, .hidden.mkv and large.mkv.
    EXPECT_EQ(top.size(), 5u); // the folder's own entry is dropped
    const WebDavEntry* folder = named(top, "A&B");
    ASSERT_NE(folder, nullptr);
    // Paths passed to the client are relative to the base path, but an href comes back with /dav
    // in front, in decoded form, and with a trailing slash for a folder.
    EXPECT_EQ(folder->href, "/dav/A&B/");
    EXPECT_TRUE(folder->isCollection);
    const WebDavEntry* film = named(top, "電影.mp4");
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->href, "/dav/電影.mp4");
    EXPECT_FALSE(film->isCollection);
    EXPECT_EQ(film->contentLength, 6);
    EXPECT_TRUE(film->lastModified.has_value());
    EXPECT_NE(named(top, ".hidden.mkv"), nullptr);

    const std::vector<WebDavEntry> inside = runTask(client.propfind("/A&B/")).entries;
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].href, "/dav/A&B/x 1.mkv");
    EXPECT_EQ(inside[0].contentLength, 5);
}

TEST_F(WebDavRcloneTest, TestsTheConnectionAndReportsRefusedLogins) {
    WebDavClient client(config());
    EXPECT_EQ(runTask(client.testConnection()).status, 207);

    WebDavClient wrong(config("nope"));
    // Both calls must fail with the same exception type and status, but each words its message
    // differently. The URL in both is the base path without a trailing slash.
    for (bool listing : {true, false}) {
        SCOPED_TRACE(listing);
        const std::exception_ptr error =
            listing ? runTaskFailure(wrong.propfind("/")) : runTaskFailure(wrong.testConnection());
        try {
            std::rethrow_exception(error);
        } catch (const WebDavException& e) {
            EXPECT_EQ(e.status, 401);
            const QString url = QStringLiteral("http://127.0.0.1:%1/dav").arg(port);
            EXPECT_EQ(e.errorMessage, listing ? "PROPFIND failed with status 401 for " + url
                                              : "Unexpected status 401 from " + url);
        } catch (...) {
            ADD_FAILURE() << "not a WebDavException";
        }
    }
}

TEST_F(WebDavRcloneTest, BigListingsTakeTheWorkerPath) {
    HttpClient raw;
    HttpRequest request;
    request.method = "PROPFIND";
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/dav/big/").arg(port));
    // This request bypasses WebDavClient, so it supplies its own login. The literal has to change
    // together with the username or password in config().
    request.headers = {{"Depth", "1"}, {"Authorization", "Basic YWxpY2U6czNjcmV0"}};
    const HttpResponse response = runTask(raw.send(request));
    // Guards the test's premise: 700 entries must average about 375 characters each to reach
    // 262,144. With shorter names the listing could still pass without covering the large-body
    // case. The size is taken after decoding, so it counts UTF-16 units and not bytes.
    ASSERT_GE(QString::fromUtf8(response.body).size(), kLargeRcloneBody);

    WebDavClient client(config());
    const std::vector<WebDavEntry> entries = runTask(client.propfind("/big")).entries;
    ASSERT_EQ(entries.size(), std::size_t(kBigFolderFiles));
    const WebDavEntry* last = named(entries, "a rather long file name number 699.mkv");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->contentLength, 3);
}

TEST_F(WebDavRcloneTest, ReadsAndDownloadsFiles) {
    WebDavClient client(config());
    EXPECT_EQ(runTask(client.getBytes("/電影.mp4")), "hello\n");
    // A path without a leading slash resolves against the base path as well.
    EXPECT_EQ(runTask(client.getBytes("A&B/x 1.mkv")), "first");
    try {
        runTask(client.getBytes("/missing.mkv"));
        ADD_FAILURE() << "read a missing file";
    } catch (const WebDavException& e) {
        EXPECT_EQ(e.status, 404);
        EXPECT_TRUE(e.errorMessage.startsWith("GET failed with status 404 for "));
    }

    TempDir out;
    const QString target = out.filePath("large.mkv");
    qint64 lastReceived = 0;
    qint64 lastTotal = 0;
    runTask(client.downloadToFile("/large.mkv", target, std::nullopt,
                                  [&](qint64 received, qint64 total) {
                                      lastReceived = received;
                                      lastTotal = total;
                                  }));
    // The last progress report must show the complete size, in both the received and the total
    // value.
    EXPECT_EQ(lastReceived, kLargeFileBytes);
    EXPECT_EQ(lastTotal, kLargeFileBytes);
    EXPECT_EQ(out.readFile("large.mkv"), tree->readFile("root/large.mkv"));

    const QString missing = out.filePath("missing.mkv");
    try {
        runTask(client.downloadToFile("/missing.mkv", missing));
        ADD_FAILURE() << "downloaded a missing file";
    } catch (const WebDavException& e) {
        // Unlike getBytes, which reports 404 for the same path, a failed download carries no
        // status and is recognised by its message prefix.
        EXPECT_FALSE(e.status.has_value());
        EXPECT_TRUE(e.errorMessage.startsWith("Network error: ")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(WebDavRcloneTest, ACancelledDownloadLeavesNoFile) {
    WebDavClient client(config());
    TempDir out;
    const QString target = out.filePath("large.mkv");
    CancelToken token;
    qint64 receivedAtCancel = 0;
    const std::exception_ptr error = runTaskFailure(
        client.downloadToFile("/large.mkv", target, token, [&](qint64 received, qint64) {
            // Progress may be reported again after the cancel, so only the first report is
            // recorded and cancels the token.
            if (!token.isCancelled()) {
                receivedAtCancel = received;
                token.cancel(QStringLiteral("user"));
            }
        }));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& e) { // the client's own cancellation, unchanged
        EXPECT_EQ(e.kind, HttpErrorKind::cancel);
        EXPECT_EQ(e.cancelReason, "user");
    }
    EXPECT_GT(receivedAtCancel, 0);
    // Together with the check above, this shows that the cancel landed in the middle of the
    // transfer, not before the first byte or after the last.
    EXPECT_LT(receivedAtCancel, kLargeFileBytes);
    // The whole directory is checked, including hidden files, so a partial file under a different
    // name would also be caught.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The browse state hands the player what the source needs: an item listed through it opens
// with the server's login, and the server serves it only with that header.
TEST_F(WebDavRcloneTest, AnItemOpenedThroughTheBrowseStateCarriesItsAuthorization) {
    MediaSource source;
    source.id = QStringLiteral("dav-1");
    source.name = QStringLiteral("NAS");
    source.type = SourceType::webdav;
    source.config = config().toJson();
    AdapterMapSourceManager manager;
    // The notifier is given the same id that keys this map, which ties it to this adapter.
    manager.adapters[source.id] = std::make_shared<WebDavAdapter>(source);
    BrowseNotifier notifier(manager, source.id);
    // The listing has to be loaded before state().result is read. The items reference and the film
    // iterator below both point into that state.
    runTask(notifier.init(false));
    ASSERT_TRUE(notifier.state().result);
    const std::vector<SourceItem>& items = notifier.state().result->items;
    const auto film = std::find_if(items.begin(), items.end(), [](const SourceItem& item) {
        return item.title == QStringLiteral("電影.mp4");
    });
    ASSERT_NE(film, items.end());

    const PlaybackHandle handle = runTask(notifier.getPlaybackHandle(*film));
    EXPECT_EQ(handle.headers.entries(),
              TextMap({{"Authorization", "Basic YWxpY2U6czNjcmV0"}}).entries());
    EXPECT_TRUE(handle.url.startsWith(config().serverUrl + QStringLiteral("/dav/")))
        << handle.url.toStdString();
    // The login may travel only in the header, never as part of the URL.
    EXPECT_FALSE(handle.url.contains(QStringLiteral("s3cret")));

    // What the player's requests get with and without the handle's headers.
    QNetworkAccessManager network;
    const auto fetch = [&](const TextMap& headers) {
        QNetworkRequest request{QUrl(handle.url)};
        for (const auto& entry : headers.entries())
            request.setRawHeader(entry.first.toUtf8(), entry.second.toUtf8());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // The request is asynchronous, so events are processed until the reply finishes or 10
        // seconds pass. Without a response the status attribute is unset and converts to 0, which
        // fails the comparisons below.
        processEventsUntil([&] { return reply->isFinished(); }, std::chrono::seconds(10));
        return std::pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         reply->readAll());
    };
    EXPECT_EQ(fetch(handle.headers), std::pair(200, QByteArray("hello\n")));
    // The same URL without headers is refused, which proves that the 200 above came from the
    // handle's header.
    EXPECT_EQ(fetch({}).first, 401);
    runTask(manager.adapters[source.id]->dispose());
}

} // namespace
