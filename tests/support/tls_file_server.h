#pragma once

#include <QProcess>
#include <QString>

namespace kestro::test {

// `openssl s_server -WWW` on 127.0.0.1 serving the files of a folder with one certificate. Its
// output goes to a file, so a full pipe can never stall it. It serves one connection at a time.
class TlsFileServer {
public:
    TlsFileServer(const QString& root, const QString& cert, const QString& key,
                  const QString& outputFile);
    ~TlsFileServer();
    TlsFileServer(const TlsFileServer&) = delete;
    TlsFileServer& operator=(const TlsFileServer&) = delete;

    // "https://127.0.0.1:<port>/<file>"
    QString url(const QString& file) const;

private:
    QProcess process_;
    int port_ = 0;
};

} // namespace kestro::test
