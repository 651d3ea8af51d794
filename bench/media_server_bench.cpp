// Media-server clients: a flush of 100 queued progress reports against a server that answers
// each in 5 ms (goal: at most 100 x 5 ms + 100 ms, and no stall of the UI loop above 16 ms; on
// a loaded machine the fake's answers themselves take longer, which the blocking client's
// figure beside it shows, and a bare QNetworkAccessManager's figure shows what Qt's transport
// alone takes);
// Jellyfin's continue-watching row with every list answering in 5 ms (goal: at most 5 ms of
// our own work beyond the slowest answer); reading and converting a series of 10 x 500
// episodes from the loopback fake server through the adapter (goal: at most 150 ms of CPU, and
// no stall of the UI loop above 16 ms, since pages are read and converted on a pool); and the
// per-request frame: the authorization headers plus the saved-login verdict (goal: at most 2 us
// a request). The series is served by a fake in a child process, so the process's CPU is the
// client's alone, its transport included; the bare fetch of the same pages from that child
// shows the transport's share.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <httplib.h>
#include <string>

#include "await_task.h"
#include "server_child.h"
#include "data/database/app_database.h"
#include "data/database/daos/pending_report_dao.h"
#include "domain/playback/series_entry_resolver.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/jellyfin/jellyfin_api_client.h"
#include "domain/sources/media_server/saved_login.h"
#include "domain/sources/source_manager.h"
#include "domain/sync/pending_report_service.h"
#include "support/fake_media_server.h"
#include "support/unscripted_sources.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/clock.h"

using namespace kestro;

namespace {

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The longest gap between turns of the UI loop while it lives, as a 1 ms ticker sees it.
class LoopStallWatch {
public:
    LoopStallWatch() {
        sinceTick_.start();
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6);
            sinceTick_.restart();
        });
        ticker_.start();
    }
    double longestMs() const { return longest_; }

private:
    QElapsedTimer sinceTick_;
    QTimer ticker_;
    double longest_ = 0;
};

// A Jellyfin source signed in as Ana on the fake server at `baseUrl`.
MediaSource signedInSource(const QString& baseUrl, const std::string& token,
                           const std::string& userId) {
    MediaSource source;
    source.id = QStringLiteral("src");
    source.type = SourceType::jellyfin;
    source.config = {{"serverUrl", baseUrl.toStdString()},
                     {"accessToken", token},
                     {"userId", userId},
                     {"deviceId", "device-1"}};
    return source;
}

MediaSource signedInSource(test::FakeMediaServer& server) {
    return signedInSource(server.baseUrl(), server.signIn("Ana"), server.userId("Ana"));
}

constexpr char kServeLongSeriesFlag[] = "--serve-long-series";

// The child: a Jellyfin fake whose long series has 5,000 episodes. Prints its base URL, Ana's
// token and her id, a line each, and serves until its input closes.
int serveLongSeries(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    test::FakeMediaServer server(test::MediaServerKind::Jellyfin);
    server.setLargeSeriesCount(5000);
    return bench::serveUntilInputCloses({server.baseUrl(), QString::fromStdString(server.signIn("Ana")),
                                         QString::fromStdString(server.userId("Ana"))});
}

// That fake in a child process: its threads' CPU is not the client's. Ends it on destruction.
class LongSeriesServer {
public:
    LongSeriesServer()
        : baseUrl(child_.line(0)), token(child_.line(1).toStdString()), userId(child_.line(2).toStdString()) {}

    bool started() const { return child_.started(); }

private:
    bench::ServerChild child_{kServeLongSeriesFlag, 3};

public:
    QString baseUrl;
    std::string token;
    std::string userId;
};

// The UI thread's own CPU and the longest gap between turns of its loop show what of the
// client's work the UI waits for.
void BM_ReadAndConvert5000Episodes(benchmark::State& state) {
    const LongSeriesServer server;
    if (!server.started()) {
        state.SkipWithError("the fake server did not start");
        return;
    }
    JellyfinAdapter adapter(signedInSource(server.baseUrl, server.token, server.userId),
                            std::nullopt);
    double uiCpu = 0;
    double processCpu = 0;
    double longestStall = 0;
    for (auto _ : state) {
        const LoopStallWatch stalls;
        const double ui0 = threadCpuMs();
        const double process0 = processCpuMs();
        const std::vector<MediaItem> items = bench::await(adapter.getSeriesEpisodes("series-long"));
        uiCpu += threadCpuMs() - ui0;
        processCpu += processCpuMs() - process0;
        longestStall = std::max(longestStall, stalls.longestMs());
        if (items.size() != 5000)
            state.SkipWithError("not 5000 episodes");
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["ui_thread_cpu_ms"] = uiCpu / static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = processCpu / static_cast<double>(state.iterations());
    state.counters["longest_ui_stall_ms"] = longestStall;
}
BENCHMARK(BM_ReadAndConvert5000Episodes)->Unit(benchmark::kMillisecond)->Iterations(5);

// One stored source whose credentials are fine.
class OneSourceRepository : public test::UnscriptedSourceRepository {
public:
    explicit OneSourceRepository(MediaSource source) : source_(std::move(source)) {}
    QCoro::Task<std::optional<MediaSource>> get(QString id) override {
        std::optional<MediaSource> found;
        if (id == source_.id)
            found = source_;
        co_return found;
    }
    bool isLoginRejected(const QString&) const override { return false; }
    void markLoginRejected(const QString&) override {}
    void clearLoginRejected(const QString&) override {}

private:
    MediaSource source_;
};

// The hundred user-data posts both reference clients send, as the flush sends them.
struct HundredPosts {
    HundredPosts(const test::FakeMediaServer& server, const std::string& token)
        : base(server.baseUrl().toStdString()),
          authorization(R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId="device-1", )"
                        R"(Version="1.0.0", Token=")" +
                        token + "\""),
          itemPrefix("/Users/" + server.userId("Ana") + "/Items/long-ep-") {}
    std::string path(int i) const { return itemPrefix + std::to_string(i) + "/UserData"; }

    std::string base;
    std::string authorization;
    std::string itemPrefix;
    std::string body =
        R"({"PlaybackPositionTicks":600000000,"LastPlayedDate":"2024-01-15T10:00:10.000Z"})";
};

// The same hundred posts from a blocking cpp-httplib client on this thread, with no event loop
// and no second thread: about the least any client takes against the fake under the machine's
// present load, since a loaded machine wakes the fake's threads late after their 5 ms.
double blockingClientPostsMs(const HundredPosts& posts) {
    httplib::Client client(posts.base);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_default_headers({{"Authorization", posts.authorization}});
    QElapsedTimer posting;
    posting.start();
    for (int i = 1; i <= 100; ++i) {
        const httplib::Result answer = client.Post(posts.path(i), posts.body, "application/json");
        if (!answer || answer->status != 200)
            return -1;
    }
    return static_cast<double>(posting.nsecsElapsed()) / 1e6;
}

// The same hundred posts through a bare QNetworkAccessManager, each sent from the previous
// one's finished signal: the least Qt's transport takes (its network thread, the hops to it),
// with no client of ours around it.
double qtTransportPostsMs(const HundredPosts& posts) {
    QNetworkAccessManager manager;
    QEventLoop loop;
    const QByteArray body = QByteArray::fromStdString(posts.body);
    int sent = 0;
    bool failed = false;
    std::function<void()> sendNext = [&] {
        if (failed || ++sent > 100) {
            loop.quit();
            return;
        }
        QNetworkRequest request(QUrl(QString::fromStdString(posts.base + posts.path(sent))));
        request.setRawHeader("Authorization", QByteArray::fromStdString(posts.authorization));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = manager.post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, &manager, [&, reply] {
            failed = reply->error() != QNetworkReply::NoError;
            reply->deleteLater();
            sendNext();
        });
    };
    QElapsedTimer posting;
    posting.start();
    sendNext();
    loop.exec();
    return failed ? -1 : static_cast<double>(posting.nsecsElapsed()) / 1e6;
}

// Rows are replayed one after another, so the answers' 5 ms add up; our own share is what the
// flush takes beyond them. Beyond the blocking client's posts is what Qt's transport and our
// client and flush add to the least a client can take; beyond the bare QNetworkAccessManager's
// is what our client and the flush add to Qt's.
void BM_FlushHundredQueuedReports(benchmark::State& state) {
    test::FakeMediaServer server(test::MediaServerKind::Jellyfin);
    server.fault("POST", QStringLiteral("/Users/[^/]+/Items/[^/]+/UserData"),
                 {.latency = std::chrono::milliseconds(5)});
    const MediaSource source = signedInSource(server);
    QTemporaryDir dir;
    const std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(dir.filePath(QStringLiteral("kestro.db")));
    OneSourceRepository repository(source);
    CachingSourceManager sources(*db, repository);
    PendingReportDao& dao = db->pendingReportDao();
    PendingReportService service(dao, sources);
    const auto enqueueHundred = [&] {
        for (int i = 1; i <= 100; ++i)
            bench::await(dao.enqueue(source.id, QStringLiteral("long-ep-%1").arg(i), 60'000,
                                     Clock::instance().now()));
    };
    // Three runs of each reference client before everything else, not between the flushes: a
    // pause of over a second lets the fake close the idle connection, and the flush after it
    // would reconnect.
    const HundredPosts posts(server, source.config.at("accessToken").get<std::string>());
    std::vector<double> blocking;
    std::vector<double> qtTransport;
    for (int run = 0; run < 3; ++run) {
        blocking.push_back(blockingClientPostsMs(posts));
        qtTransport.push_back(qtTransportPostsMs(posts));
    }
    std::sort(blocking.begin(), blocking.end());
    std::sort(qtTransport.begin(), qtTransport.end());
    if (blocking.front() < 0 || qtTransport.front() < 0) {
        state.SkipWithError("a reference client's post failed");
        return;
    }
    // Where the flush's time goes: the same hundred posts sent bare, one after another, and
    // the removal of the hundred rows alone.
    JellyfinApiClient client(JellyfinConfig::fromJson(source.config));
    QElapsedTimer parts;
    parts.start();
    for (int i = 1; i <= 100; ++i)
        bench::await(client.updateUserData(QStringLiteral("long-ep-%1").arg(i), 600'000'000,
                                           Clock::instance().now()));
    const double barePosts = static_cast<double>(parts.nsecsElapsed()) / 1e6;
    enqueueHundred();
    const std::vector<PendingPlaybackReportRow> queued = bench::await(dao.getAll());
    parts.restart();
    bench::await(dao.removeEachIfUnchanged(queued));
    const double rowDeletes = static_cast<double>(parts.nsecsElapsed()) / 1e6;
    double longestStall = 0;
    std::vector<double> flushes;
    for (auto _ : state) {
        state.PauseTiming();
        enqueueHundred();
        state.ResumeTiming();
        const LoopStallWatch stalls;
        QElapsedTimer flushing;
        flushing.start();
        bench::await(service.flush());
        flushes.push_back(static_cast<double>(flushing.nsecsElapsed()) / 1e6);
        longestStall = std::max(longestStall, stalls.longestMs());
        state.PauseTiming();
        if (!bench::await(dao.getAll()).empty())
            state.SkipWithError("rows left after the flush");
        state.ResumeTiming();
    }
    std::sort(flushes.begin(), flushes.end());
    const double medianFlush = flushes[flushes.size() / 2];
    state.counters["longest_ui_stall_ms"] = longestStall;
    state.counters["bare_posts_ms"] = barePosts;
    state.counters["blocking_client_posts_ms"] = blocking[1];
    state.counters["qt_transport_posts_ms"] = qtTransport[1];
    state.counters["median_flush_ms"] = medianFlush;
    state.counters["median_flush_beyond_blocking_client_ms"] = medianFlush - blocking[1];
    state.counters["median_flush_beyond_qt_transport_ms"] = medianFlush - qtTransport[1];
    state.counters["row_deletes_ms"] = rowDeletes;
}
BENCHMARK(BM_FlushHundredQueuedReports)->Unit(benchmark::kMillisecond)->Iterations(5);

