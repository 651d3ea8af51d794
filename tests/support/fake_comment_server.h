#pragma once

#include <QString>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/loopback_http_server.h"

namespace kestro::test {

// A DanDanPlay-compatible comment server (API version 2) on loopback, below "/api/v2". It keeps
// its own parsers (the query is decoded from the raw target, "+" as a blank, as servers do), so
// a client fault shows as a wrong journal entry, never as the same mistake made twice.
//
//     FakeCommentServer server;
//     server.serveFixture("/search/episodes", "search_frieren.json");
//     ... a client on server.baseUrl() ...
//     EXPECT_EQ(server.journalOf("/search/episodes").at(0).queryValue("anime"), "葬送的芙莉莲");
//
// The fixtures in tests/support/fixtures/comment_server/ hold answers in the wire shapes:
// search_*.json for GET /search/episodes, comments_*.json for GET /comment/{id}, match_*.json
// for POST /match. A route without an answer gets 404.
class FakeCommentServer {
public:
    // One request as it arrived.
    struct Request {
        std::string method;
        std::string route; // the decoded path below "/api/v2"; "" when outside it
        std::string rawTarget;
        std::vector<std::pair<std::string, std::string>> query; // decoded, in sent order
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::optional<nlohmann::ordered_json> json;

        std::string queryValue(std::string_view name) const;
        bool hasHeader(std::string_view name) const;
        std::string header(std::string_view name) const;
    };

    FakeCommentServer();

    // "http://127.0.0.1:<port>/api/v2"
    QString baseUrl() const;
    LoopbackHttpServer& http() { return http_; }

    // Answers every request to `route` ("/search/episodes", "/comment/7", "/match").
    void serve(const std::string& route, HttpReply reply);
    void serveFixture(const std::string& route, const std::string& fixture);
    // Answers a search for exactly that keyword; other keywords get the route's answer.
    void serveSearch(const std::string& keyword, HttpReply reply);
    // Refuses every request that does not carry this header with this value (401).
    void requireHeader(std::string name, std::string value);

    std::vector<Request> journal() const;
    std::vector<Request> journalOf(const std::string& route) const;

    static std::string fixture(const std::string& name);

private:
    HttpReply answer(const RecordedRequest& request);

    LoopbackHttpServer http_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpReply> routes_;
    std::map<std::string, HttpReply> searches_;
    std::optional<std::pair<std::string, std::string>> requiredHeader_;
    std::vector<Request> journal_;
};

} // namespace kestro::test
