#include "data/database/rows/media_ref_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {
MediaRef MediaRef::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    return MediaRef{
        r.text(QStringLiteral("id")),
        r.text(QStringLiteral("source_id")),
        r.text(QStringLiteral("source_path")),
        r.text(QStringLiteral("title")),
        r.optText(QStringLiteral("thumbnail")),
        r.optText(QStringLiteral("hero_thumbnail")),
        r.optInteger(QStringLiteral("duration_ms")),
        r.text(QStringLiteral("media_type")),
        r.optText(QStringLiteral("metadata")),
        r.timestamp(QStringLiteral("added_at")),
    };
}

ColumnMap MediaRef::toColumns() const {
    ColumnMap map;
    map.emplace_back(QStringLiteral("id"), sqlText(id));
    map.emplace_back(QStringLiteral("source_id"), sqlText(sourceId));
    map.emplace_back(QStringLiteral("source_path"), sqlText(sourcePath));
    map.emplace_back(QStringLiteral("title"), sqlText(title));
    if (thumbnail)
        map.emplace_back(QStringLiteral("thumbnail"), sqlText(*thumbnail));
    if (heroThumbnail)
        map.emplace_back(QStringLiteral("hero_thumbnail"), sqlText(*heroThumbnail));
    if (durationMs)
        map.emplace_back(QStringLiteral("duration_ms"), sqlInt(*durationMs));
    map.emplace_back(QStringLiteral("media_type"), sqlText(mediaType));
    if (metadata)
        map.emplace_back(QStringLiteral("metadata"), sqlText(*metadata));
    map.emplace_back(QStringLiteral("added_at"), sqlTimestamp(addedAt));
    return map;
}

nlohmann::ordered_json MediaRef::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["sourceId"] = sourceId.toStdString();
    j["sourcePath"] = sourcePath.toStdString();
    j["title"] = title.toStdString();
    j["thumbnail"] = jsonValue(thumbnail);
    j["heroThumbnail"] = jsonValue(heroThumbnail);
    j["durationMs"] = durationMs ? nlohmann::ordered_json(*durationMs) : nullptr;
    j["mediaType"] = mediaType.toStdString();
    j["metadata"] = jsonValue(metadata);
    j["addedAt"] = timestampToJsonMillis(addedAt);
    return j;
}

QString MediaRef::toString() const {
    return recordText(QStringLiteral("MediaRef"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("sourceId: ") + fieldText(sourceId),
                          QStringLiteral("sourcePath: ") + fieldText(sourcePath),
                          QStringLiteral("title: ") + fieldText(title),
                          QStringLiteral("thumbnail: ") + fieldText(thumbnail),
                          QStringLiteral("heroThumbnail: ") + fieldText(heroThumbnail),
                          QStringLiteral("durationMs: ") + fieldText(durationMs),
                          QStringLiteral("mediaType: ") + fieldText(mediaType),
                          QStringLiteral("metadata: ") + fieldText(metadata),
                          QStringLiteral("addedAt: ") + fieldText(addedAt),
                      });
}

size_t qHash(const MediaRef& m, size_t seed) {
    return FieldHash(seed)
        .add(m.id)
        .add(m.sourceId)
        .add(m.sourcePath)
        .add(m.title)
        .add(m.thumbnail)
        .add(m.heroThumbnail)
        .add(m.durationMs)
        .add(m.mediaType)
        .add(m.metadata)
        .add(m.addedAt)
        .value();
}

MediaRefsCompanion MediaRefsCompanion::insert(QString id, QString sourceId, QString sourcePath,
                                              QString title, Timestamp addedAt,
                                              Slot<QString> thumbnail, Slot<QString> heroThumbnail,
                                              Slot<qint64> durationMs, Slot<QString> mediaType,
                                              Slot<QString> metadata, Slot<qint64> rowid) {
    MediaRefsCompanion c;
    c.id = std::move(id);
    c.sourceId = std::move(sourceId);
    c.sourcePath = std::move(sourcePath);
    c.title = std::move(title);
    c.thumbnail = std::move(thumbnail);
    c.heroThumbnail = std::move(heroThumbnail);
    c.durationMs = std::move(durationMs);
    c.mediaType = std::move(mediaType);
    c.metadata = std::move(metadata);
    c.addedAt = std::move(addedAt);
    c.rowid = std::move(rowid);
    return c;
}

MediaRefsCompanion MediaRefsCompanion::copyWith(std::optional<Slot<QString>> thumbnail,
                                                std::optional<Slot<QString>> heroThumbnail) const {
    MediaRefsCompanion c = *this;
    if (thumbnail)
        c.thumbnail = std::move(*thumbnail);
    if (heroThumbnail)
        c.heroThumbnail = std::move(*heroThumbnail);
    return c;
}

ColumnMap MediaRefsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("source_id"), sourceId)
        .text(QStringLiteral("source_path"), sourcePath)
        .text(QStringLiteral("title"), title)
        .text(QStringLiteral("thumbnail"), thumbnail)
        .text(QStringLiteral("hero_thumbnail"), heroThumbnail)
        .integer(QStringLiteral("duration_ms"), durationMs)
        .text(QStringLiteral("media_type"), mediaType)
        .text(QStringLiteral("metadata"), metadata)
        .timestamp(QStringLiteral("added_at"), addedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString MediaRefsCompanion::toString() const {
    return recordText(QStringLiteral("MediaRefsCompanion"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("sourceId: ") + fieldText(sourceId),
                          QStringLiteral("sourcePath: ") + fieldText(sourcePath),
                          QStringLiteral("title: ") + fieldText(title),
                          QStringLiteral("thumbnail: ") + fieldText(thumbnail),
                          QStringLiteral("heroThumbnail: ") + fieldText(heroThumbnail),
                          QStringLiteral("durationMs: ") + fieldText(durationMs),
                          QStringLiteral("mediaType: ") + fieldText(mediaType),
                          QStringLiteral("metadata: ") + fieldText(metadata),
                          QStringLiteral("addedAt: ") + fieldText(addedAt),
                          QStringLiteral("rowid: ") + fieldText(rowid),
                      });
}

bool MediaRefsCompanion::operator==(const MediaRefsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const MediaRefsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro
