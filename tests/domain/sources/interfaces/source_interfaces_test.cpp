/*
 * Checks the parts of the source layer that work on plain values: size texts, file types, the
 * conversion of a MediaItem into a SourceItem, the search for a credential problem inside an
 * exception chain, and the texts of an SMB failure. Most tests walk a table of inputs and expected
 * results and stream the input or row name into the assertion, so a failing row identifies itself.
 * Two small helpers, itemOf and httpFailure, build minimal inputs that the tests then extend or
 * nest. The tests share no fixture; the locale in LocaleSettings is global state, and the last
 * test leaves it at English.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/network/http_client.h"
#include "domain/media/media_item.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/media_server/media_server_login.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"
#include "domain/sources/source_item.h"

using namespace kestro;
using namespace std::chrono_literals;

namespace {

using Json = nlohmann::ordered_json;

TEST(SourceItemTest, FormattedSizeTable) {
    // The first factor is a qint64, so the whole product is computed in 64 bits; 1024 to the
    // fourth power does not fit in a 32-bit int.
    const qint64 tb = qint64(1024) * 1024 * 1024 * 1024;
    // Values below 10 in their unit get one decimal and larger ones none: 1536 / 1024 gives "1.5
    // KB", 10240 / 1024 gives "10 KB". The unit changes at exactly 1024, so 1023 is still bytes.
    // TB is the last step, so 2048 TB is not carried further.
    const std::vector<std::pair<qint64, const char*>> cases{
        {0, "0.0 B"},           {5, "5.0 B"},           {512, "512 B"},   {1023, "1023 B"},
        {1024, "1.0 KB"},       {1536, "1.5 KB"},       {10240, "10 KB"}, {10'485'760, "10 MB"},
        {3 * tb / 2, "1.5 TB"}, {2048 * tb, "2048 TB"},
    };
    for (const auto& [size, text] : cases) {
        const SourceItem item = SourceItem::fromFile("a.bin", "/a.bin", std::nullopt, size);
        EXPECT_EQ(item.formattedSize(), QString::fromLatin1(text)) << size;
    }
    // An unknown size gives no text at all, which keeps it apart from a known size of 0 and its
    // "0.0 B".
    EXPECT_EQ(SourceItem::fromFile("a.bin", "/a.bin").formattedSize(), std::nullopt);
}

TEST(SourceItemTest, FileTypeFollowsTheTitleAndTheStringFormNamesIt) {
    // The extension is matched without regard to case, as "Movie.MKV" shows, and one that is not
    // recognised gives unknown rather than an error.
    const std::vector<std::pair<const char*, MediaType>> cases{
        {"Movie.MKV", MediaType::video},    {"song.flac", MediaType::audio},
        {"movie.srt", MediaType::subtitle}, {"cover.jpg", MediaType::image},
        {"notes.pdf", MediaType::document}, {"archive.xyz", MediaType::unknown},
    };
    for (const auto& [title, type] : cases)
        EXPECT_EQ(SourceItem::fromFile(title, QStringLiteral("/d/") + title).type, type) << title;

    const SourceItem file = SourceItem::fromFile("Movie.mkv", "/d/Movie.mkv", "/d", 10);
    // fromFile takes no separate id, so the path doubles as the id.
    EXPECT_EQ(file.id, "/d/Movie.mkv");
    EXPECT_TRUE(file.metadata.empty());
    EXPECT_EQ(file.toString(),
              "SourceItem(name: Movie.mkv, type: MediaType.video, path: /d/Movie.mkv)");
    EXPECT_TRUE(SourceItem::folder("d", "/", "/d").isFolder());
}

// Sets just the identity, title and kind. The other fields keep their defaults, so whatever else
// turns up in a converted item comes from what the test itself assigned.
MediaItem itemOf(MediaKind kind, QString title = QStringLiteral("Title")) {
    MediaItem item;
    item.sourceId = "s1";
    item.id = "i1";
    item.title = std::move(title);
    item.kind = kind;
    return item;
}

TEST(ToSourceItemTest, PathsFollowTheParent) {
    MediaItem item = itemOf(MediaKind::movie);
    item.parentId = "lib";
    // The path is built from ids, not titles: parent "lib" and item "i1" give "/lib/i1", although
    // the title is "Title".
    SourceItem entry = toSourceItem(item);
    EXPECT_EQ(entry.id, "i1");
    EXPECT_EQ(entry.path, "/lib/i1");
    EXPECT_EQ(entry.parentPath, "/lib");

    item.parentId = "";
    entry = toSourceItem(item);
    EXPECT_EQ(entry.path, "/i1");
    EXPECT_EQ(entry.parentPath, "/");

    // Without a parent id the item sits directly under the root: its path is "/" plus its id, and
    // its parent path is "/" alone.
    item.parentId.reset();
    entry = toSourceItem(item);
    EXPECT_EQ(entry.path, "/i1");
    EXPECT_EQ(entry.parentPath, "/");
}

TEST(ToSourceItemTest, TypeOfEachKind) {
    // Kinds that hold other items become folders, and a live channel counts as video. A photo maps
    // to unknown even though MediaType has an image value, so a change to that mapping has to
    // change this row too.
    const std::vector<std::pair<MediaKind, MediaType>> cases{
        {MediaKind::movie, MediaType::video},        {MediaKind::episode, MediaType::video},
        {MediaKind::liveChannel, MediaType::video},  {MediaKind::series, MediaType::folder},
        {MediaKind::season, MediaType::folder},      {MediaKind::musicAlbum, MediaType::folder},
        {MediaKind::musicArtist, MediaType::folder}, {MediaKind::folder, MediaType::folder},
        {MediaKind::collection, MediaType::folder},  {MediaKind::musicTrack, MediaType::audio},
        {MediaKind::photo, MediaType::unknown},      {MediaKind::unknown, MediaType::unknown},
    };
    for (const auto& [kind, type] : cases)
        EXPECT_EQ(toSourceItem(itemOf(kind)).type, type) << toWire(kind).toStdString();
}

TEST(ToSourceItemTest, AFullItemKeepsItsFactsInOrder) {
    MediaItem item = itemOf(MediaKind::episode, "Pilot");
    item.sizeBytes = 1234;
    item.modifiedAt = Timestamp::fromMicros(1'700'000'000'000'000, true);
    // 59,900 ms is 59.9 s; the conversion cuts to whole seconds, so 59 is expected below and not
    // 60.
    item.duration = 59'900ms;
    item.images.posterUrl = "http://127.0.0.1/poster";
    // Both images are set to show the precedence: the poster becomes the thumbnail URL, and the
    // thumb is used when there is no poster.
    item.images.thumbUrl = "http://127.0.0.1/thumb";
    item.collectionType = "tvshows";
    item.overview = "First one";
    item.communityRating = 8.5;
    item.productionYear = 2020;
    item.genres = {"Drama", "Crime"};
    item.seriesId = "se";
    item.seriesName = "Show";
    item.seasonId = "sa";
    item.episodeNumber = 1;
    item.seasonNumber = 2;
    // The metadata counts ten units per microsecond, so 1,500,000 us (1.5 s) appears as
    // playbackPosition 15000000.
    item.resumePosition = 1'500'000us;
    item.isPlayed = true;
    item.playCount = 3;

    const SourceItem entry = toSourceItem(item);
    EXPECT_EQ(entry.title, "Pilot");
    EXPECT_EQ(entry.size, 1234);
    EXPECT_EQ(entry.modifiedAt, item.modifiedAt);
    EXPECT_EQ(entry.durationSeconds, 59);
    EXPECT_EQ(entry.thumbnailUrl, "http://127.0.0.1/poster");
    // The dumped text is compared, so the order of the keys is checked along with their values; a
    // reordered insertion in toSourceItem fails here.
    EXPECT_EQ(entry.metadata.dump(),
              R"({"mediaKind":"episode","libraryType":"tvshows","overview":"First one",)"
              R"("rating":8.5,"year":2020,"genres":["Drama","Crime"],"seriesId":"se",)"
              R"("seriesName":"Show","seasonId":"sa","episodeNumber":1,"seasonNumber":2,)"
              R"("episodeName":"Pilot","userData":{"playbackPosition":15000000,"played":true,)"
              R"("isFavorite":false,"playCount":3}})");
}

TEST(ToSourceItemTest, OptionalFactsAreLeftOut) {
    MediaItem movie = itemOf(MediaKind::movie, "Film");
    movie.images.thumbUrl = "http://127.0.0.1/thumb";
    SourceItem entry = toSourceItem(movie);
    // A movie's title is no episode name; no user data without any of its facts.
    EXPECT_EQ(entry.metadata.dump(), R"({"mediaKind":"movie"})");
    EXPECT_EQ(entry.thumbnailUrl, "http://127.0.0.1/thumb");
    EXPECT_EQ(entry.durationSeconds, std::nullopt);

    entry = toSourceItem(itemOf(MediaKind::episode, ""));
    EXPECT_FALSE(entry.metadata.contains("episodeName"));

    // One user fact is enough to create the userData object. Position, played and favourite are
    // then written with their defaults, while playCount stays out unless it is set.
    MediaItem favourite = itemOf(MediaKind::movie);
    favourite.isFavorite = true;
    EXPECT_EQ(toSourceItem(favourite).metadata["userData"].dump(),
              R"({"playbackPosition":0,"played":false,"isFavorite":true})");
}

// Packs an HttpException into an exception_ptr, with an optional cause. Passing the result of one
// call as the cause of another builds a deeper chain. The request is never sent.
std::exception_ptr httpFailure(HttpErrorKind kind, std::exception_ptr cause = nullptr) {
    HttpRequest request;
    request.url = QUrl("http://127.0.0.1/Items");
    return std::make_exception_ptr(HttpException(kind, "failed", request, std::nullopt, cause));
}

TEST(CredentialFailureOfTest, Table) {
    const auto rejected = std::make_exception_ptr(MediaServerLoginRejected(401));
    struct Case {
        const char* name;
        std::exception_ptr error;
        // The source id and status to be reported, or nullopt when the error is no credential
        // problem.
        std::optional<std::pair<QString, CredentialStatus>> expected;
    };
    // An error that is already a CredentialsUnavailableException keeps its own source id, "other",
    // instead of the "s1" passed in. A login refusal counts when it is the cause of an HTTP
    // failure, even two levels down, but not when it stands alone.
    const std::vector<Case> cases{
        {"vault problem of another source",
         std::make_exception_ptr(
             CredentialsUnavailableException("other", CredentialStatus::needsReentry)),
         std::pair{QString("other"), CredentialStatus::needsReentry}},
        {"refused login", httpFailure(HttpErrorKind::badResponse, rejected),
         std::pair{QString("s1"), CredentialStatus::rejectedByServer}},
        {"refused login under a wrapping failure",
         httpFailure(HttpErrorKind::unknown, httpFailure(HttpErrorKind::badResponse, rejected)),
         std::pair{QString("s1"), CredentialStatus::rejectedByServer}},
        {"timeout", httpFailure(HttpErrorKind::receiveTimeout), std::nullopt},
        {"status 500",
         httpFailure(HttpErrorKind::badResponse, std::make_exception_ptr(KestroError("500"))),
         std::nullopt},
        {"login refusal not inside an HTTP failure", rejected, std::nullopt},
        {"plain error", std::make_exception_ptr(KestroError("boom")), std::nullopt},
        {"nothing", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto failure = credentialFailureOf(c.error, "s1");
        // Has to be an ASSERT: once both sides agree on presence, a set failure implies a set
        // expectation, and the dereferences of c.expected below are valid.
        ASSERT_EQ(failure.has_value(), c.expected.has_value()) << c.name;
        if (failure) {
            EXPECT_EQ(failure->sourceId(), c.expected->first) << c.name;
            EXPECT_EQ(failure->status(), c.expected->second) << c.name;
        }
    }
    // The text carries the status but not the id of the source.
    EXPECT_STREQ(
        credentialFailureOf(httpFailure(HttpErrorKind::badResponse, rejected), "s1")->what(),
        "CredentialsUnavailableException(rejectedByServer)");
}

TEST(SmbStreamUnavailableTest, MessagesFollowTheTables) {
    const SmbStreamUnavailableException unsupported(SmbStreamFailure::unsupportedPlatform);
    const SmbStreamUnavailableException setup(SmbStreamFailure::streamSetupFailed,
                                              std::make_exception_ptr(KestroError("port")));
    EXPECT_EQ(unsupported.userMessage(AppLocale::en),
              "Opening files from network shares (SMB) isn't supported on this platform.");
    EXPECT_EQ(unsupported.userMessage(AppLocale::zh),
              QStringLiteral("当前平台不支持打开网络共享（SMB）中的文件。"));
    EXPECT_EQ(setup.userMessage(AppLocale::en),
              "Couldn't prepare this network share for playback. Please try again.");
    EXPECT_EQ(setup.userMessage(AppLocale::zh),
              QStringLiteral("无法为该网络共享准备播放通道，请重试。"));
    // The cause is optional: it is null when the exception is built from the failure kind alone.
    EXPECT_EQ(unsupported.cause(), nullptr);
    EXPECT_NE(setup.cause(), nullptr);

    // The same object answers in Chinese and then in English, so toString looks up the locale at
    // the time of the call rather than fixing the text at construction.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(unsupported.toString(), unsupported.userMessage(AppLocale::zh));
    // English comes last because the setting outlives this test and would otherwise reach later
    // ones in the same process.
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(unsupported.toString(), unsupported.userMessage(AppLocale::en));
    EXPECT_EQ(unsupported.message(), unsupported.userMessage(AppLocale::en));
}

} // namespace
