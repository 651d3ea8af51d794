/*
 * Runs the tag manager against a real database file in a temporary directory, from loading and
 * creating tags to assigning, filtering, counting, renaming and deleting them. A test calls
 * start() first, because the other helpers go through the manager it builds. Operations run to
 * completion through runTask, after which the tests read the manager's in-memory state, query it
 * again or look into the database directly. A scripted clock supplies the time, so timestamps can
 * be compared exactly.
 */
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/daos/tag_dao.h"
#include "domain/tag/tag_manager.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

// Takes a copy, so the argument is untouched. It is used where the order of media ids is not part
// of the check; the expected lists must then be written in sorted order.
QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

// A fresh database file and a manager over it, started and loaded.
class TagManagerTest : public TempDirTest {
protected:
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Declared after `db` so that it is destroyed first, since it is built on that database.
    std::unique_ptr<TagManager> manager;

    // Loading goes on after the constructor returns, so events are processed until isLoading
    // clears. A failed load clears it too, so callers that care must look at the error. The
    // reference is valid until the next start().
    TagManager& start() {
        manager = std::make_unique<TagManager>(*db);
        EXPECT_TRUE(processEventsUntil([this] { return !manager->state().isLoading; }));
        return *manager;
    }

    // Keeps the order of the state's list, which the tests compare on purpose.
    QStringList stateNames() const {
        QStringList names;
        for (const TagModel& tag : manager->state().tags)
            names << tag.name;
        return names;
    }
    QString create(const QString& name) { return runTask(manager->createTag(name, "#112233")).id; }
};

