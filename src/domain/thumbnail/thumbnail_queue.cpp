/*
 * Orders the background thumbnail work and remembers which ids completed or failed for good. A
 * task enters through enqueue() and leaves through dequeue(), which moves its id to the processing
 * set; the caller must then report it through markCompleted(), markFailed() or requeue(), and
 * until then enqueue() refuses that id. The sets hold ids only, so the caller keeps the task and
 * passes it back for a retry.
 */
#include "domain/thumbnail/thumbnail_queue.h"

#include <algorithm>

namespace kestro {

int rankOf(ThumbnailPriority priority) {
    return priority == ThumbnailPriority::visible ? 0 : 1;
}

QString toString(ThumbnailPriority priority) {
    return priority == ThumbnailPriority::visible ? QStringLiteral("ThumbnailPriority.visible")
                                                  : QStringLiteral("ThumbnailPriority.background");
}

QString toString(ThumbnailTaskStatus status) {
    switch (status) {
    case ThumbnailTaskStatus::pending:
        return QStringLiteral("ThumbnailTaskStatus.pending");
    case ThumbnailTaskStatus::downloading:
        return QStringLiteral("ThumbnailTaskStatus.downloading");
    case ThumbnailTaskStatus::extracting:
        return QStringLiteral("ThumbnailTaskStatus.extracting");
    case ThumbnailTaskStatus::processing:
        return QStringLiteral("ThumbnailTaskStatus.processing");
    case ThumbnailTaskStatus::completed:
        return QStringLiteral("ThumbnailTaskStatus.completed");
    case ThumbnailTaskStatus::failed:
        break;
    }
    // Reached by failed, and by a value outside the enum, so no path ends without a return.
    return QStringLiteral("ThumbnailTaskStatus.failed");
}

void ThumbnailQueue::sort() {
    // Stable, so tasks made in the same microsecond keep the order they came in.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const ThumbnailTask& a, const ThumbnailTask& b) {
                         const int ra = rankOf(a.priority);
                         const int rb = rankOf(b.priority);
                         if (ra != rb)
                             return ra < rb;
                         return a.createdAt < b.createdAt;
                     });
}

bool ThumbnailQueue::isPending(const QString& id) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [&id](const ThumbnailTask& task) { return task.id == id; });
}

bool ThumbnailQueue::enqueue(ThumbnailTask task) {
    if (completed_.contains(task.id) || failed_.contains(task.id) ||
        processing_.contains(task.id) || isPending(task.id))
        return false;
    if (pending_.size() >= kCapacity) {
        // Sorting first puts the victim last: the newest task of the lowest rank. Its id is
        // recorded nowhere, so it can be queued again later.
        sort();
        pending_.pop_back();
    }
    pending_.push_back(std::move(task));
    sort();
    return true;
}

int ThumbnailQueue::enqueueBatch(std::vector<ThumbnailTask> tasks) {
    int taken = 0;
    // Tasks go in one at a time, so a second one whose id is still pending is refused and not
    // counted.
    for (ThumbnailTask& task : tasks)
        taken += enqueue(std::move(task)) ? 1 : 0;
    return taken;
}

std::optional<ThumbnailTask> ThumbnailQueue::dequeue() {
    if (pending_.empty())
        return std::nullopt;
    sort();
    const auto found = std::find_if(pending_.begin(), pending_.end(), [this](const ThumbnailTask& t) {
        return !processing_.contains(t.id);
    });
    if (found == pending_.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the element found.
    ThumbnailTask task = std::move(*found);
    pending_.erase(found);
    processing_.insert(task.id);
    return task;
}

void ThumbnailQueue::markCompleted(const QString& id) {
    processing_.remove(id);
    completed_.insert(id);
}

void ThumbnailQueue::markFailed(ThumbnailTask task, bool retry, bool permanent) {
    processing_.remove(task.id);
    if (permanent) {
        failed_.insert(task.id);
        return;
    }
    // With kMaxRetries 2, retryCount goes from 0 to 1, then to 2, and at 2 the task is dropped:
    // three runs in all. createdAt stays, so a retry goes ahead of newer background tasks once
    // dequeue() sorts.
    if (retry && task.retryCount < kMaxRetries) {
        task.retryCount += 1;
        task.status = ThumbnailTaskStatus::pending;
        task.priority = ThumbnailPriority::background;
        pending_.push_back(std::move(task));
    }
}

void ThumbnailQueue::requeue(ThumbnailTask task) {
    processing_.remove(task.id);
    if (completed_.contains(task.id) || isPending(task.id))
        return;
    // retryCount stays as it is: a stopped run uses up no retry.
    task.status = ThumbnailTaskStatus::pending;
    task.priority = ThumbnailPriority::background;
    pending_.push_back(std::move(task));
    sort();
}

void ThumbnailQueue::setPriority(const QString& prefix, ThumbnailPriority priority) {
    // Plain text match on the id, so "s1:/a" also takes in "s1:/ab/x.mkv"; a prefix for one folder
    // needs its closing slash. Tasks already processing are not touched.
    for (ThumbnailTask& task : pending_)
        if (task.id.startsWith(prefix))
            task.priority = priority;
    sort();
}

void ThumbnailQueue::promoteDirectoryTasks(const QString& prefix) {
    setPriority(prefix, ThumbnailPriority::visible);
}

void ThumbnailQueue::demoteDirectoryTasks(const QString& prefix) {
    setPriority(prefix, ThumbnailPriority::background);
}

std::vector<ThumbnailTask> ThumbnailQueue::pendingTasks() const {
    std::vector<ThumbnailTask> tasks;
    for (const ThumbnailTask& task : pending_)
        if (task.status == ThumbnailTaskStatus::pending)
            tasks.push_back(task);
    return tasks;
}

// Forgets the permanent failures too, so enqueue() accepts those ids again.
void ThumbnailQueue::clearCompletedSet() {
    completed_.clear();
    failed_.clear();
}

} // namespace kestro
