/*
 * Shows the recent watch history as rows and runs the actions on them. start() subscribes to the
 * history holder, and from then on onState copies its list into the rows, announces the change and
 * queues a hand-over of thumbnails. Deleting does not touch the rows directly: the holder is
 * asked, and the rows follow when it signals a change. The long actions run as coroutines started
 * through spawn; those that go on working with the page after a wait check through a QPointer that
 * it is still there.
 */
#include "presentation/pages/history/history_page_model.h"

#include <QQuickWindow>
#include <algorithm>
#include <QVariantMap>

#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "domain/history/history_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/playback/history_playback_helper.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/library_item_actions.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/confirm_route.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kHistoryPageTag = QStringLiteral("[HistoryPage]");

// Tells only whether the ids match in order; changed details of an entry still count as the same
// list. The four-iterator form also answers false for lists of unequal length.
bool sameEntries(const std::vector<HistoryItem>& a, const std::vector<HistoryItem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const HistoryItem& x, const HistoryItem& y) {
                          return x.mediaRefId == y.mediaRefId;
                      });
}

} // namespace

// ---- rows

HistoryRowsModel::HistoryRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int HistoryRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QHash<int, QByteArray> HistoryRowsModel::roleNames() const {
    return {{mediaRefIdRole, "mediaRefId"}, {titleRole, "title"},
            {subtitleRole, "subtitle"},     {thumbnailRole, "thumbnail"},
            {progressRole, "progress"},     {remainingTextRole, "remainingText"},
            {badgeKindRole, "badgeKind"},   {badgeLabelRole, "badgeLabel"},
            {timeTextRole, "timeText"}};
}

QVariant HistoryRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const HistoryItem& entry = entries_[std::size_t(index.row())];
    const Texts& texts = texts_[std::size_t(index.row())];
    switch (role) {
    case mediaRefIdRole:
        return entry.mediaRefId;
    case titleRole:
        return entry.title;
    case subtitleRole:
        return entry.subtitle.value_or(QString());
    case thumbnailRole:
        return entry.thumbnail.value_or(QString());
    case progressRole:
        return entry.progress();
    case remainingTextRole:
        return texts.remaining;
    case badgeKindRole:
        return texts.badgeKind;
    case badgeLabelRole:
        return texts.badgeLabel;
    case timeTextRole:
        return texts.time;
    default:
        return {};
    }
}

HistoryRowsModel::Texts HistoryRowsModel::textsOf(const HistoryItem& entry) {
    const AppLocale tables = LocaleSettings::instance().currentLocale();
    Texts texts;
    if (entry.duration.count() != 0)
        texts.remaining = entry.formattedRemainingLocalized(tables);
    // The stored flag decides, not the fraction: a finished entry below 90 % is watched.
    if (entry.finished) {
        texts.badgeKind = QStringLiteral("watched");
        texts.badgeLabel = trId("history.watched");
    } else {
        texts.badgeKind = QStringLiteral("progress");
        texts.badgeLabel = Formatters::formatProgress(entry.progress());
    }
    // This text is relative to now, so it is as fresh as the last setEntries call.
    texts.time = Formatters::formatRelativeTime(entry.lastPlayed, tables);
    return texts;
}

