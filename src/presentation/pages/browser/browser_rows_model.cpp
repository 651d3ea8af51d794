/*
 * Keeps one folder listing as a flat Qt list model, so that a QML view can read its rows by role
 * name. A new listing goes in through setItems, which replaces the rows, their ready-made texts
 * and the path lookup together inside one model reset. Selection and last-played changes arrive
 * separately and emit dataChanged for their single role. Both are held as paths rather than row
 * numbers, so they carry over from one listing to the next.
 */
#include "presentation/pages/browser/browser_rows_model.h"

#include "presentation/pages/browser/browser_rules.h"

namespace kestro {

namespace {

// "MediaType.video" without its prefix.
QString kindName(MediaType type) {
    return toString(type).section(QLatin1Char('.'), 1);
}

} // namespace

BrowserRowsModel::BrowserRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int BrowserRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant BrowserRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(items_.size()))
        return {};
    const SourceItem& item = items_[std::size_t(index.row())];
    // texts_ runs parallel to items_, so the bounds check against items_ covers both.
    const Texts& texts = texts_[std::size_t(index.row())];
    switch (role) {
    case titleRole:
        return item.title;
    case pathRole:
        return item.path;
    case kindRole:
        return kindName(item.type);
    case mediaRefIdRole:
        return sourceId_ + QLatin1Char(':') + item.path;
    case ageTextRole:
        return texts.age;
    case sizeTextRole:
        return texts.size;
    case durationTextRole:
        return texts.duration;
    case isSelectedRole:
        return selected_.contains(item.path);
    case isLastPlayedRole:
        return lastPlayed_ && *lastPlayed_ == item.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowserRowsModel::roleNames() const {
    return {{titleRole, "title"},
            {pathRole, "path"},
            {kindRole, "kind"},
            {mediaRefIdRole, "mediaRefId"},
            {ageTextRole, "ageText"},
            {sizeTextRole, "sizeText"},
            {durationTextRole, "durationText"},
            {isSelectedRole, "isSelected"},
            {isLastPlayedRole, "isLastPlayed"}};
}

void BrowserRowsModel::setItems(QString sourceId, std::vector<SourceItem> items, Timestamp now) {
    beginResetModel();
    sourceId_ = std::move(sourceId);
    items_ = std::move(items);
    texts_.clear();
    texts_.reserve(items_.size());
    indexByPath_.clear();
    indexByPath_.reserve(qsizetype(items_.size()));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const SourceItem& item = items_[i];
        Texts texts;
        if (item.modifiedAt)
            texts.age = browser::formatAge(*item.modifiedAt, now);
        texts.size = item.formattedSize().value_or(QString());
        if (item.durationSeconds)
            texts.duration = browser::formatDuration(*item.durationSeconds);
        // Pushed for every item, even when all three texts are empty, since entry i of texts_ must
        // describe entry i of items_.
        texts_.push_back(std::move(texts));
        // If a path occurs twice, the later row replaces the earlier one in the lookup.
        indexByPath_.insert(item.path, int(i));
    }
    endResetModel();
}

void BrowserRowsModel::setSelection(const QStringList& selectedPaths) {
    // Compared as sets, so a list that differs only in order or duplicates emits nothing.
    QSet<QString> next(selectedPaths.cbegin(), selectedPaths.cend());
    if (next == selected_)
        return;
    selected_ = std::move(next);
    if (!items_.empty())
        emit dataChanged(index(0), index(int(items_.size()) - 1), {isSelectedRole});
}

void BrowserRowsModel::setLastPlayed(const std::optional<QString>& path) {
    if (path == lastPlayed_)
        return;
    const std::optional<QString> before = lastPlayed_;
    // Stored before the signals go out, because a view may call data() from within dataChanged and
    // must get the new mark.
    lastPlayed_ = path;
    // The old row loses the mark and the new one gains it; an empty value or a path outside the
    // listing is skipped.
    for (const std::optional<QString>& changed : {before, path}) {
        const int row = changed ? indexOf(*changed) : -1;
        if (row >= 0)
            emit dataChanged(index(row), index(row), {isLastPlayedRole});
    }
}

QStringList BrowserRowsModel::paths() const {
    QStringList paths;
    paths.reserve(qsizetype(items_.size()));
    for (const SourceItem& item : items_)
        paths << item.path;
    return paths;
}

int BrowserRowsModel::indexOf(const QString& path) const {
    return indexByPath_.value(path, -1);
}

} // namespace kestro
