/*
 * Keeps which episodes of a list are chosen and derives the sheet's texts and tile looks from
 * that. The selection stores indices into a list that stays the same after construction, so an
 * index keeps its meaning while the sheet is open. QML toggles through the model, which changes
 * the selection and then emits one signal that refreshes the bound properties. Confirming hands
 * over copies of the chosen episodes, while the opening coroutine waits for the route to close.
 */
#include "presentation/widgets/download/episode_select_sheet.h"

#include <algorithm>
#include <cmath>

#include "data/models/download_group.h"
#include "router/app_route.h"
#include "router/app_router.h"

namespace kestro {

// toggle(), toggleAll() and chosen() share this test, so a status admitted here can be chosen and
// requested through each of them. Pending, downloading and completed episodes are refused.
bool EpisodeSelectItem::selectable() const {
    return !downloadStatus || *downloadStatus == DownloadStatus::paused ||
           *downloadStatus == DownloadStatus::failed;
}

// The download status and progress are left out, as they describe an existing download and not the
// one requested.
DownloadRequest EpisodeSelectItem::toRequest() const {
    DownloadRequest request;
    request.sourceId = sourceId;
    request.sourceType = sourceType;
    request.sourcePath = sourcePath;
    request.title = title;
    request.fileSize = fileSize;
    request.mediaRefId = mediaRefId;
    request.seriesId = seriesId;
    request.seasonId = seasonId;
    request.episodeNumber = episodeNumber;
    request.seriesName = seriesName;
    request.seasonNumber = seasonNumber;
    request.totalSeasons = totalSeasons;
    request.embyItemId = embyItemId;
    request.imageUrl = imageUrl;
    return request;
}

int episodeGridColumns(double screenWidth) {
    // Rounded down before the clamp: 500 wide gives 8.2 and so 8 columns, 300 gives 4 and is
    // raised to 5, 1920 gives 33 and is cut to 10.
    const int columns = int(std::floor((screenWidth - 40) / 56));
    return std::clamp(columns, 5, 10);
}

bool EpisodeSelection::anySelectable() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const EpisodeSelectItem& item) { return item.selectable(); });
}

bool EpisodeSelection::isSelected(int index) const {
    return std::find(selected_.begin(), selected_.end(), index) != selected_.end();
}

bool EpisodeSelection::allSelected() const {
    // Without this check, a list in which nothing can be chosen would pass the loop below and
    // count as fully selected.
    if (!anySelectable())
        return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selectable() && !isSelected(int(i)))
            return false;
    }
    return true;
}

void EpisodeSelection::toggle(int index) {
    // Indices out of range and locked episodes are ignored, so the selection holds valid,
    // selectable indices without duplicates. chosen() indexes the list without a range check and
    // relies on this.
    if (index < 0 || index >= int(items_.size()) || !items_[size_t(index)].selectable())
        return;
    const auto found = std::find(selected_.begin(), selected_.end(), index);
    if (found != selected_.end())
        selected_.erase(found);
    else
        selected_.push_back(index);
}

void EpisodeSelection::toggleAll() {
    if (!anySelectable())
        return;
    // Read before the clear: an emptied selection is never "all selected", so a full one would
    // just be filled again.
    const bool all = allSelected();
    // Clearing also drops the order of the taps: with episode 2 of 0 to 2 chosen first, selecting
    // all gives 0, 1, 2 and not 2, 0, 1.
    selected_.clear();
    if (all)
        return;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selectable())
            selected_.push_back(int(i));
    }
}

std::vector<EpisodeSelectItem> EpisodeSelection::chosen() const {
    std::vector<EpisodeSelectItem> chosen;
    for (int index : selected_) {
        if (items_[size_t(index)].selectable())
            chosen.push_back(items_[size_t(index)]);
    }
    return chosen;
}

qint64 EpisodeSelection::totalSize() const {
    qint64 total = 0;
    for (const EpisodeSelectItem& item : chosen())
        total += item.fileSize.value_or(0);
    return total;
}

