#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "domain/capabilities/folder_browsable.h"
#include "domain/capabilities/streamable.h"
#include "domain/sources/source_adapter.h"
#include "domain/sources/source_item.h"
#include "toolkit/kestro_error.h"
#include "toolkit/text_map.h"

namespace kestro {

// What listFolder throws when the listing stopped early: the message says why, and the items
// read before that point are still shown.
class IncompleteListingError : public KestroError {
public:
    IncompleteListingError(const QString& reason, std::vector<SourceItem> items)
        : KestroError(reason), items(std::move(items)) {}

    std::vector<SourceItem> items;
};

// The common base of the local, SMB and WebDAV adapters: sources that are plain file trees.
// It turns a subclass's raw listing into a filtered, sorted page of media items and builds
// playback handles from the subclass's URLs; a subclass only lists folders and makes URLs.
class FileSystemAdapterBase : public SourceAdapter, public FolderBrowsable, public Streamable {
public:
    // The items of type folder, video, audio, image, document and subtitle, in the order given.
    static std::vector<SourceItem> filterMedia(const std::vector<SourceItem>& items);
    // Folders first, then every other item; each group ordered by the sort order. Names compare
    // naturally (file2 before file10); a missing date sorts before every date, a missing size
    // counts as 0.
    static std::vector<SourceItem> sortItems(std::vector<SourceItem> items, SortOrder sortOrder);
    // The subtitle items of a listing that are sidecars of `video`, in listing order; empty when
    // `video` is not a video.
    static std::vector<SourceItem> findMatchingSubtitles(const std::vector<SourceItem>& items,
                                                         const SourceItem& video);

    // Lists through listFolder, drops hidden names unless `showHidden`, keeps the media types,
    // sorts and maps each entry with toMediaItem. A listing cut short gives the page of what
    // was read, with its error.
    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder = SortOrder::nameAsc,
                                         bool showHidden = false) override;

    // getPlaybackUrl of the item's path (its id when it has none) with playbackHeaders().
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override;
    // File trees keep no playback state, so the reports do nothing.
    QCoro::Task<> reportPlaybackStart(MediaItem item, std::optional<PlaybackSession> session,
                                      std::chrono::microseconds position, bool paused) override;
    QCoro::Task<> reportPlaybackStop(MediaItem item,
                                     std::optional<std::chrono::microseconds> position,
                                     std::optional<PlaybackSession> session) override;
    bool positionlessStopIsExact() const override { return false; }

    // The parent of a user path: none for the empty path and "/", "/" for a top-level entry
    // (/Movies), otherwise the text before the last "/" (/Movies/Action gives /Movies).
    virtual std::optional<QString> parentPathOf(const QString& path) const;
    // The last segment of a user path; empty for the empty path and "/".
    virtual QString basenameOf(const QString& path) const;

protected:
    // The id of the source, the sourceId of every item.
    virtual QString sourceId() const = 0;
    // The entries of one folder, unfiltered and in any order; `path` is "/" for the root. The
    // page's parent path comes from parentPathOf, so entries only need their own fields. A
    // listing that stopped early throws IncompleteListingError with what it read.
    virtual QCoro::Task<std::vector<SourceItem>> listFolder(QString path) = 0;
    // Whether a video's kind, series, season, episode and year come from its name and its two
    // parent folders' names; otherwise every video is a movie.
    virtual bool parsesVideoNames() const { return true; }
    // The URL of the entry at `path`, without the headers: playing goes through
    // getPlaybackHandle, which adds playbackHeaders().
    virtual QCoro::Task<QString> getPlaybackUrl(QString path) = 0;
    // Headers the player sends with every request of a stream.
    virtual TextMap playbackHeaders() const { return {}; }

    MediaItem toMediaItem(const SourceItem& item) const;
};

} // namespace kestro
