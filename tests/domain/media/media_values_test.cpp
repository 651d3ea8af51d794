/*
 * Pins the value behaviour of the media types: equality, hashing, JSON and text forms, and the
 * small rules built on them for sessions, resume positions and player metadata. Three builder
 * functions return a fresh object on each call, so a test can alter one copy and compare it with
 * an untouched one. fullEpisode sets the fields an episode needs, everyFieldSet starts from it and
 * fills the rest, and serverHandle does the same job for playback handles. The expected strings
 * follow from the values in these builders, so changing a builder means changing those strings
 * too.
 */
#include <QString>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "domain/media/media_item.h"
#include "domain/media/media_item_x.h"
#include "domain/media/playback_handle.h"
#include "domain/media/playback_session.h"
#include "domain/playback/watch_rules.h"
#include "support/qstring_printing.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Leaves several optional fields unset, among them sortTitle and lastPlayedAt, which the JSON test
// relies on when it expects null. Fields that must be set for the byte-for-byte tests belong in
// everyFieldSet instead.
MediaItem fullEpisode() {
    MediaItem item;
    item.sourceId = QStringLiteral("src-1");
    item.id = QStringLiteral("item-9");
    item.title = QStringLiteral("Pilot");
    item.kind = MediaKind::episode;
    item.genres = {QStringLiteral("Drama"), QStringLiteral("Crime")};
    item.productionYear = 2008;
    // 1,200,000,000 seconds and 123 microseconds after the epoch, which is
    // 2008-01-10T21:20:00.000123Z. The odd 123 shows that the written form keeps full microsecond
    // precision, and the true marks the time as UTC, which gives the trailing Z.
    item.premiereDate = Timestamp::fromMicros(1'200'000'000'000'123, true);
    item.communityRating = 8.5;
    item.duration = 1s;
    item.seriesName = QStringLiteral("Show");
    item.seasonNumber = 1;
    item.episodeNumber = 1;
    item.images.posterUrl = QStringLiteral("https://server/Items/9/Images/Primary");
    item.people = {MediaPerson{QStringLiteral("p1"), QStringLiteral("Actor One"),
                               QStringLiteral("Walter"), MediaPersonKind::actor, std::nullopt}};
    // The 90 seconds come out as 90000000 in JSON and as 0:01:30.000000 in text. The two nullopt
    // values are the end position and the label.
    item.chapters = {MediaMarker{90s, std::nullopt, MediaMarkerKind::introEnd, std::nullopt, 2}};
    item.providerIds = {{QStringLiteral("Tvdb"), QStringLiteral("349232")}};
    item.resumePosition = 2500ms;
    item.isFavorite = true;
    item.raw = Json{{"Id", "item-9"}, {"Type", "Episode"}};
    return item;
}

TEST(MediaItem, ContainersOpenAndTheRestPlay) {
    // An unknown kind counts as playable, not as something to open. A new kind needs a row here,
    // because the loop checks only the kinds it is given.
    const std::vector<std::pair<MediaKind, bool>> kinds{
        {MediaKind::movie, false},       {MediaKind::series, true},
        {MediaKind::season, true},       {MediaKind::episode, false},
        {MediaKind::musicAlbum, true},   {MediaKind::musicTrack, false},
        {MediaKind::musicArtist, true},  {MediaKind::photo, false},
        {MediaKind::liveChannel, false}, {MediaKind::folder, true},
        {MediaKind::collection, true},   {MediaKind::unknown, false}};
    for (const auto& [kind, container] : kinds) {
        MediaItem item;
        item.kind = kind;
        EXPECT_EQ(item.isContainer(), container) << toString(kind).toStdString();
    }
}

TEST(MediaItem, EqualityCoversEveryFieldRawIncluded) {
    const MediaItem a = fullEpisode();
    EXPECT_EQ(a, fullEpisode());
    // Two separately built items are equal, so they must hash alike too; otherwise a hashed
    // container could hold the same item twice or fail to find it.
    EXPECT_EQ(qHash(a), qHash(fullEpisode()));

    MediaItem otherRaw = fullEpisode();
    // The JSON is copied out, changed and assigned back, so only otherRaw gets the new type while
    // the item it is compared with keeps its own.
    Json movie = otherRaw.raw.get();
    movie["Type"] = "Movie";
    otherRaw.raw = movie;
    EXPECT_NE(a, otherRaw);

    // raw compares deeply: the same members in another order are the same record.
    MediaItem reordered = fullEpisode();
    // ordered_json keeps its members in insertion order and its own comparison takes that order
    // into account, so a plain == on the two documents would call them different. The hash has to
    // ignore member order in the same way, or equal items would hash apart.
    reordered.raw = Json{{"Type", "Episode"}, {"Id", "item-9"}};
    EXPECT_EQ(a, reordered);
    EXPECT_EQ(qHash(a), qHash(reordered));

    // Order does count in a list: the same two genres swapped make another item.
    MediaItem genresSwapped = fullEpisode();
    genresSwapped.genres = {QStringLiteral("Crime"), QStringLiteral("Drama")};
    EXPECT_NE(a, genresSwapped);

    MediaItem nestedChange = fullEpisode();
    // Equality has to reach into the elements of a list, not just compare its length.
    nestedChange.people[0].role = QStringLiteral("Jesse");
    EXPECT_NE(a, nestedChange);
    // Starts again from a fresh item. With the changed role still in place, the next check would
    // pass even if images were not compared at all.
    nestedChange = fullEpisode();
    nestedChange.images.thumbUrl = QStringLiteral("x");
    EXPECT_NE(a, nestedChange);

    // isLive is the last field written before raw, so this catches an equality or hash that stops
    // short of the end.
    MediaItem lastField = fullEpisode();
    lastField.isLive = true;
    EXPECT_NE(a, lastField);
    EXPECT_NE(qHash(a), qHash(lastField));
}

TEST(MediaItem, JsonHasEveryFieldButRawInFieldOrder) {
    // The ordered JSON type hands the keys back in the order toJson wrote them, which is what
    // makes the order testable. Nested objects such as images count as one key here.
    const Json j = fullEpisode().toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items())
        keys.push_back(key);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(keys, (std::vector<std::string>{"sourceId",       "id",
                                              "title",          "kind",
                                              "sortTitle",      "overview",
                                              "genres",         "tags",
                                              "productionYear", "premiereDate",
                                              "dateAdded",      "communityRating",
                                              "officialRating", "duration",
                                              "collectionType", "parentId",
                                              "seriesId",       "seriesName",
                                              "seasonId",       "seasonNumber",
                                              "episodeNumber",  "images",
                                              "people",         "chapters",
                                              "providerIds",    "resumePosition",
                                              "watchedPercent", "playCount",
                                              "lastPlayedAt",   "isPlayed",
                                              "isFavorite",     "path",
                                              "sizeBytes",      "modifiedAt",
                                              "isFolder",       "isLive"}));
    EXPECT_FALSE(j.contains("raw"));
    // Durations are written as whole microseconds, so one second is 1'000'000.
    EXPECT_EQ(j["duration"], 1'000'000);
    // Needed beside the value check, because the JSON library finds the integer 1000000 and the
    // floating-point 1000000.0 equal.
    EXPECT_TRUE(j["duration"].is_number_integer());
    EXPECT_EQ(j["resumePosition"], 2'500'000);
    EXPECT_EQ(j["kind"], "episode");
    EXPECT_EQ(j["premiereDate"], "2008-01-10T21:20:00.000123Z");
    // An unset optional is written as null and its key stays, so a reader of the JSON sees the
    // same keys for each item.
    EXPECT_TRUE(j["sortTitle"].is_null());
    EXPECT_TRUE(j["lastPlayedAt"].is_null());
    EXPECT_EQ(j["genres"], (Json{"Drama", "Crime"}));
    EXPECT_EQ(j["isFavorite"], true);
    EXPECT_EQ(j["providerIds"].dump(), R"({"Tvdb":"349232"})");
    // Comparing the dumped text also fixes the order of the nested keys and shows that unset image
    // addresses appear as null, while the map of extra images appears as an empty object.
    EXPECT_EQ(j["images"].dump(),
              R"({"posterUrl":"https://server/Items/9/Images/Primary","backdropUrl":null,)"
              R"("thumbUrl":null,"logoUrl":null,"bannerUrl":null,"extra":{}})");
    EXPECT_EQ(j["people"].dump(),
              R"([{"id":"p1","name":"Actor One","role":"Walter","kind":"actor","imageUrl":null}])");
    EXPECT_EQ(
        j["chapters"].dump(),
        R"([{"position":90000000,"endPosition":null,"kind":"introEnd","label":null,"index":2}])");
}

// The text form includes raw, unlike the JSON form, so a credential can reach it by two routes: an
// address held in a field and an address buried in the raw document.
TEST(MediaItem, StringFormNamesEveryFieldAndMasksCredentials) {
    MediaItem item = fullEpisode();
    // Different markers in the two places let a failing check tell which route let its value
    // through.
    item.images.backdropUrl =
        QStringLiteral("https://server/Items/9/Images/Backdrop?api_key=SECRET1");
    item.raw = Json{{"Path", "https://server/stream?api_key=SECRET2"}};
    const QString text = item.toString();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("MediaItem(sourceId: src-1, id: item-9, title: Pilot, "
                                       "kind: MediaKind.episode, ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("genres: [Drama, Crime]")));
    // Durations read as hours, minutes, seconds and six decimals, with the hours not padded.
    EXPECT_TRUE(text.contains(QStringLiteral("duration: 0:00:01.000000")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("people: [MediaPerson(id: p1, name: Actor One, role: "
                                     "Walter, kind: MediaPersonKind.actor, imageUrl: null)]")));
    // Confirms that raw was printed at all. Without this, the check for SECRET2 would also pass if
    // raw were simply left out.
    EXPECT_TRUE(text.contains(QStringLiteral(", raw: ")));
    EXPECT_TRUE(text.endsWith(u')'));
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET2"))) << text.toStdString();
}

// Every field away from its default, for the whole-form tests below.
MediaItem everyFieldSet() {
    // Some nested values stay unset, such as the other image addresses. A field added to MediaItem
    // needs a value here, an entry in both expected strings and a row in the change table further
    // down.
    MediaItem item = fullEpisode();
    // The comma is deliberate test material: the text form does not quote values, so it prints as
    // sortTitle: Pilot, The.
    item.sortTitle = QStringLiteral("Pilot, The");
    item.overview = QStringLiteral("It starts.");
    item.tags = {QStringLiteral("hd")};
    item.dateAdded = Timestamp::fromMicros(1'600'000'000'000'000, true);
    item.officialRating = QStringLiteral("TV-14");
    item.collectionType = QStringLiteral("tvshows");
    item.parentId = QStringLiteral("season-4");
    item.seriesId = QStringLiteral("series-3");
    item.seasonId = QStringLiteral("season-4");
    item.watchedPercent = 0.25;
    item.playCount = 2;
    item.lastPlayedAt = Timestamp::fromMicros(1'700'000'000'000'000, true);
    item.isPlayed = true;
    item.path = QStringLiteral("/Shows/Pilot.mkv");
    // This is 8589934592, too large for 32 bits, so a narrowing on the way to JSON or text would
    // show. The cast has to come before the shift, as shifting a plain int by 33 is undefined.
    item.sizeBytes = qint64(1) << 33;
    item.modifiedAt = Timestamp::fromMicros(1'650'000'000'000'000, true);
    item.isFolder = true;
    item.isLive = true;
    return item;
}

// Fixes both written forms completely, once with the fields filled and once with a default item. A
// changed key name, order, blank or number format fails here even when the narrower tests still
// pass.
TEST(MediaItem, JsonAndStringFormsAreByteForByte) {
    const MediaItem item = everyFieldSet();
    // dump() without arguments writes compact JSON with no blanks. The adjacent literals are
    // joined as they stand, so each comma between two keys has to be inside one of them.
    EXPECT_EQ(item.toJson().dump(),
              R"({"sourceId":"src-1","id":"item-9","title":"Pilot","kind":"episode",)"
              R"("sortTitle":"Pilot, The","overview":"It starts.","genres":["Drama","Crime"],)"
              R"("tags":["hd"],"productionYear":2008,)"
              R"("premiereDate":"2008-01-10T21:20:00.000123Z",)"
              R"("dateAdded":"2020-09-13T12:26:40.000000Z","communityRating":8.5,)"
              R"("officialRating":"TV-14","duration":1000000,"collectionType":"tvshows",)"
              R"("parentId":"season-4","seriesId":"series-3","seriesName":"Show",)"
              R"("seasonId":"season-4","seasonNumber":1,"episodeNumber":1,)"
              R"("images":{"posterUrl":"https://server/Items/9/Images/Primary",)"
              R"("backdropUrl":null,"thumbUrl":null,"logoUrl":null,"bannerUrl":null,)"
              R"("extra":{}},"people":[{"id":"p1","name":"Actor One","role":"Walter",)"
              R"("kind":"actor","imageUrl":null}],"chapters":[{"position":90000000,)"
              R"("endPosition":null,"kind":"introEnd","label":null,"index":2}],)"
              R"("providerIds":{"Tvdb":"349232"},"resumePosition":2500000,)"
              R"("watchedPercent":0.25,"playCount":2,)"
              R"("lastPlayedAt":"2023-11-14T22:13:20.000000Z","isPlayed":true,)"
              R"("isFavorite":true,"path":"/Shows/Pilot.mkv","sizeBytes":8589934592,)"
              R"("modifiedAt":"2022-04-15T05:20:00.000000Z","isFolder":true,"isLive":true})");
    // Here enum values carry their type name, as in MediaKind.episode, where JSON has just the
    // word episode. Nested objects print as their own named form, and raw closes the text as
    // compact JSON.
    EXPECT_EQ(item.toString(),
              QStringLiteral(
                  "MediaItem(sourceId: src-1, id: item-9, title: Pilot, kind: MediaKind.episode,"
                  " sortTitle: Pilot, The, overview: It starts., genres: [Drama, Crime],"
                  " tags: [hd], productionYear: 2008, premiereDate: 2008-01-10T21:20:00.000123Z,"
                  " dateAdded: 2020-09-13T12:26:40.000000Z, communityRating: 8.5,"
                  " officialRating: TV-14, duration: 0:00:01.000000, collectionType: tvshows,"
                  " parentId: season-4, seriesId: series-3, seriesName: Show, seasonId: season-4,"
                  " seasonNumber: 1, episodeNumber: 1,"
                  " images: MediaImageSet(posterUrl: https://server/Items/9/Images/Primary,"
                  " backdropUrl: null, thumbUrl: null, logoUrl: null, bannerUrl: null,"
                  " extra: {}), people: [MediaPerson(id: p1, name: Actor One, role: Walter,"
                  " kind: MediaPersonKind.actor, imageUrl: null)],"
                  " chapters: [MediaMarker(position: 0:01:30.000000, endPosition: null,"
                  " kind: MediaMarkerKind.introEnd, label: null, index: 2)],"
                  " providerIds: {Tvdb: 349232}, resumePosition: 0:00:02.500000,"
                  " watchedPercent: 0.25, playCount: 2,"
                  " lastPlayedAt: 2023-11-14T22:13:20.000000Z, isPlayed: true, isFavorite: true,"
                  " path: /Shows/Pilot.mkv, sizeBytes: 8589934592,"
                  " modifiedAt: 2022-04-15T05:20:00.000000Z, isFolder: true, isLive: true,"
                  " raw: {\"Id\":\"item-9\",\"Type\":\"Episode\"})"));
    // The defaults differ by type: the three plain strings are empty, optional fields are null,
    // lists and maps are empty, and flags are false. The kind starts as unknown.
    const MediaItem bare;
    EXPECT_EQ(bare.toJson().dump(),
              R"({"sourceId":"","id":"","title":"","kind":"unknown","sortTitle":null,)"
              R"("overview":null,"genres":[],"tags":[],"productionYear":null,)"
              R"("premiereDate":null,"dateAdded":null,"communityRating":null,)"
              R"("officialRating":null,"duration":null,"collectionType":null,"parentId":null,)"
              R"("seriesId":null,"seriesName":null,"seasonId":null,"seasonNumber":null,)"
              R"("episodeNumber":null,"images":{"posterUrl":null,"backdropUrl":null,)"
              R"("thumbUrl":null,"logoUrl":null,"bannerUrl":null,"extra":{}},"people":[],)"
              R"("chapters":[],"providerIds":{},"resumePosition":null,"watchedPercent":null,)"
              R"("playCount":null,"lastPlayedAt":null,"isPlayed":false,"isFavorite":false,)"
              R"("path":null,"sizeBytes":null,"modifiedAt":null,"isFolder":false,)"
              R"("isLive":false})");
    // An empty plain string prints as nothing after its colon, while an unset optional prints as
    // null, so the two can be told apart in the text. An unset raw also prints as null.
    EXPECT_EQ(bare.toString(),
              QStringLiteral(
                  "MediaItem(sourceId: , id: , title: , kind: MediaKind.unknown, sortTitle: null,"
                  " overview: null, genres: [], tags: [], productionYear: null,"
                  " premiereDate: null, dateAdded: null, communityRating: null,"
                  " officialRating: null, duration: null, collectionType: null, parentId: null,"
                  " seriesId: null, seriesName: null, seasonId: null, seasonNumber: null,"
                  " episodeNumber: null, images: MediaImageSet(posterUrl: null,"
                  " backdropUrl: null, thumbUrl: null, logoUrl: null, bannerUrl: null,"
                  " extra: {}), people: [], chapters: [], providerIds: {}, resumePosition: null,"
                  " watchedPercent: null, playCount: null, lastPlayedAt: null, isPlayed: false,"
                  " isFavorite: false, path: null, sizeBytes: null, modifiedAt: null,"
                  " isFolder: false, isLive: false, raw: null)"));
}

// Each field on its own makes items unequal and hash apart, so a field left out of equality or
// hash shows by name.
TEST(MediaItem, EveryFieldCountsForEqualityAndHash) {
    // One row of the table: the name shown when a check fails, and a function that alters just
    // that field of the item it is handed.
    struct Change {
        const char* field;
        std::function<void(MediaItem&)> change;
    };
    // Each change must move its field away from the value everyFieldSet gives, or the row would
    // compare two equal items and fail. Some rows probe finer points: dateAdded keeps its instant
    // and flips only the UTC flag, overview becomes a present but null string instead of no value,
    // and images alters only the extra map.
    const std::vector<Change> changes{
        {"sourceId", [](MediaItem& i) { i.sourceId = QStringLiteral("src-2"); }},
        {"id", [](MediaItem& i) { i.id = QStringLiteral("item-8"); }},
        {"title", [](MediaItem& i) { i.title = QStringLiteral("Other"); }},
        {"kind", [](MediaItem& i) { i.kind = MediaKind::movie; }},
        {"sortTitle", [](MediaItem& i) { i.sortTitle = std::nullopt; }},
        {"overview", [](MediaItem& i) { i.overview = QString(); }},
        {"genres", [](MediaItem& i) { i.genres.clear(); }},
        {"tags", [](MediaItem& i) { i.tags.clear(); }},
        {"productionYear", [](MediaItem& i) { i.productionYear = 2009; }},
        {"premiereDate", [](MediaItem& i) { i.premiereDate = std::nullopt; }},
        {"dateAdded", [](MediaItem& i) { i.dateAdded->isUtc = false; }},
        {"communityRating", [](MediaItem& i) { i.communityRating = 8.6; }},
        {"officialRating", [](MediaItem& i) { i.officialRating = std::nullopt; }},
        {"duration", [](MediaItem& i) { i.duration = 2s; }},
        {"collectionType", [](MediaItem& i) { i.collectionType = std::nullopt; }},
        {"parentId", [](MediaItem& i) { i.parentId = std::nullopt; }},
        {"seriesId", [](MediaItem& i) { i.seriesId = std::nullopt; }},
        {"seriesName", [](MediaItem& i) { i.seriesName = std::nullopt; }},
        {"seasonId", [](MediaItem& i) { i.seasonId = std::nullopt; }},
        {"seasonNumber", [](MediaItem& i) { i.seasonNumber = 2; }},
        {"episodeNumber", [](MediaItem& i) { i.episodeNumber = 2; }},
        {"images",
         [](MediaItem& i) { i.images.extra[QStringLiteral("Art")] = QStringLiteral("a"); }},
        {"people", [](MediaItem& i) { i.people.clear(); }},
        {"chapters", [](MediaItem& i) { i.chapters[0].index = 3; }},
        {"providerIds", [](MediaItem& i) { i.providerIds.clear(); }},
        {"resumePosition", [](MediaItem& i) { i.resumePosition = std::nullopt; }},
        {"watchedPercent", [](MediaItem& i) { i.watchedPercent = 0.5; }},
        {"playCount", [](MediaItem& i) { i.playCount = 0; }},
        {"lastPlayedAt", [](MediaItem& i) { i.lastPlayedAt = std::nullopt; }},
        {"isPlayed", [](MediaItem& i) { i.isPlayed = false; }},
        {"isFavorite", [](MediaItem& i) { i.isFavorite = false; }},
        {"path", [](MediaItem& i) { i.path = std::nullopt; }},
        {"sizeBytes", [](MediaItem& i) { i.sizeBytes = 1; }},
        {"modifiedAt", [](MediaItem& i) { i.modifiedAt = std::nullopt; }},
        {"isFolder", [](MediaItem& i) { i.isFolder = false; }},
        {"isLive", [](MediaItem& i) { i.isLive = false; }},
        {"raw",
         [](MediaItem& i) {
             // A different document, not a reordered one, since reordering the members would leave
             // the item equal.
             i.raw = Json{{"Id", "item-8"}};
         }},
    };
    const MediaItem base = everyFieldSet();
    for (const Change& c : changes) {
        // A new copy for each row, so that one field differs at a time and an earlier change
        // cannot hide a field that is not compared.
        MediaItem changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.field;
        // Unequal values may in principle share a hash, so this asks more than the hash contract
        // does. It holds for the values chosen; a new row that happens to collide needs another
        // value.
        EXPECT_NE(qHash(changed), qHash(base)) << c.field;
        // The same value under the same seed must hash alike in a separate copy, so the hash may
        // depend on content but not on where the object or its data is stored.
        EXPECT_EQ(qHash(changed, 7), qHash(MediaItem(changed), 7)) << c.field;
    }
}

TEST(MediaTracks, JsonAndEquality) {
    // The values are given by position, in the same order as the keys in the expected JSON: the
    // three flags are default, forced and external, and the last two values are ffIndex and title.
    // A member inserted in the middle would shift those after it.
    const MediaSubtitleTrack sub{QStringLiteral("3"),
                                 3,
                                 QStringLiteral("subrip"),
                                 QStringLiteral("eng"),
                                 QStringLiteral("English"),
                                 true,
                                 false,
                                 true,
                                 QStringLiteral("https://server/sub.srt"),
                                 std::nullopt,
                                 std::nullopt};
    EXPECT_EQ(sub.toJson().dump(),
              R"({"id":"3","streamIndex":3,"codec":"subrip","language":"eng",)"
              R"("displayTitle":"English","isDefault":true,"isForced":false,"isExternal":true,)"
              R"("externalUrl":"https://server/sub.srt","ffIndex":null,"title":null})");
    MediaSubtitleTrack forced = sub;
    forced.isForced = true;
    EXPECT_NE(sub, forced);

    // The four empty values are language, display title, channels and bitrate, and they appear as
    // null in the JSON.
    const MediaAudioTrack audio{
        QStringLiteral("1"), 1,   QStringLiteral("aac"), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt,        true};
    EXPECT_EQ(audio.toJson().dump(),
              R"({"id":"1","streamIndex":1,"codec":"aac","language":null,"displayTitle":null,)"
              R"("channels":null,"bitrate":null,"isDefault":true})");
    EXPECT_TRUE(
        audio.toString().startsWith(QStringLiteral("MediaAudioTrack(id: 1, streamIndex: 1")));
}

// Carries a token both in the query of the address and in a header, because the text form has to
// hide each of them by a different route. The session test also reads its ids and play method.
PlaybackHandle serverHandle() {
    PlaybackHandle h;
    h.url = QStringLiteral("https://server/Videos/9/stream?static=true&api_key=TOKEN1");
    h.headers.insert(QStringLiteral("X-Emby-Token"), QStringLiteral("TOKEN2"));
    h.sessionId = QStringLiteral("play-1");
    h.mediaSourceId = QStringLiteral("ms-1");
    h.playMethod = QStringLiteral("DirectStream");
    // Only the id and the stream index are given; the members after them take their defaults.
    h.subtitleTracks = {MediaSubtitleTrack{QStringLiteral("2"), 2}};
    h.markers = {MediaMarker{10s, std::nullopt, MediaMarkerKind::introStart}};
    h.startPosition = 600s;
    h.raw = Json{{"PlaySessionId", "play-1"}};
    return h;
}

TEST(PlaybackHandle, EqualityCopyAndStringForm) {
    const PlaybackHandle h = serverHandle();
    EXPECT_EQ(h, serverHandle());
    EXPECT_EQ(qHash(h), qHash(serverHandle()));

    PlaybackHandle otherHeaders = serverHandle();
    // The header name stays the same and only its value differs, so equality has to look at the
    // values as well.
    otherHeaders.headers.insert(QStringLiteral("X-Emby-Token"), QStringLiteral("other"));
    EXPECT_NE(h, otherHeaders);

    PlaybackHandle fromStart = h;
    // Changing the start position breaks equality and putting it back restores it, which shows
    // that this field alone made the difference.
    fromStart.startPosition = 0s;
    EXPECT_NE(fromStart, h);
    fromStart.startPosition = h.startPosition;
    EXPECT_EQ(fromStart, h);

    const QString text = h.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("PlaybackHandle(url: "))) << text.toStdString();
    // The header name stays readable and only its value is replaced, so the text still tells which
    // headers were sent.
    EXPECT_TRUE(text.contains(QStringLiteral("headers: {X-Emby-Token: <redacted>}")));
    // The 600 seconds are written as ten minutes, in the same format the media item uses.
    EXPECT_TRUE(text.contains(QStringLiteral("startPosition: 0:10:00.000000")));
    EXPECT_FALSE(text.contains(QStringLiteral("TOKEN1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("TOKEN2"))) << text.toStdString();
}

// A session is made only from a handle that has a session id. The steps reuse one handle, each
// adding to what the one before left behind, so their order matters.
TEST(PlaybackSession, FromHandle) {
    // A null pointer is accepted and gives no session, so callers need not test for a handle
    // first.
    EXPECT_FALSE(PlaybackSession::fromHandle(nullptr));
    PlaybackHandle h;
    EXPECT_FALSE(PlaybackSession::fromHandle(&h));
    // An empty session id is treated like a missing one.
    h.sessionId = QString();
    EXPECT_FALSE(PlaybackSession::fromHandle(&h));

    h.sessionId = QStringLiteral("play-7");
    // An empty media source id does not prevent a session; it arrives in the session as no value
    // instead of an empty string.
    h.mediaSourceId = QString();
    const auto session = PlaybackSession::fromHandle(&h);
    // Stops the test here on failure, since the lines below read through the result.
    ASSERT_TRUE(session);
    EXPECT_EQ(session->playSessionId, QStringLiteral("play-7"));
    EXPECT_EQ(session->mediaSourceId, std::nullopt);
    // No play method was set on this handle, so DirectPlay is what a session gets by default. The
    // server handle below shows that a given method is passed on unchanged.
    EXPECT_EQ(session->playMethod, QStringLiteral("DirectPlay"));

    const PlaybackHandle full = serverHandle();
    const auto fromServer = PlaybackSession::fromHandle(&full);
    ASSERT_TRUE(fromServer);
    EXPECT_EQ(fromServer->mediaSourceId, QStringLiteral("ms-1"));
    EXPECT_EQ(fromServer->playMethod, QStringLiteral("DirectStream"));
}

TEST(PlaybackThresholds, ResumeWindowIncludesBothBounds) {
    // With a length of 100 minutes each minute is one percent, so the positions below can be read
    // as percentages: 5 and 90 are still inside the window, 4 and 91 are outside.
    const std::chrono::microseconds length = 100min;
    EXPECT_TRUE(isWorthSaving(5min, length));
    EXPECT_TRUE(isWorthSaving(90min, length));
    EXPECT_TRUE(isWorthSaving(50min, length));
    EXPECT_FALSE(isWorthSaving(4min, length));
    EXPECT_FALSE(isWorthSaving(91min, length));
    // Without a known length no position can be placed in the window, so even the middle is
    // refused.
    EXPECT_FALSE(isWorthSaving(50min, std::nullopt));
    // A zero length has to be caught before any ratio is formed, as 0 of 0 has no meaningful
    // share.
    EXPECT_FALSE(isWorthSaving(0min, std::chrono::microseconds(0)));
    // Dividing the two negatives would give 10 percent, which lies inside the window, so the
    // length must be checked by sign and not only by ratio.
    EXPECT_FALSE(isWorthSaving(-1min, -10min));
}

TEST(PlayerMetadata, FromAnItem) {
    MediaItem item = fullEpisode();
    item.seriesId = QStringLiteral("series-3");
    item.seasonId = QStringLiteral("season-4");
    // This is 179.9 seconds and the expected durationSeconds is 179: the fraction is cut off, not
    // rounded up to 180.
    item.duration = 2min + 59900ms;
    // The second argument becomes episodeName and the 5 becomes totalSeasons, written in the
    // opposite order at the end. Unlike toJson, this form leaves out what is not set instead of
    // writing null.
    EXPECT_EQ(toPlayerMetadata(item, QStringLiteral("Pilot"), 5).dump(),
              R"({"embyType":"episode","seriesId":"series-3","seriesName":"Show",)"
              R"("seasonId":"season-4","seasonNumber":1,"episodeNumber":1,)"
              R"("productionYear":2008,"durationSeconds":179,"providerIds":{"Tvdb":"349232"},)"
              R"("totalSeasons":5,"episodeName":"Pilot"})");

    // Unknown stays "unknown" here; no duration, no provider ids, nothing passed: one key.
    MediaItem bare;
    bare.kind = MediaKind::unknown;
    EXPECT_EQ(toPlayerMetadata(bare).dump(), R"({"embyType":"unknown"})");
}

} // namespace
} // namespace kestro
