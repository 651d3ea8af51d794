/*
 * Stages servers that stall, using bare sockets. SilentAcceptor runs one thread that polls a wake
 * pipe, the listener and both ends of each connection; once a client's headers are complete,
 * route() decides whether to hold the connection or join it to the upstream server, and run() then
 * copies bytes in both directions. The connections belong to that thread alone, while the counters
 * and received bytes are shared with the test under a mutex. FullBacklogListener has no thread: it
 * fills its own queue in the constructor and leaves it full.
 */
#include "support/raw_loopback_listeners.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <QRegularExpression>
#include <QUrl>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kestro::test {

namespace {

// A TCP socket bound to 127.0.0.1 on a free port and listening with `backlog`.
int listenOnLoopback(int backlog, int& port) {
    // Close-on-exec keeps child processes from inheriting the socket, which would hold the port
    // open after it is closed here.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname() below reads back which one it took.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A relayed answer goes on at once instead of waiting for the peer's delayed ACK.
void sendWithoutDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

QString loopbackUrl(int port) {
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

// ---- SilentAcceptor ----

SilentAcceptor::SilentAcceptor() {
    start();
}

SilentAcceptor::SilentAcceptor(int upstreamPort, std::vector<QString> heldPaths)
    : upstreamPort_(upstreamPort), heldPaths_(std::move(heldPaths)) {
    start();
}

void SilentAcceptor::start() {
    // Listening starts before the thread does, so a client that connects at once waits in the
    // queue instead of being refused. port_ is also set before the thread exists and does not
    // change afterwards, so it is read without the lock.
    listener_ = listenOnLoopback(16, port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("cannot make a pipe");
    }
    thread_ = std::thread([this] { run(); });
}

SilentAcceptor::~SilentAcceptor() {
    const char stop = 's';
    // One byte makes the pipe readable, which ends the otherwise unlimited poll in run().
    [[maybe_unused]] const auto written = ::write(wake_[1], &stop, 1);
    // The thread still uses the pipe and the listener until it has ended, so they are closed only
    // after the join.
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::close(listener_);
}

QString SilentAcceptor::baseUrl() const {
    return loopbackUrl(port_);
}

QUrl SilentAcceptor::url(const QString& pathAndQuery) const {
    return QUrl(baseUrl() + pathAndQuery);
}

int SilentAcceptor::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

int SilentAcceptor::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

int SilentAcceptor::closedByClient() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::string SilentAcceptor::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// One accepted client: held until it closes, or joined to its own connection to the server.
struct SilentAcceptor::Connection {
    int client = -1;
    int upstream = -1; // forwarding
    bool decided = false;
    bool holding = false;
    std::string pending; // the client's bytes until the request line and headers are in
};

void SilentAcceptor::route(Connection& connection) {
    // The blank line that ends the headers may arrive in a later read; until then the connection
    // stays undecided and run() calls again with more bytes.
    const std::size_t end = connection.pending.find("\r\n\r\n");
    if (end == std::string::npos)
        return;
    connection.decided = true;
    const std::size_t lineEnd = connection.pending.find("\r\n");
    const std::string line = connection.pending.substr(0, lineEnd);
    // For "GET /a%20b?x=1 HTTP/1.1" the target starts at index 4 and is "/a%20b?x=1"; without the
    // query and decoded, the path to match is "/a b".
    const std::size_t from = line.find(' ') + 1;
    const std::string target = line.substr(from, line.find(' ', from) - from);
    const QString path = QUrl::fromPercentEncoding(
        QByteArray::fromStdString(target.substr(0, target.find('?'))));
    // With no upstream port every connection is held. Otherwise the patterns decide, and each must
    // match the whole path: "/a" does not hold "/ab".
    connection.holding = upstreamPort_ == 0;
    for (const QString& pattern : heldPaths_) {
        if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(path).hasMatch())
            connection.holding = true;
    }
    if (connection.holding) {
        std::lock_guard lock(mutex_);
        ++held_;
        // A held request is not sent on, so its bytes are dropped here; received_ has them
        // already. upstream stays -1, and since the connection is decided, run() does not route it
        // again.
        connection.pending.clear();
        return;
    }
    connection.upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(upstreamPort_));
    if (connection.upstream < 0 ||
        ::connect(connection.upstream, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("the relay cannot reach its server");
    sendWithoutDelay(connection.upstream);
    // One request per connection, so that each is routed on its own.
    connection.pending.insert(lineEnd + 2, "Connection: close\r\n");
    // pending may reach past the headers, so the start of a body that came in the same read goes
    // along. Later bytes are passed on by run().
    [[maybe_unused]] const auto sent =
        ::send(connection.upstream, connection.pending.data(), connection.pending.size(), MSG_NOSIGNAL);
    connection.pending.clear();
}

void SilentAcceptor::run() {
    std::vector<Connection> connections;
    const auto closeConnection = [&](std::size_t index, bool byClient) {
        Connection& connection = connections[index];
        ::close(connection.client);
        if (connection.upstream >= 0)
            ::close(connection.upstream);
        // A client that leaves before its headers are complete counts as well as a held one; the
        // end of a forwarded connection does not.
        if (byClient && (connection.holding || !connection.decided)) {
            std::lock_guard lock(mutex_);
            ++closed_;
        }
        // Erasing invalidates references to this element and those after it, so callers must not
        // touch their connection after this call.
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
    };
    while (true) {
        // Rebuilt each round because connections come and go. Slot 0 is the pipe and slot 1 the
        // listener; connection i has its client at 2 + 2i and its server at 3 + 2i, so connection
        // 1 sits at 4 and 5.
        std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Connection& connection : connections) {
            watched.push_back({connection.client, POLLIN, 0});
            watched.push_back({connection.upstream, POLLIN, 0}); // -1 is skipped by poll
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents != 0)
            break;
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                sendWithoutDelay(client);
                connections.push_back({client});
                std::lock_guard lock(mutex_);
                ++accepted_;
            }
        }
        // Backwards, so that closing one leaves the indices of the others in place.
        for (std::size_t i = connections.size(); i-- > 0;) {
            // A connection accepted in this round was not polled yet. With one older connection
            // there are 4 slots, and the new one at index 1 would need slot 5, so it waits for the
            // next round.
            if (2 + 2 * i + 1 >= watched.size())
                continue;
            const pollfd& fromClient = watched[2 + 2 * i];
            const pollfd& fromServer = watched[2 + 2 * i + 1];
            Connection& connection = connections[i];
            char buffer[16384];
            // Any event counts, not just readable data: a hang-up or an error also has to reach
            // recv(), which then reports the end.
            if (fromServer.revents != 0) {
                const ssize_t n = ::recv(connection.upstream, buffer, sizeof(buffer), 0);
                if (n > 0) {
                    [[maybe_unused]] const auto sent = ::send(connection.client, buffer,
                                                              static_cast<std::size_t>(n), MSG_NOSIGNAL);
                } else if (!(n < 0 && (errno == EINTR || errno == EAGAIN))) {
                    // The server closes after its answer, as the added header asked; closing the
                    // client passes that end on.
                    closeConnection(i, false);
                    continue;
                }
            }
            if (fromClient.revents == 0)
                continue;
            const ssize_t n = ::recv(connection.client, buffer, sizeof(buffer), 0);
            if (n > 0) {
                {
                    std::lock_guard lock(mutex_);
                    received_.append(buffer, static_cast<std::size_t>(n));
                }
                if (connection.upstream >= 0) {
                    [[maybe_unused]] const auto sent = ::send(
                        connection.upstream, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                } else if (!connection.decided) {
                    connection.pending.append(buffer, static_cast<std::size_t>(n));
                    route(connection);
                }
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of stream or a reset: the client closed its side.
            closeConnection(i, true);
        }
    }
    // Connections still open at shutdown are closed without raising closed_, since the client did
    // not end them.
    for (const Connection& connection : connections) {
        ::close(connection.client);
        if (connection.upstream >= 0)
            ::close(connection.upstream);
    }
}

// ---- FullBacklogListener ----

FullBacklogListener::FullBacklogListener() {
    listener_ = listenOnLoopback(0, port_);
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    // The kernel completes this handshake without an accept, so the queue place is already taken
    // when the constructor returns.
    if (filler_ < 0 ||
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // The destructor does not run when a constructor throws, so both sockets are closed by
        // hand.
        if (filler_ >= 0)
            ::close(filler_);
        ::close(listener_);
        throw std::runtime_error("cannot fill the listener's queue");
    }
}

FullBacklogListener::~FullBacklogListener() {
    ::close(filler_);
    ::close(listener_);
}

QString FullBacklogListener::baseUrl() const {
    return loopbackUrl(port_);
}

QUrl FullBacklogListener::url(const QString& pathAndQuery) const {
    return QUrl(baseUrl() + pathAndQuery);
}

} // namespace kestro::test
