/*
 * Feeds short JSON texts to the Emby record readers and compares the records, their printed forms
 * and the failures they raise. Tests that need a tree build it with nlohmann's own parser through
 * `parse`, so they exercise the `fromServer` functions alone; the last test runs `parseEmbyJson`
 * and holds it to nlohmann's results. The tables rest on one distinction: an absent or null
 * optional key takes a default, while a value of the wrong JSON type ends the read with
 * `MediaServerFormatError`. The tests share only the constant episode text, so they can run in any
 * order.
 */
#include <QHash>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "data/models/emby/emby_chapter_info.h"
#include "data/models/emby/emby_item.h"
#include "data/models/emby/emby_json.h"
#include "data/models/emby/emby_library.h"
#include "data/models/emby/emby_playback_info.h"
#include "data/models/emby/emby_tick_helper.h"
#include "data/models/emby/emby_user.h"

using namespace kestro;
using Json = nlohmann::ordered_json;

namespace {

// Malformed text throws nlohmann's own parse error, not `MediaServerFormatError`, so a typo in a
// test document cannot pass for a refusal by a reader.
Json parse(const char* text) {
    return Json::parse(text);
}

// An episode as a server sends it, with keys no reader looks at.
const char* const kEpisode = R"({
  "Name": "Pilot", "ServerId": "srv", "Id": "e1", "Etag": "abc", "LocationType": "FileSystem",
  "Type": "Episode", "SeriesId": "s1", "SeriesName": "Show", "SeasonId": "se1",
  "ParentId": "se1", "IndexNumber": 1, "ParentIndexNumber": 2, "Overview": "First",
  "OfficialRating": "TV-14", "CommunityRating": 7.5, "ProductionYear": 2020,
  "PremiereDate": "2020-01-02T00:00:00.0000000Z", "RunTimeTicks": 36000000000,
  "IsFolder": false, "ImageTags": {"Primary": "p1", "Thumb": "t1", "Logo": "l1"},
  "BackdropImageTags": ["b1", "b2"], "Genres": ["Drama"], "Tags": ["x"],
  "People": [{"Id": "a1", "Name": "Ann", "Role": "Lead", "Type": "Actor",
              "PrimaryImageTag": "ap"}],
  "UserData": {"PlaybackPositionTicks": 120000000, "PlayCount": 2, "IsFavorite": true,
               "Played": false, "PlayedPercentage": 42.5,
               "LastPlayedDate": "2024-05-01T12:00:00.1234567+00:00", "Key": "k"},
  "SortName": "pilot", "ProviderIds": {"Tmdb": "123", "Imdb": "", "Tvdb": 42},
  "DateCreated": "2023-03-04T05:06:07.1234567Z", "ParentBackdropImageTags": ["pb"],
  "ParentBackdropItemId": "s1", "SeriesPrimaryImageTag": "sp"
})";

} // namespace

