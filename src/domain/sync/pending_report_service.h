#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <map>
#include <utility>

#include "data/database/rows/pending_playback_report_row.h"

namespace kestro {

class PendingReportDao;
class SourceManager;

// A progress report a media server did not receive.
struct PendingReport {
    QString itemId;
    std::chrono::microseconds position{0};
    QString sourceId;
};

// Keeps one unsent progress report per item in the database and replays them later as plain
// user-data updates stamped with the time the position was recorded. Rows of a source whose
// credentials cannot be used wait untouched; other failures count, and a row is dropped after
// PendingReportDao::kMaxAttempts of them. Runs on the UI thread; nothing is thrown to callers.
class PendingReportService {
public:
    static constexpr const char* kLogTag = "PendingReport";
    // Failures of one row closer together than this count once: the queue is flushed after
    // every successful report, and a server down for a minute must not lose its rows to
    // another server's playback.
    static constexpr std::chrono::minutes kAttemptSpacing{1};

    PendingReportService(PendingReportDao& dao, SourceManager& sourceManager);

    QCoro::Task<> enqueue(PendingReport report);
    // Replays every row, one after another; returns at once while a flush runs.
    QCoro::Task<> flush();
    bool isFlushing() const { return flushing_; }

private:
    using RowKey = std::pair<QString, QString>; // source id, item id

    QCoro::Task<> replayAll();
    QCoro::Task<> countFailure(PendingPlaybackReportRow row);

    PendingReportDao& dao_;
    SourceManager& sourceManager_;
    bool flushing_ = false;
    // When each row's last counted failure happened, on the monotonic clock.
    std::map<RowKey, std::chrono::microseconds> lastCounted_;
};

} // namespace kestro
