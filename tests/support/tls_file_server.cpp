/*
 * Runs openssl s_server on a port the system picks and learns that port from the server's output
 * file. The constructor returns only once port_ is known, so url() can be used on any constructed
 * object.
 */
#include "support/tls_file_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

namespace kestro::test {

TlsFileServer::TlsFileServer(const QString& root, const QString& cert, const QString& key,
                             const QString& outputFile) {
    process_.setWorkingDirectory(root);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(outputFile);
    process_.start(QStringLiteral("openssl"), {"s_server", "-accept", "127.0.0.1:0", "-cert", cert,
                                               "-key", key, "-WWW", "-http_server_binmode"});
    const QRegularExpression accept(QStringLiteral(R"(ACCEPT 127\.0\.0\.1:(\d+))"));
    QString output;
    QElapsedTimer timer;
    timer.start();
    while (port_ == 0 && timer.elapsed() < 20'000 && process_.state() != QProcess::NotRunning) {
        QFile file(outputFile);
        if (file.open(QIODevice::ReadOnly))
            output = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch match = accept.match(output);
        if (match.hasMatch())
            port_ = match.captured(1).toInt();
        else
            QThread::msleep(20);
    }
    if (port_ == 0)
        throw std::runtime_error("s_server did not start: " + output.toStdString());
}

TlsFileServer::~TlsFileServer() {
    // The wait lets the process end before its QProcess is destroyed.
    process_.kill();
    process_.waitForFinished(5000);
}

QString TlsFileServer::url(const QString& file) const {
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(port_).arg(file);
}

} // namespace kestro::test
