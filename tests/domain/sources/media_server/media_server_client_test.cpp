/*
 * Runs the Emby and Jellyfin clients against loopback servers and checks both what they send and
 * what they make of the answers. A fixture repeats its tests for both kinds, at the root and under
 * a mount, with a fake server that journals requests and can be told to fail on chosen routes. The
 * usual path is to sign in, clear the journal or set a fault, run one call to its end, then read
 * the journal, the result or the log. Faults and the journal last through a test, so steps that
 * follow one another clear or override what came before.
 */
#include <QRegularExpression>
#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/models/emby/emby_json.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/jellyfin/jellyfin_api_client.h"
#include "domain/sources/media_server/item_conversion.h"
#include "domain/sources/media_server/media_server_session_revoker.h"
#include "domain/sources/media_server/request_failure.h"
#include "domain/sources/source_providers.h"
#include "support/app_log_tail.h"
#include "support/fake_media_server.h"
#include "support/loopback_http_server.h"
#include "support/raw_loopback_listeners.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Json = nlohmann::ordered_json;

namespace {

// One combination the fixture's tests run under; an empty `mount` puts the server at the root of
// its address.
struct Setup {
    MediaServerKind kind;
    std::string mount;
};

// Test names may hold only letters, digits and underscores, so the mount is named by a word
// instead of its path. The four setups must give four different names.
std::string nameOf(const ::testing::TestParamInfo<Setup>& info) {
    return std::string(info.param.kind == MediaServerKind::Emby ? "Emby" : "Jellyfin") +
           (info.param.mount.empty() ? "AtTheRoot" : "Mounted");
}

// Runs a call that is meant to fail and hands back its exception. The failure recorded for an
// unexpected success is non-fatal, because GoogleTest's fatal ones can't be used in a function
// that returns a value.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task) {
    const std::exception_ptr error = runTaskFailure(std::move(task));
    if (!error)
        ADD_FAILURE() << "the call succeeded";
    return error;
}

// Keys come back in the order they were sent. A missing body and one that isn't an object both
// give an empty list, so a table row with no keys matches a request without a body.
std::vector<std::string> keysOf(const std::optional<Json>& json) {
    std::vector<std::string> keys;
    if (json && json->is_object())
        for (const auto& [key, value] : json->items())
            keys.push_back(key);
    return keys;
}

// GoogleTest builds a new fixture for each test and parameter, so journal, faults and logins don't
// carry over from one test to the next.
class MediaServerClientTest : public ::testing::TestWithParam<Setup> {
protected:
    bool emby() const { return GetParam().kind == MediaServerKind::Emby; }

    // An empty `base` means the fixture's own server, given with a trailing slash so that each
    // such client also has to join its paths correctly. Passing a base points the client at
    // another listener while the rest of the login stays the same.
    std::unique_ptr<EmbyApiClient> makeClient(std::optional<QString> token,
                                              std::optional<SavedLoginObserver> observer = {},
                                              QString base = {},
                                              MediaServerClientOptions options = {}) const {
        MediaServerConfig shared;
        shared.serverUrl = base.isEmpty() ? server.baseUrl() + "/" : base;
        shared.accessToken = std::move(token);
        shared.userId = QString::fromStdString(server.userId("Ana"));
        shared.deviceId = QStringLiteral("device-1");
        return clientOf(shared, std::move(observer), options);
    }

    // Builds the client of the parameter's kind but returns it through the Emby type, from which
    // the Jellyfin client derives, so a test body is written once for both.
    std::unique_ptr<EmbyApiClient> clientOf(const MediaServerConfig& shared,
                                            std::optional<SavedLoginObserver> observer = {},
                                            MediaServerClientOptions options = {}) const {
        if (emby()) {
            EmbyConfig config;
            // Assigns only the shared base part of the config; the fields a kind adds keep their
            // defaults. For Jellyfin that leaves the legacy header off, as the exclusive header
            // checks need.
            static_cast<MediaServerConfig&>(config) = shared;
            return std::make_unique<EmbyApiClient>(config, std::move(observer), options);
        }
        JellyfinConfig config;
        static_cast<MediaServerConfig&>(config) = shared;
        return std::make_unique<JellyfinApiClient>(config, std::move(observer), options);
    }

    // Also stores the new token in the fixture, where `authValue` and later `makeClient` calls
    // read it. After a second sign-in `authValue` describes the second client, not the first.
    std::unique_ptr<EmbyApiClient> signedIn(std::optional<SavedLoginObserver> observer = {}) {
        token = QString::fromStdString(server.signIn("Ana"));
        return makeClient(token, std::move(observer));
    }

    // The value a client from `signedIn` should send. Client, device and version are the config's
    // defaults, since `makeClient` sets none of them.
    std::string authValue() const {
        return R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId="device-1", Version="1.0.0", Token=")" +
               token.toStdString() + "\"";
    }

    // A route on Ana's data in the form the kind documents, for a fault.
    QString userRoutePattern(const std::string& legacyRest) const {
        return QString::fromStdString(server.userRoute("Ana", legacyRest));
    }

    // Built from the test's parameter before the test body runs, so kind and mount are fixed for
    // the whole test.
    FakeMediaServer server{GetParam().kind, {.mount = GetParam().mount}};
    QString token;
    // Must equal the id the server gives Ana, because the clients take theirs from the server
    // while expected routes are written with this one.
    const std::string user = "user-ana";
};

// Jellyfin is also mounted at "/emby", which shows that the mount comes from the configured
// address and isn't tied to the kind.
INSTANTIATE_TEST_SUITE_P(Kinds, MediaServerClientTest,
                         ::testing::Values(Setup{MediaServerKind::Emby, ""},
                                           Setup{MediaServerKind::Emby, "/emby"},
                                           Setup{MediaServerKind::Jellyfin, ""},
                                           Setup{MediaServerKind::Jellyfin, "/emby"}),
                         nameOf);

} // namespace

