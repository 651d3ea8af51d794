/*
 * Ties a media reference to an episode on a server, once as a complete row and once as a change
 * set for writes. Both shapes return the same table description and are joined column by column in
 * the field list at the end. The two titles are the only nullable columns: the row holds them as
 * optionals, and the change set can also leave them out altogether.
 */
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "danmaku_matches" (the record's name is spelled so on purpose).
struct DanmakuMatchRow {
    QString id;
    QString mediaRefId;
    QString serverId;
    qint64 episodeId = 0;
    // An unset title and an empty one are different values: std::optional compares presence first,
    // so a row with no title is unequal to a row whose title is "".
    std::optional<QString> animeTitle;
    std::optional<QString> episodeTitle;
    Timestamp matchedAt;

    static const TableInfo& table() { return danmakuMatchesTable(); }
    static DanmakuMatchRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const DanmakuMatchRow&) const = default;
};
// Has to agree with operator==: rows that compare equal must hash alike, or lookups in a QHash or
// QSet would miss them. A member added to the row takes part in the defaulted equality at once,
// but reaches the field list only when it is entered there.
size_t qHash(const DanmakuMatchRow& m, size_t seed = 0);

// The change set of "danmaku_matches".
struct DanmakuMatchesCompanion {
    Slot<QString> id;
    Slot<QString> mediaRefId;
    Slot<QString> serverId;
    Slot<qint64> episodeId;
    Slot<QString> animeTitle;
    Slot<QString> episodeTitle;
    Slot<Timestamp> matchedAt;
    // Can be set when writing, but the row has no counterpart and the field list no entry for it.
    Slot<qint64> rowid;

    static const TableInfo& table() { return danmakuMatchesTable(); }
    // Required columns come first and the omissible ones last, so matchedAt stands before the
    // titles here although it follows them in the schema. The three leading strings share a type,
    // and the compiler will not notice if they are passed in the wrong order.
    static DanmakuMatchesCompanion insert(QString id, QString mediaRefId, QString serverId,
                                          qint64 episodeId, Timestamp matchedAt,
                                          Slot<QString> animeTitle = {},
                                          Slot<QString> episodeTitle = {}, Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const DanmakuMatchesCompanion& other) const;
};
size_t qHash(const DanmakuMatchesCompanion& c, size_t seed = 0);

// The fields of "danmaku_matches" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kDanmakuMatchFields = recordFields<DanmakuMatchRow, DanmakuMatchesCompanion>(
    "DanmakuMatche", "DanmakuMatchesCompanion",
    field(u"id", "id", &DanmakuMatchRow::id, &DanmakuMatchesCompanion::id),
    field(u"media_ref_id", "mediaRefId", &DanmakuMatchRow::mediaRefId,
          &DanmakuMatchesCompanion::mediaRefId),
    field(u"server_id", "serverId", &DanmakuMatchRow::serverId, &DanmakuMatchesCompanion::serverId),
    field(u"episode_id", "episodeId", &DanmakuMatchRow::episodeId,
          &DanmakuMatchesCompanion::episodeId),
    field(u"anime_title", "animeTitle", &DanmakuMatchRow::animeTitle,
          &DanmakuMatchesCompanion::animeTitle),
    field(u"episode_title", "episodeTitle", &DanmakuMatchRow::episodeTitle,
          &DanmakuMatchesCompanion::episodeTitle),
    field(u"matched_at", "matchedAt", &DanmakuMatchRow::matchedAt,
          &DanmakuMatchesCompanion::matchedAt));

} // namespace kestro
