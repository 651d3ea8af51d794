#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/pages/source_setup/m3u8_playlist_probe.h"
#include "support/clip_maker.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

// A channel list with `groups` groups of one channel each, group names in Chinese.
QString channelList(int groups) {
    QString text = u"#EXTM3U\n"_s;
    for (int i = 0; i < groups; ++i)
        text += u"#EXTINF:-1 group-title=\"频道%1\",台%1\nhttp://127.0.0.1/ch%1.ts\n"_s.arg(i);
    return text;
}

class M3u8PlaylistProbe : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }

    M3u8ProbeResult probe(const std::string& path, const QString& userAgent = {},
                          std::optional<TextMap> headers = std::nullopt) {
        M3u8FormFields fields;
        fields.playlistUrl = server.baseUrl() + QString::fromStdString(path) + u"  "_s;
        fields.userAgent = userAgent;
        fields.headers = std::move(headers);
        return runTask(probeM3u8Playlist(fields));
    }

    LoopbackHttpServer server;
};

TEST_F(M3u8PlaylistProbe, ChannelListsInUtf8AndGbk) {
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    const QString list = channelList(12);
    server.route("GET", "/utf8.m3u", HttpReply::bytes(list.toStdString(), "audio/x-mpegurl"));
    const QByteArray gbkBytes = gbk.encode(list);
    server.route("GET", "/gbk.m3u", HttpReply::bytes(gbkBytes.toStdString(), "text/plain"));

    for (const std::string path : {"/utf8.m3u", "/gbk.m3u"}) {
        SCOPED_TRACE(path);
        const M3u8ProbeResult result = probe(path);
        ASSERT_TRUE(result.succeeded) << result.message.toStdString();
        EXPECT_EQ(result.message, u"Playlist loaded successfully!"_s);
        ASSERT_TRUE(result.detection && result.playlist);
        EXPECT_EQ(result.detection->type, M3u8ContentType::iptvPlaylist);
        const M3u8PlaylistSummary& playlist = *result.playlist;
        EXPECT_EQ(playlist.channelCount, 12);
        ASSERT_EQ(playlist.groups.size(), 12);
        EXPECT_EQ(playlist.groups.first(), u"频道0"_s);
    }
}

TEST_F(M3u8PlaylistProbe, AnHlsMasterMadeByFfmpegIsADirectStream) {
    TempDir dir;
    runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=2:size=160x120:rate=10"_s,
               u"-c:v"_s, u"mpeg2video"_s, u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s,
               u"-master_pl_name"_s, u"master.m3u8"_s, dir.path() + u"/news.m3u8"_s});
    QFile master(dir.path() + u"/master.m3u8"_s);
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    server.route("GET", "/live/news/master.m3u8",
                 HttpReply::bytes(master.readAll().toStdString(), "application/vnd.apple.mpegurl"));

    const M3u8ProbeResult result = probe("/live/news/master.m3u8");
    ASSERT_TRUE(result.succeeded) << result.message.toStdString();
    EXPECT_EQ(result.message, u"Direct video stream detected"_s);
    ASSERT_TRUE(result.detection);
    EXPECT_EQ(result.detection->type, M3u8ContentType::hlsMasterPlaylist);
    EXPECT_TRUE(result.suggestedName.has_value());
}

