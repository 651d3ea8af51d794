/*
 * Runs a scripted HTTP or HTTPS server inside the test process, so a client can be checked against
 * chosen answers and chosen misbehaviour. The constructor binds a port and starts the accept
 * thread; after that, requests arrive on the library's worker threads and end up in handle().
 * There a request is logged, matched to a route, turned into an HttpReply, cut to a Range if one
 * applies, and then sent in the way its fault asks for. Routes, the request log and the two wait
 * flags are shared between test and workers under one mutex, with one condition variable to end
 * waits early. Stopping sets its flag before it stops the library and joins the thread, so that
 * waiting replies give way first.
 */
#include "support/loopback_http_server.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <httplib.h>
#include <stdexcept>

namespace kestro::test {

namespace {
// The four-iterator std::equal also compares lengths, so a name never matches its own prefix. The
// cast keeps bytes above 127 from reaching tolower as negative values, which is undefined
// behaviour.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Both ends are inclusive, as in the header, and count only when the kind is Part. A default-made
// value means the whole body, which is why the parser can return {} for whatever it does not serve
// as a range.
struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    std::size_t first = 0;
    std::size_t last = 0;
};

// One "bytes=a-b", "bytes=a-" or "bytes=-n"; anything else (several ranges, other units,
// nonsense) is served whole, as many servers do.
ByteRange parseRange(const std::string& header, std::size_t size) {
    const std::string prefix = "bytes=";
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (header.rfind(prefix, 0) != 0)
        return {};
    const std::string rangeText = header.substr(prefix.size());
    if (rangeText.find(',') != std::string::npos)
        return {};
    const auto dash = rangeText.find('-');
    if (dash == std::string::npos)
        return {};
    const std::string from = rangeText.substr(0, dash);
    const std::string to = rangeText.substr(dash + 1);
    // Accepts digits only and refuses an empty string, because stoull alone would also take
    // leading spaces, a sign or trailing text.
    auto number = [](const std::string& text, std::size_t& out) {
        if (text.empty() || !std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            return false;
        }
        out = std::stoull(text);
        return true;
    };
    std::size_t first = 0;
    std::size_t last = 0;
    // A suffix range counts from the end: "bytes=-500" of 2000 bytes gives 1500 to 1999. A suffix
    // longer than the body is clamped and gives the body from 0.
    if (from.empty()) {
        std::size_t suffix = 0;
        if (!number(to, suffix))
            return {};
        // An empty body must leave here, since size - 1 below would wrap around.
        if (suffix == 0 || size == 0)
            return {ByteRange::Unsatisfiable};
        return {ByteRange::Part, size - std::min(suffix, size), size - 1};
    }
    if (!number(from, first))
        return {};
    if (to.empty()) {
        // With an empty body last stays 0 instead of wrapping, and the check of first against size
        // then reports the range as unsatisfiable.
        last = size == 0 ? 0 : size - 1;
    } else if (!number(to, last) || last < first) {
        return {};
    }
    // A start past the end cannot be served, but an end past it is only clamped: "bytes=900-5000"
    // of 1000 bytes becomes 900 to 999.
    if (first >= size)
        return {ByteRange::Unsatisfiable};
    return {ByteRange::Part, first, std::min(last, size - 1)};
}
} // namespace

// ---- HttpReply ----

HttpReply HttpReply::json(const nlohmann::ordered_json& document, int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = document.dump();
    reply.contentType = "application/json";
    return reply;
}

HttpReply HttpReply::text(std::string body, int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

HttpReply HttpReply::bytes(std::string body, std::string contentType) {
    HttpReply reply;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

// Reads the file once, when called. Called inside a route handler, its exception becomes a 500
// answer; called while a fixed reply is being built, it reaches the test.
HttpReply HttpReply::file(const QString& path, std::string contentType) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return bytes(file.readAll().toStdString(), std::move(contentType));
}

HttpReply HttpReply::badJson(int status) {
    HttpReply reply;
    reply.status = status;
    // The text stops with a string, an array and two objects still open, so a parser fails at the
    // end of the input.
    reply.body = R"({"Items": [{"Id": "1", "Name": )";
    reply.contentType = "application/json";
    return reply;
}

HttpReply HttpReply::empty(int status) {
    HttpReply reply;
    reply.status = status;
    // With neither body nor content type, handle() sets no content, so the default type is not
    // announced for an answer that has none.
    reply.contentType.clear();
    return reply;
}

HttpReply& HttpReply::withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

// This also drops the Accept-Ranges header, so nothing in the answer hints at range support.
HttpReply& HttpReply::ignoringRange() {
    honourRange = false;
    return *this;
}

// A reply carries one fault at a time: when several of these setters are chained, the last one
// decides.
HttpReply& HttpReply::stalled(std::chrono::milliseconds duration) {
    fault = HttpFault::Stall;
    stallFor = duration;
    return *this;
}

HttpReply& HttpReply::trickled(std::size_t chunk, std::chrono::milliseconds interval) {
    fault = HttpFault::Trickle;
    // At least one byte per step, because a provider that writes nothing would never move its
    // offset forward.
    trickleChunk = std::max<std::size_t>(chunk, 1);
    trickleInterval = interval;
    return *this;
}

HttpReply& HttpReply::cutAfterBytes(std::size_t bytes) {
    fault = HttpFault::CutMidBody;
    cutAfter = bytes;
    return *this;
}

HttpReply& HttpReply::silentAfterHeaders() {
    fault = HttpFault::HeadersOnly;
    return *this;
}

HttpReply& HttpReply::chunked(std::size_t chunk, bool repeat, std::chrono::milliseconds interval) {
    fault = HttpFault::Chunked;
    // The chunk size shares its field with trickled(); the pause between chunks has a field of its
    // own.
    trickleChunk = std::max<std::size_t>(chunk, 1);
    endless = repeat;
    chunkInterval = interval;
    return *this;
}

// ---- RecordedRequest ----

bool hasHeaderIn(const std::vector<std::pair<std::string, std::string>>& headers,
                 std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return sameName(h.first, name); });
}

std::string headerIn(const std::vector<std::pair<std::string, std::string>>& headers,
                     std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
    return hasHeaderIn(headers, name);
}

// A missing header and one with an empty value both give an empty string; hasHeader() tells them
// apart.
std::string RecordedRequest::header(std::string_view name) const {
    return headerIn(headers, name);
}

// An absent parameter gives an empty string. For a repeated one this returns a single value, so
// read query directly to see them all.
std::string RecordedRequest::queryValue(const std::string& name) const {
    auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

nlohmann::ordered_json RecordedRequest::json() const {
    return nlohmann::ordered_json::parse(body);
}

// ---- LoopbackHttpServer ----

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<httplib::Server>()) {
    start();
}

LoopbackHttpServer::LoopbackHttpServer(const TlsIdentity& tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.certificate.toLocal8Bit().constData(),
                                                   tls.key.toLocal8Bit().constData())),
      tls_(true) {
    // The library reads both PEM files while it is being constructed and reports failure only
    // through is_valid(), so this has to be checked before binding.
    if (!server_->is_valid())
        throw std::runtime_error("the TLS identity of the loopback server cannot be read");
    start();
}

