#include "support/raw_loopback_listeners.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kestro::test {

namespace {

// A TCP socket bound to 127.0.0.1 on a free port and listening with `backlog`.
int listenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

QString loopbackUrl(int port) {
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

// ---- SilentAcceptor ----

SilentAcceptor::SilentAcceptor() {
    listener_ = listenOnLoopback(16, port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("cannot make a pipe");
    }
    thread_ = std::thread([this] { run(); });
}

SilentAcceptor::~SilentAcceptor() {
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(wake_[1], &stop, 1);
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

int SilentAcceptor::closedByClient() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::string SilentAcceptor::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void SilentAcceptor::run() {
    std::vector<int> clients;
    while (true) {
        std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const int client : clients)
            watched.push_back({client, POLLIN, 0});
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
                clients.push_back(client);
                std::lock_guard lock(mutex_);
                ++accepted_;
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(watched[i].fd, buffer, sizeof(buffer), 0);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of stream or a reset: the client closed its side.
            ::close(watched[i].fd);
            std::erase(clients, watched[i].fd);
            std::lock_guard lock(mutex_);
            ++closed_;
        }
    }
    for (const int client : clients)
        ::close(client);
}

// ---- FullBacklogListener ----

FullBacklogListener::FullBacklogListener() {
    listener_ = listenOnLoopback(0, port_);
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    if (filler_ < 0 ||
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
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