// Each operation's method, route, ordered query and body keys as the servers document them.
TEST_P(MediaServerClientTest, EachOperationSendsItsDocumentedRequest) {
    const auto client = signedIn();
    const std::string u = "/Users/" + user;
    // Filters that keep placeholder items out of lists. Most list requests end with them, in this
    // order.
    const Pairs present{{"IsVirtualItem", "false"}, {"IsMissing", "false"}};
    // Appends the shared filters after a row's own pairs. The library row spells them out instead,
    // since its date and rating filters come after them.
    const auto with = [&](Pairs pairs, bool presentOnly = true) {
        if (presentOnly)
            pairs.insert(pairs.end(), present.begin(), present.end());
        return pairs;
    };
    const std::string images = "Primary,Backdrop,Thumb";
    const std::string list = "Overview,PrimaryImageAspectRatio,UserData";
    const std::string detail = "Overview,Genres,People,CommunityRating,OfficialRating,"
                               "ProductionYear,PremiereDate,RunTimeTicks,UserData";
    PlaybackSession session{"ps-1", QStringLiteral("ms-1"), "DirectStream"};
    // A row holds the call and the one request expected from it. Routes are written without the
    // mount and, for user data, in the "/Users/{id}" form whatever the kind.
    struct Row {
        const char* name;
        std::function<void()> call;
        std::string method;
        std::string route;
        Pairs query;
        std::vector<std::string> bodyKeys;
    };
    // Fills the optional filters, so the row shows their conversion: the years 1990 and 2020
    // become the full range 1990-01-01 to 2020-12-31. No item types are given, and the request
    // then asks for "Movie,Series".
    LibraryItemsQuery libraryQuery{std::nullopt, "lib-movies", 6.5, true, "SortName", "Ascending",
                                   0, 1990, 2020};
    // The calls are stored here and run one by one in the loop below. Logout has to stay last,
    // because it ends the login that the other rows use.
    const std::vector<Row> rows{
        {"server info", [&] { runTask(client->getServerInfo()); }, "GET", "/System/Info/Public", {}, {}},
        {"public users", [&] { runTask(client->getPublicUsers()); }, "GET", "/Users/Public", {}, {}},
        {"sign-in", [&] { runTask(client->authenticateByName("Ana", "ana-secret")); }, "POST",
         "/Users/AuthenticateByName", {}, {"Username", "Pw"}},
        {"libraries", [&] { runTask(client->getLibraries()); }, "GET", u + "/Views", {}, {}},
        {"library items", [&] { runTask(client->getLibraryItems(libraryQuery)); }, "GET", u + "/Items",
         Pairs{{"ParentId", "lib-movies"}, {"StartIndex", "0"}, {"Limit", "50"}, {"SortBy", "SortName"},
               {"SortOrder", "Ascending"}, {"Recursive", "true"}, {"CollapseBoxSetItems", "false"},
               {"IncludeItemTypes", "Movie,Series"}, {"Fields", detail}, {"EnableImageTypes", images},
               {"IsVirtualItem", "false"}, {"IsMissing", "false"}, {"MinPremiereDate", "1990-01-01"},
               {"MaxPremiereDate", "2020-12-31"}, {"MinCommunityRating", "6.5"}},
         {}},
        {"box sets", [&] {
             runTask(client->getLibraryItems({QStringList{"BoxSet"}, "lib-boxsets", std::nullopt, false,
                                              "SortName", "Ascending", 50}));
         }, "GET", u + "/Items",
         with({{"StartIndex", "50"}, {"Limit", "50"}, {"SortBy", "SortName"}, {"SortOrder", "Ascending"},
               {"Recursive", "true"}, {"CollapseBoxSetItems", "false"}, {"IncludeItemTypes", "BoxSet"},
               {"Fields", detail}, {"EnableImageTypes", images}}), {}},
        {"collection items", [&] { runTask(client->getItems("boxset-1")); }, "GET", u + "/Items",
         with({{"ParentId", "boxset-1"}, {"StartIndex", "0"}, {"Limit", "500"},
               {"Fields", "Overview,Genres,People,CommunityRating,OfficialRating,ProductionYear,"
                          "PremiereDate,RunTimeTicks"},
               {"EnableImageTypes", images}}), {}},
        {"latest", [&] { runTask(client->getRecentlyAdded(16, std::nullopt)); }, "GET", u + "/Items/Latest",
         with({{"Limit", "16"}, {"Fields", "Overview,PrimaryImageAspectRatio,CommunityRating,"
                                           "ProductionYear,UserData"},
               {"EnableImageTypes", images}}), {}},
        {"resume", [&] { runTask(client->getContinueWatching(12)); }, "GET", u + "/Items/Resume",
         with({{"Limit", "12"}, {"Fields", list}, {"EnableImageTypes", images}, {"MediaTypes", "Video"}}), {}},
        {"next up", [&] { runTask(client->getNextUp(CancelToken(), 20)); }, "GET", "/Shows/NextUp",
         with({{"UserId", user}, {"Limit", "20"}, {"Fields", list}, {"EnableImageTypes", images},
               {"Legacynextup", "true"}, {"EnableTotalRecordCount", "false"}}), {}},
        {"recently played", [&] { runTask(client->getRecentlyPlayedEpisodes(CancelToken())); }, "GET",
         u + "/Items",
         with({{"Recursive", "true"}, {"IncludeItemTypes", "Episode"}, {"SortBy", "DatePlayed"},
               {"SortOrder", "Descending"}, {"Fields", "UserData"}, {"EnableImages", "false"},
               {"Limit", "100"}, {"EnableTotalRecordCount", "false"}}), {}},
        {"favourites", [&] { runTask(client->getFavorites(std::nullopt, "DateCreated", "Descending", 60)); },
         "GET", u + "/Items",
         with({{"Filters", "IsFavorite"}, {"Recursive", "true"}, {"StartIndex", "60"}, {"Limit", "60"},
               {"SortBy", "DateCreated"}, {"SortOrder", "Descending"},
               {"IncludeItemTypes", "Movie,Series,Episode,BoxSet"},
               {"Fields", "Overview,Genres,CommunityRating,OfficialRating,ProductionYear,PremiereDate,"
                          "RunTimeTicks,UserData"},
               {"EnableImageTypes", images}}), {}},
        {"search", [&] { runTask(client->search("C++ & Tom #1 100%")); }, "GET", u + "/Items",
         with({{"SearchTerm", "C++ & Tom #1 100%"}, {"Limit", "50"},
               {"IncludeItemTypes", "Movie,Series,Episode,Audio"}, {"Fields", list},
               {"EnableImageTypes", images}, {"Recursive", "true"}}), {}},
        {"details", [&] { runTask(client->getItemDetails("movie-1")); }, "GET", u + "/Items/movie-1",
         {{"Fields", "Overview,Genres,People,CommunityRating,OfficialRating,ProductionYear,"
                     "PremiereDate,RunTimeTicks,Chapters,UserData"}}, {}},
        {"seasons", [&] { runTask(client->getSeasons("series-1")); }, "GET", "/Shows/series-1/Seasons",
         with({{"UserId", user}, {"Fields", "Overview,PrimaryImageAspectRatio,UserData,ChildCount"}}), {}},
        {"episodes", [&] { runTask(client->getEpisodes("series-1", QString("season-1-1"))); }, "GET",
         "/Shows/series-1/Episodes",
         with({{"UserId", user}, {"SeasonId", "season-1-1"},
               {"Fields", "Overview,PrimaryImageAspectRatio,RunTimeTicks,UserData"},
               {"StartIndex", "0"}, {"Limit", "500"}}), {}},
        {"by recency", [&] { runTask(client->getEpisodesByRecency("series-1")); }, "GET", u + "/Items",
         with({{"ParentId", "series-1"}, {"Recursive", "true"}, {"IncludeItemTypes", "Episode"},
               {"SortBy", "DatePlayed"}, {"SortOrder", "Descending"}, {"Fields", "UserData"},
               {"Limit", "10"}}), {}},
        {"played", [&] { runTask(client->markPlayed("movie-3")); }, "POST", u + "/PlayedItems/movie-3", {}, {}},
        {"unplayed", [&] { runTask(client->markUnplayed("movie-3")); }, "DELETE", u + "/PlayedItems/movie-3", {}, {}},
        {"favourite", [&] { runTask(client->setFavorite("movie-3", true)); }, "POST",
         u + "/FavoriteItems/movie-3", {}, {}},
        {"not favourite", [&] { runTask(client->setFavorite("movie-3", false)); }, "DELETE",
         u + "/FavoriteItems/movie-3", {}, {}},
        {"user data", [&] { runTask(client->updateUserData("movie-3", 10, Timestamp::fromMicros(1500))); },
         "POST", u + "/Items/movie-3/UserData", {}, {"PlaybackPositionTicks", "LastPlayedDate"}},
        {"user data, unstamped", [&] { runTask(client->updateUserData("movie-3", 0, std::nullopt, false)); },
         "POST", u + "/Items/movie-3/UserData", {}, {"PlaybackPositionTicks"}},
        {"playback info", [&] { runTask(client->getPlaybackInfo("movie-1")); }, "POST",
         "/Items/movie-1/PlaybackInfo", {},
         {"UserId", "StartTimeTicks", "IsPlayback", "AutoOpenLiveStream", "MaxStreamingBitrate", "DeviceProfile"}},
        {"start", [&] { runTask(client->reportPlaybackStart("movie-1", session, 0, false)); }, "POST",
         "/Sessions/Playing",
         {}, {"ItemId", "PlaySessionId", "MediaSourceId", "PositionTicks", "PlayMethod", "CanSeek", "IsPaused"}},
        {"progress", [&] { runTask(client->reportPlaybackProgress("movie-1", 50, session, false)); }, "POST",
         "/Sessions/Playing/Progress", {},
         {"ItemId", "PlaySessionId", "MediaSourceId", "PositionTicks", "PlayMethod", "IsPaused", "CanSeek",
          "EventName"}},
        {"progress without a session",
         [&] { runTask(client->reportPlaybackProgress("movie-3", 50, std::nullopt, true)); },
         "POST", u + "/Items/movie-3/UserData", {}, {"PlaybackPositionTicks", "LastPlayedDate"}},
        {"logout", [&] { runTask(client->logout()); }, "POST", "/Sessions/Logout", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty journal, so one entry means the call sent exactly one
        // request, with no retry and no lookup beside it.
        server.clearJournal();
        row.call();
        const std::vector<MediaServerRequest> journal = server.journal();
        ASSERT_EQ(journal.size(), 1u);
        const MediaServerRequest& sent = journal[0];
        // A route on the user's data is written in its form below /Users/{userId}; Jellyfin's
        // documented form names the user in the query's first pair instead.
        std::string route = row.route;
        Pairs query = row.query;
        // Only routes under this user's own prefix change: "/Users/user-ana/Views" loses the
        // prefix and "/Views" is turned into Jellyfin's form, with the id put first in the query.
        // "/Users/Public" and "/Users/AuthenticateByName" lack the prefix and are the same on both
        // kinds.
        if (route.starts_with(u + "/") && !emby()) {
            route = server.userRoute("Ana", route.substr(u.size()));
            query.insert(query.begin(), {"userId", user});
        }
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.route, route);
        // The route is what follows the mount and the path is what was really requested, so this
        // catches a client that loses or doubles the mount.
        EXPECT_EQ(sent.path, GetParam().mount + route);
        // A comparison of ordered pairs after decoding: a search term with "&", "#" and "%" has to
        // come out as it was typed.
        EXPECT_EQ(sent.query, query);
        EXPECT_EQ(keysOf(sent.json), row.bodyKeys);
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        // Holds for each row, so the public routes and the sign-in carry the token too when the
        // client has one.
        EXPECT_EQ(sent.token, token.toStdString());
        // Each kind uses one header name only; the absence of the other is checked as well as the
        // presence of its own.
        if (emby()) {
            EXPECT_EQ(sent.header("X-Emby-Authorization"), authValue());
            EXPECT_FALSE(sent.hasHeader("Authorization"));
        } else {
            EXPECT_EQ(sent.header("Authorization"), authValue());
            EXPECT_FALSE(sent.hasHeader("X-Emby-Authorization"));
        }
    }
    // Values travel as typed: a stamp in UTC with microseconds, a search term with "+" and "%".
    const auto again = signedIn(); // the logout ended the first login
    server.clearJournal();
    runTask(again->updateUserData("movie-3", 10, Timestamp::fromMicros(1500)));
    // 1500 microseconds after the epoch is 0.0015 seconds, written with all six digits as .001500
    // and a Z for UTC.
    EXPECT_EQ(server.journal().at(0).json->at("LastPlayedDate"), "1970-01-01T00:00:00.001500Z");
}

