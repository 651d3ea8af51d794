/*
 * Loads the members of one collection from a media server and exposes them as cards, with loading
 * and failure state beside them. load() resolves the source's adapter, asks for the collection's
 * name if none is set, then fetches the members and publishes everything in one change. Loads may
 * overlap: each takes a new generation number, and one that is no longer the latest leaves the
 * page's state alone.
 */
#include "presentation/pages/media_server/source_collection_page_model.h"

#include <QPointer>

#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/library_category_page_model.h"
#include "presentation/pages/media_server/media_server_item_actions.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/media/card_data.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

SourceCollectionPageModel::SourceCollectionPageModel(QObject* parent) : QObject(parent) {}

ProviderContainer& SourceCollectionPageModel::container() const {
    // A container set from outside wins; otherwise the registry is looked up from this object.
    return container_ ? *container_ : registryOf(this);
}

void SourceCollectionPageModel::setTitle(const QString& title) {
    // The cards share the `changed` signal, so announcing an equal title would have them rebuilt
    // for nothing.
    if (title_ == title)
        return;
    title_ = title;
    emit changed();
}

QString SourceCollectionPageModel::credentialStatus() const {
    return credentialFailure_ ? credentialStatusName(credentialFailure_->status()) : QString();
}

QVariantList SourceCollectionPageModel::cards() const {
    QVariantList list;
    for (const MediaItem& item : items_)
        list << CardData::fromMediaItem(item).toVariantMap();
    return list;
}

void SourceCollectionPageModel::loadData() {
    spawn(load(), QStringLiteral("[SourceCollectionPage] load"));
}

QCoro::Task<> SourceCollectionPageModel::load() {
    // The old items stay in place while loading and after a failure; they are replaced only by a
    // successful answer.
    const quint64 generation = ++generation_;
    isLoading_ = true;
    errorText_.reset();
    credentialFailure_.reset();
    emit changed();
    const QPointer<SourceCollectionPageModel> self(this);
    // Tests the pointer before the generation, since the page can be destroyed while a request is
    // pending.
    const auto current = [self, generation] { return self && self->generation_ == generation; };
    const QString sourceId = sourceId_;
    const QString collectionId = collectionId_;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SourceManager> manager = container().shared(sourceManagerProvider);
        QCoro::Task<std::shared_ptr<SourceAdapter>> asking = manager->getAdapter(sourceId);
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(asking);
        const auto server = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter);
        // A missing adapter and one of another kind both end here; the throw reaches the catch
        // below and becomes the page's error text.
        if (!server)
            throw KestroError(QStringLiteral("Source does not support collection browsing"));
        std::optional<QString> title;
        // A name found once is kept and later loads skip this request; after a failed lookup the
        // title is still empty, so the next load asks again.
        if (title_.isEmpty()) {
            try {
                QCoro::Task<MediaItem> details = server->getItemDetails(collectionId);
                const MediaItem collection = co_await std::move(details);
                title = collection.title;
            } catch (...) {
                // Without its name the page keeps "Collection".
                bestEffort(FailureLevel::debug, QStringLiteral("SourceCollectionPageModel"),
                           QStringLiteral("Reading the collection name"));
            }
        }
        QCoro::Task<std::vector<MediaItem>> members = server->getCollectionItems(collectionId);
        std::vector<MediaItem> found = co_await std::move(members);
        // A stale load leaves isLoading_ set, because the newer one is still running or has
        // already settled it.
        if (!current())
            co_return;
        items_ = std::move(found);
        if (title)
            title_ = *title;
        isLoading_ = false;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    // The text is set for credential failures too, so a view that treats them apart has to look at
    // hasCredentialFailure first.
    errorText_ = failureText(failure);
    credentialFailure_ = credentialFailureOf(failure, sourceId);
    isLoading_ = false;
    emit changed();
}

QVariantMap SourceCollectionPageModel::gridLayout(qreal screenWidth) const {
    return mediaGridLayout(screenWidth);
}

void SourceCollectionPageModel::openItem(int index) {
    if (index < 0 || index >= int(items_.size()))
        return;
    // The index comes from the view and was checked above, as a reload can shorten the list.
    MediaServerItemActions(container(), sourceId_).openDetail(items_[std::size_t(index)]);
}

} // namespace kestro
