/*
 * Each async method copies its arguments into a body that calls the DbConnection overload of the
 * same name, then awaits it through db_.run(); the SQL sits in the overloads and in the free
 * helpers above them. setTagsForMedia replaces assignments and raises usage counts through
 * incrementUsageCount, on one transaction handle. The media lookups read media_tags and pass their
 * rows through one id extractor. Only the async getAllTaggedMediaIds keeps state between calls: a
 * list paired with the write stamp it was read at, both handled on the connection thread.
 */
#include "data/database/daos/tag_dao.h"

#include "toolkit/clock.h"

namespace kestro {

namespace {

// Guards updateTag: an absent id throws here, before any statement runs, so the caller may
// dereference the id slot afterwards.
void requireId(const TagsCompanion& tag) {
    if (!tag.id.value()) {
        throw InvalidChangeSetError(tag.toString(),
                                    {QStringLiteral("id: must be present to name the row")});
    }
}

// Free of the DAO, so that a watch does not depend on the DAO's lifetime.
std::vector<TagRow> selectTagsForMedia(DbConnection& c, const QString& mediaRefId) {
    // The inner join drops an assignment whose tag row does not exist, and a media without
    // assignments yields an empty vector. Only the columns of "tags" are selected, so the join
    // adds nothing to what TagRow reads.
    return c.selectRows<TagRow>(
        QStringLiteral("SELECT \"tags\".* FROM \"tags\" INNER JOIN \"media_tags\" "
                       "ON \"media_tags\".\"tag_id\" = \"tags\".\"id\" "
                       "WHERE \"media_tags\".\"media_ref_id\" = ? "
                       "ORDER BY \"tags\".\"name\" ASC"),
        {mediaRefId});
}

// Reads the column by name, so a query passed through here must return it as media_ref_id. Row
// order is kept, which getAllTaggedMediaIds relies on for its newest-first list.
QStringList mediaRefIds(const std::vector<SqlRow>& rows) {
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const SqlRow& row : rows)
        ids.append(RowReader(row).text(QStringLiteral("media_ref_id")));
    return ids;
}

} // namespace

QCoro::Task<std::vector<TagRow>> TagDao::getAllTags() {
    // The body captures this and runs later on the connection thread, so the DAO has to outlive
    // the task.
    auto body = [this](DbConnection& c) { return getAllTags(c); };
    co_return co_await db_.run(std::move(body));
}

std::vector<TagRow> TagDao::getAllTags(DbConnection& c) const {
    return c.selectRows<TagRow>(
        QStringLiteral("SELECT * FROM \"tags\" ORDER BY \"usage_count\" DESC, \"sort_order\" ASC"));
}

// The id is taken by value because the coroutine may suspend: a reference could dangle by the time
// the body runs.
QCoro::Task<std::optional<TagRow>> TagDao::getTagById(QString id) {
    auto body = [=, this](DbConnection& c) { return getTagById(c, id); };
    co_return co_await db_.run(std::move(body));
}

std::optional<TagRow> TagDao::getTagById(DbConnection& c, const QString& id) const {
    return c.selectSingleRow<TagRow>(QStringLiteral("SELECT * FROM \"tags\" WHERE \"id\" = ?"),
                                     {id});
}

QCoro::Task<> TagDao::insertTag(TagsCompanion tag) {
    auto body = [=, this](DbConnection& c) { insertTag(c, tag); };
    co_await db_.run(std::move(body));
}

void TagDao::insertTag(DbConnection& c, const TagsCompanion& tag) const {
    c.insert(tag);
}

QCoro::Task<> TagDao::updateTag(TagsCompanion tag) {
    auto body = [=, this](DbConnection& c) { updateTag(c, tag); };
    co_await db_.run(std::move(body));
}

void TagDao::updateTag(DbConnection& c, const TagsCompanion& tag) const {
    // Must come before the update, which dereferences the id without a check of its own.
    requireId(tag);
    c.update(tag, kWhereIdIs, {*tag.id.value()});
}

QCoro::Task<> TagDao::deleteTag(QString id) {
    auto body = [=, this](DbConnection& c) { deleteTag(c, id); };
    co_await db_.run(std::move(body));
}

void TagDao::deleteTag(DbConnection& c, const QString& id) const {
    // Assignments go first, so that if the second statement fails on its own, what remains is a
    // tag without media rather than assignments that name a missing tag.
    c.remove(mediaTagsTable(), QStringLiteral("\"tag_id\" = ?"), {id});
    c.remove(tagsTable(), kWhereIdIs, {id});
}

QCoro::Task<qint64> TagDao::getMaxSortOrder() {
    auto body = [this](DbConnection& c) { return getMaxSortOrder(c); };
    co_return co_await db_.run(std::move(body));
}

qint64 TagDao::getMaxSortOrder(DbConnection& c) const {
    // MAX over an empty table still returns one row, holding NULL. The fallback on the last line
    // turns that into -1, while the row check covers a result with no row. Sort orders 0, 1 and 4
    // give 4.
    const auto row =
        c.selectSingle(QStringLiteral("SELECT MAX(sort_order) as max_order FROM tags"));
    if (!row)
        return -1;
    return RowReader(*row).optInteger(QStringLiteral("max_order")).value_or(-1);
}

QCoro::Task<> TagDao::setTagsForMedia(QString mediaRefId, QStringList tagIds) {
    // The clock is read before the body is handed over, so the stamp is the time of the call, not
    // the time the connection thread gets to it.
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { setTagsForMedia(c, mediaRefId, tagIds, now); };
    co_await db_.run(std::move(body));
}

void TagDao::setTagsForMedia(DbConnection& c, const QString& mediaRefId, const QStringList& tagIds,
                             const Timestamp& now) const {
    // All rows inserted by one call share the same added_at. An empty tagIds leaves only the
    // delete, so the media ends up with no tags.
    c.transaction([&](DbConnection& t) {
        t.remove(mediaTagsTable(), QStringLiteral("\"media_ref_id\" = ?"), {mediaRefId});
        for (const QString& tagId : tagIds) {
            t.insert(MediaTagsCompanion::insert(mediaRefId, tagId, now));
            // Passes t, the transaction's handle, so the count change is undone together with the
            // assignments if a later insert fails.
            incrementUsageCount(t, tagId, now);
        }
    });
}

QCoro::Task<> TagDao::incrementUsageCount(QString tagId) {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { incrementUsageCount(c, tagId, now); };
    co_await db_.run(std::move(body));
}

// usage_count goes in as an SqlExpression that SQLite evaluates against the stored row, so a count
// of 4 becomes 5 without being read into this process first.
void TagDao::incrementUsageCount(DbConnection& c, const QString& tagId,
                                 const Timestamp& now) const {
    // One statement reads and writes the count, so no other write can come between them.
    const ColumnMap columns{
        {QStringLiteral("usage_count"), SqlExpression{QStringLiteral("\"usage_count\" + 1")}},
        {QStringLiteral("updated_at"), sqlTimestamp(now)},
    };
    c.update(tagsTable(), columns, kWhereIdIs, {tagId});
}

QCoro::Task<std::vector<TagRow>> TagDao::getTagsForMedia(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return getTagsForMedia(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

std::vector<TagRow> TagDao::getTagsForMedia(DbConnection& c, const QString& mediaRefId) const {
    return selectTagsForMedia(c, mediaRefId);
}

std::unique_ptr<QueryWatch>
TagDao::watchTagsForMedia(QString mediaRefId,
                          std::function<void(const std::vector<TagRow>&)> onResult,
                          std::function<void(std::exception_ptr)> onError) {
    std::function<std::vector<TagRow>(DbConnection&)> query = [mediaRefId](DbConnection& c) {
        return selectTagsForMedia(c, mediaRefId);
    };
    // Both tables are named because either can change the result: a rename in "tags" alters the
    // text and the order, a write to "media_tags" alters which tags belong. The query also runs
    // again when another media's tags change.
    return db_.watch<std::vector<TagRow>>({QStringLiteral("tags"), QStringLiteral("media_tags")},
                                          std::move(query), std::move(onResult),
                                          std::move(onError));
}

QCoro::Task<QStringList> TagDao::getMediaIdsByTags(QStringList tagIds, bool matchAll) {
    if (tagIds.isEmpty())
        co_return QStringList();
    auto body = [=, this](DbConnection& c) { return getMediaIdsByTags(c, tagIds, matchAll); };
    co_return co_await db_.run(std::move(body));
}

QStringList TagDao::getMediaIdsByTags(DbConnection& c, const QStringList& tagIds,
                                      bool matchAll) const {
    if (tagIds.isEmpty())
        return {};
    // Three ids give "?, ?, ?". The ids are bound in list order, and the extra reserved place is
    // for the count that matchAll binds last, matching the position of its placeholder in HAVING.
    const QString placeholders = QStringList(tagIds.size(), QStringLiteral("?")).join(u", ");
    SqlArgs args;
    args.reserve(size_t(tagIds.size()) + 1);
    for (const QString& id : tagIds)
        args.emplace_back(id);
    QString sql;
    if (matchAll) {
        // With tags a and b listed, a media carrying both has a distinct count of 2 and is kept;
        // one carrying only a has 1 and is dropped.
        sql = QStringLiteral("SELECT media_ref_id FROM media_tags WHERE tag_id IN (") +
              placeholders +
              QStringLiteral(") GROUP BY media_ref_id HAVING COUNT(DISTINCT tag_id) = ?");
        args.emplace_back(qint64(tagIds.size()));
    } else {
        // DISTINCT keeps a media that carries several of the listed tags from appearing once per
        // tag.
        sql = QStringLiteral("SELECT DISTINCT media_ref_id FROM media_tags WHERE tag_id IN (") +
              placeholders + QStringLiteral(")");
    }
    return mediaRefIds(c.select(sql, args));
}

QCoro::Task<QStringList> TagDao::getAllTaggedMediaIds() {
    // A run's body starts outside any transaction, so the stamp covers every write before it.
    auto body = [this](DbConnection& c) {
        // The stamp is read before the query and stored with its result. A list kept at stamp 7 is
        // returned while the stamp is still 7; any other value, or no list yet, runs the query
        // again and replaces both.
        const quint64 stamp = c.writeStamp(mediaTagsTable().name);
        if (!allTagged_ || allTagged_->stamp != stamp)
            allTagged_ = KeptMediaIds{stamp, getAllTaggedMediaIds(c)};
        return allTagged_->ids;
    };
    co_return co_await db_.run(std::move(body));
}

// Neither reads nor fills the kept list, since a caller's open transaction may hold writes that
// are not committed yet.
QStringList TagDao::getAllTaggedMediaIds(DbConnection& c) const {
    // A media tagged on Monday and again on Friday is placed by Friday, its latest added_at.
    return mediaRefIds(c.select(
        QStringLiteral("SELECT media_ref_id, MAX(added_at) as latest_added FROM media_tags "
                       "GROUP BY media_ref_id ORDER BY latest_added DESC")));
}

QCoro::Task<qint64> TagDao::getTotalTaggedMediaCount() {
    auto body = [this](DbConnection& c) { return getTotalTaggedMediaCount(c); };
    co_return co_await db_.run(std::move(body));
}

// A media with three tags counts once.
qint64 TagDao::getTotalTaggedMediaCount(DbConnection& c) const {
    const auto row = c.selectSingle(
        QStringLiteral("SELECT COUNT(DISTINCT media_ref_id) as total FROM media_tags"));
    if (!row)
        return 0;
    return RowReader(*row).optInteger(QStringLiteral("total")).value_or(0);
}

QCoro::Task<std::vector<TagHeatmapData>> TagDao::getTagsWithMediaCount() {
    auto body = [this](DbConnection& c) { return getTagsWithMediaCount(c); };
    co_return co_await db_.run(std::move(body));
}

// The media count comes from the assignments themselves, not from usage_count. LEFT JOIN keeps
// tags without assignments, and counting mt.media_ref_id gives them 0, where COUNT(*) would give
// 1. TagRow::fromRow reads the tag out of the same row, so a column it needs has to be in this
// list.
std::vector<TagHeatmapData> TagDao::getTagsWithMediaCount(DbConnection& c) const {
    const auto rows = c.select(QStringLiteral(
        "SELECT t.id, t.name, t.color, t.icon_code_point, t.sort_order, t.usage_count, "
        "t.created_at, t.updated_at, COUNT(DISTINCT mt.media_ref_id) as actual_media_count "
        "FROM tags t LEFT JOIN media_tags mt ON t.id = mt.tag_id GROUP BY t.id "
        "ORDER BY actual_media_count DESC, t.sort_order ASC"));
    std::vector<TagHeatmapData> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows) {
        out.push_back(TagHeatmapData{TagRow::fromRow(row),
                                     RowReader(row).integer(QStringLiteral("actual_media_count"))});
    }
    return out;
}

} // namespace kestro
