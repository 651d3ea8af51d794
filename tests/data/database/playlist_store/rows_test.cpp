/*
 * Checks how playlist, tag and attachment records turn into column maps, JSON and change sets, and
 * how they come back from the database. The first half works mostly on values in memory, where an
 * absent slot, a null slot and a null field must stay distinct. The rest writes through the DAOs
 * or selects rows by hand and rebuilds records from them, which brings in column defaults,
 * whole-second times and prefixed column names.
 */
#include <QSet>
#include <gtest/gtest.h>
#include <vector>

#include "../db_test_support.h"
#include "data/database/rows/media_tag_row.h"
#include "data/database/rows/playlist_item_row.h"
#include "data/database/rows/playlist_row.h"
#include "data/database/rows/tag_row.h"
#include "playlist_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

using RowsTest = PlaylistStoreTest;

TEST_F(RowsTest, InsertFormsOfAutoIncrementTablesLeaveTheIdToTheDatabase) {
    const auto item =
        PlaylistItemsCompanion::insert(QStringLiteral("p1"), QStringLiteral("s1:/a.mkv"), 1, at(0));
    EXPECT_EQ(columnNamesOf(item.toColumns()),
              (QStringList{"playlist_id", "media_ref_id", "position", "added_at"}));
    const auto tag =
        MediaTagsCompanion::insert(QStringLiteral("s1:/a.mkv"), QStringLiteral("t1"), at(0));
    EXPECT_EQ(columnNamesOf(tag.toColumns()), (QStringList{"media_ref_id", "tag_id", "added_at"}));

    // Neither prints a rowid slot; the key-by-text tables print theirs last.
    EXPECT_FALSE(item.toString().contains(u"rowid"));
    // The id does exist as a slot on this companion, but insert() leaves it absent, so it stays
    // out of the column list and SQLite assigns the number.
    EXPECT_TRUE(item.toString().startsWith(u"PlaylistItemsCompanion(id: absent, playlistId: p1"));
    EXPECT_FALSE(tag.toString().contains(u"rowid"));
    EXPECT_TRUE(PlaylistsCompanion().toString().endsWith(u"updatedAt: absent, rowid: absent)"));
    EXPECT_TRUE(TagsCompanion().toString().endsWith(u"updatedAt: absent, rowid: absent)"));

    // AUTOINCREMENT: ids follow on, and a deleted last id is never handed out again.
    const qint64 first = runTask(playlists.addItemToPlaylist(item));
    // The same change set goes in twice and both inserts succeed, since a playlist may hold a
    // media twice. No playlist p1 exists here either, and the insert does not object.
    const qint64 second = runTask(playlists.addItemToPlaylist(item));
    EXPECT_EQ(second, first + 1);
    // This removes the highest id on purpose. A plain rowid table would choose the largest
    // remaining id plus one, which is the value of second again.
    exec(QStringLiteral("DELETE FROM playlist_items WHERE id = ?"), {second},
         {QStringLiteral("playlist_items")});
    EXPECT_GT(runTask(playlists.addItemToPlaylist(item)), second);

    runTask(tags.setTagsForMedia(QStringLiteral("s1:/a.mkv"), {QStringLiteral("t1")}));
    const qint64 tagRow = scalar(QStringLiteral("SELECT MAX(id) FROM media_tags"));
    // Saving an unchanged tag set still deletes and reinserts its row, so the attachment gets a
    // new, higher id. Code must not hold on to media_tags ids across saves.
    runTask(tags.setTagsForMedia(QStringLiteral("s1:/a.mkv"), {QStringLiteral("t1")}));
    EXPECT_GT(scalar(QStringLiteral("SELECT MAX(id) FROM media_tags")), tagRow);
}

TEST_F(RowsTest, RecordColumnMapsLeaveNullFieldsOut) {
    // The values are positional: no cover, not default, 2 items, sort order 5. Eight fields minus
    // the null cover leave seven columns.
    const PlaylistRow playlist{
        QStringLiteral("p1"), QStringLiteral("Mine"), std::nullopt, false, 2, 5, at(0), at(1)};
    EXPECT_EQ(columnNamesOf(playlist.toColumns()),
              (QStringList{"id", "name", "is_default", "item_count", "sort_order", "created_at",
                           "updated_at"}));
    PlaylistRow withCover = playlist;
    withCover.cover = QStringLiteral("cover.jpg");
    EXPECT_EQ(withCover.toColumns().size(), 8u);

    const TagRow tag{QStringLiteral("t1"),
                     QStringLiteral("Drama"),
                     QStringLiteral("#22C55E"),
                     std::nullopt,
                     0,
                     0,
                     at(0),
                     at(0)};
    // The zero counters stay in the map; a null icon is the one thing left out, giving 7 of 8
    // columns. Being zero is not the same as being null.
    EXPECT_FALSE(columnNamesOf(tag.toColumns()).contains(u"icon_code_point"));
    EXPECT_EQ(tag.toColumns().size(), 7u);
}

