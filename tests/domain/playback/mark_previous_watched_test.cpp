/*
 * Runs markEpisodesWatched through a JellyfinAdapter against a fake server and judges it by two
 * records: the requests in the server's journal and the values passed to the progress callback.
 * The same ten episodes go through twice, first refused and then accepted, so the faults and the
 * collected progress are cleared in between. The first run cannot finish until the held requests
 * are released.
 */
#include <gtest/gtest.h>
#include <vector>

#include "domain/playback/mark_previous_watched.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"

using namespace kestro;
using namespace kestro::test;

// Four marks at a time; a server that refuses every one stops the run after the first batch.
TEST(MarkPreviousWatchedTest, RefusalsEndTheRunAfterOneBatchOfFour) {
    FakeMediaServer server(MediaServerKind::Jellyfin);
    JellyfinAdapter adapter(mediaServerSource(server), std::nullopt);
    std::vector<MediaItem> episodes(10);
    for (int i = 0; i < 10; ++i)
        episodes[static_cast<std::size_t>(i)].id = QStringLiteral("long-ep-%1").arg(i + 1);
    const auto marks = [&] {
        int count = 0;
        for (const MediaServerRequest& request : server.journal())
            count += request.route.starts_with(server.userRoute("Ana", "/PlayedItems/")) ? 1 : 0;
        return count;
    };

    // Refusing and holding together keeps the first marks unanswered, so the number in flight can
    // be counted before any refusal arrives.
    server.forbid(true);
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/PlayedItems/.+")),
                 {.hold = true});
    std::vector<std::pair<int, int>> progress;
    const SharedFuture<MarkPreviousResult> run = startTask(markEpisodesWatched(
        episodes, adapter, [&](int marked, int total) { progress.emplace_back(marked, total); }));
    ASSERT_TRUE(processEventsUntil([&] { return marks() == 4; }));
    // A fifth mark needs time to reach the journal; checking right after the fourth would miss it.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(marks(), 4) << "a fifth mark went out while four were in flight";
    server.releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return run.isFinished(); }));
    EXPECT_EQ(runTask(run.wait()), (MarkPreviousResult{0, 10}));
    EXPECT_EQ(marks(), 4);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 10}}));

    // Accepted marks: every batch runs and reports.
    server.forbid(false);
    server.clearFaults();
    progress.clear();
    EXPECT_EQ(runTask(markEpisodesWatched(
                  episodes, adapter,
                  [&](int marked, int total) { progress.emplace_back(marked, total); })),
              (MarkPreviousResult{10, 10}));
    // Ten episodes split into batches of 4, 4 and 2, and the callback gets the running total after
    // each.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{4, 10}, {8, 10}, {10, 10}}));
    EXPECT_EQ(runTask(markEpisodesWatched({}, adapter)), (MarkPreviousResult{0, 0}));
}
