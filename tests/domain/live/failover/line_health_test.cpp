/*
 * Checks the three parts that decide which line of a channel to play: a registry of timed
 * penalties and undecodable marks per URL, a picker that ranks lines by them, and a window that
 * measures stalling. Most tests set time as a plain variable, so expiry can be checked to the
 * second, and one reads the app's own provider on a scripted clock. A penalty or mark counts as
 * gone once the clock reaches its end, with no further call needed.
 */
#include <gtest/gtest.h>

#include "domain/live/failover/failover_providers.h"
#include "domain/live/failover/line_health_registry.h"
#include "domain/live/failover/line_picker.h"
#include "domain/live/failover/live_qoe_window.h"
#include "support/qstring_printing.h"
#include "support/scripted_clock.h"
#include "toolkit/state/provider_container.h"

using namespace kestro;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The registry reads now through a captured this, so assigning now moves its time. For the same
// reason the struct has to stay where it was built: a copy's registry would still read the first
// one's now.
struct ManualTime {
    LiveDuration now{0};
    LineHealthRegistry registry{[this] { return now; }};
};

TEST(LineHealthRegistry, DroppedStrikesLengthenTheCoolingUntilReset) {
    ManualTime time;
    const QString url = QStringLiteral("http://a.example/1");
    // Each strike adds 60 s to a dropped penalty: 60, 120, then 180.
    EXPECT_EQ(time.registry.penalize(url, PenaltyKind::dropped).ttl, seconds(60));
    EXPECT_EQ(time.registry.penalize(url, PenaltyKind::dropped).ttl, seconds(120));
    EXPECT_EQ(time.registry.penalize(url, PenaltyKind::dropped).ttl, seconds(180));
    time.registry.resetStrikes(url);
    EXPECT_TRUE(time.registry.isPenalized(url)) << "the penalty outlives its strikes";
    EXPECT_EQ(time.registry.penalize(url, PenaltyKind::dropped).ttl, seconds(60));

    const QString other = QStringLiteral("http://b.example/2");
    const Penalty poor = time.registry.penalize(other, PenaltyKind::poor, 0.3);
    EXPECT_EQ(poor.ttl, seconds(300));
    // expiresAt is in microseconds: 300 s from time zero is 300,000,000.
    EXPECT_EQ(poor.toString(), "Penalty(poor, expiresAt: 300000000, strikes: 1, ratio: 0.30)");
    // Strikes are counted per URL across kinds. The poor penalty was the first, so this dropped
    // one is the second and gets 120 s.
    EXPECT_EQ(time.registry.penalize(other, PenaltyKind::dropped).ttl, seconds(120));
    // The cooling is capped: nine strikes at 60 s would make 540 s, but 300 s is the limit.
    EXPECT_EQ(time.registry.durationFor(PenaltyKind::dropped, 9), seconds(300));
    EXPECT_EQ(time.registry.durationFor(PenaltyKind::unreachable, 0), seconds(300));
}

