/*
 * Runs the danmaku notifier from end to end against a fake HTTP server, a database file in a
 * temporary directory and a scripted clock. A test registers servers, runs a notifier call to its
 * end, and then looks at the published state, the log, the requests the server heard and the
 * stored rows. A normal load goes from the stored match through search, pick and fetch to the
 * comment cache, and the log lines show that path in order. The fake server is unknown to the
 * notifier until addServer registers it, which is how some tests get a load without servers.
 */
#include <gtest/gtest.h>

#include "data/database/app_database.h"
#include "data/database/daos/danmaku_dao.h"
#include "domain/danmaku/danmaku_builtin_servers.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "support/fake_comment_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using LoadJson = nlohmann::ordered_json;

const QString kEpisodeRef = QStringLiteral("src-1:/anime/frieren/12.mkv");
const QString kEpisodeTitle = QStringLiteral("真正的勇者");
// This id also appears in the comment route and in the names of the fixtures, so they have to
// change together.
const qint64 kEpisode = 177130012;

// The series name is a parameter so that a test can send its search to a reply of its own. There
// is no production year, which is why the log shows year=null.
QVariantMap frierenMetadata(const QString& series = QStringLiteral("葬送的芙莉莲")) {
    return {{QStringLiteral("embyType"), QStringLiteral("episode")},
            {QStringLiteral("seriesName"), series},
            {QStringLiteral("seasonNumber"), 1},
            {QStringLiteral("episodeNumber"), 12},
            {QStringLiteral("episodeName"), kEpisodeTitle}};
}

QStringList danmakuMessages(const DanmakuState& state) {
    QStringList messages;
    for (const DanmakuLogEntry& entry : state.logs)
        messages << entry.message;
    return messages;
}

// Keeps the error entries in log order, so a test can check failures without listing the whole
// log.
QStringList danmakuErrors(const DanmakuState& state) {
    QStringList errors;
    for (const DanmakuLogEntry& entry : state.logs) {
        if (entry.isError)
            errors << entry.message;
    }
    return errors;
}

class DanmakuLoadTest : public TempDirTest {
protected:
    // Sets the default replies. A test that calls serve for the same path later replaces them.
    DanmakuLoadTest() {
        server.serveFixture("/search/episodes", "search_frieren.json");
        server.serveFixture("/comment/177130012", "comments_177130012.json");
    }

    // Registers a server and returns its new id, which the cache and match lookups need. The
    // insert takes no sort order, so a second update sets it; only that field is filled in, and
    // the name and address stay as they were.
    QString addServer(const QString& name, const QString& baseUrl, qint64 sortOrder = 0) {
        const QString id = runTask(repository.insert(baseUrl, std::nullopt, std::nullopt, name));
        DanmakuServersCompanion order;
        order.sortOrder = sortOrder;
        runTask(db->danmakuDao().updateServer(id, order));
        return id;
    }

    // Runs the load to its end, so the checks after it see the final state. The defaults describe
    // the one episode that the fixtures know.
    void load(const QString& ref = kEpisodeRef, const QVariantMap& metadata = frierenMetadata(),
              const QString& title = kEpisodeTitle) {
        runTask(notifier.loadDanmaku(ref, metadata, title));
    }

    std::optional<DanmakuCacheRow> cacheOf(const QString& serverId, qint64 episode) {
        return runTask(db->danmakuDao().getCachedComments(serverId, episode));
    }

    // The order of these members matters. The repository is built from the database and the
    // notifier from both, and destruction runs in reverse, so the notifier goes before the things
    // it refers to.
    ScriptedClock clock;
    FakeCommentServer server;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath(QStringLiteral("k.db")));
    DanmakuServerRepository repository{*db, nullptr};
    DanmakuNotifier notifier{*db, &repository};
};

