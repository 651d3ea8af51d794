#pragma once

#include <QCoroTask>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "data/models/download_record.h"

namespace kestro {

// What the downloads know right now; every field is replaced, never changed in place.
struct DownloadManagerState {
    // In the table's order (insertion).
    std::vector<DownloadItem> downloads;
    int activeCount = 0; // items downloading
    std::map<QString, double> progressMap;
    std::map<QString, qint64> downloadedBytesMap;
    std::map<QString, double> speedMap; // bytes per second
    // Ids a batch pause or resume is still writing.
    std::set<QString> pendingOperationIds;

    // Downloading or pending, in list order.
    std::vector<DownloadItem> activeDownloads() const;
    std::vector<DownloadItem> pausedDownloads() const;

    bool operator==(const DownloadManagerState&) const = default;
};

// The downloads subsystem's manager, as far as the player's sheets use it; the full manager
// (StoredDownloadManager) adds the queue's operations.
class DownloadManager {
public:
    virtual ~DownloadManager() = default;

    virtual DownloadManagerState state() const = 0;
    // Stores a pending download for the request and answers its row; a request for a source
    // and path that already has a row answers that row and changes nothing. Never throws: any
    // failure answers none.
    virtual QCoro::Task<std::optional<DownloadItem>> addDownload(DownloadRequest request) = 0;
    // The file of the finished download of that source file, its stored path mended first when
    // the file moved; none without a finished download or when its file is gone.
    virtual QCoro::Task<std::optional<QString>> getLocalPath(QString sourceId,
                                                             QString sourcePath) = 0;
};

} // namespace kestro
