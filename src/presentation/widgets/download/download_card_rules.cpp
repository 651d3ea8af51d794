/*
 * Turns download items and groups into the texts, colour names and flat maps that cards and task
 * rows display. A group is first reduced to counts, an average and a colour; the card row then
 * adds an icon, a summary and the batch control that fits its items. Live progress and speed are
 * looked up by item id in the manager's state, while the rest comes from the item or group. The
 * functions keep no state, so the same input gives the same row.
 */
#include "presentation/widgets/download/download_card_rules.h"

#include <cmath>

namespace kestro {

namespace {

// An item with no entry yet counts as 0, so a download that has just started does not need one.
double liveFraction(const DownloadManagerState& state, const QString& id) {
    const auto found = state.progressMap.find(id);
    return found == state.progressMap.end() ? 0.0 : found->second;
}

bool isActive(DownloadStatus status) {
    return status == DownloadStatus::pending || status == DownloadStatus::downloading;
}

QString percentWithDecimals(double fraction, int decimals) {
    return QString::number(fraction * 100, 'f', decimals) + QLatin1Char('%');
}

} // namespace

// Steps are of 1024: 512 gives "512 B/s", 1536 gives "1.5 KB/s" and 1572864 gives "1.5 MB/s". A
// value exactly on a limit takes the larger unit.
QString formatDownloadSpeed(double bytesPerSecond) {
    constexpr double kKb = 1024;
    constexpr double kMb = kKb * 1024;
    if (bytesPerSecond < kKb)
        return QString::number(bytesPerSecond, 'f', 0) + QStringLiteral(" B/s");
    if (bytesPerSecond < kMb)
        return QString::number(bytesPerSecond / kKb, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(bytesPerSecond / kMb, 'f', 1) + QStringLiteral(" MB/s");
}

QString downloadStatusColor(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::pending:
        return QStringLiteral("barGrey");
    case DownloadStatus::downloading:
        return QStringLiteral("barBlue");
    case DownloadStatus::paused:
        return QStringLiteral("barOrange");
    case DownloadStatus::completed:
        return QStringLiteral("barGreen");
    case DownloadStatus::failed:
        return QStringLiteral("barRed");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString downloadBarLabel(const DownloadItem& item) {
    switch (item.status) {
    case DownloadStatus::pending:
        return QStringLiteral("Waiting...");
    // Only a running download shows a number, with one decimal: 0.4567 gives "45.7%".
    case DownloadStatus::downloading:
        return percentWithDecimals(item.progress, 1);
    case DownloadStatus::paused:
        return QStringLiteral("Paused");
    case DownloadStatus::completed:
        return QStringLiteral("Completed");
    case DownloadStatus::failed:
        return QStringLiteral("Failed");
    }
    return {};
}

QString toWire(DownloadBatchControl control) {
    switch (control) {
    case DownloadBatchControl::none:
        // An empty string stands for no control at all, as opposed to "busy".
        return {};
    case DownloadBatchControl::busy:
        return QStringLiteral("busy");
    case DownloadBatchControl::pauseAll:
        return QStringLiteral("pause");
    case DownloadBatchControl::resumeAll:
        return QStringLiteral("resume");
    }
    return {};
}

// Chooses the one batch action for a group. Active items win over paused ones, so a mix of both
// offers pausing first, and resuming comes up once nothing is active.
DownloadBatchControl downloadBatchControl(const std::vector<DownloadItem>& items,
                                          const std::set<QString>& pendingOperationIds) {
    bool active = false;
    bool paused = false;
    bool busy = false;
    for (const DownloadItem& item : items) {
        active = active || isActive(item.status);
        paused = paused || item.status == DownloadStatus::paused;
        // Any item of the group with an operation still pending makes it busy, whatever its
        // status.
        busy = busy || pendingOperationIds.contains(item.id);
    }
    // Tested before busy: with only completed or failed items there is nothing to pause or resume,
    // even while an operation is pending.
    if (!active && !paused)
        return DownloadBatchControl::none;
    if (busy)
        return DownloadBatchControl::busy;
    return active ? DownloadBatchControl::pauseAll : DownloadBatchControl::resumeAll;
}

// The ids keep the order of the items; no match gives an empty list.
QStringList downloadIdsWith(const std::vector<DownloadItem>& items,
                            std::set<DownloadStatus> statuses) {
    QStringList ids;
    for (const DownloadItem& item : items) {
        if (statuses.contains(item.status))
            ids << item.id;
    }
    return ids;
}

// Averages over every item, finished or not. With one completed, one downloading at 0.5, one
// pending and one failed, the sum is 1.5 and the average 0.375, shown as "37%"; two count as
// active, and the colour is blue despite the failure.
DownloadGroupProgress downloadGroupProgress(const DownloadGroup& group,
                                            const DownloadManagerState& state) {
    DownloadGroupProgress progress;
    double sum = 0;
    int completed = 0;
    for (const DownloadItem& item : group.items) {
        switch (item.status) {
        case DownloadStatus::completed:
            ++completed;
            sum += 1.0;
            break;
        case DownloadStatus::downloading:
            ++progress.active;
            // Running items use the live map, whereas paused ones below use the progress stored in
            // the item.
            sum += liveFraction(state, item.id);
            break;
        case DownloadStatus::pending:
            // Adds nothing to the sum but still counts in the divisor, as a failed item does.
            ++progress.active;
            break;
        case DownloadStatus::paused:
            ++progress.paused;
            sum += item.progress;
            break;
        case DownloadStatus::failed:
            ++progress.failed;
            break;
        }
    }
    const int count = int(group.items.size());
    // The check avoids dividing by zero; an empty group has average 0 and is not completed.
    progress.average = count == 0 ? 0.0 : sum / count;
    progress.allCompleted = count > 0 && completed == count;
    // The order decides mixed groups: orange and red need every transfer to have stopped, and
    // paused wins over failed. Anything still active stays blue.
    if (progress.allCompleted)
        progress.color = QStringLiteral("green");
    else if (progress.paused > 0 && progress.active == 0)
        progress.color = QStringLiteral("orange");
    else if (progress.failed > 0 && progress.active == 0)
        progress.color = QStringLiteral("red");
    else
        progress.color = QStringLiteral("blue");
    // Truncated so that an average of 0.996 reads "99%" and not "100%".
    progress.percentText = QString::number(qint64(std::trunc(progress.average * 100))) + u'%';
    return progress;
}

QVariantMap downloadGroupCardRow(const DownloadGroup& group, const DownloadManagerState& state) {
    const DownloadGroupProgress progress = downloadGroupProgress(group, state);
    QString icon;
    QString tint;
    QString summary;
    // Only series and folders put a count before the size; the single-file kinds show the size
    // alone.
    switch (group.type) {
    case DownloadGroupType::embySeries:
        icon = QStringLiteral("tv");
        tint = QStringLiteral("violet");
        summary = group.progressText() + QStringLiteral(" episodes · ") + group.formattedTotalSize();
        break;
    case DownloadGroupType::embyMovie:
        icon = QStringLiteral("movie");
        tint = QStringLiteral("blue");
        summary = group.formattedTotalSize();
        break;
    case DownloadGroupType::smbFolder:
        icon = QStringLiteral("folder");
        tint = QStringLiteral("amber");
        summary = QString::number(group.items.size()) + QStringLiteral(" videos · ") +
                  group.formattedTotalSize();
        break;
    case DownloadGroupType::smbFile:
        icon = QStringLiteral("video_file");
        tint = QStringLiteral("green");
        summary = group.formattedTotalSize();
        break;
    }
    return {
        {QStringLiteral("key"), group.relativePath},
        {QStringLiteral("folderName"), group.folderName},
        {QStringLiteral("typeIcon"), icon},
        {QStringLiteral("typeTint"), tint},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("average"), progress.average},
        {QStringLiteral("percentText"), progress.percentText},
        {QStringLiteral("lineColor"), progress.color},
        {QStringLiteral("allCompleted"), progress.allCompleted},
        {QStringLiteral("activeCount"), progress.active},
        {QStringLiteral("pausedCount"), progress.paused},
        {QStringLiteral("failedCount"), progress.failed},
        {QStringLiteral("anyActive"), progress.active > 0},
        {QStringLiteral("control"), toWire(downloadBatchControl(group.items, state.pendingOperationIds))},
    };
}

QVariantMap downloadTaskRow(const DownloadItem& item, const DownloadManagerState& state) {
    // Lower-cased so that the source type matches in any letter case; an unknown type keeps the
    // cloud icon.
    const QString type = item.sourceType.toLower();
    QString sourceIcon = QStringLiteral("cloud_download");
    if (type == u"emby")
        sourceIcon = QStringLiteral("tv");
    else if (type == u"smb")
        sourceIcon = QStringLiteral("folder_shared");
    else if (type == u"iptv")
        sourceIcon = QStringLiteral("live_tv");

    // Stays empty for pending and downloading items, whose state the bar label already tells. A
    // failed item shows its own error unless that is missing or empty.
    QString statusText;
    if (item.status == DownloadStatus::paused)
        statusText = percentWithDecimals(item.progress, 0);
    else if (item.status == DownloadStatus::completed)
        statusText = item.fileSize ? DownloadGroup::formatBytes(*item.fileSize)
                                   : QStringLiteral("Completed");
    else if (item.status == DownloadStatus::failed)
        statusText = item.error && !item.error->isEmpty() ? *item.error : QStringLiteral("Failed");

    QString speedText;
    // A speed is shown only while downloading and above zero, so an entry left in the map for a
    // paused item has no effect.
    if (item.status == DownloadStatus::downloading) {
        const auto speed = state.speedMap.find(item.id);
        if (speed != state.speedMap.end() && speed->second > 0)
            speedText = formatDownloadSpeed(speed->second);
    }
    // Without a known total the whole text stays empty, even if some bytes have arrived.
    QString bytesText;
    if (item.fileSize)
        bytesText = DownloadGroup::formatBytes(item.downloadedSize) + QStringLiteral(" / ") +
                    DownloadGroup::formatBytes(*item.fileSize);
    // The "file:" prefix sets these keys apart from the bare id, which is passed separately for
    // actions.
    return {
        {QStringLiteral("key"), QStringLiteral("file:") + item.id},
        {QStringLiteral("id"), item.id},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("status"), toWire(item.status)},
        {QStringLiteral("statusColor"), downloadStatusColor(item.status)},
        {QStringLiteral("sourceIcon"), sourceIcon},
        {QStringLiteral("sourceLabel"), item.sourceType.toUpper()},
        {QStringLiteral("statusText"), statusText},
        {QStringLiteral("barLabel"), downloadBarLabel(item)},
        {QStringLiteral("progress"), item.progress},
        {QStringLiteral("speedText"), speedText},
        {QStringLiteral("bytesText"), bytesText},
        {QStringLiteral("playable"), item.status == DownloadStatus::completed},
    };
}

} // namespace kestro