TEST_F(RowsTest, ChangeSetsMapPresentSlotsOnlyAndNullAsSqlNull) {
    PlaylistsCompanion clearCover;
    // A slot has three states: absent leaves the column alone, null writes SQL NULL, and a value
    // writes that value. Clearing a cover therefore needs an explicit null, or the map would be
    // empty and nothing would change.
    clearCover.cover = Slot<QString>::null();
    ASSERT_EQ(clearCover.toColumns().size(), 1u);
    EXPECT_EQ(clearCover.toColumns()[0].first, u"cover");
    EXPECT_EQ(clearCover.toColumns()[0].second, SqlValue(SqlNull{}));
    EXPECT_TRUE(PlaylistsCompanion().toColumns().empty());

    // Equal column maps are equal change sets; absent and null are not the same.
    PlaylistsCompanion sameCover;
    sameCover.cover = Slot<QString>::null();
    EXPECT_EQ(clearCover, sameCover);
    // Equal change sets must hash equally, or hashed containers would treat them as two entries.
    EXPECT_EQ(qHash(clearCover), qHash(sameCover));
    EXPECT_NE(clearCover, PlaylistsCompanion());

    TagsCompanion stamp;
    stamp.updatedAt = at(3);
    EXPECT_EQ(stamp.toColumns(), (ColumnMap{{QStringLiteral("updated_at"), sqlTimestamp(at(3))}}));
}

