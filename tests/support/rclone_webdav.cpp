/*
 * Starts an rclone WebDAV server as a child process and waits until it reports that it is up.
 * start() sets the options and port that serverUrl() and the accessors later answer from, so it
 * has to come first.
 */
#include "support/rclone_webdav.h"

#include <QFile>
#include <QStringList>
#include <QTcpServer>

namespace kestro::test {

namespace {

int freeLoopbackPort() {
    // The probe closes on return, which frees the port for rclone to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

bool RcloneWebDav::start(const QString& root, const QString& configFile, Options options) {
    options_ = std::move(options);
    QFile config(configFile);
    // Opening with Truncate is enough to leave an empty file, even where an older config stood.
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write ") + configFile;
        return false;
    }
    config.close();
    port_ = freeLoopbackPort();
    process_ = std::make_unique<ChildProcess>(QStringLiteral("/usr/bin/rclone"));
    QStringList arguments{"serve", "webdav", root, "--config", configFile, "--addr",
                          QStringLiteral("127.0.0.1:%1").arg(port_), "--user", options_.user,
                          "--pass", options_.password, "--baseurl", options_.basePath};
    if (!options_.bandwidthLimit.isEmpty())
        arguments << QStringLiteral("--bwlimit") << options_.bandwidthLimit;
    if (!process_->start(arguments)) {
        error_ = process_->errorString();
        return false;
    }
    // A running process does not accept connections yet; clients may connect only after this log
    // line.
    if (!process_->waitForStandardError("WebDav Server started")) {
        error_ = QString::fromUtf8(process_->standardError());
        return false;
    }
    return true;
}

QString RcloneWebDav::serverUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

} // namespace kestro::test
