#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/loopback_http_server.h"

namespace kestro::test {

// An Emby or Jellyfin server as its REST clients see it, served on loopback from the fixtures
// in tests/support/fixtures/media_server/. It answers the wire shapes the servers document and
// keeps its own parsers: nothing here comes from the app, so a client fault shows as a refusal
// or a journal entry the test can read, never as the same mistake made twice.
//
//     FakeMediaServer server(MediaServerKind::Jellyfin, {.mount = "/emby"});
//     const std::string token = server.signIn("Ana", "device-1"); // user "user-ana"
//     ... a client on server.baseUrl() with that token and device ...
//     EXPECT_EQ(server.journalOf("/Users/user-ana/Views").at(0).token, token);
//
// What the fixtures hold: server.json has the public info and the users Ana (password
// "ana-secret") and Ben (none); library.json the views, the items, each user's data and next-up
// list (an item the user's data leaves out comes without "UserData"); large_series.json the
// series "series-long" whose episodes come from one template ("Count" of them, 1,200 unless a
// test says otherwise); playback/<id>.json the playback information of an item, else
// playback/default.json, with "{base}", "{foreign}", "{id}" and "{session}" filled in; faults/
// answers a fault can serve in a route's place; subtitles/ the subtitle streams by extension.
//
// Every route but the public ones (/System/Info/Public, /System/Ping, /Users/Public,
// /Users/AuthenticateByName, /Branding/Configuration and item images) needs a live token, from
// the MediaBrowser value's Token, from the stream token parameter or, as the real servers take
// it, from an "X-Emby-Token" header (Jellyfin only with `acceptLegacy`); a value that does not
// parse strictly answers 400 on any route.
enum class MediaServerKind { Emby, Jellyfin };

struct FakeMediaServerOptions {
    // Where the server lives below its origin: "" or "/emby". Requests outside it get 404.
    std::string mount;
    // Jellyfin only: also read the authorization value from "X-Emby-Authorization".
    bool acceptLegacy = false;
    // What "{foreign}" stands for in the playback fixtures: an origin that is not this server.
    std::string foreignOrigin = "http://127.0.0.2:9";
    // When set, playback answers list the media source of this id first.
    std::string leadingMediaSource;
    // Jellyfin only: which forms of the routes on a user's data it serves. Its documented ones
    // (/UserViews, /Items, /Items/Latest, /UserItems/Resume, /Items/{id},
    // /UserFavoriteItems/{id}, /UserPlayedItems/{id}, /UserItems/{id}/UserData, each with
    // "userId" in the query) and the older ones below /Users/{userId}: both, as 10.9 on with
    // its hidden aliases; only the documented ones; or only the older ones, as before 10.9.
    // A form it does not serve answers 404.
    enum class UserRoutes { both, documentedOnly, legacyOnly };
    UserRoutes userRoutes = UserRoutes::both;
};

// One request as it arrived.
struct MediaServerRequest {
    std::string method;
    std::string rawPath;  // as sent, before the "?"
    std::string path;     // decoded, with the mount
    std::string route;    // decoded, without the mount; empty when outside it
    std::string rawQuery; // as sent, after the "?"
    // Decoded pairs in the order they were sent, read from the raw target ("+" is a space).
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<nlohmann::ordered_json> json; // the body, when it is JSON
    std::string token;                          // the token it was accepted with, or empty

    bool hasHeader(std::string_view name) const; // names compare without case
    std::string header(std::string_view name) const;
    std::optional<std::string> queryValue(std::string_view name) const; // the first, exact name
    std::vector<std::string> queryNames() const;
};

// How one route misbehaves. A fault that names a status, a body or a redirect answers in the
// route's place, before any authorization check; latency, hold, trickle and cut alone change
// how the route's own answer travels.
struct MediaServerFault {
    int status = 0;         // answer this status (a short text body unless a body is named)
    bool emptyBody = false; // no body at all
    bool badJson = false;   // a body that claims to be JSON and is not
    std::string fixture;    // a body read from this file below the fixture folder
    std::string redirectTo; // 302 to the same path and query below this base URL
    std::chrono::milliseconds latency{0};
    bool hold = false;            // until releaseHeld()
    std::size_t trickleChunk = 0; // bytes at a time, trickleInterval apart
    std::chrono::milliseconds trickleInterval{50};
    std::optional<std::size_t> cutAfter; // announce the whole body, send this much, drop
    // Chunked, with no end: the route's answer again and again, trickleChunk bytes a chunk
    // (the whole answer when 0), trickleInterval apart.
    bool endless = false;
    int times = -1;                      // how many requests it takes; -1: all of them
};

class FakeMediaServer {
public:
    explicit FakeMediaServer(MediaServerKind kind, FakeMediaServerOptions options = {});
    ~FakeMediaServer();
    FakeMediaServer(const FakeMediaServer&) = delete;
    FakeMediaServer& operator=(const FakeMediaServer&) = delete;

    MediaServerKind kind() const { return kind_; }
    int port() const { return http_.port(); }
    // Stops serving, as a server that went away: later requests are refused.
    void stop() { http_.stop(); }
    QString origin() const;                      // http://127.0.0.1:<port>
    QString baseUrl() const;                     // the origin and the mount
    QUrl url(const QString& pathAndQuery) const; // below baseUrl()
    std::string serverId() const;
    // The query name that carries a token in stream URLs: "api_key" or "ApiKey".
    std::string tokenParameter() const;
    // A route on the user's data in the form this kind documents, given by the older form's
    // rest after /Users/{userId} ("/Items/movie-3/UserData"): that form on Emby, Jellyfin's own
    // ("/UserItems/movie-3/UserData", the user in the query) on Jellyfin.
    std::string userRoute(const std::string& userName, const std::string& legacyRest) const;

