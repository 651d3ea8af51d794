/*
 * Checks how M3u8TypeDetector classifies playlist text as an HLS master, an HLS media playlist, a
 * channel list or unknown, and what it derives on the way: sorted variants, resolved URLs and a
 * suggested name. Text and URLs go straight in as strings, so nothing is fetched. The verdict
 * table runs each text through both detect and summarize, which must agree. The last tests cover
 * redirect chains and the JSON form, where reading back what was written must give an equal
 * result.
 */
#include <gtest/gtest.h>

#include "domain/sources/m3u8/m3u8_type_detector.h"

using namespace kestro;

namespace {

// Four stream tags, of which the third has no bandwidth and must be dropped, leaving three
// variants. The others stand in the order 800000, 4000000, 2500000, so a missing sort would show.
// The blank line before the last URI must not detach it from its tag.
const QString kMaster = QStringLiteral(
    "#EXTM3U\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n"
    "low/index.m3u8\n"
    "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=4000000,BANDWIDTH=5000000,RESOLUTION=1920x1080,"
    "CODECS=\"avc1.640028,mp4a.40.2\",FRAME-RATE=29.97\n"
    "http://cdn.example/high/index.m3u8\n"
    "#EXT-X-STREAM-INF:RESOLUTION=1280x720\n"
    "no-bandwidth.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=2500000,CODECS=avc1\n"
    "\n"
    "../mid/index.m3u8?token=1\n");

TEST(M3u8TypeDetectorTest, MasterPlaylistVariants) {
    // The two URLs differ so that their roles can be told apart: the first supplies originalUrl
    // and the suggested name, the second is the base for relative URIs.
    const M3u8DetectionResult result = M3u8TypeDetector::detect(
        kMaster, QStringLiteral("http://origin.example/live/my_channel-hd.m3u8"),
        QStringLiteral("http://edge.example/a/b/master.m3u8"));
    EXPECT_EQ(result.type, M3u8ContentType::hlsMasterPlaylist);
    EXPECT_EQ(result.originalUrl, "http://origin.example/live/my_channel-hd.m3u8");
    // From "my_channel-hd.m3u8": the extension goes, "_" and "-" become blanks, and the first
    // letter is raised.
    EXPECT_EQ(result.suggestedName, "My channel hd");
    EXPECT_EQ(result.iptvPlaylist, std::nullopt);
    ASSERT_EQ(result.hlsVariants.size(), 3);
    // Highest first; relative URIs against the base URL; the first "BANDWIDTH=" anywhere in
    // the line supplies the value, so AVERAGE-BANDWIDTH written first wins.
    const HlsVariant& high = result.hlsVariants[0];
    EXPECT_EQ(high.url, "http://cdn.example/high/index.m3u8");
    EXPECT_EQ(high.bandwidth, 4'000'000);
    EXPECT_EQ(high.resolution, "1920x1080");
    EXPECT_EQ(high.codecs, "avc1.640028,mp4a.40.2");
    // Must stop the test when empty, since the next line dereferences the optional.
    ASSERT_TRUE(high.frameRate);
    EXPECT_DOUBLE_EQ(*high.frameRate, 29.97);
    // The label takes the height from 1920x1080 and shows 4,000,000 bits per second as 4.0Mbps.
    EXPECT_EQ(high.displayLabel(), "1080p 4.0Mbps");
    // "../mid" climbs from /a/b/ to /a/, and the query string survives the resolving.
    EXPECT_EQ(result.hlsVariants[1].url, "http://edge.example/a/mid/index.m3u8?token=1");
    EXPECT_EQ(result.hlsVariants[1].codecs, "avc1");
    // This variant states no resolution, so the label is the rate alone.
    EXPECT_EQ(result.hlsVariants[1].displayLabel(), "2.5Mbps");
    EXPECT_EQ(result.hlsVariants[2].url, "http://edge.example/a/b/low/index.m3u8");
    EXPECT_EQ(result.hlsVariants[2].bandwidth, 800'000);

    // Without a base URL, relative URIs resolve against the URL itself.
    const M3u8DetectionResult own =
        M3u8TypeDetector::detect(kMaster, QStringLiteral("http://origin.example/live/m.m3u8"));
    EXPECT_EQ(own.hlsVariants[2].url, "http://origin.example/live/low/index.m3u8");
}

TEST(M3u8TypeDetectorTest, MasterEdgeCases) {
    // No variant carries a bandwidth: a master with no variants.
    const M3u8DetectionResult none = M3u8TypeDetector::detect(
        QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=1x1\na.m3u8\n"),
        QStringLiteral("http://h.example/"));
    EXPECT_EQ(none.type, M3u8ContentType::hlsMasterPlaylist);
    EXPECT_TRUE(none.hlsVariants.isEmpty());
    // The URL's path is only "/", which leaves no file name to build a name from.
    EXPECT_EQ(none.suggestedName, std::nullopt);

    // A relative URI with a colon before any slash resolves as "./" + URI.
    const M3u8DetectionResult colon =
        M3u8TypeDetector::detect(QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1\n1080p:main.m3u8\n"),
                                 QStringLiteral("http://h.example/dir/master.m3u8"));
    ASSERT_EQ(colon.hlsVariants.size(), 1);
    EXPECT_EQ(colon.hlsVariants[0].url, "http://h.example/dir/1080p:main.m3u8");

    // A frame rate that is no number fails the detection.
    EXPECT_THROW(M3u8TypeDetector::detect(
                     QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1,FRAME-RATE=29.9.7\nx.m3u8\n"),
                     QStringLiteral("http://h.example/m.m3u8")),
                 PlaylistFormatError);
}

TEST(M3u8TypeDetectorTest, Verdicts) {
    struct Case {
        const char* what;
        const char* content;
        M3u8ContentType type;
        std::optional<QString> suggestedName;
        int channels;
    };
    // Absolute .ts URLs occur under both verdicts: with a target duration tag they are segments,
    // without HLS tags they are channels. Relative .ts entries count as segments even without such
    // tags. Media playlists take "Chan" from the URL, whereas a channel list uses its own
    // #PLAYLIST name and gets none if it has no such line, as the TXT case shows.
    const Case cases[] = {
        {"media playlist with absolute segments",
         "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\nhttp://h.example/s1.ts\n"
         "#EXTINF:6.0,\nhttp://h.example/s2.ts\n",
         M3u8ContentType::hlsMediaPlaylist, "Chan", 0},
        {"media playlist by sequence tag", "#EXT-X-MEDIA-SEQUENCE:4\nseg4.aac\n",
         M3u8ContentType::hlsMediaPlaylist, "Chan", 0},
        {"relative .ts segments without HLS tags",
         "#EXTM3U\n#EXTINF:6,\nseg1.ts\n#EXTINF:6,\nseg2.ts?x=1\n",
         M3u8ContentType::hlsMediaPlaylist, "Chan", 0},
        {"channel list of absolute .ts URLs",
         "#EXTM3U\n#PLAYLIST:Mine\n#EXTINF:-1,One\nhttp://h.example/1.ts\n"
         "#EXTINF:-1,Two\nhttp://h.example/2.ts\n",
         M3u8ContentType::iptvPlaylist, "Mine", 2},
        {"TXT channel list", "News,#genre#\nOne,http://h.example/1\n",
         M3u8ContentType::iptvPlaylist, std::nullopt, 1},
        {"HTML page", "<html><body>Hello</body></html>", M3u8ContentType::unknown, std::nullopt, 0},
        {"empty text", "", M3u8ContentType::unknown, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const M3u8DetectionResult result = M3u8TypeDetector::detect(
            QString::fromUtf8(c.content), QStringLiteral("http://h.example/live/chan.M3U8"));
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.suggestedName, c.suggestedName);
        EXPECT_EQ(result.iptvPlaylist ? int(result.iptvPlaylist->channels.size()) : 0, c.channels);
        // The count above is 0 both for a missing list and for an empty one, so presence is
        // checked separately.
        EXPECT_EQ(result.iptvPlaylist.has_value(), c.type == M3u8ContentType::iptvPlaylist);
        EXPECT_TRUE(result.hlsVariants.isEmpty());

        // The summary reaches the same verdict, with the list counted instead of kept.
        const QString text = QString::fromUtf8(c.content);
        const M3u8DetectionSummary summary = M3u8TypeDetector::summarize(
            PlaylistText(text), QStringLiteral("http://h.example/live/chan.M3U8"));
        // A summary's detection carries no channel list, so the list is removed from a copy before
        // the two are compared; every other field must match.
        M3u8DetectionResult withoutList = result;
        withoutList.iptvPlaylist.reset();
        EXPECT_EQ(summary.detection, withoutList);
        EXPECT_EQ(summary.playlist ? int(summary.playlist->channelCount) : 0, c.channels);
        EXPECT_EQ(summary.playlist.has_value(), c.type == M3u8ContentType::iptvPlaylist);
        if (summary.playlist) {
            EXPECT_EQ(summary.playlist->groups, result.iptvPlaylist->groups);
        }
    }
}

TEST(M3u8TypeDetectorTest, NameFromTheUrl) {
    // The fixed text is a media playlist because that verdict takes its name from the URL; with
    // unknown content the name would be empty whatever the URL.
    auto nameOf = [](const char* url) {
        return M3u8TypeDetector::detect(QStringLiteral("#EXT-X-TARGETDURATION:2\n"),
                                        QString::fromUtf8(url))
            .suggestedName;
    };
    EXPECT_EQ(nameOf("http://h.example/a/my_channel-hd.m3u8"), "My channel hd");
    // A trailing slash is ignored, and the extension is matched whatever its case.
    EXPECT_EQ(nameOf("http://h.example/a/list.TXT/"), "List");
    EXPECT_EQ(nameOf("http://h.example/%E5%A4%AE%E8%A7%86.m3u"), QStringLiteral("央视"));
    EXPECT_EQ(nameOf("http://h.example/"), std::nullopt);
    // Nothing is left once the extension is removed, which gives no name rather than an empty one.
    EXPECT_EQ(nameOf("http://h.example/.m3u8"), std::nullopt);
}

TEST(M3u8TypeDetectorTest, FinalUrlAfterRedirects) {
    const QString start = QStringLiteral("http://a.example/p/list.m3u8");
    EXPECT_EQ(M3u8TypeDetector::finalUrlAfterRedirects(start, {}), start);
    EXPECT_EQ(M3u8TypeDetector::finalUrlAfterRedirects(
                  start, {QUrl("https://b.example/x/y.m3u8"), QUrl("../z/master.m3u8?t=1")}),
              "https://b.example/z/master.m3u8?t=1");
    EXPECT_EQ(M3u8TypeDetector::finalUrlAfterRedirects(start, {QUrl("http://[bad")}), start);
}

TEST(M3u8TypeDetectorTest, JsonRoundTrip) {
    const M3u8DetectionResult master =
        M3u8TypeDetector::detect(kMaster, QStringLiteral("http://origin.example/live/m.m3u8"));
    const nlohmann::ordered_json json = master.toJson();
    // ordered_json keeps insertion order, so this pins "type" as the first key written; a plain
    // json object would sort its keys.
    EXPECT_EQ(json.begin().key(), "type");
    EXPECT_EQ(json["type"], "hlsMasterPlaylist");
    EXPECT_EQ(json["hlsVariants"][0]["bandwidth"], 4'000'000);
    EXPECT_EQ(M3u8DetectionResult::fromJson(json), master);

    // The master above has no channel list, so a second round trip covers one, including a channel
    // with an attribute and a header suffix.
    const M3u8DetectionResult list = M3u8TypeDetector::detect(
        QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"x\",One\nhttp://h.example/1|UA=a\n"),
        QStringLiteral("http://h.example/l.m3u"));
    EXPECT_EQ(M3u8DetectionResult::fromJson(list.toJson()), list);
    EXPECT_TRUE(list.toJson()["iptvPlaylist"].is_object());
}

} // namespace
