#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace kestro {

class HttpClient;

struct HttpProbeAnswer {
    int status = 0;
    QByteArray body;
};

// The network half of discovery: every packet discovery sends goes through one of these.
class DiscoveryProber {
public:
    virtual ~DiscoveryProber() = default;

    // Whether a TCP connection to host:port opens within `timeout`; it is closed at once.
    virtual QCoro::Task<bool> isPortOpen(QString host, quint16 port,
                                         std::chrono::milliseconds timeout) = 0;
    // A plain-HTTP GET of `path` on host:port, whatever the status. Throws when the exchange
    // fails or times out.
    virtual QCoro::Task<HttpProbeAnswer> httpGet(QString host, quint16 port, QString path) = 0;
    // Sends `query` to UDP port 137 of `ip` with a time-to-live of 1 and answers the first
    // datagram from `ip` longer than 57 bytes, or nothing after `timeout`. Throws when the
    // socket cannot be used.
    virtual QCoro::Task<std::optional<QByteArray>>
    netbiosExchange(QString ip, QByteArray query, std::chrono::milliseconds timeout) = 0;
    // The host name the resolver gives the address, or nothing after `timeout`.
    virtual QCoro::Task<std::optional<QString>>
    reverseLookup(QString ip, std::chrono::milliseconds timeout) = 0;
    // Ends the HTTP exchanges in flight; later ones fail.
    virtual void close() = 0;
};

// Probes with real sockets, on the UI event loop.
class SocketDiscoveryProber final : public DiscoveryProber {
public:
    SocketDiscoveryProber();
    ~SocketDiscoveryProber() override;

    QCoro::Task<bool> isPortOpen(QString host, quint16 port,
                                 std::chrono::milliseconds timeout) override;
    QCoro::Task<HttpProbeAnswer> httpGet(QString host, quint16 port, QString path) override;
    QCoro::Task<std::optional<QByteArray>>
    netbiosExchange(QString ip, QByteArray query, std::chrono::milliseconds timeout) override;
    QCoro::Task<std::optional<QString>> reverseLookup(QString ip,
                                                      std::chrono::milliseconds timeout) override;
    void close() override;

private:
    // Shared with the exchanges in flight, which may outlive the prober.
    std::shared_ptr<HttpClient> http_;
};

} // namespace kestro
