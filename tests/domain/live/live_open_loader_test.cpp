/*
 * Runs the loader that turns a source into the arguments for opening live playback, with adapters,
 * clock and timers all scripted. A playlist source goes through an adapter whose groups and
 * progress the test releases by hand. A direct stream is fetched from a loopback server, and the
 * status, type and first bytes of the answer decide whether it plays as is, splits into variants
 * or opens as a channel list. A load ends in one result, either ready or failed with a reason. Its
 * time limits pass when a test advances the timers, with turns of the event loop in between to
 * deliver what is due.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "core/logging/file_log_service.h"
#include "data/models/m3u8_config.h"
#include "domain/live/live_open_loader.h"
#include "domain/sources/m3u8/m3u8_parser.h"
#include "support/app_log_tail.h"
#include "support/loopback_http_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_m3u8_adapter.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// The group name and line label of a direct stream that plays as is. asIs() spells out the same
// two texts, so they have to change together.
const LiveOpenLabels kLabels{"IPTV", "Auto"};

// Records what the loader saves; fails the save when told to.
class RecordingSourceManager : public AdapterMapSourceManager {
public:
    std::vector<MediaSource> updated;
    bool failUpdates = false;
    int adapterReads = 0;

    // Counts the lookup and then answers as the base class does, which lets a test show that a
    // cancelled load asked for no adapter.
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override {
        ++adapterReads;
        return AdapterMapSourceManager::getAdapter(std::move(sourceId));
    }
    QCoro::Task<> updateSource(MediaSource source, std::optional<CredentialStatus>) override {
        // Recorded before the throw, so that a failed save also shows up in updated; the
        // correction test expects one entry in both of its runs.
        updated.push_back(source);
        if (failUpdates)
            throw KestroError(QStringLiteral("disk full"));
        co_return;
    }
};

// Implements just the basic adapter interface, so the loader gets an adapter that has no playlist
// to offer.
class PlainAdapter : public SourceAdapter {
public:
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
};

MediaSource playlistSource(const QString& id) {
    M3u8Config config;
    config.playlistUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
    MediaSource source = MediaSource::m3u8(config, QStringLiteral("TV"));
    // The id has to match the key under which the test registers its adapter, "tv" for the
    // playlist tests.
    source.id = id;
    return source;
}

MediaSource streamSource(const QUrl& url, std::optional<TextMap> headers = std::nullopt) {
    M3u8Config config;
    config.playlistUrl = url.toString();
    // Sends the loader down the probing path. The user agent and headers set below have to show up
    // both in the request and in the arguments of the result.
    config.isDirectStream = true;
    config.streamName = QStringLiteral("My stream");
    config.userAgent = QStringLiteral("KestroTest");
    config.headers = std::move(headers);
    MediaSource source = MediaSource::m3u8(config, QStringLiteral("Stream source"));
    source.id = QStringLiteral("direct");
    return source;
}

// Three entries in two groups; the two spellings of CCTV merge into one channel with two lines.
// The text serves both as a parsed playlist and as the body of a served answer.
const char* kList = "#EXTM3U x-tvg-url=\"http://127.0.0.1:9/guide.xml\"\n"
                    "#EXTINF:-1 group-title=\"News\",CCTV-1 综合\nhttp://127.0.0.1:9/a1\n"
                    "#EXTINF:-1 group-title=\"News\",CCTV1 HD\nhttp://127.0.0.1:9/b1\n"
                    "#EXTINF:-1 group-title=\"Film\",Movies\nhttp://127.0.0.1:9/m\n";

// A load started on the loop, its answer kept once it comes.
struct Loading {
    // Shared with the coroutine that fills it, so a load that ends late still has somewhere to
    // write after the test has let go of this struct.
    std::shared_ptr<std::optional<LiveOpenResult>> result =
        std::make_shared<std::optional<LiveOpenResult>>();
    std::shared_ptr<OpenCancelToken> token = std::make_shared<OpenCancelToken>();
    std::vector<LiveOpenProgress> progress;

    bool answered() const { return result->has_value(); }
    // Call it once answered() is true; before that there is no value to refer to.
    const LiveOpenResult& answer() const { return **result; }
};

// The parameters are taken by value because a coroutine keeps them in its frame. References could
// dangle while it waits for the load.
QCoro::Task<> keepAnswer(QCoro::Task<LiveOpenResult> task,
                         std::shared_ptr<std::optional<LiveOpenResult>> into) {
    *into = co_await std::move(task);
}

// Empty means that the load was ready, so comparing with a reason fails for a success as well.
std::optional<LiveOpenFailure> failureOf(const LiveOpenResult& result) {
    if (const auto* failedResult = std::get_if<LiveOpenFailed>(&result))
        return failedResult->failure;
    return std::nullopt;
}

// Points into the given result, which must be a variable that outlives the pointer. Null stands
// for a failed load.
const LiveOpenArgs* argsOf(const LiveOpenResult& result) {
    const auto* ready = std::get_if<LiveOpenReady>(&result);
    return ready ? &ready->args : nullptr;
}

class LiveOpenLoaderTest : public ::testing::Test {
protected:
    // Puts the scripted clock in place of the global one. TearDown has to take it out again,
    // because the clock is destroyed with the fixture.
    void SetUp() override { Clock::setInstance(&clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    std::unique_ptr<Loading> start(const MediaSource& source) {
        auto loading = std::make_unique<Loading>();
        // The progress callback keeps this plain pointer, so the Loading must live as long as the
        // load can report. It is allocated on the heap so that returning it doesn't change its
        // address.
        Loading* raw = loading.get();
        spawn(keepAnswer(
                  loader.load(source, loading->token, kLabels,
                              [raw](const LiveOpenProgress& p) { raw->progress.push_back(p); }),
                  loading->result),
              QStringLiteral("test load"));
        return loading;
    }
    // A few turns of the loop: what comes at once has come.
    static void settle() {
        // This runs events that are already due and waits for nothing. Tests that depend on real
        // network traffic use processEventsUntil instead.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Registers an adapter whose groups stay unanswered until the test completes the promise,
    // which keeps the load waiting in its download. The adapter is returned so that the test can
    // report progress on it.
    std::shared_ptr<ScriptedM3u8Adapter> pendingPlaylist() {
        auto adapter = std::make_shared<ScriptedM3u8Adapter>();
        adapter->groupsAnswer = groups.future();
        sources.adapters["tv"] = adapter;
        sources.answersAtOnce = true;
        return adapter;
    }

    ScriptedClock clock;
    // The timers run on the clock, and the loader uses sources and timers. Declared in this order,
    // the loader is destroyed before the things it refers to.
    ScriptedTimers timers{clock};
    RecordingSourceManager sources;
    SourceLiveOpenLoader loader{[this]() -> SourceManager& { return sources; }, timers.starter()};
    SharedFuture<QStringList>::Promise groups;
};

} // namespace

TEST_F(LiveOpenLoaderTest, CancelledBeforeTheLoadAsksNothing) {
    Loading loading;
    loading.token->cancel();
    const LiveOpenResult result =
        runTask(loader.load(playlistSource("tv"), loading.token, kLabels, {}));
    EXPECT_EQ(failureOf(result), LiveOpenFailure::cancelled);
    // Neither an adapter was looked up nor a timer started, so the token is checked before the
    // work begins.
    EXPECT_EQ(sources.adapterReads, 0);
    EXPECT_TRUE(timers.started.empty());
}

TEST_F(LiveOpenLoaderTest, APlaylistOpensAggregatedWithItsHeadersGuideAndRevision) {
    auto adapter = std::make_shared<ScriptedM3u8Adapter>();
    adapter->currentPlaylist = M3u8Parser::parse(QString::fromUtf8(kList));
    // A revision other than zero, to show that it is carried over into the arguments.
    adapter->currentRevision = 3;
    adapter->headers = TextMap{{"User-Agent", "Kestro"}};
    sources.adapters["tv"] = adapter;
    const LiveOpenResult result = runTask(
        loader.load(playlistSource("tv"), std::make_shared<OpenCancelToken>(), kLabels, {}));
    const LiveOpenArgs* args = argsOf(result);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->sourceId, "tv");
    EXPECT_EQ(args->playlistRevision, 3);
    EXPECT_EQ(args->epgUrl, "http://127.0.0.1:9/guide.xml");
    EXPECT_EQ(args->httpHeaders, (TextMap{{"User-Agent", "Kestro"}}));
    ASSERT_EQ(args->channelGroups->size(), 2u);
    const LiveChannel& cctv = (*args->channelGroups)[0].channels.at(0);
    EXPECT_EQ(cctv.name, "CCTV-1 综合");
    EXPECT_EQ(cctv.sourceCount(), 2);
    // The deadline went with the answer.
    EXPECT_EQ(timers.pending(), 0);
}

// A bad adapter or list gets its outcome, never a throw.
TEST_F(LiveOpenLoaderTest, BadAdaptersAndListsGetTheirOutcomes) {
    struct Case {
        const char* what;
        // Sets up the adapter for one case under the same id, so that a single loader meets the
        // faults one after another and has to recover from each.
        std::function<void()> arrange;
        LiveOpenFailure expected;
    };
    const Case cases[] = {
        {"no playlist adapter", [&] { sources.adapters["tv"] = std::make_shared<PlainAdapter>(); },
         LiveOpenFailure::loadError},
        {"unknown source", [&] { sources.adapters.clear(); }, LiveOpenFailure::loadError},
        {"the adapter throws",
         [&] {
             auto adapter = std::make_shared<ScriptedM3u8Adapter>();
             // The promise has failed before the load starts, so the error comes out when the
             // loader waits for the groups.
             SharedFuture<QStringList>::Promise failing;
             failing.fail(std::make_exception_ptr(KestroError(QStringLiteral("HTTP 500"))));
             adapter->groupsAnswer = failing.future();
             sources.adapters["tv"] = adapter;
         },
         LiveOpenFailure::loadError},
        {"no groups",
         [&] {
             auto adapter = std::make_shared<ScriptedM3u8Adapter>();
             // A playlist that is present but has no groups. The next case has groups but no
             // playlist, and both count as empty.
             adapter->currentPlaylist = M3u8Playlist{};
             sources.adapters["tv"] = adapter;
         },
         LiveOpenFailure::emptyPlaylist},
        {"no playlist in memory",
         [&] {
             auto adapter = std::make_shared<ScriptedM3u8Adapter>();
             adapter->groupsAnswer = SharedFuture<QStringList>::ready(QStringList{"News"});
             sources.adapters["tv"] = adapter;
         },
         LiveOpenFailure::emptyPlaylist},
        {"groups without a channel",
         [&] {
             auto adapter = std::make_shared<ScriptedM3u8Adapter>();
             M3u8Playlist playlist;
             // The group is named but no channel belongs to it. Aggregation leaves out empty
             // groups, so nothing remains to open, which is a different outcome from an empty
             // playlist.
             playlist.groups = {"News"};
             adapter->currentPlaylist = playlist;
             sources.adapters["tv"] = adapter;
         },
         LiveOpenFailure::noChannels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const LiveOpenResult result = runTask(
            loader.load(playlistSource("tv"), std::make_shared<OpenCancelToken>(), kLabels, {}));
        EXPECT_EQ(failureOf(result), c.expected);
        // A load error must also say what went wrong. The other two outcomes are not checked for a
        // detail.
        if (c.expected == LiveOpenFailure::loadError) {
            EXPECT_TRUE(std::get<LiveOpenFailed>(result).detail);
        }
    }
}

TEST_F(LiveOpenLoaderTest, CancellingDuringTheDownloadAnswersAtOnce) {
    auto adapter = pendingPlaylist();
    auto loading = start(playlistSource("tv"));
    // Lets the load reach its wait for the groups. Otherwise the cancellation could come before
    // the download and test the same path as the case above.
    settle();
    ASSERT_FALSE(loading->answered());
    loading->token->cancel();
    settle();
    ASSERT_TRUE(loading->answered());
    EXPECT_EQ(failureOf(loading->answer()), LiveOpenFailure::cancelled);
    // The download finishing later changes nothing.
    groups.complete(QStringList{"News"});
    settle();
    EXPECT_EQ(failureOf(loading->answer()), LiveOpenFailure::cancelled);
    EXPECT_EQ(timers.pending(), 0);
}

// The watchdog: 45 s for the first byte, 30 s between reports, and a steady download cut only
// by the deadline.
TEST_F(LiveOpenLoaderTest, WatchdogAndDeadline) {
    {
        SCOPED_TRACE("0 bytes for 45 s");
        auto adapter = pendingPlaylist();
        // A report of 0 bytes is not a first byte, so the 45 s limit goes on: no answer at 44 s, a
        // timeout at 45 s.
        adapter->progress.set(PlaylistFetchProgress{0, std::nullopt, false});
        auto loading = start(playlistSource("tv"));
        settle();
        timers.advance(44s);
        settle();
        EXPECT_FALSE(loading->answered());
        timers.advance(1s);
        settle();
        ASSERT_TRUE(loading->answered());
        EXPECT_EQ(failureOf(loading->answer()), LiveOpenFailure::timeout);
        // The report of zero bytes is still passed on to the caller, and just once.
        EXPECT_EQ(loading->progress, (std::vector<LiveOpenProgress>{{0, std::nullopt}}));
    }
    {
        SCOPED_TRACE("still for 30 s after the first byte");
        // A new promise, so that this load doesn't share its future with the one that timed out
        // above.
        groups = {};
        auto adapter = pendingPlaylist();
        auto loading = start(playlistSource("tv"));
        settle();
        adapter->progress.set(PlaylistFetchProgress{0, 500, false});
        timers.advance(40s);
        // The first byte comes at 40 s, within the 45 s allowed, and from here the 30 s limit
        // counts. At 69 s the load is still waiting, although 45 s have long passed, and at 70 s
        // it times out.
        adapter->progress.set(PlaylistFetchProgress{100, 500, false});
        timers.advance(29s);
        settle();
        EXPECT_FALSE(loading->answered());
        timers.advance(1s);
        settle();
        ASSERT_TRUE(loading->answered());
        EXPECT_EQ(failureOf(loading->answer()), LiveOpenFailure::timeout);
        EXPECT_EQ(loading->progress.back(), (LiveOpenProgress{100, 500}));
    }
    {
        SCOPED_TRACE("a report every 20 s");
        groups = {};
        auto adapter = pendingPlaylist();
        auto loading = start(playlistSource("tv"));
        settle();
        qint64 received = 0;
        // Fourteen reports 20 s apart stay within the 30 s limit and bring the time to 280 s.
        // After one more report and 20 s the load ends at 300 s, though the last report is too
        // recent for the watchdog, so it is the deadline that ends it.
        for (int step = 0; step < 14; ++step) {
            adapter->progress.set(PlaylistFetchProgress{received += 10, std::nullopt, false});
            timers.advance(20s);
        }
        settle();
        EXPECT_FALSE(loading->answered()) << "280 s in";
        adapter->progress.set(PlaylistFetchProgress{received += 10, std::nullopt, false});
        timers.advance(20s);
        settle();
        ASSERT_TRUE(loading->answered());
        EXPECT_EQ(failureOf(loading->answer()), LiveOpenFailure::timeout);
    }
}

namespace {

// Direct streams, probed on a loopback server; the scripted timers hold the cap and the
// watchdog still unless a case moves them.
class LiveOpenDirectStreamTest : public LiveOpenLoaderTest {
protected:
    // Registers an adapter under the source's id and runs the load to its end. It suits answers
    // that come without moving the timers; a silent stream needs start() instead.
    LiveOpenResult open(const MediaSource& source) {
        sources.adapters[source.id] = std::make_shared<ScriptedM3u8Adapter>(true);
        return runTask(loader.load(source, std::make_shared<OpenCancelToken>(), kLabels, {}));
    }
    // Gives no lines unless the load was ready with exactly one group, so a failed load shows up
    // as a wrong count. The lines are copies, which is why a temporary result may be passed in.
    static std::vector<LiveSource> linesOf(const LiveOpenResult& result) {
        const LiveOpenArgs* args = argsOf(result);
        if (!args || args->channelGroups->size() != 1)
            return {};
        return args->channelGroups->front().channels.at(0).sources;
    }
    // The expected result for a stream that is not split up: one group, one channel with the
    // stream's own name, and one line with the address as it was given. Revision and guide keep
    // their defaults.
    LiveOpenResult asIs(const QUrl& url) {
        LiveOpenArgs args;
        args.sourceId = QStringLiteral("direct");
        args.httpHeaders = TextMap{{"User-Agent", "KestroTest"}};
        args.channelGroups = makeLiveChannelGroupList(
            {{"IPTV", {{"My stream", "IPTV", {{url.toString(), "Auto", {}}}, std::nullopt}}}});
        return LiveOpenReady{args};
    }

    LoopbackHttpServer server;
};

} // namespace

TEST_F(LiveOpenDirectStreamTest, AVideoAnswerPlaysAsIsWithoutItsBody) {
    // Shared with the server, which goes on counting into it after the reply has been handed to
    // the route.
    auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    // The body doesn't end, so a loader that read all of it would not return. The video type in
    // the headers has to be enough to decide.
    HttpReply reply =
        HttpReply::bytes(std::string(4096, '\x47'), "video/mp2t").chunked(4096, true, 5ms);
    reply.sentBytes = sent;
    server.route("GET", "/live.ts", reply);
    const QUrl url = server.url("/live.ts");
    const LiveOpenResult result = open(streamSource(url));
    // A failed load is compared as empty arguments, which fails the test without dereferencing a
    // null pointer.
    EXPECT_EQ(argsOf(result) ? *argsOf(result) : LiveOpenArgs{},
              std::get<LiveOpenReady>(asIs(url)).args);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "KestroTest");
    // The request was dropped at its headers: what the server wrote is what the socket took,
    // far from an endless stream.
    const std::size_t written = *sent;
    // The condition is never true, so this spends the full 200 ms running events while the server
    // could go on writing.
    processEventsUntil([] { return false; }, 200ms);
    EXPECT_LE(*sent - written, 4u * 1024 * 1024);
}

TEST_F(LiveOpenDirectStreamTest, StatusesAndBodiesThatPlayAsIs) {
    // Three answers that look like a list or say nothing of their type. A 404 is not read as a
    // playlist whatever its body, and bytes that are not text are taken for the stream itself. A
    // media playlist lists the segments of one stream, which must not become channels.
    server.route("GET", "/missing", HttpReply::text("#EXTM3U\n", 404));
    server.route("GET", "/binary",
                 HttpReply::bytes(std::string("\x47\x01\x02\x03", 4) + std::string(2000, 'a'), ""));
    server.route("GET", "/media-list",
                 HttpReply::text("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg1.ts\n"));
    for (const char* path : {"/missing", "/binary", "/media-list"}) {
        SCOPED_TRACE(path);
        const QUrl url = server.url(path);
        const LiveOpenResult result = open(streamSource(url));
        ASSERT_NE(argsOf(result), nullptr);
        EXPECT_EQ(*argsOf(result), std::get<LiveOpenReady>(asIs(url)).args);
    }
    // The source is saved again when a channel list is found, and for none of these answers.
    EXPECT_TRUE(sources.updated.empty());
}

TEST_F(LiveOpenDirectStreamTest, AnHlsMasterGivesOneLinePerVariantBestFirst) {
    // AVERAGE-BANDWIDTH written first supplies the bandwidth; a variant without one is none.
    server.route("GET", "/master.m3u8",
                 HttpReply::text("#EXTM3U\n"
                                 "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nlow.m3u8\n"
                                 "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=4800000,BANDWIDTH=5000000,"
                                 "RESOLUTION=1920x1080\nhigh.m3u8\n"
                                 "#EXT-X-STREAM-INF:RESOLUTION=1280x720\nnone.m3u8\n"
                                 "#EXT-X-STREAM-INF:BANDWIDTH=2500000\nmid.m3u8\n"));
    // https is not served here; a redirect on the same server stands in for the move.
    server.route("GET", "/moved", HttpReply::empty(302).withHeader("Location", "/hls/master.m3u8"));
    server.route("GET", "/hls/master.m3u8",
                 HttpReply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000000\nv1/index.m3u8\n"));

    const LiveOpenResult master = open(streamSource(server.url("/master.m3u8")));
    const std::vector<LiveSource> lines = linesOf(master);
    // Four variants are written and three count, since none.m3u8 has no bandwidth. They are sorted
    // by 4.8, 2.5 and 0.8 Mbps and not by their place in the file.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].url, server.url("/high.m3u8").toString());
    // The height of 1920x1080 and the average of 4,800,000 make up the label; the 5,000,000 that
    // follows is not used. A variant without a resolution, like mid.m3u8, is labelled by its rate
    // alone.
    EXPECT_EQ(lines[0].label, "1080p 4.8Mbps");
    EXPECT_EQ(lines[1].url, server.url("/mid.m3u8").toString());
    EXPECT_EQ(lines[1].label, "2.5Mbps");
    EXPECT_EQ(lines[2].url, server.url("/low.m3u8").toString());
    EXPECT_EQ(argsOf(master)->channelGroups->front().channels[0].name, "My stream");

    const std::vector<LiveSource> moved = linesOf(open(streamSource(server.url("/moved"))));
    ASSERT_EQ(moved.size(), 1u);
    // The variant's relative address is resolved against the address after the redirect. Resolved
    // against /moved it would have lost the /hls part.
    EXPECT_EQ(moved[0].url, server.url("/hls/v1/index.m3u8").toString());
}

// A stream saved as one stream that serves a whole list opens the list and is saved as a
// playlist source, its other settings untouched; a failed save still opens.
TEST_F(LiveOpenDirectStreamTest, AServedChannelListCorrectsTheSource) {
    server.route("GET", "/list", HttpReply::text(kList));
    QUrl url = server.url("/list?token=s");
    // The password and the token are there to be looked for in the log at the end, where neither
    // may appear.
    url.setUserInfo(QStringLiteral("u:secret"));
    const MediaSource source = streamSource(url, TextMap{{"X-Key", "k1"}});
    AppLogTail log;
    // Both runs use the same source object, which is still marked as a direct stream, so the
    // second run probes the server again.
    for (const bool failSave : {false, true}) {
        SCOPED_TRACE(failSave ? "failed save" : "saved");
        sources.updated.clear();
        sources.failUpdates = failSave;
        const LiveOpenResult result = open(source);
        const LiveOpenArgs* args = argsOf(result);
        ASSERT_NE(args, nullptr);
        // The channels come from the probed answer and not from an adapter's playlist, whose
        // revision would be passed on here.
        EXPECT_EQ(args->playlistRevision, 0);
        EXPECT_EQ(args->epgUrl, "http://127.0.0.1:9/guide.xml");
        EXPECT_EQ(args->httpHeaders, (TextMap{{"User-Agent", "KestroTest"}, {"X-Key", "k1"}}));
        ASSERT_EQ(args->channelGroups->size(), 2u);
        ASSERT_EQ(sources.updated.size(), 1u);
        const M3u8Config saved = sources.updated[0].configByKind<M3u8Config>();
        // The saved settings may differ from the old ones in this one flag. Address, credentials
        // and headers have to come through unchanged.
        M3u8Config expected = source.configByKind<M3u8Config>();
        expected.isDirectStream = false;
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(sources.updated[0].name, source.name);
    }
    // One request per run: the list is built from the body that the probe received and is not
    // downloaded a second time.
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[0].header("X-Key"), "k1");
    const QString written = log.lines().join(u'\n');
    EXPECT_TRUE(written.contains(u"[Live] source direct: the direct stream serves a channel list"))
        << written.toStdString();
    EXPECT_FALSE(written.contains(u"secret"));
    EXPECT_FALSE(written.contains(u"token=s"));
}

// The stream goes silent: an unlabelled one is cut by the 10 s cap, while 1,024 printable bytes
// or a playlist's type disarm the cap and get the watchdog's 45 s for the first byte and 30 s
// after one. (The playlist type is not text/*: the test server gzips those, and its compressor
// would hold back a one-byte chunk.)
TEST_F(LiveOpenDirectStreamTest, SilenceAfterTheHeadersOrTheFirstBytes) {
    // A reply of one chunk and then a pause of 100 s in real time, which is longer than the test
    // runs, so the stream looks silent.
    server.route("GET", "/silent", HttpReply::bytes("a", "").chunked(1, true, 100s));
    server.route("GET", "/headers", HttpReply::bytes("", "").silentAfterHeaders());
    server.route("GET", "/kilo",
                 HttpReply::bytes(std::string(1024, 'a'), "").chunked(1024, true, 100s));
    server.route("GET", "/list-headers",
                 HttpReply::bytes("", "application/x-mpegurl").silentAfterHeaders());
    server.route("GET", "/list-one",
                 HttpReply::bytes("#", "application/x-mpegurl").chunked(1, true, 100s));
    struct Case {
        const char* path;
        // In scripted time, counted from the start of the load.
        std::chrono::seconds answersAt;
    };
    for (const Case& c : {Case{"/silent", 10s}, Case{"/headers", 10s}, Case{"/kilo", 30s},
                          Case{"/list-headers", 45s}, Case{"/list-one", 30s}}) {
        SCOPED_TRACE(c.path);
        const QUrl url = server.url(c.path);
        const MediaSource source = streamSource(url);
        // The load is started without waiting for its end, as it can't answer before the timers
        // are moved further down.
        sources.adapters[source.id] = std::make_shared<ScriptedM3u8Adapter>(true);
        auto loading = start(source);
        ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() > 0; }, 5s));
        // Gives the headers and first bytes 300 ms of real time to arrive before scripted time
        // moves. If the timers ran first, /list-one would still be waiting for its first byte and
        // would need 45 s instead of 30 s.
        processEventsUntil([] { return false; }, 300ms);
        // Stops one second short and checks that there is no answer yet, so each limit is tested
        // from both sides: for /silent, nothing at 9 s and an answer at 10 s.
        timers.advance(c.answersAt - 1s);
        settle();
        EXPECT_FALSE(loading->answered());
        timers.advance(1s);
        ASSERT_TRUE(processEventsUntil([&] { return loading->answered(); }, 5s));
        // Silence is no failure for a direct stream. The load answers with the stream as it is,
        // where a playlist source would get a timeout.
        ASSERT_NE(argsOf(loading->answer()), nullptr);
        EXPECT_EQ(*argsOf(loading->answer()), std::get<LiveOpenReady>(asIs(url)).args);
        // The wait for a request at the top of the loop looks for a count above zero, so the count
        // has to start from nothing for each path.
        server.clearRequests();
    }
}