void HistoryRowsModel::setEntries(std::vector<HistoryItem> entries) {
    std::vector<Texts> texts;
    texts.reserve(entries.size());
    for (const HistoryItem& entry : entries)
        texts.push_back(textsOf(entry));
    // An added, removed or moved entry resets the whole model. Past this block both lists have the
    // same ids at the same rows, so they can be compared row by row.
    if (!sameEntries(entries_, entries)) {
        beginResetModel();
        entries_ = std::move(entries);
        texts_ = std::move(texts);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Both are compared, as time passing alone can change a text while the entry stays equal.
        if (entries_[i] == entries[i] && texts_[i] == texts[i])
            continue;
        entries_[i] = std::move(entries[i]);
        texts_[i] = std::move(texts[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

// ---- page

HistoryPageModel::HistoryPageModel(QObject* parent) : QObject(parent) {}

ProviderContainer& HistoryPageModel::container() const {
    return registryOf(this);
}

void HistoryPageModel::setView(QQuickItem* view) {
    if (view == view_)
        return;
    view_ = view;
    emit viewChanged();
}

QString HistoryPageModel::contentState() const {
    // The tests run in order of precedence: loading hides an error, and an error hides rows that
    // may still be there. Before start() the holder is not read at all.
    if (!started_)
        return QStringLiteral("loading");
    const HistoryState& state = container().read(historyProvider).state();
    if (state.isLoading)
        return QStringLiteral("loading");
    if (state.error)
        return QStringLiteral("error");
    if (state.recentHistory.empty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString HistoryPageModel::errorText() const {
    if (!started_)
        return {};
    return container().read(historyProvider).state().error.value_or(QString());
}

void HistoryPageModel::start() {
    // A second call would connect onState twice.
    if (started_)
        return;
    started_ = true;
    connect(&container().read(historyProvider), &NotifierBase::changed, this,
            &HistoryPageModel::onState);
    // The signal reports later changes only, so the state already there is taken over by hand.
    onState();
}

void HistoryPageModel::onState() {
    const HistoryState& state = container().read(historyProvider).state();
    // Done before `changed`, because hasEntries answers from the rows.
    rows_.setEntries(state.recentHistory);
    emit changed();
    // The flag is set only after the awaited frame, so several states in quick succession can each
    // spawn a task; the first to get through sets it and the others stop at their own check.
    if (contentState() == QStringLiteral("list") && !thumbnailsQueued_)
        spawn(enqueueThumbnailsAfterFrame(), kHistoryPageTag + QStringLiteral(" thumbnails"));
}

QCoro::Task<> HistoryPageModel::enqueueThumbnailsAfterFrame() {
    // Made before the wait, as the page can be destroyed during it; no member may be read
    // afterwards until `self` has been checked.
    QPointer<HistoryPageModel> self(this);
    QCoro::Task<bool> drawn = afterNextFrame(view_ ? view_->window() : nullptr);
    co_await std::move(drawn);
    if (!self || thumbnailsQueued_ || rows_.rowCount() == 0)
        co_return;
    // Set before the service is looked for, so without a service the hand-over is not tried again
    // until refresh() clears the flag.
    thumbnailsQueued_ = true;
    ProviderContainer& c = container();
    if (!c.exists(smbThumbnailServiceProvider))
        co_return;
    QStringList ids;
    for (const HistoryItem& entry : rows_.entries())
        ids << entry.mediaRefId;
    c.read(smbThumbnailServiceProvider).enqueueMediaRefItems(ids);
}

void HistoryPageModel::refresh() {
    // Cleared first, so that the list the refresh brings is queued again.
    thumbnailsQueued_ = false;
    spawn(refreshHistory(), kHistoryPageTag + QStringLiteral(" refresh"));
}

QCoro::Task<> HistoryPageModel::refreshHistory() {
    QPointer<HistoryPageModel> self(this);
    // The flag goes up before the holder is asked and down after it is done, each time with its
    // signal, so the indicator covers the whole wait.
    refreshing_ = true;
    emit refreshingChanged();
    QCoro::Task<> refreshing = container().read(historyProvider).refresh();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    refreshing_ = false;
    emit refreshingChanged();
}

void HistoryPageModel::resume(int index) {
    // The number comes from outside and may no longer fit the current rows, so it is checked
    // before it indexes the entries.
    if (index < 0 || index >= rows_.rowCount())
        return;
    spawn(HistoryPlaybackHelper::resumePlayback(this, container(),
                                                rows_.entries()[std::size_t(index)],
                                                HistoryPlaybackHelper::ServerRoad::season),
          kHistoryPageTag + QStringLiteral(" resume"));
}

void HistoryPageModel::remove(int index) {
    if (index < 0 || index >= rows_.rowCount())
        return;
    spawn(container().read(historyProvider).clearHistoryItem(rows_.entries()[std::size_t(index)].mediaRefId),
          kHistoryPageTag + QStringLiteral(" delete"));
}

void HistoryPageModel::openMenu(int index) {
    if (index < 0 || index >= rows_.rowCount())
        return;
    spawn(showMenu(rows_.entries()[std::size_t(index)]), kHistoryPageTag + QStringLiteral(" menu"));
}

// Takes the entry by value: the rows can be replaced while the sheet is open, and the copy still
// names the entry the menu was opened for, which a row number might not.
QCoro::Task<> HistoryPageModel::showMenu(HistoryItem entry) {
    QPointer<HistoryPageModel> self(this);
    QCoro::Task<std::optional<LibraryItemAction>> showing =
        showLibraryItemActions(container().read(routerProvider), entry.title, true);
    const std::optional<LibraryItemAction> chosen = co_await std::move(showing);
    // An empty optional is unequal to `remove`, so having no choice ends here as well.
    if (!self || chosen != LibraryItemAction::remove)
        co_return;
    QCoro::Task<> deleting = container().read(historyProvider).clearHistoryItem(entry.mediaRefId);
    co_await std::move(deleting);
}

void HistoryPageModel::askClearAll() {
    spawn(confirmClearAll(), kHistoryPageTag + QStringLiteral(" clear all"));
}

QCoro::Task<> HistoryPageModel::confirmClearAll() {
    QPointer<HistoryPageModel> self(this);
    QCoro::Task<bool> asking = confirmInModal(
        container().read(routerProvider),
        RouteComponent::ofType(QStringLiteral("ClearHistoryDialog"), QVariantMap{}));
    const bool confirmed = co_await std::move(asking);
    // The page may be gone by the time the dialog answers; then nothing is cleared, even on a yes.
    if (!self || !confirmed)
        co_return;
    // Not awaited: the list follows the history holder's reload.
    spawn(container().read(historyProvider).clearAllHistory(),
          kHistoryPageTag + QStringLiteral(" clear all"));
}

} // namespace kestro
