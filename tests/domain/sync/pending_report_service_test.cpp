#include <gtest/gtest.h>

#include "core/logging/debug_console.h"
#include "data/database/daos/pending_report_dao.h"
#include "domain/sources/manager/manager_fixture.h"
#include "domain/sync/pending_report_service.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/scripted_clock.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono;

namespace {

// Reads a refused login back as the source's status, as the stored repository does.
class RefusalAwareRepository : public MemoryRepository {
public:
    QCoro::Task<std::optional<MediaSource>> get(QString id) override {
        std::optional<MediaSource> found;
        if (MediaSource* source = find(id)) {
            found = *source;
            if (found->credentialStatus == CredentialStatus::ok && rejected.contains(id))
                found->credentialStatus = CredentialStatus::rejectedByServer;
        }
        co_return found;
    }
};

// Either form of the route: below /Users/{userId}, or Jellyfin's documented one.
const QString kUserDataRoute = QStringLiteral("(/Users/[^/]+/Items|/UserItems)/[^/]+/UserData");

// The queue over a real database file, the app's source manager with adapters from the source
// registry, and a fake Jellyfin server.
class PendingReportServiceTest : public ManagerTest {
protected:
    PendingReportServiceTest() { store.sources = {mediaServerSource(server)}; }

    std::vector<PendingPlaybackReportRow> rows() { return runTask(dao.getAll()); }
    std::size_t replays() { return replaysAt(server); }
    static std::size_t replaysAt(const FakeMediaServer& fake) {
        std::size_t count = 0;
        for (const MediaServerRequest& request : fake.journal())
            count += request.route.ends_with("/UserData") ? 1 : 0;
        return count;
    }
    void enqueue(const QString& itemId, seconds position, const QString& sourceId = "src-1") {
        runTask(service.enqueue({itemId, position, sourceId}));
    }

    ScriptedClock clock;
    QStringList console;
    ScopedInstance<DebugConsoleSink> sink{
        DebugConsoleSink{[this](const QString& line) { console << line; }}};
    FakeMediaServer server{MediaServerKind::Jellyfin};
    RefusalAwareRepository store;
    CachingSourceManager sources{*db, store,
                                 [this]() -> MediaServerSessionRevoker& { return revoker; }};
    PendingReportDao& dao = db->pendingReportDao();
    PendingReportService service{dao, sources};
};

TEST_F(PendingReportServiceTest, EnqueueKeepsOneRowPerItemAndAnEmptyQueueStaysSilent) {
    skipLogLines();
    runTask(service.flush());
    EXPECT_TRUE(newLogLines(QStringLiteral("PendingReport")).isEmpty());
    EXPECT_TRUE(server.journal().empty());

    enqueue("movie-1", 30s);
    runTask(dao.bumpAttempt("src-1", "movie-1", 2));
    clock.advance(5s);
    enqueue("movie-1", 42s);
    const auto queued = rows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].positionMs, 42'000);
    EXPECT_EQ(queued[0].attemptCount, 0);
    EXPECT_EQ(queued[0].occurredAt.microsSinceEpoch, ScriptedClock::kDefaultWallMicros + 5'000'000);
    EXPECT_EQ(newLogLines(QStringLiteral("Queued src-1/movie-1")).size(), 2);
}

// The replay carries the recorded time, not the time of the flush, on both kinds; a row of a
// source that is no longer a media server goes without a request.
TEST_F(PendingReportServiceTest, AReplayStoresThePositionAtItsRecordedTime) {
    FakeMediaServer emby(MediaServerKind::Emby);
    MediaSource embySource = mediaServerSource(emby);
    embySource.id = QStringLiteral("src-emby");
    MediaSource folder = source(QStringLiteral("src-folder"), SourceType::local,
                                CredentialStatus::ok, {{"rootPath", temp.path().toStdString()}});
    store.sources.push_back(embySource);
    store.sources.push_back(folder);
    enqueue("movie-1", 754s);
    enqueue("movie-3", 12s, "src-emby");
    enqueue("movie-1", 5s, "src-folder");
    clock.advance(1h);
    skipLogLines();

    runTask(service.flush());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(newLogLines(QStringLiteral("Flushing 3 queued report(s)")).size(), 1);
    for (auto [fake, item] : {std::pair{&server, "movie-1"}, std::pair{&emby, "movie-3"}}) {
        const auto data = fake->userData(fake->userId("Ana"), item);
        ASSERT_FALSE(data.is_null()) << item;
        EXPECT_EQ(data.at("PlaybackPositionTicks").get<qint64>(),
                  (item == std::string("movie-1") ? 754 : 12) * 10'000'000LL);
        EXPECT_TRUE(data.at("LastPlayedDate").get<std::string>().starts_with("2024-01-15T10:00:00"))
            << data.dump();
        EXPECT_FALSE(data.value("Played", false)) << "a replay never marks played";
    }
    EXPECT_EQ(replays(), 1u);
    EXPECT_EQ(replaysAt(emby), 1u);
    EXPECT_TRUE(server.journalOf("/Sessions/Playing").empty());
}

