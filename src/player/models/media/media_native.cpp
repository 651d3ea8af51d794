/*
 * Turns a resource text into a normalised URI and keeps, per such URI, a count of live Media
 * values and the headers last given for it. The constructor normalises before it takes the lock,
 * then settles its headers and raises the count in one locked step. Copying, assignment and
 * destruction touch the cache only through the count, and the headers are dropped when that count
 * falls to zero. One mutex guards both maps.
 */
#include "player/models/media/media_native.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <mutex>

#include "core/logging/log_redaction.h"
#include "player/native/asset_loader.h"

namespace kestro::velune {

namespace {

const QSet<QString> kNetworkSchemes = {
    QStringLiteral("ftp"),  QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("nfs"),
    QStringLiteral("rtmp"), QStringLiteral("rtsp"), QStringLiteral("sftp"),  QStringLiteral("smb"),
};

constexpr qint64 kMaxCount = qint64(1) << 32;

// The process-wide count of live Media per URI and the headers last given for each.
struct MediaCache {
    std::mutex mutex;
    QHash<QString, qint64> ref;
    QHash<QString, std::optional<TextMap>> headers;
};

MediaCache& mediaCache() {
    static MediaCache cache;
    return cache;
}

// The caller must hold the cache's mutex. countOneLess takes it itself, and the mutex is not
// recursive.
void countOneMore(MediaCache& cache, const QString& uri) {
    cache.ref[uri] = std::clamp(cache.ref.value(uri, 0) + 1, qint64(0), kMaxCount);
}

void countOneLess(const QString& uri) {
    MediaCache& cache = mediaCache();
    const std::lock_guard lock(cache.mutex);
    const qint64 left = std::clamp(cache.ref.value(uri, 0) - 1, qint64(0), kMaxCount);
    cache.ref[uri] = left;
    if (left == 0)
        cache.headers.remove(uri);
}

// Header names only: their values carry tokens and passwords.
QString headersText(const std::optional<TextMap>& headers) {
    if (!headers)
        return QStringLiteral("null");
    QStringList entries;
    for (const auto& entry : headers->entries())
        entries << entry.first + QStringLiteral(": <redacted>");
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

UriClass classifyUri(const QString& text) {
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && kNetworkSchemes.contains(scheme))
        return {UriKind::networkUrl, {}};
    // A text with another scheme or none is tried as a path unchanged, so "C:/a.mkv", which parses
    // with scheme "c", can still be found on disk.
    const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : text;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.isFile())
            return {UriKind::localFile, path};
        if (info.isDir())
            return {UriKind::localDirectory, path};
    }
    return {UriKind::other, {}};
}

QString Media::normalizeURI(const QString& resource) {
    if (resource.startsWith(QLatin1String("asset://")))
        return AssetLoader::load(resource);
    const UriClass kind = classifyUri(resource);
    switch (kind.kind) {
    case UriKind::localFile:
        return kind.localPath;
    case UriKind::networkUrl:
        return QUrl(resource).toString(QUrl::FullyEncoded);
    case UriKind::localDirectory:
    case UriKind::other:
        break;
    }
    return resource;
}

Media::Media(const QString& resource, std::optional<TextMap> httpHeaders)
    : uri_(normalizeURI(resource)) {
    MediaCache& cache = mediaCache();
    const std::lock_guard lock(cache.mutex);
    if (httpHeaders) {
        httpHeaders_ = std::move(httpHeaders);
    } else if (const auto it = cache.headers.constFind(uri_); it != cache.headers.cend()) {
        httpHeaders_ = *it;
    }
    countOneMore(cache, uri_);
    // Stored whichever way the headers were settled, so the next Media of this URI made without
    // headers finds them.
    cache.headers[uri_] = httpHeaders_;
}

Media::Media(const Media& other) : uri_(other.uri_), httpHeaders_(other.httpHeaders_) {
    MediaCache& cache = mediaCache();
    const std::lock_guard lock(cache.mutex);
    countOneMore(cache, uri_);
}

Media& Media::operator=(const Media& other) {
    if (this == &other)
        return *this;
    {
        // The new URI is counted before the old one is released. With equal URIs and a count of 1
        // it goes 1, 2, 1; the other order would touch 0 and drop the cached headers. The inner
        // scope ends the lock because countOneLess locks again.
        MediaCache& cache = mediaCache();
        const std::lock_guard lock(cache.mutex);
        countOneMore(cache, other.uri_);
    }
    countOneLess(uri_);
    uri_ = other.uri_;
    httpHeaders_ = other.httpHeaders_;
    return *this;
}

Media::~Media() {
    countOneLess(uri_);
}

QString Media::toString() const {
    // Both values go in with one arg call: in chained calls a "%20" inside the URL could be taken
    // for a place marker.
    return QStringLiteral("Media(%1, extras: null, httpHeaders: %2, start: null, end: null)")
        .arg(redactUrlForDiagnostics(uri_), headersText(httpHeaders_));
}

size_t qHash(const Media& media, size_t seed) {
    // Equality compares the URI alone, so headers must stay out of the hash.
    return ::qHash(media.uri(), seed);
}

} // namespace kestro::velune
