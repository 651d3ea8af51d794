/*
 * Holds the tag list as notifier state and passes tag operations on to the tag DAO. The
 * constructor starts the first load; creating, updating, deleting and assigning each write first
 * and then call reload, which publishes the whole list afresh, so listeners see what the database
 * holds and not a local edit. The plain queries go straight to the DAO and leave the state alone.
 */
#include "domain/tag/tag_manager.h"

#include <QPointer>
#include <QUuid>

#include "data/database/app_database.h"
#include "data/database/daos/tag_dao.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

std::vector<TagModel> modelsOf(const std::vector<TagRow>& rows) {
    std::vector<TagModel> models;
    models.reserve(rows.size());
    for (const TagRow& row : rows)
        models.push_back(TagModel::fromDb(row));
    return models;
}

} // namespace

// Hands out a copy, so the result stays valid when the next publish replaces the list.
std::optional<TagModel> TagManagerState::getTagById(const QString& id) const {
    for (const TagModel& tag : tags) {
        if (tag.id == id)
            return tag;
    }
    return std::nullopt;
}

TagHeatmapItem TagHeatmapItem::fromTagWithCount(const TagHeatmapData& row) {
    return {TagModel::fromDb(row.tag), row.mediaCount};
}

TagManager::TagManager(AppDatabase& db, QObject* parent)
    : Notifier<TagManagerState>({}, parent), db_(db) {
    // QCoro tasks start eagerly, so the loading state is set before the constructor returns.
    spawn(initialize(), QStringLiteral("TagManager"));
}

QCoro::Task<> TagManager::initialize() {
    // Becomes null if the manager is destroyed during the load; it is tested before members are
    // used again.
    QPointer<TagManager> alive(this);
    publish({state().tags, true, std::nullopt});
    try {
        co_await reload();
    } catch (...) {
        if (!alive)
            co_return;
        // Tags already held stay in the state beside the error text.
        publish({state().tags, false, describeException(std::current_exception())});
    }
}

// Publishes on success only: an exception from the DAO passes through and leaves the previous list
// in place.
QCoro::Task<> TagManager::reload() {
    QPointer<TagManager> alive(this);
    const std::vector<TagRow> rows = co_await db_.tagDao().getAllTags();
    if (!alive)
        co_return;
    publish({modelsOf(rows), false, std::nullopt});
}

QCoro::Task<TagModel> TagManager::createTag(QString name, QString color) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Timestamp now = Clock::instance().now();
    // A new tag goes to the end: with a highest sort order of 4 it gets 5.
    const qint64 sortOrder = 1 + co_await db_.tagDao().getMaxSortOrder();
    // The usage count takes its column default.
    const TagsCompanion row =
        TagsCompanion::insert(id, name, now, now, color, Slot<qint64>::null(), sortOrder);
    co_await db_.tagDao().insertTag(row);
    co_await reload();
    // Built from the values just written, with a usage count of 0, without reading the row back.
    co_return TagModel{id, name, color, std::nullopt, sortOrder, 0, now, now};
}

QCoro::Task<> TagManager::updateTag(QString tagId, QString name, QString color) {
    // Only these four fields are set; sort order, creation time and usage count stay out of the
    // change.
    TagsCompanion change;
    change.id = tagId;
    change.name = name;
    change.color = color;
    change.updatedAt = Clock::instance().now();
    co_await db_.tagDao().updateTag(change);
    co_await reload();
}

QCoro::Task<> TagManager::deleteTag(QString tagId) {
    co_await db_.tagDao().deleteTag(tagId);
    co_await reload();
}

QCoro::Task<> TagManager::setMediaTags(QString mediaRefId, QStringList tagIds) {
    co_await db_.tagDao().setTagsForMedia(mediaRefId, tagIds);
    // Assignments change usage counts, and the published list is ordered by them.
    co_await reload();
}

QCoro::Task<std::vector<TagModel>> TagManager::getMediaTags(QString mediaRefId) {
    const std::vector<TagRow> rows = co_await db_.tagDao().getTagsForMedia(mediaRefId);
    co_return modelsOf(rows);
}

QCoro::Task<QStringList> TagManager::filterMediaByTags(QStringList tagIds, bool matchAll) {
    co_return co_await db_.tagDao().getMediaIdsByTags(tagIds, matchAll);
}

QCoro::Task<QStringList> TagManager::getAllTaggedMediaIds() {
    co_return co_await db_.tagDao().getAllTaggedMediaIds();
}

QCoro::Task<qint64> TagManager::getTotalTaggedMediaCount() {
    co_return co_await db_.tagDao().getTotalTaggedMediaCount();
}

QCoro::Task<std::vector<TagHeatmapItem>> TagManager::getHeatmapData() {
    const std::vector<TagHeatmapData> rows = co_await db_.tagDao().getTagsWithMediaCount();
    std::vector<TagHeatmapItem> items;
    items.reserve(rows.size());
    for (const TagHeatmapData& row : rows)
        items.push_back(TagHeatmapItem::fromTagWithCount(row));
    co_return items;
}

} // namespace kestro
