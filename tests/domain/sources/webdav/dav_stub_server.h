#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace kestro::test {

struct StubRequest {
    QByteArray method;
    QByteArray target;                        // path and query as sent
    std::map<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    bool hasHeader(const QByteArray& name) const { return headers.count(name.toLower()) > 0; }
    QByteArray header(const QByteArray& name) const;
};

// What an endless reply has written to the connection so far, from the thread that writes it.
struct StubStream {
    std::atomic<qint64> sentBytes = 0;
    std::atomic<bool> closed = false;
};

struct StubReply {
    int status = 207;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // When set, sent as the whole answer, head included, instead of one built from the above.
    QByteArray raw;
    // When set, the body is this chunk, chunked and sent again and again for as long as the
    // client reads, from a thread of its own at a fast LAN's pace; `stream` tells how much the
    // connection took and whether the client closed it.
    QByteArray endlessChunk;
    std::shared_ptr<StubStream> stream;

    static StubReply multistatus(QByteArray body) {
        return {207, std::move(body), {{"Content-Type", "application/xml; charset=utf-8"}}};
    }
};

// A loopback HTTP server that answers any verb, PROPFIND included (cpp-httplib refuses verbs
// it does not know). It runs on the test's event loop: one request per connection, each
// answered by the handler and closed.
class DavStubServer {
public:
    using Handler = std::function<StubReply(const StubRequest&)>;

    explicit DavStubServer(Handler handler);
    ~DavStubServer();

    QString baseUrl() const; // http://127.0.0.1:<port>
    int port() const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    const std::vector<StubRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    void serve(class QTcpSocket* socket);
    void sendEndlessly(QTcpSocket* socket, const StubReply& reply);

    QTcpServer server_;
    Handler handler_;
    std::vector<StubRequest> requests_;
    std::vector<std::pair<int, std::thread>> senders_; // an endless reply's socket and writer
};

} // namespace kestro::test
