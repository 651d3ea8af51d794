/*
 * Serves one in-memory zip over HTTP from the event loop, under a path that holds a short random
 * token. startDiagnosticsShare draws the token, starts a ShareCore listening, builds the URL and
 * hands both to a ShareSession. In ShareCore, accept() makes a map entry per socket, read()
 * gathers the request head, answer() chooses the reply and pump() feeds the archive out as the
 * socket's buffer drains. The entries in connections_ are the shared state: a handler that no
 * longer finds its socket there does nothing. Timeout, too many wrong targets, an explicit stop
 * and destruction end in the same stop().
 */
#include "domain/diagnostics/share/diagnostics_share.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

const QLatin1String kTokenAlphabet("abcdefghjkmnpqrstuvwxyz23456789");
constexpr int kTokenLength = 6;
constexpr qint64 kChunkBytes = 64 * 1024;
// More than this waiting in a socket's buffer and the next chunk waits for bytesWritten.
constexpr qint64 kHighWater = 256 * 1024;

// The loop indexes `given` by the token's length, so the size check has to come first.
// `difference` gathers the differing bits of each pair and is 0 only when all pairs are equal.
bool sameToken(QByteArrayView given, const QByteArray& token) {
    if (given.size() != token.size())
        return false;
    // Over every character, so the time does not tell where a mismatch lies.
    int difference = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        difference |= given[i] ^ token[i];
    return difference == 0;
}

