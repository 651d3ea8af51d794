#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// A network interface as the advertised host is picked from: its name and its addresses,
// loopback and link-local ones already left out.
struct ShareInterface {
    QString name;
    QList<QHostAddress> addresses;
};

// How a share listens. The server is for another computer on the LAN, so it binds every IPv4
// address; tests bind 127.0.0.1 and give their own interface list.
struct ShareServerSettings {
    QHostAddress bindAddress = QHostAddress::AnyIPv4;
    std::function<std::vector<ShareInterface>()> interfaces;
    // A request head longer or slower than this drops its connection.
    qsizetype maxHeadBytes = 8 * 1024;
    std::chrono::milliseconds headDeadline{10'000};
    int maxConnections = 16;
    std::chrono::seconds life{600};
    int badAttemptLimit = 20;
    // Token bytes; empty: the system's secure random source.
    std::function<quint8()> randomByte;
    CancellableTimerStarter timers;

    static ShareServerSettings& instance();
};

class ShareCore;

// A running diagnostics share: the URL to hand on, and its state.
class ShareSession {
public:
    ShareSession(QUrl url, int port, QString token, std::shared_ptr<ShareCore> core);

    const QUrl& url() const { return url_; }
    int port() const { return port_; }
    const QString& token() const { return token_; }
    int downloads() const;
    bool isActive() const;
    // Stops serving, drops the archive and closes every connection at once. Only the first
    // call acts.
    QCoro::Task<> stop();

private:
    QUrl url_;
    int port_;
    QString token_;
    std::shared_ptr<ShareCore> core_;
};

// Serves `zip` at http://<host>:<port>/d/<token> (and .../diagnostics.zip) until stopped, 600 s
// or 20 wrong requests. KestroError when the server cannot listen.
QCoro::Task<std::shared_ptr<ShareSession>> startDiagnosticsShare(QByteArray zip);

// 6 characters of "abcdefghjkmnpqrstuvwxyz23456789"; bytes of 248 and up are drawn again.
QString makeShareToken(const std::function<quint8()>& randomByte);
// The first IPv4 address of the first interface named wlan*, wl*, eth* or en*, else of the
// first interface with one, else 127.0.0.1.
QString pickAdvertisedHost(const std::vector<ShareInterface>& interfaces);
std::vector<ShareInterface> systemShareInterfaces();

} // namespace kestro
