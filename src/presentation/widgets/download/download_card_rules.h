#pragma once

#include <QString>
#include <QVariantMap>
#include <set>
#include <vector>

#include "data/models/download_group.h"
#include "data/models/download_record.h"
#include "domain/download/download_manager.h"

namespace kestro {

// What the download cards draw, worked out from the manager's state; QML only lays it out.

// "512 B/s", "1.5 KB/s", "2.0 MB/s": there is no GB/s step.
QString formatDownloadSpeed(double bytesPerSecond);

// A status's progress bar colour (Theme.downloadColor: "barGrey", "barBlue", "barOrange",
// "barGreen", "barRed") and its bar label:
// "Waiting...", the progress with one decimal and "%", "Paused", "Completed", "Failed".
QString downloadStatusColor(DownloadStatus status);
QString downloadBarLabel(const DownloadItem& item);

// Which control a group or folder shows: none, a busy spinner (a batch is writing one of its
// ids), pause-all (some item waits or runs) or resume-all (some item is paused).
enum class DownloadBatchControl { none, busy, pauseAll, resumeAll };
QString toWire(DownloadBatchControl control); // "", "busy", "pause", "resume"
DownloadBatchControl downloadBatchControl(const std::vector<DownloadItem>& items,
                                          const std::set<QString>& pendingOperationIds);

// The ids of the items in one of these statuses, in order.
QStringList downloadIdsWith(const std::vector<DownloadItem>& items,
                            std::set<DownloadStatus> statuses);

// The group card's progress line: the average of the items' fractions (completed 1, running
// its live fraction, paused its stored one, the rest 0) and the counts by kind.
struct DownloadGroupProgress {
    double average = 0;
    int active = 0; // pending or downloading
    int paused = 0;
    int failed = 0;
    bool allCompleted = false;
    QString color; // "green", "orange", "red" or "blue"
    QString percentText; // truncated: 0.996 reads "99%"

    bool operator==(const DownloadGroupProgress&) const = default;
};
DownloadGroupProgress downloadGroupProgress(const DownloadGroup& group,
                                            const DownloadManagerState& state);

// One group card's values by role name: "key", "folderName", "typeIcon", "typeTint",
// "summary", "average", "percentText", "lineColor", "allCompleted", "activeCount",
// "pausedCount", "failedCount", "anyActive" and "control". The group is one of `state`'s own
// grouping, so its items carry the current statuses.
QVariantMap downloadGroupCardRow(const DownloadGroup& group, const DownloadManagerState& state);

// One task row's values: "key", "id", "title", "status", "statusColor", "sourceIcon",
// "sourceLabel", "statusText", "barLabel", "progress", "speedText", "bytesText" and "playable".
QVariantMap downloadTaskRow(const DownloadItem& item, const DownloadManagerState& state);

} // namespace kestro
