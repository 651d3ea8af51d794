#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/media_tag_row.h"
#include "data/database/rows/tag_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of the tag-usage query: a tag and the number of distinct media that carry it.
struct TagHeatmapData {
    TagRow tag;
    qint64 mediaCount = 0;

    bool operator==(const TagHeatmapData&) const = default;
};

// The tags and their assignments to media ("tags", "media_tags"). Each operation has an async
// form that runs on the connection thread and a form over a DbConnection that joins the
// caller's running transaction. Forms that stamp a time take it as an argument; the async
// forms read it from the process clock.
class TagDao {
public:
    explicit TagDao(AppDatabase& db) : db_(db) {}

    // Every tag, by usage_count descending, then sort_order ascending.
    QCoro::Task<std::vector<TagRow>> getAllTags();
    std::vector<TagRow> getAllTags(DbConnection& c) const;

    QCoro::Task<std::optional<TagRow>> getTagById(QString id);
    std::optional<TagRow> getTagById(DbConnection& c, const QString& id) const;

    QCoro::Task<> insertTag(TagsCompanion tag);
    void insertTag(DbConnection& c, const TagsCompanion& tag) const;

    // Writes the present slots to the row named by the change set's id, which must be present.
    QCoro::Task<> updateTag(TagsCompanion tag);
    void updateTag(DbConnection& c, const TagsCompanion& tag) const;

    // Deletes the tag's assignments, then the tag: two statements, not one transaction.
    QCoro::Task<> deleteTag(QString id);
    void deleteTag(DbConnection& c, const QString& id) const;

    // The largest sort_order, or -1 for an empty table.
    QCoro::Task<qint64> getMaxSortOrder();
    qint64 getMaxSortOrder(DbConnection& c) const;

    // Replaces the media's tags in one transaction: its assignments are deleted, one is
    // inserted per id in list order and each tag's usage count rises by 1. Any failure (a tag
    // id given twice, for one) rolls the whole replacement back.
    QCoro::Task<> setTagsForMedia(QString mediaRefId, QStringList tagIds);
    void setTagsForMedia(DbConnection& c, const QString& mediaRefId, const QStringList& tagIds,
                         const Timestamp& now) const;

    // Adds 1 to usage_count and sets updated_at; an unknown id changes nothing.
    QCoro::Task<> incrementUsageCount(QString tagId);
    void incrementUsageCount(DbConnection& c, const QString& tagId, const Timestamp& now) const;

    // The media's tags by name ascending.
    QCoro::Task<std::vector<TagRow>> getTagsForMedia(QString mediaRefId);
    std::vector<TagRow> getTagsForMedia(DbConnection& c, const QString& mediaRefId) const;

    // The media's tags now, and again after every committed write to "tags" or "media_tags",
    // until the watch is destroyed.
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchTagsForMedia(QString mediaRefId, std::function<void(const std::vector<TagRow>&)> onResult,
                      std::function<void(std::exception_ptr)> onError = {});

    // Media reference ids that carry every listed tag (matchAll) or any of them; in no
    // particular order. An empty list answers an empty list without a statement.
    QCoro::Task<QStringList> getMediaIdsByTags(QStringList tagIds, bool matchAll);
    QStringList getMediaIdsByTags(DbConnection& c, const QStringList& tagIds, bool matchAll) const;

    // Ids of every tagged media, most recently tagged first. The async form keeps its result
    // and hands it out again until a write to "media_tags" commits, by whatever statement.
    QCoro::Task<QStringList> getAllTaggedMediaIds();
    QStringList getAllTaggedMediaIds(DbConnection& c) const;

    QCoro::Task<qint64> getTotalTaggedMediaCount();
    qint64 getTotalTaggedMediaCount(DbConnection& c) const;

    // Every tag with its media count, by that count descending, then sort_order ascending.
    QCoro::Task<std::vector<TagHeatmapData>> getTagsWithMediaCount();
    std::vector<TagHeatmapData> getTagsWithMediaCount(DbConnection& c) const;

private:
    // The last all-tagged list and the "media_tags" write stamp it was read at. Its query groups
    // every row of the table, and the tag filter asks again each time its last tag is released.
    // Only the connection thread touches it.
    struct KeptMediaIds {
        quint64 stamp = 0;
        QStringList ids;
    };

    AppDatabase& db_;
    std::optional<KeptMediaIds> allTagged_;
};

} // namespace kestro
