#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kestro::test {

// A WebDAV server on a loopback address, for a player's network trouble. Every request must
// carry its Basic login; PROPFIND of the base folder answers a canned listing of its files;
// GET and HEAD honour Range and trickle the body out. A file given a stall point sends its
// bytes up to that point and then holds the connection, silent, until a later request for the
// same file starts before that point (the player opening it again): a server that froze once
// and came back. Plain sockets, since cpp-httplib refuses PROPFIND; one thread per connection,
// each answering one request and closing.
class ChaosDavServer {
public:
    struct File {
        QString name; // in the base folder
        QByteArray bytes;
    };

    // Binds `address` (any of 127.0.0.0/8) on a free port; the folder is "/dav/".
    ChaosDavServer(const QString& address, const QString& user, const QString& password,
                   std::vector<File> files);
    ~ChaosDavServer();
    ChaosDavServer(const ChaosDavServer&) = delete;
    ChaosDavServer& operator=(const ChaosDavServer&) = delete;

    // "http://<address>:<port>"
    QString baseUrl() const;
    // Reads of `name` that reach `offset` hang until the file is asked for again from before it.
    void stallAt(const QString& name, qint64 offset);
    // A read hangs at the stall point now, or did.
    bool stalled() const { return stalled_; }
    // The request lines seen ("GET /dav/a.mkv bytes=0-"), and how many lacked the login.
    std::vector<std::string> requests() const;
    int unauthorized() const { return unauthorized_; }

private:
    struct Stall {
        qint64 offset = -1;
        bool hanging = false;
        bool healed = false;
    };
    void acceptLoop();
    void serve(int fd);
    // Sends `bytes` of `file` from `from` to `to` (exclusive), in trickled chunks, hanging at
    // the file's stall point; false when the client went or the server stops.
    bool sendBody(int fd, const std::string& file, qint64 from, qint64 to);
    bool waitUnlessStopping(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit);

    QString address_;
    std::string authorization_;
    std::map<std::string, QByteArray> files_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::set<int> open_;
    std::map<std::string, Stall> stalls_;
    std::vector<std::string> requests_;
    std::atomic<bool> stalled_{false};
    std::atomic<int> unauthorized_{0};
};

} // namespace kestro::test
