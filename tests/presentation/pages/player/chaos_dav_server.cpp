/*
 * Runs a small HTTP server that serves in-memory files at a slow pace and can freeze partway
 * through one of them. The constructor binds the socket and then starts the acceptor, which gives
 * each connection a thread that reads one request, checks the login and answers with a listing, an
 * error or a paced body. mutex_ guards the stall points, the request log and the open sockets, and
 * wake_ ends waits when a stall heals or the server stops. files_ and authorization_ are set
 * before the threads start and only read afterwards, so they need no lock.
 */
#include "presentation/pages/player/chaos_dav_server.h"

#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kestro::test {

namespace {

using namespace std::chrono_literals;

// The body goes out in chunks this size, this far apart: about 3 MiB/s, a slow link that still
// outruns the clips' bitrate.
constexpr std::size_t kChunk = 32 * 1024;
constexpr auto kChunkInterval = 10ms;

// send may accept only part of the data, so the loop moves on by what was taken until nothing is
// left. False means the connection failed; an empty buffer counts as sent.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Otherwise
        // SIGPIPE could end the whole test process when a player drops its stream.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool sendText(int fd, const std::string& text) { return sendAll(fd, text.data(), text.size()); }

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char may hold, hence the detour
    // through unsigned char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces and tabs at both ends: " bytes=0- " becomes "bytes=0-", and text of blanks alone
// becomes empty.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names lower-cased
};

// Reads one request head (and drops its body); false when the client sent none.
bool readRequest(int fd, Request& request) {
    std::string head;
    char buffer[4096];
    // The head may arrive in several pieces, so the blank line is looked for in everything read so
    // far. A head that has passed 64 KiB without one is given up.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0 || head.size() > 64 * 1024)
            return false;
        head.append(buffer, std::size_t(got));
    }
    const std::size_t end = head.find("\r\n\r\n");
    // The last recv may have run past the blank line. Those bytes are the start of the body and
    // count towards Content-Length below.
    std::string rest = head.substr(end + 4);
    head.resize(end);
    std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    const std::size_t second = line.find(' ', space + 1);
    if (space == std::string::npos || second == std::string::npos)
        return false;
    request.method = line.substr(0, space);
    // "GET /dav/a%20b.mkv?x=1 HTTP/1.1" gives the path "/dav/a b.mkv". The query is cut off before
    // decoding, so an encoded question mark stays part of the name.
    const std::string target = line.substr(space + 1, second - space - 1);
    request.path = QUrl::fromPercentEncoding(QByteArray::fromStdString(
                                                 target.substr(0, target.find('?'))))
                       .toStdString();
    // The closing blank line is already cut off, so the last header has no line end: lineEnd
    // becomes npos, which takes the remaining text as the header and ends the loop. A repeated
    // header keeps its last value.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string header = head.substr(start, lineEnd == std::string::npos
                                                          ? std::string::npos
                                                          : lineEnd - start);
        const std::size_t colon = header.find(':');
        if (colon != std::string::npos)
            request.headers[lower(trimmed(header.substr(0, colon)))] =
                trimmed(header.substr(colon + 1));
    }
    // The body is read although nothing uses it, because closing a socket with unread input can
    // reset the connection and cost the client its response.
    std::size_t length = 0;
    if (const auto found = request.headers.find("content-length"); found != request.headers.end())
        length = std::stoul(found->second);
    while (rest.size() < length) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        rest.append(buffer, std::size_t(got));
    }
    return true;
}

