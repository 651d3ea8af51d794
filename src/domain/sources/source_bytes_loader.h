#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "domain/capabilities/byte_readable.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class SourceManager;

// A local file to open for a preview.
struct PreviewFile {
    QString path;
    // A copy in the preview folder, which the caller deletes when done; false for the source's
    // own local file, which must never be deleted.
    bool isTemporary = false;
    bool operator==(const PreviewFile&) const = default;
};

class FileTooLargeException : public KestroError {
public:
    FileTooLargeException(qint64 size, qint64 maxBytes);
    // The file's size, or the size learnt so far.
    qint64 size() const { return size_; }
    qint64 maxBytes() const { return maxBytes_; }

private:
    qint64 size_;
    qint64 maxBytes_;
};

class UnsupportedSourceException : public KestroError {
public:
    explicit UnsupportedSourceException(QString message);
    // The bare message; what() is "UnsupportedSourceException: " followed by it.
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Serves a file of any source as bytes or as a local file: through the adapter's ByteReadable
// capability where it has one, otherwise through the playback handle's URL (a local file, or
// HTTP in ranges of 8 MiB). Small results stay in a 64 MiB in-memory cache; previews that need
// a real file go to the preview folder, which start-up empties. A cancelled token fails a load
// at its next step as a cancelled HTTP request (kind cancel): nothing delivered, cached or left
// on disk. UI thread only.
class SourceBytesLoader {
public:
    static constexpr qint64 kCacheCapacity = 64 * 1024 * 1024;
    static constexpr qint64 kRangeChunk = 8 * 1024 * 1024;
    static constexpr qint64 kPreviewLimit = 400 * 1024 * 1024;

    explicit SourceBytesLoader(SourceManager& manager);
    SourceBytesLoader(const SourceBytesLoader&) = delete;
    SourceBytesLoader& operator=(const SourceBytesLoader&) = delete;

    // The file's bytes, from the cache when they are there (whatever maxBytes says). Fails with
    // FileTooLargeException over maxBytes, UnsupportedSourceException for a URL it cannot
    // fetch, or the adapter's or the HTTP client's error.
    QCoro::Task<QByteArray> readBytes(QString sourceId, QString path,
                                      std::optional<CancelToken> cancelToken = {},
                                      std::optional<qint64> maxBytes = {});
    // Copies the file to localPath; a failed, refused or cancelled copy leaves no file there.
    // Progress comes from adapters that copy themselves and from HTTP.
    QCoro::Task<> downloadToFile(QString sourceId, QString path, QString localPath,
                                 std::optional<CancelToken> cancelToken, qint64 maxBytes,
                                 ByteProgress onProgress = {});
    // A local file for the source file: the source's own file for a local source, otherwise a
    // copy in the preview folder of at most 400 MiB.
    QCoro::Task<PreviewFile> resolveLocalFile(QString sourceId, QString path,
                                              std::optional<CancelToken> cancelToken = {},
                                              ByteProgress onProgress = {});

    // Removes the preview folder with everything in it. Never fails: a failure is logged.
    static QCoro::Task<> clearTempFiles();
    // The preview folder inside the app's private temporary folder.
    static QString previewDirectory();

private:
    using CacheEntry = std::pair<QString, QByteArray>;

    QCoro::Task<QByteArray> fetchBytes(QString sourceId, QString path,
                                       std::optional<CancelToken> cancelToken,
                                       std::optional<qint64> maxBytes);
    QCoro::Task<> httpDownload(QUrl url, HttpHeaders headers, QString localPath,
                               std::optional<CancelToken> cancelToken, qint64 maxBytes,
                               ByteProgress onProgress);
    std::optional<QByteArray> cacheGet(const QString& key);
    void cachePut(const QString& key, const QByteArray& bytes);

    SourceManager& manager_;
    HttpClient http_;
    // Least recently used first.
    std::list<CacheEntry> cache_;
    QHash<QString, std::list<CacheEntry>::iterator> cacheIndex_;
    qint64 cachedBytes_ = 0;
};

// The app's one loader, over the source manager of the registry.
extern const Provider<SourceBytesLoader> sourceBytesLoaderProvider;

} // namespace kestro
