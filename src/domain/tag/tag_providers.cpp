/*
 * Supplies the notifiers and registry entries through which tags are read. MediaTagsStream
 * republishes whenever its database watch reports rows or an error, TagHeatmap asks the tag
 * manager once, and tagProvider mirrors one entry of the manager's state. The two notifier classes
 * start as loading and move on to data or failure.
 */
#include "domain/tag/tag_providers.h"

#include <QPointer>

#include "data/database/app_database.h"
#include "data/database/daos/tag_dao.h"
#include "data/database/database_providers.h"
#include "toolkit/async/spawn.h"

namespace kestro {

MediaTagsStream::MediaTagsStream(AppDatabase& db, const QString& mediaRefId)
    : Notifier(AsyncValue<std::vector<TagModel>>::loading()) {
    using Value = AsyncValue<std::vector<TagModel>>;
    // The callbacks hold a bare this, so the watch is kept as a member and does not outlive the
    // stream.
    watch_ = db.tagDao().watchTagsForMedia(
        mediaRefId,
        [this](const std::vector<TagRow>& rows) {
            std::vector<TagModel> tags;
            tags.reserve(rows.size());
            for (const TagRow& row : rows)
                tags.push_back(TagModel::fromDb(row));
            publish(Value::data(std::move(tags)));
        },
        [this](std::exception_ptr error) { publish(Value::failure(error)); });
}

// Defined here because the header only forward-declares QueryWatch, and unique_ptr needs the
// complete type to destroy it.
MediaTagsStream::~MediaTagsStream() = default;

TagHeatmap::TagHeatmap(TagManager& tags)
    : Notifier(AsyncValue<std::vector<TagHeatmapItem>>::loading()) {
    spawn(compute(tags), QStringLiteral("tagHeatmapProvider"));
}

QCoro::Task<> TagHeatmap::compute(TagManager& tags) {
    using Value = AsyncValue<std::vector<TagHeatmapItem>>;
    // The query may outlast this notifier; its result or error is then dropped.
    QPointer<TagHeatmap> alive(this);
    try {
        std::vector<TagHeatmapItem> items = co_await tags.getHeatmapData();
        if (alive)
            publish(Value::data(std::move(items)));
    } catch (...) {
        if (alive)
            publish(Value::failure(std::current_exception()));
    }
}

const Provider<TagManager> tagManagerProvider{
    "tagManagerProvider",
    [](ProviderContainer& c) { return std::make_shared<TagManager>(c.read(databaseProvider)); }};

const ProviderFamily<ValueNotifier<std::optional<TagModel>>, QString> tagProvider{
    "tagProvider", [](ProviderContainer& c, const QString& tagId) {
        TagManager& manager = c.read(tagManagerProvider);
        // Starts with the manager's present answer, which is none while the tags are still
        // loading.
        auto tag = std::make_shared<ValueNotifier<std::optional<TagModel>>>(
            manager.state().getTagById(tagId));
        // With the new notifier as context object, Qt drops the connection when it is destroyed,
        // so raw never dangles. Capturing the shared_ptr instead would let the connection keep its
        // own receiver alive.
        QObject::connect(
            &manager, &NotifierBase::changed, tag.get(),
            [raw = tag.get(), &manager, tagId] { raw->set(manager.state().getTagById(tagId)); });
        return tag;
    }};

const ProviderFamily<MediaTagsStream, QString> watchMediaTagsProvider{
    "watchMediaTagsProvider", [](ProviderContainer& c, const QString& mediaRefId) {
        return std::make_shared<MediaTagsStream>(c.read(databaseProvider), mediaRefId);
    }};

const Provider<TagHeatmap> tagHeatmapProvider{
    "tagHeatmapProvider",
    [](ProviderContainer& c) { return std::make_shared<TagHeatmap>(c.read(tagManagerProvider)); }};

} // namespace kestro
