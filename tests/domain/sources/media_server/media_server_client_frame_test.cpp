/*
 * Checks the media-server code that needs no server: the verdict on a saved login, the
 * authorization headers, the media URLs, the device profile and the texts used in log lines.
 * Clients are built from small config helpers and asked for their result directly, so nothing is
 * awaited and no request is sent. Most tests walk a table of inputs and expected values. Expected
 * values are written out whole, so a change in order, case or encoding fails as surely as a
 * changed value.
 */
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "data/models/emby/emby_json.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/jellyfin/jellyfin_api_client.h"
#include "domain/sources/media_server/auth_header_builder.h"
#include "domain/sources/media_server/media_server_login.h"
#include "domain/sources/media_server/request_failure.h"
#include "domain/sources/media_server/saved_login.h"

using namespace kestro;

namespace {

EmbyConfig embyConfig(std::optional<QString> token, const QString& url = "http://srv:8096/emby/") {
    EmbyConfig config;
    config.serverUrl = url;
    config.accessToken = std::move(token);
    config.userId = QStringLiteral("u1");
    config.deviceId = QStringLiteral("dev-1");
    return config;
}

// Has no mount and no trailing slash, unlike the Emby default. With `legacy` set the client sends
// the authorization value under two header names instead of one.
JellyfinConfig jellyfinConfig(std::optional<QString> token, bool legacy = false) {
    JellyfinConfig config;
    config.serverUrl = QStringLiteral("https://jf.example:8920");
    config.accessToken = std::move(token);
    config.userId = QStringLiteral("u1");
    config.deviceId = QStringLiteral("dev-1");
    config.legacyAuthHeader = legacy;
    return config;
}

} // namespace

// The verdict follows from three inputs: the request path, whether the client holds a token, and
// the answer's status. Without a token nothing can be said about a saved login, so even a 401
// gives none.
TEST(SavedLoginVerdictTest, OnlyLoginPathsJudgeTheSavedLogin) {
    using V = SavedLoginVerdict;
    // An empty `status` stands for a request that ended without an HTTP answer, which must not
    // count against the login.
    struct Case {
        const char* path;
        bool holds;
        std::optional<int> status;
        V verdict;
    };
    // The first eight rows keep one path and vary token and status; the others vary the path under
    // a refusal. Exempt paths match regardless of case, trailing slash, query or a leading
    // "/emby", but by whole segments: "/Items/abc/Images" is exempt while "/Items/abc/ImagesX" is
    // judged, and "/embyX" is not taken for the mount. An unlisted path, even "/", is judged.
    const std::vector<Case> cases{
        {"/Users/u1/Views", true, 401, V::rejected},
        {"/Users/u1/Views", true, 403, V::rejected},
        {"/Users/u1/Views", true, 200, V::accepted},
        {"/Users/u1/Views", true, 204, V::accepted},
        {"/Users/u1/Views", true, 500, V::none},
        {"/Users/u1/Views", true, 404, V::none},
        {"/Users/u1/Views", true, std::nullopt, V::none},
        {"/Users/u1/Views", false, 401, V::none},
        {"/Users/AuthenticateByName", true, 401, V::none},
        {"/Users/Public", true, 401, V::none},
        {"/emby/Users/Public", true, 401, V::none},
        {"/USERS/PUBLIC/", true, 401, V::none},
        {"/Users/Public?x=1", true, 401, V::none},
        {"/System/Info/Public", true, 401, V::none},
        {"/System/Ping", true, 403, V::none},
        {"/Sessions/Logout", true, 401, V::none},
        {"/Branding/Configuration", true, 401, V::none},
        {"/Items/abc/Images/Primary", true, 401, V::none},
        {"/Items/abc/Images", true, 401, V::none},
        {"/Items/abc/ImagesX", true, 401, V::rejected},
        {"/Items/abc/PlaybackInfo", true, 401, V::rejected},
        {"/emby/Items/abc/PlaybackInfo", true, 401, V::rejected},
        {"/embyX/Users/Public", true, 401, V::rejected},
        {"/", true, 401, V::rejected},
    };
    for (const Case& c : cases) {
        // A missing status shows as -1 in the trace, which no row uses as a real status.
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status.value_or(-1)));
        EXPECT_EQ(savedLoginVerdict(QString::fromLatin1(c.path), c.holds, c.status), c.verdict);
    }
    EXPECT_EQ(toString(V::rejected), "SavedLoginVerdict.rejected");
    EXPECT_EQ(toString(V::none), "SavedLoginVerdict.none");
}

