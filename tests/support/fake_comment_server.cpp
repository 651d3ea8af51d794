/*
 * Answers loopback requests from tables of prepared replies and keeps a journal of what arrived. A
 * catch-all route leads to answer(), which decodes the target, records the request and then picks
 * the reply: bad escapes first, then the required header, the keyword searches and the route
 * table. One mutex guards the tables, the header rule and the journal, which answer() shares with
 * the setters and readers.
 */
#include "support/fake_comment_server.h"

#include <QFile>
#include <stdexcept>

#include "support/wire_query.h"

namespace kestro::test {

namespace {

const std::string kCommentApiMount = "/api/v2";

} // namespace

// The first pair of that exact name wins. An absent name gives "", the same as a name sent with an
// empty value.
std::string FakeCommentServer::Request::queryValue(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

bool FakeCommentServer::Request::hasHeader(std::string_view name) const {
    return hasHeaderIn(headers, name);
}

std::string FakeCommentServer::Request::header(std::string_view name) const {
    return headerIn(headers, name);
}

FakeCommentServer::FakeCommentServer() {
    http_.routePattern("*", QStringLiteral(".*"),
                       [this](const RecordedRequest& request) { return answer(request); });
}

QString FakeCommentServer::baseUrl() const {
    return http_.baseUrl() + QString::fromStdString(kCommentApiMount);
}

void FakeCommentServer::serve(const std::string& route, HttpReply reply) {
    std::lock_guard lock(mutex_);
    routes_[route] = std::move(reply);
}

void FakeCommentServer::serveFixture(const std::string& route, const std::string& name) {
    HttpReply reply = HttpReply::text(fixture(name));
    reply.contentType = "application/json";
    serve(route, std::move(reply));
}

void FakeCommentServer::serveSearch(const std::string& keyword, HttpReply reply) {
    std::lock_guard lock(mutex_);
    searches_[keyword] = std::move(reply);
}

void FakeCommentServer::requireHeader(std::string name, std::string value) {
    std::lock_guard lock(mutex_);
    requiredHeader_ = std::pair{std::move(name), std::move(value)};
}

std::vector<FakeCommentServer::Request> FakeCommentServer::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::vector<FakeCommentServer::Request> FakeCommentServer::journalOf(const std::string& route) const {
    std::vector<Request> matching;
    // journal() takes the lock and returns a copy, so this loop must not hold the mutex itself:
    // std::mutex is not recursive.
    for (const Request& request : journal()) {
        if (request.route == route)
            matching.push_back(request);
    }
    return matching;
}

std::string FakeCommentServer::fixture(const std::string& name) {
    QFile file(QStringLiteral(KESTRO_SOURCE_DIR "/tests/support/fixtures/comment_server/") +
               QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no comment-server fixture " + name);
    return file.readAll().toStdString();
}

HttpReply FakeCommentServer::answer(const RecordedRequest& recorded) {
    Request request;
    request.method = recorded.method;
    request.rawTarget = recorded.target;
    request.headers = recorded.headers;
    request.body = recorded.body;
    const size_t mark = recorded.target.find('?');
    const std::optional<std::string> path =
        percentDecodeWire(std::string_view(recorded.target).substr(0, mark), false);
    std::optional<std::vector<std::pair<std::string, std::string>>> query;
    // No "?" is a valid, empty query. A query left unset means its escapes could not be decoded,
    // which is answered with 400 below.
    if (mark == std::string::npos)
        query.emplace();
    else
        query = parseWireQuery(std::string_view(recorded.target).substr(mark + 1));
    // The slash in the prefix keeps "/api/v20/match" out, while "/api/v2/match" gives the route
    // "/match".
    if (path && path->rfind(kCommentApiMount + "/", 0) == 0)
        request.route = path->substr(kCommentApiMount.size());
    if (query)
        request.query = *query;
    if (!request.body.empty()) {
        // With exceptions off, a body that is no JSON gives a discarded value; the request then
        // has no json but keeps its raw body.
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(request.body, nullptr, false);
        if (!parsed.is_discarded())
            request.json = std::move(parsed);
    }
    std::lock_guard lock(mutex_);
    // Recorded before the checks, so refused requests are in the journal too.
    journal_.push_back(request);
    if (!path || !query)
        return HttpReply::json({{"success", false}, {"errorMessage", "bad escape"}}, 400);
    if (requiredHeader_ && request.header(requiredHeader_->first) != requiredHeader_->second)
        return HttpReply::json({{"success", false}, {"errorMessage", "token required"}}, 401);
    if (request.route == "/search/episodes") {
        const auto keyword = searches_.find(request.queryValue("anime"));
        if (keyword != searches_.end())
            return keyword->second;
    }
    const auto found = routes_.find(request.route);
    if (found == routes_.end())
        return HttpReply::json({{"success", false}, {"errorMessage", "not found"}}, 404);
    return found->second;
}

} // namespace kestro::test