// Jellyfin's continue-watching row asks for the resume list, Next Up and the recent episodes at
// once; each answers in 5 ms. Our own share is what the row takes beyond the slowest answer
// (goal: at most 5 ms). The fake's own work on an answer (the recent list sorts the whole
// library) is not ours: each round first fetches the row's three requests bare, side by side,
// and the slowest of those is the answer the row waits for.
void BM_JellyfinContinueWatchingRow(benchmark::State& state) {
    test::FakeMediaServer server(test::MediaServerKind::Jellyfin);
    const test::MediaServerFault slow{.latency = std::chrono::milliseconds(5)};
    server.fault("GET", QStringLiteral("/Users/[^/]+/Items/Resume"), slow);
    server.fault("GET", QStringLiteral("/Shows/NextUp"), slow);
    server.fault("GET", QStringLiteral("/Users/[^/]+/Items"), slow);
    JellyfinAdapter adapter(signedInSource(server), std::nullopt);
    // The row's own requests, as it sent them once.
    server.clearJournal();
    bench::await(adapter.getContinueWatching(20));
    HttpClient http;
    std::vector<std::pair<QUrl, HttpHeaders>> requests;
    for (const test::MediaServerRequest& sent : server.journal()) {
        HttpHeaders headers;
        for (const auto& [name, value] : sent.headers)
            if (name == "Authorization")
                headers.set(QString::fromStdString(name), QString::fromStdString(value));
        requests.emplace_back(server.url(QString::fromStdString(sent.rawPath + '?' + sent.rawQuery)),
                              headers);
    }
    if (requests.size() != 3)
        state.SkipWithError("the row did not send three requests");
    double beyond = 0;
    double slowestAnswer = 0;
    double uiCpu = 0;
    std::size_t rowSize = 0;
    for (auto _ : state) {
        QElapsedTimer bare;
        bare.start();
        std::vector<SharedFuture<HttpResponse>> answers;
        for (const auto& [url, headers] : requests)
            answers.push_back(SharedFuture<HttpResponse>::fromTask(http.get(url, headers)));
        for (const SharedFuture<HttpResponse>& answer : answers)
            bench::await(answer.wait());
        const double slowest = static_cast<double>(bare.nsecsElapsed()) / 1e6;
        slowestAnswer += slowest;

        QElapsedTimer wall;
        wall.start();
        const double ui0 = threadCpuMs();
        const std::vector<MediaItem> row = bench::await(adapter.getContinueWatching(20));
        uiCpu += threadCpuMs() - ui0;
        beyond += static_cast<double>(wall.nsecsElapsed()) / 1e6 - slowest;
        rowSize = row.size();
        benchmark::DoNotOptimize(row.data());
    }
    if (rowSize == 0)
        state.SkipWithError("an empty row");
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["beyond_slowest_answer_ms"] = beyond / rounds;
    state.counters["slowest_bare_answer_ms"] = slowestAnswer / rounds;
    state.counters["ui_thread_cpu_ms"] = uiCpu / rounds;
    state.counters["row_items"] = static_cast<double>(rowSize);
}
BENCHMARK(BM_JellyfinContinueWatchingRow)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same ten pages fetched bare from the same child, unread: the transport's share of the
// process CPU above.
void BM_Fetch5000EpisodesUnread(benchmark::State& state) {
    const LongSeriesServer server;
    if (!server.started()) {
        state.SkipWithError("the fake server did not start");
        return;
    }
    const QString token = QString::fromStdString(server.token);
    HttpClient http;
    HttpHeaders auth{{QStringLiteral("Authorization"),
                      QStringLiteral(R"(MediaBrowser Client="Kestro", Device="Kestro", )"
                                     R"(DeviceId="device-1", Version="1.0.0", Token=")") +
                          token + QLatin1Char('"')}};
    double processCpu = 0;
    for (auto _ : state) {
        const double process0 = processCpuMs();
        for (int page = 0; page < 10; ++page) {
            const QUrl url(server.baseUrl + QStringLiteral("/Shows/series-long/Episodes?UserId=") +
                           QString::fromStdString(server.userId) + QStringLiteral("&StartIndex=") +
                           QString::number(page * 500) +
                           QStringLiteral("&Limit=500&IsVirtualItem=false&IsMissing=false"));
            benchmark::DoNotOptimize(bench::await(http.get(url, auth)).body.size());
        }
        processCpu += processCpuMs() - process0;
    }
    state.counters["process_cpu_ms"] = processCpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Fetch5000EpisodesUnread)->Unit(benchmark::kMillisecond)->Iterations(5);

