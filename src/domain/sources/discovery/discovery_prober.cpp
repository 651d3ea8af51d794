/*
 * Carries out discovery's network traffic with Qt sockets, the system resolver and one HTTP
 * client. The port, NetBIOS and resolver probes share a pattern: a signal or callback completes a
 * promise, awaitOrTimeout sets it against a time limit, and the coroutine returns the outcome.
 * Each of these probes owns its own socket or context object, so many can run side by side without
 * sharing state. Only the HTTP client is common to them all, and close() acts on that alone.
 */
#include "domain/sources/discovery/discovery_prober.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrl>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/network/http_client.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

constexpr quint16 kNetbiosPort = 137;
// Datagrams this short cannot hold a node status answer.
constexpr qsizetype kLongestIgnoredDatagram = 57;
// The system-information answer is a small JSON object; anything far larger is not one.
constexpr qint64 kMaximumProbeBodyBytes = 1024 * 1024;

} // namespace

// httpGet takes no timeout argument, so the limits set here are the ones it runs under. Accepting
// every status means a 404 comes back as an answer for the caller to judge, not as an exception.
SocketDiscoveryProber::SocketDiscoveryProber()
    : http_(std::make_shared<HttpClient>(HttpClientOptions{
          .connectTimeout = std::chrono::seconds(3),
          .receiveTimeout = std::chrono::seconds(3),
          .defaultHeaders = {},
          .validateStatus = [](int) { return true; },
          // A probe only reads the answer of the host it asked; it goes nowhere else.
          .followRedirects = false,
          .maxRedirects = 0,
          .allowInsecureRedirects = false,
          .verifyCertificates = true,
          .maxResponseBytes = kMaximumProbeBodyBytes,
      })) {}

SocketDiscoveryProber::~SocketDiscoveryProber() = default;

QCoro::Task<bool> SocketDiscoveryProber::isPortOpen(QString host, quint16 port,
                                                    std::chrono::milliseconds timeout) {
    // Completing the promise may resume this coroutine while the socket is still emitting its
    // signal, so the socket goes to DeleteLater instead of being deleted outright.
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket());
    SharedFuture<bool>::Promise promise;
    QObject::connect(socket.get(), &QAbstractSocket::connected, socket.get(),
                     [promise]() mutable { promise.complete(true); });
    // A refused connection answers false straight away; only a silent host uses up the whole
    // timeout.
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, socket.get(),
                     [promise](QAbstractSocket::SocketError) mutable { promise.complete(false); });
    // The wait is set up before connecting, so the limit covers the whole attempt.
    QCoro::Task<bool> waiting = awaitOrTimeout(promise, timeout, [] { return false; });
    socket->connectToHost(host, port);
    const bool open = co_await std::move(waiting);
    // Reached on success, error and timeout alike: it drops an open connection or ends an attempt
    // still pending.
    socket->abort();
    co_return open;
}

QCoro::Task<HttpProbeAnswer> SocketDiscoveryProber::httpGet(QString host, quint16 port,
                                                            QString path) {
    // The client is kept alive by this exchange even when the prober goes first.
    std::shared_ptr<HttpClient> http = http_;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(path);
    const HttpResponse response = co_await http->get(url);
    co_return HttpProbeAnswer{response.status, response.body};
}

QCoro::Task<std::optional<QByteArray>>
SocketDiscoveryProber::netbiosExchange(QString ip, QByteArray query,
                                       std::chrono::milliseconds timeout) {
    const QHostAddress target(ip);
    // A host name parses to an address with no protocol, so names are turned away here along with
    // IPv6, before any socket exists.
    if (target.protocol() != QAbstractSocket::IPv4Protocol)
        throw KestroError(QStringLiteral("not an IPv4 address: ") + ip);
    std::unique_ptr<QUdpSocket, DeleteLater> socket(new QUdpSocket());
    // Port 0 lets the system pick a free port. Binding also creates the descriptor that setsockopt
    // needs below.
    if (!socket->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ReuseAddressHint))
        throw KestroError(socket->errorString());
    // Qt sets a time-to-live for multicast only; the query must not leave the local link.
    const int ttl = 1;
    if (::setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_IP, IP_TTL, &ttl,
                     sizeof ttl) != 0)
        throw KestroError(QStringLiteral("cannot set the time-to-live"));

    SharedFuture<std::optional<QByteArray>>::Promise promise;
    QUdpSocket* raw = socket.get();
    // Connected before the query is sent, so that a quick reply finds its handler. Datagrams that
    // fail the checks are skipped and the wait goes on until the timeout.
    QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, target, promise]() mutable {
        while (raw->hasPendingDatagrams() && !promise.isDone()) {
            const QNetworkDatagram datagram = raw->receiveDatagram();
            // Only the asked host may name itself: another machine's answer is not its name.
            if (!datagram.senderAddress().isEqual(target, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            if (datagram.data().size() <= kLongestIgnoredDatagram)
                continue;
            promise.complete(std::optional<QByteArray>(datagram.data()));
        }
    });
    QCoro::Task<std::optional<QByteArray>> waiting =
        awaitOrTimeout(promise, timeout, [] { return std::optional<QByteArray>(); });
    // A failed send returns -1, which never equals the query size, so it throws here instead of
    // waiting for an answer.
    if (raw->writeDatagram(query, target, kNetbiosPort) != query.size())
        throw KestroError(raw->errorString());
    std::optional<QByteArray> answer = co_await std::move(waiting);
    raw->close();
    co_return answer;
}

QCoro::Task<std::optional<QString>>
SocketDiscoveryProber::reverseLookup(QString ip, std::chrono::milliseconds timeout) {
    // The lookup callback is tied to this object: once it is destroyed, the callback is no longer
    // delivered.
    std::unique_ptr<QObject, DeleteLater> context(new QObject());
    SharedFuture<std::optional<QString>>::Promise promise;
    const int lookupId =
        QHostInfo::lookupHost(ip, context.get(), [promise](const QHostInfo& info) mutable {
            // Success does not prove a real name: the resolver may hand back the address itself,
            // which reverseDnsName filters out.
            if (info.error() == QHostInfo::NoError)
                promise.complete(std::optional<QString>(info.hostName()));
            else
                promise.complete(std::optional<QString>());
        });
    // The timeout needs the lookup id, so here the wait follows the start of the operation.
    // Aborting keeps a late result from being delivered.
    QCoro::Task<std::optional<QString>> waiting = awaitOrTimeout(promise, timeout, [lookupId] {
        QHostInfo::abortHostLookup(lookupId);
        return std::optional<QString>();
    });
    co_return co_await std::move(waiting);
}

void SocketDiscoveryProber::close() {
    http_->close(true);
}

} // namespace kestro