void LoopbackHttpServer::start() {
    // Room for several stalled replies at once.
    server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // An idle keep-alive connection holds a server thread; keep stop() quick.
    server_->set_keep_alive_timeout(1);
    // cpp-httplib closes a connection after five requests by default, so a client sending one
    // request after another would reconnect every fifth time; the test's one client may go on.
    server_->set_keep_alive_max_count(100'000);
    // Without it, small answers wait for the client's delayed ACK: tens of milliseconds a request.
    server_->set_tcp_nodelay(true);
    // The handler keeps a bare pointer to this object, which holds because the destructor joins
    // the server thread before the members go away.
    const httplib::Server::Handler handler = [this](const httplib::Request& request,
                                                    httplib::Response& response) {
        handle(request, response);
    };
    const std::string any = ".*";
    // One catch-all per method sends the requests to handle(), where routes are looked up at
    // request time; that is what lets a test change them while the server runs. The library passes
    // HEAD through the Get handlers, so it needs no entry.
    server_->Get(any, handler);
    server_->Post(any, handler);
    server_->Put(any, handler);
    server_->Patch(any, handler);
    server_->Delete(any, handler);
    server_->Options(any, handler);

    // Binding happens here and not on the new thread, so the port is known before any other thread
    // runs and can later be read without the lock.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so wait for it.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
        // Polls up to 5000 times with a sleep of at least 1 ms, so a start that fails is noticed
        // after some five seconds instead of hanging the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_->is_running())
        throw std::runtime_error("the loopback server did not start");
}

// The thread must be joined before its member is destroyed, since destroying a joinable
// std::thread ends the process.
LoopbackHttpServer::~LoopbackHttpServer() {
    stop();
}

QString LoopbackHttpServer::baseUrl() const {
    return (tls_ ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(port_);
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(baseUrl() + pathAndQuery);
}

void LoopbackHttpServer::route(const std::string& method, const std::string& path,
                               HttpReply reply) {
    // The stored reply is copied for each request, so one request cannot change the next one's
    // answer. A sentBytes counter is the exception: the copies share it, and it adds up over all
    // requests to the route.
    route(method, path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void LoopbackHttpServer::route(const std::string& method, const std::string& path,
                               Handler handler) {
    std::lock_guard lock(mutex_);
    // Adding a route for the same path does not remove the older one; it only hides it, because
    // findRoute() searches from the newest.
    routes_.push_back(Route{method, path, std::nullopt, std::move(handler)});
}

void LoopbackHttpServer::routePattern(const std::string& method, const QString& pattern,
                                      Handler handler) {
    QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    // Checked at registration, because an invalid expression would simply match nothing and show
    // up later as a puzzling 404.
    if (!expression.isValid())
        throw std::invalid_argument("bad route pattern " + pattern.toStdString());
    std::lock_guard lock(mutex_);
    routes_.push_back(Route{method, std::nullopt, std::move(expression), std::move(handler)});
}

void LoopbackHttpServer::clearRoutes() {
    std::lock_guard lock(mutex_);
    routes_.clear();
}

// Returns a copy made under the lock, so the test can go through it while new requests are still
// being logged.
std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<RecordedRequest> LoopbackHttpServer::requestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> matching;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(matching),
                 [&](const RecordedRequest& r) { return r.path == path; });
    return matching;
}

std::size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return log_.size();
}

void LoopbackHttpServer::clearRequests() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void LoopbackHttpServer::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a waiter between testing its condition and going to sleep
        // cannot miss the wake-up. The flag stays set, which is why later stalls pass at once.
        released_ = true;
    }
    wake_.notify_all();
}

void LoopbackHttpServer::holdStallsAgain() {
    std::lock_guard lock(mutex_);
    released_ = false;
}

void LoopbackHttpServer::stop() {
    // A second call finds the thread already joined and returns, so a test may stop the server
    // itself before the destructor does.
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // This must come before the server is stopped: the accept loop ends only after its workers
        // finish, and a worker held in a stall finishes only once it sees this flag.
        stopping_ = true;
    }
    wake_.notify_all();
    server_->stop();
    thread_.join();
}

// Returns a copy of the handler, so it runs without the lock. It may therefore add routes or read
// the log itself, and it outlives a clearRoutes() made meanwhile.
std::optional<LoopbackHttpServer::Handler>
LoopbackHttpServer::findRoute(const std::string& method, const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        if (it->method != "*" && it->method != method)
            continue;
        // Exactly one of path and pattern is set, depending on which function registered the
        // route, so the pattern can be dereferenced when there is no path.
        const bool matches = it->path ? *it->path == path
                                      : it->pattern->match(QString::fromStdString(path)).hasMatch();
        if (matches)
            return it->handler;
    }
    return std::nullopt;
}

