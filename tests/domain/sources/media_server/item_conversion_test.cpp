/*
 * Converts hand-filled server records into media items and compares the results field by field.
 * The conversions take an API client built from a fixed address, and the expected image URLs are
 * spelled out from the same address, so no server is started. Images, plain fields, the kind
 * tables and libraries each have a test. Two of them change a record after the first checks and
 * convert it again to show what a single field decides.
 */
#include <gtest/gtest.h>
#include <vector>

#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/media_server/item_conversion.h"

using namespace kestro;

namespace {

class ItemConversionTest : public ::testing::Test {
protected:
    static EmbyConfig config() {
        EmbyConfig c;
        c.serverUrl = QStringLiteral("http://srv:8096");
        c.accessToken = QStringLiteral("t1");
        c.deviceId = QStringLiteral("d");
        return c;
    }

    // Without a tag the URL has no query at all. For example, image("s1", "Primary", "sp") ends in
    // /Items/s1/Images/Primary?tag=sp.
    static QString image(const char* id, const char* type, const char* tag = nullptr) {
        QString url = QStringLiteral("http://srv:8096/Items/") + id + "/Images/" + type;
        if (tag)
            url += QStringLiteral("?tag=") + tag;
        return url;
    }

    EmbyApiClient client{config()};
};

} // namespace

