/*
 * Checks the files written beside a downloaded video: subtitles reached through the Emby adapter,
 * a poster image, and the rules for subtitle extensions and language names. The naming checks call
 * static functions and need no server. The subtitle tests register an adapter under "src-1", pass
 * that id to the service, and compare the requests the servers recorded with the files that were
 * written.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "domain/download/supplementary_download_service.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/source_providers.h"
#include "support/fake_media_server.h"
#include "support/loopback_http_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/provider_container.h"

namespace kestro::test {
namespace {

using SideFiles = SupplementaryDownloadService;

// A codec the table knows wins over the URL and is matched without regard to case: "ssa" with
// "/x.ssa" gives "ass". Without a codec the URL decides, and its "format=ssa" is kept as "ssa".
// With no hint in either, the result is "srt".
TEST(DownloadSideFileNames, ExtensionsAndLanguagesFollowTheTables) {
    struct Case {
        std::optional<QString> codec;
        QString url;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"ASS", "/x", "ass"},       {"ssa", "/x.ssa", "ass"},     {"subrip", "/x", "srt"},
        {"WebVTT", "/x", "vtt"},    {"hdmv_pgs_subtitle", "/x", "sup"},
        {"PGSSUB", "/x", "sup"},    {std::nullopt, "/Stream.vtt", "vtt"},
        {std::nullopt, "/s?format=ssa", "ssa"}, {std::nullopt, "/Stream", "srt"},
        {"dvdsub", "/a.idx", "idx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SideFiles::subtitleExtension(c.codec, c.url), c.expected)
            << c.codec.value_or("-").toStdString() << " " << c.url.toStdString();
    // A run of unsuitable characters becomes a single hyphen: the two spaces give one, and so does
    // " / ". Brackets stay.
    EXPECT_EQ(SideFiles::sanitizeLanguage("English  (SDH) / forced"), "English-(SDH)-forced");
    EXPECT_EQ(SideFiles::sanitizeLanguage("a:b?c"), "a-b-c");
}

// The side files of a download from the fake Emby server, into a private folder.
class DownloadSideFilesTest : public TempDirTest {
protected:
    FakeMediaServer emby{MediaServerKind::Emby};
    std::shared_ptr<AdapterMapSourceManager> sources = std::make_shared<AdapterMapSourceManager>();
    ProviderContainer registry;
    SupplementaryDownloadService side{registry};
    // The video itself is never written; the service takes the folder and the base name of its
    // side files from this path.
    QString video = temp.filePath("Downloads/Emby/Home/Night/Night.mkv");

    DownloadSideFilesTest() {
        sources->adapters["src-1"] =
            std::make_shared<EmbyAdapter>(mediaServerSource(emby), std::nullopt);
        // Registered after side has been constructed, so the service has to look the source
        // manager up when it is called.
        registry.provide(sourceManagerProvider, std::shared_ptr<SourceManager>(sources));
    }
};

TEST_F(DownloadSideFilesTest, OnlyDeliveredSubtitlesAreAskedFor) {
    runTask(side.downloadEmbySubtitles("/items/movie-1", "src-1", video));
    // The embedded French stream has no delivery URL and is never asked for.
    EXPECT_EQ(emby.journalOf("/Videos/movie-1/ms-movie-1-relative/Subtitles/2/0/Stream.srt").size(),
              1u);
    // The path stream 3 would have had if its URL were made up from the pattern of stream 2.
    EXPECT_TRUE(emby.journalOf("/Videos/movie-1/ms-movie-1-relative/Subtitles/3/0/Stream.sup").empty());
}

// The three media sources deliver by a relative URL, an absolute one on the media server, and one
// on another server. The first two requests need the token, and the third must not carry it.
TEST(DownloadSideFileTokens, TheTokenGoesOnlyToTheServersOwnOrigin) {
    // The foreign delivery URL points at a server of its own, which records what it was sent.
    LoopbackHttpServer foreign;
    foreign.route("GET", "/subtitles/movie-1.vtt", HttpReply::text("WEBVTT\n"));
    struct Case {
        const char* source;
        std::string route;    // asked of the media server; empty when the foreign one is
        const char* fileName; // the sidecar written
    };
    const Case cases[] = {
        {"ms-movie-1-relative", "/Videos/movie-1/ms-movie-1-relative/Subtitles/2/0/Stream.srt",
         "Night.eng.2.srt"},
        {"ms-movie-1-absolute", "/Videos/movie-1/ms-movie-1-absolute/Subtitles/2/0/Stream.ass",
         "Night.eng.2.ass"},
        {"ms-movie-1-foreign", "", "Night.eng.2.vtt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Folder, media server and service are new for each case, so nothing from one can satisfy
        // the checks of the next. Only the foreign server is shared, and its log is cleared at the
        // end of the loop.
        TempDir temp;
        FakeMediaServerOptions options;
        options.foreignOrigin = foreign.url("").toString(QUrl::StripTrailingSlash).toStdString();
        // Puts this case's media source first in the item, and so decides which delivery URL the
        // service follows.
        options.leadingMediaSource = c.source;
        FakeMediaServer emby{MediaServerKind::Emby, options};
        auto sources = std::make_shared<AdapterMapSourceManager>();
        sources->adapters["src-1"] =
            std::make_shared<EmbyAdapter>(mediaServerSource(emby), std::nullopt);
        ProviderContainer registry;
        registry.provide(sourceManagerProvider, std::shared_ptr<SourceManager>(sources));
        SupplementaryDownloadService side{registry};
        const QString video = temp.filePath("Downloads/Emby/Home/Night/Night.mkv");
        temp.makeDir("Downloads/Emby/Home/Night");
        const QStringList written = runTask(side.downloadEmbySubtitles("/items/movie-1", "src-1", video));
        if (!c.route.empty()) {
            const std::vector<MediaServerRequest> asked = emby.journalOf(c.route);
            ASSERT_EQ(asked.size(), 1u);
            // The first check is that the header was sent, the second that the fake server
            // recognised a token in the request.
            EXPECT_FALSE(asked[0].header("X-Emby-Token").empty());
            EXPECT_FALSE(asked[0].token.empty()) << "accepted with the token";
        } else {
            ASSERT_EQ(foreign.requests().size(), 1u);
            EXPECT_FALSE(hasHeaderIn(foreign.requests()[0].headers, "X-Emby-Token"));
        }
        // Exactly one sidecar, named after the video, the language, the stream number and the
        // extension, as in "Night.eng.2.srt".
        ASSERT_EQ(written.size(), 1) << written.join(",").toStdString();
        EXPECT_TRUE(written[0].endsWith(c.fileName)) << written[0].toStdString();
        // Done while the registry and the server it used still exist.
        side.dispose();
        foreign.clearRequests();
    }
}

// A poster may be replaced only by an image that arrived whole. One fetch breaks off in the body,
// the other is refused, and each answers nullopt.
TEST_F(DownloadSideFilesTest, APosterRefreshCutMidBodyKeepsTheOldPoster) {
    LoopbackHttpServer images;
    // Announces 50,000 bytes and ends after 1000, so the failure shows only after a good status
    // and some data.
    images.route("GET", "/poster", HttpReply::bytes(std::string(50'000, 'p')).cutAfterBytes(1000));
    images.route("GET", "/refused", HttpReply::text("no", 500));
    // Placed next to the video, where a successful refresh would write its poster.
    const QString old = temp.writeFile("Downloads/Emby/Home/Night/poster.jpg", "old poster");
    EXPECT_EQ(runTask(side.downloadEmbyThumbnail(images.url("/poster").toString(), video)),
              std::nullopt);
    EXPECT_EQ(runTask(side.downloadEmbyThumbnail(images.url("/refused").toString(), video)),
              std::nullopt);
    // Neither the 1000 image bytes nor the text of the error reply took the old file's place.
    EXPECT_EQ(temp.readFile("Downloads/Emby/Home/Night/poster.jpg"), "old poster");
    EXPECT_EQ(images.requests().front().header("Accept"), "image/*");
}

} // namespace
} // namespace kestro::test