EpisodeSelectSheetModel::EpisodeSelectSheetModel(std::vector<EpisodeSelectItem> items,
                                                 Confirm confirm, QString seasonLabel,
                                                 QString seriesTitle, QObject* parent)
    : QObject(parent),
      selection_(std::move(items)),
      confirm_(std::move(confirm)),
      subtitle_(seriesTitle + QStringLiteral(" · ") + seasonLabel) {}

QVariantList EpisodeSelectSheetModel::tiles() const {
    QVariantList tiles;
    for (const EpisodeSelectItem& item : selection_.items())
        tiles << QVariantMap{{QStringLiteral("number"), item.episodeNumber},
                             {QStringLiteral("progress"), item.downloadProgress.value_or(-1.0)}};
    return tiles;
}

QStringList EpisodeSelectSheetModel::looks() const {
    QStringList looks;
    const auto& items = selection_.items();
    for (size_t i = 0; i < items.size(); ++i) {
        const EpisodeSelectItem& item = items[i];
        // An empty optional equals no status, so an episode without a download falls through to
        // the last two looks, as paused and failed ones do.
        if (item.downloadStatus == DownloadStatus::completed)
            looks << QStringLiteral("completed");
        else if (item.downloadStatus == DownloadStatus::pending ||
                 item.downloadStatus == DownloadStatus::downloading)
            looks << QStringLiteral("active");
        else if (selection_.isSelected(int(i)))
            looks << QStringLiteral("selected");
        else
            looks << QStringLiteral("plain");
    }
    return looks;
}

QString EpisodeSelectSheetModel::selectAllLabel() const {
    return allSelected() ? QStringLiteral("Deselect All") : QStringLiteral("Select All");
}

QString EpisodeSelectSheetModel::badgeText() const {
    return QString::number(selection_.selected().size()) + QStringLiteral(" selected");
}

QString EpisodeSelectSheetModel::totalText() const {
    const qint64 total = selection_.totalSize();
    // The dash covers an empty selection as well as one whose sizes are all unknown.
    return total < 1 ? QStringLiteral("—") : DownloadGroup::formatBytes(total);
}

QString EpisodeSelectSheetModel::buttonText() const {
    if (selection_.selected().empty())
        return QStringLiteral("Select Episodes to Download");
    return QStringLiteral("Download ") + QString::number(selection_.selected().size()) +
           QStringLiteral(" Episodes");
}

void EpisodeSelectSheetModel::toggle(int index) {
    selection_.toggle(index);
    // Emitted even when the selection ignored the index; the bindings then read the same values
    // again.
    emit selectionChanged();
}

void EpisodeSelectSheetModel::toggleAll() {
    selection_.toggleAll();
    emit selectionChanged();
}

void EpisodeSelectSheetModel::confirm() {
    std::vector<EpisodeSelectItem> chosen = selection_.chosen();
    if (confirmed_ || chosen.empty())
        return;
    // Set before the callback runs, so a call to confirm() from within it does nothing. An empty
    // choice returns above without setting it, and a later confirm still works.
    confirmed_ = true;
    // Calling an empty std::function throws, so a missing callback is skipped.
    if (confirm_)
        confirm_(std::move(chosen));
}

QCoro::Task<> showEpisodeSelectSheet(AppRouter& router, std::vector<EpisodeSelectItem> items,
                                     EpisodeSelectSheetModel::Confirm confirm, QString seasonLabel,
                                     QString seriesTitle) {
    auto* model = new EpisodeSelectSheetModel(std::move(items), std::move(confirm),
                                              std::move(seasonLabel), std::move(seriesTitle));
    AppRoute* sheet = router.openModal(RouteComponent::ofType(
        QStringLiteral("EpisodeSelectSheet"),
        {{QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject*>(model))}}));
    if (!sheet) {
        // Without a route the model has no parent to delete it, so it is freed here.
        delete model;
        co_return;
    }
    // The model lives as long as the route.
    model->setParent(sheet);
    const SharedFuture<QVariant> closed = sheet->completion();
    co_await closed;
}

} // namespace kestro
