#include <QString>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tamb_status/pii_scrubber.h"

namespace kestro {
namespace {

struct ScrubCase {
    const char* name;
    QString line;
    QString expected;
};

void PrintTo(const ScrubCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kNbsp(QChar(0x00A0));

class PiiScrubberLines : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(PiiScrubberLines, GivesTheScrubbedLine) {
    const ScrubCase& c = GetParam();
    EXPECT_EQ(PiiScrubber::scrub(c.line), c.expected) << c.name;
}

TEST_P(PiiScrubberLines, AScrubbedLineStaysAsItIs) {
    const QString once = PiiScrubber::scrub(GetParam().line);
    EXPECT_EQ(PiiScrubber::scrub(once), once);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PiiScrubberLines,
    ::testing::Values(
        ScrubCase{"extension lower-cased, line number kept",
                  "Failed to open /Users/alice/Movies/Film.MKV:12", "Failed to open <path>.mkv:12"},
        ScrubCase{"a path absorbs the rest of its line",
                  "Failed to open /Users/a/b.mkv because x", "Failed to open <path>"},
        ScrubCase{"a blank and a parenthesis end a path", "see /a/b.mkv (1 of 2)",
                  "see <path>.mkv (1 of 2)"},
        ScrubCase{"file URL with line and column", "#0 main (file:///Users/x/app.js:10:5)",
                  "#0 main (<path>.js:10:5)"},
        ScrubCase{"single-quoted path", "can't open '/tmp/a.srt'", "can't open '<path>.srt'"},
        ScrubCase{"relative path with extension", "Movies\\clip.mp4 missing", "<path>.mp4 missing"},
        ScrubCase{"relative path without extension", "dir Movies\\Series ok",
                  "dir Movies\\Series ok"},
        ScrubCase{"a leading dot is no extension", "/etc/.hidden", "<path>"},
        ScrubCase{"last extension only", "/a/b.tar.gz", "<path>.gz"},
        ScrubCase{"drive path", "open C:\\Users\\bob\\clip.AVI failed", "open <path>"},
        ScrubCase{"network path, double-quoted", "open \"\\\\nas\\share\\x.mkv\" now",
                  "open \"<path>.mkv\" now"},
        ScrubCase{"quotes without a separator stay", "said \"hello\" and 'bye'",
                  "said \"hello\" and 'bye'"},
        // URLs
        ScrubCase{"HTTPS URL unchanged", "GET https://media.example/Items/12?Fields=x failed",
                  "GET https://media.example/Items/12?Fields=x failed"},
        ScrubCase{"double-quoted HTTPS URL unchanged", "url \"https://media.example/a/b.mkv\"",
                  "url \"https://media.example/a/b.mkv\""},
        ScrubCase{"single-quoted HTTPS URL unchanged", "url 'https://media.example/a/b.mkv'",
                  "url 'https://media.example/a/b.mkv'"},
        ScrubCase{"user info goes", "PROPFIND https://alice:s3cret@dav.example/Movies/ failed",
                  "PROPFIND https://dav.example/Movies/ failed"},
        ScrubCase{"user info goes inside quotes", "open 'https://alice:s3cret@dav.example/a.mkv'",
                  "open 'https://dav.example/a.mkv'"},
        ScrubCase{"secret query pair goes, others stay",
                  "stream \"https://emby.example/Videos/1/stream?api_key=K1&Static=true\"",
                  "stream \"https://emby.example/Videos/1/stream?Static=true\""},
        ScrubCase{"token in free text", "token=abc123", "token=<redacted>"},
        ScrubCase{"authorization header", "Authorization: Bearer abc.def.ghi",
                  "Authorization: <redacted>"},
        // e-mail addresses
        ScrubCase{"e-mail inside a line", "sent to alice.b+tv@mail.example.org today",
                  "sent to <email> today"},
        ScrubCase{"no address without a domain ending", "user@localhost and a@b.c",
                  "user@localhost and a@b.c"},
        // ECMAScript blanks: the no-break space ends a URL and a path's first name
        ScrubCase{"no-break space ends a URL", "https://h.example/a" + kNbsp + "/Users/x/f.TXT",
                  "https://h.example/a" + kNbsp + "<path>.txt"},
        ScrubCase{"no-break space is a path's blank", "open /a/b" + kNbsp + "c.mkv",
                  "open <path>.mkv"},
        ScrubCase{"no-break space before a relative path",
                  "dir" + kNbsp + "Movies\\clip.mp4", "dir" + kNbsp + "<path>.mp4"},
        ScrubCase{"no-break space ends an e-mail", "mail" + kNbsp + "bob@x.example" + kNbsp + "ok",
                  "mail" + kNbsp + "<email>" + kNbsp + "ok"}),
    [](const ::testing::TestParamInfo<ScrubCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST(PiiScrubberTexts, ScrubsEachLineOfAText) {
    EXPECT_EQ(PiiScrubber::scrub("a /x/y.png\nb \"C:\\q\\r.ini\"\n\nmail a@b.example"),
              "a <path>.png\nb \"<path>.ini\"\n\nmail <email>");
    EXPECT_EQ(PiiScrubber::scrub(""), "");
}

TEST(PiiScrubberTexts, KeepsNoneAndScrubsAText) {
    EXPECT_EQ(PiiScrubber::scrubNullable(std::nullopt), std::nullopt);
    EXPECT_EQ(PiiScrubber::scrubNullable(QString("at /home/u/a.log")), QString("at <path>.log"));
}

TEST(PiiScrubberTexts, ScrubsTheValuesOfATextMapAndKeepsItsKeys) {
    const QMap<QString, QString> tags{{"/home/u/key", "/home/u/a.mkv"}, {"mail", "a@b.example"}};
    const QMap<QString, QString> expected{{"/home/u/key", "<path>.mkv"}, {"mail", "<email>"}};
    EXPECT_EQ(PiiScrubber::scrubStringMap(tags), expected);
}

// Worst cases for a backtracking engine: each would be tried again from every start of its
// run. The results must be those of the one-pass reading; the lines are too long to print.
TEST(PiiScrubberTexts, GivesTheSameResultsOnLongWorstCaseLines) {
    const auto expectScrubbed = [](const char* name, const QString& line, const QString& expected) {
        const QString scrubbed = PiiScrubber::scrub(line);
        EXPECT_TRUE(scrubbed == expected) << name << ": " << scrubbed.left(80).toStdString();
    };
    const qsizetype pairs = 64 * 1024;
    const QString dashes = QStringLiteral("-a").repeated(pairs);
    expectScrubbed("relative run without a name after it", dashes + u'\\', dashes + u'\\');
    expectScrubbed("relative run with a file after it", dashes + QStringLiteral("\\x.MKV"),
                   "<path>.mkv");
    expectScrubbed("relative run after a word", "see " + dashes + QStringLiteral("\\x.mkv"),
                   "see <path>.mkv");

    const QString scheme = QString(128 * 1024, u'a') + QStringLiteral(":/");
    expectScrubbed("scheme run without its slashes", scheme, scheme);

    const QString ats = QStringLiteral("a.b@").repeated(pairs / 2);
    expectScrubbed("local parts without a domain", ats, ats);
    expectScrubbed("local parts with a domain at the end", ats + QStringLiteral("c.de"),
                   QStringLiteral("a.b@").repeated(pairs / 2 - 1) + QStringLiteral("<email>"));

    // No quote closes before its carriage return, so each "/a" is a path of its own.
    expectScrubbed("unclosed quotes", QStringLiteral("'/a\r").repeated(pairs / 2),
                   QStringLiteral("'<path>\r").repeated(pairs / 2));

    expectScrubbed("paths each ended by a remark", QStringLiteral("/a (").repeated(pairs / 2),
                   QStringLiteral("<path> (").repeated(pairs / 2));
}

using Json = nlohmann::ordered_json;

// Maps nested `levels` deep, the top one counting as the first, each holding a path and the
// next level under "next".
Json nestedMaps(int levels) {
    Json inner = Json::object();
    for (int level = levels; level >= 1; --level) {
        Json map = Json::object();
        map["path"] = "/home/u/" + std::to_string(level) + ".mkv";
        if (level < levels)
            map["next"] = inner;
        inner = map;
    }
    return inner;
}

TEST(PiiScrubberMaps, ScrubsTextsAtEveryLevelAndKeepsTheRest) {
    const Json input = {{"/home/u/key", "/home/u/a.srt"},
                        {"count", 5},
                        {"ratio", 5.0},
                        {"on", true},
                        {"none", nullptr},
                        {"list", {"mail a@b.example", 1, {{"url", "https://u:p@h.example/x"}}}}};
    const Json expected = {{"/home/u/key", "<path>.srt"},
                           {"count", 5},
                           {"ratio", 5.0},
                           {"on", true},
                           {"none", nullptr},
                           {"list", {"mail <email>", 1, {{"url", "https://h.example/x"}}}}};
    const Json scrubbed = PiiScrubber::scrubMap(input);
    EXPECT_EQ(scrubbed.dump(), expected.dump());
    EXPECT_EQ(PiiScrubber::scrubMap(scrubbed).dump(), scrubbed.dump());
}

TEST(PiiScrubberMaps, ReplacesTheThirteenthLevelByTheDepthLimit) {
    Json walked = PiiScrubber::scrubMap(nestedMaps(13));
    for (int level = 1; level <= 12; ++level) {
        ASSERT_TRUE(walked.is_object()) << level;
        EXPECT_EQ(walked["path"], "<path>.mkv") << level;
        walked = walked["next"];
    }
    EXPECT_EQ(walked, "<depth-limit>");

    Json twelve = PiiScrubber::scrubMap(nestedMaps(12));
    for (int level = 1; level < 12; ++level)
        twelve = twelve["next"];
    EXPECT_EQ(twelve.dump(), R"({"path":"<path>.mkv"})");
}

// A JSON value is a tree: a list given itself holds a copy of what it was, never itself, so
// nothing on the walked path is met again. Self-nesting ends at the depth limit like any other.
TEST(PiiScrubberMaps, WalksAListGivenItselfAsACopy) {
    Json list = Json::array({"/home/u/a.mkv"});
    for (int i = 0; i < 14; ++i)
        list.push_back(list);
    const Json walked = PiiScrubber::scrubMap(Json{{"list", list}});
    const std::string text = walked.dump();
    EXPECT_EQ(text.find("<cycle>"), std::string::npos);
    EXPECT_EQ(text.find("/home"), std::string::npos);
    EXPECT_NE(text.find("<depth-limit>"), std::string::npos);
    EXPECT_EQ(walked["list"][0], "<path>.mkv");
    EXPECT_EQ(walked["list"][1], Json::array({"<path>.mkv"}));
}

TEST(PiiScrubberMaps, RefusesAValueThatIsNoObject) {
    EXPECT_THROW(PiiScrubber::scrubMap(Json::array()), std::invalid_argument);
}

} // namespace
} // namespace kestro
