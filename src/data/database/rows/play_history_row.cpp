/*
 * Builds the insert change set for "play_histories" and has the macro generate the record methods
 * of both types from kPlayHistoryFields.
 */
#include "data/database/rows/play_history_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(PlayHistoryRow, PlayHistoriesCompanion, kPlayHistoryFields)

PlayHistoriesCompanion PlayHistoriesCompanion::insert(
    QString mediaRefId, qint64 positionMs, qint64 totalMs, Timestamp lastPlayed,
    Slot<bool> finished, Slot<Timestamp> lastPlayedFromFavorites,
    Slot<Timestamp> lastPlayedFromBrowser, Slot<QString> lastPlaybackOrigin, Slot<qint64> rowid) {
    // The four required values convert to present slots, while an argument left at its default
    // stays absent and its column is not written.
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

} // namespace kestro
