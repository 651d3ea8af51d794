/*
 * Sends the played marks in batches of four and adds up the answers. Each mark is wrapped in
 * accepted(), which turns an exception into false, so the counting loop sees only accepted or
 * refused. The run of refusals carries over from one batch to the next and ends the work early
 * once it is too long.
 */
#include "domain/playback/mark_previous_watched.h"
#include "toolkit/async/failure_report.h"

#include <algorithm>

namespace kestro {

namespace {

constexpr std::size_t kBatch = 4;
constexpr int kFailureRunLimit = 2;

QCoro::Task<bool> accepted(QCoro::Task<bool> marking) {
    try {
        const bool done = co_await std::move(marking);
        co_return done;
    } catch (...) {
        bestEffort(FailureLevel::debug, QStringLiteral("MarkPreviousWatched"),
                   QStringLiteral("Marking the previous item watched"));
    }
    co_return false;
}

} // namespace

QCoro::Task<MarkPreviousResult> markEpisodesWatched(std::vector<MediaItem> episodes,
                                                    PlayedMarkable& adapter,
                                                    std::function<void(int, int)> onProgress) {
    MarkPreviousResult result{0, static_cast<int>(episodes.size())};
    int failureRun = 0;
    for (std::size_t start = 0; start < episodes.size(); start += kBatch) {
        const std::size_t end = std::min(episodes.size(), start + kBatch);
        // Tasks start when made: the batch's marks are in flight together.
        std::vector<QCoro::Task<bool>> batch;
        for (std::size_t i = start; i < end; ++i)
            batch.push_back(accepted(adapter.setPlayed(episodes[i].id, true)));
        for (QCoro::Task<bool>& marking : batch) {
            // Answers are read in episode order, whichever mark finishes first, so the run follows
            // the list and not the timing.
            if (co_await std::move(marking)) {
                ++result.marked;
                failureRun = 0;
            } else {
                ++failureRun;
            }
        }
        if (onProgress)
            onProgress(result.marked, result.total);
        // Only the run still open at the batch's end counts: three refusals followed by an
        // acceptance leave 0 and the work goes on.
        if (failureRun > kFailureRunLimit)
            break;
    }
    co_return result;
}

} // namespace kestro
