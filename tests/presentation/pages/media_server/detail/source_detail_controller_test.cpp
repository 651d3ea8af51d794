/*
 * Drives portrait title pages against the fake server and checks how they load, choose a target
 * episode, build play queues, change marks and favorites, ask for downloads and report failures.
 * runTask() carries an action to its end, while startTask() leaves it running so that the state in
 * between can be read. Where the server holds an answer, the test decides when the action may go
 * on. The outcome is read from the page state, the snack bars, the log and the server's journal,
 * and the last case calls the timing and layout rules without a page.
 */
#include <gtest/gtest.h>

#include "data/models/local_config.h"
#include "domain/history/history_providers.h"
#include "domain/sources/local/local_adapter.h"
#include "presentation/pages/media_server/detail/source_detail_fixture.h"
#include "presentation/pages/media_server/detail/source_detail_rules.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Covers a whole visit: load, refresh and leaving. With two episodes played the target is s1-3, at
// index 2 of season s1a, and the season, the reveal and the button's label all have to follow from
// it.
TEST_F(SourceDetailTest, OpensOnTheTargetsSeasonInDisplayOrderAndRevealsItOnce) {
    serve({.played = {"s1-1", "s1-2"}});
    container.read(heroBackdropUrlProvider).set(QStringLiteral("home-backdrop"));
    // make() and not the fixture's open(), because the reveal is emitted during the load and the
    // signal has to be connected before that.
    SourceDetailController& page = make(QStringLiteral("show"), DetailLayout::portrait);
    std::vector<std::pair<int, int>> reveals;
    QObject::connect(&page, &SourceDetailController::revealTargetRequested,
                     [&](int generation, int index) { reveals.emplace_back(generation, index); });
    page.open();
    ASSERT_TRUE(processEventsUntil([&] { return page.state().episodes.has_value(); }));

    // The server answers s2, sp, s1a, extras, s1b. The page sorts by number, puts season 0 after
    // the numbered ones and the season without a number last; the two seasons numbered 1 keep the
    // server's order.
    EXPECT_EQ(ids(page.state().seasons),
              (std::vector<QString>{"s1a", "s1b", "s2", "sp", "extras"}));
    EXPECT_EQ(page.state().selectedSeasonId, QString("s1a"));
    EXPECT_EQ(page.state().episodes->size(), 10u);
    EXPECT_EQ(page.state().targetEpisodeIndex(), 2) << "next up after the second episode";
    // The pair is generation 1 and index 2, and a single entry shows that the load revealed the
    // target once.
    EXPECT_EQ(reveals, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(page.claimEpisodeAutofocus());
    EXPECT_FALSE(page.claimEpisodeAutofocus()) << "once per episode load";
    EXPECT_EQ(page.primaryLabel(), "Play · E03");
    EXPECT_TRUE(page.showsPlayFromStart());
    EXPECT_TRUE(container.read(heroBackdropUrlProvider).state()->contains("show"));

    // A refresh keeps the view: no second reveal, no autofocus.
    runTask(page.refreshWatchState());
    EXPECT_EQ(reveals.size(), 1u);
    EXPECT_FALSE(page.claimEpisodeAutofocus());

    // The page replaced the shared backdrop when it loaded; leaving it has to put back the value
    // found there, not clear it.
    page.deactivate();
    EXPECT_EQ(container.read(heroBackdropUrlProvider).state(), QString("home-backdrop"));
}

TEST_F(SourceDetailTest, APrimaryPressBeforeTheEntryPlaysTheTargetOnceWhenItLands) {
    serve({.played = {"s1-1"}});
    // The entry reads the whole series first: hold that answer.
    server.fault("GET", "/Shows/show/Episodes", {.hold = true, .times = 1});
    SourceDetailController& page = make(QStringLiteral("show"), DetailLayout::portrait);
    SharedFuture<void> loading = startTask(page.loadDetails());
    // Waits for the details alone. The entry is still held, so the page is shown without knowing
    // which episode to play, and the label carries no episode number.
    ASSERT_TRUE(processEventsUntil([&] { return !page.state().isLoading; }));
    EXPECT_EQ(page.primaryLabel(), "Play");

    // Both presses return at once, with nothing to play yet. The first leaves a pending press
    // behind, and the second must not add another.
    runTask(page.pressPrimary());
    runTask(page.pressPrimary());
    EXPECT_TRUE(page.state().pendingPrimaryPress);
    EXPECT_EQ(page.primaryLabel(), "Play");
    EXPECT_TRUE(players().empty());

    server.releaseHeld();
    ASSERT_TRUE(waitForPlayer());
    // Gives a second player time to appear, so that the count of one below means something. With
    // s1-1 played, the target that starts is s1-2.
    processEventsFor(50ms);
    ASSERT_EQ(players().size(), 1u);
    EXPECT_EQ(players()[0].path(), QString("/s1-2"));
    EXPECT_TRUE(page.state().pendingPrimaryPress) << "until the playback ends";
    router().pop();
    ASSERT_TRUE(processEventsUntil([&] { return !page.state().pendingPrimaryPress; }));
}

// Portrait picks the queue by where the episode is found: the loaded season first, then the whole
// series. The cases share one page, so each playback has to be closed and settled before the next
// begins.
TEST_F(SourceDetailTest, TheQueueComesFromTheSeasonOrTheWholeSeries) {
    serve({.played = {"s1-2"}});
    SourceDetailController& page = open(QStringLiteral("show"));
    struct Case {
        QString episode;
        std::size_t length;
        int start;
        std::vector<bool> firstMarks;
    };
    const Case cases[] = {
        // Episode 3 of the ten: each queued item keeps its own mark.
        {"s1-3", 10, 2, {false, true, false}},
        // A played one replayed: nothing in the queue counts as watched.
        {"s1-2", 10, 1, {false, false, false}},
        // Only in the series' ordered episodes: the whole series in play order.
        {"s2-5", 30, 14, {false, true, false}},
    };
    for (const Case& c : cases) {
        SharedFuture<void> playing = startTask(page.playEpisode(episodeIn(page, c.episode)));
        ASSERT_TRUE(waitForPlayer()) << c.episode.toStdString();
        const PlayQueueState q = queue();
        EXPECT_EQ(q.items.size(), c.length) << c.episode.toStdString();
        EXPECT_EQ(q.currentIndex, c.start) << c.episode.toStdString();
        const std::vector<bool> marks = watchedFlags(q);
        EXPECT_EQ(std::vector<bool>(marks.begin(), marks.begin() + 3), c.firstMarks)
            << c.episode.toStdString();
        EXPECT_EQ(paths(q)[std::size_t(c.start)], "/" + c.episode);
        EXPECT_FALSE(players().back().isWatched());
        // The watch state is read again 500 ms after the player closed.
        const std::size_t before = entryRequests();
        router().pop();
        processEventsFor(20ms);
        EXPECT_EQ(entryRequests(), before);
        timers.advance(500ms);
        settle(playing);
        EXPECT_EQ(entryRequests(), before + 1);
    }
}

// The position is stored twice, on the server and in the local history. Both have to be reset
// before the player opens, or the old 600 s could come back as the place to resume.
TEST_F(SourceDetailTest, PlayingFromTheStartClearsBothPositionsAndOpensAtZero) {
    serve({.positions = {{"s1-3", 600}}});
    HistoryPlayback watched;
    watched.sourceId = QStringLiteral("src-1");
    watched.path = QStringLiteral("/s1-3");
    watched.title = QStringLiteral("Episode s1-3");
    watched.position = 600s;
    watched.duration = 1500s;
    runTask(container.read(historyProvider).recordPlayback(watched));
    SourceDetailController& page = open(QStringLiteral("show"));

    // The second argument asks for a start at zero.
    SharedFuture<void> playing = startTask(page.playEpisode(episodeIn(page, "s1-3"), true));
    ASSERT_TRUE(waitForPlayer());
    const std::optional<HistoryItem> kept = runTask(
        container.read(historyProvider).getHistoryItem(QStringLiteral("src-1"), QStringLiteral("/s1-3")));
    // The history row has to survive with its position at 0; clearing the position does not remove
    // the row.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->position, 0ms);
    const std::vector<MediaServerRequest> cleared = server.journalOf(userRoute("/Items/s1-3/UserData"));
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].json->at("PlaybackPositionTicks"), 0);
    // The handle given to the player has to start at zero as well, whatever the stores hold.
    EXPECT_EQ(players().back().playbackHandle()->startPosition, std::chrono::microseconds(0));
    EXPECT_EQ(watchedFlags(queue()), std::vector<bool>(10, false));
    router().pop();
}

