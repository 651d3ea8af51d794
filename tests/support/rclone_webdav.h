#pragma once

#include <QString>
#include <memory>

#include "support/child_process.h"

namespace kestro::test {

// `rclone serve webdav` over a local folder, on 127.0.0.1 at a free port, with basic auth and
// a base path; its own empty config file, so no user's remotes are read. Stopped with the
// object.
class RcloneWebDav {
public:
    struct Options {
        QString user = QStringLiteral("alice");
        QString password = QStringLiteral("s3cret");
        QString basePath = QStringLiteral("/dav");
        // rclone's --bwlimit ("20M": 20 MiB a second), for a slow server; empty: no limit.
        QString bandwidthLimit;
    };

    RcloneWebDav() = default;
    RcloneWebDav(const RcloneWebDav&) = delete;
    RcloneWebDav& operator=(const RcloneWebDav&) = delete;

    // Serves `root`, writing the empty config at `configFile`. Answers false, with the reason
    // in error(), when the server does not come up.
    bool start(const QString& root, const QString& configFile, Options options);
    bool start(const QString& root, const QString& configFile) {
        return start(root, configFile, Options{});
    }
    void stop() { process_.reset(); }

    int port() const { return port_; }
    // "http://127.0.0.1:<port>", without the base path.
    QString serverUrl() const;
    const Options& options() const { return options_; }
    const QString& error() const { return error_; }

private:
    std::unique_ptr<ChildProcess> process_;
    Options options_;
    int port_ = 0;
    QString error_;
};

} // namespace kestro::test