// Lists the folder itself first and then its files in name order. Names go into the XML and the
// href as they stand, so they must need no escaping in either.
std::string multistatus(const std::map<std::string, QByteArray>& files) {
    const auto response = [](const std::string& href, const std::string& props) {
        return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
               "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    };
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:multistatus xmlns:d=\"DAV:\">";
    body += response("/dav/", "<d:displayname>dav</d:displayname>"
                              "<d:resourcetype><d:collection/></d:resourcetype>");
    for (const auto& [name, bytes] : files) {
        body += response("/dav/" + name,
                         "<d:displayname>" + name + "</d:displayname><d:resourcetype/>"
                         "<d:getcontentlength>" + std::to_string(bytes.size()) +
                             "</d:getcontentlength>"
                             "<d:getcontenttype>video/x-matroska</d:getcontenttype>"
                             "<d:getlastmodified>Mon, 15 Jan 2024 10:00:00 GMT"
                             "</d:getlastmodified>");
    }
    return body + "</d:multistatus>";
}

} // namespace

ChaosDavServer::ChaosDavServer(const QString& address, const QString& user,
                               const QString& password, std::vector<File> files)
    : address_(address) {
    // serve() compares the whole header value with this string, so user "u" with password "p" must
    // arrive as exactly "Basic dTpw".
    authorization_ = "Basic " + (user + u':' + password).toUtf8().toBase64().toStdString();
    for (File& file : files)
        files_[file.name.toStdString()] = std::move(file.bytes);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets the kernel choose a free one; getsockname below reads back which it
    // was, for baseUrl().
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    if (listener_ < 0 || ::inet_pton(AF_INET, address.toLatin1().constData(), &bound.sin_addr) != 1)
        throw std::runtime_error("cannot make the chaos server's socket");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t length = sizeof bound;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        throw std::runtime_error("cannot listen on " + address.toStdString());
    port_ = ntohs(bound.sin_port);
    // Started last, since the new thread uses the listener, the files and the login at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ChaosDavServer::~ChaosDavServer() {
    {
        // stopping_ changes under the mutex so that no waiter can check it and then miss the
        // wake-up. The sockets are only shut down here, which unblocks their threads' recv and
        // send; each thread still closes its own.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    wake_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // The acceptor must end before the loop below, because it appends to connections_.
    acceptor_.join();
    ::close(listener_);
    // No connection starts once the acceptor has ended.
    for (std::thread& connection : connections_)
        connection.join();
}

QString ChaosDavServer::baseUrl() const {
    return QStringLiteral("http://%1:%2").arg(address_).arg(port_);
}

void ChaosDavServer::stallAt(const QString& name, qint64 offset) {
    std::lock_guard lock(mutex_);
    // A fresh Stall replaces any earlier one, so a file that has healed can be made to hang again.
    stalls_[name.toStdString()] = Stall{offset};
}

std::vector<std::string> ChaosDavServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ChaosDavServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // Holding the mutex from the stopping_ check to the insert leaves no gap: a new connection
        // is either in open_ when the destructor shuts the sockets down, or is closed here.
        std::lock_guard lock(mutex_);
        if (fd < 0 || stopping_) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        open_.insert(fd);
        connections_.emplace_back([this, fd] {
            serve(fd);
            // Erase and close happen under one lock. The destructor thus can't shut down a
            // descriptor number that has been closed and already reused.
            std::lock_guard done(mutex_);
            open_.erase(fd);
            ::close(fd);
        });
    }
}

// The caller must hold the lock, and holds it again on return. A wake-up for a healed stall
// doesn't cut the pause short, since only stopping_ satisfies the predicate.
bool ChaosDavServer::waitUnlessStopping(std::unique_lock<std::mutex>& lock,
                                        std::chrono::milliseconds limit) {
    wake_.wait_for(lock, limit, [this] { return stopping_; });
    return !stopping_;
}

