#include "data/database/rows/media_tag_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

MediaTag MediaTag::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    return MediaTag{
        r.integer(QStringLiteral("id")),
        r.text(QStringLiteral("media_ref_id")),
        r.text(QStringLiteral("tag_id")),
        r.timestamp(QStringLiteral("added_at")),
    };
}

ColumnMap MediaTag::toColumns() const {
    ColumnMap map;
    map.emplace_back(QStringLiteral("id"), sqlInt(id));
    map.emplace_back(QStringLiteral("media_ref_id"), sqlText(mediaRefId));
    map.emplace_back(QStringLiteral("tag_id"), sqlText(tagId));
    map.emplace_back(QStringLiteral("added_at"), sqlTimestamp(addedAt));
    return map;
}

nlohmann::ordered_json MediaTag::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["mediaRefId"] = mediaRefId.toStdString();
    j["tagId"] = tagId.toStdString();
    j["addedAt"] = timestampToJsonMillis(addedAt);
    return j;
}

QString MediaTag::toString() const {
    return recordText(QStringLiteral("MediaTag"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                          QStringLiteral("tagId: ") + fieldText(tagId),
                          QStringLiteral("addedAt: ") + fieldText(addedAt),
                      });
}

size_t qHash(const MediaTag& t, size_t seed) {
    return FieldHash(seed).add(t.id).add(t.mediaRefId).add(t.tagId).add(t.addedAt).value();
}

MediaTagsCompanion MediaTagsCompanion::insert(QString mediaRefId, QString tagId, Timestamp addedAt,
                                              Slot<qint64> id) {
    MediaTagsCompanion c;
    c.id = std::move(id);
    c.mediaRefId = std::move(mediaRefId);
    c.tagId = std::move(tagId);
    c.addedAt = std::move(addedAt);
    return c;
}

ColumnMap MediaTagsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .integer(QStringLiteral("id"), id)
        .text(QStringLiteral("media_ref_id"), mediaRefId)
        .text(QStringLiteral("tag_id"), tagId)
        .timestamp(QStringLiteral("added_at"), addedAt)
        .build();
}

QString MediaTagsCompanion::toString() const {
    return recordText(QStringLiteral("MediaTagsCompanion"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                          QStringLiteral("tagId: ") + fieldText(tagId),
                          QStringLiteral("addedAt: ") + fieldText(addedAt),
                      });
}

bool MediaTagsCompanion::operator==(const MediaTagsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const MediaTagsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro
