/*
 * Runs CachingM3u8Adapter from end to end against an HTTP server on the loopback interface, with a
 * temporary directory and a clock that the tests move by hand. The usual path is to set the
 * server's reply, start an adapter call, run its coroutine to the end, and then compare the result
 * with the status, the revision, the disk cache and the requests the server recorded. The tests
 * cover refreshing and conditional requests, cached copies after a restart, failures, text
 * encodings, browsing, playback headers and redirects. Setting the reply must come before the call
 * that fetches it.
 */
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "data/models/m3u8_config.h"
#include "data/models/media_source.h"
#include "domain/sources/m3u8/caching_m3u8_adapter.h"
#include "domain/sources/m3u8/playlist_disk_cache.h"
#include "domain/sources/registry/adapter_context.h"
#include "domain/sources/registry/source_registry.h"

#include "domain/sources/registry/typed_config.h"
#include "support/console_capture.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace std::chrono_literals;
using test::ConsoleCapture;
using test::HttpReply;
using test::processEventsUntil;
using test::runTask;
using test::runTaskFailure;

namespace {

// News: three channels (one with a duration), Sport: one.
const std::string kCachedPlaylist = "#EXTM3U\n"
                              "#EXTINF:-1 group-title=\"News\",cnn\n"
                              "http://127.0.0.1:9/cnn\n"
                              "#EXTINF:-1 group-title=\"Sport\",ESPN\n"
                              "http://127.0.0.1:9/espn\n"
                              "#EXTINF:120 group-title=\"News\",BBC\n"
                              "http://127.0.0.1:9/bbc\n"
                              "#EXTINF:-1 group-title=\"News\",Al Jazeera\n"
                              "http://127.0.0.1:9/aj\n";
// The same list with one channel more.
const std::string kLongerCachedPlaylist = kCachedPlaylist + "#EXTINF:-1 group-title=\"Sport\",Eurosport\n"
                                                "http://127.0.0.1:9/euro\n";
// The entry's address is not a URL, so the text is a valid playlist that yields no channels.
const std::string kNoChannels = "#EXTM3U\n#EXTINF:-1,Nothing playable\nnot-a-url\n";

// The quotes are part of an entity tag and must come back unchanged in If-None-Match.
const std::string kEtag = "\"v1\"";
const std::string kLastModified = "Mon, 15 Jan 2024 09:00:00 GMT";

// Channel ids are derived from the URL, so the expected paths are computed here instead of being
// written out.
QString idOf(const char* url) {
    return M3u8Channel::idForUrl(QString::fromLatin1(url));
}

QStringList titlesOf(const FolderPage& page) {
    QStringList titles;
    for (const MediaItem& item : page.items)
        titles << item.title;
    return titles;
}

// Turns a failure into the text that the tests compare. The pointer must hold an exception, since
// rethrowing a null one is undefined.
QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const M3u8AdapterError& adapterError) {
        return adapterError.textForm();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
}

class M3u8AdapterTest : public test::TempDirTest {
protected:
    // Configurations are decoded through the registry, as in the app.
    M3u8AdapterTest() { SourceRegistry::instance().bootstrap(); }

    // Status times are compared for equality with clock.now(), which works because the time stands
    // still until a test advances it.
    test::ScriptedClock clock;
    test::LoopbackHttpServer server;

    // The server picks its own port, so the address has to be asked for once it runs.
    M3u8Config remoteConfig(const QString& path = QStringLiteral("/list.m3u")) const {
        M3u8Config config;
        config.playlistUrl = server.url(path).toString();
        return config;
    }
    static MediaSource sourceOf(const M3u8Config& config) {
        return MediaSource::m3u8(config, QStringLiteral("Test TV"));
    }
    // Calling this again replaces the reply for the same path, which is how a test changes what
    // the next fetch gets.
    void serve(HttpReply reply) { server.route("GET", "/list.m3u", std::move(reply)); }
    // Adds the two headers that a later fetch sends back as If-None-Match and If-Modified-Since.
    static HttpReply withValidators(HttpReply reply) {
        reply.withHeader("ETag", kEtag).withHeader("Last-Modified", kLastModified);
        return reply;
    }
};

TEST_F(M3u8AdapterTest, ConditionalFetchRenewsOnlyTheFetchTimeAndZeroChannelsKeepTheList) {
    // One adapter goes through four fetches in a row, and each step relies on the state the step
    // before left: a new list, a 304, the same text again, and a text without channels.
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    int emitted = 0;
    QObject::connect(&adapter.playlistUpdates(), &M3u8PlaylistUpdates::playlistCommitted,
                     [&](const M3u8Playlist&) { ++emitted; });
    std::vector<std::optional<PlaylistFetchProgress>> progress;
    // Keeps a copy of the state at each change, since the notifier itself holds just the latest
    // one.
    QObject::connect(&adapter.fetchProgress(), &NotifierBase::changed,
                     [&] { progress.push_back(adapter.fetchProgress().state()); });
    const Timestamp first = clock.now();

    // 200 with validators: a new list, sent in chunks so that its progress shows.
    serve(withValidators(HttpReply::text(kCachedPlaylist).trickled(64, 5ms)));
    // The counts are the channels before and after: none were held, now there are four.
    EXPECT_EQ(runTask(adapter.refresh()), (RefreshResult{RefreshOutcome::updated, 0, 4}));
    EXPECT_EQ(adapter.revision(), 1);
    EXPECT_EQ(emitted, 1);
    // With no copy yet there is nothing to compare with, so the first request must be
    // unconditional.
    EXPECT_FALSE(server.requests().at(0).hasHeader("If-None-Match"));
    EXPECT_FALSE(server.requests().at(0).hasHeader("If-Modified-Since"));
    // The fields are the fetch time, the time the content changed, the channel count, the
    // refreshing flag and the last error.
    EXPECT_EQ(adapter.statusNotifier().state(),
              (PlaylistStatus{first, first, 4, false, std::nullopt}));
    // At least four states: the empty start, one or more while receiving, the finished one, and
    // null at the end. How many come while receiving depends on how the chunks arrive, so the
    // checks look at both ends and not at an exact number.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress.front(), PlaylistFetchProgress{});
    EXPECT_EQ(progress.at(1)->total, qint64(kCachedPlaylist.size()));
    EXPECT_FALSE(progress.at(1)->done);
    EXPECT_EQ(progress[progress.size() - 2],
              (PlaylistFetchProgress{qint64(kCachedPlaylist.size()), qint64(kCachedPlaylist.size()), true}));
    // Null once the fetch is over, so a progress display knows when to go away.
    EXPECT_EQ(progress.back(), std::nullopt);

    // 304 to the conditional request: only the fetch time moves.
    clock.advance(10min);
    serve(HttpReply::empty(304));
    EXPECT_EQ(runTask(adapter.refresh()),
              (RefreshResult{RefreshOutcome::unchanged, std::nullopt, 4}));
    const test::RecordedRequest conditional = server.requests().at(1);
    EXPECT_EQ(conditional.header("If-None-Match"), kEtag);
    EXPECT_EQ(conditional.header("If-Modified-Since"), kLastModified);
    EXPECT_EQ(adapter.revision(), 1);
    EXPECT_EQ(emitted, 1);
    const Timestamp second = clock.now();
    // The fetch time moves on by ten minutes, while the content time stays at the first fetch.
    EXPECT_EQ(adapter.statusNotifier().state(),
              (PlaylistStatus{second, first, 4, false, std::nullopt}));

    // The same text without validators: recognised by its hash, the validators kept.
    clock.advance(10min);
    serve(HttpReply::text(kCachedPlaylist));
    EXPECT_EQ(runTask(adapter.refresh()),
              (RefreshResult{RefreshOutcome::unchanged, std::nullopt, 4}));
    EXPECT_EQ(adapter.revision(), 1);
    const Timestamp third = clock.now();
    EXPECT_EQ(adapter.statusNotifier().state().fetchedAt, third);
    // Read through a separate cache object, so this checks what is on disk and not what the
    // adapter remembers.
    const auto meta = runTask(PlaylistDiskCache().readMeta(adapter.source().id));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->fetchedAt, third);
    EXPECT_EQ(meta->contentChangedAt, first);
    // This reply had no validators. Dropping the old ones would make the next request
    // unconditional and cost a full download.
    EXPECT_EQ(meta->etag, QString::fromStdString(kEtag));
    EXPECT_EQ(meta->lastModified, QString::fromStdString(kLastModified));
    EXPECT_EQ(meta->channelCount, 4);

    // A text without channels fails the fetch and leaves the list as it was.
    clock.advance(1min);
    serve(HttpReply::text(kNoChannels));
    const std::exception_ptr failure = runTaskFailure(adapter.refresh());
    ASSERT_TRUE(failure);
    const QString expected =
        QStringLiteral("Exception: Playlist parsed to zero channels; keeping the previous list");
    EXPECT_EQ(failureText(failure), expected);
    // The error is recorded, but the fetch time stays at the last good fetch, so a failure never
    // makes the list look newer than it is.
    EXPECT_EQ(adapter.statusNotifier().state(), (PlaylistStatus{third, first, 4, false, expected}));
    EXPECT_EQ(adapter.revision(), 1);
    ASSERT_TRUE(adapter.playlist());
    EXPECT_EQ(adapter.playlist()->channels.size(), 4);
    // Checked a minute ago: browsing answers from memory without a request.
    EXPECT_EQ(titlesOf(runTask(adapter.browseFolder(QStringLiteral("/")))),
              (QStringList{"News", "Sport"}));
    // One request for each of the four refreshes and none for browsing.
    EXPECT_EQ(server.requestCount(), 4u);
    // The disk copy is also still the last good text.
    EXPECT_EQ(runTask(PlaylistDiskCache().read(adapter.source().id))->text,
              QString::fromStdString(kCachedPlaylist));
}

