#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace kestro {

// The rows of a downloads list, each a map of role values with a unique "key". A new list is
// applied as removals, moves and insertions by key, never as a reset, so a card keeps its
// delegate and its focus; a row that stays tells only the roles whose values changed.
class DownloadRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the downloads pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // `roles` are the map keys the views read, "key" among them.
    explicit DownloadRowsModel(QByteArrayList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }

    void setRows(std::vector<QVariantMap> rows);
    const std::vector<QVariantMap>& rows() const { return rows_; }
    // The row of that key, or -1.
    Q_INVOKABLE int indexOfKey(const QString& key) const;
    // The row's map, empty outside the list.
    Q_INVOKABLE QVariantMap row(int index) const;

signals:
    void countChanged();

private:
    void updateRow(int index, QVariantMap row);

    QByteArrayList roles_;
    std::vector<QString> roleKeys_;
    std::vector<QVariantMap> rows_;
};

} // namespace kestro
