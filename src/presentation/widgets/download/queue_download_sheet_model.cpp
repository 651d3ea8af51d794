/*
 * Builds a download list from one reading of the play queue and the download states, tracks which
 * rows are picked and turns the picks into download requests. classBegin fills selection_ first
 * and derives rows_ from its rows, so an index means the same item in both. The changing
 * properties are computed from selection_ on each read and announced by the one signal
 * selectionChanged. download copies the picked items out and hands them to a coroutine that works
 * without the model.
 */
#include "presentation/widgets/download/queue_download_sheet_model.h"

#include <QVariantMap>
#include <algorithm>

#include "core/localization/texts.h"
#include "domain/download/download_manager.h"
#include "domain/download/download_providers.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/source_repository.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

double queueDownloadRowHeight(double textScale) {
    // A scale of 1.2 gives 76.8; 0.8 is raised to 1 and gives 64, and 2 is cut to 1.5 and gives
    // 96.
    return 64 * std::clamp(textScale, 1.0, 1.5);
}

// The items come by value so that the coroutine's frame owns them across its suspensions. The two
// references are not kept alive by it and must outlast the whole run.
QCoro::Task<> downloadQueueItems(std::vector<PlayerMediaItem> items, SourceRepository& sources,
                                 DownloadManager& downloads) {
    for (const PlayerMediaItem& item : items) {
        if (!item.sourceId() || !item.path())
            continue;
        QCoro::Task<std::optional<MediaSource>> reading = sources.get(*item.sourceId());
        const std::optional<MediaSource> source = co_await std::move(reading);
        if (!source)
            continue;
        const std::optional<DownloadRequest> request = downloadRequestFor(item, source->type);
        if (!request)
            continue;
        QCoro::Task<std::optional<DownloadItem>> adding = downloads.addDownload(*request);
        // The result is dropped, so an empty one does not end the loop and the next item still
        // gets its turn.
        co_await std::move(adding);
    }
}

QueueDownloadSheetModel::QueueDownloadSheetModel(QObject* parent) : QObject(parent) {}

// QML calls this before it assigns the object's properties. The CONSTANT properties have no change
// signal, so their values must be in place before a binding first reads them.
void QueueDownloadSheetModel::classBegin() {
    ProviderContainer& container = registryOf(this);
    // Without a download manager the model keeps its defaults: no rows, no subtitle and a current
    // index of -1.
    if (!container.exists(downloadManagerProvider))
        return;
    const PlayQueueState queue = container.read(playQueueProvider).state();
    const DownloadManagerState downloads = container.read(downloadManagerProvider).state();
    selection_ = QueueDownloadSelection(queueDownloadItems(queue.items, downloads.downloads),
                                        queue.currentIndex);
    subtitle_ = queueDownloadSubtitle(queue);
    const std::vector<QueueDownloadItem>& items = selection_.rows();
    for (int i = 0; i < int(items.size()); ++i) {
        const QueueDownloadItem& row = items[size_t(i)];
        // The index counts from 0 and the shown number from 1, so the row numbered 1 is the one
        // toggle(0) addresses. Missing progress becomes 0, so percent alone does not tell whether
        // a download exists.
        rows_ << QVariantMap{
            {QStringLiteral("title"), row.item.title()},
            {QStringLiteral("number"), i + 1},
            {QStringLiteral("isCurrent"), i == queue.currentIndex},
            {QStringLiteral("thumbnailUrl"), row.item.thumbnailUrl().value_or(QString())},
            {QStringLiteral("mediaRef"), queueMediaRef(row.item)},
            {QStringLiteral("status"), row.status ? toWire(*row.status) : QString()},
            {QStringLiteral("percent"), row.progress ? wholePercent(*row.progress) : 0},
            {QStringLiteral("selectable"), row.isSelectable()},
        };
    }
}

QVariantList QueueDownloadSheetModel::selection() const {
    QVariantList selected;
    for (int i = 0; i < int(selection_.rows().size()); ++i)
        selected << selection_.isSelected(i);
    return selected;
}

QString QueueDownloadSheetModel::selectedText() const {
    const int count = pickedCount();
    return count > 0 ? trId("download.selected", {QString::number(count)}) : QString();
}

QString QueueDownloadSheetModel::buttonText() const {
    const int count = pickedCount();
    return count > 0 ? trId("download.downloadCount", {QString::number(count)})
                     : trId("download.selectItems");
}

void QueueDownloadSheetModel::toggle(int index) {
    // The selection must change before the signal goes out, as bindings read the new state while
    // it is being emitted.
    selection_.toggle(index);
    emit selectionChanged();
}

void QueueDownloadSheetModel::selectAll() {
    selection_.selectAll();
    emit selectionChanged();
}

void QueueDownloadSheetModel::selectFromCurrent() {
    selection_.selectFromCurrent();
    emit selectionChanged();
}

void QueueDownloadSheetModel::download() {
    ProviderContainer& container = registryOf(this);
    if (!container.exists(downloadManagerProvider))
        return;
    // The items are copied because the coroutine may still be running when the sheet and its
    // selection_ are gone.
    std::vector<PlayerMediaItem> picked;
    for (int index : selection_.picked())
        picked.push_back(selection_.rows()[size_t(index)].item);
    if (picked.empty())
        return;
    // The registry outlives the sheet; the task holds nothing of it.
    spawn(downloadQueueItems(std::move(picked), container.read(sourceRepositoryProvider),
                             container.read(downloadManagerProvider)),
          QStringLiteral("QueueDownloadSheet"));
}

} // namespace kestro
