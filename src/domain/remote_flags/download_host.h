#pragma once

#include <QString>
#include <QUrl>

namespace kestro {

// The host the maker's files are fetched from, "host" or "host:port": the build setting
// KESTRO_DOWNLOAD_HOST, empty here (then no address is valid). Tests install a loopback one.
struct DownloadHost {
    QString value;
    static DownloadHost& instance();
    // "https://<host>" + path; an empty URL without a host.
    QUrl url(const QString& path) const;
};

} // namespace kestro
