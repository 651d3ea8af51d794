/*
 * Runs the tag filter from a change of selection to the published list, with its queries going to
 * a database file in a temporary directory. The tests write tags and references through the tag
 * manager, take the filter from the provider container and run the event loop until its loading
 * flag drops. Where the order of queries matters, a job waiting on a promise occupies the
 * database, and the queries behind it go on once the promise is set. The filter lives by the
 * shared pointers the tests hold, so dropping them is part of what is tested.
 */
#include <QStringList>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/tag/tag_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/pages/tag/tag_filter_notifier.h"
#include "presentation/providers/library/library_fakes.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "support/unowned.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The filter over a real database: tags A, B, C and references tagged in turn, one second
// apart, so that "most recently tagged" is well defined.
class TagFilterNotifierTest : public TempDirTest {
protected:
    TagFilterNotifierTest() {
        ref.provide(databaseProvider, unowned(*db));
        TagManager& manager = tags();
        a = runTask(manager.createTag("A", "#EF4444")).id;
        b = runTask(manager.createTag("B", "#22C55E")).id;
        c = runTask(manager.createTag("C", "#3B82F6")).id;
    }

    // Waits out the manager's first load, so that callers neither read nor change a half-read tag
    // list. A load that never ends is recorded as a failure.
    TagManager& tags() {
        TagManager& manager = ref.read(tagManagerProvider);
        EXPECT_TRUE(processEventsUntil([&] { return !manager.state().isLoading; }));
        return manager;
    }
    void tag(const QString& mediaRefId, const QStringList& tagIds) {
        // The clock moves before the write, so two calls never share a time: old.mkv is tagged at
        // one second, new.mkv at two, and the list reads new, old.
        clock.advance(1s);
        runTask(tags().setMediaTags(mediaRefId, tagIds));
    }
    // Every result a finished query publishes, in order.
    void follow(TagFilterNotifier& filter) {
        // The lambda keeps the previous loading flag in its own copy and records only the step
        // from loading to loaded. A change that starts no query, such as opening the panel,
        // therefore adds nothing.
        QObject::connect(&filter, &NotifierBase::changed, &filter,
                         [this, &filter, loading = filter.state().isLoading]() mutable {
                             if (loading && !filter.state().isLoading)
                                 results.push_back(*filter.state().filteredMediaIds);
                             loading = filter.state().isLoading;
                         });
    }
    // Returns at once when the flag is already down, so it waits for a new result only if the call
    // before it raised the flag before returning.
    bool settles(TagFilterNotifier& filter) {
        return processEventsUntil([&] { return !filter.state().isLoading; });
    }
    // Holds the connection thread until the test opens the gate, so that the queries started
    // meanwhile all wait instead of one finishing before the next starts.
    void holdDatabase() {
        // A promise gives out its future once, so a test can hold the database once. The job gets
        // its own copy of the shared future.
        std::shared_future<void> opened = gate.get_future().share();
        held = startTask(db->run([opened](DbConnection&) {
            opened.wait();
            return 0;
        }));
    }
    void releaseDatabase() {
        gate.set_value();
        // Remembered because setting the same promise twice throws, which the destructor has to
        // avoid.
        gateOpen = true;
    }
    ~TagFilterNotifierTest() override {
        // A test that stopped half-way must not leave the connection thread waiting.
        if (!gateOpen && held.isValid())
            gate.set_value();
    }
    static QStringList sorted(QStringList ids) {
        ids.sort();
        return ids;
    }

    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Declared after db and so destroyed before it, which the unowned handle given to
    // databaseProvider relies on.
    ProviderContainer ref;
    QString a, b, c;
    std::vector<QStringList> results;
    std::promise<void> gate;
    bool gateOpen = false;
    SharedFuture<int> held;
};

TEST_F(TagFilterNotifierTest, OpensLoadingThenListsEveryTaggedReferenceNewestFirst) {
    // Held, so that the first query cannot have answered before the first look.
    holdDatabase();
    std::shared_ptr<TagFilterNotifier> empty = watchTagFilter(ref);
    EXPECT_TRUE(empty->state().isLoading) << "the first snapshot a page sees is loading";
    EXPECT_FALSE(empty->state().filteredMediaIds.has_value());
    releaseDatabase();
    ASSERT_TRUE(settles(*empty));
    EXPECT_EQ(empty->state().filteredMediaIds, QStringList()) << "no tags: an empty list, not none";
    EXPECT_TRUE(empty->state().matchAll);
    EXPECT_FALSE(empty->state().isExpanded);
    // With its only holder gone this filter ends, and the next watchTagFilter() builds one that
    // queries the references tagged below.
    empty.reset();

    tag("s:/old.mkv", {a});
    tag("s:/new.mkv", {b});
    std::shared_ptr<TagFilterNotifier> filter = watchTagFilter(ref);
    ASSERT_TRUE(settles(*filter));
    EXPECT_EQ(filter->state().filteredMediaIds, (QStringList{"s:/new.mkv", "s:/old.mkv"}));
}

