/*
 * Checks FakeMediaServer over real HTTP, as an Emby and as a Jellyfin server. The helper send()
 * issues one raw request and returns an Answer, and the tests compare that with the expected
 * status, headers and JSON, and often with the server's own journal of what it received. Logins
 * come from server.signIn(), which hands out a token directly, or from the sign-in route. Many
 * tests are tables of cases run in a loop, with SCOPED_TRACE naming the case that failed. The
 * groups cover authorization, mounting, the journal, item queries and writes, streaming, and
 * injected faults.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <httplib.h>
#include <string>
#include <vector>

#include "support/clip_maker.h"
#include "support/fake_media_server.h"
#include "support/temp_dir.h"

using namespace kestro::test;
using Json = nlohmann::ordered_json;

namespace {

// The outcome of one request. A status of 0 means that no complete response arrived, which the
// cut-connection check at the end relies on.
struct Answer {
    int status = 0;
    std::string body;
    httplib::Headers headers;

    // Throws when the body is not valid JSON, so a test that expects broken JSON has to parse the
    // body itself.
    Json json() const { return Json::parse(body); }
    // Looks the name up without regard to case, as httplib's header map does. A missing header and
    // an empty one both give an empty string.
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Sends `target` exactly as written: a plain client, so the fake is checked against bytes on
// the wire rather than against the app's own request code.
Answer send(int port, const std::string& method, const std::string& target,
            const httplib::Headers& headers = {}, const std::string& body = {}) {
    httplib::Client client("127.0.0.1", port);
    // The client would otherwise encode the path again, and targets such as "/Users/user%2Dana" or
    // a bare "%" would not reach the server as written.
    client.set_url_encode(false);
    httplib::Request request;
    request.method = method;
    request.path = target;
    request.headers = headers;
    request.body = body;
    // Requests without a body carry no Content-Type, so a GET stays as plain as the test wrote it.
    if (!body.empty())
        request.set_header("Content-Type", "application/json");
    const httplib::Result result = client.send(request);
    // Covers refused, timed-out and broken connections alike; the caller sees status 0 and an
    // empty body.
    if (!result)
        return {};
    return {result->status, result->body, result->headers};
}

// Builds a complete, well-formed header value. An empty token still writes the entry Token="",
// which is not the same as leaving the entry out, as the sign-in requests below do.
std::string mediaBrowser(const std::string& token, const std::string& deviceId = "device-1") {
    return R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId=")" + deviceId +
           R"(", Version="1.0.0", Token=")" + token + "\"";
}

// Each kind reads its login from a different header, so tests that loop over both kinds ask here
// for the name.
std::string authHeaderOf(const FakeMediaServer& server) {
    return server.kind() == MediaServerKind::Emby ? "X-Emby-Authorization" : "Authorization";
}

// Keeps the order of the answer, so comparing the result checks sorting as well as content. An
// item without "Id" throws.
std::vector<std::string> idsOf(const Json& items) {
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item.at("Id").get<std::string>());
    return ids;
}

// Goes on searching after the inserted text, so a replacement that contains the search text is not
// replaced again. The search text must not be empty, or the loop would keep inserting.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

TEST(FakeMediaServerAuthTest, ReadsTheAuthorizationOfItsKindStrictly) {
    // "{token}" is a placeholder: the real token exists only once a case has started its server,
    // and is filled in there.
    const std::string good = mediaBrowser("{token}");
    // A valid beginning that ends in a separator, so a case can append the one entry it wants to
    // get wrong.
    const std::string head = R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId="d", )";
    struct Case {
        const char* what;
        MediaServerKind kind;
        bool legacy;
        httplib::Headers headers;
        std::string query;
        int status;
    };
    const auto emby = MediaServerKind::Emby;
    const auto jellyfin = MediaServerKind::Jellyfin;
    // The statuses follow one rule: a header that breaks the grammar is 400, while a missing,
    // unread or unknown token is 401. A token in the query outranks the header, so a wrong api_key
    // fails even beside a good header. What each kind reads differs: api_key belongs to Emby and
    // ApiKey to Jellyfin, and the X-Emby headers count for Jellyfin only with legacy on.
    const std::vector<Case> cases = {
        {"Emby's header", emby, false, {{"X-Emby-Authorization", good}}, "", 200},
        {"Emby's empty token entry",
         emby,
         false,
         {{"X-Emby-Authorization", mediaBrowser("")}},
         "",
         401},
        {"no header", emby, false, {}, "", 401},
        {"Emby reads no Authorization", emby, false, {{"Authorization", good}}, "", 401},
        {"Emby's api_key", emby, false, {}, "?api_key={token}", 200},
        {"Emby's token header", emby, false, {{"X-Emby-Token", "{token}"}}, "", 200},
        {"a wrong token header", emby, false, {{"X-Emby-Token", "nobody"}}, "", 401},
        {"Jellyfin's token header only with legacy",
         jellyfin,
         false,
         {{"X-Emby-Token", "{token}"}},
         "",
         401},
        {"Jellyfin with legacy reads the token header",
         jellyfin,
         true,
         {{"X-Emby-Token", "{token}"}},
         "",
         200},
        {"a wrong api_key beside a good header",
         emby,
         false,
         {{"X-Emby-Authorization", good}},
         "?api_key=wrong",
         401},
        {"an unknown token",
         emby,
         false,
         {{"X-Emby-Authorization", mediaBrowser("nobody")}},
         "",
         401},
        {"Jellyfin's header", jellyfin, false, {{"Authorization", good}}, "", 200},
        {"Jellyfin ignores the legacy header",
         jellyfin,
         false,
         {{"X-Emby-Authorization", good}},
         "",
         401},
        {"Jellyfin with legacy reads it",
         jellyfin,
         true,
         {{"X-Emby-Authorization", good}},
         "",
         200},
        {"Jellyfin with legacy and both",
         jellyfin,
         true,
         {{"Authorization", good}, {"X-Emby-Authorization", good}},
         "",
         200},
        {"Jellyfin's ApiKey", jellyfin, false, {}, "?ApiKey={token}", 200},
        {"Jellyfin reads no api_key", jellyfin, false, {}, "?api_key={token}", 401},
        {"another scheme", jellyfin, false, {{"Authorization", "Bearer {token}"}}, "", 400},
        {"a semicolon between entries",
         emby,
         false,
         {{"X-Emby-Authorization",
           R"(MediaBrowser Client="K"; Device="K", DeviceId="d", Version="1")"}},
         "",
         400},
        {"an unquoted value",
         emby,
         false,
         {{"X-Emby-Authorization", head + R"(Version=1.0, Token="{token}")"}},
         "",
         400},
        {"a key twice",
         emby,
         false,
         {{"X-Emby-Authorization", head + R"(Version="1", Token="{token}", Token="{token}")"}},
         "",
         400},
        {"an unknown key",
         emby,
         false,
         {{"X-Emby-Authorization", head + R"(Version="1", Colour="red")"}},
         "",
         400},
        {"no DeviceId",
         jellyfin,
         false,
         {{"Authorization",
           R"(MediaBrowser Client="K", Device="K", Version="1", Token="{token}")"}},
         "",
         400},
        {"a trailing separator", jellyfin, false, {{"Authorization", good + ", "}}, "", 400},
        {"a quote inside a value",
         jellyfin,
         false,
         {{"Authorization", head + R"(Version="1"0", Token="{token}")"}},
         "",
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case keeps the journal at one entry and lets no login carry over.
        FakeMediaServer server(c.kind, {.acceptLegacy = c.legacy});
        const std::string token = server.signIn("Ana");
        httplib::Headers headers;
        // Taken by value on purpose: the case is const, and the placeholder is replaced in the
        // copy.
        for (auto [name, value] : c.headers) {
            replaceAll(value, "{token}", token);
            headers.emplace(name, value);
        }
        std::string query = c.query;
        replaceAll(query, "{token}", token);
        EXPECT_EQ(send(server.port(), "GET", "/Users/user-ana/Views" + query, headers).status,
                  c.status);
        const auto journal = server.journal();
        // The direct signIn() above leaves no entry, so the single one is the request under test,
        // which is recorded even when it is refused.
        ASSERT_EQ(journal.size(), 1u);
        // The journal names a token only when it was accepted; refused requests show an empty one.
        EXPECT_EQ(journal[0].token, c.status == 200 ? token : "");
    }
}

TEST(FakeMediaServerAuthTest, SignsInPerUserAndDeviceAndForgetsRevokedTokens) {
    for (const auto kind : {MediaServerKind::Emby, MediaServerKind::Jellyfin}) {
        FakeMediaServer server(kind);
        const std::string header = authHeaderOf(server);
        // Sends the header without a Token entry, because a client that is signing in has none
        // yet. The device is a parameter since logins are kept per user and device.
        const auto signIn = [&](const std::string& body, const std::string& device) {
            return send(server.port(), "POST", "/Users/AuthenticateByName",
                        {{header, R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId=")" +
                                      device + R"(", Version="1.0.0")"}},
                        body);
        };
        EXPECT_EQ(signIn(R"({"Username":"Ana","Pw":"wrong"})", "device-1").status, 401);
        // The password is right but there is no header to name the device, so this is a malformed
        // request (400) and not a failed login (401).
        EXPECT_EQ(send(server.port(), "POST", "/Users/AuthenticateByName", {},
                       R"({"Username":"Ana","Pw":"ana-secret"})")
                      .status,
                  400);
        const Answer first = signIn(R"({"Username":"Ana","Pw":"ana-secret"})", "device-1");
        ASSERT_EQ(first.status, 200);
        const Json answer = first.json();
        std::vector<std::string> keys;
        // Json is the ordered variant, so the keys come in the order sent and the comparison below
        // checks that order too.
        for (const auto& [key, value] : answer.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"User", "AccessToken", "ServerId"}));
        EXPECT_EQ(answer.at("User").at("Id"), "user-ana");
        EXPECT_FALSE(answer.at("User").contains("Password"));
        EXPECT_EQ(answer.at("ServerId"), server.serverId());
        const std::string token = answer.at("AccessToken");
        // The same user on the same device gets the same token again, both through the route and
        // through the direct signIn() below; "device-2" gets another.
        EXPECT_EQ(
            signIn(R"({"Username":"Ana","Pw":"ana-secret"})", "device-1").json().at("AccessToken"),
            token);
        EXPECT_EQ(server.signIn("Ana", "device-1"), token);
        const std::string other = server.signIn("Ana", "device-2");
        EXPECT_NE(other, token);
        // Ben signs in on Ana's device with an empty password. Ana's token must survive this, as
        // the 200 for it below shows.
        EXPECT_EQ(signIn(R"({"Username":"Ben","Pw":""})", "device-1").status, 200);

        // The header names "device-1" whichever token is passed. The token made for "device-2" is
        // still accepted below, so the token alone decides who is asking.
        const auto views = [&](const std::string& t) {
            return send(server.port(), "GET", "/Users/user-ana/Views", {{header, mediaBrowser(t)}})
                .status;
        };
        EXPECT_EQ(views(token), 200);
        const auto logout =
            send(server.port(), "POST", "/Sessions/Logout", {{header, mediaBrowser(token)}});
        EXPECT_EQ(logout.status, 204);
        EXPECT_TRUE(logout.body.empty());
        EXPECT_EQ(views(token), 401);
        // The token was revoked by the first logout, so the second one counts as not signed in.
        EXPECT_EQ(
            send(server.port(), "POST", "/Sessions/Logout", {{header, mediaBrowser(token)}}).status,
            401);
        EXPECT_NE(server.signIn("Ana", "device-1"), token); // a new login after a revoked one

        server.forbid(true);
        // Forbidding answers 403 to a valid login but leaves the public user list open, and
        // lifting it makes the same token work again.
        EXPECT_EQ(views(other), 403);
        EXPECT_EQ(send(server.port(), "GET", "/Users/Public").status, 200);
        server.forbid(false);
        EXPECT_EQ(views(other), 200);
        // Ana's token is valid but the path belongs to Ben, so the answer is 403 and not 401.
        EXPECT_EQ(
            send(server.port(), "GET", "/Users/user-ben/Views", {{header, mediaBrowser(other)}})
                .status,
            403);
        server.revokeAll();
        // This login was untouched by the logout on the other device, so the 401 comes from
        // revokeAll() alone.
        EXPECT_EQ(views(other), 401);
    }
}

TEST(FakeMediaServerRoutesTest, ServesBelowItsMountOnly) {
    FakeMediaServer server(MediaServerKind::Emby, {.mount = "/emby"});
    EXPECT_EQ(server.baseUrl(), server.origin() + "/emby");
    EXPECT_EQ(send(server.port(), "GET", "/emby/Users/Public").status, 200);
    EXPECT_EQ(send(server.port(), "GET", "/Users/Public").status, 404);
    // Comparing only the leading characters would let this through as "Users/Public"; the mount
    // has to end at a path separator.
    EXPECT_EQ(send(server.port(), "GET", "/embyUsers/Public").status, 404);
    const Answer info = send(server.port(), "GET", "/emby/System/Info/Public");
    EXPECT_EQ(info.json().at("ProductName"), "Emby Server");
    EXPECT_TRUE(send(server.port(), "GET", "/emby/Users/Public").json().is_array());
    const auto journal = server.journal();
    // Requests outside the mount are recorded too: three lookups, the server info and the array
    // check make five.
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[0].path, "/emby/Users/Public");
    EXPECT_EQ(journal[0].route, "/Users/Public");
    // A path outside the mount keeps an empty route, while one inside has the mount taken off, so
    // "/emby/Users/Public" becomes "/Users/Public".
    EXPECT_EQ(journal[1].route, "");
}

TEST(FakeMediaServerJournalTest, KeepsTheQueryInSentOrderRawAndDecoded) {
    FakeMediaServer server(MediaServerKind::Jellyfin);
    const httplib::Headers auth = {{"Authorization", mediaBrowser(server.signIn("Ana"))}};
    // Holds the awkward cases at once: encoded reserved characters, a name given twice, a name
    // without a value, and "+" as a space.
    const std::string query = "SearchTerm=C%2B%2B%20%26%20Tom%20%231%20100%25&Limit=50"
                              "&Recursive=true&IncludeItemTypes=Movie%2CSeries&SearchTerm=again"
                              "&Flag&Spaced=a+b";
    // The "%2D" in the path is an encoded hyphen. The route has to match after decoding, while the
    // journal keeps both spellings.
    const Answer found = send(server.port(), "GET", "/Users/user%2Dana/Items?" + query, auth);
    ASSERT_EQ(found.status, 200);
    // The search uses the first SearchTerm, decoded to "C++ & Tom #1 100%"; the later "again" does
    // not replace it.
    EXPECT_EQ(idsOf(found.json().at("Items")), (std::vector<std::string>{"movie-3"}));

    const auto journal = server.journal();
    ASSERT_EQ(journal.size(), 1u);
    // Refers into the local copy of the journal, so it stays valid while later requests add to the
    // server's own.
    const MediaServerRequest& r = journal[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.rawPath, "/Users/user%2Dana/Items");
    EXPECT_EQ(r.path, "/Users/user-ana/Items");
    EXPECT_EQ(r.rawQuery, query);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"SearchTerm", "C++ & Tom #1 100%"},
        {"Limit", "50"},
        {"Recursive", "true"},
        {"IncludeItemTypes", "Movie,Series"},
        {"SearchTerm", "again"},
        {"Flag", ""},
        {"Spaced", "a b"}};
    EXPECT_EQ(r.query, pairs);
    EXPECT_EQ(r.queryValue("SearchTerm"), "C++ & Tom #1 100%");
    // Query names are case-sensitive, whereas the header lookup below finds "authorization" for
    // "Authorization".
    EXPECT_FALSE(r.queryValue("searchterm").has_value());
    EXPECT_EQ(r.header("authorization"), auth.begin()->second);
    // httplib's server adds this entry to the headers itself. The client never sent it, so the
    // journal must not show it.
    EXPECT_FALSE(r.hasHeader("REMOTE_ADDR"));
    EXPECT_FALSE(r.json.has_value());

    // "+" in a query is a space, so an unencoded "C++" finds nothing; a bare "%" is refused.
    const Answer plus = send(server.port(), "GET", "/Users/user-ana/Items?SearchTerm=C++", auth);
    EXPECT_EQ(plus.json().at("TotalRecordCount"), 0);
    // Both plus signs decode to spaces, which leaves "C" and two blanks.
    EXPECT_EQ(server.journal()[1].queryValue("SearchTerm"), "C  ");
    EXPECT_EQ(send(server.port(), "GET", "/Users/user-ana/Items?SearchTerm=100%", auth).status,
              400);

    const std::string body = R"({"ItemId":"movie-1","PlaySessionId":"p","Failed":true})";
    EXPECT_EQ(send(server.port(), "POST", "/Sessions/Playing/Stopped", auth, body).status, 204);
    // Copied by value, so it does not depend on how long the list returned by journal() lives.
    const MediaServerRequest stop = server.journal().back();
    EXPECT_EQ(stop.body, body);
    ASSERT_TRUE(stop.json.has_value());
    // Equal text is possible because the ordered JSON keeps the key order and the body was written
    // without spaces, just as dump() writes it.
    EXPECT_EQ(stop.json->dump(), body);
    EXPECT_EQ(stop.header("Content-Type"), "application/json");
}

TEST(FakeMediaServerItemsTest, PagesEpisodesAndCountsThem) {
    FakeMediaServer server(MediaServerKind::Emby);
    const httplib::Headers auth = {{"X-Emby-Authorization", mediaBrowser(server.signIn("Ana"))}};
    const auto page = [&](const std::string& query) {
        return send(server.port(), "GET", "/Shows/series-long/Episodes?UserId=user-ana&" + query,
                    auth)
            .json();
    };
    // Walks 1200 episodes in pages of 500: two full pages, then the 200 left, then a start at the
    // very end, which gives no items but still reports the full total.
    for (const auto& [start, size, firstId] :
         std::vector<std::tuple<int, std::size_t, std::string>>{{0, 500, "long-ep-1"},
                                                                {500, 500, "long-ep-501"},
                                                                {1000, 200, "long-ep-1001"},
                                                                {1200, 0, ""}}) {
        SCOPED_TRACE(start);
        const Json answer = page("StartIndex=" + std::to_string(start) + "&Limit=500");
        EXPECT_EQ(answer.at("TotalRecordCount"), 1200);
        ASSERT_EQ(answer.at("Items").size(), size);
        // The page past the end has no first item to look at.
        if (size > 0) {
            EXPECT_EQ(answer.at("Items")[0].at("Id"), firstId);
            // StartIndex counts from 0 and IndexNumber from 1, so the page starting at 500 opens
            // with episode 501.
            EXPECT_EQ(answer.at("Items")[0].at("IndexNumber"), start + 1);
        }
    }
    // Without the count the key is absent altogether, so a client cannot mistake it for a total of
    // 0.
    EXPECT_FALSE(page("Limit=5&EnableTotalRecordCount=false").contains("TotalRecordCount"));
    // With exactly 500 episodes the first page is full and also the last. A client that goes on
    // because a page was full must get an empty one next.
    server.setLargeSeriesCount(500);
    EXPECT_EQ(page("StartIndex=0&Limit=500").at("TotalRecordCount"), 500);
    EXPECT_TRUE(page("StartIndex=500&Limit=500").at("Items").empty());

    const Json seasons =
        send(server.port(), "GET", "/Shows/series-1/Seasons?UserId=user-ana", auth).json();
    EXPECT_EQ(idsOf(seasons.at("Items")), (std::vector<std::string>{"season-1-0", "season-1-1"}));
    // The limit of 1 makes this a cheap way to ask whether a season has any episode that is really
    // there.
    const Json present = page("SeasonId=season-long-1&IsVirtualItem=false&IsMissing=false&Limit=1");
    EXPECT_EQ(idsOf(present.at("Items")), (std::vector<std::string>{"long-ep-1"}));
    // The login is Ana's but UserId names Ben, so a user given in the query is checked like one in
    // the path.
    EXPECT_EQ(send(server.port(), "GET", "/Shows/series-1/Episodes?UserId=user-ben", auth).status,
              403);
}

TEST(FakeMediaServerItemsTest, AnswersItemQueriesWithTheServersOwnSemantics) {
    FakeMediaServer server(MediaServerKind::Jellyfin);
    const httplib::Headers auth = {{"Authorization", mediaBrowser(server.signIn("Ana"))}};
    using Ids = std::vector<std::string>;
    // The ids are compared in order, and total is the number of matches before StartIndex and
    // Limit cut the page.
    struct Case {
        std::string query;
        Ids ids;
        int total;
    };
    // Some rows explain each other. ParentId=series-1 finds four episodes, and excluding virtual
    // and missing ones drops ep-1-4. The episode query sorted by DatePlayed returns 3 items but a
    // total of 1204, which is those four plus the 1200 of the long series. StartIndex=1 with
    // Limit=1 gives only movie-2 of three movies.
    const std::vector<Case> cases = {
        {"ParentId=lib-movies", {"movie-1", "movie-2", "movie-3"}, 3},
        {"ParentId=series-1&Recursive=true&IncludeItemTypes=Episode",
         {"ep-1-1", "ep-1-2", "ep-1-3", "ep-1-4"},
         4},
        {"ParentId=series-1&Recursive=true&IncludeItemTypes=Episode&IsVirtualItem=false"
         "&IsMissing=false",
         {"ep-1-1", "ep-1-2", "ep-1-3"},
         3},
        {"Filters=IsFavorite&Recursive=true&IncludeItemTypes=Movie,Series,Episode,BoxSet",
         {"movie-1", "series-1"},
         2},
        {"SearchTerm=HARBOUR&Recursive=true", {"series-1"}, 1},
        {"ParentId=lib-movies&SortBy=CommunityRating&SortOrder=Descending",
         {"movie-3", "movie-1", "movie-2"},
         3},
        {"ParentId=lib-movies&SortBy=SortName&SortOrder=Ascending",
         {"movie-3", "movie-1", "movie-2"},
         3},
        {"Recursive=true&IncludeItemTypes=Episode&SortBy=DatePlayed&SortOrder=Descending&Limit=3",
         {"ep-1-2", "ep-1-3", "ep-1-1"},
         1204},
        {"Recursive=true&IncludeItemTypes=Movie&MinPremiereDate=2006-01-01"
         "&MaxPremiereDate=2020-12-31",
         {"movie-1"},
         1},
        {"Recursive=true&IncludeItemTypes=Movie&MinCommunityRating=7", {"movie-1", "movie-3"}, 2},
        {"ParentId=lib-movies&StartIndex=1&Limit=1", {"movie-2"}, 3},
        {"ParentId=boxset-1", {"movie-1", "movie-3"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Answer answer = send(server.port(), "GET", "/Users/user-ana/Items?" + c.query, auth);
        // Stops before parsing, since an error answer need not be JSON.
        ASSERT_EQ(answer.status, 200);
        const Json page = answer.json();
        EXPECT_EQ(idsOf(page.at("Items")), c.ids);
        EXPECT_EQ(page.at("TotalRecordCount"), c.total);
    }
    const Json resume =
        send(server.port(), "GET", "/Users/user-ana/Items/Resume?Limit=5", auth).json();
    // Episodes and movies come in one mixed list. The two episodes keep the order they have in the
    // DatePlayed row above.
    EXPECT_EQ(idsOf(resume.at("Items")), (Ids{"ep-1-2", "movie-1", "ep-1-3"}));
    const Json latest =
        send(server.port(), "GET", "/Users/user-ana/Items/Latest?ParentId=lib-movies&Limit=2", auth)
            .json();
    // This route answers with a bare array; the other lists in this test wrap theirs in "Items".
    ASSERT_TRUE(latest.is_array());
    EXPECT_EQ(idsOf(latest), (Ids{"movie-3", "movie-2"}));
    EXPECT_EQ(
        idsOf(send(server.port(), "GET", "/Shows/NextUp?UserId=user-ana", auth).json().at("Items")),
        (Ids{"ep-1-2"}));
    // An item the user's data leaves out comes without "UserData".
    const Json details = send(server.port(), "GET", "/Users/user-ana/Items/movie-3", auth).json();
    EXPECT_FALSE(details.contains("UserData"));
    // A number that cannot be read is refused and does not fall back to a default page size.
    EXPECT_EQ(send(server.port(), "GET", "/Users/user-ana/Items?Limit=x", auth).status, 400);
}

TEST(FakeMediaServerItemsTest, WritesChangeTheUsersDataAndAFailedStopChangesNothing) {
    FakeMediaServer server(MediaServerKind::Emby);
    const httplib::Headers auth = {{"X-Emby-Authorization", mediaBrowser(server.signIn("Ana"))}};
    // Takes the method as an argument, so despite its name it also sends the DELETE and GET
    // requests below.
    const auto post = [&](const std::string& method, const std::string& path,
                          const std::string& body = {}) {
        return send(server.port(), method, path, auth, body).status;
    };
    EXPECT_EQ(post("POST", "/Sessions/Playing/Stopped",
                   R"({"ItemId":"movie-1","PlaySessionId":"p","Failed":true})"),
              204);
    // The failed stop carries no position, so the stored one must stay and not be reset to 0.
    EXPECT_EQ(server.userData("user-ana", "movie-1").at("PlaybackPositionTicks"), 43200000000);
    EXPECT_EQ(post("POST", "/Sessions/Playing/Progress",
                   R"({"ItemId":"movie-1","PlaySessionId":"p","PositionTicks":1234})"),
              204);
    // The failed stop did not block the session: a progress report for the same item is still
    // stored.
    EXPECT_EQ(server.userData("user-ana", "movie-1").at("PlaybackPositionTicks"), 1234);
    EXPECT_EQ(post("POST", "/Users/user-ana/Items/movie-3/UserData",
                   R"({"PlaybackPositionTicks":99,"LastPlayedDate":"2026-12-16T10:00:00.000Z"})"),
              200);
    EXPECT_EQ(server.userData("user-ana", "movie-3").at("PlaybackPositionTicks"), 99);
    EXPECT_EQ(server.userData("user-ana", "movie-3").at("LastPlayedDate"),
              "2026-12-16T10:00:00.000Z");
    EXPECT_EQ(post("DELETE", "/Users/user-ana/FavoriteItems/movie-1"), 200);
    // Read from the server directly and not through a route, so the write is checked apart from
    // how items are rendered.
    EXPECT_EQ(server.userData("user-ana", "movie-1").at("IsFavorite"), false);
    EXPECT_EQ(post("POST", "/Users/user-ana/PlayedItems/movie-1"), 200);
    EXPECT_EQ(server.userData("user-ana", "movie-1").at("Played"), true);
    EXPECT_EQ(post("DELETE", "/Videos/ActiveEncodings?DeviceId=device-1&PlaySessionId=p"), 204);
    // Both ids are needed to name an encoding; the device alone is refused.
    EXPECT_EQ(post("DELETE", "/Videos/ActiveEncodings?DeviceId=device-1"), 400);
    // "[]" is valid JSON but not an object, and a playback report has to be an object.
    EXPECT_EQ(post("POST", "/Sessions/Playing", "[]"), 400);
    // The route exists for POST, so the wrong method gives 405 and not 404.
    EXPECT_EQ(post("GET", "/Sessions/Logout"), 405);

    const Answer info = send(server.port(), "POST", "/Items/movie-1/PlaybackInfo", auth,
                             R"({"UserId":"user-ana"})");
    ASSERT_EQ(info.status, 200);
    const Json sources = info.json().at("MediaSources");
    // Guards the indexing below. The second source has an absolute URL built on this server's
    // base, and the third has a fixed one on another host, so clients meet both forms.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[1].at("DirectStreamUrl"),
              server.baseUrl().toStdString() +
                  "/Videos/movie-1/stream?Static=true&MediaSourceId=ms-movie-1-absolute");
    EXPECT_EQ(sources[2].at("DirectStreamUrl"), "http://127.0.0.2:9/media/movie-1.mkv");
    const Json fallback =
        send(server.port(), "POST", "/Items/ep-1-1/PlaybackInfo", auth, "{}").json();
    // The request body is empty here, yet an answer still comes, with a source id made of "ms-"
    // and the item id.
    EXPECT_EQ(fallback.at("MediaSources")[0].at("Id"), "ms-ep-1-1");
    // Two PlaybackInfo answers must not share a session id, or reports for one playback could be
    // taken for the other.
    EXPECT_NE(fallback.at("PlaySessionId"), info.json().at("PlaySessionId"));
}

TEST(FakeMediaServerStreamTest, ServesAClipWithRangeAndSubtitlesByKind) {
    TempDir dir;
    // The ClipMaker is a temporary and is gone after this line; the clip itself stays in dir,
    // which lives to the end of the test.
    const QString clip = ClipMaker(dir.path()).make({});
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's own bytes are the reference for the range and length checks below.
    const std::string bytes = file.readAll().toStdString();
    for (const auto kind : {MediaServerKind::Emby, MediaServerKind::Jellyfin}) {
        FakeMediaServer server(kind, {.mount = "/emby"});
        server.serveClip("movie-1", clip);
        // The token travels in the query here, under the name that the server's kind reads.
        const std::string stream = "/emby/Videos/movie-1/stream?Static=true&" +
                                   server.tokenParameter() + "=" + server.signIn("Ana");
        // Both ends of a byte range are inclusive, so 100-199 is 100 bytes and equals substr(100,
        // 100).
        const Answer slice = send(server.port(), "GET", stream, {{"Range", "bytes=100-199"}});
        EXPECT_EQ(slice.status, 206);
        EXPECT_EQ(slice.header("Content-Range"), "bytes 100-199/" + std::to_string(bytes.size()));
        EXPECT_EQ(slice.body, bytes.substr(100, 100));
        EXPECT_EQ(slice.header("Content-Type"), "video/x-matroska");
        const Answer head = send(server.port(), "HEAD", stream);
        EXPECT_EQ(head.status, 200);
        // HEAD has to report the full length of the clip while sending no body.
        EXPECT_EQ(head.header("Content-Length"), std::to_string(bytes.size()));
        EXPECT_TRUE(head.body.empty());
        EXPECT_EQ(send(server.port(), "GET", "/emby/Videos/movie-1/stream?Static=true").status,
                  401);

        // The same user and default device as above; only the leading "?" differs, as these URLs
        // have no other parameter.
        const std::string token = "?" + server.tokenParameter() + "=" + server.signIn("Ana");
        const std::string subtitles = "/emby/Videos/movie-1/ms-1/Subtitles/3/0/Stream.";
        const bool emby = kind == MediaServerKind::Emby;
        // The two kinds know the same picture subtitles by different extensions: Emby answers
        // "sup" and Jellyfin "pgssub", each with 404 for the other's.
        EXPECT_EQ(send(server.port(), "GET", subtitles + "sup" + token).status, emby ? 200 : 404);
        EXPECT_EQ(send(server.port(), "GET", subtitles + "pgssub" + token).status,
                  emby ? 404 : 200);
        // A SubRip file starts with the number of its first cue on a line of its own.
        EXPECT_EQ(send(server.port(), "GET", subtitles + "srt" + token).body.substr(0, 2), "1\n");
        // Sent without a token and for an item id used nowhere else in this test: images need no
        // login.
        const Answer image =
            send(server.port(), "GET", "/emby/Items/abc/Images/Primary?maxWidth=300");
        EXPECT_EQ(image.status, 200);
        EXPECT_EQ(image.header("Content-Type"), "image/png");
        // The PNG signature has one non-text byte before the letters, so the comparison starts at
        // index 1.
        EXPECT_EQ(image.body.substr(1, 3), "PNG");
    }
}

TEST(FakeMediaServerFaultTest, AnswersTheFaultInTheRoutesPlace) {
    FakeMediaServer server(MediaServerKind::Emby);
    // The redirect target. Its mount differs from the first server's, so a Location built from the
    // wrong base would show.
    FakeMediaServer other(MediaServerKind::Emby, {.mount = "/emby"});
    const httplib::Headers auth = {{"X-Emby-Authorization", mediaBrowser(server.signIn("Ana"))}};
    const std::string items = "/Users/user-ana/Items?Recursive=true&Limit=1";
    struct Case {
        const char* what;
        MediaServerFault fault;
        int status;
        std::string body; // "{fixture}": the fault fixture's bytes
    };
    QFile fixture(FakeMediaServer::fixtureDir() + "/faults/numeric_id.json");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // A bare status brings the default body "fault 500", while the empty-body and redirect rows
    // send none. The fixture must arrive byte for byte.
    const std::vector<Case> cases = {
        {"a status", {.status = 500}, 500, "fault 500"},
        {"an empty body", {.emptyBody = true}, 200, ""},
        {"a fixture", {.fixture = "faults/numeric_id.json"}, 200, fixture.readAll().toStdString()},
        {"a redirect", {.redirectTo = other.baseUrl().toStdString()}, 302, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.fault("GET", QStringLiteral("/Users/[^/]+/Items"), c.fault);
        const Answer answer = send(server.port(), "GET", items); // no login: faults come first
        // The 302 is seen as it is, because httplib's client does not follow redirects unless told
        // to.
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        // Each case sets a fault for the same route, so the last one has to go before the next is
        // tried.
        server.clearFaults();
    }
    // With the faults cleared the same request meets the login check again, which shows that the
    // answers above really came from the faults.
    EXPECT_EQ(send(server.port(), "GET", items).status, 401);

    server.fault("GET", QStringLiteral("/Users/[^/]+/Items"),
                 {.redirectTo = other.baseUrl().toStdString()});
    const Answer moved = send(server.port(), "GET", items, auth);
    // The redirect keeps the original path and query and puts the other server's base, mount
    // included, in front.
    EXPECT_EQ(moved.header("Location"), other.baseUrl().toStdString() + items);
    // Tokens belong to one server: the login made on the first means nothing to the second.
    EXPECT_EQ(send(other.port(), "GET", "/emby" + items, auth).status, 401);

    // "*" matches any method, and times = 1 lets the fault answer once and then expire, so the
    // second request below gets the real list.
    server.fault("*", QStringLiteral("/Users/user-ana/Views"), {.badJson = true, .times = 1});
    const Answer bad = send(server.port(), "GET", "/Users/user-ana/Views", auth);
    // Parsing with exceptions turned off returns a discarded value for invalid JSON, so the check
    // needs no try block.
    EXPECT_TRUE(Json::parse(bad.body, nullptr, false).is_discarded());
    EXPECT_EQ(send(server.port(), "GET", "/Users/user-ana/Views", auth).json().at("Items").size(),
              6u);

    server.fault("GET", QStringLiteral("/Users/user-ana/Views"), {.cutAfter = 10});
    // The connection ends in the middle of the response, so the client reports a failure and
    // send() returns its default status of 0.
    EXPECT_EQ(send(server.port(), "GET", "/Users/user-ana/Views", auth).status, 0);
}