TEST_F(ItemConversionTest, ImagesFallBackToTheSeriesAndTheParent) {
    struct Case {
        const char* name;
        EmbyItem item;
        std::optional<QString> poster;
        std::optional<QString> backdrop;
        std::optional<QString> thumb;
    };
    EmbyItem episode;
    episode.id = "e1";
    episode.type = EmbyItemType::episode;
    episode.seriesId = "s1";
    EmbyItem taggedEpisode = episode;
    taggedEpisode.seriesPrimaryImageTag = "sp";
    taggedEpisode.parentBackdropImageTag = "pb";
    taggedEpisode.parentBackdropItemId = "p1";
    EmbyItem halfParent = episode;
    halfParent.parentBackdropImageTag = "pb"; // without its item id: ignored
    // Still carries the series and parent tags copied from taggedEpisode, which shows that the
    // item's own tags win over them.
    EmbyItem own = taggedEpisode;
    own.primaryImageTag = "pp";
    own.backdropImageTag = "bb";
    own.thumbImageTag = "tt";
    EmbyItem movie;
    movie.id = "m1";
    movie.type = EmbyItemType::movie;
    movie.seriesId = "s9"; // only episodes take the series poster
    EmbyItem bare;
    bare.id = "m2";
    bare.type = EmbyItemType::movie;
    // In every row poster and backdrop end in some URL, down to an untagged one on the item
    // itself, whereas a thumb exists only with a tag of its own. The backdrop falls back to the
    // series for a movie too: s9 gives the backdrop while the poster stays with m1.
    const std::vector<Case> cases{
        {"episode", episode, image("s1", "Primary"), image("s1", "Backdrop"), std::nullopt},
        {"tagged episode", taggedEpisode, image("s1", "Primary", "sp"),
         image("p1", "Backdrop", "pb"), std::nullopt},
        {"half a parent", halfParent, image("s1", "Primary"), image("s1", "Backdrop"), std::nullopt},
        {"own tags", own, image("e1", "Primary", "pp"), image("e1", "Backdrop", "bb"),
         image("e1", "Thumb", "tt")},
        {"movie in a series", movie, image("m1", "Primary"), image("s9", "Backdrop"), std::nullopt},
        {"bare movie", bare, image("m2", "Primary"), image("m2", "Backdrop"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaImageSet images = embyItemToMediaItem(c.item, client, "src").images;
        EXPECT_EQ(images.posterUrl, c.poster);
        EXPECT_EQ(images.backdropUrl, c.backdrop);
        EXPECT_EQ(images.thumbUrl, c.thumb);
        EXPECT_FALSE(images.logoUrl.has_value());
        EXPECT_TRUE(images.extra.empty());
    }
}

TEST_F(ItemConversionTest, FieldsUserDataAndPeople) {
    EmbyItem item;
    item.id = "e1";
    item.name = "Pilot";
    item.type = EmbyItemType::episode;
    item.sortName = "pilot";
    item.parentIndexNumber = 2;
    item.indexNumber = 5;
    // A tick is 100 ns, so 15 ticks are 1.5 microseconds and the duration is cut to 1.
    item.runTimeTicks = 15;
    // Seven fraction digits are one more than a microsecond count can hold; the last is dropped,
    // not rounded, which gives 123456 rather than 123457.
    item.premiereDate = "2020-01-02T03:04:05.1234567Z";
    // Text that does not parse leaves dateAdded unset, and the rest of the item is still
    // converted.
    item.dateCreated = "not a date";
    item.isFolder = false;
    item.providerIds = std::map<QString, QString>{{"Tmdb", "1"}};
    // Only the second person has an image tag, and only that one gets an image URL. Lyricist is
    // not among the known types and becomes other.
    item.people = std::vector<EmbyPerson>{{"a1", "Ann", "Lead", "Actor", std::nullopt},
                                          {"w1", "Wil", std::nullopt, "Lyricist", "wp"}};
    item.userData = EmbyUserData{0, 3, true, false, 42.5, std::nullopt};

    const MediaItem media = embyItemToMediaItem(item, client, "src");
    EXPECT_EQ(media.sourceId, "src");
    EXPECT_EQ(media.id, "e1");
    EXPECT_EQ(media.title, "Pilot");
    EXPECT_EQ(media.kind, MediaKind::episode);
    EXPECT_EQ(media.sortTitle, "pilot");
    EXPECT_EQ(media.seasonNumber, 2);
    EXPECT_EQ(media.episodeNumber, 5);
    EXPECT_EQ(media.duration, std::chrono::microseconds(1));
    ASSERT_TRUE(media.premiereDate.has_value());
    EXPECT_EQ(media.premiereDate->microsSinceEpoch % 1'000'000, 123456);
    EXPECT_FALSE(media.dateAdded.has_value());
    EXPECT_TRUE(media.genres.isEmpty());
    EXPECT_EQ(media.providerIds, item.providerIds);
    EXPECT_FALSE(media.resumePosition.has_value()); // a stored position of 0 is none
    // The server's 42.5 is a percentage and the item stores a fraction. The fallback of -1 makes a
    // missing value fail the comparison instead of throwing.
    EXPECT_DOUBLE_EQ(media.watchedPercent.value_or(-1), 0.425);
    EXPECT_EQ(media.playCount, 3);
    EXPECT_TRUE(media.isFavorite);
    EXPECT_FALSE(media.isPlayed);
    EXPECT_TRUE(media.chapters.empty());
    EXPECT_FALSE(media.collectionType.has_value());
    EXPECT_EQ(media.raw.get(), item.toJson());
    ASSERT_EQ(media.people.size(), 2u);
    EXPECT_EQ(media.people[0].kind, MediaPersonKind::actor);
    EXPECT_FALSE(media.people[0].imageUrl.has_value());
    EXPECT_EQ(media.people[1].kind, MediaPersonKind::other);
    EXPECT_EQ(media.people[1].imageUrl, image("w1", "Primary", "wp"));
    // Handing the record over gives the item that copying from it gives.
    EXPECT_EQ(embyItemToMediaItem(EmbyItem(item), client, "src"), media);

    // 50,000,000 ticks at 10,000,000 per second are 5 s. The record is changed only here because
    // the checks above rely on a position of 0.
    item.userData->playbackPositionTicks = 50'000'000;
    EXPECT_EQ(embyItemToMediaItem(item, client, "src").resumePosition, std::chrono::seconds(5));
    item.userData.reset();
    // With no user data the two flags turn into false, but count, position and percentage stay
    // unset, so unknown is not shown as zero.
    const MediaItem without = embyItemToMediaItem(item, client, "src");
    EXPECT_FALSE(without.isPlayed);
    EXPECT_FALSE(without.isFavorite);
    EXPECT_FALSE(without.playCount.has_value());
    EXPECT_FALSE(without.resumePosition.has_value());
    EXPECT_FALSE(without.watchedPercent.has_value());
}

TEST_F(ItemConversionTest, KindsAndPersonKinds) {
    // Several types do not map to a kind of the same name: a plain video counts as a movie, audio
    // as a music track and a box set as a collection.
    const std::vector<std::pair<EmbyItemType, MediaKind>> kinds{
        {EmbyItemType::movie, MediaKind::movie},          {EmbyItemType::series, MediaKind::series},
        {EmbyItemType::season, MediaKind::season},        {EmbyItemType::episode, MediaKind::episode},
        {EmbyItemType::musicAlbum, MediaKind::musicAlbum}, {EmbyItemType::musicArtist, MediaKind::musicArtist},
        {EmbyItemType::audio, MediaKind::musicTrack},     {EmbyItemType::video, MediaKind::movie},
        {EmbyItemType::folder, MediaKind::folder},        {EmbyItemType::boxSet, MediaKind::collection},
        {EmbyItemType::unknown, MediaKind::unknown},
    };
    for (const auto& [type, kind] : kinds)
        EXPECT_EQ(mediaKindOf(type), kind) << toString(type).toStdString();
    // The match is case-sensitive: Actor is known, while actor falls to other, as does a missing
    // type.
    const std::vector<std::pair<std::optional<QString>, MediaPersonKind>> people{
        {"Actor", MediaPersonKind::actor},       {"Director", MediaPersonKind::director},
        {"Writer", MediaPersonKind::writer},     {"Producer", MediaPersonKind::producer},
        {"GuestStar", MediaPersonKind::guestStar}, {"Composer", MediaPersonKind::composer},
        {"actor", MediaPersonKind::other},       {std::nullopt, MediaPersonKind::other},
    };
    for (const auto& [type, kind] : people)
        EXPECT_EQ(mediaPersonKindOf(type), kind) << type.value_or("none").toStdString();
}

TEST_F(ItemConversionTest, ALibraryIsAFolder) {
    EmbyLibrary library;
    library.id = "l1";
    library.name = "Shows";
    // The mixed case must come through unchanged in collectionType.
    library.collectionType = "TVShows";
    library.dateCreated = Timestamp::fromMicros(5, true);
    const MediaItem media = embyLibraryToMediaItem(library, client, "src");
    EXPECT_EQ(media.kind, MediaKind::folder);
    EXPECT_TRUE(media.isFolder);
    EXPECT_EQ(media.collectionType, "TVShows");
    EXPECT_EQ(media.dateAdded, library.dateCreated);
    EXPECT_EQ(media.images.posterUrl, image("l1", "Primary"));
    EXPECT_EQ(media.images.backdropUrl, image("l1", "Backdrop"));
    EXPECT_FALSE(media.images.thumbUrl.has_value());
    EXPECT_EQ(media.raw.get(), library.toJson());

    // The untagged form above shows that a missing tag still gives a poster; with a tag only the
    // query is added.
    library.primaryImageTag = "lp";
    EXPECT_EQ(embyLibraryToMediaItem(library, client, "src").images.posterUrl,
              image("l1", "Primary", "lp"));
}
