#include "dav_stub_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestro::test {

namespace {
// A whole request in `buffer`, or nothing while more is to come.
std::optional<StubRequest> parseRequest(const QByteArray& buffer) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    StubRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.target = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    return request;
}
} // namespace

QByteArray StubRequest::header(const QByteArray& name) const {
    const auto found = headers.find(name.toLower());
    return found == headers.end() ? QByteArray() : found->second;
}

DavStubServer::DavStubServer(Handler handler) : handler_(std::move(handler)) {
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot bind a loopback port");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            serve(socket);
    });
}

DavStubServer::~DavStubServer() {
    server_.close();
    for (auto& [fd, sender] : senders_) {
        ::shutdown(fd, SHUT_RDWR);
        sender.join();
        ::close(fd);
    }
}

int DavStubServer::port() const {
    return server_.serverPort();
}

QString DavStubServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void DavStubServer::serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const std::optional<StubRequest> request = parseRequest(*buffer);
        if (!request)
            return;
        buffer->clear();
        requests_.push_back(*request);
        const StubReply reply = handler_(*request);
        if (!reply.endlessChunk.isEmpty()) {
            sendEndlessly(socket, reply);
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stub\r\n";
        bool lengthGiven = false;
        for (const auto& [name, value] : reply.headers) {
            out += name + ": " + value + "\r\n";
            lengthGiven = lengthGiven || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        if (!lengthGiven) // a reply may announce a length it does not send
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (request->method != "HEAD")
            out += reply.body;
        socket->write(reply.raw.isEmpty() ? out : reply.raw);
        socket->disconnectFromHost();
    });
}

// Blocking writes on a copy of the socket's descriptor, so the count is what the kernel took:
// the client's buffers and what it read, no more. The writer ends when the client closes.
void DavStubServer::sendEndlessly(QTcpSocket* socket, const StubReply& reply) {
    const auto stream = reply.stream ? reply.stream : std::make_shared<StubStream>();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stub\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray chunk = QByteArray::number(reply.endlessChunk.size(), 16) + "\r\n" +
                             reply.endlessChunk + "\r\n";
    const int fd = ::dup(int(socket->socketDescriptor()));
    senders_.emplace_back(fd, std::thread([fd, head, chunk, stream] {
        // The copy shares the socket's non-blocking mode: a full buffer waits for room.
        const auto sendAll = [fd](const QByteArray& bytes) {
            for (qsizetype at = 0; at < bytes.size();) {
                const ssize_t sent = ::send(fd, bytes.constData() + at, bytes.size() - at,
                                            MSG_NOSIGNAL);
                if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    pollfd room{fd, POLLOUT, 0};
                    ::poll(&room, 1, 1000);
                    continue;
                }
                if (sent <= 0)
                    return false;
                at += sent;
            }
            return true;
        };
        if (sendAll(head)) {
            // About 64 MB/s with 64 KB chunks, a fast LAN: at loopback speed Qt's transport
            // thread outruns the UI thread and holds the body itself before any reader sees it.
            while (sendAll(chunk)) {
                stream->sentBytes += chunk.size();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        stream->closed = true;
    }));
}

} // namespace kestro::test