TEST(LineHealthRegistry, ExpiryIsLazyAndExactAndClearKeepsMarks) {
    ManualTime time;
    const QString url = QStringLiteral("http://a.example/1");
    time.registry.penalize(url, PenaltyKind::dropped);
    time.now = seconds(59);
    EXPECT_EQ(time.registry.viewOf(url)->toString(), "PenaltyView(dropped, 1s)");
    // The end itself is already outside the penalty: at 59 s one second is left, at 60 s nothing
    // is.
    time.now = seconds(60);
    EXPECT_FALSE(time.registry.penaltyOf(url));

    // A mark lasts 1,800 s. This one, set at 60 s, would end at 1,860 s; the second, at 160 s,
    // moves the end to 1,960 s. So the mark still holds at 1,959 s and is gone one second later.
    // The return value tells whether the URL was unmarked before.
    EXPECT_TRUE(time.registry.markUndecodable(url));
    time.now += seconds(100);
    EXPECT_FALSE(time.registry.markUndecodable(url)) << "already marked";
    time.now += seconds(1'799);
    EXPECT_TRUE(time.registry.isUndecodable(url)) << "the second mark extended it";
    time.registry.penalize(url, PenaltyKind::unreachable);
    time.registry.clear({url});
    EXPECT_FALSE(time.registry.isPenalized(url));
    EXPECT_TRUE(time.registry.isUndecodable(url));
    time.now += seconds(1);
    EXPECT_FALSE(time.registry.clearUndecodable(url)) << "an expired mark was not active";
}

TEST(LineHealthRegistry, AuthorityAndLogFormShowNoCredentialsOrPath) {
    EXPECT_EQ(
        lineAuthority(QStringLiteral("http://user:pw@tv.example.net:8080/live/x.m3u8?token=1#f")),
        QStringLiteral("tv.example.net:8080"));
    // An IPv6 host keeps its brackets, without which the port could not be told from the address.
    EXPECT_EQ(lineAuthority(QStringLiteral("rtmp://[::1]:1935/app")), QStringLiteral("[::1]:1935"));
    EXPECT_EQ(lineAuthority(QStringLiteral("/just/a/path")), std::nullopt);
    EXPECT_EQ(lineHostForLog(QStringLiteral("/just/a/path")), "<url>");
    // Paths differ and hosts don't, so the six characters after the # must come from more than the
    // host. They tell lines apart in a log without showing path or token.
    const QString a = lineHostForLog(QStringLiteral("http://tv.example.net/a?token=1"));
    const QString b = lineHostForLog(QStringLiteral("http://tv.example.net/b?token=1"));
    EXPECT_TRUE(a.startsWith("tv.example.net#"));
    EXPECT_EQ(a.size(), QStringLiteral("tv.example.net#").size() + 6);
    EXPECT_NE(a, b) << "two lines of one host stay apart";
}

// One registry per run, its clock counting from its creation.
TEST(LineHealthRegistry, TheRunsRegistryCountsFromItsCreation) {
    test::ScriptedClock clock;
    // Moved before the first read, so a registry that counted from the clock's own start would
    // show 42 s below instead of zero.
    clock.advance(seconds(42));
    ProviderContainer container;
    LineHealthRegistry& registry = container.read(liveLineHealthProvider);
    EXPECT_EQ(registry.now(), LiveDuration::zero());
    clock.advance(seconds(5));
    EXPECT_EQ(registry.now(), seconds(5));
    EXPECT_EQ(&container.read(liveLineHealthProvider), &registry);
}

TEST(LiveQoeWindow, JudgesPoorOnlyWithEnoughObservation) {
    struct Case {
        const char* name;
        std::vector<std::pair<LiveDuration, LiveDuration>> stalls; // start, length
        LiveDuration observed;
        bool poor;
    };
    // The first case is almost all stall and still not poor, because less than 30 s were observed.
    // Of the others, 2.5 s in 40 s (0.0625) over three events is poor, 1.2 s in 40 s (0.03) is
    // not, and a single stall of 10 s (0.25) is poor on its ratio alone.
    const std::vector<Case> cases = {
        {"29.9 s observed, all stalled",
         {{seconds(1), milliseconds(28'000)}},
         milliseconds(29'900),
         false},
        {"three stalls of 0.8 s and more",
         {{seconds(5), milliseconds(800)},
          {seconds(15), milliseconds(900)},
          {seconds(25), milliseconds(800)}},
         seconds(40),
         true},
        {"three stalls of 0.4 s",
         {{seconds(5), milliseconds(400)},
          {seconds(15), milliseconds(400)},
          {seconds(25), milliseconds(400)}},
         seconds(40),
         false},
        {"one 10 s stall in 40 s", {{seconds(5), seconds(10)}}, seconds(40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveQoeWindow window;
        window.startObserving(LiveDuration::zero());
        for (const auto& [start, length] : c.stalls) {
            window.startStall(start);
            window.endStall(start + length);
        }
        EXPECT_EQ(window.isPoor(c.observed, std::nullopt), c.poor)
            << window.sample(c.observed).toString().toStdString();
    }
    // 40 s with 2.5 s stalled in three events: ratio 0.0625.
    LiveQoeWindow window;
    window.startObserving(LiveDuration::zero());
    for (const auto& [start, length] : {std::pair{seconds(5), milliseconds(800)},
                                        {seconds(15), milliseconds(800)},
                                        {seconds(25), milliseconds(900)}}) {
        window.startStall(start);
        window.endStall(start + length);
    }
    EXPECT_EQ(window.sample(seconds(40)).toString(),
              "QoeSample(observed: 40000ms, stalled: 2500ms, events: 3, ratio: 0.063)");
}

TEST(LiveQoeWindow, OpenStallsExclusionAndDiscard) {
    LiveQoeWindow window;
    window.startStall(LiveDuration::zero());
    const QoeSample open = window.sample(seconds(70));
    EXPECT_EQ(open.stalled, seconds(60)) << "only the last 60 s of an open stall";
    EXPECT_EQ(open.events, 1);
    EXPECT_EQ(window.sample(seconds(70), seconds(80)), open) << "an exclusion after now";
    // Time before the second argument is left out: from 40 s to 70 s the open stall gives 30 s.
    EXPECT_EQ(window.sample(seconds(70), seconds(40)).stalled, seconds(30));

    LiveQoeWindow discarded;
    discarded.startObserving(LiveDuration::zero());
    discarded.startStall(seconds(20));
    discarded.endStall(seconds(22));
    discarded.startStall(seconds(30));
    // This drops the stall begun at 30 s and ends the observed time at 25 s. The sample at 50 s
    // therefore has 25 s observed, with the 2 s of the earlier stall kept.
    discarded.discardSince(seconds(25));
    const QoeSample s = discarded.sample(seconds(50));
    EXPECT_EQ(s.observed, seconds(25));
    EXPECT_EQ(s.stalled, seconds(2));
}

struct PickerLines {
    LiveDuration now{0};
    LineHealthRegistry registry{[this] { return now; }};
    QStringList lines{QStringLiteral("http://a/"), QStringLiteral("http://b/"),
                      QStringLiteral("http://c/"), QStringLiteral("http://d/")};
};

TEST(LinePicker, PrefersCleanThenLeastBad) {
    PickerLines p;
    // A unreachable for 300 s from -100 s (200 s left), B dropped 50 s left, C clean, D failing.
    p.now = seconds(-100);
    p.registry.penalize(p.lines[0], PenaltyKind::unreachable);
    p.now = seconds(-10);
    p.registry.penalize(p.lines[1], PenaltyKind::dropped);
    p.now = LiveDuration::zero();
    const auto next = pickNextLine(true, p.lines[3], p.registry, {}, p.lines, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->toString(), "LinePick(2, order)");
    // With C excluded and D the current line, both remaining lines are penalised. B has 50 s left
    // against 200 s for A.
    const auto degraded = pickNextLine(true, p.lines[3], p.registry, {p.lines[2]}, p.lines, true);
    ASSERT_TRUE(degraded);
    EXPECT_EQ(degraded->toString(), "LinePick(1, degraded)");
    EXPECT_EQ(degraded->penalty->kind, PenaltyKind::dropped);
    // With both flags false a penalised line is not eligible, so A and B drop out too and there is
    // no pick.
    EXPECT_FALSE(pickNextLine(false, p.lines[3], p.registry, {p.lines[2]}, p.lines, false));

    // Two poor penalties: the sooner end wins, then the lower index.
    PickerLines q;
    q.registry.penalize(q.lines[1], PenaltyKind::poor);
    q.registry.penalize(q.lines[2], PenaltyKind::poor);
    // D is penalised one second earlier than B and C, so it ends at 299 s and they end at 300 s.
    // That makes D the start line.
    q.now = seconds(-1);
    q.registry.penalize(q.lines[3], PenaltyKind::poor);
    q.now = LiveDuration::zero();
    q.registry.penalize(q.lines[0], PenaltyKind::unreachable);
    EXPECT_EQ(pickStartLine(q.registry, std::nullopt, q.lines).toString(), "LinePick(3, degraded)");
    q.now = seconds(-1);
    // D is now the current line, and B and C tie at 300 s, so the lower index wins. A ends at 300
    // s too and has the lowest index, but it is unreachable: the kind is weighed before the index.
    EXPECT_EQ(pickNextLine(true, q.lines[3], q.registry, {}, q.lines)->toString(),
              "LinePick(1, degraded)");
}

TEST(LinePicker, StartLineMemoryUndecodableAndExpiry) {
    PickerLines p;
    p.registry.penalize(p.lines[1], PenaltyKind::dropped);
    // A remembered line is taken while it is clean. B is penalised, so the first clean line in
    // order is used instead.
    EXPECT_EQ(pickStartLine(p.registry, p.lines[1], p.lines).toString(), "LinePick(0, order)");
    EXPECT_EQ(pickStartLine(p.registry, p.lines[2], p.lines).toString(), "LinePick(2, memory)");
    // An empty list still gives index 0, so a caller has to check for lines before using the
    // index.
    EXPECT_EQ(pickStartLine(p.registry, std::nullopt, {}).toString(), "LinePick(0, fallback)");

    for (const QString& url : p.lines)
        p.registry.markUndecodable(url);
    // Takes away B's penalty, so that the undecodable marks alone decide the picks below.
    p.registry.clear({p.lines[1]});
    EXPECT_EQ(pickStartLine(p.registry, p.lines[2], p.lines).toString(),
              "LinePick(2, undecodable)");
    // The last flag admits undecodable lines. Without it there is no pick here, although the first
    // flag already admits penalised ones.
    EXPECT_FALSE(pickNextLine(true, p.lines[0], p.registry, {}, p.lines, false));
    EXPECT_EQ(pickNextLine(false, p.lines[0], p.registry, {}, p.lines, true)->toString(),
              "LinePick(1, undecodable)");

    // One second past the 1,800 s that a mark lasts.
    p.now = seconds(1'801);
    EXPECT_EQ(pickStartLine(p.registry, p.lines[3], p.lines).toString(), "LinePick(3, memory)")
        << "expired marks count as clean";
    EXPECT_FALSE(p.registry.isUndecodable(p.lines[0]));
}

} // namespace
