#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "data/models/download_record.h"

namespace kestro {

// How a group shows: a series with an episode count (embySeries), a folder with a video
// count (smbFolder), or a single entry with its size (embyMovie, smbFile).
enum class DownloadGroupType { embySeries, embyMovie, smbFolder, smbFile };

// Downloads shown together on the downloads page.
struct DownloadGroup {
    // The key: from the download folder's name down to the group's folder, or "root:" and an
    // item id for an item that stands alone.
    QString relativePath;
    QString folderName;
    DownloadGroupType type = DownloadGroupType::smbFile;
    // Those of the group's first item.
    QString sourceId;
    std::optional<QString> seriesId;
    std::optional<QString> seasonId;
    std::vector<DownloadItem> items; // in the order they were given

    bool hasActiveDownload() const; // some item pending or downloading
    std::vector<DownloadItem> completedItems() const;
    qsizetype completedCount() const;
    qint64 totalSize() const; // a missing size counts 0
    QString formattedTotalSize() const;
    QString progressText() const; // "3/10"

    // "512 B", "1.5 KB", "12.0 MB", "1.25 GB".
    static QString formatBytes(qint64 bytes);

    bool operator==(const DownloadGroup&) const = default;
};

class DownloadGrouper {
public:
    DownloadGrouper() = delete;

    // Groups by the folder layout of each item's local path: groups with an active download
    // first, then by folder name in code-unit order.
    static std::vector<DownloadGroup> groupDownloads(const std::vector<DownloadItem>& items);
};

} // namespace kestro
