/*
 * Turns the play queue's state into list rows and keeps a QML list model in step with it.
 * classBegin finds the queue and fills the rows; after that each change signal of the queue
 * rebuilds the row data, and setRows reduces the difference to one removal, one insertion and
 * single-row updates. The keys made by playQueueRowsOf are what lets setRows recognise a row
 * across two states.
 */
#include "presentation/pages/player/widgets/play_queue_sheet_model.h"

#include <QHash>
#include <algorithm>

#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

std::vector<PlayQueueRowData> playQueueRowsOf(const PlayQueueState& state) {
    std::vector<PlayQueueRowData> rows;
    rows.reserve(state.items.size());
    // A queue may hold one file twice: each copy is keyed by how many came before it.
    QHash<QString, int> seen;
    for (int i = 0; i < state.length(); ++i) {
        const PlayerMediaItem& item = state.items[size_t(i)];
        QString ref = queueMediaRef(item);
        const int copy = seen[ref]++;
        // Two copies of reference r get the keys r#0 and r#1. The braces evaluate from left to
        // right, so the key is built before ref is moved into the last field.
        rows.push_back({ref + u'#' + QString::number(copy), item.title(), i + 1,
                        i == state.currentIndex, item.thumbnailUrl().value_or(QString()),
                        std::move(ref)});
    }
    return rows;
}

// The list is flat: a valid parent is a row, and rows have no children.
int PlayQueueRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PlayQueueRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const PlayQueueRowData& row = rows_[size_t(index.row())];
    switch (role) {
    case titleRole:
        return row.title;
    case numberRole:
        return row.number;
    case isCurrentRole:
        return row.isCurrent;
    case thumbnailUrlRole:
        return row.thumbnailUrl;
    case mediaRefRole:
        return row.mediaRef;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayQueueRowsModel::roleNames() const {
    return {{titleRole, "title"},
            {numberRole, "number"},
            {isCurrentRole, "isCurrent"},
            {thumbnailUrlRole, "thumbnailUrl"},
            {mediaRefRole, "mediaRef"}};
}

void PlayQueueRowsModel::setRows(std::vector<PlayQueueRowData> rows) {
    // The rows both lists begin and end with keep their places; the run between is replaced.
    const size_t shorter = std::min(rows.size(), rows_.size());
    size_t head = 0;
    while (head < shorter && rows[head].key == rows_[head].key)
        ++head;
    // The tail may use only what the head left over; otherwise equal lists would have their rows
    // counted twice. From A B C D to A C D, head is 1 and tail is 2, so just row 1 is removed and
    // nothing inserted.
    size_t tail = 0;
    while (tail < shorter - head &&
           rows[rows.size() - 1 - tail].key == rows_[rows_.size() - 1 - tail].key)
        ++tail;
    const int removedEnd = int(rows_.size() - tail);
    if (removedEnd > int(head)) {
        beginRemoveRows({}, int(head), removedEnd - 1);
        rows_.erase(rows_.begin() + qsizetype(head), rows_.begin() + removedEnd);
        endRemoveRows();
    }
    const int insertedEnd = int(rows.size() - tail);
    if (insertedEnd > int(head)) {
        beginInsertRows({}, int(head), insertedEnd - 1);
        // These rows are copied, not moved, because the loop below still compares against them.
        rows_.insert(rows_.begin() + qsizetype(head), rows.begin() + qsizetype(head),
                     rows.begin() + insertedEnd);
        endInsertRows();
    }
    // Both lists now have the same length and keys, so only the other fields can differ. After B
    // is removed, C keeps its row but its number falls from 3 to 2, which is reported here.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows_[i] == rows[i])
            continue;
        rows_[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

PlayQueueSheetModel::PlayQueueSheetModel(QObject* parent) : QObject(parent) {}

// QML calls this before it assigns the object's properties, so bindings find the rows filled.
// Until then queue_ is null, which the getters allow for.
void PlayQueueSheetModel::classBegin() {
    queue_ = &registryOf(this).read(playQueueProvider);
    connect(queue_, &NotifierBase::changed, this, &PlayQueueSheetModel::queueChanged);
    rows_.setRows(playQueueRowsOf(queue_->state()));
}

void PlayQueueSheetModel::queueChanged() {
    // The rows are updated before the signal, so handlers of changed find them matching
    // currentIndex.
    rows_.setRows(playQueueRowsOf(queue_->state()));
    emit changed();
}

int PlayQueueSheetModel::currentIndex() const { return queue_ ? queue_->state().currentIndex : -1; }

QString PlayQueueSheetModel::positionText() const {
    const int count = queue_ ? queue_->state().length() : 0;
    return QString::number(count > 0 ? currentIndex() + 1 : 0) + QStringLiteral(" / ") +
           QString::number(count);
}

double PlayQueueSheetModel::rowHeight() const { return kQueueRowHeight; }

double PlayQueueSheetModel::initialOffset() const { return queueInitialOffset(currentIndex()); }

QVariant PlayQueueSheetModel::correctedOffset(double offset, double maxOffset) const {
    const std::optional<double> target = queueCorrectedOffset(currentIndex(), offset, maxOffset);
    // An invalid QVariant reaches QML as undefined, which keeps "stay" apart from a jump to offset
    // 0.
    return target ? QVariant(*target) : QVariant();
}

} // namespace kestro