TEST_F(RowsTest, JsonFormsUseFieldNamesAndMillisecondsAndKeepNullMembers) {
    // The two times pin the rounding direction. 1,999,999 microseconds become 1999 ms, so the
    // fraction is dropped, and -1 microsecond becomes -1 ms rather than 0, so the division rounds
    // down and not towards zero.
    const PlaylistRow playlist{QStringLiteral("p1"),
                               QStringLiteral("Mine"),
                               std::nullopt,
                               true,
                               2,
                               5,
                               Timestamp::fromMicros(1'999'999, true),
                               Timestamp::fromMicros(-1, true)};
    const auto json = playlist.toJson();
    EXPECT_EQ(json.dump(), R"({"id":"p1","name":"Mine","cover":null,"isDefault":true,)"
                           R"("itemCount":2,"sortOrder":5,"createdAt":1999,"updatedAt":-1})");

    const TagRow tag{QStringLiteral("t1"),
                     QStringLiteral("Drama"),
                     QStringLiteral("#22C55E"),
                     std::nullopt,
                     1,
                     4,
                     at(0),
                     at(0)};
    // Unlike the column map, JSON keeps the key of a null field, so the size stays at eight
    // members.
    EXPECT_TRUE(tag.toJson().at("iconCodePoint").is_null());
    EXPECT_EQ(tag.toJson().size(), 8u);

    const PlaylistItemRow item{7, QStringLiteral("p1"), QStringLiteral("s1:x"), 3,
                               Timestamp::fromMicros(1'000)};
    EXPECT_EQ(item.toJson().dump(),
              R"({"id":7,"playlistId":"p1","mediaRefId":"s1:x","position":3,"addedAt":1})");
    const MediaTagRow mediaTag{9, QStringLiteral("s1:x"), QStringLiteral("t1"),
                               Timestamp::fromMicros(2'000)};
    EXPECT_EQ(mediaTag.toJson().dump(), R"({"id":9,"mediaRefId":"s1:x","tagId":"t1","addedAt":2})");
}

TEST_F(RowsTest, RowsReadBackWithColumnDefaultsAndWholeSeconds) {
    // The extra 0.9 seconds tells cutting from rounding: a cut gives at(0) on the way back, while
    // rounding would give at(1).
    const Timestamp created = Timestamp::fromMicros(at(0).microsSinceEpoch + 900'000);
    runTask(playlists.insertPlaylist(PlaylistsCompanion::insert(
        QStringLiteral("p1"), QStringLiteral("Mine"), created, created)));
    runTask(tags.insertTag(
        TagsCompanion::insert(QStringLiteral("t1"), QStringLiteral("Drama"), created, created)));

    const auto playlist = runTask(playlists.getPlaylistById(QStringLiteral("p1")));
    ASSERT_TRUE(playlist);
    // The insert named neither cover, default flag, item count nor sort order, so these values
    // come from the column defaults.
    EXPECT_EQ(*playlist, (PlaylistRow{QStringLiteral("p1"), QStringLiteral("Mine"), std::nullopt,
                                      false, 0, 0, at(0), at(0)}));
    EXPECT_EQ(playlist->createdAt, stored(created));
    // The UTC flag is not stored, and times read from the database come back unflagged. Since the
    // flag takes part in equality, a UTC-flagged time would not equal its stored copy.
    EXPECT_FALSE(playlist->createdAt.isUtc);

    const auto tag = runTask(tags.getTagById(QStringLiteral("t1")));
    ASSERT_TRUE(tag);
    EXPECT_EQ(*tag, (TagRow{QStringLiteral("t1"), QStringLiteral("Drama"),
                            QStringLiteral("#6366F1"), std::nullopt, 0, 0, at(0), at(0)}));
    // The in-memory record with the fraction is not what came back.
    EXPECT_NE(*tag, (TagRow{QStringLiteral("t1"), QStringLiteral("Drama"),
                            QStringLiteral("#6366F1"), std::nullopt, 0, 0, created, created}));

    const qint64 itemId = runTask(playlists.addItemToPlaylist(
        PlaylistItemsCompanion::insert(QStringLiteral("p1"), QStringLiteral("s1:x"), 4, created)));
    const auto items = runTask(playlists.getPlaylistItems(QStringLiteral("p1")));
    ASSERT_EQ(items.size(), 1u);
    // The id returned by the insert is the one the row carries when read.
    EXPECT_EQ(items[0],
              (PlaylistItemRow{itemId, QStringLiteral("p1"), QStringLiteral("s1:x"), 4, at(0)}));
}

TEST_F(RowsTest, EqualRecordsHashEquallyAndEveryFieldCounts) {
    const TagRow base{QStringLiteral("t1"),
                      QStringLiteral("Drama"),
                      QStringLiteral("#22C55E"),
                      std::optional<qint64>(0xe3a5),
                      1,
                      4,
                      at(0),
                      at(1)};
    const TagRow copy = base;
    EXPECT_EQ(base, copy);
    EXPECT_EQ(qHash(base), qHash(copy));
    // The set collapses the two records only if hash and equality agree, so this covers both
    // together.
    EXPECT_EQ(QSet<TagRow>({base, copy}).size(), 1);

    // One copy per field of TagRow, each changed in a single place, so a field forgotten in the
    // comparison shows up by its index. A new field needs a ninth variant.
    std::vector<TagRow> variants(8, base);
    variants[0].id = QStringLiteral("t2");
    // Only the case differs here, so names compare case-sensitively.
    variants[1].name = QStringLiteral("drama");
    variants[2].color = QStringLiteral("#22C55F");
    variants[3].iconCodePoint = std::nullopt;
    variants[4].sortOrder = 2;
    variants[5].usageCount = 5;
    variants[6].createdAt = at(0).toUtc(); // same instant, other flag
    variants[7].updatedAt = at(2);
    for (size_t i = 0; i < variants.size(); ++i)
        EXPECT_NE(variants[i], base) << i;

    const MediaTagRow mediaTag{1, QStringLiteral("m"), QStringLiteral("t"), at(0)};
    MediaTagRow otherMediaTag = mediaTag;
    EXPECT_EQ(qHash(mediaTag), qHash(otherMediaTag));
    otherMediaTag.tagId = QStringLiteral("u");
    EXPECT_NE(mediaTag, otherMediaTag);
}

TEST_F(RowsTest, ANullInANotNullColumnFailsTheWholeRead) {
    // Selecting literals gives a row that the table's own NOT NULL constraint would refuse. Two
    // columns are NULL, name and icon_code_point, but the icon is optional in the record, so name
    // is what makes the read fail.
    auto body = [](DbConnection& c) {
        return c.select(QStringLiteral(
            "SELECT 't1' AS id, NULL AS name, '#000000' AS color, NULL AS icon_code_point, "
            "0 AS sort_order, 0 AS usage_count, 0 AS created_at, 0 AS updated_at"));
    };
    const auto rows = runTask(db->run(std::move(body)));
    ASSERT_EQ(rows.size(), 1u);
    // The select itself succeeds; the error is raised when the record is built, instead of
    // yielding a tag with an empty name.
    EXPECT_THROW(TagRow::fromRow(rows[0]), SqlColumnMissingError);
}

TEST_F(RowsTest, JoinedRowsAreReadUnderTheirTablePrefix) {
    runTask(playlists.insertPlaylist(
        PlaylistsCompanion::insert(QStringLiteral("p1"), QStringLiteral("Mine"), at(0), at(0))));
    runTask(playlists.addItemToPlaylist(
        PlaylistItemsCompanion::insert(QStringLiteral("p1"), QStringLiteral("s1:x"), 1, at(0))));
    auto body = [](DbConnection& c) {
        // The quoted aliases make the dot part of the column name. Given the prefix i, fromRow
        // looks for "i.id", "i.position" and so on, which keeps the item's columns apart from
        // those of a joined table, such as the bare name column here.
        return c.select(
            QStringLiteral("SELECT i.id AS \"i.id\", i.playlist_id AS \"i.playlist_id\", "
                           "i.media_ref_id AS \"i.media_ref_id\", i.position AS \"i.position\", "
                           "i.added_at AS \"i.added_at\", p.name AS name "
                           "FROM playlist_items i JOIN playlists p ON p.id = i.playlist_id"));
    };
    const auto rows = runTask(db->run(std::move(body)));
    ASSERT_EQ(rows.size(), 1u);
    const PlaylistItemRow item = PlaylistItemRow::fromRow(rows[0], QStringLiteral("i"));
    EXPECT_EQ(item.mediaRefId, u"s1:x");
    EXPECT_EQ(item.position, 1);
}

} // namespace
