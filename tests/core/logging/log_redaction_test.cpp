#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/logging/log_redaction.h"

namespace kestro {
namespace {

struct FreeTextCase {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const FreeTextCase& c, std::ostream* os) {
    *os << c.name;
}

class RedactFreeTextTable : public ::testing::TestWithParam<FreeTextCase> {};

TEST_P(RedactFreeTextTable, GivesTheRedactedText) {
    const FreeTextCase& c = GetParam();
    EXPECT_EQ(redactFreeText(c.input), c.expected) << c.name;
}

const QChar kIdeographicSpace(0x3000);
const QChar kNoBreakSpace(0x00A0);

INSTANTIATE_TEST_SUITE_P(
    Cases, RedactFreeTextTable,
    ::testing::Values(
        // user info and secret query pairs
        FreeTextCase{"user info goes whole, token pair dropped, bare ? goes",
                     "open http://user:s3cret@media.example/path?token=abc done",
                     "open http://media.example/path done"},
        FreeTextCase{"api key dropped, other pairs stay",
                     "GET https://h.example/a?x=1&api_key=K&y=2",
                     "GET https://h.example/a?x=1&y=2"},
        FreeTextCase{"names containing token", "https://h.example/a?AccessToken=1&b=2",
                     "https://h.example/a?b=2"},
        FreeTextCase{"secret endings on the compact name",
                     "https://h.example/a?client-secret=1&Private_Key=2&x_api.key=3&c=4",
                     "https://h.example/a?c=4"},
        FreeTextCase{"form-encoded names are decoded", "https://h.example/a?api%5Fkey=1&c=2",
                     "https://h.example/a?c=2"},
        FreeTextCase{"user travels with its password",
                     "http://p.example/get.php?username=u&password=p&type=m3u",
                     "http://p.example/get.php?type=m3u"},
        FreeTextCase{"all user names go with a password-like pair",
                     "http://p.example/a?user=a&usr=b&uname=c&login=d&pwd=e&keep=f",
                     "http://p.example/a?keep=f"},
        FreeTextCase{"user names stay without a password",
                     "http://p.example/a?user=a&usr=b&uname=c&login=d&keep=f",
                     "http://p.example/a?user=a&usr=b&uname=c&login=d&keep=f"},
        // named values
        FreeTextCase{"password value runs to the end of its line only",
                     "password: hunter2 and more words\nnext line stays",
                     "password: <redacted>\nnext line stays"},
        FreeTextCase{"double-quoted value keeps its quotes", "config token=\"abc def\" tail stays",
                     "config token=\"<redacted>\" tail stays"},
        FreeTextCase{"single-quoted value keeps its quotes", "api_key='xyz' rest",
                     "api_key='<redacted>' rest"},
        FreeTextCase{"JSON key with quotes", "{\"token\":\"abc\",\"x\":1}",
                     "{\"token\":\"<redacted>\",\"x\":1}"},
        FreeTextCase{"quoted value with escapes", "secret = \"a\\\"b\" ok",
                     "secret = \"<redacted>\" ok"},
        FreeTextCase{"text without any URL still loses named values",
                     "login failed for api-key=XYZ123", "login failed for api-key=<redacted>"},
        FreeTextCase{"credential headers", "Authorization: Bearer abc.def",
                     "Authorization: <redacted>"},
        FreeTextCase{"emby token header", "X-Emby-Token=abc123 trailing",
                     "X-Emby-Token=<redacted>"},
        FreeTextCase{"cookie header", "Set-Cookie: sid=1; Path=/", "Set-Cookie: <redacted>"},
        FreeTextCase{"http-header-fields option", "http-header-fields: Referer: x",
                     "http-header-fields=<redacted>"},
        FreeTextCase{"signature needs = or a quote", "signature: abc and signature=def",
                     "signature: abc and signature=<redacted>"},
        FreeTextCase{"pw after a dot is not a key", "host.pw=1 and pw=2",
                     "host.pw=1 and pw=<redacted>"},
        FreeTextCase{"rest-of-line value swallows a URL", "password=http://h.example/a?x=1 more",
                     "password=<redacted>"},
        FreeTextCase{"a redacted URL is never rewritten by the named-value rule",
                     "see http://h.example/token=abc/x now",
                     "see http://h.example/token=abc/x now"},
        // panel paths
        FreeTextCase{"panel credentials in a web URL path",
                     "play http://panel.example:8080/live/john/s3cret/12345.ts",
                     "play http://panel.example:8080/live/<redacted>/<redacted>/12345.ts"},
        FreeTextCase{
            "timeshift panel path", "http://p.example/timeshift/u/p/120/2024-01-01:10-00/555.ts",
            "http://p.example/timeshift/<redacted>/<redacted>/120/2024-01-01:10-00/555.ts"},
        FreeTextCase{"playlist panel path", "http://p.example/playlist/u/p/m3u_plus",
                     "http://p.example/playlist/<redacted>/<redacted>/m3u_plus"},
        FreeTextCase{"short panel path without a query is masked", "http://p.example/u/p/123.ts",
                     "http://p.example/<redacted>/<redacted>/123.ts"},
        FreeTextCase{"short panel path with a remaining query is not",
                     "http://p.example/u/p/123.ts?x=1", "http://p.example/u/p/123.ts?x=1"},
        FreeTextCase{"panel path before an encoded pipe", "http://p.example/live/u/p/7.ts|foo",
                     "http://p.example/live/<redacted>/<redacted>/7.ts%7Cfoo"},
        FreeTextCase{"HLS relay path", "http://p.example/hlsr/abc/def/1.m3u8",
                     "http://p.example/hlsr/<redacted>"},
        FreeTextCase{"bare panel path keeps the stream id",
                     "open /live/john/s3cret/12345.ts failed",
                     "open /live/<redacted>/<redacted>/12345.ts failed"},
        FreeTextCase{"bare relay path", "GET /hlsr/abc/def done", "GET /hlsr/<redacted> done"},
        FreeTextCase{"bare stream-proxy path keeps its extension",
                     "/stream/abcdefghijklmnop1234.mp4 end", "/stream/<redacted>.mp4 end"},
        FreeTextCase{"loopback stream-proxy URL", "http://127.0.0.1:34567/stream/abcdefghijklmnopq",
                     "<proxy>"},
        FreeTextCase{"masked loopback stream-proxy URL stays",
                     "http://127.0.0.1:34567/stream/<redacted>.mkv",
                     "http://127.0.0.1:34567/stream/<redacted>.mkv"},
        // header pipes and fragments
        FreeTextCase{"header pipe: URL and headers redacted apart",
                     "http://h.example/v.m3u8?token=a|User-Agent=VLC&Authorization=Bearer x",
                     "http://h.example/v.m3u8|User-Agent=VLC&Authorization=<redacted>"},
        FreeTextCase{"a pipe without a header stays in the URL", "http://h.example/a|b c",
                     "http://h.example/a%7Cb c"},
        FreeTextCase{"fragment holding another URL",
                     "http://proxy.example/play#http://u:pw@origin.example/v.m3u8?token=t",
                     "http://proxy.example/play#http://origin.example/v.m3u8"},
        FreeTextCase{"fragment pairs", "https://h.example/cb#access_token=abc&state=1",
                     "https://h.example/cb#state=1"},
        // quoting, punctuation, lines, spaces, encoding
        FreeTextCase{"URL in quotes", "url=\"http://u:p@h.example/a\" ok",
                     "url=\"http://h.example/a\" ok"},
        FreeTextCase{"trailing full stop stays", "See http://h.example/a?token=x.",
                     "See http://h.example/a."},
        FreeTextCase{"trailing parenthesis stays", "(http://h.example/a?token=x)",
                     "(http://h.example/a)"},
        FreeTextCase{"multi-line text",
                     "line1 password=abc\nline2 http://u:p@h.example/x\r\nline3 ok",
                     "line1 password=<redacted>\nline2 http://h.example/x\r\nline3 ok"},
        FreeTextCase{"ideographic spaces around a separator",
                     QStringLiteral("token") + kIdeographicSpace + u'=' + kIdeographicSpace +
                         QStringLiteral("abc"),
                     QStringLiteral("token") + kIdeographicSpace + u'=' + kIdeographicSpace +
                         QStringLiteral("<redacted>")},
        FreeTextCase{"no-break space after a separator",
                     QStringLiteral("password:") + kNoBreakSpace + QStringLiteral("secret"),
                     QStringLiteral("password:") + kNoBreakSpace + QStringLiteral("<redacted>")},
        FreeTextCase{"a URL ends at an ideographic space",
                     QStringLiteral("http://h.example/a?token=1") + kIdeographicSpace +
                         QStringLiteral("tail"),
                     QStringLiteral("http://h.example/a") + kIdeographicSpace +
                         QStringLiteral("tail")},
        FreeTextCase{"URLs come out fully encoded",
                     QStringLiteral("http://h.example/") + QString::fromUtf8("фильм") +
                         QStringLiteral("?token=1"),
                     "http://h.example/%D1%84%D0%B8%D0%BB%D1%8C%D0%BC"},
        FreeTextCase{"an unparsable URL becomes <url>", "see http://h.example:abc/x now",
                     "see <url> now"},
        FreeTextCase{"plain text is untouched", "Nothing to see here: 42 items.",
                     "Nothing to see here: 42 items."}));

TEST(LogRedaction, RedactingTwiceChangesNothingMore) {
    const QStringList inputs{"play http://panel.example:8080/live/john/s3cret/12345.ts?token=1",
                             "http://p.example/u/p/123.ts and /stream/abcdefghijklmnop1234.mp4",
                             "http://h.example/v.m3u8?token=a|User-Agent=VLC", "password: hunter2"};
    for (const QString& input : inputs) {
        const QString once = redactFreeText(input);
        EXPECT_EQ(redactFreeText(once), once) << once.toStdString();
    }
}

TEST(LogRedaction, UrlForDiagnostics) {
    EXPECT_EQ(redactUrlForDiagnostics("http://u:p@h.example/a?api_key=1#x=2&sig=3"),
              "http://h.example/a#x=2");
    EXPECT_EQ(redactUrlForDiagnostics("http://h.example/v.m3u8|Cookie=a=b"),
              "http://h.example/v.m3u8|Cookie=<redacted>");
    EXPECT_EQ(redactUrlForDiagnostics("http://localhost:9/stream/xyz?x=1"), "<proxy>");
    EXPECT_EQ(redactUrlForDiagnostics("not a url"), "not a url");
    EXPECT_EQ(redactUrlForDiagnostics("http://[::1]:8/stream/%3Credacted%3E"),
              "http://[::1]:8/stream/%3Credacted%3E");
    // The loopback host is not a web host: its path is never treated as a panel path.
    EXPECT_EQ(redactUrlForDiagnostics("http://127.0.0.1:8/live/u/p/1.ts"),
              "http://127.0.0.1:8/live/u/p/1.ts");
}

TEST(LogRedaction, StripCredentialsKeepsThePath) {
    EXPECT_EQ(stripCredentialsFromUrl("no scheme here"), QString("no scheme here"));
    EXPECT_EQ(stripCredentialsFromUrl("http://u:p@h.example/live/u/p/1.ts?token=1&x=2"),
              QString("http://h.example/live/u/p/1.ts?x=2"));
    EXPECT_EQ(stripCredentialsFromUrl("https://h.example/poster.jpg?api_key=k"),
              QString("https://h.example/poster.jpg"));
    EXPECT_EQ(stripCredentialsFromUrl("https://h.example/a b.jpg"),
              QString("https://h.example/a b.jpg"))
        << "nothing to remove: the text comes back as it was";
    EXPECT_EQ(stripCredentialsFromUrl("http://h.example:port/x"), std::nullopt);
    EXPECT_EQ(stripCredentialsFromUrl("1http://h.example/x"), std::nullopt);
}

// Inputs that make a backtracking engine give up: the secret must not come out in clear.
TEST(LogRedaction, WorstCaseInputsAreStillRedacted) {
    const QString longRun(100'000, u'a');

    const QString longUrl = "x http://h.example/?" + longRun + "&token=SECRET y";
    EXPECT_EQ(redactFreeText(longUrl), "x http://h.example/?" + longRun + " y");

    const QString longQuoted = "token=\"" + longRun + "SECRET\" tail";
    EXPECT_EQ(redactFreeText(longQuoted), "token=\"<redacted>\" tail");

    QString escapes;
    for (int i = 0; i < 50'000; ++i)
        escapes += "\\\"";
    EXPECT_EQ(redactFreeText("password=\"" + escapes + "SECRET\" tail"),
              "password=\"<redacted>\" tail");

    QString pipes = "http://h.example/?token=SECRET";
    for (int i = 0; i < 50'000; ++i)
        pipes += "|x";
    EXPECT_FALSE(redactFreeText(pipes).contains("SECRET"));

    QString tokens = "http://u:SECRET@h.example/";
    for (int i = 0; i < 20'000; ++i)
        tokens += "<redacted>/";
    EXPECT_FALSE(redactFreeText(tokens).contains("SECRET"));

    const QString blanks = "token" + QString(100'000, u' ') + "= SECRET";
    EXPECT_EQ(redactFreeText(blanks), "token" + QString(100'000, u' ') + "= <redacted>");

    const QString longPanel = "http://p.example/live/" + longRun + "/SECRET/1.ts";
    EXPECT_FALSE(redactFreeText(longPanel).contains("SECRET"));
}

// A URL long and odd enough that the engine gives up on it: its line is masked, the rest stays.
TEST(LogRedaction, AMatchTheEngineCannotRunMasksItsLine) {
    QString url = "http://u:SECRET@h.example/?token=SECRET";
    url += QStringLiteral("|a").repeated(6'000'000);
    const QString redacted = redactFreeText("before password=1\n" + url + "\nafter");
    EXPECT_EQ(redacted, "before password=<redacted>\n<redacted>\nafter");
}

} // namespace
} // namespace kestro