TEST_F(M3u8AdapterTest, RefreshCountsChannelsBeforeAndAfter) {
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    std::vector<int> emittedCounts;
    QObject::connect(&adapter.playlistUpdates(), &M3u8PlaylistUpdates::playlistCommitted,
                     [&](const M3u8Playlist& playlist) {
                         // The signal carries the new playlist, so a listener need not ask the
                         // adapter for it.
                         emittedCounts.push_back(int(playlist.channels.size()));
                     });
    serve(HttpReply::text(kCachedPlaylist));
    EXPECT_EQ(runTask(adapter.refresh()), (RefreshResult{RefreshOutcome::updated, 0, 4}));
    serve(HttpReply::text(kLongerCachedPlaylist));
    // The first number is now the size of the list being replaced, four, and not zero as on the
    // first fetch.
    EXPECT_EQ(runTask(adapter.refresh()), (RefreshResult{RefreshOutcome::updated, 4, 5}));
    EXPECT_EQ(adapter.revision(), 2);
    EXPECT_EQ(emittedCounts, (std::vector<int>{4, 5}));

    // Nothing is emitted once disposed, and the stream says it is closed.
    bool closed = false;
    // Connected before disposing, because the signal is sent while dispose() runs.
    QObject::connect(&adapter.playlistUpdates(), &M3u8PlaylistUpdates::closed,
                     [&] { closed = true; });
    runTask(adapter.dispose());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(adapter.isDisposed());
    // Disposing also lets go of the list held in memory.
    EXPECT_FALSE(adapter.playlist());
}

TEST_F(M3u8AdapterTest, NoChannelsWithNothingKeptIsAnEmptyList) {
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    serve(HttpReply::text(kNoChannels));
    // With a list in hand the same reply is an error; without one it counts as a good fetch of
    // zero channels. The result is unchanged, the revision stays at 0, and the content time stays
    // null because no list was ever taken over.
    EXPECT_EQ(runTask(adapter.refresh()),
              (RefreshResult{RefreshOutcome::unchanged, std::nullopt, 0}));
    EXPECT_EQ(adapter.revision(), 0);
    EXPECT_EQ(adapter.statusNotifier().state(),
              (PlaylistStatus{clock.now(), std::nullopt, 0, false, std::nullopt}));
    EXPECT_TRUE(runTask(adapter.browseFolder(QStringLiteral("/"))).items.empty());
    // Nothing worth keeping was written to disk.
    EXPECT_FALSE(runTask(PlaylistDiskCache().read(adapter.source().id)));
}

TEST_F(M3u8AdapterTest, DirectStreamHasNothingToRefreshAndIsNeverRevalidated) {
    // The address is the stream itself and not a list of channels. Fetching it as a playlist would
    // mean reading from a stream that may never end, so neither an asked-for refresh nor the check
    // for staleness may send a request.
    M3u8Config config = remoteConfig();
    config.isDirectStream = true;
    CachingM3u8Adapter adapter(sourceOf(config));
    EXPECT_TRUE(adapter.isDirectStream());
    EXPECT_EQ(runTask(adapter.refresh()), RefreshResult{});
    runTask(adapter.revalidateIfStale());
    EXPECT_EQ(server.requestCount(), 0u);
}

// One playlist body together with the content type it is served under. The name becomes part of
// the test's name, so it may hold only letters, digits and underscores.
struct CharsetCase {
    const char* name;
    QByteArray body;
    std::string contentType;
};

// GoogleTest finds this by its signature and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const CharsetCase& c, std::ostream* os) {
    *os << c.name;
}

// GBK is not among Qt's built-in encodings, so this needs a Qt with further codecs, such as those
// of ICU. What encode() returns is worked out lazily and refers to the encoder, so it must become
// a QByteArray here, while the encoder still lives.
QByteArray gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// This text and the next one describe the same two groups and channels in two formats, so one test
// body can check both.
const QString kChineseM3u = QStringLiteral("#EXTM3U\n"
                                           "#EXTINF:-1 group-title=\"央视\",CCTV-1 综合\n"
                                           "http://127.0.0.1:9/c1\n"
                                           "#EXTINF:-1 group-title=\"卫视\",湖南卫视\n"
                                           "http://127.0.0.1:9/hn\n");