TEST_F(M3u8PlaylistProbe, FailuresReadAsTheFormShowsThem) {
    server.route("GET", "/empty", HttpReply::bytes("", "text/plain"));
    server.route("GET", "/page", HttpReply::bytes("<html>hello</html>", "text/html"));
    server.route("GET", "/gone", HttpReply::empty(404));
    const std::pair<std::string, QString> cases[] = {
        {"/empty", u"Failed: Exception: Empty response"_s},
        {"/page", u"Failed: Exception: Unrecognized format. No channels or streams found."_s},
    };
    for (const auto& [path, message] : cases) {
        const M3u8ProbeResult result = probe(path);
        EXPECT_FALSE(result.succeeded) << path;
        EXPECT_EQ(result.message, message) << path;
        EXPECT_FALSE(result.detection) << path;
    }
    // A refused status in plain words, never the status line and the address.
    const M3u8ProbeResult gone = probe("/gone");
    EXPECT_FALSE(gone.succeeded);
    EXPECT_EQ(gone.message, u"Failed: The server answered with an error (HTTP 404)."_s);

    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_TRUE(probe("/empty").message.startsWith(QString::fromUtf8("失败：")));
    EXPECT_EQ(probe("/gone").message, QString::fromUtf8("失败：服务器返回了错误（HTTP 404）。"));
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// A live stream never goes silent, so only its headers may decide: the body is never read.
TEST_F(M3u8PlaylistProbe, AnEndlessVideoBodyStopsAtItsHeaders) {
    auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    HttpReply endless = HttpReply::bytes(std::string(188 * 64, '\x47'), "video/mp2t");
    endless.chunked(188 * 64, true);
    endless.sentBytes = sent;
    server.route("GET", "/live.ts", endless);

    const M3u8ProbeResult result = probe("/live.ts");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message,
              u"Failed: Exception: Unrecognized format. No channels or streams found."_s);
    EXPECT_LT(sent->load(), std::size_t(64) << 20);

    const std::pair<const char*, bool> types[] = {
        {"video/mp2t", true},
        {"audio/aac", true},
        {"Video/MP4; codecs=avc1", true},
        {"audio/x-mpegurl", false},
        {"audio/mpegurl", false},
        {"application/vnd.apple.mpegurl", false},
        {"text/plain", false},
        {"", false},
    };
    for (const auto& [type, isStream] : types)
        EXPECT_EQ(isStreamContentType(QString::fromUtf8(type)), isStream) << type;
}

TEST_F(M3u8PlaylistProbe, TheUserAgentAsTypedAndTheHeadersAreSent) {
    server.route("GET", "/list.m3u", HttpReply::bytes(channelList(1).toStdString(), "text/plain"));
    ASSERT_TRUE(probe("/list.m3u", u" Kodi/20 "_s, TextMap{{u"X-Token"_s, u"t1"_s}}).succeeded);
    ASSERT_EQ(server.requestsTo("/list.m3u").size(), 1u);
    const RecordedRequest first = server.requestsTo("/list.m3u").front();
    EXPECT_EQ(first.header("X-Token"), "t1");
    // A custom User-Agent wins over the field.
    server.clearRequests();
    ASSERT_TRUE(probe("/list.m3u", u"Kodi"_s, TextMap{{u"user-agent"_s, u"Custom"_s}}).succeeded);
    EXPECT_EQ(server.requestsTo("/list.m3u").front().header("User-Agent"), "Custom");
    // Spaces around the typed agent stay on the wire (the server may trim them).
    EXPECT_NE(first.header("User-Agent").find("Kodi/20"), std::string::npos);
}

// The source's headers are secrets: a list moved to another origin is asked for without them,
// Referer included; on its own origin with them.
TEST_F(M3u8PlaylistProbe, TheHeadersStayOnThePlaylistsOrigin) {
    LoopbackHttpServer other;
    const HttpReply list = HttpReply::bytes(channelList(1).toStdString(), "text/plain");
    other.route("GET", "/moved.m3u", list);
    server.route("GET", "/moved.m3u", list);
    const TextMap headers{{u"X-Line"_s, u"v"_s}, {u"Referer"_s, u"http://portal.test/"_s}};
    for (const int status : {302, 307}) {
        for (LoopbackHttpServer* target : {&other, &server}) {
            const bool same = target == &server;
            SCOPED_TRACE(std::to_string(status) + (same ? " same origin" : " other origin"));
            server.route("GET", "/list.m3u",
                         HttpReply::empty(status).withHeader(
                             "Location", target->url(u"/moved.m3u"_s).toString().toStdString()));
            server.clearRequests();
            other.clearRequests();
            ASSERT_TRUE(probe("/list.m3u", {}, headers).succeeded);
            const std::vector<RecordedRequest> landed = target->requestsTo("/moved.m3u");
            ASSERT_EQ(landed.size(), 1u);
            EXPECT_EQ(landed[0].hasHeader("X-Line"), same);
            EXPECT_EQ(landed[0].hasHeader("Referer"), same);
        }
    }
}

} // namespace
} // namespace kestro::test