TEST_F(DanmakuLoadTest, SearchesPicksFetchesAndCachesThenReadsTheCache) {
    const QString id = addServer(QStringLiteral("A"), server.baseUrl());
    load();
    const DanmakuState& state = notifier.state();
    EXPECT_FALSE(state.isLoading);
    EXPECT_TRUE(state.loadAttempted);
    ASSERT_EQ(state.comments.size(), 5u);
    std::vector<double> times;
    for (const DanmakuComment& comment : state.comments)
        times.push_back(comment.time);
    // The comments come out ordered by time, and two comments at the same time are both kept.
    EXPECT_EQ(times, (std::vector<double>{0, 0, 2.25, 15.75, 30.5}));
    EXPECT_EQ(state.matchResult, (DanmakuMatchResult{kEpisode, QStringLiteral("葬送的芙莉莲"),
                                                     QStringLiteral("第12话 真正的勇者")}));
    const QStringList messages = danmakuMessages(state);
    // The whole log is compared, so this list also fixes the order of the steps. The combined
    // score is the anime score plus the episode signal: 60.0 + 52.2 = 112.2.
    const QStringList expected{
        QStringLiteral("Starting danmaku load for: 真正的勇者"),
        QStringLiteral("Found 1 enabled server(s)"),
        QStringLiteral("[A] Checking match cache..."),
        QStringLiteral("[A] No cache, matching by metadata..."),
        QStringLiteral("Metadata: embyType=episode, series=葬送的芙莉莲, season=1, ep=12, "
                       "year=null, epName=\"真正的勇者\""),
        QStringLiteral("Searching \"葬送的芙莉莲\" EP12"),
        QStringLiteral("Search returned 2 anime(s)"),
        QStringLiteral("[series] Top anime: 葬送的芙莉莲(60.0) | 葬送的芙莉莲 剧场版总集篇(11.9)"),
        QStringLiteral("[series] Picked: 葬送的芙莉莲 → 第12话 真正的勇者 (combined=112.2, ep=52.2)"),
        QStringLiteral("[A] Matched: 葬送的芙莉莲 - 第12话 真正的勇者"),
        QStringLiteral("[A] Fetching comments from API..."),
        QStringLiteral("[A] Got 5 comments"),
        QStringLiteral("Total: 5 comments loaded")};
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(danmakuErrors(state).isEmpty());

    const std::optional<DanmakuCacheRow> row = cacheOf(id, kEpisode);
    ASSERT_TRUE(row.has_value());
    // The row id joins the server id and the episode id, so the same episode is cached separately
    // for each server.
    EXPECT_EQ(row->id, id + QStringLiteral(":177130012"));
    EXPECT_EQ(row->commentCount, 5);
    // Seven days in microseconds: 7 × 86,400 × 1,000,000.
    EXPECT_EQ(row->expiresAt.microsSinceEpoch - row->fetchedAt.microsSinceEpoch, 604'800'000'000);
    const auto binding = runTask(db->danmakuDao().getMatch(kEpisodeRef, id));
    ASSERT_TRUE(binding.has_value());
    // The binding id joins the media reference and the server id, so one video can hold a match
    // for each server.
    EXPECT_EQ(binding->id, kEpisodeRef + QLatin1Char(':') + id);

    // Again: the binding and the cache answer, the server hears nothing.
    const size_t heard = server.journal().size();
    // Holding the first list makes it possible to tell equal comments from the very same list
    // after the next load.
    const SharedList<DanmakuComment> first = notifier.state().comments;
    load();
    EXPECT_EQ(server.journal().size(), heard);
    // The comments are equal but sit in a new list: the second load publishes what it read from
    // the cache instead of leaving the old list in place.
    EXPECT_EQ(notifier.state().comments, first);
    EXPECT_FALSE(notifier.state().comments.isSameList(first));
    EXPECT_TRUE(danmakuMessages(notifier.state())
                    .contains(QStringLiteral("[A] Cache hit: 葬送的芙莉莲 - 第12话 真正的勇者")));
    EXPECT_TRUE(danmakuMessages(notifier.state()).contains(QStringLiteral("[A] Using cached comments: 5")));

    // A row that expires exactly now is fetched again and replaced.
    clock.advance(std::chrono::seconds(604'800));
    load();
    // The first load made one request and the expired row made the second; the load in between
    // added none.
    EXPECT_EQ(server.journalOf("/comment/177130012").size(), 2u);
    // The scripted clock has not moved since the load, so the new fetch time can be compared
    // exactly.
    EXPECT_EQ(cacheOf(id, kEpisode)->fetchedAt, clock.now());
}

TEST_F(DanmakuLoadTest, AFailingServerIsLoggedAndTheNextOneLoads) {
    FakeCommentServer big;
    big.serveFixture("/search/episodes", "search_frieren.json");
    // Over the 32 MiB limit: that server's step fails and nothing is cached for it.
    big.serve("/comment/177130012", HttpReply::text(std::string(33 * 1024 * 1024, ' ')));
    // Sort order 0 puts the failing server first, so the good one is reached only if a failure
    // does not end the load.
    const QString failing = addServer(QStringLiteral("Big"), big.baseUrl(), 0);
    const QString good = addServer(QStringLiteral("Good"), server.baseUrl(), 1);
    load();
    const DanmakuState& state = notifier.state();
    EXPECT_EQ(state.comments.size(), 5u);
    // The count must hold before the first error is indexed below, hence the assertion that stops
    // the test.
    ASSERT_EQ(danmakuErrors(state).size(), 1);
    EXPECT_TRUE(danmakuErrors(state)[0].startsWith(QStringLiteral("[Big] Error: ")));
    EXPECT_FALSE(cacheOf(failing, kEpisode).has_value());
    EXPECT_TRUE(cacheOf(good, kEpisode).has_value());
    EXPECT_TRUE(state.loadAttempted);
}

TEST_F(DanmakuLoadTest, FilmsFallBackToTheFileNameOnlyWhenTheSearchAnswered) {
    addServer(QStringLiteral("A"), server.baseUrl());
    // These facts name no series, so the title passed to load is what gets searched for.
    const QVariantMap film{{QStringLiteral("embyType"), QStringLiteral("movie")},
                           {QStringLiteral("productionYear"), 2022}};
    server.serve("/search/episodes", HttpReply::json({{"success", false}}));
    load(QStringLiteral("src-1:/films/suzume.mkv"), film, QStringLiteral("铃芽之旅"));
    // A refused search is not the same as an empty one: the file name is not tried, and the server
    // ends with no match.
    EXPECT_TRUE(server.journalOf("/match").empty());
    // The reply carries no errorMessage, so a default text follows the prefix and the words appear
    // twice.
    EXPECT_TRUE(danmakuErrors(notifier.state()).contains(QStringLiteral("Search failed: Search failed")));
    EXPECT_TRUE(danmakuErrors(notifier.state()).contains(QStringLiteral("[A] No match found")));
    EXPECT_TRUE(notifier.state().loadAttempted);

    // Now the search succeeds with an empty list, which is the case that leads on to the file name
    // request.
    server.serve("/search/episodes", HttpReply::json({{"success", true}, {"animes", LoadJson::array()}}));
    server.serveFixture("/match", "match_movie.json");
    server.serve("/comment/160010001",
                 HttpReply::json({{"comments", {{{"p", "1,1,255"}, {"m", "铃芽"}}}}}));
    load(QStringLiteral("src-1:/films/suzume.mkv"), film, QStringLiteral("铃芽之旅"));
    ASSERT_EQ(server.journalOf("/match").size(), 1u);
    // The whole body is compared, so an unknown duration must be left out of the request, although
    // the log prints it as null.
    EXPECT_EQ(server.journalOf("/match")[0].json, (LoadJson{{"fileName", "铃芽之旅 (2022).mkv"}}));
    EXPECT_TRUE(danmakuMessages(notifier.state())
                    .contains(QStringLiteral(
                        "Fallback /match with fileName=\"铃芽之旅 (2022).mkv\" duration=null")));
    EXPECT_EQ(notifier.state().comments.size(), 1u);
    EXPECT_EQ(notifier.state().matchResult->episodeId, 160010001);
}

TEST_F(DanmakuLoadTest, BuiltInsAskOnlyWhenTheBuildGivesThemAHost) {
    // This build gives the built-ins no host: no server, and no request anywhere.
    load();
    // No server was registered and the built-ins have no host, so the load ends with this one
    // error and still counts as attempted.
    EXPECT_EQ(danmakuErrors(notifier.state()), QStringList{QStringLiteral("No enabled danmaku servers")});
    EXPECT_TRUE(notifier.state().loadAttempted);
    EXPECT_TRUE(server.journal().empty());

    const std::string token(48, 'a');
    DanmakuBuiltinServers pointed;
    pointed.servers[QStringLiteral("dandanplay")] = {server.baseUrl(), QString::fromStdString(token)};
    // The notifier already exists at this point, yet its next load finds the new host. The
    // built-in servers are therefore looked up at load time and not once at construction.
    ScopedInstance<DanmakuBuiltinServers> built(pointed);
    // With the header required, the five comments below show that the token was sent along.
    server.requireHeader("X-Danmu-Token", token);
    load();
    EXPECT_EQ(notifier.state().comments.size(), 5u);
    EXPECT_TRUE(danmakuMessages(notifier.state()).contains(QStringLiteral("Found 1 enabled server(s)")));
}

TEST_F(DanmakuLoadTest, ANewerLoadWinsOverOneStillWaiting) {
    addServer(QStringLiteral("A"), server.baseUrl());
    HttpReply held = HttpReply::text(FakeCommentServer::fixture("search_frieren.json"));
    // Just the search for "Alpha" is held back; the newer load asks for another series and gets
    // the normal reply.
    server.serveSearch("Alpha", held.stalled());
    const QString olderRef = QStringLiteral("src-1:/alpha/12.mkv");
    const SharedFuture<void> older = startTask(
        notifier.loadDanmaku(olderRef, frierenMetadata(QStringLiteral("Alpha")), QStringLiteral("Alpha 12")));
    // Waits until the older search has reached the server. Without this the newer load might start
    // first, and the test would not show two loads overlapping.
    ASSERT_TRUE(processEventsUntil([&] { return !server.journalOf("/search/episodes").empty(); }));
    // The newer load runs to its end while the older one is still held.
    load();
    server.http().releaseStalls();
    // The older load must finish before the checks, or a late write from it could go unseen.
    outcomeOf(older);
    EXPECT_EQ(notifier.state().comments.size(), 5u);
    EXPECT_EQ(danmakuMessages(notifier.state()).first(), QStringLiteral("Starting danmaku load for: 真正的勇者"));
    EXPECT_FALSE(danmakuMessages(notifier.state()).join(QLatin1Char('\n')).contains(QStringLiteral("Alpha")));
    // The overtaken load must leave nothing behind: no log line, no comments and no match for its
    // own video.
    const auto bindings = runTask(db->danmakuDao().getMatchesForMedia(olderRef));
    EXPECT_TRUE(bindings.empty());
}

TEST_F(DanmakuLoadTest, SkipClearAndSynthetic) {
    // Publishes one log line and marks the load as attempted without asking any server.
    notifier.markSkipped(QStringLiteral("Skipped"));
    EXPECT_EQ(danmakuMessages(notifier.state()), QStringList{QStringLiteral("Skipped")});
    EXPECT_TRUE(notifier.state().loadAttempted);
    // Works with no server registered. 10 minutes give 600 × 6 = 3600 comments, and the log names
    // the same 600 seconds.
    notifier.loadSynthetic(std::chrono::minutes(10));
    EXPECT_EQ(notifier.state().comments.size(), 3600u);
    EXPECT_EQ(danmakuMessages(notifier.state()).last(),
              QStringLiteral("Loaded 3600 synthetic comment(s) for a 600s item (dev)"));
    notifier.clear();
    // Comparing with a default state shows that clear also resets the log and the attempted flag.
    EXPECT_EQ(notifier.state(), DanmakuState{});
}

// ---- manual search and binding

TEST_F(DanmakuLoadTest, ASearchMergesServersByAnimeIdAndKeepsFiveKeywords) {
    FakeCommentServer second;
    second.serveFixture("/search/episodes", "search_frieren.json");
    addServer(QStringLiteral("A"), server.baseUrl(), 0);
    addServer(QStringLiteral("B"), second.baseUrl(), 1);
    // "frieren" repeats "Frieren" in another case, so two keywords are left and each server hears
    // two searches.
    const std::vector<DanmakuSearchAnime> found =
        runTask(notifier.searchAnime(QStringLiteral("葬送的芙莉莲，Frieren frieren")));
    // Two servers and two keywords bring four replies of two anime each. These eight entries merge
    // by anime id into two.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].animeTitle, QStringLiteral("葬送的芙莉莲"));
    EXPECT_EQ(server.journalOf("/search/episodes").size(), 2u);
    EXPECT_EQ(second.journalOf("/search/episodes").size(), 2u);

    runTask(notifier.searchAnime(QStringLiteral("a b c d e f g")));
    // Seven keywords are cut to five, and 2 + 5 = 7 searches in total.
    EXPECT_EQ(server.journalOf("/search/episodes").size(), 7u);
    // A manual search hands its results to the caller and leaves the published state untouched.
    EXPECT_EQ(notifier.state(), DanmakuState{});
}

TEST_F(DanmakuLoadTest, ASearchFailsOnlyWhenNothingWasFoundAndOneFailed) {
    FakeCommentServer second;
    addServer(QStringLiteral("A"), server.baseUrl(), 0);
    addServer(QStringLiteral("B"), second.baseUrl(), 1);
    second.serve("/search/episodes", HttpReply::json({{"success", false}, {"errorMessage", "down"}}));
    // One server found two anime, so the failure of the other is not passed on.
    EXPECT_EQ(runTask(notifier.searchAnime(QStringLiteral("x"))).size(), 2u);
    // Success without a list counts as an answer with no results. With nothing found anywhere, the
    // other server's error now reaches the caller.
    server.serve("/search/episodes", HttpReply::json({{"success", true}}));
    const std::exception_ptr failure = runTaskFailure(notifier.searchAnime(QStringLiteral("x")));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(describeException(failure), QStringLiteral("down"));
}

TEST_F(DanmakuLoadTest, BindingSavesEveryServerAndSkipsOneThatIsDown) {
    FakeCommentServer gone;
    // The address is taken before the server stops, so it is well formed but nobody answers there.
    const QString downUrl = gone.baseUrl();
    gone.http().stop();
    const QString down = addServer(QStringLiteral("Down"), downUrl, 0);
    const QString up = addServer(QStringLiteral("Up"), server.baseUrl(), 1);
    runTask(notifier.bindEpisode(QStringLiteral("葬送的芙莉莲"), kEpisode, QStringLiteral("第12话"), kEpisodeRef));
    const DanmakuState& state = notifier.state();
    EXPECT_EQ(state.comments.size(), 5u);
    EXPECT_TRUE(std::is_sorted(state.comments.begin(), state.comments.end(),
                               [](const auto& a, const auto& b) { return a.time < b.time; }));
    EXPECT_EQ(state.matchResult->episodeId, kEpisode);
    // Binding by hand writes no log lines, not even for the server that did not answer.
    EXPECT_TRUE(state.logs.empty());
    // The match is stored for both servers, the unreachable one included; what that one lacks is
    // the cached comments.
    EXPECT_EQ(runTask(db->danmakuDao().getMatchesForMedia(kEpisodeRef)).size(), 2u);
    EXPECT_TRUE(cacheOf(up, kEpisode).has_value());
    EXPECT_FALSE(cacheOf(down, kEpisode).has_value());

    // Unbinding drops the bindings and the cached comments of their episodes.
    runTask(notifier.unbind(kEpisodeRef));
    EXPECT_TRUE(runTask(db->danmakuDao().getMatchesForMedia(kEpisodeRef)).empty());
    EXPECT_FALSE(cacheOf(up, kEpisode).has_value());
    EXPECT_TRUE(notifier.state().comments.empty());
    EXPECT_FALSE(notifier.state().matchResult.has_value());
    EXPECT_TRUE(notifier.state().loadAttempted);
}

TEST_F(DanmakuLoadTest, BindingWithoutServersAndUnbindingWithoutBindings) {
    runTask(notifier.bindEpisode(QStringLiteral("A"), 9, QStringLiteral("E"), kEpisodeRef));
    // The chosen episode is published even though there is no server to fetch from. Matches are
    // stored per server, so none is written.
    EXPECT_EQ(notifier.state().matchResult, (DanmakuMatchResult{9, QStringLiteral("A"), QStringLiteral("E")}));
    EXPECT_TRUE(notifier.state().comments.empty());
    EXPECT_TRUE(runTask(db->danmakuDao().getMatchesForMedia(kEpisodeRef)).empty());
    // Clearing first resets the attempted flag, so the check below shows that unbind sets it even
    // when there was nothing to remove.
    notifier.clear();
    runTask(notifier.unbind(QStringLiteral("nothing:bound")));
    EXPECT_TRUE(notifier.state().loadAttempted);
    EXPECT_FALSE(notifier.state().isLoading);
}

} // namespace
} // namespace kestro::test