const QString kChineseTxt = QStringLiteral("央视,#genre#\n"
                                           "CCTV-1 综合,http://127.0.0.1:9/c1\n"
                                           "卫视,#genre#\n"
                                           "湖南卫视,http://127.0.0.1:9/hn\n");

class M3u8AdapterCharsetTest : public M3u8AdapterTest,
                               public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(M3u8AdapterCharsetTest, DecodesAndParsesThroughTheAdapter) {
    const CharsetCase& c = GetParam();
    // The reply's bytes and declared type are the only things that differ between the cases; every
    // check below is the same for all of them.
    serve(HttpReply::bytes(c.body.toStdString(), c.contentType));
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    // This call does the first load. A wrong decoding would show here as garbled group names.
    EXPECT_EQ(runTask(adapter.getGroups()), (QStringList{"央视", "卫视"}));
    const FolderPage group = runTask(adapter.browseFolder(QStringLiteral("/央视")));
    EXPECT_EQ(titlesOf(group), QStringList{"CCTV-1 综合"});
    // A channel's path is its group's path followed by the channel id, and the group name goes in
    // as it is, not percent-encoded.
    EXPECT_EQ(group.items.at(0).path, "/央视/" + idOf("http://127.0.0.1:9/c1"));
    EXPECT_EQ(runTask(adapter.getPlaybackUrl(*group.items.at(0).path)),
              QStringLiteral("http://127.0.0.1:9/c1"));
}