// The session reports carry where playback starts and whether the player is paused.
TEST_P(MediaServerClientTest, SessionReportsCarryTheStartPositionAndThePausedState) {
    const auto client = signedIn();
    const PlaybackSession session{"ps-1", QStringLiteral("ms-1"), "DirectPlay"};
    // The start position must not be taken as zero: a resumed playback begins in the middle, and
    // the report carries the value given here unchanged.
    runTask(client->reportPlaybackStart("movie-1", session, 400'000'000, false));
    runTask(client->reportPlaybackProgress("movie-1", 520'000'000, session, true));
    runTask(client->reportPlaybackProgress("movie-1", 530'000'000, session, false));
    // The journal is looked up by whole route, so the progress reports, whose route begins the
    // same way, don't count as starts.
    const auto start = server.journalOf("/Sessions/Playing");
    const auto progress = server.journalOf("/Sessions/Playing/Progress");
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(start[0].json->at("PositionTicks"), 400'000'000);
    EXPECT_EQ(start[0].json->at("IsPaused"), false);
    EXPECT_EQ(progress[0].json->at("PositionTicks"), 520'000'000);
    EXPECT_EQ(progress[0].json->at("IsPaused"), true);
    // The second progress report shows that the paused state is taken from each call and doesn't
    // stick after a pause.
    EXPECT_EQ(progress[1].json->at("IsPaused"), false);
}

