/*
 * Turns the raw entries a subclass lists into the page a folder view shows, and a path into
 * something a player can open. browseFolder awaits listFolder, then passes the entries through the
 * hidden-name check, filterMedia, sortItems and toMediaItem, in that order. The helpers keep no
 * state between calls, so the result depends only on the arguments and on what the subclass's
 * virtual methods return. Paths here are user paths with "/" as the root, and parentPathOf and
 * basenameOf are the two places that take them apart.
 */
#include "domain/sources/file_system_adapter_base.h"

#include <QStringList>
#include <algorithm>
#include <functional>

#include "core/formatting/natural_sort.h"
#include "domain/media/filename_parser.h"
#include "domain/media/sidecar_matching.h"

namespace kestro {

namespace {

// Lists each type instead of using a default label, so a compiler that warns about unhandled
// enumerators points here when a type is added. The last return covers values outside the
// enumeration.
bool isMediaType(MediaType type) {
    switch (type) {
    case MediaType::folder:
    case MediaType::video:
    case MediaType::audio:
    case MediaType::image:
    case MediaType::document:
    case MediaType::subtitle:
        return true;
    case MediaType::unknown:
        return false;
    }
    return false;
}

using Less = std::function<bool(const SourceItem&, const SourceItem&)>;

Less comparatorOf(SortOrder sortOrder) {
    const auto byName = [](const SourceItem& a, const SourceItem& b) {
        return compareNatural(a.title, b.title) < 0;
    };
    // An item without a date sorts before every dated item.
    const auto byDate = [](const SourceItem& a, const SourceItem& b) {
        // Two undated items are equal in both directions, as a strict ordering needs. In dateDesc
        // the undated items therefore come last.
        if (!a.modifiedAt || !b.modifiedAt)
            return !a.modifiedAt && b.modifiedAt;
        return *a.modifiedAt < *b.modifiedAt;
    };
    const auto bySize = [](const SourceItem& a, const SourceItem& b) {
        // An item without a size ties with an empty file, and the stable sort then keeps their
        // listing order.
        return a.size.value_or(0) < b.size.value_or(0);
    };
    // Swaps the arguments instead of negating the result. A negated less would call equal items
    // smaller than each other, which std::stable_sort does not allow; swapped, ties keep their
    // listing order in descending sorts too.
    const auto reversed = [](Less less) {
        return [less](const SourceItem& a, const SourceItem& b) { return less(b, a); };
    };
    switch (sortOrder) {
    case SortOrder::nameAsc:
        return byName;
    case SortOrder::nameDesc:
        return reversed(byName);
    case SortOrder::dateAsc:
        return byDate;
    case SortOrder::dateDesc:
        return reversed(byDate);
    case SortOrder::sizeAsc:
        return bySize;
    case SortOrder::sizeDesc:
        return reversed(bySize);
    }
    return byName;
}

// The kind an item gets from its type alone; toMediaItem may replace a video's movie with what its
// name says.
MediaKind kindOfType(MediaType type) {
    switch (type) {
    case MediaType::folder:
        return MediaKind::folder;
    case MediaType::audio:
        return MediaKind::musicTrack;
    case MediaType::video:
        return MediaKind::movie;
    case MediaType::image:
    case MediaType::document:
    case MediaType::subtitle:
    case MediaType::unknown:
        return MediaKind::unknown;
    }
    return MediaKind::unknown;
}

} // namespace

std::vector<SourceItem> FileSystemAdapterBase::filterMedia(const std::vector<SourceItem>& items) {
    std::vector<SourceItem> kept;
    kept.reserve(items.size());
    for (const SourceItem& item : items) {
        if (isMediaType(item.type))
            kept.push_back(item);
    }
    return kept;
}

std::vector<SourceItem> FileSystemAdapterBase::sortItems(std::vector<SourceItem> items,
                                                         SortOrder sortOrder) {
    // Splits the list at firstFile, with the folders before it. Each part is sorted on its own, so
    // a descending order reverses the items inside the groups but never moves folders to the end.
    const auto firstFile = std::stable_partition(
        items.begin(), items.end(), [](const SourceItem& item) { return item.isFolder(); });
    const Less less = comparatorOf(sortOrder);
    std::stable_sort(items.begin(), firstFile, less);
    std::stable_sort(firstFile, items.end(), less);
    return items;
}

std::vector<SourceItem>
FileSystemAdapterBase::findMatchingSubtitles(const std::vector<SourceItem>& items,
                                             const SourceItem& video) {
    if (video.type != MediaType::video)
        return {};
    std::vector<SourceItem> candidates;
    QStringList videoNames;
    // One pass collects both inputs of the matching: the subtitles as candidates, and the titles
    // of all videos in the listing, not just the one asked about.
    for (const SourceItem& item : items) {
        if (item.type == MediaType::subtitle)
            candidates.push_back(item);
        else if (item.type == MediaType::video)
            videoNames.append(item.title);
    }
    return sidecarsOf(video.title, candidates, videoNames,
                      [](const SourceItem& item) { return item.title; });
}

QCoro::Task<FolderPage> FileSystemAdapterBase::browseFolder(QString path, SortOrder sortOrder,
                                                            bool showHidden) {
    const bool isRoot = path.isEmpty() || path == u"/";
    const QString pagePath = isRoot ? QStringLiteral("/") : path;
    std::vector<SourceItem> listed;
    std::optional<QString> incompleteError;
    try {
        listed = co_await listFolder(pagePath);
    } catch (IncompleteListingError& error) {
        // Caught by non-const reference so that the items can be moved out. The partial listing
        // then takes the same path as a full one; only incompleteError tells them apart. Other
        // exceptions reach the caller.
        listed = std::move(error.items);
        incompleteError = error.message();
    }

    if (!showHidden) {
        std::erase_if(listed, [](const SourceItem& item) { return item.title.startsWith(u'.'); });
    }
    const std::vector<SourceItem> sorted = sortItems(filterMedia(listed), sortOrder);

    FolderPage page;
    page.path = pagePath;
    page.parentPath = parentPathOf(pagePath);
    page.items.reserve(sorted.size());
    for (const SourceItem& item : sorted)
        page.items.push_back(toMediaItem(item));
    // The whole folder is one page, so the total is the count after filtering, not the number of
    // entries listed.
    page.total = int(page.items.size());
    page.hasMore = false;
    page.incompleteError = std::move(incompleteError);
    co_return page;
}

QCoro::Task<PlaybackHandle> FileSystemAdapterBase::getPlaybackHandle(MediaItem item) {
    // toMediaItem puts the same path in both fields, so for its items the fallback to the id gives
    // the same result.
    const QString path = item.path.value_or(item.id);
    PlaybackHandle handle;
    handle.url = co_await getPlaybackUrl(path);
    handle.headers = playbackHeaders();
    handle.totalDuration = item.duration;
    co_return handle;
}

QCoro::Task<> FileSystemAdapterBase::reportPlaybackStart(MediaItem, std::optional<PlaybackSession>,
                                                         std::chrono::microseconds, bool) {
    co_return;
}

QCoro::Task<> FileSystemAdapterBase::reportPlaybackStop(MediaItem,
                                                        std::optional<std::chrono::microseconds>,
                                                        std::optional<PlaybackSession>) {
    co_return;
}

std::optional<QString> FileSystemAdapterBase::parentPathOf(const QString& path) const {
    if (path.isEmpty() || path == u"/")
        return std::nullopt;
    // A slash at index 0 (/Movies) or no slash at all (Movies) gives the root. The path must not
    // end in a slash: /Movies/ would give /Movies.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0)
        return path.left(slash);
    return QStringLiteral("/");
}

QString FileSystemAdapterBase::basenameOf(const QString& path) const {
    if (path.isEmpty() || path == u"/")
        return {};
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

MediaItem FileSystemAdapterBase::toMediaItem(const SourceItem& item) const {
    MediaItem media;
    media.sourceId = sourceId();
    media.id = item.path;
    media.title = item.title;
    media.kind = kindOfType(item.type);
    media.path = item.path;
    media.sizeBytes = item.size;
    media.modifiedAt = item.modifiedAt;
    media.isFolder = item.isFolder();

    if (item.type == MediaType::video && parsesVideoNames()) {
        // For /Shows/Dark/Season 1/e1.mkv the parser gets the parent name "Season 1" and the
        // grandparent name "Dark". For /e1.mkv the parent is "/", which has no parent itself, so
        // both names are empty.
        const std::optional<QString> parent = parentPathOf(item.path);
        const std::optional<QString> grandParent =
            parent ? parentPathOf(*parent) : std::optional<QString>();
        const QString parentName = parent ? basenameOf(*parent) : QString();
        const QString grandParentName = grandParent ? basenameOf(*grandParent) : QString();
        const ParsedMediaInfo parsed =
            FilenameParser::parse(item.title, parentName, grandParentName);
        // A name the parser cannot place keeps the movie kind set above; the other parsed fields
        // are copied either way.
        if (parsed.kind != MediaKind::unknown)
            media.kind = parsed.kind;
        media.productionYear = parsed.productionYear;
        media.seriesName = parsed.seriesName;
        media.seasonNumber = parsed.seasonNumber;
        media.episodeNumber = parsed.episodeNumber;
    }
    return media;
}

} // namespace kestro