// The marks go out in groups, and a group under way is finished even when the third refusal in a
// row falls inside it. The counts below depend on that.
TEST_F(SourceDetailTest, MarkingEarlierEpisodesStopsAfterTheServerRefusesThreeInARow) {
    serve();
    // From the eighth of the twenty earlier episodes on, the server refuses.
    server.fault(
        "POST", QString::fromStdString(server.userRoute("Ana", "/PlayedItems/(s1-(8|9|10)|s2-.*)")),
        {.status = 500});
    SourceDetailController& page = open(QStringLiteral("show"));
    std::vector<int> progress;
    // changed also fires for other state, so only changes with the total of 20 are kept. The total
    // is ten episodes of season one plus s2-1 to s2-10.
    QObject::connect(&page, &NotifierBase::changed, [&] {
        if (page.state().markPreviousTotal == 20)
            progress.push_back(page.state().markPreviousDone);
    });
    SharedFuture<void> marking = startTask(page.markPreviousWatched(episodeIn(page, "s2-11")));
    // The marking waits for an answer to a modal route, and popping it with true lets it go on.
    ASSERT_TRUE(waitForModal());
    router().pop(true);
    settle(marking);

    // The values fit groups of four. The first gives 4; the second marks 5 to 7 and loses 8,
    // giving 7; the third loses s1-9, s1-10, s2-1 and s2-2, staying at 7. By then more than three
    // in a row have failed, so s2-3 and later are not asked for.
    EXPECT_EQ(progress, (std::vector<int>{0, 4, 7, 7}));
    EXPECT_EQ(page.state().markPreviousTotal, 0);
    for (int n = 3; n <= 10; ++n)
        EXPECT_EQ(requestsTo(userRoute("/PlayedItems/s2-" + std::to_string(n))), 0u) << n;
    EXPECT_EQ(requestsTo(userRoute("/PlayedItems/s2-2")), 1u);
    EXPECT_EQ(snackTexts().back(), "Marked 7 of 20 — the server rejected the rest");

    // Nothing earlier than the first episode.
    runTask(page.markPreviousWatched(episodeIn(page, "s1-1")));
    EXPECT_EQ(snackTexts().back(), "Nothing earlier to mark");
}

