/*
 * Answers a view's row queries for the favourites from three parallel vectors: the items, the
 * texts that depend on play history, and the captions of when each was added. They hold one entry
 * per row in the same order, so a lookup by row number computes nothing. A new list goes through
 * setItems, which turns the difference from the old one into removals, value changes and one
 * insertion at the end. New histories go through setHistories, which rebuilds the texts alone and
 * signals the rows that differ.
 */
#include "presentation/pages/favorites/favorites_rows_model.h"

#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"

namespace kestro {

namespace {

// `next` read as `before` with rows taken out and rows added at its end: the rows of `before`
// taken out, last first, and how many rows of `next` were kept from `before`.
std::size_t keptRowsOf(const std::vector<PlaylistItemModel>& before,
                       const std::vector<PlaylistItemModel>& next, std::vector<int>& removed) {
    // One pass over both lists, with `kept` marking the row of `next` still to be matched. Old A B
    // C D and new A C D E: B is removed as row 1, the other 3 are kept and E is left to append. A
    // moved row counts as removed and added again: A B to B A removes row 0, keeps B and appends
    // A.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (kept < next.size() && next[kept].mediaRefId == before[i].mediaRefId)
            ++kept;
        else
            removed.insert(removed.begin(), int(i));
    }
    return kept;
}

} // namespace

FavoritesRowsModel::FavoritesRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int FavoritesRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QHash<int, QByteArray> FavoritesRowsModel::roleNames() const {
    return {{mediaRefIdRole, "mediaRefId"},     {titleRole, "title"},
            {thumbnailRole, "thumbnail"},       {subtitleRole, "subtitle"},
            {folderNameRole, "folderName"},     {durationTextRole, "durationText"},
            {progressRole, "progress"},         {isLastPlayedRole, "isLastPlayed"},
            {badgeKindRole, "badgeKind"},       {badgeLabelRole, "badgeLabel"},
            {addedTextRole, "addedText"}};
}

QVariant FavoritesRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const PlaylistItemModel& item = items_[std::size_t(index.row())];
    const Texts& texts = texts_[std::size_t(index.row())];
    switch (role) {
    case mediaRefIdRole:
        return item.mediaRefId;
    case titleRole:
        return item.title;
    case thumbnailRole:
        return item.thumbnailUrl.value_or(QString());
    case subtitleRole:
        return texts.subtitle;
    case folderNameRole:
        return texts.folderName;
    case durationTextRole:
        return texts.durationText;
    case progressRole:
        return texts.progress;
    case isLastPlayedRole:
        return texts.isLastPlayed;
    case badgeKindRole:
        return texts.badgeKind;
    case badgeLabelRole:
        return texts.badgeLabel;
    case addedTextRole:
        return added_[std::size_t(index.row())];
    default:
        return {};
    }
}

std::vector<FavoritesRowsModel::Texts>
FavoritesRowsModel::textsOf(const std::vector<PlaylistItemModel>& items,
                            const favorites::HistoryMap& histories) const {
    // Found once for the whole list, as one row's history can take the mark away from another row.
    const std::optional<QString> lastPlayed = favorites::lastPlayedRefId(items, histories);
    std::vector<Texts> all;
    all.reserve(items.size());
    for (const PlaylistItemModel& item : items) {
        const PlayHistoryRow* history = favorites::historyIn(histories, item.mediaRefId);
        const std::optional<double> progress = favorites::progressOf(history);
        const favorites::CardState state = favorites::cardStateOf(history);
        Texts texts;
        texts.subtitle = favorites::parentPathOf(item.mediaRefId).value_or(QString());
        texts.folderName = favorites::parentFolderNameOf(item.mediaRefId).value_or(QString());
        texts.durationText =
            favorites::durationTextFor(favorites::runtimeOf(item, history), progress)
                .value_or(QString());
        texts.progress = progress.value_or(-1);
        texts.isLastPlayed = lastPlayed == item.mediaRefId;
        // Watched is tested first, so it wins over a progress that is there as well.
        if (state.watched) {
            texts.badgeKind = QStringLiteral("watched");
            texts.badgeLabel = trId("history.watched");
        } else if (!progress) {
            texts.badgeKind = QStringLiteral("liked");
            texts.badgeLabel = trId("favorites.liked");
        } else {
            texts.badgeKind = QStringLiteral("progress");
            texts.badgeLabel = Formatters::formatProgress(*progress);
        }
        all.push_back(std::move(texts));
    }
    return all;
}

void FavoritesRowsModel::setItems(std::vector<PlaylistItemModel> items,
                                  const favorites::HistoryMap& histories) {
    std::vector<Texts> texts = textsOf(items, histories);
    std::vector<QString> added;
    added.reserve(items.size());
    const AppLocale tables = LocaleSettings::instance().currentLocale();
    for (const PlaylistItemModel& item : items)
        added.push_back(Formatters::formatRelativeTime(item.addedAt, tables));

    if (!items_.empty()) {
        std::vector<int> removed;
        const std::size_t kept = keptRowsOf(items_, items, removed);
        // The rows come highest first, so an erase does not shift those still to go: with 3 and 1,
        // row 1 is still the same row after row 3 is gone. The three vectors shrink together
        // before endRemoveRows, since a view may read data() as soon as it is told.
        for (const int row : removed) {
            beginRemoveRows({}, row, row);
            items_.erase(items_.begin() + row);
            texts_.erase(texts_.begin() + row);
            added_.erase(added_.begin() + row);
            endRemoveRows();
        }
        // The kept rows take their new values, then the appended ones come.
        for (std::size_t i = 0; i < kept; ++i) {
            // Compared before the overwrite, which would hide the difference. The values are
            // copied, not moved, because the whole of `items` is moved in below when rows are
            // appended.
            const bool same = items_[i] == items[i] && texts_[i] == texts[i] && added_[i] == added[i];
            items_[i] = items[i];
            texts_[i] = texts[i];
            added_[i] = added[i];
            if (!same)
                emit dataChanged(index(int(i)), index(int(i)));
        }
        if (kept < items.size()) {
            // The bounds are inclusive: 3 kept of 5 announces rows 3 to 4. The assignment writes
            // the kept rows again with equal values, so only the tail is new to the view.
            beginInsertRows({}, int(kept), int(items.size()) - 1);
            items_.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            texts_ = std::move(texts);
            added_ = std::move(added);
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    items_ = std::move(items);
    texts_ = std::move(texts);
    added_ = std::move(added);
    endResetModel();
}

void FavoritesRowsModel::setHistories(const favorites::HistoryMap& histories) {
    // Built from the current items, so `next` and `texts_` have the same length and order. When
    // another favourite becomes the last played, the row losing the mark and the row gaining it
    // both differ.
    std::vector<Texts> next = textsOf(items_, histories);
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i] == texts_[i])
            continue;
        texts_[i] = std::move(next[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int FavoritesRowsModel::indexOf(const QString& mediaRefId) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].mediaRefId == mediaRefId)
            return int(i);
    }
    return -1;
}

} // namespace kestro