    // The token a sign-in of this user on this device gets, without a request: one per user
    // and device until it is revoked. Throws for an unknown user name.
    std::string signIn(const std::string& userName, const std::string& deviceId = "device-1");
    std::string userId(const std::string& userName) const;
    void revoke(const std::string& token);
    void revokeAll();
    bool isLive(const std::string& token) const;
    // While on, every route that needs a login answers 403 to a valid token.
    void forbid(bool on);

    // Faults for the routes (mount left out) that `routePattern` matches whole, for `method`
    // ("*": any). The newest matching fault wins.
    void fault(const std::string& method, const QString& routePattern, MediaServerFault fault);
    // Forgets the faults; answers held after this wait for the next release.
    void clearFaults();
    // Lets every held answer go, and every later one at once until the faults are cleared.
    void releaseHeld();

    // The bytes /Videos/{itemId}/stream serves, with Range: a clip made by ClipMaker.
    void serveClip(const std::string& itemId, const QString& path);
    // While off, item pages leave out "TotalRecordCount", as some server versions do.
    void countRecords(bool on);
    // The number of episodes of the large series (fixtures' large_series.json).
    void setLargeSeriesCount(int count);
    // More items in the fixture's wire shape, served after the fixture's own.
    void addItems(std::vector<nlohmann::ordered_json> items);
    // More libraries in the wire shape of the fixture's views, listed after them.
    void addViews(std::vector<nlohmann::ordered_json> views);
    // The user's data of an item as the server holds it now; null when it holds none.
    nlohmann::ordered_json userData(const std::string& userId, const std::string& itemId) const;

    std::vector<MediaServerRequest> journal() const;
    std::vector<MediaServerRequest> journalOf(const std::string& route) const;
    // Whether a player read /Videos/{itemId}/stream with a Range header.
    bool streamedWithRange(const std::string& itemId) const;
    void clearJournal();

    // The fixture folder, and one of its JSON files read as written.
    static QString fixtureDir();
    static nlohmann::ordered_json fixture(const std::string& relativePath);

private:
    struct FaultRule {
        std::string method;
        QRegularExpression pattern;
        MediaServerFault fault;
    };
    struct Token {
        std::string userId;
        std::string deviceId;
        bool live = true;
    };
    HttpReply handle(const RecordedRequest& raw);
    HttpReply route(MediaServerRequest& request);
    std::optional<MediaServerFault> takeFault(const MediaServerRequest& request);
    HttpReply faultReply(const MediaServerRequest& request, const MediaServerFault& fault) const;
    std::string mintToken(const std::string& userId, const std::string& deviceId);
    const nlohmann::ordered_json* findUser(const std::string& name) const;
    const nlohmann::ordered_json* findItem(const std::string& id) const;
    void regenerateLargeSeries();

    HttpReply itemsQuery(const MediaServerRequest& request, const std::string& userId) const;
    HttpReply latest(const MediaServerRequest& request, const std::string& userId) const;
    HttpReply resume(const MediaServerRequest& request, const std::string& userId) const;
    HttpReply nextUp(const MediaServerRequest& request, const std::string& userId) const;
    HttpReply seasons(const MediaServerRequest& request, const std::string& seriesId,
                      const std::string& userId) const;
    HttpReply episodes(const MediaServerRequest& request, const std::string& seriesId,
                       const std::string& userId) const;
    HttpReply playbackInfo(const MediaServerRequest& request, const std::string& itemId);
    HttpReply sessionReport(const MediaServerRequest& request, const std::string& userId,
                            const std::string& which);
    nlohmann::ordered_json withUserData(const nlohmann::ordered_json& item,
                                        const std::string& userId) const;
    nlohmann::ordered_json& userDataEntry(const std::string& userId, const std::string& itemId);
    bool isAncestor(const std::string& ancestorId, const nlohmann::ordered_json& item) const;

    const MediaServerKind kind_;
    const FakeMediaServerOptions options_;
    LoopbackHttpServer http_;
    QByteArray png_;

    mutable std::mutex mutex_;
    nlohmann::ordered_json server_;  // server.json
    nlohmann::ordered_json library_; // library.json, without its user data
    nlohmann::ordered_json largeSeries_;
    std::vector<nlohmann::ordered_json> items_; // the fixture's, the large series' and added
    std::vector<nlohmann::ordered_json> addedItems_;
    std::map<std::string, std::size_t> itemIndex_;
    std::map<std::string, std::map<std::string, nlohmann::ordered_json>> userData_;
    std::map<std::string, Token> tokens_;
    std::map<std::pair<std::string, std::string>, std::string> tokenOf_; // (user, device)
    std::map<std::string, std::pair<std::string, std::string>> clips_;   // bytes, type
    std::vector<FaultRule> faults_;
    std::vector<MediaServerRequest> journal_;
    bool forbidden_ = false;
    bool countRecords_ = true;
    int tokenCount_ = 0;
    int sessionCount_ = 0;
};

} // namespace kestro::test
