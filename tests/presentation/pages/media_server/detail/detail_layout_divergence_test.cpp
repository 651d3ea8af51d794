/*
 * Runs the same actions through SourceDetailController in portrait and in landscape and pins the
 * results that differ, then checks landscape's paging, scrolling and jump label. The parameterized
 * cases fill the fake server with serve(), open a page in the layout under test and compare with
 * pick(), so one body holds both expectations. A fault has to be set before the action that is to
 * meet it. A case that opens a player pops it, lets events run, advances the scripted timers by
 * 500 ms and only then settles the task, since the controller still has work after the player
 * closes.
 */
#include <gtest/gtest.h>

#include "domain/history/history_providers.h"
#include "presentation/pages/media_server/detail/source_detail_fixture.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Where the two layouts knowingly act apart: each case runs on both, one column per layout.
class DetailLayoutDivergenceTest : public SourceDetailTest,
                                   public ::testing::WithParamInterface<DetailLayout> {
protected:
    bool landscape() const { return GetParam() == DetailLayout::landscape; }
    // Both arguments must deduce the same T, so callers wrap texts as QString on both sides. The
    // portrait value comes first.
    template <typename T> T pick(T portrait, T landscapeValue) const {
        return landscape() ? landscapeValue : portrait;
    }
    SourceDetailController& openHere(const QString& itemId) { return open(itemId, GetParam()); }
    // The last snack bar, or the status pill in landscape.
    QString lastMessage(const SourceDetailController& page) {
        // Reading the pill changes nothing, while the portrait branch goes through snackTexts(),
        // which hides the bars it reads. Both give an empty string when there is no message.
        if (landscape())
            return page.state().statusText.value_or(QString());
        const QStringList texts = snackTexts();
        return texts.isEmpty() ? QString() : texts.back();
    }
    // Writes to the local history, apart from the positions that serve() puts on the server. Rows
    // are looked up by source id and path, so the path must be the episode's own, such as /s1-3.
    // The 1500 s match the 25 minutes of a fixture episode.
    void recordResume(const QString& path, std::chrono::milliseconds position) {
        HistoryPlayback watched;
        watched.sourceId = QStringLiteral("src-1");
        watched.path = path;
        watched.title = QStringLiteral("watched");
        watched.position = position;
        watched.duration = 1500s;
        runTask(container.read(historyProvider).recordPlayback(watched));
    }
    std::chrono::milliseconds localPosition(const QString& path) {
        const std::optional<HistoryItem> item = runTask(
            container.read(historyProvider).getHistoryItem(QStringLiteral("src-1"), path));
        // -1 ms stands for no row at all, which keeps it apart from a row whose position was set
        // back to 0.
        return item ? item->position : -1ms;
    }
};

TEST_P(DetailLayoutDivergenceTest, ASeriesWithoutSeasons) {
    serve();
    SourceDetailController& page = openHere(QStringLiteral("bare"));
    // open() does not wait for episodes when the season list is empty, so this gives a late
    // request time to reach the server's journal before the count.
    processEventsFor(30ms);
    EXPECT_TRUE(page.state().seasons && page.state().seasons->empty());
    EXPECT_EQ(requestsTo("/Shows/bare/Episodes"), pick(0u, 1u));
    EXPECT_EQ(page.state().seriesEntryRequest, 0) << "the landscape request is not counted";
}

TEST_P(DetailLayoutDivergenceTest, PlayWhenTheEntryHasNoTarget) {
    serve();
    // The entry's read of the whole series fails: an entry without a target.
    server.fault("GET", "/Shows/show/Episodes", {.status = 500, .times = 1});
    SourceDetailController& page = openHere(QStringLiteral("show"));
    ASSERT_TRUE(page.state().seriesEntry);
    ASSERT_FALSE(page.state().seriesEntry->episode);
    ASSERT_EQ(page.state().episodes->size(), 10u);

    // Started and not run to its end, because in landscape the press opens a player and the task
    // goes on until after that player is closed.
    SharedFuture<void> pressing = startTask(page.pressPrimary());
    processEventsFor(50ms);
    if (landscape()) {
        // The season's ten episodes are loaded although the entry has no target, so landscape
        // starts with the first of them. Portrait opens no player and shows a message instead.
        ASSERT_TRUE(waitForPlayer());
        EXPECT_EQ(players().back().path(), QString("/s1-1"));
        router().pop();
    } else {
        EXPECT_TRUE(players().empty());
        EXPECT_EQ(lastMessage(page), "Couldn't work out where you left off");
    }
    processEventsFor(20ms);
    timers.advance(500ms);
    settle(pressing);
}

