// The run's bullet comments: which items get them, the load behind the switch, the skipped
// reason and the count, over a real library and a comment server on loopback.
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "domain/playback/run/scripted_run.h"
#include "support/fake_comment_server.h"
#include "support/temp_dir.h"
#include "toolkit/async/spawn.h"

namespace kestro::test {
namespace {

// Null metadata leaves the extras at their default instead of storing a JSON null. Without a path
// the item keeps its source id but can no longer be given a media-ref id.
PlayerMediaItem commentItem(const nlohmann::ordered_json& metadata, bool withPath = true) {
    PlayerMediaItem::Extras extras;
    if (!metadata.is_null())
        extras.metadata = metadata;
    return PlayerMediaItem(QStringLiteral("http://127.0.0.2/anime/12.mkv"), QStringLiteral("真正的勇者"),
                           QStringLiteral("src-1"),
                           withPath ? std::optional(QStringLiteral("/anime/frieren/12.mkv")) : std::nullopt,
                           extras);
}

const nlohmann::ordered_json kFrierenTwelve = {{"embyType", "episode"},
                                               {"seriesName", "葬送的芙莉莲"},
                                               {"seasonNumber", 1},
                                               {"episodeNumber", 12},
                                               {"episodeName", "真正的勇者"}};

TEST(PlaybackCommentsRule, EpisodesAndFilmsWithAYearGetComments) {
    struct Case {
        const char* what;
        nlohmann::ordered_json metadata;
        bool eligible;
    };
    // An episode qualifies by its kind alone, while a film also needs a productionYear that is
    // present and not null. The numeric embyType checks that a value of the wrong JSON type counts
    // as not eligible instead of throwing.
    const std::vector<Case> cases{
        {"an episode", {{"embyType", "episode"}}, true},
        {"a film with a year", {{"embyType", "movie"}, {"productionYear", 2023}}, true},
        {"a film without a year", {{"embyType", "movie"}}, false},
        {"a film whose year is null", {{"embyType", "movie"}, {"productionYear", nullptr}}, false},
        {"music", {{"embyType", "audio"}}, false},
        {"a live channel", {{"embyType", "TvChannel"}}, false},
        {"a kind that is no text", {{"embyType", 3}}, false},
        {"no metadata", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(danmakuEligible(commentItem(c.metadata)), c.eligible) << c.what;
}

// Wires a notifier over a file database to a scripted run. Member order matters: the notifier is
// built from the database and the repository, so both come before it and are destroyed after it.
// The run is last because its services point at the notifier and capture the fixture. The base
// class comes first of all, so the temporary directory exists when the database file is opened.
class PlaybackCommentsTest : public TempDirTest {
protected:
    PlaybackCommentsTest() {
        // The tests compare English message texts, so the locale is pinned.
        LocaleSettings::instance().setLocale(AppLocale::en);
        server.serveFixture("/search/episodes", "search_frieren.json");
        server.serveFixture("/comment/177130012", "comments_177130012.json");
        runTask(repository.insert(server.baseUrl(), std::nullopt, std::nullopt, QStringLiteral("A")));
        scripted.services.danmaku = &notifier;
        // The switch is read through the callback at each call, so a test can flip `on` in the
        // middle of a run.
        scripted.services.commentsEnabled = [this] { return on; };
        scripted.start();
    }
    void playing(const PlayerMediaItem& item) { scripted.run->item = item; }
    PlaybackComments& comments() { return scripted.run->comments(); }
    // Until the load that runs ended, and what it spawned ran.
    void loaded() {
        // This also holds when no load ever began, so callers check the comments or logs
        // afterwards to prove that one ran. Tests that expect no load call settle() alone.
        ASSERT_TRUE(processEventsUntil([&] { return !notifier.state().isLoading; }));
        scripted.settle();
    }

    FakeCommentServer server;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath(QStringLiteral("k.db")));
    DanmakuServerRepository repository{*db, nullptr};
    DanmakuNotifier notifier{*db, &repository};
    bool on = true;
    ScriptedRun scripted;
};

TEST_F(PlaybackCommentsTest, TheFirstOpenLoadsOnceAndSaysHowManyCameForTwoSeconds) {
    playing(commentItem(kFrierenTwelve));
    comments().afterFirstOpen();
    loaded();
    EXPECT_EQ(notifier.state().comments.size(), 5u);
    EXPECT_EQ(scripted.view.snackBars, QStringList{"5 comments (2000 ms)"});
    EXPECT_EQ(server.journalOf("/search/episodes").size(), 1u);

    // A retry's open is not the first: nothing is asked again.
    notifier.clear();
    // The state was cleared just before, so comments or a set loadAttempted could come only from
    // this second call.
    comments().afterFirstOpen();
    scripted.settle();
    EXPECT_TRUE(notifier.state().comments.empty());
    EXPECT_FALSE(notifier.state().loadAttempted);

    // A switch loads every time; the binding and the cache answer now.
    const size_t heard = server.journal().size();
    comments().afterSwitch();
    loaded();
    EXPECT_EQ(notifier.state().comments.size(), 5u);
    // Five comments are back although the journal did not grow, so the second load was answered
    // without the server.
    EXPECT_EQ(server.journal().size(), heard);
}

TEST_F(PlaybackCommentsTest, AnItemWithoutCommentsIsMarkedSkippedAndOffLoadsNothing) {
    // A film with no productionYear, which the eligibility rule turns down.
    playing(commentItem({{"embyType", "movie"}}));
    comments().afterSwitch();
    scripted.settle();
    // A skip counts as an attempt and leaves its reason as the single log entry. That sets it
    // apart from the switched-off case below, where loadAttempted stays false.
    ASSERT_TRUE(notifier.state().loadAttempted);
    ASSERT_EQ(notifier.state().logs.size(), 1u);
    EXPECT_EQ(notifier.state().logs.front().message,
              "Skipped: danmaku not supported for this media type (short clip / live / music, etc.)");
    EXPECT_TRUE(server.journal().empty());

    // Off: nothing loads and no reason is noted.
    notifier.clear();
    on = false;
    playing(commentItem(kFrierenTwelve));
    comments().afterSwitch();
    scripted.settle();
    EXPECT_FALSE(notifier.state().loadAttempted);
    EXPECT_TRUE(notifier.state().logs.empty());

    // An item without a path has no media-ref id: nothing either.
    on = true;
    // The metadata is the eligible episode's and the switch is on, so the missing path alone stops
    // the load.
    playing(commentItem(kFrierenTwelve, false));
    comments().afterSwitch();
    scripted.settle();
    EXPECT_FALSE(notifier.state().loadAttempted);
    // The journal is not cleared during the test, so this covers all three parts: the skip, the
    // switched-off case and the item without a path.
    EXPECT_TRUE(server.journal().empty());
    EXPECT_TRUE(scripted.view.snackBars.isEmpty());
}

TEST_F(PlaybackCommentsTest, SwitchingOnLoadsOnlyWhereNothingWasTriedAndNothingRuns) {
    playing(commentItem(kFrierenTwelve));
    on = false;
    // The earlier value goes first and the new one second; `on` is set to match before each call.
    comments().switched(true, false);
    scripted.settle();
    EXPECT_FALSE(notifier.state().loadAttempted);

    on = true;
    comments().switched(false, true);
    loaded();
    EXPECT_EQ(notifier.state().comments.size(), 5u);

    // Tried already: switching off and on again asks nothing more.
    const size_t heard = server.journal().size();
    // The notifier is not cleared here, so loadAttempted is still set from the load above and
    // holds this one back.
    comments().switched(false, true);
    scripted.settle();
    EXPECT_EQ(server.journal().size(), heard);

    // A load running: the switch starts no second one, which would have made it stale.
    notifier.clear();
    // Starts a load directly on the notifier, with a title that marks its log lines. The media-ref
    // id can be dereferenced because this item has both a source id and a path. The load must
    // already be running when spawn returns, which the next assertion confirms before the switch
    // is tried.
    spawn(notifier.loadDanmaku(*comments().mediaRefId(), {}, QStringLiteral("running")), "test");
    ASSERT_TRUE(notifier.state().isLoading);
    comments().switched(false, true);
    loaded();
    ASSERT_FALSE(notifier.state().logs.empty());
    // The first log line still carries the marker title, and the five comments show that the
    // running load was allowed to finish.
    EXPECT_EQ(notifier.state().logs.front().message, "Starting danmaku load for: running");
    EXPECT_EQ(notifier.state().comments.size(), 5u);
}

} // namespace
} // namespace kestro::test