namespace {

// For tests outside the fixture. Each call signs Ana in anew and returns a separate client, so
// what one client has learnt about the server isn't known to the next.
std::unique_ptr<EmbyApiClient> jellyfinClient(FakeMediaServer& server) {
    JellyfinConfig config;
    config.serverUrl = server.baseUrl();
    config.accessToken = QString::fromStdString(server.signIn("Ana"));
    config.userId = QString::fromStdString(server.userId("Ana"));
    config.deviceId = QStringLiteral("device-1");
    return std::make_unique<JellyfinApiClient>(config);
}

// Every operation on the user's data, each of which must succeed.
void callEveryUserRoute(EmbyApiClient& client) {
    runTask(client.getLibraries());
    runTask(client.getLibraryItems(
        {std::nullopt, "lib-movies", std::nullopt, true, "SortName", "Ascending", 0}));
    runTask(client.getItems("boxset-1"));
    runTask(client.getRecentlyAdded(5, std::nullopt));
    runTask(client.getContinueWatching(5));
    runTask(client.getRecentlyPlayedEpisodes(CancelToken()));
    runTask(client.getFavorites(std::nullopt, "SortName", "Ascending", 0));
    runTask(client.search("Movie"));
    runTask(client.getItemDetails("movie-1"));
    runTask(client.getEpisodesByRecency("series-1"));
    runTask(client.markPlayed("movie-3"));
    runTask(client.markUnplayed("movie-3"));
    runTask(client.setFavorite("movie-3", true));
    runTask(client.setFavorite("movie-3", false));
    runTask(client.updateUserData("movie-3", 10));
}

// Tells the older form of a route from the documented one by its prefix alone.
bool belowUsers(const MediaServerRequest& request) {
    return request.route.starts_with("/Users/");
}

} // namespace

// A current Jellyfin without the older aliases gets only its documented routes, the user in
// "userId"; a missing item's 404 changes nothing. One from before them is asked in the
// documented form once per source, and in the older form from then on.
TEST(JellyfinUserRoutesTest, DocumentedFormsFirstAndTheOlderOnesOncePerSourceAfterA404) {
    using Routes = FakeMediaServerOptions::UserRoutes;
    {
        FakeMediaServer server(MediaServerKind::Jellyfin, {.userRoutes = Routes::documentedOnly});
        const auto client = jellyfinClient(server);
        callEveryUserRoute(*client);
        // Fifteen requests for fifteen calls: the documented form was taken at once and nothing
        // was tried twice.
        EXPECT_EQ(server.journal().size(), 15u);
        for (const MediaServerRequest& sent : server.journal()) {
            EXPECT_FALSE(belowUsers(sent)) << sent.route;
            EXPECT_EQ(sent.query.at(0), (std::pair<std::string, std::string>("userId", "user-ana")))
                << sent.route;
        }
        // A 404 can also mean that the item doesn't exist. This one must not make the client
        // switch forms, which the next request shows by still going to "/UserViews".
        EXPECT_NE(runTaskFailure(client->getItemDetails("nowhere")), nullptr);
        server.clearJournal();
        runTask(client->getLibraries());
        ASSERT_EQ(server.journal().size(), 1u);
        EXPECT_EQ(server.journal()[0].route, "/UserViews");
    }
    // One server serves both rounds while each round has its own client, so the second round shows
    // that the choice of form is remembered by the client and not shared.
    FakeMediaServer older(MediaServerKind::Jellyfin, {.userRoutes = Routes::legacyOnly});
    for (int source = 0; source < 2; ++source) {
        SCOPED_TRACE(source);
        older.clearJournal();
        callEveryUserRoute(*jellyfinClient(older));
        const std::vector<MediaServerRequest> sent = older.journal();
        // One more than the calls: the first documented request was refused and repeated in the
        // older form. From then on the older form is used directly, or there would be up to
        // thirty.
        ASSERT_EQ(sent.size(), 16u);
        EXPECT_EQ(sent[0].route, "/UserViews");
        EXPECT_EQ(sent[1].route, "/Users/user-ana/Views");
        // Everything but the very first request lies below "/Users/".
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), belowUsers), 15);
        // The older form already names the user in its path, so the query pair must be gone from
        // the repeated request and not just be carried over.
        EXPECT_FALSE(sent[1].queryValue("userId"));
    }
}

// Each authorization field is percent-encoded and reads back as typed when decoded as the servers
// decode it ("+" a space, "%XX" a UTF-8 byte). Read from the bytes on the wire: cpp-httplib
// decodes header values itself.
TEST_P(MediaServerClientTest, AuthorizationFieldsReachTheServerAsTyped) {
    // Accepts the connection and keeps what it receives without answering, which leaves the raw
    // header bytes to look at.
    SilentAcceptor wire;
    MediaServerConfig shared;
    shared.serverUrl = wire.baseUrl();
    shared.deviceName = QStringLiteral("Ana's \"Living room\" +50% \u00e9, 2");
    shared.deviceId = QStringLiteral("device 1+%");
    shared.clientVersion = QStringLiteral("1.0.0+build 7");
    shared.accessToken = QStringLiteral("t+/=");
    // The call can only end in a timeout, so its limits are a fraction of a second. Its failure is
    // expected and not looked at; by then the request has been written.
    failureOf(clientOf(shared, std::nullopt, MediaServerClientOptions{200ms, 300ms, {}})
                  ->authenticateByName("Ana", "ana-secret"));
    const std::string name = emby() ? "X-Emby-Authorization: " : "Authorization: ";
    const std::string received = wire.received();
    const std::size_t start = received.find(name);
    ASSERT_NE(start, std::string::npos) << received;
    // The value runs from after the header's name to the end of its line.
    const std::string value =
        received.substr(start + name.size(), received.find("\r\n", start) - start - name.size());

    // The server's reading: Key="Value" fields apart at the commas outside quotes, each value
    // percent-decoded with "+" as a space.
    const QRegularExpression field(QStringLiteral("(\\w+)=\"([^\"]*)\"(, |$)"));
    ASSERT_TRUE(value.rfind("MediaBrowser ", 0) == 0) << value;
    std::map<std::string, std::string> fields;
    // 13 is the length of "MediaBrowser " with its space; the fields start right after it.
    for (const QRegularExpressionMatch& match :
         field.globalMatch(QString::fromStdString(value.substr(13)))) {
        QByteArray encoded = match.captured(2).toLatin1();
        // Has to happen before percent-decoding. "1.0.0%2Bbuild%207" has no bare "+", so it
        // decodes to "1.0.0+build 7"; in the other order the decoded plus would be turned into a
        // space.
        encoded.replace('+', ' ');
        fields[match.captured(1).toStdString()] = QByteArray::fromPercentEncoding(encoded).toStdString();
    }
    const std::map<std::string, std::string> typed{
        {"Client", "Kestro"},
        {"Device", shared.deviceName.toStdString()},
        {"DeviceId", "device 1+%"},
        {"Version", "1.0.0+build 7"},
        {"Token", "t+/="},
    };
    // Comparing whole maps also fails on a field that is missing or was split in two by a comma
    // inside a value.
    EXPECT_EQ(fields, typed) << value;
}

