/*
 * Checks the programme guide from its parts up to the whole lookup: choosing the current and next
 * programme, parsing DIYP answers, building endpoint URLs, and finally ProgrammeGuide against two
 * loopback servers. In the fixture one server plays the XMLTV host and the other both DIYP
 * endpoints, so request counts show which source was asked and what was answered from memory. DIYP
 * times are in UTC+8 while the expected timestamps are in UTC, so most expected values lie eight
 * hours earlier. The guide tests depend on the scripted clock, which decides both the day asked
 * for and the age of remembered answers.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "support/app_log_tail.h"
#include "core/preferences/preferences_store.h"
#include "domain/epg/diyp.h"
#include "domain/epg/programme_guide.h"
#include "support/loopback_http_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"
#include "xmltv_documents.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

Timestamp utcAt(int year, int month, int day, int hour, int minute) {
    const QDateTime time(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    // QDateTime counts in milliseconds, so the factor of 1000 gives the microseconds that
    // Timestamp takes.
    return Timestamp::fromMicros(time.toMSecsSinceEpoch() * 1000, true);
}

EpgProgramme show(const QString& title, Timestamp start, Timestamp end) {
    return {title, start, end};
}

TEST(EpgNowNextTest, ResolvesNowAndTheEarliestNext) {
    const Timestamp t = utcAt(2024, 5, 1, 12, 0);
    // Ends exactly at the moment asked about and must not count as current, so a programme's end
    // is exclusive. Its start is inclusive, as startsNow shows.
    const EpgProgramme ended = show(u"Ended"_s, utcAt(2024, 5, 1, 11, 0), t);
    const EpgProgramme covering = show(u"Covering"_s, utcAt(2024, 5, 1, 11, 30), utcAt(2024, 5, 1, 12, 30));
    const EpgProgramme alsoCovering = show(u"Also"_s, utcAt(2024, 5, 1, 11, 45), utcAt(2024, 5, 1, 13, 0));
    const EpgProgramme startsNow = show(u"Starts now"_s, t, utcAt(2024, 5, 1, 12, 5));
    const EpgProgramme late = show(u"Late"_s, utcAt(2024, 5, 1, 14, 0), utcAt(2024, 5, 1, 15, 0));
    const EpgProgramme soon = show(u"Soon"_s, utcAt(2024, 5, 1, 13, 0), utcAt(2024, 5, 1, 14, 0));
    struct Case {
        const char* what;
        std::vector<EpgProgramme> list;
        std::optional<EpgProgramme> now;
        std::optional<EpgProgramme> next;
    };
    // At 12:00 both Covering (11:30 to 12:30) and Also (11:45 to 13:00) are running, and the later
    // list entry wins. Late stands before Soon in the list, yet Soon is next because 13:00 comes
    // before 14:00, so next goes by start time and not by position.
    const Case cases[] = {
        {"an empty list", {}, {}, {}},
        {"all ended", {ended}, {}, {}},
        {"two covering: the later in the list", {covering, alsoCovering, late, soon}, alsoCovering, soon},
        {"starting exactly now is now", {covering, startsNow}, startsNow, {}},
    };
    for (const Case& c : cases) {
        const EpgNowNext answer = EpgNowNext::resolve(c.list, t);
        EXPECT_EQ(answer.now, c.now) << c.what;
        EXPECT_EQ(answer.next, c.next) << c.what;
        EXPECT_EQ(answer.isNotEmpty(), c.now || c.next) << c.what;
    }
    // Compares addresses: empty() must hand out one shared object, not a new one for each call.
    EXPECT_EQ(&EpgNowNext::empty(), &EpgNowNext::empty());
    EXPECT_EQ(covering.toString(),
              u"EpgProgramme(Covering, 2024-05-01T11:30:00.000000Z → 2024-05-01T12:30:00.000000Z)"_s);
}

TEST(DiypEpgParserTest, ReadsTimesInUtc8AcrossMidnight) {
    const Timestamp day = utcAt(2024, 5, 1, 0, 0);
    // Each entry tries one rule. An end before its start belongs to the next day, 24:00 is
    // accepted as midnight, and 25:00 drops the entry. Placeholder titles, an empty title and an
    // element that is not an object are dropped too.
    const Json answer = {
        {"channel_name", "CCTV1"},
        {"date", "2024-5-1"},
        {"epg_data",
         Json::array({{{"start", "23:30"}, {"end", "00:30"}, {"title", "晚间新闻"}},
                      {{"start", "00:30"}, {"end", "24:00"}, {"name", " 全天 "}},
                      {{"start", "01:00"}, {"end", "25:00"}, {"title", "Too late"}},
                      {{"start", "02:00"}, {"end", "03:00"}, {"title", "精彩节目——广告"}},
                      {{"start", "03:00"}, {"end", "04:00"}, {"title", "——"}},
                      {{"start", "04:00"}, {"end", "05:00"}, {"title", "暂无节目预告，敬请期待"}},
                      {{"start", "05:00"}, {"end", "06:00"}, {"title", ""}, {"name", "Not used"}},
                      {{"start", "06:00:30"}, {"end", "07:00"}, {"title", nullptr}, {"name", "By name"}},
                      "not an object"})},
    };
    const DiypEpgResult result = DiypEpgParser::parse(QByteArray::fromStdString(answer.dump()), day);
    // Four of the nine entries remain. The size is asserted because the lines below index into the
    // list.
    ASSERT_EQ(result.programmes.size(), 4u);
    // The results come sorted by start, so the entry listed second is first here. Its 00:30 in
    // UTC+8 on 1 May is 16:30 UTC on 30 April, its 24:00 is 16:00 UTC on 1 May, and the spaces
    // around the name are trimmed.
    EXPECT_EQ(result.programmes[0], show(u"全天"_s, utcAt(2024, 4, 30, 16, 30), utcAt(2024, 5, 1, 16, 0)));
    EXPECT_EQ(result.programmes[1], show(u"——"_s, utcAt(2024, 4, 30, 19, 0), utcAt(2024, 4, 30, 20, 0)));
    // A null title falls back to name, whereas the empty title above drops its entry even though
    // it has a name. The seconds of 06:00:30 are cut off, giving 22:00 UTC.
    EXPECT_EQ(result.programmes[2], show(u"By name"_s, utcAt(2024, 4, 30, 22, 0), utcAt(2024, 4, 30, 23, 0)));
    // Runs from 23:30 to 00:30 in UTC+8. The end is moved to 2 May, which is 16:30 UTC on 1 May,
    // an hour after the start.
    EXPECT_EQ(result.programmes[3],
              show(u"晚间新闻"_s, utcAt(2024, 5, 1, 15, 30), utcAt(2024, 5, 1, 16, 30)));

    // A channel name that says no guide is provided voids the whole answer, although its one
    // programme is well formed. The padding shows that the name is trimmed before it is compared.
    EXPECT_TRUE(DiypEpgParser::parse(R"({"channel_name":" 未提供 ","epg_data":[{"start":"01:00","end":"02:00","title":"x"}]})", day)
                    .programmes.empty());
    for (const char* broken : {"", "[]", "{\"epg_data\":{}}", "{\"epg_data\":[]}", "nonsense"})
        EXPECT_TRUE(DiypEpgParser::parse(broken, day).programmes.empty()) << broken;
}

TEST(DiypEpgParserTest, TellsPlaceholdersFromTitles) {
    for (const QString& title : {u"精彩节目——广告"_s, u"精彩节目"_s, u"- 无节目信息 -"_s,
                                 u"本频道暂未提供节目预告"_s})
        EXPECT_TRUE(DiypEpgParser::isPlaceholder(title)) << title.toStdString();
    // A title that merely begins with a placeholder is a real title, and so is a bare dash, which
    // the parse test above keeps as a programme.
    for (const QString& title : {u"——"_s, u"新闻联播"_s, u"精彩节目回顾"_s})
        EXPECT_FALSE(DiypEpgParser::isPlaceholder(title)) << title.toStdString();
}

TEST(DiypEpgParserTest, DatesTheQueryInUtc8) {
    // 20:00 UTC is already 04:00 on 2 May in UTC+8, while 15:59 UTC is 23:59 on the same day, the
    // last minute before the date changes.
    EXPECT_EQ(DiypEpgParser::queryDate(utcAt(2024, 5, 1, 20, 0)), u"2024-05-02"_s);
    EXPECT_EQ(DiypEpgParser::queryDate(utcAt(2024, 5, 1, 15, 59)), u"2024-05-01"_s);
    // The day is carried as midnight UTC of the named date, not as the instant at which that day
    // begins in UTC+8. The parser takes its day argument in the same form.
    EXPECT_EQ(DiypEpgParser::dayFromQueryDate(u"2024-05-02"_s), utcAt(2024, 5, 2, 0, 0));
    EXPECT_EQ(DiypEpgParser::dayFromQueryDate(u"2024-02-30"_s), std::nullopt);
}

TEST(DiypEndpointTest, BuildsEndpointsFromValidHostsOnly) {
    EXPECT_EQ(DiypEndpoint::first(u"guide.example"_s)->urlTemplate,
              u"https://guide.example/?ch={ch}&date={date}"_s);
    EXPECT_EQ(DiypEndpoint::second(u"guide.example"_s)->urlTemplate,
              u"http://guide.example:8000/api/diyp/?ch={ch}&date={date}"_s);
    for (const QString& host : {u""_s, u"  "_s, u"bad host/x?y"_s})
        EXPECT_EQ(DiypEndpoint::first(host), std::nullopt) << host.toStdString();
    // The channel placeholder appears twice to show that each occurrence is replaced. Spaces
    // become plus signs, and the ampersand is escaped so that it cannot start a new query
    // parameter.
    const DiypEndpoint endpoint{u"http://h/?ch={ch}&date={date}&again={ch}"_s};
    EXPECT_EQ(endpoint.resolve(u"CCTV 1 综合&"_s, u"2024-05-01"_s),
              u"http://h/?ch=CCTV+1+%E7%BB%BC%E5%90%88%26&date=2024-05-01&again=CCTV+1+%E7%BB%BC%E5%90%88%26"_s);
}

// An answer for the scripted clock's day, 2024-01-15 in UTC+8, covering its 18:00.
HttpReply diypAnswer(const std::string& channel) {
    // At 18:00 the first programme, 17:30 to 18:45, is current and the second is next.
    return HttpReply::json({{"channel_name", channel},
                            {"date", "2024-01-15"},
                            {"epg_data", Json::array({{{"start", "17:30"}, {"end", "18:45"}, {"title", "晚间新闻"}},
                                                      {{"start", "18:45"}, {"end", "19:00"}, {"title", "天气"}}})}});
}

class ProgrammeGuideTest : public ::testing::Test {
protected:
    ProgrammeGuideOptions options() {
        ProgrammeGuideOptions options;
        const QString folder = downloads.path();
        // The lambdas below capture copies of the strings, so the options do not refer back to the
        // fixture.
        options.xmltv.temporaryDirectory = [folder] { return folder; };
        const QString base = diyp.baseUrl();
        options.diypEndpoints = [base] {
            return std::vector<DiypEndpoint>{{base + u"/one?ch={ch}&date={date}"_s},
                                             {base + u"/two?ch={ch}&date={date}"_s}};
        };
        return options;
    }
    EpgNowNext nowNext(ProgrammeGuide& guide, const QString& name,
                       std::optional<QString> tvgId = std::nullopt,
                       std::optional<QString> guideUrl = std::nullopt) {
        return runTask(guide.nowNext(name, std::move(tvgId), std::move(guideUrl)));
    }

    ScriptedClock clock;
    AppLogTail log;
    TempDir downloads;
    // Gives each test its own download state, so nothing recorded by one test reaches the next.
    ScopedInstance<XmltvDownloads> runState{XmltvDownloads{}};
    LoopbackHttpServer xmltv;
    LoopbackHttpServer diyp;
};

TEST_F(ProgrammeGuideTest, AsksNothingForANameWithoutAKey) {
    ProgrammeGuide guide(nullptr, options());
    // A name of spaces leaves nothing to look up, so neither server may be asked, even though a
    // tvg id and a guide URL are given.
    EXPECT_EQ(nowNext(guide, u"  "_s, u"a"_s, xmltv.url(u"/guide.xml"_s).toString()),
              EpgNowNext::empty());
    EXPECT_EQ(xmltv.requestCount() + diyp.requestCount(), 0u);
}

TEST_F(ProgrammeGuideTest, AnswersFromTheXmltvGuideBeforeDiyp) {
    // The programme runs from 09:30 to 10:30 UTC, around the scripted clock's 10:00. The call to
    // the guide() helper has to come before the local variable guide, which hides the function
    // from its declaration on.
    xmltv.route("GET", "/guide.xml",
                HttpReply::bytes(guide(channel("cctv1", {"CCTV-1 综合"}) +
                                       programme("cctv1", "20240115093000 +0000",
                                                 "20240115103000 +0000", "Morning"))
                                     .toStdString()));
    ProgrammeGuide guide(nullptr, options());
    guide.registerChannels(xmltv.url(u"/guide.xml"_s).toString(), {{u"CCTV1"_s, u"cctv1"_s}});
    const EpgNowNext answer = nowNext(guide, u"CCTV1"_s, std::nullopt, xmltv.url(u"/guide.xml"_s).toString());
    ASSERT_TRUE(answer.now);
    EXPECT_EQ(answer.now->title, u"Morning"_s);
    // A hit in the XMLTV guide ends the lookup, so no DIYP endpoint is asked.
    EXPECT_EQ(diyp.requestCount(), 0u);
}

TEST_F(ProgrammeGuideTest, FallsToTheSecondEndpointAndRemembersAnEmptyDay) {
    // The first endpoint answers with programmes but under a placeholder channel name, which
    // counts as no guide and sends the lookup on to the second. That one gives an empty list, so
    // the day is remembered as empty.
    diyp.route("GET", "/one", diypAnswer("未提供"));
    diyp.route("GET", "/two", HttpReply::json(Json{{"epg_data", Json::array()}}));
    ProgrammeGuide guide(nullptr, options());
    EXPECT_EQ(nowNext(guide, u"CCTV 1"_s), EpgNowNext::empty());
    ASSERT_EQ(diyp.requestCount(), 2u);
    EXPECT_EQ(diyp.requests()[0].target, "/one?ch=CCTV+1&date=2024-01-15");
    EXPECT_EQ(diyp.requests()[1].path, "/two");

    // At exactly 30 minutes the empty answer still holds and the count stays at 2. One minute
    // later it has expired and both endpoints are asked again, which makes 4. The clock then reads
    // 18:31, still within the programme that ends at 18:45.
    clock.advance(std::chrono::minutes(30));
    EXPECT_EQ(nowNext(guide, u"CCTV 1"_s), EpgNowNext::empty());
    EXPECT_EQ(diyp.requestCount(), 2u);
    clock.advance(std::chrono::minutes(1));
    diyp.route("GET", "/two", diypAnswer("CCTV1"));
    const EpgNowNext answer = nowNext(guide, u"CCTV 1"_s);
    EXPECT_EQ(diyp.requestCount(), 4u);
    ASSERT_TRUE(answer.now && answer.next);
    EXPECT_EQ(answer.now->title, u"晚间新闻"_s);
    EXPECT_EQ(answer.next->title, u"天气"_s);
    // A day with programmes is kept.
    EXPECT_EQ(nowNext(guide, u"CCTV 1"_s), answer);
    EXPECT_EQ(diyp.requestCount(), 4u);
}

TEST_F(ProgrammeGuideTest, DropsDaysOtherThanTodayAndYesterday) {
    diyp.route("GET", "/one", diypAnswer("CCTV1"));
    ProgrammeGuide guide(nullptr, options());
    EXPECT_TRUE(nowNext(guide, u"CCTV1"_s).now);
    const std::int64_t start = clock.now().microsSinceEpoch;
    // The LL suffix makes the product 64 bits wide: three days are 259,200,000,000 microseconds,
    // far beyond a 32-bit int.
    clock.setWallMicros(start + 3LL * 24 * 3600 * 1'000'000);
    nowNext(guide, u"CCTV2"_s); // its insert drops the three-day-old entry
    // Back on the first day, an entry that had been kept would answer CCTV1 without a request. The
    // one extra request shows that it was dropped.
    clock.setWallMicros(start);
    const std::size_t asked = diyp.requestCount();
    EXPECT_TRUE(nowNext(guide, u"CCTV1"_s).now);
    EXPECT_EQ(diyp.requestCount(), asked + 1);
}

TEST_F(ProgrammeGuideTest, AsksNoDiypHostTheUserDidNotName) {
    const auto store = std::shared_ptr<PreferencesStore>(
        runTask(PreferencesStore::open(downloads.filePath(u"preferences.json"_s))));
    // An untouched store yields no endpoints, so nothing is contacted by default. The missing log
    // line below shows that no endpoint was tried and failed either.
    EXPECT_TRUE(ProgrammeGuide::configuredEndpoints(store.get()).empty());
    ProgrammeGuide guide(store);
    EXPECT_EQ(nowNext(guide, u"CCTV1"_s), EpgNowNext::empty());
    EXPECT_TRUE(log.lines(u"no guide from"_s).isEmpty());

    runTask(store->setString(DiypEndpoint::kHost1Key, u"one.example"_s));
    // An invalid host is left out without affecting the other: one endpoint remains, built from
    // the first key.
    runTask(store->setString(DiypEndpoint::kHost2Key, u"not a host/"_s));
    const std::vector<DiypEndpoint> endpoints = ProgrammeGuide::configuredEndpoints(store.get());
    ASSERT_EQ(endpoints.size(), 1u);
    EXPECT_EQ(endpoints[0].urlTemplate, u"https://one.example/?ch={ch}&date={date}"_s);
    // One endpoint is configured by now, yet a disposed guide still answers with the empty result.
    guide.dispose();
    EXPECT_EQ(nowNext(guide, u"CCTV1"_s), EpgNowNext::empty());
}

TEST_F(ProgrammeGuideTest, TakesAnOversizedDiypAnswerAsThatEndpointsFailure) {
    // 1,048,577 bytes, one more than 1 MiB. The failure is logged once under /one, and the lookup
    // still gets its programme from /two.
    diyp.route("GET", "/one", HttpReply::text(std::string(1024 * 1024 + 1, ' ')));
    diyp.route("GET", "/two", diypAnswer("CCTV1"));
    ProgrammeGuide guide(nullptr, options());
    EXPECT_TRUE(nowNext(guide, u"CCTV1"_s).now);
    EXPECT_EQ(log.lines(u"no guide from "_s + diyp.baseUrl() + u"/one"_s).size(), 1);
}

} // namespace
} // namespace kestro::test
