/*
 * Keeps an ordered list of maps and turns each new list into row signals that a Qt view can
 * follow. The role names given at construction fix both the role numbers and the map keys, so
 * data() and roleNames() must count them alike. setRows() is the way in: it drops rows whose key
 * is gone, then settles each place from the top and hands surviving rows to updateRow().
 */
#include "presentation/pages/download/download_rows_model.h"

#include <QSet>

namespace kestro {

namespace {

const QString kRowKey = QStringLiteral("key");

QString keyOf(const QVariantMap& row) {
    return row.value(kRowKey).toString();
}

} // namespace

DownloadRowsModel::DownloadRowsModel(QByteArrayList roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {
    // The string keys stand in the order of roles_, so position r here belongs to role
    // Qt::UserRole + 1 + r.
    for (const QByteArray& role : roles_)
        roleKeys_.push_back(QString::fromLatin1(role));
}

int DownloadRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant DownloadRowsModel::data(const QModelIndex& index, int role) const {
    // The first role, Qt::UserRole + 1, gives 0; a built-in role such as Qt::DisplayRole gives a
    // negative number and so an empty value.
    const int at = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || at < 0 || at >= int(roleKeys_.size()))
        return {};
    return rows_[size_t(index.row())].value(roleKeys_[size_t(at)]);
}

QHash<int, QByteArray> DownloadRowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < roles_.size(); ++i)
        names.insert(Qt::UserRole + 1 + int(i), roles_[i]);
    return names;
}

int DownloadRowsModel::indexOfKey(const QString& key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (keyOf(rows_[i]) == key)
            return int(i);
    }
    return -1;
}

QVariantMap DownloadRowsModel::row(int index) const {
    return index >= 0 && index < count() ? rows_[size_t(index)] : QVariantMap{};
}

void DownloadRowsModel::updateRow(int index, QVariantMap row) {
    QVariantMap& old = rows_[size_t(index)];
    QList<int> changed;
    for (size_t r = 0; r < roleKeys_.size(); ++r) {
        // Compared before the old map is overwritten; the signal follows the write, so a view that
        // reads back at once gets the new values.
        if (old.value(roleKeys_[r]) != row.value(roleKeys_[r]))
            changed << Qt::UserRole + 1 + int(r);
    }
    old = std::move(row);
    if (!changed.isEmpty())
        emit dataChanged(this->index(index), this->index(index), changed);
}

void DownloadRowsModel::setRows(std::vector<QVariantMap> rows) {
    const int before = count();
    QSet<QString> wanted;
    wanted.reserve(qsizetype(rows.size()));
    for (const QVariantMap& row : rows)
        wanted.insert(keyOf(row));
    // Walked from the end, so an erase leaves the indexes still to be visited unchanged.
    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(keyOf(rows_[size_t(i)])))
            continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // Each place in turn: the row already there, one moved up from further down, or a new one.
    for (int i = 0; i < int(rows.size()); ++i) {
        // Copied out first, because the incoming map is moved away below.
        const QString key = keyOf(rows[size_t(i)]);
        int at = -1;
        // Places before i are settled, so the search starts at i. From A, B, C to C, A: B is
        // removed, C is found at 1 and moved to 0, then A is already at 1.
        for (int j = i; j < count(); ++j) {
            if (keyOf(rows_[size_t(j)]) == key) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, std::move(rows[size_t(i)]));
            endInsertRows();
            continue;
        }
        if (at > i) {
            beginMoveRows({}, at, at, {}, i);
            QVariantMap moved = std::move(rows_[size_t(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + i, std::move(moved));
            endMoveRows();
        }
        updateRow(i, std::move(rows[size_t(i)]));
    }
    // Compared over the whole call, so one removal plus one insertion emits nothing.
    if (count() != before)
        emit countChanged();
}

} // namespace kestro