QByteArray emptyAnswer(int status, const char* reason) {
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason +
           "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

// The server and its connections, on the UI loop. Every request is answered once and its
// connection closed, so a peer holds at most one slot for at most the head deadline unless
// it is downloading.
class ShareCore : public QObject {
public:
    // The zip is moved into a shared const buffer, so any number of downloads can read it without
    // a copy.
    ShareCore(QByteArray token, QByteArray zip, ShareServerSettings settings)
        : token_(std::move(token)), archive_(std::make_shared<const QByteArray>(std::move(zip))),
          settings_(std::move(settings)), timers_(orQtTimers(settings_.timers)) {}

    // The session from startDiagnosticsShare holds the core, so releasing the last reference to it
    // ends the share. The server is a child of this object and goes with it.
    ~ShareCore() override { stop(); }

    // Port 0 lets the system pick a free port, which port() reports afterwards. The life timer
    // starts only once listening has succeeded; on failure the exception leaves through
    // startDiagnosticsShare and the core is destroyed.
    void listen() {
        server_ = new QTcpServer(this);
        QObject::connect(server_, &QTcpServer::newConnection, this,
                         [this] { accept(); });
        if (!server_->listen(settings_.bindAddress, 0))
            throw KestroError(QStringLiteral("share server cannot listen: ") +
                              server_->errorString());
        life_ = timers_(settings_.life, [this] { stop(); });
    }

    int port() const { return server_ ? server_->serverPort() : 0; }
    int downloads() const { return downloads_; }
    bool isActive() const { return active_; }

    // Final: active_ is never set again. The map is moved out before the loop because closing a
    // socket can emit disconnected at once, and that handler erases from connections_; walking the
    // member itself would invalidate the iteration.
    void stop() {
        if (!active_)
            return;
        // Cleared before any socket is touched, so a nested call returns at the check above.
        active_ = false;
        life_.reset();
        // Downloads under way hold their own reference in Connection::body; the buffer is freed
        // when the last of those goes too.
        archive_.reset();
        if (server_)
            server_->close();
        // Never waits for peers: a download is cut, a peer still sending its request is told 503,
        // and an answer already written goes out as it is.
        for (auto& [socket, connection] : std::exchange(connections_, {})) {
            connection.deadline.reset();
            if (!connection.answered) {
                // Unread bytes at close would reset the connection and lose the answer.
                socket->readAll();
                socket->write(emptyAnswer(503, "Service Unavailable"));
                socket->disconnectFromHost();
            } else if (connection.body) {
                socket->abort();
            }
        }
    }

private:
    // Passes through three states: collecting the head (not answered), answered with a body still
    // being sent, and answered with nothing left to queue. stop() treats each differently, so
    // `answered` and `body` must stay in step with what was written.
    struct Connection {
        QByteArray head;
        std::shared_ptr<void> deadline;
        bool answered = false;
        bool isGet = false;
        std::shared_ptr<const QByteArray> body;
        // Bytes of the body handed to the socket so far, which may still wait in its buffer.
        qint64 sent = 0;
    };

    void accept() {
        while (server_ && server_->hasPendingConnections()) {
            QTcpSocket* socket = server_->nextPendingConnection();
            // An entry counts until its socket disconnects, so downloads and unfinished heads
            // share the limit: with 16 entries, the next peer is cut without an answer.
            if (!active_ || static_cast<int>(connections_.size()) >= settings_.maxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Map references stay valid while other entries come and go, so handlers may hold one
            // until this socket's own entry is erased.
            Connection& connection = connections_[socket];
            // The timer callback may outlive the socket, so it checks a guarded pointer instead of
            // a raw one.
            const QPointer<QTcpSocket> guard(socket);
            connection.deadline = timers_(settings_.headDeadline, [this, guard] {
                if (guard)
                    drop(guard.data());
            });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, this,
                             [this, socket] { pump(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                connections_.erase(socket);
                socket->deleteLater();
            });
        }
    }

    // Cuts a peer without an answer. Erasing first makes a second call, or one after the
    // disconnect, return early; it also destroys the caller's Connection, so a reference to it
    // must not be used afterwards.
    void drop(QTcpSocket* socket) {
        if (connections_.erase(socket) == 0)
            return;
        socket->abort();
        socket->deleteLater();
    }

    // May run many times for one request, as the head can arrive in pieces. Only the first
    // complete head is parsed.
    void read(QTcpSocket* socket) {
        const auto found = connections_.find(socket);
        if (found == connections_.end())
            return;
        Connection& connection = found->second;
        // Anything after the first request is read and thrown away, so a second request on the
        // same connection gets no reply.
        if (connection.answered) {
            socket->readAll();
            return;
        }
        // Asks for one byte beyond the limit so that an overrun shows: with 8192 allowed, the
        // buffer can reach 8193 bytes, and if no blank line is found by then the peer is dropped.
        connection.head += socket->read(settings_.maxHeadBytes + 1 - connection.head.size());
        const qsizetype end = connection.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection.head.size() > settings_.maxHeadBytes)
                drop(socket);
            return;
        }
        // The head deadline ends here, so a long download is not cut by it. `answered` is set
        // before answer() because that may call stop(), which would otherwise send this peer a 503
        // as well.
        connection.deadline.reset();
        connection.answered = true;
        const QByteArray line = connection.head.left(connection.head.indexOf("\r\n"));
        const QList<QByteArray> parts = line.split(' ');
        // A request line without exactly three parts, such as "GET /", passes an empty target;
        // that cannot match, so it gets a 404 and counts as a bad attempt.
        answer(socket, connection, parts.size() == 3 ? parts[0] : QByteArray(),
               parts.size() == 3 ? parts[1] : QByteArray());
    }

    // The token part of "/d/<token>" or "/d/<token>/diagnostics.zip", compared as sent.
    bool targetMatches(QByteArrayView target) const {
        // With token "abc234", "/d/abc234?x=1" loses its query and matches, while "/d/abc234/"
        // fails because what follows the token is neither empty nor "/diagnostics.zip".
        // Percent-escapes are not decoded.
        const qsizetype query = target.indexOf('?');
        const QByteArrayView path = query < 0 ? target : target.first(query);
        if (!path.startsWith("/d/") || path.size() == 3)
            return false;
        QByteArrayView rest = path.sliced(3);
        const qsizetype slash = rest.indexOf('/');
        if (slash >= 0) {
            if (rest.sliced(slash) != QByteArrayView("/diagnostics.zip"))
                return false;
            rest = rest.first(slash);
        }
        return sameToken(rest, token_);
    }

    // The target is checked before the method, so a wrong token counts as a bad attempt whatever
    // the method, while a wrong method on the right target does not.
    void answer(QTcpSocket* socket, Connection& connection, const QByteArray& method,
                const QByteArray& target) {
        if (!active_ || !archive_) {
            finish(socket, emptyAnswer(503, "Service Unavailable"));
            return;
        }
        if (!targetMatches(target)) {
            finish(socket, emptyAnswer(404, "Not Found"));
            // Counted over all connections. The 404 is written first; stop() leaves an answered
            // connection without a body alone, so that last reply still goes out. stop() also
            // destroys `connection`, hence the return.
            if (++badAttempts_ >= settings_.badAttemptLimit)
                stop();
            return;
        }
        if (method != "GET" && method != "HEAD") {
            finish(socket, emptyAnswer(405, "Method Not Allowed"));
            return;
        }
        const QString fileName =
            QStringLiteral("kestro-diagnostics-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
            QStringLiteral(".zip");
        // Range is ignored: the whole archive, always.
        socket->write(QByteArray("HTTP/1.1 200 OK\r\nCache-Control: no-store\r\n"
                                 "Content-Type: application/zip\r\nContent-Length: ") +
                      QByteArray::number(archive_->size()) +
                      "\r\nContent-Disposition: attachment; filename=\"" + fileName.toLatin1() +
                      "\"\r\nConnection: close\r\n\r\n");
        if (method == "HEAD") {
            socket->disconnectFromHost();
            return;
        }
        connection.isGet = true;
        // Setting the body marks the connection as a download for both pump() and stop().
        connection.body = archive_;
        pump(socket);
    }

    void finish(QTcpSocket* socket, const QByteArray& bytes) {
        socket->write(bytes);
        socket->disconnectFromHost();
    }

    // Called once by answer() and then on each bytesWritten. A chunk is added while less than 256
    // KiB waits, so at most just under 320 KiB is buffered per peer, however large the archive.
    void pump(QTcpSocket* socket) {
        const auto found = connections_.find(socket);
        if (found == connections_.end() || !found->second.body)
            return;
        Connection& connection = found->second;
        const QByteArray& body = *connection.body;
        while (connection.sent < body.size() && socket->bytesToWrite() < kHighWater) {
            const qint64 n = std::min(kChunkBytes, body.size() - connection.sent);
            socket->write(body.constData() + connection.sent, n);
            connection.sent += n;
        }
        // Waits for the buffer to empty as well, so a download counts once its last byte has left
        // the socket's buffer; that does not prove the peer received it. An empty archive ends
        // here too, after its header has gone out.
        if (connection.sent == body.size() && socket->bytesToWrite() == 0) {
            connection.body.reset();
            if (active_)
                ++downloads_;
            socket->disconnectFromHost();
        }
    }

    QByteArray token_;
    std::shared_ptr<const QByteArray> archive_;
    // Must stay declared before timers_, whose initialiser reads it.
    ShareServerSettings settings_;
    CancellableTimerStarter timers_;
    QTcpServer* server_ = nullptr;
    std::shared_ptr<void> life_;
    std::map<QTcpSocket*, Connection> connections_;
    int badAttempts_ = 0;
    int downloads_ = 0;
    bool active_ = true;
};

ShareServerSettings& ShareServerSettings::instance() {
    static ShareServerSettings settings;
    return settings;
}

// Keeps its own port and URL, which stay readable after the server has closed and the core's
// port() no longer gives the port.
ShareSession::ShareSession(QUrl url, int port, QString token, std::shared_ptr<ShareCore> core)
    : url_(std::move(url)), port_(port), token_(std::move(token)), core_(std::move(core)) {}

int ShareSession::downloads() const {
    return core_->downloads();
}

bool ShareSession::isActive() const {
    return core_->isActive();
}

// Nothing is awaited, so the core has already stopped when the call returns.
QCoro::Task<> ShareSession::stop() {
    core_->stop();
    co_return;
}

QString makeShareToken(const std::function<quint8()>& randomByte) {
    QString token;
    while (token.size() < kTokenLength) {
        const quint8 byte = randomByte();
        // 248 is 8 × 31, so each of the 31 characters comes from exactly 8 byte values; keeping
        // 248 to 255 would favour the first eight. Byte 40 gives index 9, "k"; byte 250 is drawn
        // again. The source must yield a lower byte at some point or the loop does not end.
        if (byte >= 248)
            continue;
        token += QChar(kTokenAlphabet[byte % 31]);
    }
    return token;
}

// An interface left with no address stays in the list; pickAdvertisedHost passes over it.
std::vector<ShareInterface> systemShareInterfaces() {
    std::vector<ShareInterface> interfaces;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        ShareInterface item{interface.name(), {}};
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (!address.isLoopback() && !address.isLinkLocal())
                item.addresses << address;
        }
        interfaces.push_back(std::move(item));
    }
    return interfaces;
}

