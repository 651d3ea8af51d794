/*
 * Checks the comment client over HTTP against a scripted server, then the cache text and the
 * comment parser on their own. A wire test sets a reply for a path, runs the client's task to its
 * end and, where the request matters, reads the server's journal to see what was sent. Setting a
 * reply again for the same path replaces the earlier one, which the tests use to walk through
 * several answers. Failures come back as an exception pointer that is null on success, and are
 * compared by their text.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "core/network/http_client.h"
#include "domain/danmaku/danmaku_api_client.h"
#include "support/fake_comment_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using WireJson = nlohmann::ordered_json;

// Null gets a text of its own, so a call that unexpectedly succeeds shows up as a readable
// mismatch against the expected message.
std::string danmakuFailureText(std::exception_ptr failure) {
    return failure ? describeException(failure).toStdString() : std::string("no failure");
}

// The server is declared first because the client's initializer asks it for its base URL.
class DanmakuWireTest : public ::testing::Test {
protected:
    FakeCommentServer server;
    DanmakuApiClient client{server.baseUrl(), std::nullopt, std::nullopt};
};

TEST_F(DanmakuWireTest, ReadsCommentsKeepingTheServersOrderAndDroppingEmptyTexts) {
    DanmakuApiClient over(server.baseUrl(), std::nullopt, std::nullopt);
    server.serveFixture("/comment/177130012", "comments_177130012.json");
    const std::vector<DanmakuComment> comments =
        runTask(over.getComments(177130012, QStringLiteral("s1")));
    ASSERT_EQ(comments.size(), 5u);
    // The fields are time, mode, colour, text and the source id handed to getComments; 16777215 is
    // 0xFFFFFF, white.
    EXPECT_EQ(comments[0], (DanmakuComment{30.5, 1, 16777215, QStringLiteral("来了来了"),
                                           QStringLiteral("s1")}));
    EXPECT_EQ(comments[1].displayMode(), DanmakuMode::top);
    // 16711680 is 0xFF0000, pure red.
    EXPECT_EQ(comments[1].color, 16711680);
    // "nan" has no order and no JSON form: it reads as 0.
    EXPECT_EQ(comments[2].time, 0.0);
    // Without "p": time 0, mode 1, white.
    EXPECT_EQ(comments[3], (DanmakuComment{0, 1, 16777215, QStringLiteral("没有属性"),
                                           QStringLiteral("s1")}));
    const auto sent = server.journalOf("/comment/177130012");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].queryValue("withRelated"), "true");
    EXPECT_EQ(sent[0].header("Accept"), "application/json");

    // An answer without a "comments" member is an empty list, not a failure.
    server.serve("/comment/5", HttpReply::json({{"count", 0}}));
    EXPECT_TRUE(runTask(over.getComments(5, QStringLiteral("s1"))).empty());
}

TEST_F(DanmakuWireTest, SearchAndMatchFailUnlessTheServerSaysSuccess) {
    DanmakuApiClient over(server.baseUrl(), std::nullopt, std::nullopt);
    // Success without an "animes" member likewise means that nothing was found.
    server.serve("/search/episodes", HttpReply::json({{"success", true}}));
    EXPECT_TRUE(runTask(over.searchAnime(QStringLiteral("x"))).empty());

    struct Case {
        WireJson answer;
        std::string message;
    };
    // The server's own errorMessage replaces the general text when there is one. A missing
    // "success" counts as false, even next to a valid list of animes.
    const Case cases[] = {
        {{{"success", false}}, "Search failed"},
        {{{"success", false}, {"errorMessage", "rate limited"}}, "rate limited"},
        {{{"animes", WireJson::array()}}, "Search failed"},
    };
    for (const Case& c : cases) {
        server.serve("/search/episodes", HttpReply::json(c.answer));
        EXPECT_EQ(danmakuFailureText(runTaskFailure(over.searchAnime(QStringLiteral("x")))), c.message);
    }
    server.serve("/match", HttpReply::json({{"success", false}}));
    EXPECT_EQ(danmakuFailureText(runTaskFailure(over.matchFile(QStringLiteral("a.mkv"), std::nullopt))),
              "Match failed");
    // An anime without an integer id fails the whole answer.
    server.serve("/search/episodes",
                 HttpReply::json({{"success", true},
                                  {"animes", {{{"animeId", 1}}, {{"animeId", "2"}}}}}));
    EXPECT_NE(runTaskFailure(over.searchAnime(QStringLiteral("x"))), nullptr);
}

TEST_F(DanmakuWireTest, MatchSendsTheDurationOnlyWhenKnownBelowTheBasePath) {
    // A base URL ending in a slash: the paths meet with one slash.
    DanmakuApiClient over(server.baseUrl() + QStringLiteral("/"), std::nullopt, std::nullopt);
    server.serveFixture("/match", "match_movie.json");
    const auto matches = runTask(over.matchFile(QStringLiteral("铃芽之旅 (2022).mkv"), std::nullopt));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], (DanmakuMatchResult{160010001, QStringLiteral("铃芽之旅"),
                                              QStringLiteral("剧场版")}));
    runTask(over.matchFile(QStringLiteral("b.mkv"), 7260));
    const auto sent = server.journalOf("/match");
    ASSERT_EQ(sent.size(), 2u);
    // Plain joining of the slash-ended base and the path would have sent "/api/v2//match".
    EXPECT_EQ(sent[0].rawTarget, "/api/v2/match");
    EXPECT_EQ(sent[0].method, "POST");
    // An unknown duration leaves the key out altogether; it is not sent as null.
    EXPECT_EQ(sent[0].json, (WireJson{{"fileName", "铃芽之旅 (2022).mkv"}}));
    EXPECT_EQ(sent[1].json, (WireJson{{"fileName", "b.mkv"}, {"videoDuration", 7260}}));
    EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
}

TEST_F(DanmakuWireTest, KeywordsArriveAsTyped) {
    server.serve("/search/episodes", HttpReply::json({{"success", true}}));
    // Each keyword holds something a query string treats specially unless it is escaped: a bare
    // "+" may be read as a space, "&" ends the value, "#" starts the fragment, "%" opens an escape
    // and "=" parts name from value.
    for (const char* keyword : {"Love+", "A&B #1", "第二季", "50% off=yes"})
        runTask(client.searchAnime(QString::fromUtf8(keyword)));
    const auto sent = server.journalOf("/search/episodes");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].queryValue("anime"), "Love+");
    EXPECT_EQ(sent[1].queryValue("anime"), "A&B #1");
    EXPECT_EQ(sent[2].queryValue("anime"), "第二季");
    EXPECT_EQ(sent[3].queryValue("anime"), "50% off=yes");
}

TEST_F(DanmakuWireTest, TheTokenGoesOnlyWithANameAndOnlyToItsOrigin) {
    server.serve("/comment/1", HttpReply::json({{"comments", WireJson::array()}}));
    {
        // A header name without a token value must send no header at all, not an empty one.
        DanmakuApiClient nameOnly(server.baseUrl(), QStringLiteral("X-Danmu-Token"), std::nullopt);
        runTask(nameOnly.getComments(1, QStringLiteral("s")));
        DanmakuApiClient both(server.baseUrl(), QStringLiteral("X-Danmu-Token"),
                              QStringLiteral("tok-123"));
        runTask(both.getComments(1, QStringLiteral("s")));
    }
    // The journal keeps the order of arrival: entry 0 is from the client with just a name, entry 1
    // from the one with both.
    auto sent = server.journalOf("/comment/1");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].hasHeader("X-Danmu-Token"));
    EXPECT_EQ(sent[1].header("X-Danmu-Token"), "tok-123");

    // A redirect to another port is another origin: the token stays behind.
    FakeCommentServer elsewhere;
    elsewhere.serve("/comment/2", HttpReply::json({{"comments", WireJson::array()}}));
    server.serve("/comment/2", HttpReply::empty(302).withHeader(
                                   "Location", elsewhere.baseUrl().toStdString() + "/comment/2"));
    DanmakuApiClient both(server.baseUrl(), QStringLiteral("X-Danmu-Token"),
                          QStringLiteral("tok-123"));
    // A null failure shows that the redirect was followed and its answer read, so the missing
    // token below is not due to a request that was never made.
    const std::exception_ptr failure = runTaskFailure(both.getComments(2, QStringLiteral("s")));
    EXPECT_EQ(failure, nullptr) << danmakuFailureText(failure);
    ASSERT_EQ(elsewhere.journalOf("/comment/2").size(), 1u);
    EXPECT_FALSE(elsewhere.journalOf("/comment/2")[0].hasHeader("X-Danmu-Token"));
    // The first hop did carry the token, so it was dropped at the redirect and not left out from
    // the start.
    EXPECT_EQ(server.journalOf("/comment/2").at(0).header("X-Danmu-Token"), "tok-123");
}

TEST_F(DanmakuWireTest, AnAnswerOver32MiBFailsWithoutTheTokenInTheError) {
    DanmakuApiClient both(server.baseUrl(), QStringLiteral("X-Danmu-Token"),
                          QStringLiteral("tok-secret-77"));
    // 33 × 1024 × 1024 is 34603008 bytes, one MiB past the limit.
    server.serve("/comment/3", HttpReply::text(std::string(33 * 1024 * 1024, ' ')));
    const std::exception_ptr failure = runTaskFailure(both.getComments(3, QStringLiteral("s")));
    // Must be asserted first: the text for a null failure holds no token either, so the search
    // below would pass without any error having occurred.
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(danmakuFailureText(failure).find("tok-secret-77"), std::string::npos);
    // A status failure takes its message from another cause than an oversized body, so the token
    // is looked for there as well.
    server.serve("/comment/4", HttpReply::empty(500));
    const std::exception_ptr status = runTaskFailure(both.getComments(4, QStringLiteral("s")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(danmakuFailureText(status).find("tok-secret-77"), std::string::npos);
}

TEST(DanmakuCacheFormTest, WritesFourKeysAndReadsMissingOnesAsDefaults) {
    const std::vector<DanmakuComment> comments{
        {2.5, 5, 255, QStringLiteral("顶"), QStringLiteral("s1")},
        {3, 1, 16777215, QStringLiteral("a\"b"), QStringLiteral("s1")}};
    const QString text = danmakuCacheText(comments);
    // The source id is not written, which is why reading takes one as an argument. The whole time
    // 3 is written as 3.0, and the keys keep a fixed order.
    EXPECT_EQ(text.toStdString(),
              R"([{"time":2.5,"mode":5,"color":255,"content":"顶"},)"
              R"({"time":3.0,"mode":1,"color":16777215,"content":"a\"b"}])");
    std::vector<DanmakuComment> back = readDanmakuCache(text, QStringLiteral("s2"));
    ASSERT_EQ(back.size(), 2u);
    // The comment comes back under the id passed for reading, s2, not the s1 it was written with.
    EXPECT_EQ(back[0], (DanmakuComment{2.5, 5, 255, QStringLiteral("顶"), QStringLiteral("s2")}));

    // A missing mode and a null one both read as 1, and a missing colour as white. The entry
    // without content is kept with an empty text, whereas the server's answer drops such comments.
    back = readDanmakuCache(QStringLiteral(R"([{"time":3,"content":"x"},{"time":1.5,"mode":null}])"),
                            QStringLiteral("s3"));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (DanmakuComment{3.0, 1, 16777215, QStringLiteral("x"), QStringLiteral("s3")}));
    EXPECT_EQ(back[1], (DanmakuComment{1.5, 1, 16777215, QString(), QStringLiteral("s3")}));

    // The time is the one member that has to be there, and as a number: the first two texts fail
    // on it. The others fail because the root is not an array, an element is not an object, or the
    // text is not JSON.
    for (const char* broken : {R"([{"content":"x"}])", R"([{"time":"3"}])", R"({"time":3})", "[1]",
                               "not json"})
        EXPECT_THROW(readDanmakuCache(QString::fromUtf8(broken), QStringLiteral("s")), DanmakuApiError)
            << broken;
}

// The answer is read as it streams: it must take what reading it whole takes, duplicates and
// nesting included, and fail the same way.
TEST(DanmakuCommentAnswerTest, ReadsTheLastMembersAndFailsOnTheFirstFaultOnlyForValidJson) {
    // Of repeated members the last one counts, so a faulty "comments" is forgiven when a good
    // array follows it, and members nested inside others are ignored. Among several faults the
    // first is reported, as with the object under "m" before the array under "p". Invalid JSON
    // outranks them all: the broken "tail" wins over the earlier bad "p".
    const struct {
        const char* body;
        const char* texts; // The texts read, joined by "|"; empty when it fails.
        // Part of the expected failure text; empty when the body is to be read.
        const char* failure;
    } cases[] = {
        {R"({"comments":[{"m":"a","p":"1,5,255"},{"m":"","p":7},{"p":"2"},{"m":null},{"m":"b"}]})",
         "a|b", ""},
        {R"({"comments":[{"m":"x"}],"comments":[{"m":"y","m":"z","x":{"m":"no","comments":[]}}]})",
         "z", ""},
        {R"({"other":{"comments":5,"m":"q"},"comments":null})", "", ""},
        {R"({"comments":{"m":"x"}})", "", "\"comments\" is not an array"},
        {R"({"comments":5,"comments":[{"m":"k"}]})", "k", ""},
        {R"({"comments":[{"m":"a"},[{"m":"b"}],{"m":5}]})", "", "An element is not a JSON object"},
        {R"({"comments":[{"m":{"t":1}},{"m":"a","p":[1]}]})", "", "\"m\" is not a string"},
        {R"({"comments":[{"m":"a","p":[1]}]})", "", "\"p\" is not a string"},
        {R"({"comments":[{"m":"a","p":{}}],"tail":})", "", "The comment server's answer is not JSON"},
        {R"([{"m":"a"}])", "", "The comment server's answer is not a JSON object"},
        {"", "", "The comment server's answer is not JSON"},
    };
    for (const auto& c : cases) {
        try {
            const std::vector<DanmakuComment> read =
                parseDanmakuComments(QByteArray(c.body), QStringLiteral("s"));
            QStringList texts;
            for (const DanmakuComment& comment : read)
                texts << comment.content;
            EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.texts)) << c.body;
            // Reached when parsing did not throw, so a body that was meant to fail is caught here.
            EXPECT_STREQ(c.failure, "") << c.body;
        } catch (const DanmakuApiError& error) {
            EXPECT_EQ(describeException(std::current_exception()).contains(QString::fromUtf8(c.failure)),
                      true)
                << c.body << " -> " << describeException(std::current_exception()).toStdString();
            // Needed beside the check above, because any text contains the empty string: a body
            // that was meant to be read but threw would otherwise pass.
            EXPECT_STRNE(c.failure, "") << c.body;
        }
    }
    // "p" lists time, mode and colour in that order, so "1.5,5,255" is 1.5 s, mode 5 and blue.
    const std::vector<DanmakuComment> first =
        parseDanmakuComments(QByteArray(R"({"comments":[{"m":"a","p":"1.5,5,255"},{"m":"é","p":"2,5,é"}]})"),
                             QStringLiteral("s"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (DanmakuComment{1.5, 5, 255, QStringLiteral("a"), QStringLiteral("s")}));
    // An attribute text that is not ASCII is read all the same; a colour of letters is none.
    EXPECT_EQ(first[1], (DanmakuComment{2, 5, 16777215, QStringLiteral("é"), QStringLiteral("s")}));
}

} // namespace
} // namespace kestro::test