// Both kinds share one "MediaBrowser" value and differ in the header name that carries it and in
// how they treat an empty token.
TEST(MediaServerHeadersTest, EachKindSendsItsOwnAuthorization) {
    const QString signedIn = QStringLiteral(
        R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId="dev-1", Version="1.0.0", Token="t1")");
    const QString anonymous = QStringLiteral(
        R"(MediaBrowser Client="Kestro", Device="Kestro", DeviceId="dev-1", Version="1.0.0")");
    using Headers = std::vector<std::pair<QString, QString>>;
    const QString json = QStringLiteral("application/json");
    struct Case {
        const char* name;
        HttpHeaders headers;
        Headers expected;
    };
    // An empty token stays in Emby's value as `Token=""`, while Jellyfin leaves the field out just
    // as for no token. The legacy row is the sixth and is used by index after the loop, so a row
    // inserted before it would shift that check.
    const std::vector<Case> cases{
        {"emby", EmbyApiClient(embyConfig("t1")).buildAuthHeaders(),
         {{"X-Emby-Authorization", signedIn}, {"Content-Type", json}}},
        {"emby, empty token",
         EmbyApiClient(embyConfig(QString(""))).buildAuthHeaders(),
         {{"X-Emby-Authorization", anonymous + R"(, Token="")"}, {"Content-Type", json}}},
        {"emby, no token", EmbyApiClient(embyConfig(std::nullopt)).buildAuthHeaders(),
         {{"X-Emby-Authorization", anonymous}, {"Content-Type", json}}},
        {"jellyfin", JellyfinApiClient(jellyfinConfig("t1")).buildAuthHeaders(),
         {{"Authorization", signedIn}, {"Content-Type", json}}},
        {"jellyfin, empty token",
         JellyfinApiClient(jellyfinConfig(QString(""))).buildAuthHeaders(),
         {{"Authorization", anonymous}, {"Content-Type", json}}},
        {"jellyfin, legacy", JellyfinApiClient(jellyfinConfig("t1", true)).buildAuthHeaders(),
         {{"Authorization", signedIn}, {"X-Emby-Authorization", signedIn}, {"Content-Type", json}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries are compared as a sequence of pairs, so the order of the headers is part of the
        // expectation, as is the absence of extra ones.
        EXPECT_EQ(c.headers.entries(), c.expected);
    }
    // The builder called directly must give what the client gave for the same values; `true`
    // selects the legacy pair of headers.
    EXPECT_EQ(JellyfinAuthHeaderBuilder{true}.build("t1", "Kestro", "1.0.0", "dev-1", "Kestro"),
              cases[5].headers);

    // Each value percent-encoded as UTF-8, only RFC 3986's unreserved characters kept.
    EXPECT_EQ(mediaBrowserAuthValue("Kestro", QStringLiteral("Ana's \"Living room\" +50% \u00e9"),
                                    "dev-1_~.", "1.0.0", QStringLiteral("a,b=c")),
              R"(MediaBrowser Client="Kestro", Device="Ana%27s%20%22Living%20room%22%20%2B50%25%20%C3%A9", )"
              R"(DeviceId="dev-1_~.", Version="1.0.0", Token="a%2Cb%3Dc")");
}

// Emby's token holds a space, so each URL that carries it also shows that it is encoded: "t 1"
// becomes "t%201".
TEST(MediaServerUrlsTest, StreamSubtitleAndImageUrls) {
    const EmbyApiClient emby(embyConfig("t 1"));
    const JellyfinApiClient jellyfin(jellyfinConfig("t1"));
    const EmbyApiClient anonymous(embyConfig(std::nullopt));
    struct Case {
        QString url;
        const char* expected;
    };
    // The token's query name differs by kind: api_key on Emby, ApiKey on Jellyfin. Without a token
    // the stream URL keeps an empty api_key, but a subtitle URL has no such parameter.
    // `getSubtitleUrl` adds the token with "?" or "&" as needed and leaves a URL that already has
    // one alone. Origins compare without regard to host case, yet https against http on the same
    // host and port counts as another origin.
    const std::vector<Case> cases{
        {emby.getStreamUrl("i1"), "http://srv:8096/emby/Videos/i1/stream?Static=true&api_key=t%201"},
        {emby.getStreamUrl("i1", QString("a b")),
         "http://srv:8096/emby/Videos/i1/stream?Static=true&api_key=t%201&MediaSourceId=a%20b"},
        {jellyfin.getStreamUrl("i1"), "https://jf.example:8920/Videos/i1/stream?Static=true&ApiKey=t1"},
        {anonymous.getStreamUrl("i1"), "http://srv:8096/emby/Videos/i1/stream?Static=true&api_key="},
        {emby.buildSubtitleStreamUrl(QString("hdmv_pgs_subtitle"), "i1", "m1", 3),
         "http://srv:8096/emby/Videos/i1/m1/Subtitles/3/0/Stream.sup?api_key=t%201"},
        {jellyfin.buildSubtitleStreamUrl(QString("PGSSUB"), "i1", "m1", 3),
         "https://jf.example:8920/Videos/i1/m1/Subtitles/3/0/Stream.pgssub?ApiKey=t1"},
        {anonymous.buildSubtitleStreamUrl(QString("MOV_TEXT"), "i1", "m1", 0),
         "http://srv:8096/emby/Videos/i1/m1/Subtitles/0/0/Stream.mov_text"},
        {emby.getSubtitleUrl("/Videos/i1/Sub.srt?ApiKey=x"),
         "http://srv:8096/emby/Videos/i1/Sub.srt?ApiKey=x"},
        {emby.getSubtitleUrl("Videos/i1/Sub.srt?a=1"),
         "http://srv:8096/emby/Videos/i1/Sub.srt?a=1&api_key=t%201"},
        {emby.getSubtitleUrl("http://SRV:8096/emby/Sub.srt"),
         "http://SRV:8096/emby/Sub.srt?api_key=t%201"},
        // Another host's URL never gets the token.
        {emby.getSubtitleUrl("http://cdn.example/Sub.srt"), "http://cdn.example/Sub.srt"},
        {emby.getSubtitleUrl("https://srv:8096/emby/Sub.srt"), "https://srv:8096/emby/Sub.srt"},
        {anonymous.getSubtitleUrl("/Sub.srt"), "http://srv:8096/emby/Sub.srt"},
        {emby.getImageUrl("i1", "Primary"), "http://srv:8096/emby/Items/i1/Images/Primary"},
        {emby.getImageUrl("i1", "Backdrop", 1920, QString("a b")),
         "http://srv:8096/emby/Items/i1/Images/Backdrop?MaxWidth=1920&tag=a b"},
        {emby.getImageUrl("i1", "Thumb", std::nullopt, QString("t")),
         "http://srv:8096/emby/Items/i1/Images/Thumb?tag=t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.url, QString::fromLatin1(c.expected));

    // Each row holds a codec and its URL segment on Emby and on Jellyfin. A missing or empty codec
    // falls back to srt, and known names are mapped whatever their case, as "WebVTT" to vtt. The
    // two kinds differ only in the pgssub row: sup on Emby, pgssub on Jellyfin.
    const std::vector<std::tuple<std::optional<QString>, const char*, const char*>> formats{
        {std::nullopt, "srt", "srt"}, {QString(""), "srt", "srt"},  {QString("SubRip"), "srt", "srt"},
        {QString("ass"), "ass", "ass"}, {QString("ssa"), "ssa", "ssa"}, {QString("WebVTT"), "vtt", "vtt"},
        {QString("pgssub"), "sup", "pgssub"}, {QString("dvdsub"), "dvdsub", "dvdsub"},
    };
    for (const auto& [codec, onEmby, onJellyfin] : formats) {
        EXPECT_EQ(emby.subtitleFormatSegment(codec), onEmby);
        EXPECT_EQ(jellyfin.subtitleFormatSegment(codec), onJellyfin);
    }
}

// The profile takes its name from the configured client name, so this test sets one that differs
// from the default seen in the header tests.
TEST(MediaServerUrlsTest, TheDeviceProfileListsItsFormatsInOrder) {
    EmbyConfig config = embyConfig("t");
    config.clientName = QStringLiteral("Kestro Desktop");
    // `ordered_json` keeps keys in insertion order; the plain json type would sort them and the
    // order check below would say nothing about the profile.
    const nlohmann::ordered_json profile = EmbyApiClient(config).buildDeviceProfile();
    std::vector<std::string> keys;
    for (const auto& [key, value] : profile.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "MaxStreamingBitrate", "MaxStaticBitrate",
                                              "DirectPlayProfiles", "TranscodingProfiles",
                                              "ContainerProfiles", "CodecProfiles",
                                              "SubtitleProfiles"}));
    EXPECT_EQ(profile["Name"], "Kestro Desktop");
    EXPECT_EQ(profile["MaxStaticBitrate"], 140000000);
    EXPECT_EQ(profile["DirectPlayProfiles"].dump(), R"([{"Type":"Video"},{"Type":"Audio"}])");
    // Flattening the list to one string lets a single comparison cover the formats, their methods
    // and their order. Text formats are delivered externally, as are sub and idx, while the last
    // three are embedded.
    std::string subtitles;
    for (const auto& entry : profile["SubtitleProfiles"])
        subtitles += entry["Format"].get<std::string>() + ":" + entry["Method"].get<std::string>() + " ";
    EXPECT_EQ(subtitles, "srt:External subrip:External ass:External ssa:External vtt:External "
                         "sub:External idx:External pgssub:Embed dvdsub:Embed dvbsub:Embed ");
}

// Log lines may name a server and a failure, but not credentials: user info is cut from addresses,
// and an error's own message is not quoted.
TEST(MediaServerLogTextsTest, ServersAndFailuresForLogLines) {
    // What remains is scheme, host and a port that isn't the scheme's default: 443 goes for https
    // and 80 for http, while 8096 stays. Path, query and surrounding spaces are dropped and the
    // host is lowercased. Input without a usable host gives the fixed placeholder rather than an
    // echo of what was typed.
    const std::vector<std::pair<const char*, const char*>> servers{
        {"https://host:443/emby", "https://host"},
        {"http://host:8096/emby?x=1", "http://host:8096"},
        {"http://user:pw@host:80/", "http://host"},
        {"  HTTPS://Host:8920  ", "https://host:8920"},
        {"http://[::1]:8096", "http://[::1]:8096"},
        {"", "<unparseable server URL>"},
        {"not a url", "<unparseable server URL>"},
        {"http://", "<unparseable server URL>"},
    };
    for (const auto& [url, text] : servers)
        EXPECT_EQ(MediaServerLogin::serverForLog(QString::fromLatin1(url)), text) << url;

    HttpResponse notFound;
    notFound.status = 404;
    HttpResponse ok;
    ok.status = 200;
    // An error status is the most telling text, so a 404 reads "HTTP 404"; otherwise the error
    // kind's name is used. The format error carries a token and an address in its message, and
    // only its type name may come out.
    const std::vector<std::pair<std::exception_ptr, const char*>> failures{
        {std::make_exception_ptr(HttpException(HttpErrorKind::badResponse, "x", {}, notFound)),
         "HTTP 404"},
        {std::make_exception_ptr(HttpException(HttpErrorKind::receiveTimeout, "x", {})),
         "receiveTimeout"},
        {std::make_exception_ptr(HttpException(HttpErrorKind::cancel, "x", {})), "cancel"},
        {std::make_exception_ptr(HttpException(HttpErrorKind::connectionError, "x", {})),
         "connectionError"},
        // Over the byte cap: a good status, still a failure of its own kind.
        {std::make_exception_ptr(HttpException(HttpErrorKind::badResponse, "x", {}, ok)),
         "badResponse"},
        {std::make_exception_ptr(MediaServerFormatError("token t1 in http://srv")),
         "MediaServerFormatError"},
    };
    for (const auto& [error, text] : failures)
        EXPECT_EQ(describeRequestFailure(error), text);
}