QString pickAdvertisedHost(const std::vector<ShareInterface>& interfaces) {
    // The server listens on IPv4 only: an IPv6 URL would lead nowhere.
    std::vector<std::pair<QString, QHostAddress>> usable;
    for (const ShareInterface& interface : interfaces) {
        for (const QHostAddress& address : interface.addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                usable.emplace_back(interface.name.toLower(), address);
                break;
            }
        }
    }
    // Interface order decides, not prefix order: with eth0 listed before wlan0, eth0 wins. With
    // tun0 before wlan0, wlan0 wins, as tun0 matches no prefix and is used only when nothing else
    // does.
    for (const auto& [name, address] : usable) {
        for (const char* prefix : {"wlan", "wl", "eth", "en"}) {
            if (name.startsWith(QLatin1String(prefix)))
                return address.toString();
        }
    }
    return usable.empty() ? QStringLiteral("127.0.0.1") : usable.front().second.toString();
}

QCoro::Task<std::shared_ptr<ShareSession>> startDiagnosticsShare(QByteArray zip) {
    // A copy, so later changes to the shared settings do not reach a running share.
    const ShareServerSettings settings = ShareServerSettings::instance();
    const std::function<quint8()> randomByte =
        settings.randomByte ? settings.randomByte
                            : [] { return static_cast<quint8>(QRandomGenerator::system()->generate()); };
    const QString token = makeShareToken(randomByte);
    auto core = std::make_shared<ShareCore>(token.toLatin1(), std::move(zip), settings);
    // Has to come before the URL is built, as the port is unknown until the server listens.
    core->listen();
    const QString host = pickAdvertisedHost(settings.interfaces ? settings.interfaces()
                                                                : systemShareInterfaces());
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(core->port());
    url.setPath(QStringLiteral("/d/") + token);
    const int port = core->port();
    co_return std::make_shared<ShareSession>(std::move(url), port, token, std::move(core));
}

} // namespace kestro
