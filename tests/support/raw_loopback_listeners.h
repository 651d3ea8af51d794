#pragma once

#include <QString>
#include <QUrl>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestro::test {

// Plain sockets on 127.0.0.1 for what cpp-httplib cannot stage: it never sees a client close
// the connection inside a handler, and each stalled handler holds one of its threads.

// Accepts every connection, reads what the client sends and never answers. Counts the
// connections the client closed, so a test can tell that a client gave up.
//
// As a relay in front of a loopback server it passes on every connection whose first request
// is for a path none of `heldPaths` matches whole (each then carries one request: it asks the
// server to close after its answer), and holds the others as above. Only held connections
// count in closedByClient().
class SilentAcceptor {
public:
    SilentAcceptor();
    SilentAcceptor(int upstreamPort, std::vector<QString> heldPaths);
    ~SilentAcceptor();
    SilentAcceptor(const SilentAcceptor&) = delete;
    SilentAcceptor& operator=(const SilentAcceptor&) = delete;

    int port() const { return port_; }
    QString baseUrl() const; // http://127.0.0.1:<port>
    QUrl url(const QString& pathAndQuery) const;

    int accepted() const;
    int held() const;
    int closedByClient() const;
    std::string received() const; // every byte read, in arrival order

private:
    struct Connection;
    void run();
    void start();
    // Forwards a connection whose request has arrived to the server, or holds it.
    void route(Connection& connection);

    int upstreamPort_ = 0;
    std::vector<QString> heldPaths_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    int accepted_ = 0;
    int held_ = 0;
    int closed_ = 0;
    std::string received_;
};

// A listener with a backlog of 0 whose one queue place a connection of its own takes, and that
// never accepts: the kernel drops a client's SYN, so its connect hangs until its own time-out.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    int port() const { return port_; }
    QString baseUrl() const;
    QUrl url(const QString& pathAndQuery) const;

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

} // namespace kestro::test
