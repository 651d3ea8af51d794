#pragma once

// A loopback server that answers every request with one poster image, as a media server's or a
// site's image route would; the image benches fill the image cache from it.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <utility>

namespace kestro::bench {

class PosterServer : public QTcpServer {
public:
    explicit PosterServer(QByteArray jpeg) : body_(std::move(jpeg)) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: "
                                  "close\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // A distinct address for poster `n`, all served alike.
    QUrl url(int n) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/poster/%2.jpg").arg(serverPort()).arg(n));
    }

private:
    QByteArray body_;
};

} // namespace kestro::bench
