#pragma once

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "data/models/download_record.h"

namespace kestro {

// The one order of the downloads pages: seasons by number, episodes by season and episode,
// folders before loose files, names in natural order (2 before 10). Each function sorts a
// copy; ties are broken down to the id, so the order is total.

// A folder's sort key: its name, and its season when the name is a season folder.
struct DownloadFolderKey {
    QString name;
    std::optional<int> season;

    static DownloadFolderKey of(const QString& name);
    // Negative when this sorts first.
    int compare(const DownloadFolderKey& other) const;
};

std::vector<DownloadItem> sortDownloadFiles(const std::vector<DownloadItem>& items);

template <typename T>
std::vector<T> sortByDownloadFolderName(const std::vector<T>& items,
                                        const std::function<QString(const T&)>& nameOf) {
    std::vector<std::pair<DownloadFolderKey, const T*>> keyed;
    keyed.reserve(items.size());
    for (const T& item : items)
        keyed.emplace_back(DownloadFolderKey::of(nameOf(item)), &item);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& entry : keyed)
        sorted.push_back(*entry.second);
    return sorted;
}

// The completed items below the group's folder (a relative path, "Downloads/..."), in tree
// order: the play-all list of a group or folder.
std::vector<DownloadItem> completedDownloadsInDisplayOrder(const std::vector<DownloadItem>& items,
                                                           const QString& folderPath);

// "Downloads" and everything after the path's last "/Downloads/" (slash kept); the path
// unchanged without one.
QString downloadRelativePath(const QString& localPath);

} // namespace kestro
