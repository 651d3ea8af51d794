#pragma once

#include <QString>
#include <optional>

#include "toolkit/text_map.h"

namespace kestro::velune {

// How the player treats a resource text.
enum class UriKind { localFile, localDirectory, networkUrl, other };

struct UriClass {
    UriKind kind = UriKind::other;
    // The local path of a file or directory ("file" URIs stand for theirs); empty otherwise.
    QString localPath;
};

// ftp, http, https, nfs, rtmp, rtsp, sftp and smb URLs (any letter case) are network URLs; a
// "file" URI or a plain text naming an existing file or directory is local; everything else
// ("av://", "fd://", missing files) is other.
UriClass classifyUri(const QString& text);

// A playable item: a resource and the request headers to open it with.
//
// Every live Media value is counted per normalised URI in one process-wide cache, which also
// holds the headers last given for that URI: a Media made without headers takes them from
// there. This is how headers reach libmpv's loading hook, which knows only the path being
// opened. The cache entry goes with the last Media of its URI.
class Media {
public:
    // `resource` is normalised: an "asset://" URI becomes the asset's path, a local file its
    // path, a network URL its parsed form; anything else stays as given. Given headers replace
    // the cached ones for the URI.
    explicit Media(const QString& resource, std::optional<TextMap> httpHeaders = std::nullopt);
    // A copy is one more live Media of its URI; it leaves the cached headers alone.
    Media(const Media& other);
    Media& operator=(const Media& other);
    ~Media();

    const QString& uri() const { return uri_; }
    const std::optional<TextMap>& httpHeaders() const { return httpHeaders_; }

    static QString normalizeURI(const QString& resource);

    // Media are the same item when their URIs are equal.
    bool operator==(const Media& other) const { return uri_ == other.uri_; }

    // "Media(uri, extras: null, httpHeaders: {...}, start: null, end: null)", the URL without
    // credentials and the header values masked.
    QString toString() const;

private:
    QString uri_;
    std::optional<TextMap> httpHeaders_;
};

size_t qHash(const Media& media, size_t seed = 0);

} // namespace kestro::velune