// The new state is shown before the server has answered, so a refusal has to take it back. While
// one change is under way, a further toggle does nothing.
TEST_F(SourceDetailTest, AFavoriteChangeRunsOnceAndARefusalRevertsIt) {
    serve();
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/FavoriteItems/show")),
                 {.status = 500, .hold = true});
    SourceDetailController& page = open(QStringLiteral("show"));
    SharedFuture<void> first = startTask(page.toggleFavorite());
    // Runs to its end while the first request is still held, so it neither waits for that request
    // nor sends its own. The journal's count of one below confirms it.
    runTask(page.toggleFavorite());
    EXPECT_TRUE(page.state().isFavorite) << "shown at once";
    EXPECT_TRUE(page.state().favoriteBusy);
    ASSERT_TRUE(processEventsUntil([&] { return requestsTo(userRoute("/FavoriteItems/show")) == 1; }));
    server.releaseHeld();
    settle(first);
    EXPECT_EQ(requestsTo(userRoute("/FavoriteItems/show")), 1u);
    EXPECT_FALSE(page.state().isFavorite);
    EXPECT_FALSE(page.state().favoriteBusy);
    EXPECT_EQ(snackTexts(), QStringList{"Couldn't update favorite"});

    server.clearFaults();
    runTask(page.toggleFavorite());
    EXPECT_TRUE(page.state().isFavorite);
    EXPECT_EQ(snackTexts().back(), "Added to favorites");
}

// A season load may be answered after the user has moved to another season. Such a late answer
// must not touch the newer season's episodes or show its error; it leaves just a log line.
TEST_F(SourceDetailTest, ASupersededSeasonLoadIsDroppedAndOnlyLogged) {
    serve();
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/s1a")),
                 {.status = 503, .hold = true});
    SourceDetailController& page = make(QStringLiteral("show"), DetailLayout::portrait);
    // loadDetails() ends although the season's request is held, so it does not wait for the
    // episodes.
    runTask(page.loadDetails());
    ASSERT_TRUE(processEventsUntil([&] { return requestsTo(userRoute("/Items/s1a")) == 1; }));
    // Season s2 loads completely while s1a is still waiting, which makes the held answer the older
    // one.
    runTask(page.loadEpisodes(QStringLiteral("s2")));
    EXPECT_EQ(page.state().episodes->size(), 20u);

    server.releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return !log.lines("(superseded)").isEmpty(); }));
    EXPECT_TRUE(log.lines("[WARN] [SourceDetail] episodes of season s1a failed to load: HTTP 503 "
                          "(superseded)")
                    .size() == 1)
        << log.lines("episodes of season").join("\n").toStdString();
    EXPECT_FALSE(page.state().episodesError);
    EXPECT_EQ(page.state().selectedSeasonId, QString("s2"));
    EXPECT_EQ(page.state().episodes->size(), 20u);
}

// Each failure has two texts: a reason for the user and a short cause in the log. The HTTP error
// keeps its status in both, while the adapter's error gets the general reason and is logged by its
// type name.
TEST_F(SourceDetailTest, AFailedSeasonShowsItsReasonAndARetryFocusesTheTarget) {
    serve({.played = {"s1-1"}});
    struct Case {
        MediaServerFault fault;
        QString reason;
        QString logged;
    };
    const Case cases[] = {
        {{.status = 503}, "The server answered with an error (HTTP 503).", "HTTP 503"},
        // A season that names no series fails in the adapter, not in the client.
        {{.fixture = "faults/season_without_series.json"}, "Something went wrong. Try again.",
         "KestroError"},
    };
    for (const Case& c : cases) {
        server.clearFaults();
        server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/s1a")), c.fault);
        // Moves past earlier log lines, so the second case does not count the failure logged by
        // the first.
        log.skip();
        SourceDetailController& page = open(QStringLiteral("show"));
        ASSERT_TRUE(page.state().episodesError) << c.reason.toStdString();
        EXPECT_FALSE(page.state().episodes);
        EXPECT_EQ(episodeLoadFailureReason(page.state().episodesError), c.reason);
        const QStringList lines = log.lines("episodes of season s1a failed to load");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains("[WARN] [SourceDetail]"));
        EXPECT_TRUE(lines[0].endsWith(": " + c.logged)) << lines[0].toStdString();

        // The retry keeps the error view while it runs; the focus was in it, so the target
        // card is to take the focus.
        server.clearFaults();
        // The page asks this probe whether the error view has the focus. Answering true stands for
        // a user who pressed retry there, and so the page asks for a card to be focused once the
        // episodes are in.
        page.setErrorViewFocusProbe([] { return true; });
        SharedFuture<void> retrying = startTask(page.retryEpisodes());
        // Read while the retry is under way: the busy flag is set and the old error is still
        // there, so the view does not change until an answer arrives.
        EXPECT_TRUE(page.state().retryingEpisodes);
        EXPECT_TRUE(page.state().episodesError);
        settle(retrying);
        EXPECT_EQ(page.state().episodes->size(), 10u);
        // s1-1 is played, so the target is s1-2 at index 1. The request stays until
        // episodeFocusClaimed() reports that the card has taken it.
        EXPECT_EQ(page.state().requestedEpisodeIndex, 1);
        page.episodeFocusClaimed();
        EXPECT_FALSE(page.state().requestedEpisodeIndex);
    }

    // A season without the target: the retry focuses its first card.
    server.clearFaults();
    SourceDetailController& page = open(QStringLiteral("show"));
    // Set after the page is open, so the first season loads and only the change to s2 fails.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/s2")),
                 {.status = 503});
    runTask(page.loadEpisodes(QStringLiteral("s2")));
    ASSERT_TRUE(page.state().episodesError);
    server.clearFaults();
    page.setErrorViewFocusProbe([] { return true; });
    runTask(page.retryEpisodes());
    ASSERT_EQ(page.state().episodes->size(), 20u);
    EXPECT_EQ(page.state().requestedEpisodeIndex, 0);
}

TEST_F(SourceDetailTest, ATitleDownloadThatWasNotAddedSaysSo) {
    serve();
    std::vector<DownloadRequest> asked;
    std::optional<DownloadItem> answer;
    SourceDetailController& before = open(QStringLiteral("film"));
    EXPECT_FALSE(before.offersDownload()) << "no download manager yet";

    // The callback is a coroutine whose captures live in the lambda object, which the provided
    // TitleDownloads keeps. It refers to asked and answer, so both must outlive each call.
    container.provide(titleDownloadsProvider,
                      std::make_shared<TitleDownloads>(TitleDownloads{
                          [&](DownloadRequest request) -> QCoro::Task<std::optional<DownloadItem>> {
                              asked.push_back(request);
                              std::optional<DownloadItem> given = answer;
                              co_return given;
                          }}));
    SourceDetailController& page = open(QStringLiteral("film"));
    ASSERT_TRUE(page.offersDownload());
    // answer is still empty here, which stands for a download that was not added. The second call
    // finds an item in it and reports success.
    runTask(page.downloadMovie(*page.state().item));
    answer = DownloadItem::create(QStringLiteral("src-1"), QStringLiteral("emby"),
                                  QStringLiteral("/film"), QStringLiteral("/d/film.mkv"),
                                  QStringLiteral("Film"));
    runTask(page.downloadMovie(*page.state().item));
    EXPECT_EQ(snackTexts(), (QStringList{"Action failed", "Download started"}));

    ASSERT_EQ(asked.size(), 2u);
    const DownloadRequest& request = asked[0];
    EXPECT_EQ(request.sourceId, "src-1");
    EXPECT_EQ(request.sourceType, "emby");
    EXPECT_EQ(request.sourcePath, "/film");
    EXPECT_EQ(request.title, "Film");
    EXPECT_EQ(request.mediaRefId, QString("film"));
    EXPECT_EQ(request.embyItemId, QString("film"));
    EXPECT_EQ(request.imageUrl, page.state().item->images.posterUrl);
    // A movie belongs to no series, so these fields have to stay unset and not hold zeros or empty
    // strings.
    EXPECT_FALSE(request.seriesId || request.seasonId || request.episodeNumber || request.fileSize);
}

// Follows the sheet from opening to the requests it causes. The items are those of the loaded
// season, and each is matched with the downloads already held.
TEST_F(SourceDetailTest, TheSeasonSheetQueuesTheChosenEpisodesInTheOrderHandedOver) {
    serve();
    std::vector<DownloadRequest> asked;
    DownloadItem held = DownloadItem::create(QStringLiteral("src-1"), QStringLiteral("emby"),
                                             QStringLiteral("/s1-1"), QStringLiteral("/d/e1.mkv"),
                                             QStringLiteral("E1"));
    // A completed download of s1-1 gives the sheet one item that cannot be chosen again.
    held.status = DownloadStatus::completed;
    container.provide(titleDownloadsProvider,
                      std::make_shared<TitleDownloads>(TitleDownloads{
                          [&](DownloadRequest request) -> QCoro::Task<std::optional<DownloadItem>> {
                              asked.push_back(request);
                              co_return std::nullopt;
                          },
                          [&] { return std::vector<DownloadItem>{held}; }}));
    SourceDetailController& page = open(QStringLiteral("show"));
    ASSERT_TRUE(page.offersEpisodeDownload());
    // Only started, since the task waits for the sheet. It can be settled once the route is
    // removed below.
    const SharedFuture<void> showing = startTask(page.showEpisodeDownloadSheet(*page.state().item));
    ASSERT_TRUE(processEventsUntil([&] { return router().currentRoute()->isModal(); }));
    auto* sheet = router().currentRoute()->findChild<EpisodeSelectSheetModel*>();
    ASSERT_NE(sheet, nullptr);
    const std::vector<EpisodeSelectItem>& items = sheet->selection().items();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].downloadStatus, DownloadStatus::completed) << "the held download's status";
    EXPECT_EQ(sheet->looks()[0], "completed");
    EXPECT_EQ(items[1].sourcePath, "/s1-2");
    EXPECT_EQ(items[1].seriesId, "show");
    EXPECT_EQ(items[1].seasonId, "s1a");
    EXPECT_EQ(items[1].totalSeasons, 5);
    EXPECT_TRUE(sheet->subtitle().startsWith(page.state().item->title + " · "));

    sheet->toggle(0); // finished: not chosen
    // Chosen as index 4 and then 1, so the requests have to go out as s1-5 and then s1-2: the
    // order of choosing counts, not the order in the list.
    sheet->toggle(4);
    sheet->toggle(1);
    sheet->confirm();
    router().removeRoute(router().currentRoute());
    settle(showing);
    ASSERT_TRUE(processEventsUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked[0].sourcePath, "/s1-5");
    EXPECT_EQ(asked[1].sourcePath, "/s1-2");
    EXPECT_EQ(asked[1].sourceType, "emby");
    EXPECT_EQ(asked[1].episodeNumber, 2);
    processEventsFor(20ms);
    // Two downloads give a single message, not one for each.
    EXPECT_EQ(snackTexts(), QStringList{"Download started"});
}

