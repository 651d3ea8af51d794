#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

// What the disk cache knows about its copy of a playlist.
struct PlaylistCacheMeta {
    // When the copy was last confirmed (fetched or revalidated).
    Timestamp fetchedAt;
    // When the content last changed.
    Timestamp contentChangedAt;
    // The server's entity tag.
    std::optional<QString> etag;
    // The server's Last-Modified value, as received.
    std::optional<QString> lastModified;
    // Lower-case hex MD5 of the decoded text, computed by the adapter.
    std::optional<QString> contentHash;
    // Channels the text parsed to.
    std::optional<int> channelCount;

    // A copy with a new fetchedAt and, where given, a new etag or lastModified.
    PlaylistCacheMeta copyWith(Timestamp newFetchedAt,
                               std::optional<QString> newEtag = std::nullopt,
                               std::optional<QString> newLastModified = std::nullopt) const;

    // The two dates always, in local time ("2024-05-01T06:30:15.250"); then each optional key
    // only when present.
    nlohmann::ordered_json toJson() const;
    // Nothing without a "fetchedAt" text that parses; "contentChangedAt" defaults to it.
    // Throws ConfigTypeError for an optional key of the wrong type.
    static std::optional<PlaylistCacheMeta> fromJson(const nlohmann::ordered_json& json);

    bool operator==(const PlaylistCacheMeta&) const = default;
};

// A cached playlist text with its metadata.
struct CachedPlaylist {
    QString text;
    PlaylistCacheMeta meta;

    // The process clock's time since meta.fetchedAt.
    std::chrono::microseconds age() const;

    bool operator==(const CachedPlaylist&) const = default;
};

// The last good copy of each remote playlist, one text file and one metadata file per source
// under <base>/playlist_cache/. Every operation is best effort: a failure is logged under
// "PlaylistDiskCache" and answered as if nothing was cached, so a broken cache never stops a
// playlist from loading. The files are written off the UI thread, each atomically: a reader
// sees the old copy or the new one, never part of one.
class PlaylistDiskCache {
public:
    // An asynchronous source of a directory.
    using DirectoryProvider = std::function<QCoro::Task<QString>()>;

    // Longer texts are not cached.
    static constexpr qsizetype kMaxTextLength = 33'554'432;

    // Objects share nothing but the files: create one wherever one is needed.
    explicit PlaylistDiskCache(DirectoryProvider baseDirectory = defaultBaseDirectory,
                               DirectoryProvider legacyBaseDirectory = defaultLegacyBaseDirectory);

    // Stores a copy; nothing happens for an empty text or one longer than kMaxTextLength.
    QCoro::Task<> write(QString sourceId, QString text, PlaylistCacheMeta meta) const;
    // Replaces only the metadata, and only when the source has a cached text.
    QCoro::Task<> writeMeta(QString sourceId, PlaylistCacheMeta meta) const;
    // Nothing when there is no text or it is empty. An unreadable metadata file does not lose
    // the text: its dates are then the text file's modification time.
    QCoro::Task<std::optional<CachedPlaylist>> read(QString sourceId) const;
    // Nothing when there is no text file; otherwise as read() would answer.
    QCoro::Task<std::optional<PlaylistCacheMeta>> readMeta(QString sourceId) const;
    // Deletes every file of the source, temporary ones included.
    QCoro::Task<> clear(QString sourceId) const;

    // The platform cache directory; fails with "Unable to get application cache directory"
    // when the platform has none.
    static QCoro::Task<QString> defaultBaseDirectory();
    // The application data directory, where earlier versions kept the cache.
    static QCoro::Task<QString> defaultLegacyBaseDirectory();

    // The file name stem of a source's files: the hex MD5 of its id.
    static QString keyFor(const QString& sourceId);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kestro
