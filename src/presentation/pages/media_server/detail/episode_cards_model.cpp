/*
 * Hands a list of variant maps to a view through a single role and signals each new list as
 * narrowly as it can: a model reset when the ids differ, otherwise one dataChanged per changed
 * row.
 */
#include "presentation/pages/media_server/detail/episode_cards_model.h"

namespace kestro {

namespace {

bool sameIds(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size())
        return false;
    const QString key = QStringLiteral("id");
    // Two maps without an id compare as equal here, since both give an invalid variant.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].toMap().value(key) != b[i].toMap().value(key))
            return false;
    return true;
}

} // namespace

int EpisodeCardsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cards_.size());
}

QVariant EpisodeCardsModel::data(const QModelIndex& index, int role) const {
    if (role != episodeRole || !index.isValid() || index.row() >= cards_.size())
        return {};
    return cards_[index.row()];
}

QHash<int, QByteArray> EpisodeCardsModel::roleNames() const {
    return {{episodeRole, "episode"}};
}

void EpisodeCardsModel::setCards(QVariantList cards) {
    if (!sameIds(cards, cards_)) {
        beginResetModel();
        cards_ = std::move(cards);
        endResetModel();
        return;
    }
    // The ids matched, so both lists have the same length and cards_[i] is in range.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards[i] == cards_[i])
            continue;
        cards_[i] = cards[i];
        emit dataChanged(index(int(i)), index(int(i)), {episodeRole});
    }
}

} // namespace kestro
