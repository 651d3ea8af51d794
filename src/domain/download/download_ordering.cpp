/*
 * Puts downloads into the order their pages show. Each item is first reduced to a key that points
 * back to it, the keys are sorted, and the items are copied out in key order. The flat sort
 * compares file keys alone, while the tree sort compares the enclosing folders from the outside in
 * and falls back to the file keys. The filename parser runs while the keys are built, not in the
 * comparisons.
 */
#include "domain/download/download_ordering.h"

#include <QHash>

#include "core/formatting/natural_sort.h"
#include "domain/media/filename_parser.h"

namespace kestro {

namespace {

// Points into the caller's vector, which must stay unchanged until the sorted copies are made.
struct DownloadFileKey {
    const DownloadItem* item = nullptr;
    std::optional<qint64> season;
    std::optional<qint64> episode;
};

// A missing key and a value that is not an integer, such as a text or a fraction, both count as no
// number.
std::optional<qint64> metadataNumber(const nlohmann::ordered_json& metadata, const char* key) {
    const auto found = metadata.find(key);
    if (found == metadata.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<qint64>();
}

// An episode number stored with the item wins over the parsed one, while the season always comes
// from the parsed title and path.
DownloadFileKey fileKeyOf(const DownloadItem& item) {
    const nlohmann::ordered_json metadata =
        FilenameParser::buildPlayerMetadata(item.title, item.sourcePath);
    DownloadFileKey key{&item, metadataNumber(metadata, "seasonNumber"), item.episodeNumber};
    if (!key.episode)
        key.episode = metadataNumber(metadata, "episodeNumber");
    return key;
}

template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Files with an episode number come before those without. Numbered files go by season, then
// episode: season 1 episode 9 comes before season 2 episode 1. Files without an episode skip both
// steps, even if a season was found. Title, creation time and id then settle what is still equal.
int compareFileKeys(const DownloadFileKey& a, const DownloadFileKey& b) {
    if (a.episode.has_value() != b.episode.has_value())
        return a.episode ? -1 : 1;
    if (a.episode) {
        // A missing season counts as 0, so such an episode sorts ahead of season 1.
        if (const int bySeason = threeWay(a.season.value_or(0), b.season.value_or(0)))
            return bySeason;
        if (const int byEpisode = threeWay(*a.episode, *b.episode))
            return byEpisode;
    }
    if (const int byTitle = compareNatural(a.item->title, b.item->title))
        return byTitle;
    if (const int byCreation = threeWay(a.item->createdAt, b.item->createdAt))
        return byCreation;
    return threeWay(a.item->id, b.item->id);
}

struct DownloadTreeEntry {
    std::vector<const DownloadFolderKey*> folders; // outermost first
    DownloadFileKey file;
};

// Walks the levels both entries have; the first differing folder decides. With folders [A] and [A,
// B], level 0 is equal and the deeper entry goes first, so the content of A/B precedes the files
// directly in A.
int compareTreeEntries(const DownloadTreeEntry& a, const DownloadTreeEntry& b) {
    const std::size_t shared = std::min(a.folders.size(), b.folders.size());
    for (std::size_t level = 0; level < shared; ++level) {
        if (const int byFolder = a.folders[level]->compare(*b.folders[level]))
            return byFolder;
    }
    // Folders come before the files that lie directly in the enclosing folder.
    if (a.folders.size() != b.folders.size())
        return a.folders.size() > b.folders.size() ? -1 : 1;
    return compareFileKeys(a.file, b.file);
}

} // namespace

DownloadFolderKey DownloadFolderKey::of(const QString& name) {
    DownloadFolderKey key{name, std::nullopt};
    if (FilenameParser::isSeasonFolder(name))
        key.season = FilenameParser::parse(QString(), name).seasonNumber;
    return key;
}

// Season folders come before other folders and go by number, so season 2 precedes season 10
// whatever their names look like. Two folders of the same season, or two without one, are compared
// by name.
int DownloadFolderKey::compare(const DownloadFolderKey& other) const {
    if (season.has_value() != other.season.has_value())
        return season ? -1 : 1;
    if (season && *season != *other.season)
        return *season < *other.season ? -1 : 1;
    return compareNatural(name, other.name);
}

std::vector<DownloadItem> sortDownloadFiles(const std::vector<DownloadItem>& items) {
    std::vector<DownloadFileKey> keys;
    keys.reserve(items.size());
    for (const DownloadItem& item : items)
        keys.push_back(fileKeyOf(item));
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return compareFileKeys(a, b) < 0; });
    std::vector<DownloadItem> sorted;
    sorted.reserve(items.size());
    for (const DownloadFileKey& key : keys)
        sorted.push_back(*key.item);
    return sorted;
}

std::vector<DownloadItem> completedDownloadsInDisplayOrder(const std::vector<DownloadItem>& items,
                                                           const QString& folderPath) {
    // Computed once per folder name; the entries point into it.
    std::map<QString, DownloadFolderKey> folderKeys;
    std::vector<DownloadTreeEntry> entries;
    // The closing slash keeps "Downloads/Show" from matching a neighbour such as "Downloads/Show
    // 2/a.mkv".
    const QString prefix = folderPath + QLatin1Char('/');
    for (const DownloadItem& item : items) {
        if (item.status != DownloadStatus::completed)
            continue;
        DownloadTreeEntry entry{{}, fileKeyOf(item)};
        const QString relative = downloadRelativePath(item.localPath);
        if (relative.startsWith(prefix)) {
            // With the folder "Downloads/Show", the path "Downloads/Show/Season 1/e.mkv" gives
            // "Season 1" and "e.mkv"; the last part is the file itself and is dropped, leaving one
            // folder level.
            QStringList parts = relative.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!parts.isEmpty())
                parts.removeLast();
            for (const QString& part : parts) {
                auto found = folderKeys.find(part);
                // Adding to a std::map does not move its elements, so pointers taken for earlier
                // entries stay valid. A container that relocates its elements would break them.
                if (found == folderKeys.end())
                    found = folderKeys.emplace(part, DownloadFolderKey::of(part)).first;
                entry.folders.push_back(&found->second);
            }
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return compareTreeEntries(a, b) < 0; });
    std::vector<DownloadItem> sorted;
    sorted.reserve(entries.size());
    for (const DownloadTreeEntry& entry : entries)
        sorted.push_back(*entry.file.item);
    return sorted;
}

QString downloadRelativePath(const QString& localPath) {
    static const QString marker = QStringLiteral("/Downloads/");
    const qsizetype at = localPath.lastIndexOf(marker);
    if (at < 0)
        return localPath;
    // For "/data/Downloads/Show/a.mkv" the marker is found at 5 and is 11 long, so the copy starts
    // at 15, the marker's closing slash, and gives "Downloads/Show/a.mkv".
    return QStringLiteral("Downloads") + localPath.mid(at + marker.size() - 1);
}

} // namespace kestro
