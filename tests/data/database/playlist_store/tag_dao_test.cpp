/*
 * Exercises the tag DAO against a real SQLite file: attaching tags to media, counting their use,
 * ordering, limits on names, and the lists that are kept or watched. Most tests add tags, save tag
 * sets through setTagsForMedia, and then read back both through the DAO and through raw SQL,
 * because joins hide some rows. Two tables carry the state: tags holds the usage counters and
 * media_tags the attachments, and the counters deliberately do not follow the number of
 * attachments. The clock moves only when a test advances it, so stamps and recency order are
 * exact.
 */
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "playlist_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Keeps the order of the rows, so comparing the result also checks the sorting of the query.
QStringList tagIds(const std::vector<TagRow>& rows) {
    QStringList out;
    for (const TagRow& t : rows)
        out.append(t.id);
    return out;
}

class TagDaoTest : public PlaylistStoreTest {
protected:
    // Dereferences the optional without a check, so the tag must exist.
    qint64 usage(const QString& id) { return runTask(tags.getTagById(id))->usageCount; }
    // Counts the raw rows, including those whose tag id has no row in tags; getTagsForMedia would
    // leave these out.
    qint64 rowsOf(const QString& mediaRefId) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM media_tags WHERE media_ref_id = ?"),
                      {mediaRefId});
    }
};

TEST_F(TagDaoTest, MediaByTagsMatchesAllOrAny) {
    addTag(QStringLiteral("A"), QStringLiteral("a"));
    addTag(QStringLiteral("B"), QStringLiteral("b"));
    addTag(QStringLiteral("C"), QStringLiteral("c"));
    runTask(tags.setTagsForMedia(QStringLiteral("m1"), {"A"}));
    runTask(tags.setTagsForMedia(QStringLiteral("m2"), {"A", "B"}));
    runTask(tags.setTagsForMedia(QStringLiteral("m3"), {"C", "B", "A"}));
    runTask(tags.setTagsForMedia(QStringLiteral("m4"), {"C"}));

    struct Case {
        QStringList tagIds;
        bool matchAll;
        QStringList expected;
    };
    // With matchAll a media needs as many distinct matching tags as the list has entries. For A
    // and B that is 2: m2 and m3 reach it, while m1 has just one. The order of the ids makes no
    // difference, an empty list matches nothing in either mode, and ids with quotes in them are
    // compared as plain text.
    const std::vector<Case> cases = {
        {{"A", "B"}, true, {"m2", "m3"}},
        {{"A", "B"}, false, {"m1", "m2", "m3"}},
        {{"B", "A"}, true, {"m2", "m3"}},
        {{"A", "B", "C"}, true, {"m3"}},
        {{"C"}, true, {"m3", "m4"}},
        {{"A", "C"}, false, {"m1", "m2", "m3", "m4"}},
        // The count is the list's length: a repeated id asks for a second distinct tag.
        {{"A", "A"}, true, {}},
        {{"A", "A"}, false, {"m1", "m2", "m3"}},
        {{"A", "ghost"}, true, {}},
        {{"A", "ghost"}, false, {"m1", "m2", "m3"}},
        {{"ghost"}, false, {}},
        {{}, true, {}},
        {{}, false, {}},
        {{"A') OR 1=1 --"}, false, {}},
        {{"A", "B' OR '1'='1"}, true, {}},
    };
    for (const Case& c : cases) {
        // The result is sorted first, so these cases say nothing about the order in which the DAO
        // returns the ids.
        EXPECT_EQ(sorted(runTask(tags.getMediaIdsByTags(c.tagIds, c.matchAll))), c.expected)
            << c.tagIds.join(u',').toStdString() << (c.matchAll ? " all" : " any");
    }
}

