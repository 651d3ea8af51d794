/*
 * Stores playback positions that could not be delivered and sends them again on request. The
 * enqueue call writes a row through the DAO; flush runs replayAll behind a flag, which reads the
 * rows once, pushes them to their media servers one by one and removes the settled ones in a
 * batch. Failed rows go through countFailure, and purgeExhausted comes last so that it sees the
 * counts just raised. Both public coroutines end exceptions by writing them to the debug console.
 */
#include "domain/sync/pending_report_service.h"

#include <exception>
#include <set>
#include <vector>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/daos/pending_report_dao.h"
#include "data/database/database_providers.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/sync/sync_providers.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace std::chrono;

const Provider<PendingReportService> pendingReportServiceProvider{
    "pendingReportServiceProvider", [](ProviderContainer& c) {
        return std::make_shared<PendingReportService>(c.read(databaseProvider).pendingReportDao(),
                                                      c.read(sourceManagerProvider));
    }};

// Both arguments are kept as references, so the DAO and the source manager must outlive the
// service.
PendingReportService::PendingReportService(PendingReportDao& dao, SourceManager& sourceManager)
    : dao_(dao), sourceManager_(sourceManager) {}

QCoro::Task<> PendingReportService::enqueue(PendingReport report) {
    try {
        // The cast truncates: a position of 12,345,678 µs is stored as 12345 ms and logged as 12
        // s.
        const qint64 positionMs = duration_cast<milliseconds>(report.position).count();
        co_await dao_.enqueue(report.sourceId, report.itemId, positionMs, Clock::instance().now());
        fileLog().info(kLogTag, QStringLiteral("Queued %1/%2 @%3s")
                                    .arg(report.sourceId, report.itemId)
                                    .arg(duration_cast<seconds>(report.position).count()));
    } catch (...) {
        debugConsole(QStringLiteral("[PendingReportService] enqueue failed: ") +
                     describeException(std::current_exception()));
    }
}

QCoro::Task<> PendingReportService::flush() {
    // Nothing suspends between this test and the assignment, so on the UI thread two flushes
    // cannot both pass. A refused call is not remembered; rows queued after the running flush has
    // read its list wait for a later one.
    if (flushing_)
        co_return;
    flushing_ = true;
    try {
        co_await replayAll();
    } catch (...) {
        debugConsole(QStringLiteral("[PendingReportService] flush failed: ") +
                     describeException(std::current_exception()));
    }
    // Reached after success and failure alike. A flag left true would turn later flushes into
    // no-ops.
    flushing_ = false;
}

QCoro::Task<> PendingReportService::replayAll() {
    const std::vector<PendingPlaybackReportRow> rows = co_await dao_.getAll();
    // The spacing memory holds only rows that are still queued.
    std::map<RowKey, microseconds> stillQueued;
    // This comes before the empty check so that an empty queue clears the map too; otherwise an
    // item queued again soon after could inherit an old failure time and have its first failure
    // ignored.
    for (const PendingPlaybackReportRow& row : rows) {
        const auto it = lastCounted_.find({row.sourceId, row.itemId});
        if (it != lastCounted_.end())
            stillQueued.insert(*it);
    }
    lastCounted_ = std::move(stillQueued);
    if (rows.empty())
        co_return;
    fileLog().info(kLogTag, QStringLiteral("Flushing %1 queued report(s)").arg(rows.size()));

    // Sources whose credentials proved unusable during this pass. Their remaining rows are skipped
    // without a request and without counting a failure.
    std::set<QString> blocked;
    // Rows that need no more sending, removed together at the end: one commit, not one a row.
    std::vector<PendingPlaybackReportRow> done;
    for (const PendingPlaybackReportRow& row : rows) {
        if (blocked.contains(row.sourceId))
            continue;
        // The failure leaves the try block as a flag because C++ does not allow co_await inside a
        // catch handler, and countFailure has to be awaited.
        bool failed = false;
        try {
            const std::shared_ptr<SourceAdapter> adapter =
                co_await sourceManager_.getAdapter(row.sourceId);
            auto* mediaServer = dynamic_cast<MediaServerAdapterBase*>(adapter.get());
            if (!mediaServer) {
                // The source is no longer a media server: the report has nowhere to go.
                done.push_back(row);
                continue;
            }
            const bool sent = co_await mediaServer->pushRecordedProgress(
                row.itemId, row.occurredAt, milliseconds(row.positionMs));
            if (sent) {
                done.push_back(row);
                // With the old failure time gone, a failure of a later report for the same item
                // counts at once.
                lastCounted_.erase({row.sourceId, row.itemId});
                continue;
            }
            // A push can fail without throwing, so the source is asked about its credentials
            // before the row is charged; the handler below draws the same line for thrown errors.
            if (co_await sourceManager_.credentialProblemOf(row.sourceId, false)) {
                blocked.insert(row.sourceId);
                continue;
            }
            failed = true;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (credentialFailureOf(error, row.sourceId)) {
                blocked.insert(row.sourceId);
                continue;
            }
            debugConsole(QStringLiteral("[PendingReportService] replay failed for %1/%2: ")
                             .arg(row.sourceId, row.itemId) +
                         describeException(error));
            failed = true;
        }
        if (failed)
            co_await countFailure(row);
    }
    if (!done.empty()) {
        // An enqueue can run during the awaits above, so the rows go over whole, as they were
        // read, and not just as keys.
        QCoro::Task<qint64> removing = dao_.removeEachIfUnchanged(std::move(done));
        co_await std::move(removing);
    }
    if (!blocked.empty())
        fileLog().info(kLogTag, QStringLiteral("Kept the queue of %1 source(s) whose credentials "
                                               "cannot be used")
                                    .arg(blocked.size()));
    co_await dao_.purgeExhausted();
}

QCoro::Task<> PendingReportService::countFailure(PendingPlaybackReportRow row) {
    const RowKey key{row.sourceId, row.itemId};
    // Monotonic time keeps wall-clock changes from stretching or shortening the spacing.
    const microseconds now = Clock::instance().monotonic();
    const auto last = lastCounted_.find(key);
    // After a failure counted at 10 s, one at 50 s is ignored (40 s is under the minute) and one
    // at 70 s counts, since 60 s is no longer below the limit.
    if (last != lastCounted_.end() && now - last->second < kAttemptSpacing)
        co_return;
    // Only a count that landed starts the minute; a row queued anew meanwhile keeps its 0.
    if (co_await dao_.bumpAttemptIfUnchanged(std::move(row)) > 0)
        lastCounted_[key] = now;
}

} // namespace kestro