// A failure counts at most once a minute: a flush after every report of another server would
// otherwise purge a briefly unreachable server's rows within 80 s.
TEST_F(PendingReportServiceTest, FailuresCountOnceAMinuteAndTheEighthPurges) {
    server.fault("POST", kUserDataRoute, {.status = 500});
    enqueue("movie-1", 30s);
    for (int i = 0; i < 8; ++i) {
        runTask(service.flush());
        clock.advance(10s);
    }
    EXPECT_EQ(replays(), 8u) << "the row is tried on every flush";
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].attemptCount, 2) << "80 s of quick flushes count twice";

    for (int i = 0; i < 5; ++i) {
        clock.advance(1min);
        runTask(service.flush());
        ASSERT_EQ(rows().size(), 1u);
    }
    EXPECT_EQ(rows()[0].attemptCount, 7);
    clock.advance(1min);
    runTask(service.flush());
    EXPECT_TRUE(rows().empty()) << "the eighth counted failure purges the row";

    // A source that cannot be found costs attempts like any other failure.
    enqueue("movie-1", 3s, "gone");
    runTask(service.flush());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].attemptCount, 1);
    const QString lines = console.join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains("[PendingReportService] replay failed for gone/movie-1: "))
        << lines.toStdString();
}

// A source whose credentials cannot be used keeps its rows as they are, whether the store
// already says so or the server refuses the token during the replay.
TEST_F(PendingReportServiceTest, ASourceWithUnusableCredentialsKeepsItsRows) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::size_t requests;
    };
    const std::vector<Case> cases{
        {"stored as rejected, and the server still refuses",
         [this] {
             store.sources[0].credentialStatus = CredentialStatus::rejectedByServer;
             server.revokeAll();
         },
         1},
        {"needs re-entry",
         [this] { store.sources[0].credentialStatus = CredentialStatus::needsReentry; }, 0},
        {"token revoked at the server", [this] { server.revokeAll(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.sources = {mediaServerSource(server)};
        store.rejected.clear();
        runTask(sources.disposeAll());
        runTask(dao.removeForSource("src-1"));
        server.clearJournal();
        c.arrange();
        enqueue("movie-1", 30s);
        enqueue("movie-2", 40s);
        skipLogLines();

        runTask(service.flush());
        EXPECT_EQ(replays(), c.requests) << "the second row is skipped";
        const auto kept = rows();
        ASSERT_EQ(kept.size(), 2u);
        for (const auto& row : kept)
            EXPECT_EQ(row.attemptCount, 0);
        EXPECT_EQ(newLogLines(QStringLiteral("Kept the queue of 1 source(s) whose credentials "
                                             "cannot be used"))
                      .size(),
                  1);
    }
}

// A row queued anew while its older replay is on the way is neither deleted by that replay's
// success nor charged with its failure; a flush asked for meanwhile returns at once.
TEST_F(PendingReportServiceTest, ARowQueuedDuringItsReplayWaitsForTheNextFlush) {
    for (const int status : {0, 500}) {
        SCOPED_TRACE(status);
        runTask(dao.removeForSource("src-1"));
        server.clearFaults();
        server.clearJournal();
        server.fault("POST", kUserDataRoute, {.status = status, .hold = true, .times = 1});
        enqueue("movie-1", 30s);

        const SharedFuture<void> flushing = startTask(service.flush());
        ASSERT_TRUE(processEventsUntil([&] { return replays() == 1; }));
        const SharedFuture<void> second = startTask(service.flush());
        EXPECT_TRUE(second.isFinished()) << "a flush during a flush returns";
        clock.advance(3s);
        enqueue("movie-1", 90s);
        server.releaseHeld();
        ASSERT_TRUE(processEventsUntil([&] { return flushing.isFinished(); }));
        EXPECT_EQ(replays(), 1u);

        const auto kept = rows();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].positionMs, 90'000);
        EXPECT_EQ(kept[0].attemptCount, 0);
        EXPECT_FALSE(service.isFlushing());

        runTask(service.flush());
        EXPECT_TRUE(rows().empty()) << "the next flush sends the newer position";
        EXPECT_EQ(server.userData(server.userId("Ana"), "movie-1")
                      .at("PlaybackPositionTicks")
                      .get<qint64>(),
                  900'000'000);
    }

    // Delivered rows leave at the end of the flush: one queued anew after its delivery, while a
    // later row is still on the way, is kept as well.
    server.clearFaults();
    server.clearJournal();
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/Items/movie-2/UserData")),
                 {.hold = true, .times = 1});
    enqueue("movie-1", 30s);
    enqueue("movie-2", 40s);
    const SharedFuture<void> flushing = startTask(service.flush());
    ASSERT_TRUE(processEventsUntil([&] { return replays() == 2; }));
    ASSERT_FALSE(server.journalOf(server.userRoute("Ana", "/Items/movie-1/UserData")).empty())
        << "movie-1 went first";
    enqueue("movie-1", 95s);
    server.releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return flushing.isFinished(); }));
    const auto kept = rows();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].itemId, "movie-1");
    EXPECT_EQ(kept[0].positionMs, 95'000);
}

} // namespace