TEST_F(TagDaoTest, AnEmptyTagListRunsNoStatement) {
    // A database whose file is not SQLite: every statement fails.
    const QString path = temp.writeFile(QStringLiteral("broken/kestro.db"),
                                        QByteArray("this is not a database file\n").repeated(64));
    // Opening succeeds even on this file; the failure appears when the first statement runs.
    auto broken = AppDatabase::openFile(path);
    TagDao brokenTags(*broken);
    // Confirms that a read really fails on this database. Without that, the empty results below
    // would not show that no statement was run.
    ASSERT_TRUE(runTaskFailure(brokenTags.getAllTags()));
    EXPECT_TRUE(runTask(brokenTags.getMediaIdsByTags({}, true)).isEmpty());
    EXPECT_TRUE(runTask(brokenTags.getMediaIdsByTags({}, false)).isEmpty());
}

TEST_F(TagDaoTest, SavingATagSetReplacesTheRowsAndCountsEveryAssignment) {
    addTag(QStringLiteral("A"), QStringLiteral("a"));
    addTag(QStringLiteral("B"), QStringLiteral("b"));
    const QString media = QStringLiteral("s1:/movies/a.mkv");

    runTask(tags.setTagsForMedia(media, {"A", "B"}));
    // Moves time on so that rows written by the second save can be told from those of the first.
    clock.advance(std::chrono::seconds(5));
    runTask(tags.setTagsForMedia(media, {"A", "B"}));
    // The second save leaves two rows, not four, yet raises both counters to 2: usageCount counts
    // assignments made over time, not current attachments.
    EXPECT_EQ(rowsOf(media), 2);
    EXPECT_EQ(usage(QStringLiteral("A")), 2);
    EXPECT_EQ(usage(QStringLiteral("B")), 2);
    EXPECT_EQ(runTask(tags.getTagById(QStringLiteral("A")))->updatedAt, at(5));
    // The minimum is the telling value: one surviving row from the first save would pull it back
    // to the start time.
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(added_at) FROM media_tags")),
              timestampToSeconds(at(5)));

    runTask(tags.setTagsForMedia(media, {"B"}));
    EXPECT_EQ(tagIds(runTask(tags.getTagsForMedia(media))), (QStringList{"B"}));
    // Dropping a tag from a media does not lower its counter. A stays at 2, while B, assigned a
    // third time, goes to 3.
    EXPECT_EQ(usage(QStringLiteral("A")), 2);
    EXPECT_EQ(usage(QStringLiteral("B")), 3);

    // An empty list is the way to untag a media: its rows go and the counters stay.
    runTask(tags.setTagsForMedia(media, {}));
    EXPECT_EQ(rowsOf(media), 0);
    EXPECT_EQ(usage(QStringLiteral("B")), 3);
}

TEST_F(TagDaoTest, AFailedSaveRollsTheWholeReplacementBack) {
    addTag(QStringLiteral("A"), QStringLiteral("a"));
    addTag(QStringLiteral("B"), QStringLiteral("b"));
    const QString media = QStringLiteral("m1");
    runTask(tags.setTagsForMedia(media, {"A"}));

    // The second attachment of B breaks UNIQUE(media_ref_id, tag_id).
    const auto failure = runTaskFailure(tags.setTagsForMedia(media, {"B", "B"}));
    // Stops here if the save went through, since rethrowing a null exception_ptr below would be
    // undefined behaviour.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteError& e) {
        EXPECT_TRUE(e.isConstraint());
    } catch (...) {
        ADD_FAILURE() << "a duplicate attachment should fail with SQLite's constraint error";
    }
    // A is attached again and B's counter is back at 0, so the removal of the old rows and the
    // count for the first B are undone along with the failed insert.
    EXPECT_EQ(tagIds(runTask(tags.getTagsForMedia(media))), (QStringList{"A"}));
    EXPECT_EQ(usage(QStringLiteral("A")), 1);
    EXPECT_EQ(usage(QStringLiteral("B")), 0);

    // The connection form is a savepoint inside a caller's transaction: only it rolls back.
    auto body = [this, media](DbConnection& c) {
        // Done before the nested save so there is outer work to lose: A goes from 1 to 2 here.
        tags.incrementUsageCount(c, QStringLiteral("A"), at(1));
        try {
            // B and the first A go in before the second A fails, so the savepoint has both rows
            // and counter changes to undo.
            tags.setTagsForMedia(c, media, {"B", "A", "A"}, at(1));
        } catch (const SqliteError&) {
            // The exception must be caught inside the body. If it escaped, the outer transaction
            // would roll back too and take the first increment with it.
            return true;
        }
        return false;
    };
    EXPECT_TRUE(runTask(db->transaction(std::move(body))));
    // 2 means the outer increment was committed and the one from the failed save was not: losing
    // both would give 1, keeping both would give 3 or more.
    EXPECT_EQ(usage(QStringLiteral("A")), 2);
    EXPECT_EQ(usage(QStringLiteral("B")), 0);
    EXPECT_EQ(tagIds(runTask(tags.getTagsForMedia(media))), (QStringList{"A"}));
}

