/*
 * Works out what a folder page shows from the manager's flat list of downloads, using relative
 * paths alone to form the tree. A page first narrows the list to its group, then splits that by
 * the current path into subfolders and files. The resulting entries feed the tile rows and the
 * play queue. These functions keep no state between calls, so a page can run them again for every
 * new list.
 */
#include "presentation/pages/download/download_folder_rules.h"

#include <QStringList>
#include <map>

#include "core/formatting/formatters.h"
#include "domain/download/download_ordering.h"
#include "presentation/widgets/download/download_card_rules.h"

namespace kestro {

namespace {

const QString kRootKeyPrefix = QStringLiteral("root:");

} // namespace

// A key such as "root:42" matches only the download with the id "42". For other keys the added
// slash keeps similar names apart: "Shows/A" takes in "Shows/A/1.mkv" but not "Shows/AB/1.mkv".
bool belongsToDownloadGroup(const DownloadItem& download, const QString& groupKey) {
    if (groupKey.startsWith(kRootKeyPrefix))
        return groupKey == kRootKeyPrefix + download.id;
    const QString relative = downloadRelativePath(download.localPath);
    return relative == groupKey || relative.startsWith(groupKey + QLatin1Char('/'));
}

std::vector<DownloadItem> downloadsOfGroup(const std::vector<DownloadItem>& downloads,
                                           const QString& groupKey) {
    std::vector<DownloadItem> members;
    for (const DownloadItem& download : downloads) {
        if (belongsToDownloadGroup(download, groupKey))
            members.push_back(download);
    }
    return members;
}

QString downloadFolderCurrentPath(const DownloadFolderArgs& args) {
    return args.subPath.isEmpty() ? args.groupKey : args.groupKey + QLatin1Char('/') + args.subPath;
}

// Looks only at the part of each path below currentPath. With "Show" as the current path,
// "Show/b.mkv" leaves one part and is a file of this level, while "Show/Season 1/Extras/c.mkv"
// leaves three and is counted under the folder "Season 1".
std::vector<DownloadFolderEntry> buildDownloadFolderEntries(
    const std::vector<DownloadItem>& downloads, const QString& currentPath) {
    const QString prefix = currentPath + QLatin1Char('/');
    std::vector<DownloadFolderEntry> folders;
    // Holds positions in folders rather than pointers, since push_back may move the vector's
    // elements.
    std::map<QString, size_t> folderAt;
    std::vector<DownloadItem> files;
    for (const DownloadItem& download : downloads) {
        const QString relative = downloadRelativePath(download.localPath);
        if (!relative.startsWith(prefix))
            continue;
        // Empty parts are skipped, so a doubled slash does not create a nameless folder.
        const QStringList parts = relative.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        if (parts.size() == 1) {
            files.push_back(download);
            continue;
        }
        const auto found = folderAt.find(parts.first());
        if (found != folderAt.end()) {
            folders[found->second].downloads.push_back(download);
            continue;
        }
        folderAt.emplace(parts.first(), folders.size());
        folders.push_back(DownloadFolderEntry{parts.first(), true, {download}});
    }
    // Folders come first and files follow, each sorted by its own rule; the order of the incoming
    // list does not decide the order of the rows.
    std::vector<DownloadFolderEntry> entries = sortByDownloadFolderName<DownloadFolderEntry>(
        folders, [](const DownloadFolderEntry& entry) { return entry.name; });
    for (const DownloadItem& file : sortDownloadFiles(files))
        entries.push_back(DownloadFolderEntry{file.localPath.section(u'/', -1), false, {file}});
    return entries;
}

// Sums up all downloads below the folder. With 2 of 3 completed, the badge starts with "2/3" and
// the ratio is about 0.67, so the bar shows. It is hidden at 0 and at 1. The size covers
// unfinished downloads too, and an unknown file size counts as 0.
QVariantMap downloadFolderTileRow(const DownloadFolderEntry& entry,
                                  const std::set<QString>& pendingOperationIds) {
    int completed = 0;
    qint64 size = 0;
    for (const DownloadItem& download : entry.downloads) {
        completed += download.status == DownloadStatus::completed ? 1 : 0;
        size += download.fileSize.value_or(0);
    }
    const int total = int(entry.downloads.size());
    // The cast keeps the fraction, as integer division would give 0 for 2 of 3; an empty folder
    // gets 0.0 instead of a division by zero.
    const double ratio = total == 0 ? 0.0 : double(completed) / total;
    const DownloadBatchControl control = downloadBatchControl(entry.downloads, pendingOperationIds);
    return {
        {QStringLiteral("key"), QStringLiteral("folder:") + entry.name},
        {QStringLiteral("isFolder"), true},
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("badge"), QStringLiteral("%1/%2 · %3").arg(completed).arg(total).arg(Formatters::formatBytes(size))},
        {QStringLiteral("ratio"), ratio},
        {QStringLiteral("showsBar"), ratio > 0 && ratio < 1},
        {QStringLiteral("showsControls"), control != DownloadBatchControl::none},
        {QStringLiteral("control"), toWire(control)},
    };
}

// With A completed, B paused and C completed, asking for C gives the items A and C and a
// startIndex of 1.
DownloadLevelQueue downloadLevelQueue(const std::vector<DownloadFolderEntry>& entries,
                                      const QString& id) {
    DownloadLevelQueue queue;
    for (const DownloadFolderEntry& entry : entries) {
        if (entry.isFolder || entry.downloads.front().status != DownloadStatus::completed)
            continue;
        // The size before the push is the position this file is about to take.
        if (entry.downloads.front().id == id)
            queue.startIndex = int(queue.items.size());
        queue.items.push_back(entry.downloads.front());
    }
    return queue;
}

} // namespace kestro