TEST_F(SourceDetailTest, AnUnsupportedSourceOrAGonePageChangesNothing) {
    serve();
    // Not a media server: the plain failure's text.
    MediaSource local = MediaSource::local(LocalConfig{temp.path(), std::nullopt}, "L");
    manager->adapters["src-2"] =
        std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
    // Built by hand because make() always uses src-1. It goes into pages all the same, so
    // TearDown() disposes it.
    pages.push_back(std::make_unique<SourceDetailController>(container, QStringLiteral("src-2"),
                                                             QStringLiteral("x"),
                                                             DetailLayout::portrait));
    runTask(pages.back()->loadDetails());
    EXPECT_EQ(pages.back()->state().error,
              QString("Exception: Source does not support metadata browsing"));
    EXPECT_FALSE(pages.back()->state().isLoading);

    // An answer for a page that went away is dropped.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/show")),
                 {.hold = true});
    SourceDetailController& gone = make(QStringLiteral("show"), DetailLayout::portrait);
    SharedFuture<void> loading = startTask(gone.loadDetails());
    ASSERT_TRUE(processEventsUntil([&] { return requestsTo(userRoute("/Items/show")) == 1; }));
    // Disposed while the request is on its way. The task still has to end when the answer comes,
    // but the state stays as it was, still loading and without an item.
    gone.dispose();
    server.releaseHeld();
    settle(loading);
    EXPECT_TRUE(gone.state().isLoading);
    EXPECT_FALSE(gone.state().item);
}

TEST(SourceDetailRulesTest, EpisodeTimesAndProgress) {
    // Takes seconds for both values. The position may be a fraction, so 0.4 becomes 400000
    // microseconds, and an empty optional leaves the field unset.
    const auto episode = [](std::optional<int> seconds, std::optional<double> position,
                            bool played = false) {
        MediaItem item;
        item.kind = MediaKind::episode;
        if (seconds)
            item.duration = std::chrono::seconds(*seconds);
        if (position)
            item.resumePosition =
                std::chrono::microseconds(std::chrono::microseconds::rep(*position * 1e6));
        item.isPlayed = played;
        return item;
    };
    struct Case {
        MediaItem episode;
        EpisodeTiming expected;
    };
    // 600 of 1500 s is 0.4; a played episode keeps that progress but shows only its length. A
    // position under one second counts as zero. Minutes are cut, not rounded: 3725 s is 1h 2m and
    // 59 s is 0m. A position past the end is held at 1.0, and without a length there is neither
    // text nor progress.
    const Case cases[] = {
        {episode(1500, 600), {"10m / 25m", 0.4}},
        {episode(1500, 600, true), {"25m", 0.4}},
        {episode(1500, 0.4), {"25m", 0.0}},
        {episode(3725, std::nullopt), {"1h 2m", std::nullopt}},
        {episode(59, std::nullopt), {"0m", std::nullopt}},
        {episode(3600, 90), {"1m / 1h 0m", 90.0 / 3600}},
        {episode(100, 200), {"3m / 1m", 1.0}},
        {episode(std::nullopt, 30), {std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(episodeTiming(c.episode), c.expected) << c.expected.text.value_or("-").toStdString();
    // Landscape needs a width of at least 600 that is also greater than the height: 599 is too
    // narrow, and a square of 600 counts as portrait.
    EXPECT_EQ(detailLayoutFor(600, 400), DetailLayout::landscape);
    EXPECT_EQ(detailLayoutFor(599, 400), DetailLayout::portrait);
    EXPECT_EQ(detailLayoutFor(600, 600), DetailLayout::portrait);
}

} // namespace
} // namespace kestro::test