// Path x status x token x observer: only answers on the server's own origin, on paths that
// depend on the saved login, judge it; a refusal reaches the caller as MediaServerLoginRejected.
TEST_P(MediaServerClientTest, AnswersJudgeTheSavedLoginOnlyWhereItCounts) {
    int rejected = 0;
    int accepted = 0;
    // Counts callbacks through references to the two counters, which are set back to zero before
    // each row.
    const SavedLoginObserver observer{[&] { ++rejected; }, [&] { ++accepted; }};
    FakeMediaServer other(GetParam().kind);
    // The two numbers at the end are the callbacks expected from a single failing request.
    struct Row {
        const char* name;
        std::string method;
        QString route;
        MediaServerFault fault;
        bool withToken;
        bool withObserver;
        int rejected;
        int accepted;
    };
    // Only the first two rows may reach the observer. The others each take away one condition: a
    // path that depends on the login, a refusing status, a token, an observer, or an answer from
    // the server's own origin.
    const std::vector<Row> rows{
        {"refused", "POST", "/Items/[^/]+/PlaybackInfo", {.status = 401}, true, true, 1, 0},
        {"forbidden", "POST", "/Items/[^/]+/PlaybackInfo", {.status = 403}, true, true, 1, 0},
        {"public users", "GET", "/Users/Public", {.status = 401}, true, true, 0, 0},
        {"server error", "POST", "/Items/[^/]+/PlaybackInfo", {.status = 500}, true, true, 0, 0},
        {"no token", "POST", "/Items/[^/]+/PlaybackInfo", {.status = 401}, false, true, 0, 0},
        {"a form's client", "POST", "/Items/[^/]+/PlaybackInfo", {.status = 401}, true, false, 0, 0},
        {"another origin's 401", "POST", "/Items/[^/]+/PlaybackInfo",
         {.redirectTo = other.baseUrl().toStdString()}, true, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rejected = accepted = 0;
        server.clearFaults();
        server.fault(row.method, row.route, row.fault);
        // Each row with a token gets a fresh login, and the client is built afterwards so that it
        // holds that row's token or none.
        token = row.withToken ? QString::fromStdString(server.signIn("Ana")) : QString();
        const auto client = makeClient(row.withToken ? std::optional<QString>(token) : std::nullopt,
                                       row.withObserver ? std::optional(observer) : std::nullopt);
        const std::exception_ptr error =
            row.method == "GET" ? failureOf(client->getPublicUsers()) : failureOf(client->getPlaybackInfo("movie-1"));
        EXPECT_EQ(rejected, row.rejected);
        EXPECT_EQ(accepted, row.accepted);
        try {
            std::rethrow_exception(error);
        } catch (const HttpException& failure) {
            EXPECT_EQ(failure.kind, HttpErrorKind::badResponse);
            // The caller still gets the ordinary HTTP failure; the rejection travels as its cause,
            // and only where the observer was told. A client without an observer therefore reports
            // a 401 as a plain bad response.
            EXPECT_EQ(static_cast<bool>(failure.cause), row.rejected == 1);
            if (failure.cause) {
                EXPECT_THROW(std::rethrow_exception(failure.cause), MediaServerLoginRejected);
            }
        } catch (...) {
            ADD_FAILURE() << describeException(std::current_exception()).toStdString();
        }
    }

    // A 204 accepts; a closed port says nothing.
    server.clearFaults();
    rejected = accepted = 0;
    const auto client = signedIn(observer);
    runTask(client->markPlayed("movie-3"));
    EXPECT_EQ(accepted, 1);
    // Listening and closing again finds a port that nothing listens on, so the connection is
    // refused at once instead of running into a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString gone = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    const auto unreachable = makeClient(token, observer, gone);
    failureOf(unreachable->markPlayed("movie-3"));
    // The sum is still the one acceptance from before: a failed connection calls neither callback.
    EXPECT_EQ(rejected + accepted, 1);
}

TEST_P(MediaServerClientTest, AnswersOfAnotherShapeFailOrFallBack) {
    const auto client = signedIn();
    // Takes a failure that was caused by the content of an answer, as opposed to its status or the
    // connection. Only the name is compared, since that is the text log lines show.
    const auto formatError = [](std::exception_ptr error) {
        return describeRequestFailure(std::move(error)) == "MediaServerFormatError";
    };
    server.fault("*", "/Users/AuthenticateByName", {.fixture = "faults/items_object.json"});
    EXPECT_TRUE(formatError(failureOf(client->authenticateByName("Ana", "ana-secret")))); // no "User"
    server.fault("*", "/Users/Public", {.fixture = "faults/items_object.json"});
    EXPECT_TRUE(formatError(failureOf(client->getPublicUsers())));
    server.fault("GET", userRoutePattern("/Items/Resume"), {.fixture = "faults/items_object.json"});
    EXPECT_TRUE(formatError(failureOf(client->getContinueWatching(5))));
    server.fault("GET", userRoutePattern("/Views"), {.fixture = "faults/numeric_id.json"});
    EXPECT_TRUE(formatError(failureOf(client->getLibraries())));
    server.fault("POST", "/Items/[^/]+/PlaybackInfo", {.fixture = "faults/no_index_stream.json"});
    EXPECT_TRUE(formatError(failureOf(client->getPlaybackInfo("movie-1"))));
    server.fault("POST", "/Items/[^/]+/PlaybackInfo", {.fixture = "faults/no_source_id.json"});
    EXPECT_TRUE(formatError(failureOf(client->getPlaybackInfo("movie-1"))));
    // An empty body and broken JSON must both count as a wrong format, not as an empty result.
    // Each fault set here takes over from the one before on the same route.
    for (const MediaServerFault& broken : {MediaServerFault{.emptyBody = true}, MediaServerFault{.badJson = true}}) {
        server.fault("GET", "/System/Info/Public", broken);
        EXPECT_TRUE(formatError(failureOf(client->getServerInfo())));
    }
    // A connection cut after ten bytes is a transport failure and must not be reported as bad
    // JSON.
    server.fault("GET", "/System/Info/Public", {.cutAfter = 10});
    EXPECT_EQ(describeRequestFailure(failureOf(client->getServerInfo())), "connectionError");

    // An answer over the 64 MiB cap fails before its body is read (sent as is: the loopback
    // server would compress a JSON type).
    LoopbackHttpServer oversized;
    // One byte over the limit: 64 * 1024 * 1024 is 67108864, the number the message names, and the
    // body has 67108865. The content is blank because it isn't meant to be parsed.
    oversized.route("GET", "/System/Info/Public", HttpReply::bytes(std::string(64 * 1024 * 1024 + 1, ' ')));
    const auto flooded = makeClient(token, std::nullopt, oversized.baseUrl());
    try {
        std::rethrow_exception(failureOf(flooded->getServerInfo()));
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind, HttpErrorKind::badResponse);
        EXPECT_TRUE(e.message().contains("limit of 67108864 bytes")) << e.message().toStdString();
    } catch (...) {
        ADD_FAILURE() << describeException(std::current_exception()).toStdString();
    }

    // The recency lists fall back to empty.
    server.fault("GET", userRoutePattern("/Items"), {.fixture = "faults/items_object.json"});
    // These lists only help to order things by recency, so a malformed answer yields an empty list
    // where the calls above fail.
    EXPECT_TRUE(runTask(client->getRecentlyPlayedEpisodes(CancelToken())).empty());
    EXPECT_TRUE(runTask(client->getEpisodesByRecency("series-1")).empty());

    // Search skips what it cannot read, and names what it found instead of a list.
    AppLogTail log;
    server.fault("GET", userRoutePattern("/Items"), {.fixture = "faults/non_object_element.json"});
    const std::vector<EmbyItem> kept = runTask(client->search("x"));
    // The list has four elements and two are usable. Each unusable one is skipped on its own with
    // its own error line, and the summary line reads "2/4".
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].id, "ok-2");
    EXPECT_EQ(log.lines(R"([ERROR] [EmbyApiClient] search("x"): skipped unparseable item)").size(), 2);
    EXPECT_EQ(log.lines(R"([INFO] [EmbyApiClient] search("x") -> 2/4 items, types=movie,episode)").size(), 1)
        << log.lines("EmbyApiClient").join("\n").toStdString();
    // The first answer has an object where the list belongs and the second has no "Items" at all.
    // Both give an empty result, and the log tells them apart as object and null.
    server.fault("GET", userRoutePattern("/Items"), {.fixture = "faults/items_object.json"});
    EXPECT_TRUE(runTask(client->search("y")).empty());
    server.fault("GET", userRoutePattern("/Items"), {.fixture = "playback/default.json"});
    EXPECT_TRUE(runTask(client->search("z")).empty());
    EXPECT_EQ(log.lines(R"([WARN] [EmbyApiClient] search("y"): unexpected response shape, Items=object)").size(), 1)
        << log.lines("EmbyApiClient").join("\n").toStdString();
    EXPECT_EQ(log.lines(R"(search("z"): unexpected response shape, Items=null)").size(), 1);
}