// The cases cover UTF-8 with and without a byte-order mark, and GBK that is undeclared, declared
// under the name GB2312, or declared as UTF-8. In the last case the declared charset does not fit
// the bytes, so the adapter cannot simply believe the header.
INSTANTIATE_TEST_SUITE_P(
    Playlists, M3u8AdapterCharsetTest,
    ::testing::Values(
        CharsetCase{"Utf8", kChineseM3u.toUtf8(), "audio/x-mpegurl"},
        CharsetCase{"Utf8WithBom", "\xEF\xBB\xBF" + kChineseM3u.toUtf8(), "audio/x-mpegurl"},
        CharsetCase{"GbkUndeclared", gbk(kChineseM3u), "application/octet-stream"},
        CharsetCase{"GbkDeclaredAsGb2312", gbk(kChineseM3u), "text/plain; charset=GB2312"},
        CharsetCase{"GbkDeclaredWronglyAsUtf8", gbk(kChineseM3u), "text/plain; charset=utf-8"},
        CharsetCase{"TxtUtf8", kChineseTxt.toUtf8(), "text/plain"},
        CharsetCase{"TxtUtf8WithBom", "\xEF\xBB\xBF" + kChineseTxt.toUtf8(), "text/plain"},
        CharsetCase{"TxtGbk", gbk(kChineseTxt), "text/plain"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST_F(M3u8AdapterTest, ConcurrentLoadsShareOneRequest) {
    // The server holds this reply back until releaseStalls(), which keeps the fetch open while the
    // other calls join it.
    serve(HttpReply::text(kCachedPlaylist).stalled());
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    // QCoro tasks start running when they are called, not when they are awaited, so the four calls
    // are all under way before any result is collected.
    QCoro::Task<FolderPage> root = adapter.browseFolder(QStringLiteral("/"));
    QCoro::Task<FolderPage> news = adapter.browseFolder(QStringLiteral("/News"));
    QCoro::Task<RefreshResult> refresh = adapter.refresh();
    QCoro::Task<QStringList> groups = adapter.getGroups();
    // The cache reads of all four run before the fetch's own, so all four wait on the request.
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(adapter.statusNotifier().state().isRefreshing);
    // Must come before the first runTask, as each of the four tasks is waiting for this reply.
    server.releaseStalls();
    EXPECT_EQ(titlesOf(runTask(std::move(root))), (QStringList{"News", "Sport"}));
    EXPECT_EQ(titlesOf(runTask(std::move(news))), (QStringList{"Al Jazeera", "BBC", "cnn"}));
    EXPECT_EQ(runTask(std::move(refresh)), (RefreshResult{RefreshOutcome::updated, 0, 4}));
    EXPECT_EQ(runTask(std::move(groups)), (QStringList{"News", "Sport"}));
    // A second fetch would raise this count, and a list taken over twice would raise the revision
    // below.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(adapter.revision(), 1);
}

TEST_F(M3u8AdapterTest, RestartServesFromDiskAndRevalidatesWhenDue) {
    const MediaSource source = sourceOf(remoteConfig());
    const Timestamp fetched = clock.now();
    {
        // The first adapter fills the disk cache and is then disposed, which stands for the app
        // being closed. The adapters below share only the source and the disk with it.
        CachingM3u8Adapter before(source);
        serve(withValidators(HttpReply::text(kCachedPlaylist)));
        runTask(before.refresh());
        runTask(before.dispose());
    }
    server.clearRequests();

    // The status comes from the cache's metadata alone.
    CachingM3u8Adapter primed(source);
    // Fills the status without loading the channels, which is why playlist() is still empty
    // afterwards.
    runTask(primed.primeStatus());
    EXPECT_EQ(primed.statusNotifier().state(),
              (PlaylistStatus{fetched, fetched, 4, false, std::nullopt}));
    EXPECT_FALSE(primed.playlist());

    CachingM3u8Adapter after(source);
    // Must exist before the calls that log, since it catches console lines only while it lives.
    const ConsoleCapture console;
    clock.advance(5min);
    // Five minutes is well inside the default interval of 30 minutes, so the disk copy answers
    // without a request.
    EXPECT_EQ(titlesOf(runTask(after.browseFolder(QStringLiteral("/")))),
              (QStringList{"News", "Sport"}));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(after.statusNotifier().state().fetchedAt, fetched);
    // Loading a copy from disk is not a change of the list, so the revision does not move.
    EXPECT_EQ(after.revision(), 0);

    // Past the default interval the copy in memory is served at once and checked behind it.
    clock.advance(30min);
    serve(HttpReply::empty(304));
    // The copy is now 35 minutes old. The page still comes from memory, and the check runs on
    // after the call has returned.
    EXPECT_EQ(runTask(after.browseFolder(QStringLiteral("/News"))).items.size(), 3u);
    const Timestamp revalidated = clock.now();
    // Nothing here awaits the background check, so the event loop has to run until the new fetch
    // time appears.
    ASSERT_TRUE(processEventsUntil(
        [&] { return after.statusNotifier().state().fetchedAt == revalidated; }));
    ASSERT_EQ(server.requestCount(), 1u);
    // This adapter has never fetched anything itself, so the validator can only come from the disk
    // cache.
    EXPECT_EQ(server.requests().at(0).header("If-None-Match"), kEtag);
    EXPECT_EQ(after.revision(), 0);
    EXPECT_TRUE(
        console.lines.contains("[M3u8Adapter] Memory copy is due for a check; revalidating"));
    // The closing message may come after the status change, so it is waited for separately.
    ASSERT_TRUE(processEventsUntil(
        [&] { return console.lines.contains("[M3u8Adapter] Background check done: unchanged"); }));
}

TEST_F(M3u8AdapterTest, BackgroundChecksWaitFiveMinutesAfterAFailure) {
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    serve(HttpReply::text(kCachedPlaylist));
    runTask(adapter.refresh());
    // 31 minutes is just past the default interval of 30, so from here on the copy counts as
    // stale.
    clock.advance(31min);
    serve(HttpReply::text("down", 503));
    EXPECT_TRUE(runTaskFailure(adapter.refresh()));
    EXPECT_EQ(server.requestCount(), 2u);

    clock.advance(4min);
    // The copy is 35 minutes old and due, but the failure was four minutes ago, so the check is
    // put off and no request goes out. Without this pause, each look at a stale list would ask a
    // failing server again.
    runTask(adapter.revalidateIfStale());
    EXPECT_EQ(server.requestCount(), 2u);

    // Exactly five minutes since the failure: the limit itself is enough for a new attempt.
    clock.advance(1min);
    serve(HttpReply::text(kLongerCachedPlaylist));
    runTask(adapter.revalidateIfStale());
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(adapter.playlist()->channels.size(), 5);
    // A good fetch clears the error left by the failed one.
    EXPECT_EQ(adapter.statusNotifier().state().lastError, std::nullopt);
}

struct FailureCase {
    const char* name;
    HttpReply reply;
    // Empty: the HTTP client's own text, which the status carries as it is.
    QString expected;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class M3u8AdapterFailureTest : public M3u8AdapterTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(M3u8AdapterFailureTest, ConnectionTestAndStatusCarryTheFailure) {
    const FailureCase& c = GetParam();
    // Nothing is cached for this source, so the failure cannot be covered by an older copy.
    serve(c.reply);
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    const ConnectionResult result = runTask(adapter.testConnection());
    EXPECT_FALSE(result.ok);
    ASSERT_TRUE(result.message);
    // Server errors leave the expected text empty, and then it is enough that some message is
    // there and that the status carries the same one.
    if (!c.expected.isEmpty()) {
        EXPECT_EQ(*result.message, c.expected);
    }
    const PlaylistStatus status = adapter.statusNotifier().state();
    EXPECT_EQ(status.lastError, result.message);
    EXPECT_FALSE(status.isRefreshing);
    // No fetch has ever succeeded, so there is no fetch time.
    EXPECT_FALSE(status.fetchedAt);
    // The progress must be cleared after a failure too, or a display would stay stuck on a dead
    // download.
    EXPECT_EQ(adapter.fetchProgress().state(), std::nullopt);
}

// The last body is one character too long: the header line with its line break has 8 characters,
// and the limit less 7 follow, which makes 33554433 against a limit of 33554432. The 304 case
// answers a request that had no copy to renew, so it must fail and not pass as unchanged.
INSTANTIATE_TEST_SUITE_P(
    Answers, M3u8AdapterFailureTest,
    ::testing::Values(
        FailureCase{"EmptyBody", HttpReply::text(""), "Exception: Empty playlist response"},
        FailureCase{"NotModifiedWithoutCopy", HttpReply::empty(304),
                    "Exception: 304 Not Modified without a cached copy"},
        FailureCase{"ServerError", HttpReply::text("broken", 500), QString()},
        FailureCase{// Not a text type, so the server sends it uncompressed: Qt refuses to inflate a
                    // body this repetitive.
                    "OverTheLengthLimit",
                    HttpReply::bytes("#EXTM3U\n" +
                                     std::string(CachingM3u8Adapter::kMaxTextLength - 7, '#')),
                    "Exception: Playlist larger than the limit of 33554432 characters"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(M3u8AdapterTest, GroupsListChannelsByNameAsLiveItems) {
    serve(HttpReply::text(kCachedPlaylist));
    CachingM3u8Adapter adapter(sourceOf(remoteConfig()));
    const QString sourceId = adapter.source().id;

    // An empty path means the root, the same as "/", and the page reports it as "/".
    const FolderPage root = runTask(adapter.browseFolder(QString()));
    EXPECT_EQ(root.path, "/");
    EXPECT_EQ(root.parentPath, std::nullopt);
    EXPECT_EQ(root.total, 2);
    EXPECT_FALSE(root.hasMore);
    const MediaItem& news = root.items.at(0);
    // A group's id is its path; a channel, further down, has an id of its own that ends its path.
    EXPECT_EQ(news.id, "/News");
    EXPECT_EQ(news.path, "/News");
    EXPECT_EQ(news.kind, MediaKind::folder);
    EXPECT_TRUE(news.isFolder);
    EXPECT_FALSE(news.isLive);
    EXPECT_EQ(news.sourceId, sourceId);
    EXPECT_EQ(titlesOf(runTask(adapter.browseFolder(QStringLiteral("/"), SortOrder::nameDesc))),
              (QStringList{"Sport", "News"}));

    const QStringList byName{"Al Jazeera", "BBC", "cnn"};
    // Groups have no dates or sizes to sort by, so those orders fall back to ascending names. The
    // playlist itself lists cnn, BBC, Al Jazeera, so file order would fail here.
    for (SortOrder order : {SortOrder::nameAsc, SortOrder::dateDesc, SortOrder::sizeAsc}) {
        const FolderPage page = runTask(adapter.browseFolder(QStringLiteral("/News"), order));
        EXPECT_EQ(titlesOf(page), byName);
        EXPECT_EQ(page.parentPath, "/");
        EXPECT_EQ(page.total, 3);
    }
    const FolderPage reversed =
        runTask(adapter.browseFolder(QStringLiteral("/News"), SortOrder::nameDesc));
    EXPECT_EQ(titlesOf(reversed), (QStringList{"cnn", "BBC", "Al Jazeera"}));

    const MediaItem& bbc = reversed.items.at(1);
    // The kind is the same for each channel, while isLive depends on the duration: BBC's 120
    // seconds make it a recording with an end, and cnn's -1 means no duration and so live.
    EXPECT_EQ(bbc.kind, MediaKind::liveChannel);
    EXPECT_EQ(bbc.id, idOf("http://127.0.0.1:9/bbc"));
    EXPECT_EQ(bbc.path, "/News/" + bbc.id);
    EXPECT_EQ(bbc.duration, std::chrono::microseconds(120s));
    EXPECT_FALSE(bbc.isLive);
    EXPECT_FALSE(bbc.isFolder);
    const MediaItem& cnn = reversed.items.at(0);
    EXPECT_EQ(cnn.duration, std::nullopt);
    EXPECT_TRUE(cnn.isLive);
    EXPECT_EQ(cnn.sourceId, sourceId);
    // All the pages above came from a single load.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(M3u8AdapterTest, PlaybackHandlesCarrySourceAndChannelHeaders) {
    // The second channel brings its headers in two ways: the agent on an option line of its own,
    // and the Referer after the bar in the address. The bar and what follows must not stay in the
    // playback URL.
    serve(HttpReply::text("#EXTM3U\n"
                          "#EXTINF:-1 group-title=\"Films\",Plain\n"
                          "http://127.0.0.1:9/plain\n"
                          "#EXTINF:-1 group-title=\"Films\",Own agent\n"
                          "#EXTVLCOPT:http-user-agent=ChannelAgent/2\n"
                          "http://127.0.0.1:9/own|Referer=http://127.0.0.1:9/\n"));
    M3u8Config config = remoteConfig();
    config.userAgent = QStringLiteral("Kestro/1");
    config.headers = TextMap{{"X-Token", "abc"}};
    CachingM3u8Adapter adapter(sourceOf(config));
    // The userAgent setting is turned into an ordinary User-Agent header next to the configured
    // ones.
    EXPECT_EQ(adapter.httpHeaders(), (TextMap{{"User-Agent", "Kestro/1"}, {"X-Token", "abc"}}));

    const FolderPage films = runTask(adapter.browseFolder(QStringLiteral("/Films")));
    ASSERT_EQ(titlesOf(films), (QStringList{"Own agent", "Plain"}));
    const test::RecordedRequest fetch = server.requests().at(0);
    // The source's headers are needed for the playlist request as well, not just for playback.
    EXPECT_EQ(fetch.header("User-Agent"), "Kestro/1");
    EXPECT_EQ(fetch.header("X-Token"), "abc");

    const PlaybackHandle own = runTask(adapter.getPlaybackHandle(films.items.at(0)));
    EXPECT_EQ(own.url, "http://127.0.0.1:9/own");
    // The channel's headers are laid over the source's: its own agent replaces Kestro/1, X-Token
    // stays, and Referer is added.
    EXPECT_EQ(own.headers, (TextMap{{"User-Agent", "ChannelAgent/2"},
                                    {"X-Token", "abc"},
                                    {"Referer", "http://127.0.0.1:9/"}}));
    EXPECT_TRUE(own.isLive);
    EXPECT_FALSE(own.isHls);
    EXPECT_FALSE(own.isTranscoded);

    // Without a path the id is used; an id alone is not a channel path.
    MediaItem plain = films.items.at(1);
    const PlaybackHandle plainHandle = runTask(adapter.getPlaybackHandle(plain));
    EXPECT_EQ(plainHandle.url, "http://127.0.0.1:9/plain");
    // A channel with no headers of its own gets exactly the source's.
    EXPECT_EQ(plainHandle.headers, *adapter.httpHeaders());
    plain.path.reset();
    EXPECT_EQ(failureText(runTaskFailure(adapter.getPlaybackHandle(plain))),
              "Exception: Invalid item path: " + plain.id);
    // The group exists but no channel in it has this id, so the error names the last part of the
    // path.
    EXPECT_EQ(failureText(runTaskFailure(adapter.getPlaybackUrl(QStringLiteral("/Films/nope")))),
              "Exception: Channel not found: nope");
}

TEST_F(M3u8AdapterTest, ALowerCaseUserAgentHeaderIsReplacedNotDoubled) {
    serve(HttpReply::text("#EXTM3U\n#EXTINF:-1,Own\n"
                          "http://127.0.0.1:9/own|User-Agent=ChannelAgent/2\n"));
    M3u8Config config = remoteConfig();
    config.userAgent = QStringLiteral("Kestro/1");
    // Header names ignore case, so this is the same header as the userAgent setting. The explicit
    // header wins over the setting, and the result has one entry under the usual spelling. Two
    // entries differing only in case would send the header twice.
    config.headers = TextMap{{"user-agent", "Custom/3"}};
    CachingM3u8Adapter adapter(sourceOf(config));
    EXPECT_EQ(adapter.httpHeaders(), (TextMap{{"User-Agent", "Custom/3"}}));
    // Channels without a group title are gathered under this name.
    const FolderPage page = runTask(adapter.browseFolder(QStringLiteral("/Uncategorized")));
    ASSERT_EQ(page.items.size(), 1u);
    // The channel's agent replaces the source's in turn, again without leaving a second entry.
    EXPECT_EQ(runTask(adapter.getPlaybackHandle(page.items.at(0))).headers,
              (TextMap{{"User-Agent", "ChannelAgent/2"}}));
}

TEST_F(M3u8AdapterTest, LocalPlaylistsAreReadFromTheFileAndNeverCached) {
    const QString path =
        temp.writeFile(QStringLiteral("lists/tv.m3u"), QByteArray::fromStdString(kCachedPlaylist));
    M3u8Config config;
    config.playlistUrl = path;
    config.isLocal = true;
    CachingM3u8Adapter adapter(sourceOf(config));
    EXPECT_EQ(runTask(adapter.refresh()), (RefreshResult{RefreshOutcome::updated, 0, 4}));
    // A file has no validators to ask with; the adapter sees from the text that nothing changed.
    EXPECT_EQ(runTask(adapter.refresh()),
              (RefreshResult{RefreshOutcome::unchanged, std::nullopt, 4}));
    temp.writeFile(QStringLiteral("lists/tv.m3u"), QByteArray::fromStdString(kLongerCachedPlaylist));
    EXPECT_EQ(runTask(adapter.refresh()), (RefreshResult{RefreshOutcome::updated, 4, 5}));
    EXPECT_EQ(adapter.revision(), 2);
    EXPECT_EQ(adapter.fetchProgress().state(), std::nullopt);
    // The file is its own copy, so nothing is written to the disk cache.
    EXPECT_FALSE(runTask(PlaylistDiskCache().read(adapter.source().id)));

    QFile::remove(path);
    // A new adapter, because the first one still holds the list in memory. With no copy anywhere,
    // the missing file has to surface as a failed connection test.
    CachingM3u8Adapter missing(sourceOf(config));
    const ConnectionResult result = runTask(missing.testConnection());
    EXPECT_EQ(result, ConnectionResult::failure("Exception: Playlist file not found: " + path));
}

TEST_F(M3u8AdapterTest, TheRegistryMakesThePlaylistAdapterWithoutARequest) {
    const MediaSource source = sourceOf(remoteConfig());
    const std::shared_ptr<SourceAdapter> adapter =
        SourceRegistry::instance().createAdapter(source, AdapterContext{});
    // The registry returns the general adapter type; the cast shows which class it chose for this
    // source.
    auto* playlist = dynamic_cast<CachingM3u8Adapter*>(adapter.get());
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->source().id, source.id);
    EXPECT_EQ(playlist->config(), typedConfigOf<M3u8Config>(source));
    // Playback code can ask for this interface without knowing the adapter's class.
    EXPECT_TRUE(dynamic_cast<Streamable*>(adapter.get()));
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace

// A source's own headers are sealed secrets: a playlist moved to another origin gets none of
// them, Referer included; one moved on its own origin gets them all.
TEST_F(M3u8AdapterTest, TheSourcesHeadersNeverFollowThePlaylistToAnotherOrigin) {
    // A second server listens on another port, and a different port is enough to make a different
    // origin.
    test::LoopbackHttpServer other;
    const std::string moved = "#EXTM3U\n#EXTINF:-1,Moved\nhttp://127.0.0.1:9/moved\n";
    other.route("GET", "/moved.m3u", HttpReply::text(moved));
    server.route("GET", "/moved.m3u", HttpReply::text(moved));
    struct Case {
        int status;
        bool sameOrigin;
    };
    for (const Case c : {Case{302, false}, Case{307, false}, Case{302, true}, Case{307, true}}) {
        // A path for each case, so that no redirect set up earlier can answer a later one.
        const std::string path = "/list-" + std::to_string(c.status) +
                                 (c.sameOrigin ? "-same.m3u" : "-other.m3u");
        SCOPED_TRACE(path);
        const test::LoopbackHttpServer& target = c.sameOrigin ? server : other;
        server.route("GET", path,
                     HttpReply::empty(c.status).withHeader(
                         "Location", target.url("/moved.m3u").toString().toStdString()));
        // The same servers serve all four cases, so old requests would spoil the counts below.
        server.clearRequests();
        other.clearRequests();
        M3u8Config config = remoteConfig(QString::fromStdString(path));
        config.headers = TextMap{{"X-Line", "v"}, {"Referer", "http://portal.test/"}};
        CachingM3u8Adapter adapter(sourceOf(config));
        const FolderPage page = runTask(adapter.browseFolder(QStringLiteral("/Uncategorized")));
        // Holds in both kinds of case: leaving the headers out must not stop the redirect from
        // being followed.
        ASSERT_EQ(page.items.size(), 1u);
        EXPECT_EQ(page.items[0].title, "Moved");
        const std::vector<test::RecordedRequest> landed = target.requestsTo("/moved.m3u");
        ASSERT_EQ(landed.size(), 1u);
        // The flag itself is the expected value: present on the same origin, absent on another
        // one.
        EXPECT_EQ(landed[0].hasHeader("X-Line"), c.sameOrigin);
        EXPECT_EQ(landed[0].hasHeader("Referer"), c.sameOrigin);
        // The first request goes to the configured address and must carry the headers in each
        // case, so their absence after the redirect is not because they were never sent.
        EXPECT_EQ(server.requestsTo(path).at(0).header("X-Line"), "v");
    }
}