bool LoopbackHttpServer::waitUnlessStopping(std::chrono::steady_clock::duration duration,
                                            bool releasable) {
    std::unique_lock lock(mutex_);
    // Stopping ends every wait, but a release ends only those that allow it. The condition is
    // tested before sleeping, so a flag that is already set means no wait at all.
    const auto over = [&] { return stopping_ || (releasable && released_); };
    if (duration.count() <= 0) {
        wake_.wait(lock, over);
    } else {
        wake_.wait_for(lock, duration, over);
    }
    // Running out of time and being released both count as success: the caller goes on with its
    // reply.
    return !stopping_;
}

bool LoopbackHttpServer::isStopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void LoopbackHttpServer::handle(const httplib::Request& request, httplib::Response& response) {
    // A stall counts from the request's arrival: the route's own work is part of the latency.
    const auto arrived = std::chrono::steady_clock::now();
    // Ranges are answered here; left in place, the library would slice the body again.
    const_cast<httplib::Request&>(request).ranges.clear();

    RecordedRequest record;
    record.method = request.method;
    record.path = request.path;
    record.target = request.target;
    record.query.insert(request.params.begin(), request.params.end());
    record.headers.assign(request.headers.begin(), request.headers.end());
    record.body = request.body;
    {
        // The inner scope frees the mutex before findRoute() takes it again; it is not recursive,
        // so holding on to it would deadlock.
        std::lock_guard lock(mutex_);
        log_.push_back(record);
    }

    HttpReply reply;
    // Only the lookup treats HEAD as GET. The log and the handler still see the method that was
    // sent.
    const auto handler = findRoute(request.method == "HEAD" ? "GET" : request.method, request.path);
    if (!handler) {
        reply = HttpReply::text("no route for " + request.method + " " + request.path, 404);
    } else {
        try {
            reply = (*handler)(record);
        } catch (const std::exception& e) {
            // A throwing handler becomes a readable 500, so the test sees the reason in the
            // answer.
            reply = HttpReply::text(std::string("handler failed: ") + e.what(), 500);
        }
    }

    if (reply.fault == HttpFault::Stall) {
        // Zero holds until released; a duration is what is left of it once the route answered.
        std::chrono::steady_clock::duration left{0};
        // With a 300 ms stall and a handler that took 100 ms, 200 ms remain. If the handler used
        // up the whole time, one nanosecond is left, because zero would mean waiting until
        // released.
        if (reply.stallFor.count() > 0)
            left = std::max<std::chrono::steady_clock::duration>(
                reply.stallFor - (std::chrono::steady_clock::now() - arrived),
                std::chrono::nanoseconds(1));
        if (!waitUnlessStopping(left, true)) {
            response.status = 503;
            return;
        }
    }

    int status = reply.status;
    // The content providers below run after this function has returned, so they share ownership of
    // the body instead of pointing into the local reply.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // The range is cut before the fault is applied, so trickling, chunking and cutting work on the
    // part, and their byte counts refer to it.
    if (reply.honourRange && status == 200) {
        response.set_header("Accept-Ranges", "bytes");
        if (record.hasHeader("Range")) {
            const ByteRange range = parseRange(record.header("Range"), body->size());
            const std::string total = std::to_string(body->size());
            if (range.kind == ByteRange::Part) {
                status = 206;
                // For "bytes=100-199" of 1000 bytes this sends "bytes 100-199/1000" and keeps 100
                // bytes; the + 1 is there because both ends are included.
                response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                         std::to_string(range.last) + "/" + total);
                *body = body->substr(range.first, range.last - range.first + 1);
            } else if (range.kind == ByteRange::Unsatisfiable) {
                status = 416;
                // A 416 gives only the total size, and its emptied body then takes the plain path
                // below for the faults that need bytes to work on.
                response.set_header("Content-Range", "bytes */" + total);
                body->clear();
            }
        }
    }
    response.status = status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);

    if (reply.fault == HttpFault::HeadersOnly) {
        // The headers leave before the provider is first asked for a body.
        response.set_chunked_content_provider(
            reply.contentType, [this](std::size_t, httplib::DataSink&) {
                // Zero means no time limit, and the wait ignores releaseStalls(), so only stop()
                // ends it. Returning false then drops the connection without finishing the body.
                waitUnlessStopping(std::chrono::steady_clock::duration::zero(), false);
                return false;
            });
        return;
    }
    // A stall has already done its waiting, so it is sent like a normal reply. Empty bodies leave
    // here too, which keeps the modulo by the body size below from dividing by zero.
    if (body->empty() || reply.fault == HttpFault::None || reply.fault == HttpFault::Stall) {
        if (!body->empty() || !reply.contentType.empty())
            response.set_content(*body, reply.contentType);
        return;
    }
    if (reply.fault == HttpFault::Chunked) {
        const std::size_t chunk = reply.trickleChunk;
        const bool endless = reply.endless;
        const auto interval = reply.chunkInterval;
        // The library calls this again and again, with offset as the number of body bytes written
        // so far. The settings are captured by value because the reply is gone by then.
        response.set_chunked_content_provider(
            reply.contentType, [this, body, chunk, endless, interval, sent = reply.sentBytes](
                                   std::size_t offset, httplib::DataSink& sink) {
                if (!endless && offset >= body->size()) {
                    // Sends the closing chunk, so the client sees a complete body and not a broken
                    // one.
                    sink.done();
                    return true;
                }
                // Without a pause between chunks nothing else here looks at the stop flag, and an
                // endless body would keep stop() waiting for as long as the client reads.
                if (isStopping())
                    return false;
                // The offset wraps round the body: with 10 bytes and chunks of 4 the writes are 4,
                // 4 and 2 bytes, and an endless reply then starts again at 0. A chunk never spans
                // the seam.
                const std::size_t at = offset % body->size();
                const std::size_t n = std::min(chunk, body->size() - at);
                if (!sink.write(body->data() + at, n))
                    return false;
                // Counted only after the write succeeded; the counter is atomic because the test
                // may read it from its own thread.
                if (sent)
                    *sent += n;
                return interval.count() <= 0 || waitUnlessStopping(interval, false);
            });
        return;
    }
    if (reply.fault == HttpFault::Trickle) {
        const std::size_t chunk = reply.trickleChunk;
        const auto interval = reply.trickleInterval;
        response.set_content_provider(body->size(), reply.contentType,
                                      [this, body, chunk, interval](std::size_t offset,
                                                                    std::size_t length,
                                                                    httplib::DataSink& sink) {
                                          // length is what remains of the announced size, so the
                                          // last piece may be shorter than a chunk.
                                          const std::size_t n = std::min(chunk, length);
                                          if (!sink.write(body->data() + offset, n))
                                              return false;
                                          // No pause follows the last piece, so the reply finishes
                                          // as soon as its bytes are out.
                                          if (offset + n >= body->size() || interval.count() <= 0)
                                              return true;
                                          return waitUnlessStopping(interval, false);
                                      });
        return;
    }
    // CutMidBody: the announced length stays the whole body.
    const std::size_t cut = std::min(reply.cutAfter, body->size());
    // With a body of 1000 bytes and a cut at 300, the client is told 1000, receives 300, and then
    // loses the connection because the provider returns false.
    response.set_content_provider(
        body->size(), reply.contentType,
        [body, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // Guards the subtraction, which would wrap for an offset past the cut; with a cut of 0
            // no body byte is sent.
            if (offset < cut)
                sink.write(body->data() + offset, cut - offset);
            return false;
        });
}

} // namespace kestro::test
