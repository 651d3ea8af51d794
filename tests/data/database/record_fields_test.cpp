/*
 * Compares the hand-written field list of each record with the TableInfo the schema gives for the
 * same table. driftFrom walks both by position and returns a line of text for each disagreement,
 * so an empty list means they agree. One test runs it over the real lists and demands silence; the
 * other feeds it wrong lists and demands exact messages, which shows that the silence means
 * something.
 */
#include <gtest/gtest.h>

#include "data/database/rows/app_meta_row.h"
#include "data/database/rows/credential_secret_row.h"
#include "data/database/rows/danmaku_cache_row.h"
#include "data/database/rows/danmaku_match_row.h"
#include "data/database/rows/danmaku_server_row.h"
#include "data/database/rows/download_row.h"
#include "data/database/rows/media_ref_row.h"
#include "data/database/rows/media_tag_row.h"
#include "data/database/rows/pending_playback_report_row.h"
#include "data/database/rows/play_history_row.h"
#include "data/database/rows/playlist_item_row.h"
#include "data/database/rows/playlist_row.h"
#include "data/database/rows/source_row.h"
#include "data/database/rows/tag_row.h"
#include "data/database/rows/vault_key_row.h"

namespace kestro::test {
namespace {

// Maps a C++ field type to the column kind it has to be stored as. It looks at SlotValue<T> and
// leaves the optional part to a separate check in driftFrom. The matches are exact and whatever is
// not listed counts as a timestamp, so a plain int field is reported as the wrong kind on an
// integer column instead of passing as qint64.
template <typename T> constexpr ColumnKind kindOf() {
    using V = SlotValue<T>;
    if constexpr (std::is_same_v<V, QString>)
        return ColumnKind::text;
    else if constexpr (std::is_same_v<V, bool>)
        return ColumnKind::boolean;
    else if constexpr (std::is_same_v<V, qint64>)
        return ColumnKind::integer;
    else if constexpr (std::is_same_v<V, double>)
        return ColumnKind::real;
    else if constexpr (std::is_same_v<V, QByteArray>)
        return ColumnKind::bytes;
    else
        return ColumnKind::timestamp;
}

// Every way a record's field list can drift from the schema, one line each; empty when they
// agree: same columns in the same order, the schema's field names, a C++ type of the column's
// kind that is optional exactly where the column is nullable, the rowid slot where it has one.
template <typename Form> QStringList driftFrom(const TableInfo& table, const Form& form) {
    QStringList drift;
    if (QLatin1String(form.rowName) != table.recordName)
        drift << QStringLiteral("row name %1, schema %2").arg(form.rowName, table.recordName);
    size_t index = 0;
    // index advances through the schema in step with the field list, so fields are matched by
    // position and not by name. A column left out in the middle therefore also shifts the fields
    // after it, and they are reported as well. The row object inside decltype is never created; it
    // only yields the member's type.
    form.forEach([&](const auto& f) {
        using T = std::remove_cvref_t<decltype(typename Form::RowType{}.*(f.row))>;
        // A list longer than the table has no column to compare with, and reading table.columns at
        // this index would be out of range.
        if (index >= table.columns.size()) {
            drift << QStringLiteral("%1: not in the schema").arg(f.columnName());
            ++index;
            return;
        }
        // From here on messages are named after the schema's column, except for the column check,
        // which names the list's own column first.
        const ColumnInfo& c = table.columns[index++];
        // The four checks are independent, so one misplaced field can add several lines, in this
        // order: column name, field name, kind, optionality.
        if (f.columnName() != c.name)
            drift << QStringLiteral("column %1: schema has %2").arg(f.columnName(), c.name);
        if (QLatin1String(f.name) != c.field)
            drift << QStringLiteral("%1: field %2, schema %3").arg(c.name, f.name, c.field);
        if (kindOf<T>() != c.kind)
            drift << QStringLiteral("%1: type of another kind").arg(c.name);
        if (record_detail::IsOptional<T>::value != c.nullable)
            drift << QStringLiteral("%1: optional %2, nullable %3")
                         .arg(c.name)
                         .arg(record_detail::IsOptional<T>::value)
                         .arg(c.nullable);
    });
    // Whatever the walk did not reach is missing from the list. With a single field against
    // app_meta, index stops at 1 and the column value is reported.
    for (; index < table.columns.size(); ++index)
        drift << QStringLiteral("%1: missing from the field list").arg(table.columns[index].name);
    // The slot is looked up on the companion type, not on the row type, and is compared once per
    // table.
    if (HasRowidSlot<typename Form::ChangesType> != table.hasRowidSlot)
        drift << QStringLiteral("rowid slot %1, schema %2")
                     .arg(HasRowidSlot<typename Form::ChangesType>)
                     .arg(table.hasRowidSlot);
    return drift;
}

TEST(RecordFieldsTest, everyTableMatchesItsFieldList) {
    const std::vector<std::pair<const TableInfo*, QStringList>> tables{
        {&sourcesTable(), driftFrom(sourcesTable(), kSourceFields)},
        {&mediaRefsTable(), driftFrom(mediaRefsTable(), kMediaRefFields)},
        {&playlistsTable(), driftFrom(playlistsTable(), kPlaylistFields)},
        {&playlistItemsTable(), driftFrom(playlistItemsTable(), kPlaylistItemFields)},
        {&playHistoriesTable(), driftFrom(playHistoriesTable(), kPlayHistoryFields)},
        {&tagsTable(), driftFrom(tagsTable(), kTagFields)},
        {&mediaTagsTable(), driftFrom(mediaTagsTable(), kMediaTagFields)},
        {&downloadsTable(), driftFrom(downloadsTable(), kDownloadFields)},
        {&danmakuServersTable(), driftFrom(danmakuServersTable(), kDanmakuServerFields)},
        {&danmakuMatchesTable(), driftFrom(danmakuMatchesTable(), kDanmakuMatchFields)},
        {&danmakuCachesTable(), driftFrom(danmakuCachesTable(), kDanmakuCacheFields)},
        {&pendingPlaybackReportsTable(),
         driftFrom(pendingPlaybackReportsTable(), kPendingPlaybackReportFields)},
        {&vaultKeysTable(), driftFrom(vaultKeysTable(), kVaultKeyFields)},
        {&credentialSecretsTable(), driftFrom(credentialSecretsTable(), kCredentialSecretFields)},
        {&appMetaTable(), driftFrom(appMetaTable(), kAppMetaFields)},
    };
    // Must stop the test on a mismatch, because the loop indexes schemaTables() by the position in
    // this list. It also catches a table that was added to the schema but not here.
    ASSERT_EQ(tables.size(), schemaTables().size());
    for (size_t i = 0; i < tables.size(); ++i) {
        // Compares addresses, so the table functions have to return the very objects that
        // schemaTables() points to.
        EXPECT_EQ(tables[i].first, schemaTables()[i]) << "table " << i << " out of schema order";
        EXPECT_TRUE(tables[i].second.isEmpty())
            << tables[i].first->name.toStdString() << ":\n"
            << tables[i].second.join(QLatin1Char('\n')).toStdString();
    }
}

// A list that skips a column, misnames a field or swaps two columns is named line by line.
TEST(RecordFieldsTest, aDriftedListIsNamed) {
    // Leaves out the last column, so no later field is shifted and exactly one line is expected.
    constexpr auto skipped = recordFields<AppMetaRow, AppMetaCompanion>(
        "AppMetaRow", "AppMetaCompanion",
        field(u"key", "key", &AppMetaRow::key, &AppMetaCompanion::key));
    EXPECT_EQ(driftFrom(appMetaTable(), skipped),
              QStringList{QStringLiteral("value: missing from the field list")});

    // Holds two separate mistakes: the second field is called playlist where the schema says
    // playlistId, and the last two columns have changed places.
    constexpr auto misnamed = recordFields<PlaylistItemRow, PlaylistItemsCompanion>(
        "PlaylistItem", "PlaylistItemsCompanion",
        field(u"id", "id", &PlaylistItemRow::id, &PlaylistItemsCompanion::id),
        field(u"playlist_id", "playlist", &PlaylistItemRow::playlistId,
              &PlaylistItemsCompanion::playlistId),
        field(u"media_ref_id", "mediaRefId", &PlaylistItemRow::mediaRefId,
              &PlaylistItemsCompanion::mediaRefId),
        field(u"added_at", "addedAt", &PlaylistItemRow::addedAt, &PlaylistItemsCompanion::addedAt),
        field(u"position", "position", &PlaylistItemRow::position,
              &PlaylistItemsCompanion::position));
    // The swap costs three lines per column, because position and added_at differ in name, field
    // and kind. There is no line about optionality, since both agree on that. The order of the
    // lines is part of the check.
    EXPECT_EQ(driftFrom(playlistItemsTable(), misnamed),
              (QStringList{QStringLiteral("playlist_id: field playlist, schema playlistId"),
                           QStringLiteral("column added_at: schema has position"),
                           QStringLiteral("position: field addedAt, schema position"),
                           QStringLiteral("position: type of another kind"),
                           QStringLiteral("column position: schema has added_at"),
                           QStringLiteral("added_at: field position, schema addedAt"),
                           QStringLiteral("added_at: type of another kind")}));
}

} // namespace
} // namespace kestro::test