// Which episode a series of 5,000 opens on (goal: at most 2 ms).
void BM_ResolveSeriesEntry5000(benchmark::State& state) {
    std::vector<MediaItem> episodes(5000);
    const Timestamp now = Clock::instance().now();
    for (int i = 0; i < 5000; ++i) {
        MediaItem& episode = episodes[static_cast<std::size_t>(i)];
        episode.id = QStringLiteral("ep-%1").arg(i);
        episode.kind = MediaKind::episode;
        episode.seasonNumber = 1 + i / 500;
        episode.episodeNumber = 1 + i % 500;
        episode.duration = std::chrono::minutes(24);
        // The first half watched over the last months, one in progress after them.
        episode.isPlayed = i < 2500;
        if (i <= 2500)
            episode.lastPlayedAt = Timestamp::fromMicros(now.microsSinceEpoch - (2500 - i) * 3'600'000'000LL);
        if (i == 2500)
            episode.resumePosition = std::chrono::minutes(10);
    }
    std::reverse(episodes.begin(), episodes.end()); // the server's order is not the watching order
    for (auto _ : state) {
        state.PauseTiming(); // the caller hands its list over; the copy is the bench's
        std::vector<MediaItem> input = episodes;
        state.ResumeTiming();
        benchmark::DoNotOptimize(resolveSeriesEntry(std::move(input)).focusIndex);
    }
}
BENCHMARK(BM_ResolveSeriesEntry5000)->Unit(benchmark::kMillisecond);

void BM_HeadersAndVerdict(benchmark::State& state) {
    JellyfinConfig config;
    config.serverUrl = QStringLiteral("http://127.0.0.1:8096");
    config.accessToken = QStringLiteral("0123456789abcdef0123456789abcdef");
    config.userId = QStringLiteral("user-ana");
    config.deviceId = QStringLiteral("5a1c7e0e-3b2f-4a43-9d1e-6f2b7c8d9e0a");
    config.legacyAuthHeader = true;
    const JellyfinApiClient client(config);
    const QString path = QStringLiteral("/Users/user-ana/Items/abc/PlaybackInfo");
    for (auto _ : state) {
        const HttpHeaders headers = client.buildAuthHeaders();
        benchmark::DoNotOptimize(headers.entries().data());
        benchmark::DoNotOptimize(savedLoginVerdict(path, true, 200));
    }
}
BENCHMARK(BM_HeadersAndVerdict)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kServeLongSeriesFlag)
        return serveLongSeries(argc, argv);
    const QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
