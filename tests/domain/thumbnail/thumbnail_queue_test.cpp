// The background queue's bookkeeping: order by priority and age, the cap of 100, retries,
// requeues and the ids it refuses.
#include <gtest/gtest.h>

#include "domain/thumbnail/thumbnail_queue.h"

namespace kestro {
namespace {

// The id also fills the path fields, and createdUs sets the age that orders tasks of equal
// priority.
ThumbnailTask queuedTask(const QString& id, ThumbnailPriority priority, std::int64_t createdUs) {
    return ThumbnailTask{id, "s", id, id, priority, ThumbnailTaskStatus::pending, 0,
                         Timestamp::fromMicros(createdUs)};
}

QStringList pendingIds(const ThumbnailQueue& queue) {
    QStringList ids;
    for (const ThumbnailTask& task : queue.pendingTasks())
        ids << task.id;
    return ids;
}

TEST(ThumbnailQueueTest, VisibleFirstThenOlderAndEachIdOnce) {
    ThumbnailQueue queue;
    // Four tasks go in and three are accepted, since the second v1 repeats an id already pending.
    // v1 comes before v2 because it is older (2 against 3), though it was added later, and b1 is
    // last despite being the oldest of all.
    EXPECT_EQ(queue.enqueueBatch({queuedTask("b1", ThumbnailPriority::background, 1),
                                  queuedTask("v2", ThumbnailPriority::visible, 3),
                                  queuedTask("v1", ThumbnailPriority::visible, 2),
                                  queuedTask("v1", ThumbnailPriority::visible, 9)}),
              3);
    EXPECT_EQ(pendingIds(queue), (QStringList{"v1", "v2", "b1"}));

    const std::optional<ThumbnailTask> first = queue.dequeue();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "v1");
    EXPECT_TRUE(queue.isActive("v1"));
    EXPECT_FALSE(queue.isPending("v1"));
    // Running, completed and failed-for-good ids are all refused.
    EXPECT_FALSE(queue.enqueue(queuedTask("v1", ThumbnailPriority::visible, 0)));
    // Completing v1 ends its run but keeps its id on record, so the next enqueue is still refused.
    queue.markCompleted("v1");
    EXPECT_FALSE(queue.enqueue(queuedTask("v1", ThumbnailPriority::visible, 0)));
    // The next task out is v2. It is failed without a retry and for good, which makes the queue
    // refuse its id from then on.
    queue.markFailed(*queue.dequeue(), false, true);
    EXPECT_FALSE(queue.enqueue(queuedTask("v2", ThumbnailPriority::visible, 0)));
    // Only v1 counts as completed; v2, which failed for good, is refused but not counted.
    EXPECT_EQ(queue.completedCount(), 1u);

    // Clearing lifts both kinds of refusal, the completed id and the one that failed for good.
    queue.clearCompletedSet();
    EXPECT_TRUE(queue.enqueue(queuedTask("v1", ThumbnailPriority::visible, 0)));
    EXPECT_TRUE(queue.enqueue(queuedTask("v2", ThumbnailPriority::visible, 0)));
}

TEST(ThumbnailQueueTest, TheHundredAndFirstTaskPushesOutTheNewestOfTheLowestPriority) {
    ThumbnailQueue queue;
    // Fifty background and fifty visible tasks fill the queue exactly to its cap. Creation times
    // run from 0 to 49 in each group, so b49 is the newest background task.
    for (int i = 0; i < 50; ++i)
        queue.enqueue(queuedTask(QStringLiteral("b%1").arg(i), ThumbnailPriority::background, i));
    for (int i = 0; i < 50; ++i)
        queue.enqueue(queuedTask(QStringLiteral("v%1").arg(i), ThumbnailPriority::visible, i));
    ASSERT_EQ(queue.length(), 100u);
    // The newcomer is itself the newest background task, yet it is let in. The one to drop is
    // picked from those already waiting, so b49 goes and the length stays at 100.
    EXPECT_TRUE(queue.enqueue(queuedTask("late", ThumbnailPriority::background, 1000)));
    EXPECT_EQ(queue.length(), 100u);
    EXPECT_FALSE(queue.isPending("b49"));
    EXPECT_TRUE(queue.isPending("late"));

    ThumbnailQueue visible;
    for (int i = 0; i < 100; ++i)
        visible.enqueue(queuedTask(QStringLiteral("v%1").arg(i), ThumbnailPriority::visible, i));
    // With no background task to give up, the loss falls on the newest visible one, v99.
    EXPECT_TRUE(visible.enqueue(queuedTask("new", ThumbnailPriority::visible, 1000)));
    EXPECT_FALSE(visible.isPending("v99"));
    EXPECT_TRUE(visible.isPending("new"));
}

TEST(ThumbnailQueueTest, RetriesTwiceAsBackgroundThenDropsAndRequeueKeepsCompletedOut) {
    ThumbnailQueue queue;
    queue.enqueue(queuedTask("a", ThumbnailPriority::visible, 1));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The task leaves the queue as a copy, and markFailed() puts it back with the count
        // raised, the priority lowered and the status set to pending again, even though it arrives
        // marked as failed.
        ThumbnailTask task = *queue.dequeue();
        task.updateStatus(ThumbnailTaskStatus::failed);
        queue.markFailed(task, true);
        ASSERT_EQ(queue.pendingTasks().size(), 1u);
        EXPECT_EQ(queue.pendingTasks()[0].retryCount, attempt);
        EXPECT_EQ(queue.pendingTasks()[0].priority, ThumbnailPriority::background);
        EXPECT_EQ(queue.pendingTasks()[0].status, ThumbnailTaskStatus::pending);
    }
    // Third failure: with two retries already used, the task is neither put back nor left in the
    // processing set, and its id is not blocked.
    queue.markFailed(*queue.dequeue(), true);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.processingCount(), 0u);
    EXPECT_TRUE(queue.enqueue(queuedTask("a", ThumbnailPriority::visible, 1))) << "dropped, not failed";

    // A task that was stopped rather than failed goes back through requeue(), and it too returns
    // as background.
    ThumbnailTask stopped = *queue.dequeue();
    queue.requeue(stopped);
    EXPECT_EQ(queue.pendingTasks().at(0).priority, ThumbnailPriority::background);
    ThumbnailTask done = *queue.dequeue();
    queue.markCompleted(done.id);
    // Requeuing a task after its completion has no effect, so a late stop can't bring finished
    // work back.
    queue.requeue(done);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(ThumbnailQueueTest, DirectoryPrefixesMoveBetweenPrioritiesAndTextFormsReadAsTheirNames) {
    ThumbnailQueue queue;
    queue.enqueue(queuedTask("s:/A/1", ThumbnailPriority::visible, 1));
    queue.enqueue(queuedTask("s:/B/1", ThumbnailPriority::background, 2));
    // Both moves are needed for the new order. With only one of them the two tasks would share a
    // priority and the older s:/A/1 would stay in front.
    queue.demoteDirectoryTasks("s:/A/");
    queue.promoteDirectoryTasks("s:/B/");
    EXPECT_EQ(pendingIds(queue), (QStringList{"s:/B/1", "s:/A/1"}));
    EXPECT_EQ(toString(ThumbnailPriority::visible), "ThumbnailPriority.visible");
    EXPECT_EQ(toString(ThumbnailTaskStatus::extracting), "ThumbnailTaskStatus.extracting");
    // A lower rank is served first.
    EXPECT_LT(rankOf(ThumbnailPriority::visible), rankOf(ThumbnailPriority::background));
}

} // namespace
} // namespace kestro
