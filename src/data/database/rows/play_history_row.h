/*
 * Pairs a full record of "play_histories" with a partial one for writes, and ties both to their
 * columns in kPlayHistoryFields. A row has a member for each listed column, std::optional where it
 * may be NULL, while a companion holds slots that can be absent and so leave their column alone. A
 * new column needs a member in both structs and an entry in the list, whose two member pointers
 * must name the same field.
 */
#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "play_histories": how far a media reference was played, and when and from where.
struct PlayHistoryRow {
    QString mediaRefId;
    // The initializers give a default-built row defined numbers, since a bare qint64 or bool
    // member would stay uninitialized.
    qint64 positionMs = 0;
    qint64 totalMs = 0;
    bool finished = false;
    // Bound as whole seconds, so any finer part does not survive a write.
    Timestamp lastPlayed;
    // std::nullopt stands for SQL NULL, here and in the two members below.
    std::optional<Timestamp> lastPlayedFromFavorites;
    std::optional<Timestamp> lastPlayedFromBrowser;
    std::optional<QString> lastPlaybackOrigin;

    static const TableInfo& table() { return playHistoriesTable(); }
    static PlayHistoryRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const PlayHistoryRow&) const = default;
};
// Has to agree with operator==: equal rows must hash alike, or QSet and QHash lookups miss them.
size_t qHash(const PlayHistoryRow& r, size_t seed = 0);

// The change set of "play_histories".
struct PlayHistoriesCompanion {
    Slot<QString> mediaRefId;
    Slot<qint64> positionMs;
    Slot<qint64> totalMs;
    Slot<bool> finished;
    Slot<Timestamp> lastPlayed;
    Slot<Timestamp> lastPlayedFromFavorites;
    Slot<Timestamp> lastPlayedFromBrowser;
    Slot<QString> lastPlaybackOrigin;
    // Has no member in PlayHistoryRow and no entry in kPlayHistoryFields, so a row read back does
    // not carry it.
    Slot<qint64> rowid;

    static const TableInfo& table() { return playHistoriesTable(); }
    // An omitted slot argument is {}, which means absent and not null; pass Slot::null() to write
    // NULL.
    static PlayHistoriesCompanion insert(QString mediaRefId, qint64 positionMs, qint64 totalMs,
                                         Timestamp lastPlayed, Slot<bool> finished = {},
                                         Slot<Timestamp> lastPlayedFromFavorites = {},
                                         Slot<Timestamp> lastPlayedFromBrowser = {},
                                         Slot<QString> lastPlaybackOrigin = {},
                                         Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const PlayHistoriesCompanion& other) const;
};
size_t qHash(const PlayHistoriesCompanion& c, size_t seed = 0);

// The fields of "play_histories" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kPlayHistoryFields = recordFields<PlayHistoryRow, PlayHistoriesCompanion>(
    "PlayHistory", "PlayHistoriesCompanion",
    field(u"media_ref_id", "mediaRefId", &PlayHistoryRow::mediaRefId,
          &PlayHistoriesCompanion::mediaRefId),
    field(u"position_ms", "positionMs", &PlayHistoryRow::positionMs,
          &PlayHistoriesCompanion::positionMs),
    field(u"total_ms", "totalMs", &PlayHistoryRow::totalMs, &PlayHistoriesCompanion::totalMs),
    field(u"finished", "finished", &PlayHistoryRow::finished, &PlayHistoriesCompanion::finished),
    field(u"last_played", "lastPlayed", &PlayHistoryRow::lastPlayed,
          &PlayHistoriesCompanion::lastPlayed),
    field(u"last_played_from_favorites", "lastPlayedFromFavorites",
          &PlayHistoryRow::lastPlayedFromFavorites,
          &PlayHistoriesCompanion::lastPlayedFromFavorites),
    field(u"last_played_from_browser", "lastPlayedFromBrowser",
          &PlayHistoryRow::lastPlayedFromBrowser, &PlayHistoriesCompanion::lastPlayedFromBrowser),
    field(u"last_playback_origin", "lastPlaybackOrigin", &PlayHistoryRow::lastPlaybackOrigin,
          &PlayHistoriesCompanion::lastPlaybackOrigin));

} // namespace kestro