// Each expected value differs from the field's default, so a key that stops being read shows up
// here instead of passing as "missing".
TEST(EmbyRecordsTest, AnItemReadsEveryKeyAndIgnoresTheOthers) {
    const EmbyItem item = EmbyItem::fromServer(parse(kEpisode));
    EXPECT_EQ(item.id, "e1");
    EXPECT_EQ(item.name, "Pilot");
    EXPECT_EQ(item.type, EmbyItemType::episode);
    EXPECT_EQ(item.serverId, "srv");
    EXPECT_EQ(item.seriesId, "s1");
    EXPECT_EQ(item.seasonId, "se1");
    EXPECT_EQ(item.indexNumber, 1);
    EXPECT_EQ(item.parentIndexNumber, 2);
    EXPECT_EQ(item.communityRating, 7.5);
    EXPECT_EQ(item.productionYear, 2020);
    EXPECT_EQ(item.premiereDate, "2020-01-02T00:00:00.0000000Z");
    // At ten ticks per microsecond this is 3,600 seconds, one hour. The number is far beyond 32
    // bits, hence the LL suffix and the need for a 64-bit field.
    EXPECT_EQ(item.runTimeTicks, 36000000000LL);
    EXPECT_EQ(item.primaryImageTag, "p1");
    EXPECT_EQ(item.thumbImageTag, "t1");
    // The server sends a list, "b1" and "b2", but the record keeps one tag: the first. An empty
    // list gives no tag, as the next test shows.
    EXPECT_EQ(item.backdropImageTag, "b1");
    EXPECT_EQ(item.genres, QStringList{"Drama"});
    EXPECT_EQ(item.tags, QStringList{"x"});
    ASSERT_TRUE(item.people.has_value());
    ASSERT_EQ(item.people->size(), 1u);
    EXPECT_EQ(item.people->front(), (EmbyPerson{"a1", "Ann", "Lead", "Actor", "ap"}));
    ASSERT_TRUE(item.userData.has_value());
    EXPECT_EQ(item.userData->playbackPositionTicks, 120000000);
    EXPECT_EQ(item.userData->playCount, 2);
    EXPECT_TRUE(item.userData->isFavorite);
    EXPECT_EQ(item.userData->playedPercentage, 42.5);
    ASSERT_TRUE(item.userData->lastPlayedDate.has_value());
    EXPECT_TRUE(item.userData->lastPlayedDate->isUtc);
    // The text has seven fractional digits, .1234567, and the record holds microseconds. The last
    // digit is cut off, not rounded: 123456 and not 123457. The remainder isolates the part below
    // one second.
    EXPECT_EQ(item.userData->lastPlayedDate->microsSinceEpoch % 1'000'000, 123456);
    // Only one of the three ids survives. "Imdb" is an empty string and "Tvdb" is the number 42;
    // both entries are dropped without failing the read, unlike a wrong type under the other keys.
    EXPECT_EQ(item.providerIds, (std::map<QString, QString>{{"Tmdb", "123"}}));
    EXPECT_EQ(item.parentBackdropImageTag, "pb");
    EXPECT_EQ(item.parentBackdropItemId, "s1");
    EXPECT_EQ(item.seriesPrimaryImageTag, "sp");

    // The JSON form is keyed by field name and reads the same twice.
    const Json form = item.toJson();
    // Enumerations are written in the lower-case spelling of the code, "episode", not in the
    // server's "Episode", so this form is not input for `fromServer`. The tree is const, so
    // operator[] adds nothing and needs the key to exist.
    EXPECT_EQ(form["type"], "episode");
    EXPECT_EQ(form["userData"]["lastPlayedDate"], "2024-05-01T12:00:00.123456Z");
    EXPECT_FALSE(form.contains("Etag"));
    EXPECT_EQ(EmbyItem::fromServer(parse(kEpisode)), item);
    // Equal records must have equal hashes, or lookups in a QHash would miss them. Two separate
    // reads of the text check that the hash depends on content and not on the object.
    EXPECT_EQ(qHash(EmbyItem::fromServer(parse(kEpisode))), qHash(item));
}

// Null counts as absent. Plain strings become empty, optional fields stay without a value, and an
// absent "Type" becomes `unknown`.
TEST(EmbyRecordsTest, MissingAndNullKeysTakeTheirDefaults) {
    const EmbyItem bare = EmbyItem::fromServer(parse(R"({"Name": null, "IndexNumber": null,
        "BackdropImageTags": [], "ProviderIds": {"Imdb": ""}, "UserData": {}})"));
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.type, EmbyItemType::unknown);
    EXPECT_FALSE(bare.indexNumber.has_value());
    EXPECT_FALSE(bare.backdropImageTag.has_value());
    EXPECT_FALSE(bare.providerIds.has_value()); // none, not an empty map
    EXPECT_FALSE(bare.isFolder);
    // An empty "UserData" object still counts as present: the optional holds a record made of
    // defaults, which callers can tell from an item sent without user data.
    ASSERT_TRUE(bare.userData.has_value());
    EXPECT_EQ(*bare.userData, EmbyUserData{});

    // A string that is no date costs only the date. The number 5 under the same key fails the
    // read, as the next test shows: the JSON type is enforced, the content of the string is not.
    const EmbyUserData badDate =
        EmbyUserData::fromServer(parse(R"({"LastPlayedDate": "yesterday"})"));
    EXPECT_FALSE(badDate.lastPlayedDate.has_value());
    // "ProviderIds" of another type is no map at all rather than a failure.
    EXPECT_FALSE(EmbyItem::fromServer(parse(R"({"ProviderIds": [1]})")).providerIds.has_value());
}

