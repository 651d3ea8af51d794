#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/media_source.h"
#include "data/models/webdav_config.h"
#include "domain/capabilities/byte_readable.h"
#include "domain/sources/file_system_adapter_base.h"
#include "domain/sources/webdav/webdav_client.h"

namespace kestro {

// The adapter of a WebDAV source: browses the server folder by folder, hands the player a URL
// with authentication headers, and reads files whole for previews and downloads. User paths are
// paths below the config's basePath; a folder keeps the trailing "/" of its href.
class WebDavAdapter final : public FileSystemAdapterBase, public ByteReadable {
public:
    // Decodes the source's WebdavConfig once and makes the client with it.
    explicit WebDavAdapter(MediaSource source);

    const MediaSource& source() const { return source_; }
    const WebdavConfig& config() const { return config_; }

    // Never throws: a failure carries the error's text form.
    QCoro::Task<ConnectionResult> testConnection() override;
    // The full URL of the user path; it carries no credentials.
    QCoro::Task<QString> getPlaybackUrl(QString path) override;
    // Closes the client at once; requests in flight fail.
    QCoro::Task<> dispose() override;

    QCoro::Task<QByteArray> readBytes(QString path,
                                      std::optional<CancelToken> cancelToken = {}) override;
    QCoro::Task<> downloadToFile(QString path, QString localPath,
                                 std::optional<CancelToken> cancelToken = {},
                                 ByteProgress onProgress = {}) override;

    // The user path of a server href: the rest after basePath when the href lies inside it by
    // path segments, otherwise the href itself.
    QString toUserPath(const QString& href) const;

protected:
    QString sourceId() const override { return source_.id; }
    QCoro::Task<std::vector<SourceItem>> listFolder(QString path) override;
    // Every WebDAV video is a movie: names are not parsed.
    bool parsesVideoNames() const override { return false; }
    TextMap playbackHeaders() const override { return client_->authHeaders(); }

private:
    SourceItem toSourceItem(const WebDavEntry& entry) const;

    MediaSource source_;
    WebdavConfig config_;
    std::unique_ptr<WebDavClient> client_;
};

} // namespace kestro
