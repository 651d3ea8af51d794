#include "domain/sources/webdav/webdav_adapter.h"

#include <exception>
#include <utility>

#include "domain/sources/registry/typed_config.h"

namespace kestro {

WebDavAdapter::WebDavAdapter(MediaSource source)
    : source_(std::move(source)), config_(typedConfigOf<WebdavConfig>(source_)),
      client_(std::make_unique<WebDavClient>(config_)) {}

QCoro::Task<ConnectionResult> WebDavAdapter::testConnection() {
    std::exception_ptr failure;
    try {
        co_await client_->testConnection();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return ConnectionResult::failure(describeException(failure));
    co_return ConnectionResult::success();
}

QCoro::Task<QString> WebDavAdapter::getPlaybackUrl(QString path) {
    co_return client_->buildFullUrl(client_->resolvePath(path));
}

QCoro::Task<> WebDavAdapter::dispose() {
    client_->dispose();
    co_return;
}

QCoro::Task<QByteArray> WebDavAdapter::readBytes(QString path,
                                                 std::optional<CancelToken> cancelToken) {
    auto reading = client_->getBytes(std::move(path), std::move(cancelToken));
    co_return co_await std::move(reading);
}

QCoro::Task<> WebDavAdapter::downloadToFile(QString path, QString localPath,
                                            std::optional<CancelToken> cancelToken,
                                            ByteProgress onProgress) {
    auto downloading = client_->downloadToFile(std::move(path), std::move(localPath),
                                               std::move(cancelToken), std::move(onProgress));
    co_await std::move(downloading);
}

QString WebDavAdapter::toUserPath(const QString& href) const {
    QString base = config_.basePath.isEmpty() ? QStringLiteral("/") : config_.basePath;
    if (!base.startsWith(QLatin1Char('/')))
        base.prepend(QLatin1Char('/'));
    if (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base == QLatin1String("/"))
        return href;
    // By path segments: base /dav holds /dav/x but not /dav2/x.
    if (href == base)
        return QStringLiteral("/");
    if (href.startsWith(base) && href.at(base.size()) == QLatin1Char('/'))
        return href.mid(base.size());
    return href;
}

QCoro::Task<std::vector<SourceItem>> WebDavAdapter::listFolder(QString path) {
    auto listing = client_->propfind(std::move(path));
    const WebDavListing listed = co_await std::move(listing);
    std::vector<SourceItem> items;
    items.reserve(listed.entries.size());
    for (const WebDavEntry& entry : listed.entries)
        items.push_back(toSourceItem(entry));
    if (listed.incompleteError)
        throw IncompleteListingError(*listed.incompleteError, std::move(items));
    co_return items;
}

SourceItem WebDavAdapter::toSourceItem(const WebDavEntry& entry) const {
    const QString userPath = toUserPath(entry.href);
    const std::optional<QString> parent = parentPathOf(userPath);
    if (entry.isCollection)
        return SourceItem::folder(entry.name, parent, userPath, entry.lastModified);
    return SourceItem::fromFile(entry.name, userPath, parent, entry.contentLength,
                                entry.lastModified);
}

} // namespace kestro