TEST(EmbyRecordsTest, AValueOfAnotherJsonTypeFailsTheWholeRead) {
    // Nested records are held to the same rule, so one bad "Id" in "People" refuses the whole
    // item. 3000000000 is a proper integer but exceeds 2147483647, the 32-bit maximum, and is
    // refused instead of wrapping to a negative index. The last two texts are valid JSON whose top
    // level is not an object.
    const std::vector<const char*> refused{
        R"({"Id": 5})",
        R"({"Name": true})",
        R"({"IndexNumber": 1.5})",
        R"({"IndexNumber": 2.0})", // a float, even a whole one
        R"({"RunTimeTicks": "5"})",
        R"({"CommunityRating": "7"})",
        R"({"IsFolder": "true"})",
        R"({"ImageTags": ["Primary"]})",
        R"({"ImageTags": {"Primary": 1}})",
        R"({"BackdropImageTags": {"0": "a"}})",
        R"({"BackdropImageTags": [7]})",
        R"({"Genres": "Drama"})",
        R"({"Genres": [1]})",
        R"({"People": [1]})",
        R"({"People": [{"Id": 3}]})",
        R"({"UserData": []})",
        R"({"UserData": {"PlayCount": 1.0}})",
        R"({"UserData": {"Played": 1}})",
        R"({"UserData": {"LastPlayedDate": 5}})",
        R"({"IndexNumber": 3000000000})",
        R"([])",
        R"("item")",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(EmbyItem::fromServer(parse(text)), MediaServerFormatError);
    }
}

TEST(EmbyRecordsTest, EnumerationsReadTheServersTexts) {
    // Item types match case-sensitively: "Movie" is known and "movie" is not. A text outside the
    // list is no error, so a server with newer types can still be read.
    const std::vector<std::pair<const char*, EmbyItemType>> items{
        {"Movie", EmbyItemType::movie},         {"Series", EmbyItemType::series},
        {"Season", EmbyItemType::season},       {"Episode", EmbyItemType::episode},
        {"MusicAlbum", EmbyItemType::musicAlbum}, {"MusicArtist", EmbyItemType::musicArtist},
        {"Audio", EmbyItemType::audio},         {"Video", EmbyItemType::video},
        {"Folder", EmbyItemType::folder},       {"BoxSet", EmbyItemType::boxSet},
        {"movie", EmbyItemType::unknown},       {"Playlist", EmbyItemType::unknown},
    };
    for (const auto& [text, type] : items)
        EXPECT_EQ(parseEmbyItemType(QString::fromLatin1(text)), type) << text;
    EXPECT_EQ(parseEmbyItemType(std::nullopt), EmbyItemType::unknown);
    EXPECT_EQ(toString(EmbyItemType::musicAlbum), "EmbyItemType.musicAlbum");

    // Library types, in contrast, ignore case: "TVShows" and "MUSIC" are both recognised.
    const std::vector<std::pair<std::optional<QString>, EmbyLibraryType>> libraries{
        {"movies", EmbyLibraryType::movies},       {"TVShows", EmbyLibraryType::tvshows},
        {"MUSIC", EmbyLibraryType::music},         {"musicvideos", EmbyLibraryType::musicvideos},
        {"homevideos", EmbyLibraryType::homevideos}, {"boxsets", EmbyLibraryType::boxsets},
        {"books", EmbyLibraryType::books},         {"photos", EmbyLibraryType::photos},
        {"mixed", EmbyLibraryType::unknown},       {"playlists", EmbyLibraryType::unknown},
        {std::nullopt, EmbyLibraryType::unknown},
    };
    for (const auto& [text, type] : libraries)
        EXPECT_EQ(EmbyLibrary::parseCollectionType(text), type) << text.value_or("none").toStdString();
    EXPECT_EQ(toString(EmbyLibraryType::tvshows), "EmbyLibraryType.tvshows");

    // Markers are case-sensitive again, and their fallback is `chapter` instead of an unknown
    // value: an unrecognised or absent marker is treated as an ordinary chapter.
    const std::vector<std::pair<std::optional<QString>, EmbyMarkerType>> markers{
        {"IntroStart", EmbyMarkerType::introStart}, {"IntroEnd", EmbyMarkerType::introEnd},
        {"CreditsStart", EmbyMarkerType::creditsStart}, {"Credits", EmbyMarkerType::chapter},
        {"introstart", EmbyMarkerType::chapter},    {std::nullopt, EmbyMarkerType::chapter},
    };
    for (const auto& [text, type] : markers)
        EXPECT_EQ(parseEmbyMarkerType(text), type) << text.value_or("none").toStdString();
}

TEST(EmbyRecordsTest, PlaybackInfoNeedsSourceIdsAndStreamIndexes) {
    // The second stream has no "Type" and the second chapter has no start and an unlisted marker,
    // so this one document covers both full entries and entries filled up with defaults.
    const EmbyPlaybackInfo info = EmbyPlaybackInfo::fromServer(parse(R"({
      "PlaySessionId": "ps1", "Unread": 1,
      "MediaSources": [{"Id": "ms1", "Container": "mkv", "Size": 1234, "SupportsDirectPlay": true,
        "DefaultAudioStreamIndex": 1, "TranscodingUrl": "/videos/x/master.m3u8",
        "MediaStreams": [{"Index": 0, "Type": "Video", "Codec": "h264"},
                         {"Index": 3, "Codec": "subrip", "IsExternal": true,
                          "DeliveryUrl": "/Videos/x/ms1/Subtitles/3/0/Stream.srt"}],
        "Chapters": [{"StartPositionTicks": 10, "Name": "Intro", "MarkerType": "IntroStart"},
                     {"Name": "Other", "MarkerType": "Credits", "ChapterIndex": 2}]}]})"));
    EXPECT_EQ(info.playSessionId, "ps1");
    ASSERT_EQ(info.mediaSources.size(), 1u);
    const EmbyMediaSource& source = info.mediaSources[0];
    EXPECT_EQ(source.id, "ms1");
    EXPECT_EQ(source.size, 1234);
    EXPECT_TRUE(source.supportsDirectPlay);
    EXPECT_FALSE(source.supportsTranscoding);
    ASSERT_EQ(source.mediaStreams.size(), 2u);
    EXPECT_EQ(source.mediaStreams[1].type, "Unknown");
    // The index is the server's number, 3, and not the stream's position in the list, which is 1.
    // Code that picks a stream must compare this field and not count entries.
    EXPECT_EQ(source.mediaStreams[1].index, 3);
    ASSERT_EQ(source.chapters.size(), 2u);
    EXPECT_EQ(source.chapters[1].markerType, EmbyMarkerType::chapter);
    EXPECT_EQ(source.chapters[1].startPositionTicks, 0);
    EXPECT_EQ(source.chapters[0].toString(),
              "EmbyChapterInfo(startPositionTicks: 10, name: Intro, markerType: "
              "EmbyMarkerType.introStart, chapterIndex: null)");
    // Chapters are written with the server's key names, unlike `EmbyItem::toJson`, and an absent
    // index is written as null instead of being left out. Comparing the dumped text fixes the key
    // order too.
    EXPECT_EQ(source.chapters[0].toJson().dump(),
              R"({"StartPositionTicks":10,"Name":"Intro","MarkerType":"IntroStart","ChapterIndex":null})");

    // An answer without sources is read as an empty list; the ids are demanded only of entries
    // that exist.
    EXPECT_TRUE(EmbyPlaybackInfo::fromServer(parse("{}")).mediaSources.empty());
    // The first two texts lack a required key, a source's "Id" and a stream's "Index". The others
    // have a value of the wrong type.
    const std::vector<const char*> refused{
        R"({"MediaSources": [{"Container": "mkv"}]})",
        R"({"MediaSources": [{"Id": "a", "MediaStreams": [{"Type": "Audio"}]}]})",
        R"({"MediaSources": [{"Id": "a", "MediaStreams": [{"Index": "1"}]}]})",
        R"({"MediaSources": [{"Id": 1}]})",
        R"({"MediaSources": {"Id": "a"}})",
        R"({"MediaSources": ["a"]})",
        R"({"PlaySessionId": 4})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(EmbyPlaybackInfo::fromServer(parse(text)), MediaServerFormatError);
    }
}

TEST(EmbyRecordsTest, UsersLibrariesAndSignIns) {
    const EmbyUser user = EmbyUser::fromServer(
        parse(R"({"Id": "u1", "Name": "Ann", "HasPassword": true, "HasConfiguredPassword": true,
                  "PrimaryImageTag": "up", "LastLoginDate": "2024-01-01T00:00:00Z"})"));
    EXPECT_EQ(user, (EmbyUser{"u1", "Ann", std::nullopt, "up", true, true}));

    const EmbyAuthResult signIn = EmbyAuthResult::fromServer(parse(
        R"({"User": {"Id": "u1", "Name": "Ann", "ServerId": "s", "HasPassword": true}})"));
    // Both flags are false although the text says "HasPassword": true, so the user inside a
    // sign-in is not read the way `EmbyUser::fromServer` reads one.
    EXPECT_EQ(signIn.user, (EmbyUser{"u1", "Ann", "s", std::nullopt, false, false}));
    EXPECT_EQ(signIn.accessToken, "");
    EXPECT_EQ(signIn.serverId, "");
    // "User" is the required part of a sign-in. A missing token is no failure and leaves an empty
    // string, so callers have to check for that themselves.
    EXPECT_THROW(EmbyAuthResult::fromServer(parse(R"({"AccessToken": "t"})")),
                 MediaServerFormatError);
    const EmbyAuthResult withToken =
        EmbyAuthResult::fromServer(parse(R"({"User": {}, "AccessToken": "secret-t"})"));
    // The printed form leaves the token out, so a sign-in that ends up in a log or an error
    // message does not disclose it.
    EXPECT_FALSE(withToken.toString().contains("secret-t"));

    const EmbyLibrary library = EmbyLibrary::fromServer(
        parse(R"({"Id": "l1", "Name": "Shows", "CollectionType": "TVShows", "ChildCount": 4,
                  "ImageTags": {"Primary": "lp"}, "DateCreated": "2023-03-04T05:06:07.1234567Z"})"));
    EXPECT_EQ(library.type, EmbyLibraryType::tvshows);
    // The server's spelling is kept beside the parsed type, so a collection type that maps to
    // `unknown` is still available as text.
    EXPECT_EQ(library.collectionType, "TVShows");
    EXPECT_EQ(library.primaryImageTag, "lp");
    EXPECT_EQ(library.childCount, 4);
    ASSERT_TRUE(library.dateCreated.has_value());
    EXPECT_THROW(EmbyLibrary::fromServer(parse(R"({"ChildCount": "4"})")), MediaServerFormatError);
}

