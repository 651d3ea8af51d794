#include "domain/remote_flags/download_host.h"

namespace kestro {

DownloadHost& DownloadHost::instance() {
    static DownloadHost host{QStringLiteral(KESTRO_DOWNLOAD_HOST)};
    return host;
}

QUrl DownloadHost::url(const QString& path) const {
    if (value.isEmpty())
        return {};
    const QUrl url(QStringLiteral("https://") + value + path, QUrl::StrictMode);
    // A host text that carries more than host and port gives no address.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.path() != path || url.hasQuery() || url.hasFragment())
        return {};
    return url;
}

} // namespace kestro