TEST_P(DetailLayoutDivergenceTest, AnEpisodeInNeitherListQueuesFromTheStart) {
    serve();
    SourceDetailController& page = openHere(QStringLiteral("show"));
    // An episode of another series on the same server.
    MediaItem stranger = episodeIn(page, QStringLiteral("s2-1"));
    // episodeIn() returns a copy, so the new id does not touch the page's own episode. The path is
    // still that of s2-1, which the landscape pool holds, yet the queue starts at index 0: the
    // episode is matched by id.
    stranger.id = QStringLiteral("ep-1-1");
    SharedFuture<void> playing = startTask(page.playEpisode(stranger));
    ASSERT_TRUE(waitForPlayer());
    EXPECT_EQ(queue().items.size(), pick(10u, 30u)) << "the season / the episode pool";
    EXPECT_EQ(queue().currentIndex, 0);
    EXPECT_EQ(paths(queue()).front(), "/s1-1");
    router().pop();
    processEventsFor(20ms);
    timers.advance(500ms);
    settle(playing);
}

TEST_P(DetailLayoutDivergenceTest, APlayedEpisodeReplayed) {
    serve({.played = {"s1-2"}});
    SourceDetailController& page = openHere(QStringLiteral("show"));
    SharedFuture<void> playing = startTask(page.playEpisode(episodeIn(page, QStringLiteral("s1-2"))));
    ASSERT_TRUE(waitForPlayer());
    // The layouts differ only in the item handed to the player. The queue's marks are off in both,
    // although the server reports s1-2 as played.
    EXPECT_EQ(players().back().isWatched(), pick(false, true));
    EXPECT_EQ(watchedFlags(queue()), std::vector<bool>(10, false));
    router().pop();
    processEventsFor(20ms);
    timers.advance(500ms);
    settle(playing);
}

TEST_P(DetailLayoutDivergenceTest, ARefusedPlayedMark) {
    serve();
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/PlayedItems/s1-4")),
                 {.status = 500});
    SourceDetailController& page = openHere(QStringLiteral("show"));
    // Counted after the page is open, so its own reads stay out of the comparison. Portrait reads
    // the series entry once more even though the mark was refused.
    const std::size_t before = entryRequests();
    runTask(page.setEpisodePlayed(episodeIn(page, QStringLiteral("s1-4")), true));
    EXPECT_EQ(lastMessage(page), pick(QString("An error occurred"), QString("Error")));
    EXPECT_EQ(entryRequests(), before + pick(1u, 0u)) << "watch state refreshed";
}

TEST_P(DetailLayoutDivergenceTest, ClearingOneResumePosition) {
    serve({.positions = {{"s1-3", 600}}});
    // The same 600 s stand on the server and in the local history, so the checks below can tell
    // which of the two a layout clears.
    recordResume(QStringLiteral("/s1-3"), 600s);
    SourceDetailController& page = openHere(QStringLiteral("show"));
    runTask(page.runEpisodeAction(WatchNextAction::clearResume,
                                  episodeIn(page, QStringLiteral("s1-3"))));
    EXPECT_EQ(requestsTo(userRoute("/Items/s1-3/UserData")), 1u);
    // Both layouts send the server one update. Landscape also sets the local row to 0, while
    // portrait leaves it at 600 s.
    EXPECT_EQ(localPosition(QStringLiteral("/s1-3")), pick(600000ms, 0ms));
    EXPECT_EQ(lastMessage(page), "Cleared");
    if (landscape()) {
        timers.advance(3s);
        EXPECT_FALSE(page.state().statusText) << "a transient status goes after 3 s";
    }
}

TEST_P(DetailLayoutDivergenceTest, AMovieWithAResumePositionAndADownloadManager) {
    serve({.filmPositionSeconds = 300});
    // Provided before the page opens, so that landscape's lack of a download offer comes from the
    // layout and not from a missing manager.
    container.provide(titleDownloadsProvider,
                      std::make_shared<TitleDownloads>(TitleDownloads{
                          [](DownloadRequest) -> QCoro::Task<std::optional<DownloadItem>> {
                              co_return std::nullopt;
                          }}));
    SourceDetailController& page = openHere(QStringLiteral("film"));
    EXPECT_EQ(page.primaryLabel(), pick(QString("Play"), QString("Continue Watching")));
    EXPECT_EQ(page.offersDownload(), pick(true, false));
    EXPECT_TRUE(page.showsPrimaryPlay());
}

INSTANTIATE_TEST_SUITE_P(Layouts, DetailLayoutDivergenceTest,
                         ::testing::Values(DetailLayout::portrait, DetailLayout::landscape),
                         [](const ::testing::TestParamInfo<DetailLayout>& info) {
                             // This word becomes the last part of the test's name, so a failure
                             // shows its layout.
                             return info.param == DetailLayout::portrait ? "portrait" : "landscape";
                         });

// The landscape grid's jumps and status pill.
class LandscapeGridTest : public SourceDetailTest {};

