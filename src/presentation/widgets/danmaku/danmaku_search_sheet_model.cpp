/*
 * Runs a keyword search and an episode binding for a QML sheet and reports the outcome through
 * signals. classBegin looks up the comment notifier, which both actions need; without it they
 * return at once. Each action starts a coroutine that goes on after the call has returned, so
 * answers are stored or signalled later, and only if the model still exists.
 */
#include "presentation/widgets/danmaku/danmaku_search_sheet_model.h"

#include <QPointer>

#include "core/localization/texts.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_providers.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kDanmakuSearchTag = QStringLiteral("DanmakuSearchSheet");

} // namespace

DanmakuSearchSheetModel::DanmakuSearchSheetModel(QObject* parent) : QObject(parent) {}

void DanmakuSearchSheetModel::classBegin() {
    ProviderContainer& registry = registryOf(this);
    if (registry.exists(danmakuProvider))
        comments_ = &registry.read(danmakuProvider);
}

// Positions in this list and in its "episodes" are the indices that pick takes, so the order of
// results_ must be kept.
QVariantList DanmakuSearchSheetModel::results() const {
    QVariantList list;
    for (const DanmakuSearchAnime& anime : results_) {
        QStringList episodes;
        for (const DanmakuSearchEpisode& episode : anime.episodes)
            episodes << episode.episodeTitle;
        list << QVariantMap{
            {QStringLiteral("title"), anime.animeTitle},
            {QStringLiteral("subtitle"),
             anime.typeDescription + QStringLiteral(" - ") +
                 trId("danmaku.search.episodes", {QString::number(anime.episodes.size())})},
            {QStringLiteral("episodes"), episodes}};
    }
    return list;
}

void DanmakuSearchSheetModel::search(const QString& text) {
    const QString query = text.trimmed();
    if (query.isEmpty() || !comments_)
        return;
    loading_ = true;
    error_.clear();
    emit changed();
    // What the coroutine needs is passed as parameters, which live in its frame; lambda captures
    // would die with this temporary at the end of the statement.
    spawn([](QPointer<DanmakuSearchSheetModel> self, DanmakuNotifier* comments,
             QString query) -> QCoro::Task<> {
        std::vector<DanmakuSearchAnime> found;
        QString failure;
        try {
            QCoro::Task<std::vector<DanmakuSearchAnime>> searching = comments->searchAnime(query);
            found = co_await std::move(searching);
        } catch (...) {
            // The sheet shows the failure's text in place of the results.
            failure = describeException(std::current_exception());
        }
        // The model can be destroyed during the await, which turns the QPointer null.
        if (!self)
            co_return;
        self->loading_ = false;
        if (failure.isEmpty()) {
            self->results_ = std::move(found);
        } else {
            self->error_ = failure;
        }
        emit self->changed();
    }(this, comments_, query), kDanmakuSearchTag);
}

void DanmakuSearchSheetModel::pick(int anime, int episode) {
    if (!comments_ || anime < 0 || anime >= int(results_.size()) || episode < 0 ||
        episode >= int(results_[anime].episodes.size()))
        return;
    const DanmakuSearchAnime& chosen = results_[anime];
    const DanmakuSearchEpisode& picked = chosen.episodes[episode];
    // The id and texts are passed by value, so a search that replaces results_ meanwhile cannot
    // invalidate what is being bound.
    spawn([](QPointer<DanmakuSearchSheetModel> self, DanmakuNotifier* comments, QString animeTitle,
             qint64 episodeId, QString episodeTitle, QString refId) -> QCoro::Task<> {
        QCoro::Task<> binding = comments->bindEpisode(animeTitle, episodeId, episodeTitle, refId);
        co_await std::move(binding);
        // Not reached when the binding throws.
        if (self)
            emit self->bound();
    }(this, comments_, chosen.animeTitle, picked.episodeId, picked.episodeTitle, mediaRefId_),
          kDanmakuSearchTag);
}

} // namespace kestro
