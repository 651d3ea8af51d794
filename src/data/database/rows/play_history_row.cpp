#include "data/database/rows/play_history_row.h"

#include <QStringList>

#include "data/database/rows/row_hash.h"

namespace kestro {

namespace {

const QString kMediaRefId = QStringLiteral("media_ref_id");
const QString kPositionMs = QStringLiteral("position_ms");
const QString kTotalMs = QStringLiteral("total_ms");
const QString kFinished = QStringLiteral("finished");
const QString kLastPlayed = QStringLiteral("last_played");
const QString kLastPlayedFromFavorites = QStringLiteral("last_played_from_favorites");
const QString kLastPlayedFromBrowser = QStringLiteral("last_played_from_browser");
const QString kLastPlaybackOrigin = QStringLiteral("last_playback_origin");

} // namespace

PlayHistory PlayHistory::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    PlayHistory h;
    h.mediaRefId = r.text(kMediaRefId);
    h.positionMs = r.integer(kPositionMs);
    h.totalMs = r.integer(kTotalMs);
    h.finished = r.boolean(kFinished);
    h.lastPlayed = r.timestamp(kLastPlayed);
    h.lastPlayedFromFavorites = r.optTimestamp(kLastPlayedFromFavorites);
    h.lastPlayedFromBrowser = r.optTimestamp(kLastPlayedFromBrowser);
    h.lastPlaybackOrigin = r.optText(kLastPlaybackOrigin);
    return h;
}

ColumnMap PlayHistory::toColumns() const {
    ColumnMap map{{kMediaRefId, sqlText(mediaRefId)},
                  {kPositionMs, sqlInt(positionMs)},
                  {kTotalMs, sqlInt(totalMs)},
                  {kFinished, sqlBool(finished)},
                  {kLastPlayed, sqlTimestamp(lastPlayed)}};
    if (lastPlayedFromFavorites)
        map.emplace_back(kLastPlayedFromFavorites, sqlTimestamp(*lastPlayedFromFavorites));
    if (lastPlayedFromBrowser)
        map.emplace_back(kLastPlayedFromBrowser, sqlTimestamp(*lastPlayedFromBrowser));
    if (lastPlaybackOrigin)
        map.emplace_back(kLastPlaybackOrigin, sqlText(*lastPlaybackOrigin));
    return map;
}

nlohmann::ordered_json PlayHistory::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["mediaRefId"] = mediaRefId.toStdString();
    j["positionMs"] = positionMs;
    j["totalMs"] = totalMs;
    j["finished"] = finished;
    j["lastPlayed"] = timestampToJsonMillis(lastPlayed);
    j["lastPlayedFromFavorites"] = jsonValue(lastPlayedFromFavorites);
    j["lastPlayedFromBrowser"] = jsonValue(lastPlayedFromBrowser);
    j["lastPlaybackOrigin"] = jsonValue(lastPlaybackOrigin);
    return j;
}

QString PlayHistory::toString() const {
    return recordText(
        QStringLiteral("PlayHistory"),
        {QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
         QStringLiteral("positionMs: ") + fieldText(positionMs),
         QStringLiteral("totalMs: ") + fieldText(totalMs),
         QStringLiteral("finished: ") + fieldText(finished),
         QStringLiteral("lastPlayed: ") + fieldText(lastPlayed),
         QStringLiteral("lastPlayedFromFavorites: ") + fieldText(lastPlayedFromFavorites),
         QStringLiteral("lastPlayedFromBrowser: ") + fieldText(lastPlayedFromBrowser),
         QStringLiteral("lastPlaybackOrigin: ") + fieldText(lastPlaybackOrigin)});
}

size_t qHash(const PlayHistory& r, size_t seed) {
    return FieldHash(seed)
        .add(r.mediaRefId)
        .add(r.positionMs)
        .add(r.totalMs)
        .add(r.finished)
        .add(r.lastPlayed)
        .add(r.lastPlayedFromFavorites)
        .add(r.lastPlayedFromBrowser)
        .add(r.lastPlaybackOrigin)
        .value();
}

PlayHistoriesCompanion PlayHistoriesCompanion::insert(
    QString mediaRefId, qint64 positionMs, qint64 totalMs, Timestamp lastPlayed,
    Slot<bool> finished, Slot<Timestamp> lastPlayedFromFavorites,
    Slot<Timestamp> lastPlayedFromBrowser, Slot<QString> lastPlaybackOrigin, Slot<qint64> rowid) {
    PlayHistoriesCompanion c;
    c.mediaRefId = std::move(mediaRefId);
    c.positionMs = positionMs;
    c.totalMs = totalMs;
    c.finished = std::move(finished);
    c.lastPlayed = lastPlayed;
    c.lastPlayedFromFavorites = std::move(lastPlayedFromFavorites);
    c.lastPlayedFromBrowser = std::move(lastPlayedFromBrowser);
    c.lastPlaybackOrigin = std::move(lastPlaybackOrigin);
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap PlayHistoriesCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(kMediaRefId, mediaRefId)
        .integer(kPositionMs, positionMs)
        .integer(kTotalMs, totalMs)
        .boolean(kFinished, finished)
        .timestamp(kLastPlayed, lastPlayed)
        .timestamp(kLastPlayedFromFavorites, lastPlayedFromFavorites)
        .timestamp(kLastPlayedFromBrowser, lastPlayedFromBrowser)
        .text(kLastPlaybackOrigin, lastPlaybackOrigin)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString PlayHistoriesCompanion::toString() const {
    return recordText(
        QStringLiteral("PlayHistoriesCompanion"),
        {QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
         QStringLiteral("positionMs: ") + fieldText(positionMs),
         QStringLiteral("totalMs: ") + fieldText(totalMs),
         QStringLiteral("finished: ") + fieldText(finished),
         QStringLiteral("lastPlayed: ") + fieldText(lastPlayed),
         QStringLiteral("lastPlayedFromFavorites: ") + fieldText(lastPlayedFromFavorites),
         QStringLiteral("lastPlayedFromBrowser: ") + fieldText(lastPlayedFromBrowser),
         QStringLiteral("lastPlaybackOrigin: ") + fieldText(lastPlaybackOrigin),
         QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool PlayHistoriesCompanion::operator==(const PlayHistoriesCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const PlayHistoriesCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro
