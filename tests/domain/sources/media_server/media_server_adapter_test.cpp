/*
 * Runs the Emby and Jellyfin adapters against a fake media server and checks both what they return
 * and which requests they sent, read from the server's journal. The tests of shared behaviour run
 * once for each server kind. Continue watching has tests of its own: the Jellyfin row joins three
 * lists, two of which a relay can hold while scripted time stands still, and the Emby row is made
 * from the resume list alone. Journal counts build up within a test, so the order of calls
 * matters.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/media_server/request_failure.h"
#include "support/app_log_tail.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/raw_loopback_listeners.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

class MediaServerAdapterTest : public ::testing::TestWithParam<MediaServerKind> {
protected:
    bool emby() const { return GetParam() == MediaServerKind::Emby; }

    std::unique_ptr<MediaServerAdapterBase> makeAdapter(std::optional<QString> userId = {}) {
        const MediaSource source = mediaServerSource(server, {}, std::move(userId));
        if (emby())
            return std::make_unique<EmbyAdapter>(source, std::nullopt);
        return std::make_unique<JellyfinAdapter>(source, std::nullopt);
    }

    std::size_t requestsTo(const std::string& route) const {
        return server.journalOf(route).size();
    }

    // Members are built in this order: the token, the adapter and the route all read the server,
    // so it has to come first. It is also destroyed last, after the adapter that talks to it.
    FakeMediaServer server{GetParam()};
    const std::string token = server.signIn("Ana");
    std::unique_ptr<MediaServerAdapterBase> adapter = makeAdapter();
    const std::string items = server.userRoute("Ana", "/Items");
};

INSTANTIATE_TEST_SUITE_P(Kinds, MediaServerAdapterTest,
                         ::testing::Values(MediaServerKind::Emby, MediaServerKind::Jellyfin),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // suffix. It makes a failure show the server kind instead of an
                             // index.
                             return std::string(info.param == MediaServerKind::Emby ? "Emby"
                                                                                    : "Jellyfin");
                         });

} // namespace

// The library's type decides what a listing asks for; box sets come from the whole server.
TEST_P(MediaServerAdapterTest, LibraryListingsFollowTheLibraryType) {
    struct Row {
        const char* name;
        QString libraryId;
        std::optional<std::vector<MediaKind>> kinds;
        LibrarySort sort;
        std::optional<std::string> parentId; // none: no "ParentId" sent
        std::string types;
        std::string sortBy;
        std::string sortOrder;
    };
    // In the box-set row the requested kinds and sort give way to fixed values. Season and photo
    // have no listing type, which leaves an empty selection, and that falls back to the library's
    // own type just as an empty list does in the music row. Repeated kinds are sent once:
    // collection, movie, collection becomes BoxSet,Movie.
    const std::vector<Row> rows{
        {"box sets whatever the sort and filter", "lib-boxsets", std::vector{MediaKind::movie},
         LibrarySort::yearDesc, std::nullopt, "BoxSet", "SortName", "Ascending"},
        {"season and photo map to nothing", "lib-movies",
         std::vector{MediaKind::season, MediaKind::photo}, LibrarySort::nameDesc, "lib-movies",
         "Movie", "SortName", "Descending"},
        {"kinds in first-seen order", "lib-movies",
         std::vector{MediaKind::collection, MediaKind::movie, MediaKind::collection},
         LibrarySort::ratingDesc, "lib-movies", "BoxSet,Movie", "CommunityRating", "Descending"},
        {"shows", "lib-shows", std::nullopt, LibrarySort::dateAddedDesc, "lib-shows", "Series",
         "DateCreated", "Descending"},
        {"music", "lib-music", std::vector<MediaKind>{}, LibrarySort::nameAsc, "lib-music",
         "MusicAlbum,MusicArtist", "SortName", "Ascending"},
        {"an unknown library keeps the request's default", "lib-nowhere", std::nullopt,
         LibrarySort::yearDesc, "lib-nowhere", "Movie,Series", "ProductionYear", "Descending"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LibraryFilter filter;
        filter.kinds = row.kinds;
        runTask(adapter->getLibraryItems(filter, row.libraryId, 50, row.sort, 0));
        // Library fetches go to the Views route, so the last entry on the items route is this
        // row's listing.
        const MediaServerRequest sent = server.journalOf(items).back();
        EXPECT_EQ(sent.queryValue("ParentId"), row.parentId);
        EXPECT_EQ(sent.queryValue("IncludeItemTypes"), row.types);
        EXPECT_EQ(sent.queryValue("SortBy"), row.sortBy);
        EXPECT_EQ(sent.queryValue("SortOrder"), row.sortOrder);
    }
    // The box sets listed are the server's, by name.
    const LibraryPage boxSets = runTask(
        adapter->getLibraryItems(std::nullopt, "lib-boxsets", 50, LibrarySort::yearDesc, 0));
    EXPECT_EQ(idsOf(boxSets.items), std::vector<QString>{"boxset-1"});
    // One library fetch served every listing.
    EXPECT_EQ(requestsTo(server.userRoute("Ana", "/Views")), 1u);
}

TEST_P(MediaServerAdapterTest, LibraryFetchesAndPages) {
    // A failed library fetch inside a listing is swallowed and not cached.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Views")),
                 {.status = 500, .times = 1});
    // With the library list refused the adapter cannot know that lib-movies holds movies, so it
    // asks for Movie,Series where the working case asks for Movie.
    const LibraryPage unknown =
        runTask(adapter->getLibraryItems(std::nullopt, "lib-movies", 50, LibrarySort::nameAsc, 0));
    EXPECT_EQ(server.journalOf(items).at(0).queryValue("IncludeItemTypes"), "Movie,Series");
    EXPECT_EQ(unknown.totalCount, 3);
    EXPECT_EQ(runTask(adapter->getLibraries()).size(), 6u);
    EXPECT_EQ(runTask(adapter->getLibraries()).size(), 6u);
    EXPECT_EQ(requestsTo(server.userRoute("Ana", "/Views")), 2u);
    // The probe never reads the cache.
    runTask(adapter->verifySavedLogin());
    EXPECT_EQ(requestsTo(server.userRoute("Ana", "/Views")), 3u);

    server.setLargeSeriesCount(120);
    struct Page {
        int start;
        std::size_t count;
        bool hasMore;
    };
    // The call passes 10 as its page size, yet pages of 50 come back. The last one starts at 100
    // and holds 20, which reaches the total of 120, so hasMore turns false.
    for (const Page& expected : {Page{0, 50, true}, Page{50, 50, true}, Page{100, 20, false}}) {
        SCOPED_TRACE(expected.start);
        const LibraryPage page = runTask(
            adapter->getLibraryItems(LibraryFilter{.kinds = std::vector{MediaKind::episode}},
                                     "series-long", 10, LibrarySort::nameAsc, expected.start));
        EXPECT_EQ(page.items.size(), expected.count);
        EXPECT_EQ(page.totalCount, 120);
        EXPECT_EQ(page.hasMore, expected.hasMore);
    }
}

TEST_P(MediaServerAdapterTest, DetailsSeasonsAndEpisodes) {
    // Only the season id is given. The adapter has to find the series first, because the episode
    // route starts from the series and takes the season as a query value.
    const std::vector<MediaItem> episodes = runTask(adapter->getEpisodes("season-1-1"));
    EXPECT_EQ(idsOf(episodes), (std::vector<QString>{"ep-1-1", "ep-1-2", "ep-1-3"}));
    EXPECT_EQ(episodes[0].sourceId, "src-1");
    EXPECT_EQ(server.journalOf("/Shows/series-1/Episodes").at(0).queryValue("SeasonId"),
              "season-1-1");
    // The legacy entries carry a path that ends in the item id, and getPlaybackUrl can take an id
    // back from the last segment of a path.
    const std::vector<SourceItem> entries = runTask(adapter->getEpisodesLegacy("season-1-1"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[2].path.endsWith("/ep-1-3")) << entries[2].path.toStdString();

    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/season-loose")),
                 {.fixture = "faults/season_without_series.json"});
    // A season without a series id ends in an exception with a readable message, not in an empty
    // list.
    const std::exception_ptr loose = runTaskFailure(adapter->getEpisodes("season-loose"));
    EXPECT_EQ(describeException(loose), "Series ID not found for season season-loose");

    const MediaServerItemDetails details = runTask(adapter->getItemDetailsLegacy("movie-1"));
    EXPECT_EQ(details.item.id, "movie-1");
    EXPECT_EQ(details.posterUrl, server.baseUrl() + "/Items/movie-1/Images/Primary?MaxWidth=400");
    EXPECT_EQ(details.backdropUrl,
              server.baseUrl() + "/Items/movie-1/Images/Backdrop?MaxWidth=1920");

    EXPECT_TRUE(runTask(adapter->testConnection()).ok);
    server.fault("GET", "/System/Info/Public", {.status = 503});
    const ConnectionResult refused = runTask(adapter->testConnection());
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message && refused.message->contains("503"));
}

// The entry is cached per series until a played mark or a cleared resume point drops it; a
// failure is not cached.
TEST_P(MediaServerAdapterTest, TheSeriesEntryIsCachedUntilTheStateChanges) {
    // Each rebuild of the entry requests the episode list once, so this count shows whether a call
    // used the cache. It stays at 1 for the repeated call, then rises to 2 when the second
    // argument forces a rebuild, and to 3 and 4 after the two state changes.
    const auto fetches = [&] { return requestsTo("/Shows/series-1/Episodes"); };
    const SeriesEntry first = runTask(adapter->getSeriesEntry("series-1", false));
    ASSERT_TRUE(first.episode);
    EXPECT_EQ(first.episode->id, "ep-1-2");
    EXPECT_EQ(first.mode, SeriesEntryMode::resume);
    EXPECT_EQ(runTask(adapter->getSeriesEntry("series-1", false)), first);
    EXPECT_EQ(fetches(), 1u);
    // Episodes that tell their last play need no hint from the server.
    for (const MediaServerRequest& request : server.journalOf(items))
        EXPECT_NE(request.queryValue("SortBy"), "DatePlayed");

    runTask(adapter->getSeriesEntry("series-1", true));
    EXPECT_EQ(fetches(), 2u);
    // The call names an episode, not its series, and the entry of series-1 must still go;
    // otherwise it would keep offering ep-1-2 as the one to resume.
    ASSERT_TRUE(runTask(adapter->setPlayed("ep-1-2", true)));
    runTask(adapter->getSeriesEntry("series-1", false));
    EXPECT_EQ(fetches(), 3u);
    runTask(adapter->clearResumePosition("ep-1-3"));
    runTask(adapter->getSeriesEntry("series-1", false));
    EXPECT_EQ(fetches(), 4u);

    // The failed fetch gives an empty entry instead of an exception. Had that been cached, the
    // second call would send nothing and the count would stay at 1.
    server.fault("GET", "/Shows/series-2/Episodes", {.status = 500, .times = 1});
    EXPECT_EQ(runTask(adapter->getSeriesEntry("series-2", false)), SeriesEntry::empty());
    runTask(adapter->getSeriesEntry("series-2", false));
    EXPECT_EQ(requestsTo("/Shows/series-2/Episodes"), 2u);

    // Without any last-played time the server's recency list is asked once.
    server.setLargeSeriesCount(3);
    // Emptied so that the items route holds only what the next call sends.
    server.clearJournal();
    const SeriesEntry fresh = runTask(adapter->getSeriesEntry("series-long", false));
    EXPECT_EQ(fresh.mode, SeriesEntryMode::start);
    const auto recency = server.journalOf(items);
    ASSERT_EQ(recency.size(), 1u);
    EXPECT_EQ(recency[0].queryValue("SortBy"), "DatePlayed");
}

TEST_P(MediaServerAdapterTest, ThePlaybackHandleOfAServerItem) {
    MediaItem item;
    item.id = QStringLiteral("movie-1");
    // 4320 s is 1 h 12 min into a film of 7200 s. The position comes from the item passed in and
    // is returned as startPosition.
    item.resumePosition = 4320s;
    const PlaybackHandle handle = runTask(adapter->getPlaybackHandle(item));
    const std::string key = server.tokenParameter();
    EXPECT_EQ(handle.url,
              server.baseUrl() +
                  "/Videos/movie-1/stream?Static=true&MediaSourceId=ms-movie-1-relative&" +
                  QString::fromStdString(key + "=" + token));
    EXPECT_EQ(handle.playMethod, "DirectPlay");
    // The server offers three media sources for this film, as the last check of the test shows;
    // the handle settles on one, and its id appears in both the stream URL and the subtitle path.
    EXPECT_EQ(handle.mediaSourceId, "ms-movie-1-relative");
    EXPECT_EQ(handle.container, "mkv");
    EXPECT_EQ(handle.totalDuration, 7200s);
    EXPECT_EQ(handle.startPosition, 4320s);
    EXPECT_FALSE(handle.isHls);
    EXPECT_FALSE(handle.isTranscoded);
    EXPECT_TRUE(handle.headers.isEmpty());
    ASSERT_EQ(handle.audioTracks.size(), 1u);
    EXPECT_EQ(handle.audioTracks[0].id, "1");
    EXPECT_EQ(handle.audioTracks[0].displayTitle, "English AAC stereo");
    ASSERT_EQ(handle.subtitleTracks.size(), 2u);
    // An external subtitle is a file of its own, so it has no index inside the container and is
    // loaded through a URL. The embedded one is the reverse: an index and no URL.
    EXPECT_EQ(handle.subtitleTracks[0].ffIndex, std::nullopt);
    EXPECT_EQ(handle.subtitleTracks[0].externalUrl,
              server.baseUrl() + "/Videos/movie-1/ms-movie-1-relative/Subtitles/2/0/Stream.srt?" +
                  QString::fromStdString(key + "=" + token));
    EXPECT_EQ(handle.subtitleTracks[1].ffIndex, 2);
    EXPECT_EQ(handle.subtitleTracks[1].externalUrl, std::nullopt);
    EXPECT_TRUE(handle.subtitleTracks[1].isForced);
    EXPECT_EQ(handle.defaultAudioTrackId, "1");
    // Track ids are the server's stream numbers as text: default subtitle 2 is the external track,
    // whose URL contains the same number.
    EXPECT_EQ(handle.defaultSubtitleTrackId, "2");
    std::vector<MediaMarkerKind> kinds;
    for (const MediaMarker& marker : handle.markers)
        kinds.push_back(marker.kind);
    // A credits marker the reader does not know is a chapter.
    EXPECT_EQ(kinds, (std::vector{MediaMarkerKind::chapter, MediaMarkerKind::introStart,
                                  MediaMarkerKind::introEnd, MediaMarkerKind::chapter,
                                  MediaMarkerKind::creditsStart}));
    EXPECT_EQ(handle.markers[1].position, 30s);
    EXPECT_EQ(handle.markers[4].index, std::nullopt);

    // Only the last path segment counts as the item id, and the URL names no media source here.
    EXPECT_EQ(runTask(adapter->getPlaybackUrl("/Shows/x/ep-1-1")),
              server.baseUrl() + "/Videos/ep-1-1/stream?Static=true&" +
                  QString::fromStdString(key + "=" + token));
    EXPECT_EQ(runTask(adapter->getPlaybackInfo("movie-1")).mediaSources.size(), 3u);
}

// The handle's rules over hand-made answers: URL choice, play method, HLS and transcoding.
TEST_P(MediaServerAdapterTest, HandleRulesOverPlaybackAnswers) {
    const QString base = server.baseUrl();
    const QString tokenPair = QString::fromStdString(server.tokenParameter() + "=" + token);
    const auto sourceWith = [](std::optional<QString> direct, std::optional<QString> transcoding) {
        EmbyMediaSource source;
        source.id = QStringLiteral("ms-1");
        source.supportsDirectPlay = true;
        source.supportsDirectStream = true;
        source.directStreamUrl = std::move(direct);
        source.transcodingUrl = std::move(transcoding);
        return source;
    };
    struct Row {
        const char* name;
        std::optional<EmbyMediaSource> source;
        QString url;
        QString playMethod;
        bool hls;
        bool transcoded;
    };
    // The URL ends in .mp4, so only the container name can reveal HLS, and it is matched here in
    // upper case.
    EmbyMediaSource hlsContainer = sourceWith(QStringLiteral("/Videos/i/stream.mp4"), std::nullopt);
    hlsContainer.container = QStringLiteral("HLS");
    // The URL says static while the flags deny direct support. This sets two results apart: the
    // play method is DirectPlay although isTranscoded is true.
    EmbyMediaSource noDirect =
        sourceWith(QStringLiteral("/Videos/i/stream?STATIC=TRUE"), std::nullopt);
    noDirect.supportsDirectPlay = false;
    noDirect.supportsDirectStream = false;
    // An empty direct URL counts as none, so the transcoding URL is next, and with neither a
    // static stream URL is built. The play method follows the URL that was chosen; isTranscoded
    // follows the support flags, which is why the Transcode row expects false. The token is joined
    // with ? or & as the URL needs and is not added a second time, and a URL on another host does
    // not get it.
    const std::vector<Row> rows{
        {"no media source", std::nullopt, base + "/Videos/i/stream?Static=true&" + tokenPair,
         "DirectPlay", false, false},
        {"empty direct, an HLS transcode",
         sourceWith(QString(), QStringLiteral("/videos/i/master.m3u8?x=1")),
         base + "/videos/i/master.m3u8?x=1&" + tokenPair, "Transcode", true, false},
        {"no URL at all", sourceWith(std::nullopt, std::nullopt),
         base + "/Videos/i/stream?Static=true&" + tokenPair + "&MediaSourceId=ms-1", "DirectPlay",
         false, false},
        {"static in another case, no direct support", noDirect,
         base + "/Videos/i/stream?STATIC=TRUE&" + tokenPair, "DirectPlay", false, true},
        {"a direct stream", hlsContainer, base + "/Videos/i/stream.mp4?" + tokenPair,
         "DirectStream", true, false},
        {"a foreign URL goes as sent",
         sourceWith(QStringLiteral("http://127.0.0.2:9/v.mkv"), std::nullopt),
         "http://127.0.0.2:9/v.mkv", "DirectStream", false, false},
        {"a token already there", sourceWith(base + "/v.mkv?api_key=own", std::nullopt),
         base + "/v.mkv?api_key=own", "DirectStream", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmbyPlaybackInfo info;
        info.playSessionId = QStringLiteral("ps-1");
        if (row.source)
            info.mediaSources = {*row.source};
        // Called directly with a made-up answer. The item is blank, and the id in the built URLs
        // comes from the last argument.
        const PlaybackHandle handle = adapter->buildPlaybackHandle(info, MediaItem(), "i");
        EXPECT_EQ(handle.url, row.url);
        EXPECT_EQ(handle.playMethod, row.playMethod);
        EXPECT_EQ(handle.isHls, row.hls);
        EXPECT_EQ(handle.isTranscoded, row.transcoded);
        EXPECT_EQ(handle.sessionId, "ps-1");
    }

    EmbyMediaSource tracks = sourceWith(std::nullopt, std::nullopt);
    // A default of -1 is passed on as a track id like other numbers, not turned into a missing
    // value.
    tracks.defaultSubtitleStreamIndex = -1;
    EmbyMediaStream external;
    external.index = 1;
    external.type = QStringLiteral("subtitle");
    external.codec = QStringLiteral("ass");
    external.isExternal = true;
    EmbyMediaStream embedded = external;
    embedded.index = 2;
    embedded.isExternal = false;
    // The blank stream yields no subtitle track. The external stream at 1 takes up a server number
    // but is not in the file, so the embedded one at 2 gets ffIndex 2 - 1 = 1.
    tracks.mediaStreams = {EmbyMediaStream{}, external, embedded};
    // A chapter with nothing filled in still becomes a marker, at position 0.
    tracks.chapters = {EmbyChapterInfo{}};
    EmbyPlaybackInfo info;
    info.mediaSources = {tracks};
    const PlaybackHandle handle = adapter->buildPlaybackHandle(info, MediaItem(), "i");
    EXPECT_EQ(handle.defaultSubtitleTrackId, "-1");
    ASSERT_EQ(handle.subtitleTracks.size(), 2u);
    EXPECT_EQ(handle.subtitleTracks[0].externalUrl,
              base + "/Videos/i/ms-1/Subtitles/1/0/Stream.ass?" + tokenPair);
    EXPECT_EQ(handle.subtitleTracks[1].ffIndex, 1);
    ASSERT_EQ(handle.markers.size(), 1u);
    EXPECT_EQ(handle.markers[0].position, 0us);
}

TEST_P(MediaServerAdapterTest, ProgressPlayedAndFavouriteState) {
    // The adapter is not handed this clock, yet the clock's now() is expected below as the date of
    // an undated resume point, so it has to be in place before the calls.
    ScriptedClock clock;
    MediaItem item;
    item.id = QStringLiteral("movie-3");
    struct Sync {
        std::chrono::microseconds position;
        std::chrono::microseconds duration;
        bool withSession;
        bool marksPlayed;
    };
    const PlaybackSession session{"ps-1", QStringLiteral("ms-1"), "DirectPlay"};
    // Without a session an item counts as played from 90 %: 89 of 100 s is not enough, 90 is. 900
    // of 950 ms is about 95 % and still sends no mark, so the share alone does not decide for so
    // short an item. With a session even 99 % sends none, and the report goes to the playing
    // session instead of the user data.
    for (const Sync& sync : {Sync{89s, 100s, false, false}, Sync{90s, 100s, false, true},
                             Sync{900ms, 950ms, false, false}, Sync{99s, 100s, true, false}}) {
        SCOPED_TRACE(sync.position.count());
        server.clearJournal();
        EXPECT_TRUE(runTask(
            adapter->syncProgress(item, sync.position, sync.duration,
                                  sync.withSession ? std::optional(session) : std::nullopt, false)));
        EXPECT_EQ(requestsTo(server.userRoute("Ana", "/PlayedItems/movie-3")),
                  sync.marksPlayed ? 1u : 0u);
        EXPECT_EQ(requestsTo(sync.withSession ? "/Sessions/Playing/Progress"
                                              : server.userRoute("Ana", "/Items/movie-3/UserData")),
                  1u);
    }
    // A refused report comes back as false rather than as an exception.
    server.fault("POST", "/Sessions/Playing/Progress", {.status = 500});
    EXPECT_FALSE(runTask(adapter->syncProgress(item, 5s, 100s, session, false)));

    // The server's resume point: none at 0, dated now when the server gives no date.
    MediaItem watched;
    watched.id = QStringLiteral("movie-2");
    EXPECT_EQ(runTask(adapter->getProgress(watched)), std::nullopt);
    MediaItem undated;
    undated.id = QStringLiteral("video-1");
    // 300,000,000 ticks are 30 s. Written through the client itself, so that the server holds a
    // position without a date.
    runTask(adapter->client().updateUserData("video-1", 300'000'000, std::nullopt, false));
    const std::optional<PlaybackProgress> progress = runTask(adapter->getProgress(undated));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->position, 30s);
    EXPECT_EQ(progress->updatedAt.microsSinceEpoch, clock.now().microsSinceEpoch);

    const Timestamp at = Timestamp::fromMicros(1'765'000'000'000'000, true);
    ASSERT_TRUE(runTask(adapter->pushRecordedProgress("movie-1", at, 12s)));
    // 12 s are 120,000,000 ticks. The check after this one reads the last journal entry, so no
    // other request may come between the push and it.
    EXPECT_EQ(server.userData("user-ana", "movie-1").at("PlaybackPositionTicks"), 120'000'000);
    EXPECT_EQ(server.journal().back().json->at("LastPlayedDate"), "2025-12-06T05:46:40.000Z");

    // A server that keeps the position: false, and the series' entry is dropped all the same.
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/Items/.+/UserData")),
                 {.status = 204, .emptyBody = true});
    // The answer 204 is a success by its status, so the false has to come from the position that
    // stayed.
    EXPECT_FALSE(runTask(adapter->clearResumePosition("movie-1")));
    server.clearFaults();
    EXPECT_TRUE(runTask(adapter->clearResumePosition("movie-1")));

    EXPECT_TRUE(runTask(adapter->setFavorite("movie-3", true)));
    EXPECT_EQ(server.userData("user-ana", "movie-3").at("IsFavorite"), true);
    // Without a user there is no one to store a favourite for: the call gives false and must not
    // reach the server at all.
    const auto anonymous = makeAdapter(QString());
    server.clearJournal();
    EXPECT_FALSE(runTask(anonymous->setFavorite("movie-3", false)));
    EXPECT_TRUE(server.journal().empty());

    EXPECT_EQ(adapter->positionlessStopIsExact(), !emby());
    // With every login revoked, both calls return false instead of throwing.
    server.revokeAll();
    EXPECT_FALSE(runTask(adapter->setPlayed("movie-3", false)));
    EXPECT_FALSE(runTask(adapter->pushRecordedProgress("movie-1", at, 1s)));
}

namespace {

// A Jellyfin row whose two best-effort lists a relay can hold, on scripted time.
class ContinueWatchingRowTest : public ::testing::Test {
protected:
    // The base address decides whether requests go straight to the server or through the relay.
    // Waits start on the scripted timers, so no test really waits three seconds.
    std::unique_ptr<MediaServerAdapterBase> adapterVia(const QString& base) {
        return std::make_unique<JellyfinAdapter>(
            mediaServerSource(server, base), std::nullopt,
            MediaServerClientOptions{15s, 30s, timers.starter()});
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    FakeMediaServer server{MediaServerKind::Jellyfin};
    // Holds the next-up list and the recent-items list. The resume list lies below the second path
    // but is not held, and the tests rely on its getting through. The server is declared before
    // the relay because its port and route are needed here.
    SilentAcceptor relay{server.port(),
                         {QStringLiteral("/Shows/NextUp"),
                          QString::fromStdString(server.userRoute("Ana", "/Items"))}};
    AppLogTail log;
};

} // namespace

TEST_F(ContinueWatchingRowTest, BestEffortListsFailOrRunLateWithoutTheRow) {
    const auto direct = adapterVia(server.baseUrl());
    EXPECT_EQ(idsOf(runTask(direct->getContinueWatching(12))),
              (std::vector<QString>{"ep-1-2", "movie-1"}));
    // A row of 12 asks each list for 24, which leaves entries to spare when several episodes
    // collapse into one series.
    EXPECT_EQ(server.journalOf(server.userRoute("Ana", "/Items/Resume")).at(0).queryValue("Limit"),
              "24");
    EXPECT_EQ(server.journalOf("/Shows/NextUp").at(0).queryValue("Limit"), "24");

    server.fault("GET", "/Shows/NextUp", {.status = 500});
    EXPECT_EQ(runTask(direct->getContinueWatching(12)).size(), 2u);
    EXPECT_EQ(log.lines("[WARN] [JellyfinAdapter] Next Up unavailable (HTTP 500)").size(), 1);
    server.clearFaults();

    // Both held at the relay: the deadline leaves them out and abandons them.
    const auto relayed = adapterVia(relay.baseUrl());
    // The direct calls above use the same timers, so only those started after this mark are
    // compared.
    const std::size_t earlier = timers.started.size();
    const SharedFuture<std::vector<MediaItem>> row = startTask(relayed->getContinueWatching(12));
    // Time may move only when both lists are held and both waits are running; earlier, the advance
    // would find no timer to fire and the row would not finish.
    ASSERT_TRUE(processEventsUntil([&] { return relay.held() == 2 && timers.pending() == 2; }));
    EXPECT_EQ(std::vector(timers.started.begin() + static_cast<std::ptrdiff_t>(earlier),
                          timers.started.end()),
              (std::vector<std::chrono::milliseconds>{3000ms, 3000ms}));
    timers.advance(3s);
    ASSERT_TRUE(processEventsUntil([&] { return row.isFinished(); }));
    EXPECT_EQ(idsOf(runTask(row.wait())), (std::vector<QString>{"ep-1-2", "movie-1"}));
    EXPECT_EQ(
        log.lines("[WARN] [JellyfinAdapter] Next Up over budget (3000 ms), row built without it")
            .size(),
        1);
    EXPECT_EQ(log.lines("recent activity over budget (3000 ms), row built without it").size(), 1);
    // Leaving the lists out is not enough: both connections must be closed as well, or the
    // requests would go on unseen.
    EXPECT_TRUE(processEventsUntil([&] { return relay.closedByClient() == 2; }));
}

TEST_F(ContinueWatchingRowTest, TheBudgetCountsFromTheStartAndAFailedResumeEndsTheRest) {
    // A resume list that took 2.5 s leaves 0.5 s for each wait.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/Resume")),
                 {.hold = true, .times = 1});
    const auto relayed = adapterVia(relay.baseUrl());
    const SharedFuture<std::vector<MediaItem>> row = startTask(relayed->getContinueWatching(12));
    // The resume list is held at the server, the other two at the relay. None waits for another to
    // be answered before it is sent, so the budget is already running here.
    ASSERT_TRUE(processEventsUntil([&] { return relay.held() == 2; }));
    // The clock is moved, not the timers, because no wait has started yet. When the resume list
    // arrives, 3000 - 2500 = 500 ms are left, and both waits get the same remainder.
    clock.advance(2500ms);
    server.releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return timers.pending() == 2; }));
    EXPECT_EQ(timers.started, (std::vector<std::chrono::milliseconds>{500ms, 500ms}));
    timers.advance(500ms);
    ASSERT_TRUE(processEventsUntil([&] { return row.isFinished(); }));
    EXPECT_EQ(runTask(row.wait()).size(), 2u);

    // A failed resume list fails the row and cancels the other two.
    ASSERT_TRUE(processEventsUntil([&] { return relay.closedByClient() == 2; }));
    // Set only after the first row's two connections have closed, so that the count below starts
    // from a known 2.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/Resume")),
                 {.status = 500});
    const std::exception_ptr failure = runTaskFailure(relayed->getContinueWatching(12));
    EXPECT_EQ(describeRequestFailure(failure), "HTTP 500");
    // The counter runs on over the whole test: 2 closed by the deadline and 2 more by the failure.
    EXPECT_TRUE(processEventsUntil([&] { return relay.closedByClient() == 4; }));
    EXPECT_EQ(log.lines("unavailable").size(), 0);
}

TEST(ContinueWatchingEmbyTest, TheResumeListCollapsedBySeriesInServerOrder) {
    // Twice the limit is requested, up to 50: a limit of 1 asks for 2, and 30 asks for 50 rather
    // than 60. The row is cut to the limit afterwards, which leaves only ep-1-2 for the first
    // call.
    FakeMediaServer server{MediaServerKind::Emby};
    EmbyAdapter adapter(mediaServerSource(server), std::nullopt);
    EXPECT_EQ(idsOf(runTask(adapter.getContinueWatching(1))), std::vector<QString>{"ep-1-2"});
    EXPECT_EQ(server.journalOf(server.userRoute("Ana", "/Items/Resume")).at(0).queryValue("Limit"),
              "2");
    EXPECT_EQ(idsOf(runTask(adapter.getContinueWatching(30))),
              (std::vector<QString>{"ep-1-2", "movie-1"}));
    EXPECT_EQ(server.journalOf(server.userRoute("Ana", "/Items/Resume")).at(1).queryValue("Limit"),
              "50");
    // The Emby row does not consult the next-up list, so both calls must leave this route
    // untouched.
    EXPECT_TRUE(server.journalOf("/Shows/NextUp").empty());
}