TEST_F(TagFilterNotifierTest, SelectionChangesQueryAllOrAnyAndAnEmptySelectionListsEverything) {
    tag("s:/abc.mkv", {a, b, c});
    tag("s:/a.mkv", {a});
    tag("s:/b.mkv", {b});
    std::shared_ptr<TagFilterNotifier> filter = watchTagFilter(ref);
    ASSERT_TRUE(settles(*filter));

    filter->toggleTagSelection(a);
    ASSERT_TRUE(settles(*filter));
    EXPECT_EQ(sorted(*filter->state().filteredMediaIds), (QStringList{"s:/a.mkv", "s:/abc.mkv"}));

    // Both A and B must now match: a.mkv lacks B and drops out, which leaves abc.mkv.
    filter->toggleTagSelection(b);
    ASSERT_TRUE(settles(*filter));
    EXPECT_EQ(filter->state().selectedTagIds, (QStringList{a, b}));
    EXPECT_EQ(*filter->state().filteredMediaIds, QStringList{"s:/abc.mkv"}) << "match all";

    filter->setMatchAll(false);
    ASSERT_TRUE(settles(*filter));
    EXPECT_EQ(sorted(*filter->state().filteredMediaIds),
              (QStringList{"s:/a.mkv", "s:/abc.mkv", "s:/b.mkv"}))
        << "match any lists each reference once";

    // Neither call waits for the other: toggling A off leaves B, removing B leaves nothing, and
    // the settled list belongs to that last state.
    filter->toggleTagSelection(a);
    filter->removeTag(b);
    ASSERT_TRUE(settles(*filter));
    EXPECT_TRUE(filter->state().selectedTagIds.isEmpty());
    EXPECT_EQ(*filter->state().filteredMediaIds,
              (QStringList{"s:/b.mkv", "s:/a.mkv", "s:/abc.mkv"}))
        << "removing the last tag lists every tagged reference, newest first";

    // An id without a tag still counts as a selection, so the result is an empty list and not the
    // full one that an empty selection gives.
    filter->toggleTagSelection(QStringLiteral("no-such-tag"));
    ASSERT_TRUE(settles(*filter));
    EXPECT_EQ(filter->state().filteredMediaIds, QStringList()) << "an unknown tag matches nothing";

    filter->clearAllTags();
    ASSERT_TRUE(settles(*filter));
    EXPECT_EQ(filter->state().filteredMediaIds->size(), 3);
}

TEST_F(TagFilterNotifierTest, ModeAndPanelChangesWithNothingSelectedStartNoQuery) {
    tag("s:/a.mkv", {a});
    std::shared_ptr<TagFilterNotifier> filter = watchTagFilter(ref);
    ASSERT_TRUE(settles(*filter));
    int loadingSnapshots = 0;
    // Connected after the first query has settled, so that its loading snapshot is not counted.
    QObject::connect(filter.get(), &NotifierBase::changed, filter.get(),
                     [&] { loadingSnapshots += filter->state().isLoading ? 1 : 0; });

    filter->setMatchAll(false);
    filter->toggleExpanded();
    filter->setMatchAll(true);
    // The condition never holds, so this runs the event loop for 50 ms and gives an unwanted query
    // time to show itself.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_EQ(loadingSnapshots, 0);
    EXPECT_TRUE(filter->state().isExpanded);
    EXPECT_TRUE(filter->state().matchAll);
}

TEST_F(TagFilterNotifierTest, AResultThatANewerQuerySupersededIsNeverPublished) {
    tag("s:/a.mkv", {a});
    tag("s:/ab.mkv", {a, b});
    std::shared_ptr<TagFilterNotifier> filter = watchTagFilter(ref);
    ASSERT_TRUE(settles(*filter));
    // Following starts after the opening query, so results holds nothing but what the two toggles
    // lead to.
    follow(*filter);

    // Both queries run; the first (A alone) comes back first and is dropped.
    holdDatabase();
    filter->toggleTagSelection(a);
    filter->toggleTagSelection(b);
    releaseDatabase();
    ASSERT_TRUE(settles(*filter));
    ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }));
    // Another 50 ms in which a late second result would arrive. A alone would list both
    // references, A with B lists ab.mkv.
    processEventsUntil([] { return false; }, 50ms);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QStringList{"s:/ab.mkv"});
}

TEST_F(TagFilterNotifierTest, LivesWhileHeldAndHandsResultsToTheThumbnailQueueWhenThereIsOne) {
    tag("s:/a.mkv", {a});
    // Without the thumbnail subsystem the result is simply not queued.
    std::shared_ptr<TagFilterNotifier> first = watchTagFilter(ref);
    EXPECT_EQ(watchTagFilter(ref), first) << "one filter while the page holds it";
    ASSERT_TRUE(settles(*first));
    // Leaves a selection and an open panel behind, so that the check for a fresh state further
    // down has something to tell apart.
    first->toggleTagSelection(a);
    first->toggleExpanded();
    ASSERT_TRUE(settles(*first));
    first.reset();

    auto thumbnails = std::make_shared<FakeSmbThumbnailService>();
    // Provided while no filter exists, so the one built next finds the service.
    ref.provide(smbThumbnailServiceProvider, std::static_pointer_cast<SmbThumbnailService>(thumbnails));
    std::shared_ptr<TagFilterNotifier> again = watchTagFilter(ref);
    EXPECT_TRUE(again->state().selectedTagIds.isEmpty()) << "a new visit starts afresh";
    EXPECT_FALSE(again->state().isExpanded);
    ASSERT_TRUE(settles(*again));
    EXPECT_EQ(thumbnails->enqueuedRefs, std::vector<QStringList>{{"s:/a.mkv"}});

    // A query still running when the page goes ends without touching the released filter.
    holdDatabase();
    again->toggleTagSelection(a);
    // A weak pointer observes the filter without keeping it alive.
    const std::weak_ptr<TagFilterNotifier> released = again;
    again.reset();
    EXPECT_TRUE(released.expired()) << "the last holder gone, the filter goes";
    releaseDatabase();
    processEventsUntil([] { return false; }, 50ms);
    // Still the one list from the opening query: the abandoned one queued nothing.
    EXPECT_EQ(thumbnails->enqueuedRefs.size(), 1u);
}

} // namespace
} // namespace kestro::test
