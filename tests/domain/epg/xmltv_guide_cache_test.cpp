/*
 * Checks how an XMLTV guide is fetched, indexed, kept fresh and shared, from the single load of
 * XmltvEpgSource up to XmltvGuideCache. A load downloads to a temporary file, builds an index from
 * it on a worker thread and removes the file; the cache decides when to load, for which channels,
 * and who waits for the result. Three observations recur: the server's request count, the log
 * lines and the files left in the download folder. The scripted clock makes freshness and backoff
 * exact, while blocked workers and stalled replies hold a load at a chosen point. Such a hold has
 * to be released before the test waits for an outcome that depends on it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <atomic>
#include <memory>

#include "support/app_log_tail.h"
#include "domain/epg/xmltv/xmltv_epg_source.h"
#include "domain/epg/xmltv/xmltv_guide_cache.h"
#include "support/loopback_http_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/state/scoped_instance.h"
#include "xmltv_documents.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;
using std::chrono::seconds;

// Keeps the one thread of the pool `name` busy until the answer is released (or 10 s pass).
std::shared_ptr<QSemaphore> holdWorker(const QString& name) {
    auto busy = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    // The task captures both semaphores by value, so they outlive the caller's copies. Dropping
    // the returned pointer does not free the worker: release() has to be called, or the time limit
    // has to run out.
    threadPool(name, 1).start([busy, release] {
        busy->release();
        release->tryAcquire(1, 10'000);
    });
    // Returns only once the task is running. Otherwise work queued next by the test might find the
    // thread still free.
    busy->acquire();
    return release;
}

// The wall time of the scripted clock, as XMLTV writes it, `offset` seconds away.
QByteArray xmltvTime(qint64 offset) {
    // Counts from the clock's default start, not its current reading, so advancing the clock does
    // not move these times.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        ScriptedClock::kDefaultWallMicros / 1000 + offset * 1000, Qt::UTC);
    return time.toString(u"yyyyMMddHHmmss"_s).toLatin1() + " +0000";
}

// Writes all channels first and then one programme for each, running from ten minutes before the
// clock's start to twenty minutes after it. The pair a and A gives channel a with the programme "A
// news".
QByteArray guideOf(std::initializer_list<std::pair<QByteArray, QByteArray>> channels) {
    QByteArray body;
    for (const auto& [id, name] : channels)
        body += channel(id, {name});
    for (const auto& [id, name] : channels)
        body += programme(id, xmltvTime(-600), xmltvTime(1200), name + " news");
    return guide(body);
}

class XmltvSourceTest : public ::testing::Test {
protected:
    XmltvSourceOptions options() const {
        XmltvSourceOptions options;
        const QString folder = downloads.path();
        options.temporaryDirectory = [folder] { return folder; };
        return options;
    }
    QStringList leftFiles() const {
        // Hidden files are listed as well, so a temporary file with a leading dot would also be
        // noticed.
        return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden);
    }
    // Runs one load to its end at the clock's current time. The validators are those of an earlier
    // answer; leaving them out asks for the guide unconditionally.
    XmltvLoadResult load(XmltvEpgSource& source, const QString& url,
                         std::optional<QString> etag = std::nullopt,
                         std::optional<QString> lastModified = std::nullopt,
                         XmltvStopFlag stop = nullptr) {
        return runTask(source.load(url, CancelToken(), std::move(etag), std::move(lastModified),
                                   clock.now(), std::nullopt, std::move(stop)));
    }

    ScriptedClock clock;
    AppLogTail log;
    TempDir downloads;
    // Holds what is kept per run, such as the download counter. A fresh one for each test lets the
    // sweep of leftovers happen again.
    ScopedInstance<XmltvDownloads> runState{XmltvDownloads{}};
    LoopbackHttpServer server;
};

TEST_F(XmltvSourceTest, AsksWithValidatorsAndWritesNothingForNotModified) {
    server.route("GET", "/guide.xml", [](const RecordedRequest& request) {
        // The server answers 304 only when its own tag comes back, so the second load passes only
        // if it really sends the validator.
        if (request.header("If-None-Match") == "\"v1\"")
            return HttpReply::empty(304).withHeader("ETag", "\"v1\"");
        return HttpReply::bytes(gzipped(guideOf({{"a", "A"}})).toStdString(), "application/xml")
            .withHeader("ETag", "\"v1\"")
            .withHeader("Content-Encoding", "gzip");
    });
    XmltvEpgSource source(options());
    const XmltvLoadResult first = load(source, server.url(u"/guide.xml"_s).toString());
    // The pointer leads into first, which therefore has to stay a named variable for as long as
    // loaded is used.
    const auto* loaded = std::get_if<XmltvLoaded>(&first);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->headers.etag, u"\"v1\""_s);
    EXPECT_EQ(loaded->index->programmesFor(u"A"_s, std::nullopt).size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Accept-Encoding"), "gzip");

    const XmltvLoadResult second = load(source, server.url(u"/guide.xml"_s).toString(), u"\"v1\""_s);
    EXPECT_TRUE(std::holds_alternative<XmltvNotModified>(second));
    // Covers both loads: the file of the first is gone after indexing, and the 304 left none
    // behind.
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u',').toStdString();
    EXPECT_TRUE(log.lines(u"XmltvEpgSource"_s).isEmpty());
}

TEST_F(XmltvSourceTest, FailsAndWarnsOnWhatIsNoGuide) {
    // These loads send no validators, so a 304 has nothing to refer to and counts as a failure.
    // The other paths try an HTTP error, a guide with a programme but no channel, and a document
    // that breaks off.
    server.route("GET", "/unchanged", HttpReply::empty(304));
    server.route("GET", "/missing", HttpReply::empty(404));
    server.route("GET", "/nochannel", HttpReply::bytes(guide(programme("a", "20240101000000",
                                                                         "20240101010000", "x"))
                                                           .toStdString()));
    server.route("GET", "/broken", HttpReply::bytes("<tv><channel id=\"a\">"));
    XmltvEpgSource source(options());
    for (const char* path : {"/unchanged", "/missing", "/nochannel", "/broken"}) {
        const QString url = server.url(QString::fromLatin1(path)).toString();
        EXPECT_TRUE(std::holds_alternative<XmltvLoadFailed>(load(source, url))) << path;
        EXPECT_EQ(log.lines(u"guide load failed for "_s + url).size(), 1) << path;
    }
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u',').toStdString();
}

TEST_F(XmltvSourceTest, NamesTheLimitAGuideGoesOver) {
    XmltvSourceOptions bounded = options();
    bounded.maxDownloadBytes = 1000;
    bounded.limits.maxProgrammes = 1;
    // The body has 2005 bytes against a limit of 1000. The guide at /many stays below that, at
    // roughly 450 bytes, so it is its second programme that goes over the limit of 1.
    server.route("GET", "/big", HttpReply::bytes(std::string(2000, ' ') + "<tv/>"));
    server.route("GET", "/many", HttpReply::bytes(guideOf({{"a", "A"}, {"b", "B"}}).toStdString()));
    XmltvEpgSource source(bounded);
    EXPECT_TRUE(std::holds_alternative<XmltvLoadFailed>(load(source, server.url(u"/big"_s).toString())));
    EXPECT_EQ(log.lines(u"limit of 1000 bytes"_s).size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(std::holds_alternative<XmltvLoadFailed>(load(source, server.url(u"/many"_s).toString())));
    EXPECT_EQ(log.lines(u"more than 1 programmes, the limit"_s).size(), 1);
}

TEST_F(XmltvSourceTest, KeepsCredentialsOfAGuideUrlOutOfTheLog) {
    server.route("GET", "/xmltv.php", HttpReply::empty(500));
    XmltvEpgSource source(options());
    const QString url = server.url(u"/xmltv.php?username=u&password=p"_s).toString();
    EXPECT_TRUE(std::holds_alternative<XmltvLoadFailed>(load(source, url)));
    const QStringList lines = log.lines(u"XmltvEpgSource"_s);
    // Without any line the loop below would check nothing and the test would pass for the wrong
    // reason.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u"password=p"_s)) << line.toStdString();
}

TEST_F(XmltvSourceTest, SweepsOnlyLeftoverDownloadsOnce) {
    const QString leftover = downloads.writeFile(u"xmltv-1700000000000000-0.download"_s, "x");
    // Shares the xmltv- prefix but not the .download ending, so the sweep has to match more than
    // the start of a name.
    const QString notes = downloads.writeFile(u"xmltv-notes.txt"_s, "keep");
    server.route("GET", "/guide.xml", HttpReply::bytes(guideOf({{"a", "A"}}).toStdString()));
    XmltvEpgSource source(options());
    EXPECT_TRUE(std::holds_alternative<XmltvLoaded>(load(source, server.url(u"/guide.xml"_s).toString())));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(notes));
    EXPECT_EQ(log.lines(u"removed leftover download xmltv-1700000000000000-0.download"_s).size(), 1);

    // A second load of the run sweeps no more.
    const QString later = downloads.writeFile(u"xmltv-1700000000000001-9.download"_s, "x");
    EXPECT_TRUE(std::holds_alternative<XmltvLoaded>(load(source, server.url(u"/guide.xml"_s).toString())));
    EXPECT_TRUE(QFile::exists(later));
    // The two loads have each moved the counter on by one.
    EXPECT_EQ(runState->counter, 2u);
}

TEST_F(XmltvSourceTest, AStoppedBuildFailsWithoutAWarning) {
    server.route("GET", "/guide.xml", HttpReply::bytes(guideOf({{"a", "A"}}).toStdString()));
    XmltvEpgSource source(options());
    // The stop flag is set before the load begins. The result is a failure like any other, but a
    // stop that was asked for leaves no warning and no file.
    const XmltvLoadResult result = load(source, server.url(u"/guide.xml"_s).toString(), std::nullopt,
                                        std::nullopt, std::make_shared<std::atomic<bool>>(true));
    EXPECT_TRUE(std::holds_alternative<XmltvLoadFailed>(result));
    EXPECT_TRUE(log.lines(u"XmltvEpgSource"_s).isEmpty());
    EXPECT_TRUE(leftFiles().isEmpty());
}

TEST(XmltvFreshnessTest, TakesTheLifetimeFromTheHeadersWithinAnHourAndADay) {
    const Timestamp now = Timestamp::fromMicros(784'111'777LL * 1'000'000, true); // 1994-11-06T08:49:37Z
    // A moment the given number of seconds from now; negative values lie in the past.
    const auto in = [&](qint64 secondsAway) {
        return std::optional<Timestamp>(
            Timestamp::fromMicros(now.microsSinceEpoch + secondsAway * 1'000'000, true));
    };
    struct Case {
        const char* what;
        XmltvResponseHeaders headers;
        std::optional<Timestamp> latestStop;
        qint64 lifetime;
    };
    // Results are held between 3600 and 86400 seconds. A max-age of 600 less an age of 100 leaves
    // 500, which is raised to 3600, and 172800 is cut to 86400. Expires is measured from Date when
    // there is one: 12:49:37 less 10:49:37 gives 7200, where counting from now would give 14400.
    // An unreadable Expires yields the minimum and not the 21600 used when nothing is known.
    const Case cases[] = {
        {"max-age less age", {.cacheControl = u"max-age=600"_s, .age = u" 100 "_s}, {}, 3600},
        {"a quoted max-age", {.cacheControl = u"public, max-age=\"172800\""_s}, {}, 86400},
        {"max-age within the bounds", {.cacheControl = u"max-age=7300"_s}, {}, 7300},
        {"no-cache first", {.cacheControl = u"no-cache, max-age=7200"_s}, {}, 3600},
        {"no caching headers, data for 2 hours", {}, in(7200), 7200},
        {"no caching headers, data for 10 minutes", {}, in(600), 3600},
        {"no caching headers, data ended yesterday", {}, in(-86400), 3600},
        {"no caching headers at all", {}, {}, 21600},
        {"expires in the past", {.expires = u"Sun, 06 Nov 1994 07:49:37 GMT"_s}, {}, 3600},
        {"an unreadable expires", {.expires = u"soon"_s}, {}, 3600},
        {"expires as IMF-fixdate against date",
         {.expires = u"Sun, 06 Nov 1994 12:49:37 GMT"_s, .date = u"Sun, 06 Nov 1994 10:49:37 GMT"_s},
         {}, 7200},
        {"expires in RFC 850 form", {.expires = u" Sunday, 06-Nov-94 10:49:37 GMT "_s}, {}, 7200},
        {"expires in asctime form", {.expires = u"Sun Nov  6 10:49:37 1994"_s}, {}, 7200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmltvFreshness::lifetime(c.headers, c.latestStop, now).count(), c.lifetime)
            << c.what;
}

TEST(XmltvGuideCacheBackoffTest, DoublesFromAMinuteToHalfAnHour) {
    // The wait after failure n is 60 times 2 to the power n - 1: the fifth gives 960, and the
    // sixth would give 1920 but is held at 1800. Failures count from 1, hence the index n - 1.
    const qint64 expected[] = {60, 120, 240, 480, 960, 1800, 1800};
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(XmltvGuideCache::backoff(n).count(), expected[n - 1]) << n;
}

TEST(XmltvChannelScopeTest, KeysBigBatchesOnAWorkerAndSmallOnesOnTheSpot) {
    // The two sizes lie on either side of the threshold: 500 records are keyed within the call to
    // ready(), 501 go to the worker.
    for (const qsizetype size : {qsizetype(500), qsizetype(501)}) {
        auto scope = std::make_shared<XmltvChannelScope>();
        std::vector<GuideChannel> records;
        for (qsizetype i = 0; i < size; ++i)
            records.push_back({u"Channel %1"_s.arg(i), std::nullopt});
        scope->addAll(records);
        // addAll() merely queues the records. Even the small batch stays unsettled until ready()
        // is called.
        EXPECT_FALSE(scope->isSettled());
        // The worker held busy, so that a batch handed to it cannot be keyed before the check.
        const auto release = holdWorker(u"GuideScopeKeying"_s);
        // A QCoro task starts running when it is called, so the small batch is already keyed when
        // the next line looks, before anything awaits the task.
        QCoro::Task<> keying = scope->ready();
        EXPECT_EQ(scope->isSettled(), size <= XmltvChannelScope::kBackgroundThreshold) << size;
        // Has to come before the wait below, which would otherwise sit until the held worker's
        // time limit runs out.
        release->release();
        runTask(std::move(keying));
        EXPECT_TRUE(scope->isSettled());
        EXPECT_EQ(scope->snapshot().nameKeys.size(), size);
        // Records already keyed change nothing.
        const quint64 generation = scope->generation();
        scope->addAll(records);
        runTask(scope->ready());
        EXPECT_EQ(scope->generation(), generation);
    }
}

// The worker keys a big batch in slices; repeated records, left out of the batch, shift where
// each slice starts among the records, and every record still gets its own key's entry.
TEST(XmltvChannelScopeTest, RegistersEachSliceOfABigBatchUnderItsOwnRecords) {
    // Two full slices and seven records more, so the batch ends in a partial slice.
    const int distinct = 2 * int(XmltvChannelScope::kKeyingSlice) + 7;
    std::vector<GuideChannel> records;
    for (int i = 0; i < distinct; ++i) {
        records.push_back({u"Channel %1"_s.arg(i), u"id-%1"_s.arg(i)});
        // Repeats every third record: the list begins 0, 0, 1, 2, 3, 3. Positions among the
        // records therefore run ahead of positions in the batch without repeats.
        if (i % 3 == 0)
            records.push_back(records.back());
    }
    auto scope = std::make_shared<XmltvChannelScope>();
    scope->addAll(records);
    runTask(scope->ready());
    EXPECT_EQ(scope->snapshot().nameKeys.size(), distinct);
    // Mismatches are counted and checked once, so a shifted slice gives one failure instead of
    // thousands.
    int wrong = 0;
    for (int i = 0; i < distinct; ++i)
        wrong += scope->tvgIdFor(u"Channel %1"_s.arg(i)) != u"id-%1"_s.arg(i);
    EXPECT_EQ(wrong, 0);
}

TEST(XmltvChannelScopeTest, GivesATvgIdOnlyWhenEveryChannelOfTheNameHasTheSameOne) {
    auto scope = std::make_shared<XmltvChannelScope>();
    // CCTV1 and CCTV-1 reduce to the same name, and one of them has no id, so the name gets none.
    // Twice has two different ids, and an empty id counts as no id.
    scope->addAll({{u"CCTV1"_s, u"cctv1"_s}, {u"CCTV-1"_s, std::nullopt},
                   {u"Phoenix"_s, u"phoenix"_s}, {u"Twice"_s, u"t1"_s}, {u"Twice"_s, u"t2"_s},
                   {u"Blank"_s, u""_s}});
    runTask(scope->ready());
    EXPECT_EQ(scope->tvgIdFor(u"CCTV1"_s), std::nullopt);
    EXPECT_EQ(scope->tvgIdFor(u"Phoenix"_s), u"phoenix"_s);
    EXPECT_EQ(scope->tvgIdFor(u"Twice"_s), std::nullopt);
    EXPECT_EQ(scope->tvgIdFor(u"Blank"_s), std::nullopt);
    // The set of ids is wider than what tvgIdFor() gives: ids that are ambiguous for a name still
    // belong to the scope, and just the blank one is left out.
    EXPECT_EQ(scope->snapshot().tvgIds, (QSet<QString>{u"cctv1"_s, u"phoenix"_s, u"t1"_s, u"t2"_s}));

    // A lookup outside the playlist widens the scope but registers nothing.
    const quint64 generation = scope->generation();
    scope->learn(u"Phoenix"_s, u"phoenix"_s);
    // The generation moves only when the scope grows, so learning a known name and id must leave
    // it alone.
    EXPECT_EQ(scope->generation(), generation);
    scope->learn(u"Elsewhere"_s, std::nullopt);
    EXPECT_EQ(scope->generation(), generation + 1);
    EXPECT_EQ(scope->tvgIdFor(u"Elsewhere"_s), std::nullopt);
}

class XmltvGuideCacheTest : public XmltvSourceTest {
protected:
    QString url(const char* path = "/guide.xml") const {
        return server.url(QString::fromLatin1(path)).toString();
    }
    std::shared_ptr<const XmltvGuideIndex> guideFor(XmltvGuideCache& cache, const QString& name,
                                                    const char* path = "/guide.xml") {
        // Gives null when no guide could be loaded.
        return runTask(cache.guideFor(url(path), name, std::nullopt));
    }
    // A download lies in the folder and this process holds no descriptor on it: written whole and
    // closed, which the source does just before it queues the index build.
    bool aClosedDownloadWaits() const {
        const QStringList files = leftFiles();
        if (files.isEmpty())
            return false;
        // Resolves symbolic links in the folder's path, since the descriptor links compared below
        // hold resolved paths.
        const QString download = QFileInfo(QDir(downloads.path()).filePath(files.first()))
                                     .canonicalFilePath();
        // On Linux each entry here is a link to what an open descriptor refers to. QDir::System
        // keeps links whose target is not an ordinary path, such as sockets, in the listing.
        const QFileInfoList descriptors = QDir(u"/proc/self/fd"_s)
                                              .entryInfoList(QDir::AllEntries | QDir::System |
                                                             QDir::NoDotAndDotDot);
        for (const QFileInfo& descriptor : descriptors)
            if (descriptor.symLinkTarget() == download)
                return false;
        return true;
    }
};

TEST_F(XmltvGuideCacheTest, TwoLookupsAtOnceShareOneDownload) {
    server.route("GET", "/guide.xml", HttpReply::bytes(guideOf({{"a", "A"}}).toStdString()));
    XmltvGuideCache cache(options());
    // Both lookups are started before either is waited for, so the second finds the first download
    // still under way.
    const SharedFuture<std::shared_ptr<const XmltvGuideIndex>> first =
        startTask(cache.guideFor(url(), u"A"_s, std::nullopt));
    const SharedFuture<std::shared_ptr<const XmltvGuideIndex>> second =
        startTask(cache.guideFor(url(), u"A"_s, std::nullopt));
    const auto a = outcomeOf(first);
    const auto b = outcomeOf(second);
    ASSERT_TRUE(a);
    // Compares pointers: both callers get the same index, not two equal ones.
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.requestCount(), 1u);
    // Fresh: answered at once, nothing fetched.
    EXPECT_EQ(guideFor(cache, u"A"_s), a);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(XmltvGuideCacheTest, BacksOffAfterFailures) {
    server.route("GET", "/guide.xml", HttpReply::empty(503));
    XmltvGuideCache cache(options());
    for (int failure = 1; failure <= 3; ++failure) {
        EXPECT_EQ(guideFor(cache, u"A"_s), nullptr);
        EXPECT_EQ(server.requestCount(), std::size_t(failure));
        // Moves on by 60 s, then 120 s, and each next lookup asks the server at once, so the wait
        // is over exactly at its end. After the third failure the step is 240 less 1, or 239 s.
        clock.advance(XmltvGuideCache::backoff(failure) - (failure == 3 ? seconds(1) : seconds(0)));
    }
    // 239 s after the third failure: nothing is asked.
    EXPECT_EQ(guideFor(cache, u"A"_s), nullptr);
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(log.lines(u"guide load #3 failed for "_s).size(), 1);
    // Completes the 240 seconds, after which the fourth request goes out and finds a working
    // guide.
    clock.advance(seconds(1));
    server.route("GET", "/guide.xml", HttpReply::bytes(guideOf({{"a", "A"}}).toStdString()));
    EXPECT_NE(guideFor(cache, u"A"_s), nullptr);
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(XmltvGuideCacheTest, RebuildsOnceForAWiderScopeWhileTheOldIndexAnswers) {
    const std::string body = guideOf({{"a", "A"}, {"b", "B"}}).toStdString();
    server.route("GET", "/guide.xml", HttpReply::bytes(body));
    XmltvGuideCache cache(options());
    cache.addChannels(url(), {{u"A"_s, std::nullopt}});
    const auto narrow = guideFor(cache, u"A"_s);
    ASSERT_TRUE(narrow);
    // The document holds both channels, but the index takes in those of the scope alone. That is
    // why a lookup for B needs a rebuild.
    EXPECT_EQ(narrow->channelIds(), QSet<QString>{u"a"_s});

    server.route("GET", "/guide.xml", HttpReply::bytes(body).stalled());
    // B is outside the scope: its lookup waits for the rebuild ...
    const SharedFuture<std::shared_ptr<const XmltvGuideIndex>> wide =
        startTask(cache.guideFor(url(), u"B"_s, std::nullopt));
    // Makes sure the rebuild is under way and held by the stalled reply before A is looked up.
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 2; }));
    // ... while A is answered at once from the old index, starting no second rebuild.
    EXPECT_EQ(guideFor(cache, u"A"_s), narrow);
    EXPECT_FALSE(wide.isFinished());
    server.releaseStalls();
    const auto rebuilt = outcomeOf(wide);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->channelIds(), (QSet<QString>{u"a"_s, u"b"_s}));
    // One rebuild served B, and the lookup of A in between added no request.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(guideFor(cache, u"A"_s), rebuilt);
}

TEST_F(XmltvGuideCacheTest, ADayOldIndexIsFetchedWholeAgain) {
    server.route("GET", "/guide.xml", [](const RecordedRequest& request) {
        // Any conditional request gets a 304, so a new body can be had only by asking without
        // validators.
        if (request.hasHeader("If-None-Match"))
            return HttpReply::empty(304);
        return HttpReply::bytes(guideOf({{"a", "A"}}).toStdString()).withHeader("ETag", "\"v1\"")
            .withHeader("Cache-Control", "max-age=3600");
    });
    XmltvGuideCache cache(options());
    ASSERT_TRUE(guideFor(cache, u"A"_s));
    // Past the max-age of one hour but well within a day, so the refresh may still be conditional.
    clock.advance(std::chrono::hours(2));
    guideFor(cache, u"A"_s); // stale: refreshed in the background, conditionally
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 2; }));
    EXPECT_EQ(server.requests()[1].header("If-None-Match"), "\"v1\"");
    // The condition is never true, so this runs events for the full 100 ms. It lets the 304 be
    // taken in before the clock jumps.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    // The indexed body is now 27 hours old, and the 304 in between did not replace it. Sending the
    // validator again would bring no new body to index.
    clock.advance(std::chrono::hours(25));
    guideFor(cache, u"A"_s);
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 3; }));
    EXPECT_FALSE(server.requests()[2].hasHeader("If-None-Match"));
}

TEST_F(XmltvGuideCacheTest, ClearCancelsARunningDownloadQuietlyAndKeepsTheScope) {
    server.route("GET", "/guide.xml",
                 HttpReply::bytes(guideOf({{"a", "A"}}).toStdString()).stalled());
    XmltvGuideCache cache(options());
    cache.addChannels(url(), {{u"A"_s, u"a"_s}});
    const SharedFuture<std::shared_ptr<const XmltvGuideIndex>> waiting =
        startTask(cache.guideFor(url(), u"A"_s, std::nullopt));
    // The request has reached the server and its reply is stalled, so clear() meets a download
    // that is really running.
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 1; }));
    cache.clear();
    EXPECT_EQ(outcomeOf(waiting), nullptr);
    EXPECT_TRUE(log.lines(u"XmltvEpgSource"_s).isEmpty()) << log.lines().join(u'\n').toStdString();
    // The downloaded state is gone, but the channels registered before clear() still give their
    // ids.
    EXPECT_EQ(runTask(cache.tvgIdFor(url(), u"A"_s)), u"a"_s);

    server.releaseStalls();
    cache.dispose();
    // A disposed cache answers null and starts no new load that could leave a file.
    EXPECT_EQ(guideFor(cache, u"A"_s), nullptr);
    EXPECT_TRUE(leftFiles().isEmpty());
}

// Disposing while the index build waits for its busy worker stops the build before it reads a
// byte: the broken guide it would fail on logs nothing, and the download goes.
TEST_F(XmltvGuideCacheTest, DisposeStopsAQueuedIndexBuildUnread) {
    server.route("GET", "/guide.xml", HttpReply::bytes("<tv><channel id=\"a\">"));
    // Taken before the lookup starts, so the index build is queued behind it and cannot begin.
    const auto release = holdWorker(u"xmltv-index"_s);
    XmltvGuideCache cache(options());
    const SharedFuture<std::shared_ptr<const XmltvGuideIndex>> waiting =
        startTask(cache.guideFor(url(), u"A"_s, std::nullopt));
    // Without this wait dispose() could cancel the download itself, and the queued build would go
    // untested.
    ASSERT_TRUE(processEventsUntil([&] { return aClosedDownloadWaits(); }));
    cache.dispose();
    // Comes after dispose(), so the build first gets its thread when the stop is already set. In
    // the other order it could read the broken guide and log a failure.
    release->release();
    EXPECT_EQ(outcomeOf(waiting), nullptr);
    EXPECT_TRUE(log.lines(u"XmltvEpgSource"_s).isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u',').toStdString();
}

} // namespace
} // namespace kestro::test
