#pragma once

#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace kestro::test {

// How a reply misbehaves.
enum class HttpFault {
    None,
    Stall,      // holds the reply until `stallFor` after the request came, or until releaseStalls()
                // or stop()
    Trickle,    // sends the body `trickleChunk` bytes at a time, `trickleInterval` apart
    CutMidBody, // announces the whole body, sends `cutAfter` bytes, then drops the connection
    Chunked,    // announces no length: chunked, `trickleChunk` bytes a chunk, `chunkInterval`
                // apart; `endless` repeats it
    HeadersOnly, // sends the status and headers of a chunked reply, then nothing until stop()
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    // Answers a single "Range: bytes=" request with 206 (or 416) for a 200 reply; when
    // false the whole body comes back with 200, as from a server that ignores Range.
    bool honourRange = true;
    HttpFault fault = HttpFault::None;
    std::chrono::milliseconds stallFor{0}; // 0: until released
    std::size_t trickleChunk = 64;
    std::chrono::milliseconds trickleInterval{50};
    std::size_t cutAfter = 0;
    bool endless = false;
    std::chrono::milliseconds chunkInterval{0}; // between chunks of a chunked reply
    // When set, counts the bytes a chunked reply has written to the connection.
    std::shared_ptr<std::atomic<std::size_t>> sentBytes;

    static HttpReply json(const nlohmann::ordered_json& document, int status = 200);
    static HttpReply text(std::string body, int status = 200);
    static HttpReply bytes(std::string body, std::string contentType = "application/octet-stream");
    // The bytes of a file (a media clip); throws when it cannot be read.
    static HttpReply file(const QString& path,
                          std::string contentType = "application/octet-stream");
    // Claims to be JSON and is not.
    static HttpReply badJson(int status = 200);
    static HttpReply empty(int status);

    HttpReply& withHeader(std::string name, std::string value);
    HttpReply& ignoringRange();
    HttpReply& stalled(std::chrono::milliseconds duration = std::chrono::milliseconds(0));
    HttpReply& trickled(std::size_t chunk, std::chrono::milliseconds interval);
    HttpReply& cutAfterBytes(std::size_t bytes);
    HttpReply& silentAfterHeaders();
    // Without a length; with `endless` the body comes again and again until the client leaves,
    // each chunk `interval` after the last.
    HttpReply& chunked(std::size_t chunk, bool endless = false,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(0));
};

// The first header of that name, names compared without case; empty when there is none.
bool hasHeaderIn(const std::vector<std::pair<std::string, std::string>>& headers,
                 std::string_view name);
std::string headerIn(const std::vector<std::pair<std::string, std::string>>& headers,
                     std::string_view name);

struct RecordedRequest {
    std::string method;
    std::string path;   // decoded, without the query
    std::string target; // as sent, with the query
    std::multimap<std::string, std::string> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool hasHeader(std::string_view name) const; // names compare without case
    std::string header(std::string_view name) const;
    std::string queryValue(const std::string& name) const;
    nlohmann::ordered_json json() const; // throws when the body is not JSON
};

// A cpp-httplib server on 127.0.0.1 and a free port, served from a background thread.
// Routes can be added or replaced at any time; the newest matching route answers, and a
// request nothing matches gets 404. Handlers run on the server's threads, so what they share
// with the test must be thread-safe. Every request is logged before it is answered.
class LoopbackHttpServer {
public:
    using Handler = std::function<HttpReply(const RecordedRequest&)>;
    // A certificate and its key, PEM files (TestPki's "right" leaf for 127.0.0.1).
    struct TlsIdentity {
        QString certificate;
        QString key;
    };

    LoopbackHttpServer();
    // Serves HTTPS with the identity; baseUrl() then starts "https://".
    explicit LoopbackHttpServer(const TlsIdentity& tls);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    QString baseUrl() const; // http://127.0.0.1:<port>, or https://
    QUrl url(const QString& pathAndQuery) const;

    // `method` "*" matches every method; HEAD is answered by GET routes.
    void route(const std::string& method, const std::string& path, HttpReply reply);
    void route(const std::string& method, const std::string& path, Handler handler);
    // Matches the whole decoded path against `pattern`.
    void routePattern(const std::string& method, const QString& pattern, Handler handler);
    void clearRoutes();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::size_t requestCount() const;
    void clearRequests();

    // Lets every stalled reply go now, and every later one at once.
    void releaseStalls();
    // Makes later stalled replies wait again until the next release.
    void holdStallsAgain();
    // Stops serving; stalled and trickling replies end. The destructor calls it.
    void stop();

private:
    struct Route {
        std::string method;
        std::optional<std::string> path;
        std::optional<QRegularExpression> pattern;
        Handler handler;
    };
    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<Handler> findRoute(const std::string& method, const std::string& path) const;
    // Waits up to `duration` (forever when zero) unless released or stopping; answers false
    // when the server is stopping.
    bool waitUnlessStopping(std::chrono::steady_clock::duration duration, bool releasable);
    bool isStopping() const;

    void start();

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Route> routes_;
    std::vector<RecordedRequest> log_;
    bool released_ = false;
    bool stopping_ = false;
};

} // namespace kestro::test
