#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The episode cards of the title page, one map per card keyed by its "id". A new list with
// the same ids in the same order changes only the rows whose maps differ, so the cards live on
// with their focus; any other list replaces the rows. The views never see a new model object,
// which a ListView or GridView would answer by handing the focus to its first delegate.
class EpisodeCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SourceDetailViewModel")
public:
    enum Role { episodeRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QVariantList cards);

private:
    QVariantList cards_;
};

} // namespace kestro
