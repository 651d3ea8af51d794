/*
 * Checks two raw TCP listeners from the client side with plain sockets, so that no HTTP library
 * stands between the test and the connection. One leaves a connect hanging, the other accepts and
 * reads but sends nothing back. The tests start a non-blocking connect, poll it against a time
 * limit and close the descriptor themselves.
 */
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/raw_loopback_listeners.h"

using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// A non-blocking connect to 127.0.0.1:<port>; answers the socket.
int startConnect(int port) {
    // Non-blocking, so connect returns with the handshake still pending and the caller can time it
    // with poll.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fd;
}

// Whether the connect finished (either way) within `wait`.
bool connectSettles(int fd, std::chrono::milliseconds wait) {
    // A failed connect wakes poll as well, because error events are reported without being asked
    // for.
    pollfd watched{fd, POLLOUT, 0};
    return ::poll(&watched, 1, static_cast<int>(wait.count())) > 0;
}

// Sleeps without turning an event loop, so the condition has to come true from outside this
// thread.
template <typename Predicate> bool waitFor(Predicate done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(FullBacklogListenerTest, AClientsConnectHangsWhileTheQueueIsFull) {
    FullBacklogListener listener;
    EXPECT_EQ(listener.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(listener.port()));
    const int fd = startConnect(listener.port());
    EXPECT_FALSE(connectSettles(fd, 700ms)) << "the connect was answered";
    ::close(fd);
}

TEST(SilentAcceptorTest, ReadsTheRequestNeverAnswersAndCountsAClientClose) {
    SilentAcceptor acceptor;
    const int fd = startConnect(acceptor.port());
    ASSERT_TRUE(connectSettles(fd, 2000ms));
    const std::string request = "GET /Sessions/Logout HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(waitFor([&] { return acceptor.received() == request; }, 2000ms));
    EXPECT_EQ(acceptor.accepted(), 1);

    pollfd watched{fd, POLLIN, 0};
    // Zero means 300 ms passed with neither data nor an end of stream, so the connection is also
    // still open.
    EXPECT_EQ(::poll(&watched, 1, 300), 0) << "the acceptor answered";
    EXPECT_EQ(acceptor.closedByClient(), 0);
    ::close(fd);
    EXPECT_TRUE(waitFor([&] { return acceptor.closedByClient() == 1; }, 2000ms));
}