void ChaosDavServer::serve(int fd) {
    Request request;
    if (!readRequest(fd, request))
        return;
    const std::string range = request.headers.count("range") ? request.headers["range"] : "";
    {
        std::lock_guard lock(mutex_);
        // The range is logged without its unit: "bytes=0-" on /dav/a.mkv gives "GET /dav/a.mkv
        // 0-". Requests are logged before the login check, so refused ones appear too.
        requests_.push_back(request.method + ' ' + request.path +
                            (range.empty() ? "" : ' ' + range.substr(range.find('=') + 1)));
    }
    if (request.headers["authorization"] != authorization_) {
        ++unauthorized_;
        sendText(fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"chaos\"\r\n"
                     "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (request.method == "PROPFIND" && (request.path == "/dav" || request.path == "/dav/")) {
        const std::string body = multistatus(files_);
        sendText(fd, "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\n"
                     "Content-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body);
        return;
    }
    const std::string name = request.path.rfind("/dav/", 0) == 0 ? request.path.substr(5) : "";
    const auto file = files_.find(name);
    if ((request.method != "GET" && request.method != "HEAD") || file == files_.end()) {
        sendText(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const qint64 size = file->second.size();
    qint64 from = 0;
    qint64 to = size;
    // The header's end is inclusive while `to` is exclusive: "bytes=100-199" gives from 100 and to
    // 200. "bytes=100-" runs to the end of the file, and an end beyond it is cut to the size.
    if (range.rfind("bytes=", 0) == 0) {
        const std::string bounds = range.substr(6);
        const std::size_t dash = bounds.find('-');
        from = std::stoll(bounds.substr(0, dash));
        if (dash != std::string::npos && dash + 1 < bounds.size())
            to = std::min(size, std::stoll(bounds.substr(dash + 1)) + 1);
        if (from >= size) {
            sendText(fd, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                             std::to_string(size) + "\r\nContent-Length: 0\r\n"
                             "Connection: close\r\n\r\n");
            return;
        }
    }
    {
        // The file asked for again from before its stall point: the server is back.
        std::lock_guard lock(mutex_);
        // With a stall at 1000000, a request from 900000 heals it once a read has hung there,
        // while one from 1000000 itself does not and hangs in its turn. HEAD requests count as
        // well.
        if (auto stall = stalls_.find(name);
            stall != stalls_.end() && stall->second.hanging && from < stall->second.offset) {
            stall->second.healed = true;
            wake_.notify_all();
        }
    }
    std::string head = range.empty() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n";
    if (!range.empty())
        head += "Content-Range: bytes " + std::to_string(from) + '-' + std::to_string(to - 1) +
                '/' + std::to_string(size) + "\r\n";
    head += "Accept-Ranges: bytes\r\nContent-Type: video/x-matroska\r\nContent-Length: " +
            std::to_string(to - from) + "\r\nConnection: close\r\n\r\n";
    if (!sendText(fd, head) || request.method == "HEAD")
        return;
    sendBody(fd, name, from, to);
}

bool ChaosDavServer::sendBody(int fd, const std::string& name, qint64 from, qint64 to) {
    const QByteArray& bytes = files_.at(name);
    qint64 at = from;
    while (at < to) {
        qint64 end = std::min<qint64>(to, at + qint64(kChunk));
        std::unique_lock lock(mutex_);
        const auto stall = stalls_.find(name);
        // With a stall at 40000, the first chunk, 0 to 32768, goes out whole. The second is cut
        // from 65536 to 40000, sends 7232 bytes and then hangs. A stall exactly on a chunk's end
        // is left to the next chunk, which sends nothing.
        const bool stallAhead = stall != stalls_.end() && !stall->second.healed &&
                                at <= stall->second.offset && stall->second.offset < end;
        if (stallAhead)
            end = stall->second.offset;
        // send can block on a slow reader, so the mutex is released around it; other connections
        // and the destructor need it. The stall iterator stays valid, as entries are never erased
        // from the map.
        lock.unlock();
        if (end > at && !sendAll(fd, bytes.constData() + at, std::size_t(end - at)))
            return false;
        at = end;
        lock.lock();
        if (stallAhead) {
            stall->second.hanging = true;
            stalled_ = true;
            wake_.wait(lock, [&] { return stopping_ || stall->second.healed; });
            // The client that hung here has given up on this connection.
            return false;
        }
        if (!waitUnlessStopping(lock, kChunkInterval))
            return false;
    }
    return true;
}

} // namespace kestro::test
