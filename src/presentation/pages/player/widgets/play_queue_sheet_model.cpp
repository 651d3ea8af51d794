#include "presentation/pages/player/widgets/play_queue_sheet_model.h"

#include <QVariantMap>

#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "presentation/pages/player/widgets/player_sheet_rules.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

PlayQueueSheetModel::PlayQueueSheetModel(QObject* parent) : QObject(parent) {
    if (ProviderContainer* container = appProviderContainer()) {
        queue_ = &container->read(playQueueProvider);
        connect(queue_, &NotifierBase::changed, this, &PlayQueueSheetModel::changed);
    }
}

QVariantList PlayQueueSheetModel::rows() const {
    QVariantList rows;
    if (!queue_)
        return rows;
    const PlayQueueState& state = queue_->state();
    for (int i = 0; i < state.length(); ++i) {
        const PlayerMediaItem& item = state.items[size_t(i)];
        rows << QVariantMap{{QStringLiteral("title"), item.title()},
                            {QStringLiteral("number"), i + 1},
                            {QStringLiteral("isCurrent"), i == state.currentIndex},
                            {QStringLiteral("thumbnailUrl"), item.thumbnailUrl().value_or(QString())},
                            {QStringLiteral("mediaRef"), queueMediaRef(item)}};
    }
    return rows;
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
    return target ? QVariant(*target) : QVariant();
}

} // namespace kestro