TEST_P(MediaServerClientTest, SearchSeasonsAndEpisodePages) {
    const auto client = signedIn();
    // The fake server searches with the term it received, so finding the item shows that the
    // special characters survived the trip in both directions.
    const std::vector<EmbyItem> found = runTask(client->search("C++ & Tom #1 100%"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "movie-3");

    // Reduces items to their ids, so that a comparison shows both which items came and in what
    // order.
    const auto ids = [](const std::vector<EmbyItem>& items) {
        std::vector<QString> out;
        for (const EmbyItem& item : items)
            out.push_back(item.id);
        return out;
    };
    EXPECT_EQ(ids(runTask(client->getSeasons("series-1"))), std::vector<QString>{"season-1-1"});
    EXPECT_EQ(ids(runTask(client->getSeasons("series-2"))),
              (std::vector<QString>{"season-2-1", "season-2-2"}));
    // The virtual fourth episode stays hidden.
    EXPECT_EQ(ids(runTask(client->getEpisodes("series-1"))),
              (std::vector<QString>{"ep-1-1", "ep-1-2", "ep-1-3"}));

    // `count` is how many episodes the server has and `kept` how many the client returns; they
    // differ only where the paging limit cuts in.
    struct Page {
        int count;
        bool counted; // whether pages carry "TotalRecordCount"
        std::size_t kept;
        std::vector<std::string> startIndexes;
    };
    // Pages hold 500 episodes. 1200 needs three requests, at 0, 500 and 1000. With a total of 500
    // the first page is known to be the last. 6000 stops after ten pages, so 5000 are kept and the
    // paging is bounded even if a server never runs out.
    const std::vector<Page> pages{
        {1200, true, 1200, {"0", "500", "1000"}},
        {500, true, 500, {"0"}},
        // Without a count a full page asks for the next, which comes back empty.
        {500, false, 500, {"0", "500"}},
        {6000, true, 5000, {"0", "500", "1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(testing::Message() << page.count << (page.counted ? " counted" : " uncounted"));
        server.countRecords(page.counted);
        server.setLargeSeriesCount(page.count);
        // Leaves only this row's requests in the journal, from which the start indexes are read.
        server.clearJournal();
        EXPECT_EQ(runTask(client->getEpisodes("series-long")).size(), page.kept);
        std::vector<std::string> starts;
        for (const MediaServerRequest& request : server.journalOf("/Shows/series-long/Episodes"))
            starts.push_back(request.queryValue("StartIndex").value_or("?"));
        EXPECT_EQ(starts, page.startIndexes);
    }
    // Puts the totals back, since the last steps page through the same series, still 6000 episodes
    // long.
    server.countRecords(true);
    // An "Items" that is no list ends the paging with what was collected.
    server.fault("GET", "/Shows/[^/]+/Episodes", {.fixture = "faults/items_object.json"});
    EXPECT_TRUE(runTask(client->getEpisodes("series-long")).empty());
    // The same on the second page keeps the first (the newest fault lets one page through).
    server.fault("GET", "/Shows/[^/]+/Episodes", {.times = 1});
    // The first page passes under the new fault, which is then used up, and the second meets the
    // older one with its malformed list. The 500 episodes already collected are returned instead
    // of an error.
    EXPECT_EQ(runTask(client->getEpisodes("series-long")).size(), 500u);
}

// A stop without a position resends what keeps the resume point, or nothing; a transcoded
// session's job is released in every case, before a stop failure reaches the caller.
TEST_P(MediaServerClientTest, StopReportsKeepTheResumePointAndReleaseTranscodes) {
    const auto client = signedIn();
    // Has no media source id, so its reports must leave that key out instead of sending it empty.
    const PlaybackSession transcode{"ps-9", std::nullopt, "Transcode"};
    const PlaybackSession direct{"ps-8", QStringLiteral("ms-1"), "DirectPlay"};
    // `release` tells whether the transcoding job must be ended; it follows from the session's
    // play method alone, not from the item.
    struct Row {
        const char* item;
        PlaybackSession session;
        std::optional<std::vector<std::string>> stopKeys; // none: no stop POST
        std::optional<qint64> positionTicks;
        bool release;
    };
    // On Emby the client decides from the item's stored state. A position worth keeping is sent
    // again, 60 % here, and an unplayed item at 0 is stopped at 0. For 3 %, 95 %, a played item at
    // 0 and an item without user data no stop is sent, as a report could alter what is stored.
    const std::vector<Row> onEmby{
        {"movie-1", direct, std::vector<std::string>{"ItemId", "PlaySessionId", "MediaSourceId", "PositionTicks"},
         43200000000, false}, // 60 %
        {"ep-1-2", transcode, std::nullopt, std::nullopt, true},  // 3 %
        {"ep-1-3", transcode, std::nullopt, std::nullopt, true},  // 95 %
        {"series-1", direct, std::vector<std::string>{"ItemId", "PlaySessionId", "MediaSourceId", "PositionTicks"},
         0, false},                                               // unplayed at 0
        {"ep-1-1", direct, std::nullopt, std::nullopt, false},    // played at 0
        {"movie-3", transcode, std::nullopt, std::nullopt, true}, // no user data
    };
    // On Jellyfin a stop is sent in each case, marked as failed and without a position, whatever
    // the item's progress is.
    const std::vector<Row> onJellyfin{
        {"ep-1-3", transcode, std::vector<std::string>{"ItemId", "PlaySessionId", "Failed"}, std::nullopt, true},
        {"movie-1", direct, std::vector<std::string>{"ItemId", "PlaySessionId", "MediaSourceId", "Failed"},
         std::nullopt, false},
    };
    for (const Row& row : emby() ? onEmby : onJellyfin) {
        SCOPED_TRACE(row.item);
        server.clearJournal();
        // The missing position is the case under test: the player ended without knowing where it
        // was.
        runTask(client->reportPlaybackStopped(row.item, std::nullopt, row.session));
        const auto stops = server.journalOf("/Sessions/Playing/Stopped");
        // Counts only the stop reports. The journal may also hold a request that looked up the
        // item, so its total isn't checked here.
        ASSERT_EQ(stops.size(), row.stopKeys ? 1u : 0u);
        if (row.stopKeys) {
            EXPECT_EQ(keysOf(stops[0].json), *row.stopKeys);
            if (row.positionTicks) {
                EXPECT_EQ(stops[0].json->at("PositionTicks"), *row.positionTicks);
            }
            if (!emby()) {
                EXPECT_EQ(stops[0].json->at("Failed"), true);
            }
        }
        const auto releases = server.journalOf("/Videos/ActiveEncodings");
        ASSERT_EQ(releases.size(), row.release ? 1u : 0u);
        if (row.release) {
            EXPECT_EQ(releases[0].method, "DELETE");
            // The release names both device and session, so it ends this session's job and not
            // another one's.
            EXPECT_EQ(releases[0].query, (Pairs{{"DeviceId", "device-1"}, {"PlaySessionId", "ps-9"}}));
        }
    }

    // With a position: that position. A failed stop still releases, then fails the call.
    server.clearJournal();
    runTask(client->reportPlaybackStopped("movie-1", 5, transcode));
    // Exactly two requests: with a position given the stored state isn't asked for. The stop comes
    // first and the release second.
    ASSERT_EQ(server.journal().size(), 2u);
    EXPECT_EQ(server.journal()[0].route, "/Sessions/Playing/Stopped");
    EXPECT_EQ(server.journal()[0].json->at("PositionTicks"), 5);
    EXPECT_EQ(server.journal()[1].route, "/Videos/ActiveEncodings");
    server.fault("POST", "/Sessions/Playing/Stopped", {.status = 500});
    server.clearJournal();
    // The caller gets the stop's own error, and the journal shows that the release was sent in
    // spite of it. A client that let the error through at once would leave the transcoding job
    // running.
    EXPECT_EQ(describeRequestFailure(failureOf(client->reportPlaybackStopped("movie-1", 5, transcode))),
              "HTTP 500");
    ASSERT_EQ(server.journal().size(), 2u);
    EXPECT_EQ(server.journal()[1].route, "/Videos/ActiveEncodings");
}

TEST_P(MediaServerClientTest, RevocationLogsItsOutcome) {
    AppLogTail log;
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    // The timers follow the scripted clock, so the wait for an answer further down takes no real
    // time.
    const MediaServerSessionRevoker revoker(MediaServerClientOptions{15s, 30s, timers.starter()});
    const QString label = emby() ? QStringLiteral("Emby") : QStringLiteral("Jellyfin");
    // Builds a saved source as the app would store it and reads the login back from it, so
    // revoking starts from stored settings and not from a client.
    const auto loginTo = [&](const QString& url, const QString& accessToken) {
        MediaSource source;
        source.id = QStringLiteral("s1");
        source.type = emby() ? SourceType::emby : SourceType::jellyfin;
        source.config = {{"serverUrl", url.toStdString()}, {"accessToken", accessToken.toStdString()},
                         {"userId", "user-ana"}, {"deviceId", "device-1"}};
        return *MediaServerLogin::of(source);
    };
    const std::string live = server.signIn("Ana");
    const QString origin = server.origin();
    MediaServerSessionRevoker& shared = const_cast<MediaServerSessionRevoker&>(revoker);
    // The same login is revoked twice. The first time ends it on the server; the second gets a
    // 401, which is logged as already retired. The third call, with the server failing, is logged
    // with its status. None of them throws.
    runTask(shared.revoke(loginTo(server.baseUrl(), QString::fromStdString(live))));
    EXPECT_FALSE(server.isLive(live));
    runTask(shared.revoke(loginTo(server.baseUrl(), QString::fromStdString(live))));
    server.fault("POST", "/Sessions/Logout", {.status = 500});
    runTask(shared.revoke(loginTo(server.baseUrl(), "t")));

    SilentAcceptor silent;
    const SharedFuture<void> waiting = startTask(shared.revoke(loginTo(silent.baseUrl(), "t")));
    // Time may move only once the request is on its way; otherwise the test wouldn't show a
    // revocation that waits for an answer.
    ASSERT_TRUE(processEventsUntil([&] { return silent.accepted() == 1; }));
    // Five seconds is well under the 15 and 30 seconds in the options, so what ends the wait is
    // the revoker's own limit.
    timers.advance(5s);
    ASSERT_TRUE(processEventsUntil([&] { return waiting.isFinished(); }));
    // Giving up must also close the connection, not just stop waiting for it.
    ASSERT_TRUE(processEventsUntil([&] { return silent.closedByClient() == 1; }));

    const QStringList lines = log.lines("[MediaServerSession]");
    // One line per attempt and no more; the checks below depend on their order.
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].endsWith(label + " login revoked on " + origin)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(label + " login not revoked on " + origin + ": already retired (HTTP 401)"));
    EXPECT_TRUE(lines[2].endsWith(label + " login not revoked on " + origin + ": HTTP 500"));
    EXPECT_TRUE(lines[3].endsWith(label + " login not revoked on " + silent.baseUrl() +
                                  ": no answer within 5000 ms"))
        << lines[3].toStdString();
    // The lines name the kind and the server, but the token must not appear in them.
    EXPECT_FALSE(lines.join("").contains(QString::fromStdString(live)));

    // The app's registry entry is the real revoker.
    server.clearFaults();
    ProviderContainer container;
    const std::string other = server.signIn("Ben");
    runTask(container.read(mediaServerSessionRevokerProvider)
                .revoke(loginTo(server.baseUrl(), QString::fromStdString(other))));
    EXPECT_FALSE(server.isLive(other));
}

TEST_P(MediaServerClientTest, TimeLimitsAndUnsendableHeaders) {
    const MediaServerClientOptions shortLimits{200ms, 400ms, {}};
    // A listener whose queue is full never completes the connection, so the connect limit is
    // reached.
    FullBacklogListener full;
    const auto hanging = makeClient(QString("t"), std::nullopt, full.baseUrl(), shortLimits);
    EXPECT_EQ(describeRequestFailure(failureOf(hanging->getServerInfo())), "connectionTimeout");
    // Here the connection succeeds and no answer follows, so the same options lead to the other
    // timeout.
    SilentAcceptor silent;
    const auto unanswered = makeClient(QString("t"), std::nullopt, silent.baseUrl(), shortLimits);
    EXPECT_EQ(describeRequestFailure(failureOf(unanswered->getServerInfo())), "receiveTimeout");

    server.fault("GET", "/System/Info/Public", {.latency = 600ms});
    // The answer takes 600 ms, longer than the connect limit of 200 ms. It still succeeds, because
    // that limit no longer applies once the connection stands.
    const auto patient = makeClient(QString("t"), std::nullopt, {}, MediaServerClientOptions{200ms, 5s, {}});
    EXPECT_TRUE(runTask(patient->getServerInfo()).is_object());

    // A line break in a value goes out encoded: it cannot end the header and start another.
    server.clearJournal();
    // The token isn't a live login, which doesn't matter: server info is a public route and
    // answers anyway.
    const auto injected = makeClient(QString("t\r\nX-Injected: 1"));
    runTask(injected->getServerInfo());
    const auto sent = server.journal();
    // Exactly one request also shows that the line break didn't split off a second one.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hasHeader("X-Injected"));
}

// The password travels only to the server it was typed for: a sign-in redirected to another
// origin fails and sends that origin nothing, whatever the redirect keeps; on its own origin it
// follows and signs in.
TEST_P(MediaServerClientTest, ASignInRedirectedToAnotherOriginSendsItNothing) {
    LoopbackHttpServer elsewhere;
    const auto client = makeClient(std::nullopt);
    // These two statuses tell a client to repeat the request with the same method and body, so
    // following them would carry the password along.
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        server.clearFaults();
        server.fault("POST", "/Users/AuthenticateByName",
                     {.status = status, .redirectTo = elsewhere.baseUrl().toStdString()});
        const std::exception_ptr error = failureOf(client->authenticateByName("Ana", "ana-secret"));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException& refused) {
            EXPECT_TRUE(refused.message().startsWith(
                "The server redirected the sign-in to another address: POST "))
                << refused.message().toStdString();
        } catch (...) {
            ADD_FAILURE() << describeException(error).toStdString();
        }
    }
    // Counted after both rounds: the redirect target didn't see so much as a request without a
    // body.
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    server.clearFaults();
    // Redirects once to the same server and then answers normally, so the second request can
    // succeed.
    server.fault("POST", "/Users/AuthenticateByName",
                 {.status = 307, .redirectTo = server.baseUrl().toStdString(), .times = 1});
    server.clearJournal();
    const EmbyAuthResult signedIn = runTask(client->authenticateByName("Ana", "ana-secret"));
    EXPECT_EQ(signedIn.user.name, "Ana");
    // Both requests reached the sign-in route with the same body, which means the credentials were
    // kept across the redirect on the same origin.
    ASSERT_EQ(server.journalOf("/Users/AuthenticateByName").size(), 2u);
    EXPECT_EQ(server.journalOf("/Users/AuthenticateByName").back().body,
              server.journalOf("/Users/AuthenticateByName").front().body);
}