// Sort orders count up from 0 in order of creation. The second tag is also read back from the
// database, to show that the stored row and the returned model agree.
TEST_F(TagManagerTest, CreatesTagsAfterTheLastSortOrderWithNoUsage) {
    TagManager& m = start();
    EXPECT_TRUE(m.state().tags.empty());
    EXPECT_FALSE(m.state().error);

    const TagModel first = runTask(m.createTag("Drama", "#FF0000"));
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_EQ(first.name, "Drama");
    EXPECT_EQ(first.color, "#FF0000");
    EXPECT_EQ(first.usageCount, 0);
    EXPECT_FALSE(first.iconCodePoint);
    EXPECT_EQ(first.createdAt, clock.now());
    EXPECT_EQ(first.updatedAt, clock.now());
    EXPECT_EQ(m.state().tags, std::vector<TagModel>{first}) << "the list was reloaded";

    const TagModel second = runTask(m.createTag("Comedy", "#00FF00"));
    EXPECT_EQ(second.sortOrder, 1);
    EXPECT_NE(second.id, first.id);
    const auto stored = runTask(db->tagDao().getTagById(second.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(TagModel::fromDb(*stored), second);
}

// B has the higher sort order (1 against 0), yet moves ahead of A once it has been used. Saving
// the same selection twice gives a usage count of 2 but a media count of 1.
TEST_F(TagManagerTest, UsedTagsComeFirstAndEachSaveCountsAsUse) {
    TagManager& m = start();
    const QString a = create("A");
    const QString b = create("B");
    EXPECT_EQ(stateNames(), (QStringList{"A", "B"}));

    runTask(m.setMediaTags("s1:/m.mkv", {b}));
    runTask(m.setMediaTags("s1:/m.mkv", {b})); // the same selection saved again
    EXPECT_EQ(stateNames(), (QStringList{"B", "A"})) << "a new tag comes after used ones";
    EXPECT_EQ(m.state().getTagById(b)->usageCount, 2);

    const std::vector<TagHeatmapItem> heatmap = runTask(m.getHeatmapData());
    ASSERT_EQ(heatmap.size(), 2u);
    EXPECT_EQ(heatmap[0].tag.id, b);
    EXPECT_EQ(heatmap[0].mediaCount, 1) << "the heatmap counts media, not saves";
    // Unused tags stay in the heatmap with a count of zero.
    EXPECT_EQ(heatmap[1].tag.id, a);
    EXPECT_EQ(heatmap[1].mediaCount, 0);
}

TEST_F(TagManagerTest, FiltersByAllOrAnyOfTheTags) {
    TagManager& m = start();
    const QString a = create("A");
    const QString b = create("B");
    const QString c = create("C");
    runTask(m.setMediaTags("s1:/abc", {a, b, c}));
    runTask(m.setMediaTags("s1:/a", {a}));
    runTask(m.setMediaTags("s1:/c", {c}));

    struct Case {
        QStringList tags;
        bool matchAll;
        QStringList media;
    };
    // For {a, b}, matching all leaves only /abc, while matching either adds /a, which carries just
    // a. An empty selection matches nothing in both modes, rather than everything.
    const std::vector<Case> cases = {
        {{a, b}, true, {"s1:/abc"}},
        {{a, b}, false, {"s1:/a", "s1:/abc"}},
        {{a}, true, {"s1:/a", "s1:/abc"}},
        {{b, c}, false, {"s1:/abc", "s1:/c"}},
        {{}, true, {}},
        {{}, false, {}},
        {{"unknown"}, false, {}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message()
                     << cs.tags.join(",").toStdString() << " all " << cs.matchAll);
        EXPECT_EQ(sorted(runTask(m.filterMediaByTags(cs.tags, cs.matchAll))), cs.media);
    }
    // Counts distinct media: five assignments over three items give 3.
    EXPECT_EQ(runTask(m.getTotalTaggedMediaCount()), 3);
    EXPECT_EQ(sorted(runTask(m.getAllTaggedMediaIds())),
              (QStringList{"s1:/a", "s1:/abc", "s1:/c"}));
}

// Zeta is created first and passed first, so neither creation order nor argument order can explain
// Alpha leading.
TEST_F(TagManagerTest, MediaTagsComeByName) {
    TagManager& m = start();
    const QString z = create("Zeta");
    const QString a = create("Alpha");
    runTask(m.setMediaTags("s1:/m", {z, a}));
    std::vector<QString> names;
    for (const TagModel& tag : runTask(m.getMediaTags("s1:/m")))
        names.push_back(tag.name);
    EXPECT_EQ(names, (std::vector<QString>{"Alpha", "Zeta"}));
    EXPECT_TRUE(runTask(m.getMediaTags("s1:/untagged")).empty());
}

TEST_F(TagManagerTest, HeatmapOfUnusedTagsFollowsTheSortOrder) {
    TagManager& m = start();
    EXPECT_TRUE(runTask(m.getHeatmapData()).empty());
    for (const char* name : {"first", "second", "third"})
        create(name);
    QStringList names;
    for (const TagHeatmapItem& item : runTask(m.getHeatmapData())) {
        names << item.tag.name;
        EXPECT_EQ(item.mediaCount, 0);
    }
    EXPECT_EQ(names, (QStringList{"first", "second", "third"}));
}

TEST_F(TagManagerTest, UpdatingWritesNameColourAndTimeOnly) {
    TagManager& m = start();
    const QString a = create("A");
    // Gives the tag a usage count of 1, so an update that reset the counter would be noticed.
    runTask(m.setMediaTags("s1:/m", {a}));
    const TagModel before = *m.state().getTagById(a);

    // Moves time on so that updatedAt must differ from createdAt.
    clock.advance(std::chrono::seconds(30));
    runTask(m.updateTag(a, "Renamed", "#ABCDEF"));
    const TagModel after = *m.state().getTagById(a);
    EXPECT_EQ(after.name, "Renamed");
    EXPECT_EQ(after.color, "#ABCDEF");
    EXPECT_EQ(after.updatedAt, clock.now());
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_EQ(after.sortOrder, before.sortOrder);
    EXPECT_EQ(after.usageCount, before.usageCount);

    // Updating an unknown id completes without adding a tag.
    runTask(m.updateTag("missing", "X", "#000000"));
    EXPECT_EQ(m.state().tags.size(), 1u);
}

TEST_F(TagManagerTest, DeletingATagRemovesItFromEveryMedia) {
    TagManager& m = start();
    const QString a = create("A");
    const QString b = create("B");
    runTask(m.setMediaTags("s1:/x", {a, b}));
    runTask(m.setMediaTags("s1:/y", {a}));

    runTask(m.deleteTag(a));
    EXPECT_FALSE(m.state().getTagById(a));
    EXPECT_EQ(stateNames(), QStringList{"B"});
    EXPECT_EQ(runTask(m.getMediaTags("s1:/x")).size(), 1u);
    EXPECT_TRUE(runTask(m.getMediaTags("s1:/y")).empty());
    // /y lost its only tag and no longer counts as tagged; /x still has B, so the total falls from
    // 2 to 1.
    EXPECT_EQ(runTask(m.getTotalTaggedMediaCount()), 1);
}

TEST_F(TagManagerTest, AFailedAssignmentChangesNothing) {
    TagManager& m = start();
    const QString a = create("A");
    const QString b = create("B");
    runTask(m.setMediaTags("s1:/m", {a}));
    const TagManagerState before = m.state();

    // The same id twice breaks the unique assignment: the whole replacement rolls back.
    EXPECT_TRUE(runTaskFailure(m.setMediaTags("s1:/m", {b, b})));
    EXPECT_EQ(m.state(), before);
    const auto tags = runTask(m.getMediaTags("s1:/m"));
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].id, a);
    // Read from the database rather than the state, to show that the rolled-back save left no
    // usage behind for B.
    EXPECT_EQ(runTask(db->tagDao().getTagById(b))->usageCount, 0);
}

TEST_F(TagManagerTest, AFailedStartReportsTheError) {
    // A plain file stands where the database path needs a directory, so the database cannot be
    // opened. `db` is replaced before start(), and the failure surfaces in the manager's state
    // once loading ends.
    temp.writeFile("file", "x");
    db = AppDatabase::openFile(temp.filePath("file/kestro.db"));
    TagManager& m = start();
    EXPECT_TRUE(m.state().tags.empty());
    ASSERT_TRUE(m.state().error);
    EXPECT_FALSE(m.state().error->isEmpty());
    EXPECT_FALSE(m.state().getTagById("any"));
}

} // namespace
} // namespace kestro::test
