#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/models/tag_model.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class AppDatabase;
struct TagHeatmapData;

struct TagManagerState {
    // Every tag by usage count descending, then sort order ascending.
    std::vector<TagModel> tags;
    bool isLoading = false;
    // The text of the error that ended the first load.
    std::optional<QString> error;

    // The first tag with the id, or none.
    std::optional<TagModel> getTagById(const QString& id) const;
    bool operator==(const TagManagerState&) const = default;
};

// One chip of the tag filter: a tag and the number of distinct media that carry it.
struct TagHeatmapItem {
    TagModel tag;
    qint64 mediaCount = 0;

    static TagHeatmapItem fromTagWithCount(const TagHeatmapData& row);
    bool operator==(const TagHeatmapItem&) const = default;
};

// The user's tags and their assignments to media references. Only the start catches store
// errors; every operation passes them to its caller.
class TagManager : public Notifier<TagManagerState> {
public:
    // Starts loading the tags without awaiting it.
    explicit TagManager(AppDatabase& db, QObject* parent = nullptr);

    QCoro::Task<TagModel> createTag(QString name, QString color);
    QCoro::Task<> updateTag(QString tagId, QString name, QString color);
    // Removes the tag and its assignments.
    QCoro::Task<> deleteTag(QString tagId);
    // Replaces the media's tags in one transaction; each listed tag's usage count rises by 1.
    QCoro::Task<> setMediaTags(QString mediaRefId, QStringList tagIds);
    // The media's tags by name.
    QCoro::Task<std::vector<TagModel>> getMediaTags(QString mediaRefId);
    // Media with every listed tag (matchAll) or any of them, in no particular order.
    QCoro::Task<QStringList> filterMediaByTags(QStringList tagIds, bool matchAll);
    // Every tagged media, most recently tagged first.
    QCoro::Task<QStringList> getAllTaggedMediaIds();
    QCoro::Task<qint64> getTotalTaggedMediaCount();
    QCoro::Task<std::vector<TagHeatmapItem>> getHeatmapData();

private:
    QCoro::Task<> initialize();
    QCoro::Task<> reload();

    AppDatabase& db_;
};

} // namespace kestro