TEST(EmbyRecordsTest, TicksAreTenthsOfAMicrosecond) {
    using std::chrono::microseconds;
    // Division drops the remainder: 15 and 19 ticks both give 1 microsecond. A negative count is
    // treated like a missing one, while zero is a real duration.
    const std::vector<std::pair<std::optional<qint64>, std::optional<microseconds>>> toDuration{
        {std::nullopt, std::nullopt}, {-1, std::nullopt},        {0, microseconds(0)},
        {15, microseconds(1)},        {19, microseconds(1)},     {36000000000LL, microseconds(3600000000LL)},
    };
    for (const auto& [ticks, duration] : toDuration)
        EXPECT_EQ(EmbyTickHelper::ticksToDuration(ticks), duration) << ticks.value_or(-99);
    // 1,500 milliseconds are 1,500,000 microseconds, times ten is 15,000,000 ticks. This direction
    // loses nothing, since a microsecond is a whole number of ticks.
    EXPECT_EQ(EmbyTickHelper::durationToTicks(std::chrono::milliseconds(1500)), 15000000);
    EXPECT_EQ(EmbyTickHelper::durationToTicks(microseconds(0)), 0);
}

// The number cases sit on type borders: 18446744073709551615 is the largest unsigned 64-bit
// integer and one more becomes a float, and "1.0" must stay a float because the readers refuse
// floats for integer fields. For a repeated key, {"A": 1, "B": 2, "A": 3} has to dump as
// {"A":3,"B":2}.
TEST(EmbyRecordsTest, AnAnswerParsesToTheTreeNlohmannBuilds) {
    // Dumped, so that key order, number types and escapes all count.
    const std::vector<std::string> documents{
        kEpisode,
        R"({"Items": [{"Id": "a", "UserData": {"Played": true}}, {"Id": "b"}], "TotalRecordCount": 2})",
        R"({"A": 1, "B": 2, "A": 3})", // a key given twice keeps its place and its last value
        R"({"A": {"X": 1, "X": [2]}, "B": [[], {}, [null, [true, false]]]})",
        "[]", "{}", R"("text")", "null", "-0", "5", "1.0", "2e3", "-9223372036854775808",
        "18446744073709551615", "18446744073709551616",
        R"("\u00e9\ud83d\ude00 \"quoted\" \\ \/ \b\f\n\r\t")", "  [1 ,\n 2]  ",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        const std::optional<Json> parsed = parseEmbyJson(text.data(), text.data() + text.size(), "The answer");
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->dump(), Json::parse(text).dump());
    }
    // Malformed text is reported as an empty optional and not by an exception. Among the cases are
    // a lone surrogate, a cut-off UTF-8 sequence, a leading zero and a comment.
    const std::vector<std::string> refused{
        "", "[", R"({"A": 1,})", "[1 2]", R"({"A"})", R"({"A": 1} x)", R"({"A": 1}{})",
        R"("\ud800")", "\"\xc3\"", "[01]", "{'A': 1}", "/* note */ {}", "NaN",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseEmbyJson(text.data(), text.data() + text.size(), "The answer").has_value());
        // With exceptions switched off, nlohmann returns a discarded value for bad text. Checking
        // it too keeps the list honest: each entry is something both parsers refuse.
        EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded());
    }
}