// Each request has a whole-exchange deadline by what it does: an answer that trickles under the
// cap, or never ends, fails at it in the deadline's words, and holds no reader.
TEST_P(MediaServerClientTest, AnAnswerThatNeverEndsFailsAtItsDeadline) {
    MediaServerClientOptions options;
    // Far longer than the deadlines below, so a timeout within this test can come only from a
    // deadline.
    options.receiveTimeout = 10s;
    // Three different values, so the number in the error text tells which of them was applied to a
    // request.
    options.deadlines = {.browsing = 700ms, .signIn = 500ms, .reports = 600ms};
    token = QString::fromStdString(server.signIn("Ana"));
    const auto client = makeClient(token, std::nullopt, {}, options);
    // A short body in the route's place, so reports, which answer with none, have one too.
    const MediaServerFault trickle{.status = 200, .trickleChunk = 1, .trickleInterval = 100ms};
    // Sends small chunks without end. Each gap between them is short, so a limit on silence alone
    // would let this answer run on.
    const MediaServerFault endless{
        .status = 200, .trickleChunk = 8, .trickleInterval = 20ms, .endless = true};
    struct Case {
        const char* what;
        std::string method;
        QString route;
        std::function<std::exception_ptr()> call;
        QString text;
    };
    const std::vector<Case> cases{
        {"browsing", "GET", "/System/Info/Public", [&] { return failureOf(client->getServerInfo()); },
         "No complete answer within 700 ms: GET "},
        {"sign-in", "POST", "/Users/AuthenticateByName",
         [&] { return failureOf(client->authenticateByName("Ana", "ana-secret")); },
         "No complete answer within 500 ms: POST "},
        {"report", "POST", "/Sessions/Playing/Progress",
         [&] {
             return failureOf(client->reportPlaybackProgress(
                 "movie-1", 10, PlaybackSession{.playSessionId = "play-1", .playMethod = "DirectPlay"},
                 false));
         },
         "No complete answer within 600 ms: POST "},
    };
    // Each class of request meets both kinds of slow answer and must end with the same text for
    // both.
    for (const Case& c : cases) {
        for (const auto& [fault, how] : {std::pair{trickle, "trickle"}, std::pair{endless, "endless"}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            server.clearFaults();
            server.fault(c.method, c.route, fault);
            const std::exception_ptr error = c.call();
            // A missed deadline has the same kind as a receive timeout, so callers treat the two
            // alike; only the message differs.
            EXPECT_EQ(describeRequestFailure(error), "receiveTimeout");
            EXPECT_TRUE(describeException(error).startsWith(c.text))
                << describeException(error).toStdString();
        }
    }
    // After six aborted answers no pool thread may still be reading. One left on an endless body
    // would be lost to later requests.
    EXPECT_EQ(mediaServerReadPool().activeThreadCount(), 0);
    server.clearFaults();
    // The same client works again once the faults are gone, so an aborted answer leaves nothing
    // behind that blocks it.
    EXPECT_TRUE(runTask(client->getServerInfo()).is_object());
}