TEST_F(TagDaoTest, AnUnknownTagIdIsStoredButCountsNothing) {
    addTag(QStringLiteral("A"), QStringLiteral("a"), 0, 4);
    // No row matches this id, so nothing is updated, no tag is created, and the call still
    // completes without an error.
    runTask(tags.incrementUsageCount(QStringLiteral("ghost")));
    EXPECT_FALSE(runTask(tags.getTagById(QStringLiteral("ghost"))));
    EXPECT_EQ(usage(QStringLiteral("A")), 4);

    runTask(tags.setTagsForMedia(QStringLiteral("m1"), {"ghost"}));
    EXPECT_EQ(rowsOf(QStringLiteral("m1")), 1);
    EXPECT_FALSE(runTask(tags.getTagById(QStringLiteral("ghost"))));
    EXPECT_TRUE(runTask(tags.getTagsForMedia(QStringLiteral("m1"))).empty()); // inner join
    // The total comes from the attachments alone, so a media whose sole tag is unknown still
    // counts as tagged.
    EXPECT_EQ(runTask(tags.getTotalTaggedMediaCount()), 1);

    clock.advance(std::chrono::seconds(7));
    runTask(tags.incrementUsageCount(QStringLiteral("A")));
    const TagRow a = *runTask(tags.getTagById(QStringLiteral("A")));
    EXPECT_EQ(a.usageCount, 5);
    // An increment also stamps updatedAt from the clock; createdAt keeps its first value.
    EXPECT_EQ(a.updatedAt, at(7));
    EXPECT_EQ(a.createdAt, at(0));
}

TEST_F(TagDaoTest, TagListsAreOrderedAsEachReadAsks) {
    addTag(QStringLiteral("t1"), QStringLiteral("Zebra"), 2, 0);
    addTag(QStringLiteral("t2"), QStringLiteral("apple"), 1, 0);
    addTag(QStringLiteral("t3"), QStringLiteral("Mango"), 0, 5);
    addTag(QStringLiteral("t4"), QStringLiteral("Banana"), 3, 5);
    // Usage count descending, then sort order ascending.
    EXPECT_EQ(tagIds(runTask(tags.getAllTags())), (QStringList{"t3", "t4", "t2", "t1"}));

    // A media's tags by name ascending (binary: capitals first), and only its own.
    runTask(tags.setTagsForMedia(QStringLiteral("m1"), {"t2", "t1", "t3"}));
    runTask(tags.setTagsForMedia(QStringLiteral("m2"), {"t4"}));
    // The names run Mango, Zebra, apple, since lowercase letters sort after capitals in a binary
    // comparison. The order in which the ids were saved plays no part.
    EXPECT_EQ(tagIds(runTask(tags.getTagsForMedia(QStringLiteral("m1")))),
              (QStringList{"t3", "t1", "t2"}));
    EXPECT_TRUE(runTask(tags.getTagsForMedia(QStringLiteral("m3"))).empty());
}

