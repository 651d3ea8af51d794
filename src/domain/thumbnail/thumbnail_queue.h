#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "toolkit/timestamp.h"

namespace kestro {

// Visible tasks (the folder on screen) run before background ones.
enum class ThumbnailPriority { visible, background };
int rankOf(ThumbnailPriority priority);   // lower runs first
QString toString(ThumbnailPriority priority); // "ThumbnailPriority.visible"

enum class ThumbnailTaskStatus { pending, downloading, extracting, processing, completed, failed };
QString toString(ThumbnailTaskStatus status); // "ThumbnailTaskStatus.pending"

// One item whose thumbnail is to be made.
struct ThumbnailTask {
    // The media reference id: source id + ":" + path.
    QString id;
    QString sourceId;
    QString path;
    // The title the row gets.
    QString fileName;
    ThumbnailPriority priority = ThumbnailPriority::background;
    ThumbnailTaskStatus status = ThumbnailTaskStatus::pending;
    int retryCount = 0;
    // Orders tasks of equal priority, older first.
    Timestamp createdAt;

    void updateStatus(ThumbnailTaskStatus next) { status = next; }
    bool operator==(const ThumbnailTask&) const = default;
};

// The background thumbnail work: a pending list sorted by priority and age, capped at 100, and
// the ids being processed, completed or failed for good. An id is in one of the four at most.
class ThumbnailQueue {
public:
    static constexpr std::size_t kCapacity = 100;
    static constexpr int kMaxRetries = 2;

    // Refuses an id it knows already; at capacity the lowest, newest pending task goes first.
    bool enqueue(ThumbnailTask task);
    int enqueueBatch(std::vector<ThumbnailTask> tasks);
    // The first pending task not being processed, now marked processing.
    std::optional<ThumbnailTask> dequeue();
    void markCompleted(const QString& id);
    // Permanent: failed for good. Otherwise back as background while retries are left, if
    // `retry`; else dropped, so that it may be queued again later.
    void markFailed(ThumbnailTask task, bool retry, bool permanent = false);
    // A stopped task back as background, unless completed or pending already.
    void requeue(ThumbnailTask task);
    void promoteDirectoryTasks(const QString& prefix);
    void demoteDirectoryTasks(const QString& prefix);

    bool isActive(const QString& id) const { return processing_.contains(id) || isPending(id); }
    bool isPending(const QString& id) const;
    std::vector<ThumbnailTask> pendingTasks() const;
    std::size_t length() const { return pending_.size(); }
    std::size_t processingCount() const { return std::size_t(processing_.size()); }
    std::size_t completedCount() const { return std::size_t(completed_.size()); }
    bool isEmpty() const { return pending_.empty(); }
    bool isCompleted(const QString& id) const { return completed_.contains(id); }
    void clearCompletedSet();

private:
    void sort();
    void setPriority(const QString& prefix, ThumbnailPriority priority);

    std::vector<ThumbnailTask> pending_;
    QSet<QString> processing_;
    QSet<QString> completed_;
    QSet<QString> failed_;
};

} // namespace kestro
