#pragma once

#include <QString>
#include <QVariantMap>
#include <set>
#include <vector>

#include "data/models/download_record.h"
#include "presentation/pages/download/download_folder_args.h"

namespace kestro {

// The folder pages' rules over the manager's list: which downloads a group holds and what one
// level of its tree shows.

// A "root:" key holds the one download of that id; any other key every download whose
// relative path is the key or lies below it.
bool belongsToDownloadGroup(const DownloadItem& download, const QString& groupKey);
std::vector<DownloadItem> downloadsOfGroup(const std::vector<DownloadItem>& downloads,
                                           const QString& groupKey);

// The group's key, and "/" and the sub-path below the group's own level.
QString downloadFolderCurrentPath(const DownloadFolderArgs& args);

// One row of a level: a subfolder with every download below it, or one file.
struct DownloadFolderEntry {
    QString name;
    bool isFolder = false;
    std::vector<DownloadItem> downloads;
};

// The subfolders of `currentPath` (ordered as the downloads pages order folders), then its
// files (in file order).
std::vector<DownloadFolderEntry> buildDownloadFolderEntries(
    const std::vector<DownloadItem>& downloads, const QString& currentPath);

// A folder tile's values: "key" ("folder:" and the name), "isFolder", "name", "badge"
// ("2/3 · 1.50 GB"), "ratio", "showsBar", "showsControls" and "control".
QVariantMap downloadFolderTileRow(const DownloadFolderEntry& entry,
                                  const std::set<QString>& pendingOperationIds);

// The completed files of a level in entry order, and where `id` stands among them (-1 when
// it is not one of them).
struct DownloadLevelQueue {
    std::vector<DownloadItem> items;
    int startIndex = -1;
};
DownloadLevelQueue downloadLevelQueue(const std::vector<DownloadFolderEntry>& entries,
                                      const QString& id);

} // namespace kestro