TEST_F(LandscapeGridTest, PageKeysJumpTenEpisodesWhenMoreThanTenAreShown) {
    serve();
    SourceDetailController& ten = open(QStringLiteral("show"), DetailLayout::landscape);
    EXPECT_FALSE(ten.jumpByPageKey(true)) << "ten episodes: the key passes on";

    SourceDetailController& page = open(QStringLiteral("show"), DetailLayout::landscape);
    runTask(page.loadEpisodes(QStringLiteral("s2")));
    std::vector<std::pair<int, int>> scrolls;
    // Connected once the twenty episodes are in, so only the scrolls of the jumps are recorded.
    QObject::connect(&page, &SourceDetailController::scrollToEpisodeRowRequested,
                     [&](int index, int ms) { scrolls.emplace_back(index, ms); });
    page.onEpisodeFocusChanged(5, true);
    ASSERT_TRUE(page.jumpByPageKey(true));
    EXPECT_EQ(page.state().requestedEpisodeIndex, 15);
    EXPECT_EQ(page.state().jumpLabel, QString("16 / 20"));
    // A repeat before the focus landed counts from the requested card.
    ASSERT_TRUE(page.jumpByPageKey(true));
    // 15 + 10 would be 25, so the jump stops at the last index, 19. The label counts from one and
    // reads 20.
    EXPECT_EQ(page.state().requestedEpisodeIndex, 19);
    EXPECT_EQ(page.state().jumpLabel, QString("20 / 20"));
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{15, 260}, {19, 260}}));
    page.onEpisodeFocusChanged(19, true);
    EXPECT_FALSE(page.state().requestedEpisodeIndex);

    // The label stays up for 900 ms after the last jump. Then only the visible flag drops, and the
    // text remains for the fade until onJumpFadeEnd() removes it.
    timers.advance(899ms);
    EXPECT_TRUE(page.state().jumpLabelVisible);
    timers.advance(1ms);
    EXPECT_FALSE(page.state().jumpLabelVisible);
    EXPECT_TRUE(page.state().jumpLabel) << "until the fade ends";
    page.onJumpFadeEnd();
    EXPECT_FALSE(page.state().jumpLabel);

    ASSERT_TRUE(page.jumpByPageKey(false));
    EXPECT_EQ(page.state().requestedEpisodeIndex, 9);
    // Ten back from here would be below zero; the label 1 / 20 shows that the jump stops at index
    // 0.
    page.onEpisodeFocusChanged(0, true);
    page.jumpEpisodes(-10);
    EXPECT_EQ(page.state().jumpLabel, QString("1 / 20"));
}

TEST_F(LandscapeGridTest, ElevenEpisodesAreEnoughForAJump) {
    serve({.seasonTwoCount = 11});
    SourceDetailController& page = open(QStringLiteral("show"), DetailLayout::landscape);
    runTask(page.loadEpisodes(QStringLiteral("s2")));
    // Eleven is the smallest count that allows a jump: 0 + 10 is index 10, the last card, so
    // nothing is cut off.
    page.onEpisodeFocusChanged(0, true);
    ASSERT_TRUE(page.jumpByPageKey(true));
    EXPECT_EQ(page.state().requestedEpisodeIndex, 10);
    EXPECT_EQ(page.state().jumpLabel, QString("11 / 11"));
}

TEST_F(LandscapeGridTest, RowStrideAndTheScrollToATargetBeyondTheFirstRow) {
    // For 1920 this is 806.4 - 80 = 726.4, halved to 363.2, divided by 1.05 to about 345.9, plus
    // 16: about 361.9. For 150 the same sum would give about 7.9, and the result is 240 instead.
    EXPECT_NEAR(SourceDetailController::estimatedRowStride(1920),
                (1920 * 0.42 - 80) / 2 / 1.05 + 16, 1e-9);
    EXPECT_EQ(SourceDetailController::estimatedRowStride(150), 240);

    serve({.played = {"s1-1", "s1-2", "s1-3", "s1-4"}});
    // make() loads nothing, so the signal can be connected before the load that is to scroll.
    SourceDetailController& page = make(QStringLiteral("show"), DetailLayout::landscape);
    std::vector<std::pair<int, int>> scrolls;
    QObject::connect(&page, &SourceDetailController::scrollToEpisodeRowRequested,
                     [&](int index, int ms) { scrolls.emplace_back(index, ms); });
    runTask(page.loadDetails());
    ASSERT_TRUE(processEventsUntil([&] { return page.state().episodes.has_value(); }));
    // Four episodes are played, so the target is the fifth, index 4.
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{4, 400}}));
    runTask(page.refreshWatchState());
    EXPECT_EQ(scrolls.size(), 1u) << "a preserving reload does not scroll";
}

} // namespace
} // namespace kestro::test
