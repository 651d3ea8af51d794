#include "data/models/download_group.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <map>

#include "data/models/source_type.h"

namespace kestro {

namespace {

const QString kDownloadsFolder = QStringLiteral("Downloads");

// The folders the download storage puts directly below the download folder for media-server
// downloads: the labels of the media-server kinds.
const QSet<QString>& mediaServerFolderMarkers() {
    static const QSet<QString> markers = [] {
        QSet<QString> labels;
        for (SourceType type : {SourceType::smb, SourceType::emby, SourceType::jellyfin,
                                SourceType::webdav, SourceType::m3u8, SourceType::local}) {
            if (sourceTypeCategory(type) == SourceCategory::mediaServer)
                labels.insert(sourceTypeLabel(type));
        }
        return labels;
    }();
    return markers;
}

struct GroupInfo {
    QString relativePath;
    QString folderName;
    DownloadGroupType type;
};

// parts[from..to] joined with "/"; empty when the range is.
QString joinRange(const QStringList& parts, qsizetype from, qsizetype to) {
    QStringList range;
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= to && i < parts.size(); ++i)
        range.append(parts.at(i));
    return range.join(QLatin1Char('/'));
}

GroupInfo groupInfo(const DownloadItem& item) {
    const QStringList parts = item.localPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype n = parts.size();
    const qsizetype d = parts.lastIndexOf(kDownloadsFolder);
    qsizetype m = -1;
    for (qsizetype i = 0; i < n && m < 0; ++i) {
        if (mediaServerFolderMarkers().contains(parts.at(i)))
            m = i;
    }
    const qsizetype s = parts.indexOf(sourceTypeLabel(SourceType::smb));

    QString fallbackPath;
    if (d >= 0 && d < n - 1) {
        fallbackPath = joinRange(parts, d, n - 2);
    } else if (n >= 2) {
        fallbackPath = parts.at(n - 2);
    } else if (n == 1) {
        fallbackPath = parts.at(0);
    } else {
        fallbackPath = QStringLiteral("unknown");
    }
    const QString fileName = n > 0 ? parts.last() : kDownloadsFolder;

    if (m >= 0) {
        // A media-server folder may be the last part; the part after it tells a series.
        if (m + 2 < n) {
            const bool series = m + 3 < n && parts.at(m + 3).startsWith(QStringLiteral("Season"));
            return {joinRange(parts, d >= 0 ? d : m, m + 2), parts.at(m + 2),
                    series ? DownloadGroupType::embySeries : DownloadGroupType::embyMovie};
        }
        return {fallbackPath, fileName, DownloadGroupType::embyMovie};
    }
    if (s >= 0) {
        // An "SMB" folder must have a part after it.
        if (s + 2 < n - 1)
            return {joinRange(parts, d >= 0 ? d : s, s + 2), parts.at(s + 2),
                    DownloadGroupType::smbFolder};
        return {fallbackPath, fileName, DownloadGroupType::smbFolder};
    }
    const std::optional<SourceType> kind = sourceTypeFromName(item.sourceType);
    if (kind == SourceType::smb && d >= 0 && d + 1 < n - 1)
        return {joinRange(parts, d, d + 1), parts.at(d + 1), DownloadGroupType::smbFolder};

    DownloadGroupType type = DownloadGroupType::smbFile;
    if (kind == SourceType::smb) {
        type = DownloadGroupType::smbFolder;
    } else if (kind && sourceTypeCategory(*kind) == SourceCategory::mediaServer) {
        const bool series = item.seriesId && !item.seriesId->isEmpty();
        type = series ? DownloadGroupType::embySeries : DownloadGroupType::embyMovie;
    }
    return {fallbackPath, fileName, type};
}

} // namespace

bool DownloadGroup::hasActiveDownload() const {
    return std::any_of(items.begin(), items.end(), [](const DownloadItem& item) {
        return item.status == DownloadStatus::pending || item.status == DownloadStatus::downloading;
    });
}

std::vector<DownloadItem> DownloadGroup::completedItems() const {
    std::vector<DownloadItem> done;
    std::copy_if(items.begin(), items.end(), std::back_inserter(done),
                 [](const DownloadItem& item) { return item.status == DownloadStatus::completed; });
    return done;
}

qsizetype DownloadGroup::completedCount() const {
    return std::count_if(items.begin(), items.end(), [](const DownloadItem& item) {
        return item.status == DownloadStatus::completed;
    });
}

qint64 DownloadGroup::totalSize() const {
    qint64 total = 0;
    for (const DownloadItem& item : items)
        total += item.fileSize.value_or(0);
    return total;
}

QString DownloadGroup::formattedTotalSize() const {
    return formatBytes(totalSize());
}

QString DownloadGroup::progressText() const {
    return QString::number(completedCount()) + QLatin1Char('/') + QString::number(items.size());
}

QString DownloadGroup::formatBytes(qint64 bytes) {
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = kKb * 1024;
    constexpr qint64 kGb = kMb * 1024;
    if (bytes < kKb)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < kMb)
        return QString::number(double(bytes) / kKb, 'f', 1) + QStringLiteral(" KB");
    if (bytes < kGb)
        return QString::number(double(bytes) / kMb, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / kGb, 'f', 2) + QStringLiteral(" GB");
}

std::vector<DownloadGroup> DownloadGrouper::groupDownloads(const std::vector<DownloadItem>& items) {
    std::vector<DownloadGroup> groups; // in order of first appearance
    std::map<QString, size_t> indexByKey;
    for (const DownloadItem& item : items) {
        GroupInfo info = groupInfo(item);
        const QString key =
            info.relativePath.isEmpty() ? QStringLiteral("root:") + item.id : info.relativePath;
        const auto found = indexByKey.find(key);
        if (found != indexByKey.end()) {
            groups[found->second].items.push_back(item);
            continue;
        }
        indexByKey.emplace(key, groups.size());
        groups.push_back(DownloadGroup{key,
                                       std::move(info.folderName),
                                       info.type,
                                       item.sourceId,
                                       item.seriesId,
                                       item.seasonId,
                                       {item}});
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DownloadGroup& a, const DownloadGroup& b) {
                         const bool activeA = a.hasActiveDownload();
                         const bool activeB = b.hasActiveDownload();
                         if (activeA != activeB)
                             return activeA;
                         return a.folderName < b.folderName;
                     });
    return groups;
}

} // namespace kestro
