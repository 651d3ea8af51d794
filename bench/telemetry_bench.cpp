// The telemetry client's two costs on the UI thread. An offline-queue add at 1,000 items
// writes the whole preferences file again: yardstick, a bare QSaveFile write of the same bytes
// (goal: at most 2x). `track` to a loopback service: yardstick, a bare QNetworkAccessManager
// POST of the same body to the same service (goal: at most 1.5x).

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "await_task.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/stats_config.h"
#include "support/loopback_http_server.h"
#include "tamb_status/offline_storage_manager.h"
#include "tamb_status/tamb_connectivity.h"
#include "tamb_status/tamb_http_client.h"
#include "tamb_status/tamb_status.h"

namespace {

using namespace kestro;
using Json = nlohmann::ordered_json;

// Always answers online and drops the change callback, so code that uses it is never told of a
// lost or regained connection during a run.
class OnlineConnectivity final : public Connectivity {
public:
    std::vector<ConnectionKind> current() const override { return {ConnectionKind::online}; }
    void watch(OnChange) override {}
};

// Only the "n" property and the timestamp depend on i, so bodies differ while their size stays
// nearly equal: i = 5 gives n = 5 and a time 5 ms after that of i = 0.
EventRequest benchEvent(int i) {
    return EventRequest{QStringLiteral("0123456789abcdef0123456789abcdef"),
                        QStringLiteral("11111111-2222-4333-8444-555555555555"),
                        QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"),
                        QStringLiteral("playback_start"),
                        QStringLiteral("playback"),
                        Json{{"source_type", "webdav"}, {"source_category", "fileShare"},
                             {"is_offline", false}, {"n", i}},
                        1'700'000'000'000 + i};
}

// The member order matters: members are destroyed in reverse, so the queue goes before the store
// it was built on, and the folder that holds the store's file goes last.
struct FullQueue {
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<OfflineStorageManager> queue;

    FullQueue() {
        store = bench::await(PreferencesStore::open(dir.filePath(QStringLiteral("p.json"))));
        queue = std::make_unique<OfflineStorageManager>(*store,
                                                        std::make_shared<OnlineConnectivity>());
        queue->init();
        // Fills the queue up to its limit, one awaited add at a time, so the benchmarks start from
        // a full queue.
        for (int i = 0; i < OfflineStorageManager::kMaxItems; ++i)
            bench::await(queue->queueEvent(benchEvent(i)));
        // Lets the writes caused by the fill finish here, or the first timed iteration would pay
        // for them.
        bench::await(store->settle());
    }
};

void BM_QueueAddAtThousand(benchmark::State& state) {
    FullQueue full;
    int i = 0;
    for (auto _ : state) {
        bench::await(full.queue->queueEvent(benchEvent(++i)));
        // Inside the timed part on purpose: the file write is the cost being measured, and without
        // this wait an iteration could end before it.
        bench::await(full.store->settle());
    }
}
BENCHMARK(BM_QueueAddAtThousand)->Unit(benchmark::kMillisecond);

void BM_BareSaveFileOfTheSameBytes(benchmark::State& state) {
    // Builds the same full queue only to obtain the real file content; the measured loop never
    // touches the queue.
    FullQueue full;
    QFile file(full.store->path());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString path = full.dir.filePath(QStringLiteral("bare.json"));
    for (auto _ : state) {
        // QSaveFile writes to a temporary file and puts it in place on commit, so each iteration
        // needs a new object and the commit belongs to the timing. The target is a separate file
        // beside the store's own.
        QSaveFile save(path);
        save.open(QIODevice::WriteOnly);
        save.write(bytes);
        benchmark::DoNotOptimize(save.commit());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_BareSaveFileOfTheSameBytes)->Unit(benchmark::kMillisecond);

// One server for both network benchmarks, created on first use and kept until the program exits,
// so its start-up falls outside the timed loops and both sides talk to the same service.
kestro::test::LoopbackHttpServer& service() {
    static kestro::test::LoopbackHttpServer server;
    // The static flag exists for its initializer, which runs once and so registers the routes
    // once, however often service() is called.
    static const bool routed = [] {
        server.route("POST", "/api/v1/track", kestro::test::HttpReply::json({{"code", 0}}));
        server.route("POST", "/api/v1/heartbeat",
                     kestro::test::HttpReply::json({{"success", true}}));
        return true;
    }();
    (void)routed;
    return server;
}

void BM_TrackToLoopback(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = bench::await(PreferencesStore::open(dir.filePath(QStringLiteral("p.json"))));
    // Starts from the application's own configuration and replaces the key and the base address,
    // so events go to the loopback server.
    TambStatusConfig config = StatsConfig::config();
    config.appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    config.serviceBaseUrl = service().baseUrl();
    TambEnvironment environment;
    environment.preferences = store.get();
    environment.connectivity = std::make_shared<OnlineConnectivity>();
    bench::await(TambStatus::init(config, environment));
    TambStatus& status = TambStatus::instance();
    // Copied out before the loop, so building the JSON object is not charged to track.
    const Json properties = benchEvent(0).properties.value();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::await(status.track("playback", "playback_start", properties)));
}
BENCHMARK(BM_TrackToLoopback)->Unit(benchmark::kMicrosecond);

void BM_BarePostOfTheSameBody(benchmark::State& state) {
    // Built once, so the loop does not pay for a new manager and an open connection can be reused
    // between posts.
    QNetworkAccessManager manager;
    // The client's own encoder produces the body from the same kind of event, once and outside the
    // timing.
    const QByteArray body = TambHttpClient::encodeBody(benchEvent(0).toJson());
    QNetworkRequest request(QUrl(service().baseUrl() + QStringLiteral("/api/v1/track")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-App-Key", "0123456789abcdef0123456789abcdef");
    for (auto _ : state) {
        QNetworkReply* reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit the signal again, and entering the loop
        // then would wait forever.
        if (!reply->isFinished())
            loop.exec();
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}
BENCHMARK(BM_BarePostOfTheSameBody)->Unit(benchmark::kMicrosecond);

} // namespace