TEST_F(TagDaoTest, MaxSortOrderIsMinusOneWithoutTags) {
    // With no rows, the answer is -1 and not 0, so an empty table differs from one whose highest
    // order is 0.
    EXPECT_EQ(runTask(tags.getMaxSortOrder()), -1);
    addTag(QStringLiteral("t1"), QStringLiteral("a"), 0);
    EXPECT_EQ(runTask(tags.getMaxSortOrder()), 0);
    addTag(QStringLiteral("t2"), QStringLiteral("b"), 6);
    // The result is the largest value, not the number of tags: two tags with orders 0 and 6 give
    // 6.
    EXPECT_EQ(runTask(tags.getMaxSortOrder()), 6);
}

TEST_F(TagDaoTest, TaggedMediaComeMostRecentlyTaggedFirstAndAreCountedOnce) {
    EXPECT_EQ(runTask(tags.getTotalTaggedMediaCount()), 0);
    EXPECT_TRUE(runTask(tags.getAllTaggedMediaIds()).isEmpty());
    addTag(QStringLiteral("A"), QStringLiteral("a"));
    addTag(QStringLiteral("B"), QStringLiteral("b"));

    // Two tags mean two attachment rows for this media, which must still appear once in the list
    // and add 1 to the total.
    runTask(tags.setTagsForMedia(QStringLiteral("old"), {"A", "B"}));
    // The database keeps whole seconds, so a step of less than a second could leave two media with
    // the same stamp and no defined order.
    clock.advance(std::chrono::seconds(10));
    runTask(tags.setTagsForMedia(QStringLiteral("middle"), {"B"}));
    clock.advance(std::chrono::seconds(10));
    runTask(tags.setTagsForMedia(QStringLiteral("new"), {"A"}));
    EXPECT_EQ(runTask(tags.getAllTaggedMediaIds()), (QStringList{"new", "middle", "old"}));
    EXPECT_EQ(runTask(tags.getTotalTaggedMediaCount()), 3);

    // Re-saving moves a media to the front.
    clock.advance(std::chrono::seconds(10));
    runTask(tags.setTagsForMedia(QStringLiteral("old"), {"A", "B"}));
    EXPECT_EQ(runTask(tags.getAllTaggedMediaIds()), (QStringList{"old", "new", "middle"}));

    // Deleting B drops "middle", whose only tag it was.
    runTask(tags.deleteTag(QStringLiteral("B")));
    EXPECT_EQ(runTask(tags.getTotalTaggedMediaCount()), 2);
    EXPECT_FALSE(runTask(tags.getTagById(QStringLiteral("B"))));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM media_tags WHERE tag_id = 'B'")), 0);
    EXPECT_EQ(tagIds(runTask(tags.getTagsForMedia(QStringLiteral("old")))), (QStringList{"A"}));
}

// The all-tagged list is kept between reads. Each case reads it, so that it is kept, then writes
// "media_tags" one way; the next read shows the write. A kept list that missed the write would
// still be the list before it, which every case changes.
TEST_F(TagDaoTest, TheKeptTaggedListFollowsEveryCommittedWriteToMediaTags) {
    addTag(QStringLiteral("A"), QStringLiteral("a"));
    addTag(QStringLiteral("B"), QStringLiteral("b"));
    runTask(tags.setTagsForMedia(QStringLiteral("s1:/old"), {"A"}));
    clock.advance(std::chrono::seconds(10));
    runTask(tags.setTagsForMedia(QStringLiteral("s1:/b-only"), {"B"}));
    clock.advance(std::chrono::seconds(10));
    runTask(tags.setTagsForMedia(QStringLiteral("s2:/x"), {"A"}));

    struct Case {
        const char* write;
        std::function<void()> run;
        QStringList expected;
    };
    // The cases share one database and run in order, each expected list building on the one
    // before, so they cannot be reordered or run singly. Before the first, the stamps are 0 for
    // s1:/old, 10 for s1:/b-only and 20 for s2:/x.
    const std::vector<Case> cases = {
        {"a media tagged",
         [&] {
             clock.advance(std::chrono::seconds(10));
             runTask(tags.setTagsForMedia(QStringLiteral("s1:/new"), {"A"}));
         },
         {"s1:/new", "s2:/x", "s1:/b-only", "s1:/old"}},
        {"a media tagged again, to the front",
         [&] {
             clock.advance(std::chrono::seconds(10));
             runTask(tags.setTagsForMedia(QStringLiteral("s1:/old"), {"A", "B"}));
         },
         {"s1:/old", "s1:/new", "s2:/x", "s1:/b-only"}},
        {"a media untagged",
         [&] { runTask(tags.setTagsForMedia(QStringLiteral("s1:/new"), {})); },
         {"s1:/old", "s2:/x", "s1:/b-only"}},
        {"a tag deleted, with the media it alone tagged",
         [&] { runTask(tags.deleteTag(QStringLiteral("B"))); },
         {"s1:/old", "s2:/x"}},
        {"the store's own tag access tags a media",
         [&] {
             clock.advance(std::chrono::seconds(10));
             // Writes through the database's own tag DAO while the test reads through the
             // fixture's, so the kept list has to notice writes made through another object.
             runTask(db->tagDao().setTagsForMedia(QStringLiteral("s1:/other"), {"A"}));
         },
         {"s1:/other", "s1:/old", "s2:/x"}},
        {"a source's rows deleted by a statement that names no table",
         [&] { exec(QStringLiteral("DELETE FROM media_tags WHERE media_ref_id LIKE 's2:%'")); },
         {"s1:/other", "s1:/old"}},
        {"a transaction over two tables",
         [&] {
             // Neither statement names the tables it writes, and the one that matters comes
             // second. s1:/old was stamped at 40 seconds and s1:/other at 50; adding 100 takes the
             // first to 140 and puts it in front.
             runTask(db->transaction([](DbConnection& c) {
                 c.execute(QStringLiteral("UPDATE tags SET usage_count = 0"));
                 c.execute(QStringLiteral(
                     "UPDATE media_tags SET added_at = added_at + 100 WHERE media_ref_id = ?"),
                           {QStringLiteral("s1:/old")});
             }));
         },
         {"s1:/old", "s1:/other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        // This read is needed although its result is dropped: it makes sure a list is being kept
        // at the moment of the write.
        runTask(tags.getAllTaggedMediaIds());
        c.run();
        EXPECT_EQ(runTask(tags.getAllTaggedMediaIds()), c.expected);
    }

    // With no write to "media_tags" between them, reads hand out the kept list itself.
    const QStringList kept = runTask(tags.getAllTaggedMediaIds());
    // A write to tags alone must not discard the list, since the list is drawn from media_tags.
    addTag(QStringLiteral("C"), QStringLiteral("c"));
    // The same tag twice rolls the whole save back.
    EXPECT_TRUE(runTaskFailure(tags.setTagsForMedia(QStringLiteral("s1:/old"), {"C", "C"})));
    // Compares storage, not contents: a fresh query would return an equal list in a new buffer and
    // pass a plain equality check. It also shows that a save that was rolled back does not count
    // as a write.
    EXPECT_TRUE(runTask(tags.getAllTaggedMediaIds()).isSharedWith(kept));
}

TEST_F(TagDaoTest, HeatmapCountsDistinctMediaAndListsUnusedTagsLast) {
    EXPECT_TRUE(runTask(tags.getTagsWithMediaCount()).empty());
    // Inserted directly because addTag cannot set a colour or an icon, and the full row is
    // compared further down.
    runTask(tags.insertTag(TagsCompanion::insert(QStringLiteral("icon"), QStringLiteral("Icon"),
                                                 at(0), at(0), QStringLiteral("#22C55E"),
                                                 qint64(0xe3a5), qint64(4))));
    addTag(QStringLiteral("unused"), QStringLiteral("Unused"), 1);
    addTag(QStringLiteral("busy"), QStringLiteral("Busy"), 9);
    addTag(QStringLiteral("tie"), QStringLiteral("Tie"), 3);
    runTask(tags.setTagsForMedia(QStringLiteral("m1"), {"busy", "icon"}));
    runTask(tags.setTagsForMedia(QStringLiteral("m2"), {"busy", "tie"}));
    runTask(tags.setTagsForMedia(QStringLiteral("m2"), {"busy", "tie"})); // usage 2, media 1

    // Media count decides first, highest first, and sort order breaks ties. So busy leads with 2
    // media despite sort order 9, and unused comes last with 0 despite having the lowest order, 1.
    const auto heatmap = runTask(tags.getTagsWithMediaCount());
    ASSERT_EQ(heatmap.size(), 4u);
    std::vector<std::pair<QString, qint64>> got;
    for (const auto& row : heatmap)
        got.emplace_back(row.tag.id, row.mediaCount);
    const std::vector<std::pair<QString, qint64>> expected = {
        {QStringLiteral("busy"), 2},
        {QStringLiteral("tie"), 1}, // sort order 3 before 4
        {QStringLiteral("icon"), 1},
        {QStringLiteral("unused"), 0},
    };
    EXPECT_EQ(got, expected);
    // Saving m2 twice gave tie two assignments but a single media, so the counter and the media
    // count differ on purpose.
    EXPECT_EQ(heatmap[1].tag.usageCount, 2);
    EXPECT_EQ(heatmap[2].tag,
              (TagRow{QStringLiteral("icon"), QStringLiteral("Icon"), QStringLiteral("#22C55E"),
                      qint64(0xe3a5), 4, 1, at(0), at(0)}));
    // addTag left icon and colour out, so the joined row must show the null icon and the column's
    // default colour.
    EXPECT_EQ(heatmap[3].tag.iconCodePoint, std::nullopt);
    EXPECT_EQ(heatmap[3].tag.color, u"#6366F1");
}

TEST_F(TagDaoTest, UpdateWritesOnlyPresentSlotsAndNeedsAnId) {
    runTask(tags.insertTag(TagsCompanion::insert(QStringLiteral("t1"), QStringLiteral("Old"), at(0),
                                                 at(0), QStringLiteral("#000000"), qint64(0xe000),
                                                 qint64(2), qint64(3))));
    // Icon, sort order, usage count and creation time are left absent here. They must survive the
    // update as 0xe000, 2, 3 and at(0).
    TagsCompanion edit;
    edit.id = QStringLiteral("t1");
    edit.name = QStringLiteral("New");
    edit.color = QStringLiteral("#3B82F6");
    edit.updatedAt = at(40);
    runTask(tags.updateTag(edit));
    EXPECT_EQ(*runTask(tags.getTagById(QStringLiteral("t1"))),
              (TagRow{QStringLiteral("t1"), QStringLiteral("New"), QStringLiteral("#3B82F6"),
                      qint64(0xe000), 2, 3, at(0), at(40)}));

    TagsCompanion noId;
    noId.name = QStringLiteral("All");
    // The id slot selects the row to change. An update without one is refused before it writes, so
    // the name "All" cannot spread over the table.
    EXPECT_THROW(runTask(tags.updateTag(noId)), InvalidChangeSetError);
    EXPECT_EQ(runTask(tags.getTagById(QStringLiteral("t1")))->name, u"New");
}

TEST_F(TagDaoTest, NamesAreOneToFiftyUtf16CodeUnitsOnInsertAndUpdate) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8F\xB7"); // two code units
    struct NameCase {
        QString name;
        bool accepted;
    };
    // Length is counted in UTF-16 units: 25 emoji make 50 and pass, 26 make 52 and fail, and 25
    // plus one letter make 51 and fail. Counting visible characters would let the last two
    // through.
    const std::vector<NameCase> cases = {
        {QString(), false},         {QString(50, u'n'), true},   {QString(51, u'n'), false},
        {emoji.repeated(25), true}, {emoji.repeated(26), false}, {emoji.repeated(25) + u'n', false},
    };
    // A separate tag for the renames, so the update is tested even where the insert of the same
    // name was refused.
    addTag(QStringLiteral("fixed"), QStringLiteral("Fixed"));
    int n = 0;
    for (const NameCase& c : cases) {
        // A new id per case, so an insert can fail only because of its name and not because of a
        // duplicate key.
        const QString id = QStringLiteral("t%1").arg(n++);
        const auto inserted =
            runTaskFailure(tags.insertTag(TagsCompanion::insert(id, c.name, at(0), at(0))));
        EXPECT_EQ(inserted == nullptr, c.accepted) << "insert of " << c.name.size() << " units";
        EXPECT_EQ(runTask(tags.getTagById(id)).has_value(), c.accepted);

        TagsCompanion rename;
        rename.id = QStringLiteral("fixed");
        rename.name = c.name;
        const auto updated = runTaskFailure(tags.updateTag(rename));
        EXPECT_EQ(updated == nullptr, c.accepted) << "update to " << c.name.size() << " units";
        if (updated) {
            EXPECT_THROW(std::rethrow_exception(updated), InvalidChangeSetError);
        }
        // Holds both ways round: an accepted name is now stored, and after a refusal the tag still
        // has its earlier name, which differs from the refused one in each case.
        EXPECT_EQ(runTask(tags.getTagById(QStringLiteral("fixed")))->name == c.name, c.accepted);
    }
}

TEST_F(TagDaoTest, WatchedTagsOfAMediaFollowEveryWriteThatTouchesThem) {
    addTag(QStringLiteral("A"), QStringLiteral("Alpha"));
    addTag(QStringLiteral("B"), QStringLiteral("Beta"));
    runTask(tags.setTagsForMedia(QStringLiteral("m1"), {"A"}));

    // Declared before watch because the callback refers to both vectors; locals are destroyed in
    // reverse order, so they outlive it.
    std::vector<QStringList> seen;
    std::vector<QString> names;
    auto watch = tags.watchTagsForMedia(QStringLiteral("m1"), [&](const std::vector<TagRow>& list) {
        seen.push_back(tagIds(list));
        names.push_back(list.empty() ? QString() : list.front().name);
    });
    // Waits for the initial list, which comes without a write. The later conditions call
    // seen.back(), which needs at least one entry.
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), (QStringList{"A"}));

    runTask(tags.setTagsForMedia(QStringLiteral("m1"), {"B", "A"}));
    // Saved as B, A but delivered by name, Alpha before Beta. The condition looks at the latest
    // list rather than the number of deliveries, so extra deliveries in between do no harm.
    ASSERT_TRUE(processEventsUntil([&] { return seen.back() == QStringList{"A", "B"}; }));

    TagsCompanion rename;
    rename.id = QStringLiteral("A");
    rename.name = QStringLiteral("Zulu");
    // This changes tags and leaves media_tags alone, yet the watcher must report it: Alpha becomes
    // Zulu, so A moves behind B.
    runTask(tags.updateTag(rename));
    ASSERT_TRUE(processEventsUntil([&] { return seen.back() == QStringList{"B", "A"}; }));
    EXPECT_EQ(names.back(), u"Beta");

    // Deleting the tag takes its attachment along, and the watcher sees the list shrink to A.
    runTask(tags.deleteTag(QStringLiteral("B")));
    ASSERT_TRUE(processEventsUntil([&] { return seen.back() == QStringList{"A"}; }));
}

} // namespace
