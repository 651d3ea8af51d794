// The engine channel's bookkeeping over a scripted backend and scripted timers: reply codes by
// reply id, batches that stop at a refusal, the reply wait, closing, serial reads, observation
// with its retries, and the reply pump's glyph-report window.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include <QFile>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_channel_weak_client.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;
using test::startTask;

// Records every call; answers the scripted codes in order (0 once they run out).
class ScriptedBackend final : public MpvObservingBackend {
public:
    // Reads leave no Call behind; they show only in the reads counter, so a test that checks that
    // the backend stayed untouched has to compare both.
    struct Call {
        QString kind;
        quint64 id;
        QStringList args;
        bool operator==(const Call&) const = default;
    };
    using Read = std::function<QCoro::Task<std::optional<MpvPropertyTexts>>(QStringList)>;

    std::vector<Call> calls;
    // One queue serves writes, commands and observations alike, so a scripted code goes to
    // whichever of the three is called next. Reads take nothing from it.
    std::deque<int> answers;
    // Must hold a callable before the first read, since calling an empty std::function throws.
    // SetUp installs one that answers nothing.
    Read onRead;
    int reads = 0;

    int setAsync(quint64 replyId, const QString& name, const QString& value) override {
        calls.push_back({QStringLiteral("set"), replyId, {name, value}});
        return next();
    }
    int commandAsync(quint64 replyId, const QStringList& args) override {
        calls.push_back({QStringLiteral("command"), replyId, args});
        return next();
    }
    int observe(quint64 observeId, const QString& name) override {
        calls.push_back({QStringLiteral("observe"), observeId, {name}});
        return next();
    }
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds) override {
        // Counted before the handler runs, so a test can see a read that has started but not yet
        // settled.
        ++reads;
        return onRead(std::move(names));
    }

private:
    int next() {
        // An empty queue means the call is accepted, so a test scripts codes only as far as the
        // refusal it wants.
        if (answers.empty())
            return 0;
        const int code = answers.front();
        answers.pop_front();
        return code;
    }
};

// The values are taken by value so that they live in the coroutine's own frame; a reference to a
// caller's temporary could dangle once the task is awaited later.
QCoro::Task<std::optional<MpvPropertyTexts>> answer(std::optional<MpvPropertyTexts> values) {
    co_return values;
}

class MpvChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ScriptedBackend>();
        // The raw pointer is taken before ownership moves to the channel, and it can be used only
        // as long as the channel keeps that backend.
        backend = owned.get();
        backend->onRead = [](QStringList) { return answer(std::nullopt); };
        channel = std::make_unique<MpvChannel>(timers.starter());
        channel->setBackend(std::move(owned), true);
    }

    // Declaration order matters: the timers are built on the clock, and the channel starts its
    // waits through the timers. Members are destroyed in reverse, so the channel goes first while
    // both still exist.
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<MpvChannel> channel;
};

TEST_F(MpvChannelTest, EachRequestAnswersTheReplyOfItsOwnId) {
    // Ids start at 1 and run through writes and commands together, in the order of the requests.
    // The refused command below uses up an id too, which is 4.
    const auto pause = startTask(channel->set(QStringLiteral("pause"), QStringLiteral("yes")));
    const auto seek =
        startTask(channel->command({QStringLiteral("seek"), QStringLiteral("1.0000")}));
    const auto volume = startTask(channel->set(QStringLiteral("volume"), QStringLiteral("loud")));
    backend->answers = {-4}; // refused at once: libmpv's code, no reply wait
    const auto refused = startTask(channel->command({QStringLiteral("bogus")}));

    EXPECT_EQ(backend->calls, (std::vector<ScriptedBackend::Call>{
                                  {"set", 1, {"pause", "yes"}},
                                  {"command", 2, {"seek", "1.0000"}},
                                  {"set", 3, {"volume", "loud"}},
                                  {"command", 4, {"bogus"}},
                              }));
    // Three waits for four requests: the refused one was settled by the backend's return code and
    // holds none.
    EXPECT_EQ(timers.live().size(), 3u);

    // Replies come in any order; each goes to its own request.
    channel->deliverReply(3, -9);
    channel->deliverReply(1, 0);
    channel->deliverReply(2, -12);
    EXPECT_EQ(test::outcomeOf(pause), 0);
    EXPECT_EQ(test::outcomeOf(seek), -12);
    EXPECT_EQ(test::outcomeOf(volume), -9);
    EXPECT_EQ(test::outcomeOf(refused), -4);
    EXPECT_TRUE(timers.live().empty()) << "an answered request still holds its reply wait";
}

TEST_F(MpvChannelTest, BatchStopsAtTheFirstRefusedWriteAndAnswersTheFirstFailureInWriteOrder) {
    struct Case {
        const char* name;
        int firstReply;
        // The first number is the deciding code, the second how many writes the backend took
        // before the batch stopped. Here a and b were taken, so it is 2; a batch sent to a closed
        // channel reports 0.
        MpvSetAllReport expected;
    };
    for (const Case& c :
         {Case{"refusal decides", 0, {-7, 2}}, Case{"earlier reply decides", -3, {-3, 2}}}) {
        SCOPED_TRACE(c.name);
        // Called again by hand so that each case gets a new channel and backend. Reply ids start
        // at 1 again and no scripted code is left over from the case before.
        SetUp();
        // a and b are accepted, c is refused with -7, and d and e must never reach the backend.
        backend->answers = {0, 0, -7};
        const auto report = startTask(channel->setAllReport({
            {"a", "1"},
            {"b", "2"},
            {"c", "3"},
            {"d", "4"},
            {"e", "5"},
        }));
        ASSERT_EQ(backend->calls.size(), 3u) << "writes after the refused one were queued";
        // With a reply of 0 for a, the first failure in write order is c's -7. With -3, a's
        // failure wins although c's refusal was known earlier, so the report cannot be settled
        // before the replies to the accepted writes are in.
        channel->deliverReply(1, c.firstReply);
        channel->deliverReply(2, 0);
        EXPECT_EQ(test::outcomeOf(report), c.expected);
    }
}

TEST_F(MpvChannelTest, RequestWithoutReplyAnswersNoReplyAfterTheWaitAndIgnoresTheLateReply) {
    const auto command = startTask(channel->command({QStringLiteral("screenshot-raw")}));
    ASSERT_EQ(timers.live().size(), 1u);
    EXPECT_EQ(timers.live()[0]->delay, MpvChannel::kReplyWait);
    timers.advance(MpvChannel::kReplyWait);
    EXPECT_EQ(test::outcomeOf(command), kMpvReplyTimedOut);

    channel->deliverReply(1, 0); // late: dropped
    // This request has id 2, so the late reply to id 1 cannot settle it by mistake.
    const auto next = startTask(channel->set(QStringLiteral("pause"), QStringLiteral("no")));
    channel->deliverReply(2, 0);
    EXPECT_EQ(test::outcomeOf(next), 0);
    EXPECT_EQ(test::outcomeOf(command), kMpvReplyTimedOut);
}

TEST_F(MpvChannelTest, WarningsNameTheRefusedWriteTheBatchItStoppedAndTheMissingReply) {
    // The temporary home, the environment guard and the blank storage resolution have to be in
    // place before the log is initialized, because the log file's location is settled from them.
    test::TempDir home;
    test::XdgEnvGuard xdg(home.path());
    ScopedInstance<AppStorageResolution> freshResolution{AppStorageResolution{}};
    runTask(fileLog().initialize());

    backend->answers = {0, 0, -7};
    const auto batch = startTask(channel->setAllReport({
        {"a", "1"},
        {"b", "2"},
        {"c", "3"},
        {"d", "4"},
        {"e", "5"},
    }));
    // The two accepted writes need their replies, or the batch stays open and its waits would
    // still be among the live timers when the next step takes the first one.
    channel->deliverReply(1, 0);
    channel->deliverReply(2, 0);
    test::outcomeOf(batch);
    const auto slow = startTask(channel->command({"screenshot-raw", "video"}));
    timers.advance(timers.live().at(0)->delay);
    test::outcomeOf(slow);
    channel->deliverClosed();
    runTask(channel->setAllReport({{"x", "1"}, {"y", "2"}, {"z", "3"}}));

    // Flushed before the file is opened, so that the warnings written so far can be read back from
    // it.
    runTask(fileLog().flush());
    QFile file(fileLog().currentFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList warnings;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Other parts may write to the same log. Only lines with the channel's tag count, and the
        // text up to the tag is cut off because it varies between runs.
        if (line.contains("[MpvChannel]"))
            warnings << line.section("[MpvChannel] ", 1);
    }
    // A closed channel logs no refusal, only the batch it did not queue.
    EXPECT_EQ(warnings, (QStringList{
                            "c=3 refused: -7",
                            "c=3 refused: 2 later write(s) of the batch not queued",
                            "screenshot-raw video: no reply in 0:00:03.000000",
                            "x=1 refused: 2 later write(s) of the batch not queued",
                        }));
}

TEST_F(MpvChannelTest, ClosingAnswersPendingRequestsAndEverythingAfterWithoutTheBackend) {
    int changes = 0;
    ASSERT_TRUE(channel->observe(QStringLiteral("pause"), [&] { ++changes; }));
    const auto pending = startTask(channel->set(QStringLiteral("pause"), QStringLiteral("yes")));
    const auto pendingCommand = startTask(channel->command({QStringLiteral("stop")}));
    // Counts the observation and the two pending requests. The same number at the end shows that
    // nothing sent after the close reached the backend.
    const std::size_t callsBefore = backend->calls.size();

    channel->deliverClosed();
    EXPECT_EQ(test::outcomeOf(pending), kMpvReplyClosed);
    EXPECT_EQ(test::outcomeOf(pendingCommand), kMpvReplyClosed);
    EXPECT_TRUE(channel->isClosed());

    // runTask can wait for these to finish although no reply is delivered: a closed channel
    // answers by itself.
    EXPECT_EQ(runTask(channel->set(QStringLiteral("pause"), QStringLiteral("no"))),
              kMpvReplyClosed);
    EXPECT_EQ(runTask(channel->setAllReport({{"a", "1"}, {"b", "2"}, {"c", "3"}})),
              (MpvSetAllReport{kMpvReplyClosed, 0}));
    EXPECT_EQ(runTask(channel->command({QStringLiteral("stop")})), kMpvReplyClosed);
    EXPECT_FALSE(channel->observe(QStringLiteral("volume"), [] {}));
    EXPECT_EQ(runTask(channel->read({QStringLiteral("volume")})), std::nullopt);
    EXPECT_EQ(runTask(channel->readOrEmpty(QStringLiteral("volume"))), QString());

    channel->deliverPropertyChange(1); // the observer went with the close
    channel->deliverReply(1, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(backend->calls.size(), callsBefore);
    // The default read handler answers nothing as well, so the empty results above do not prove
    // that the reads were skipped; this counter does.
    EXPECT_EQ(backend->reads, 0);
}

TEST_F(MpvChannelTest, ReadsRunOneAfterAnotherAndAFailedReadAnswersNothing) {
    // One promise for each started read, so the test decides when and how each one settles.
    std::vector<SharedFuture<std::optional<MpvPropertyTexts>>::Promise> held;
    backend->onRead = [&](QStringList) {
        held.emplace_back();
        const auto future = held.back().future();
        // The future is passed as a parameter, not captured: the lambda object is gone after this
        // statement, while the suspended coroutine keeps its own copy of the parameter.
        return
            [](SharedFuture<std::optional<MpvPropertyTexts>> f)
                -> QCoro::Task<std::optional<MpvPropertyTexts>> { co_return co_await f; }(future);
    };
    const auto first = startTask(channel->read({QStringLiteral("a")}));
    const auto second = startTask(channel->readOne(QStringLiteral("b")));
    processEventsUntil([&] { return backend->reads == 1; });
    // Gives a second read that starts too early the time to show up before the count is checked.
    test::processEventsFor(20ms);
    EXPECT_EQ(backend->reads, 1) << "the second read started before the first settled";

    held[0].complete(MpvPropertyTexts{{QStringLiteral("a"), QStringLiteral("1")}});
    EXPECT_EQ(test::outcomeOf(first),
              (MpvPropertyTexts{{QStringLiteral("a"), QStringLiteral("1")}}));
    // held[1] exists only once the second read has started, so this has to be an assertion that
    // stops the test.
    ASSERT_TRUE(processEventsUntil([&] { return backend->reads == 2; }));
    held[1].fail(std::make_exception_ptr(std::runtime_error("engine gone")));
    EXPECT_EQ(test::outcomeOf(second), std::nullopt);

    // The chain goes on after a failure; a name missing from the answer reads as empty.
    backend->onRead = [](QStringList) {
        return answer(MpvPropertyTexts{{QStringLiteral("x"), QStringLiteral("9")}});
    };
    EXPECT_EQ(runTask(channel->readOne(QStringLiteral("x"))), QStringLiteral("9"));
    EXPECT_EQ(runTask(channel->readOrEmpty(QStringLiteral("y"))), QString());
}

TEST_F(MpvChannelTest, ObserveCallsBackOnChangesAndForgetsARefusedObservation) {
    int pauseChanges = 0;
    int refusedChanges = 0;
    ASSERT_TRUE(channel->observe(QStringLiteral("pause"), [&] { ++pauseChanges; }));
    // The observation of pause found the queue empty and was accepted; this code meets the next
    // one, which would have had id 2.
    backend->answers = {-8};
    EXPECT_FALSE(channel->observe(QStringLiteral("nope"), [&] { ++refusedChanges; }));
    channel->deliverPropertyChange(1);
    channel->deliverPropertyChange(1);
    channel->deliverPropertyChange(2);
    // An id that was never given out must be ignored without touching another observer.
    channel->deliverPropertyChange(77);
    EXPECT_EQ(pauseChanges, 2);
    EXPECT_EQ(refusedChanges, 0);
}

TEST_F(MpvChannelTest, ObserveValueRetriesWithDoublingDelaysAndGivesUpAfterAMinute) {
    int values = 0;
    ASSERT_TRUE(channel->observeValue(QStringLiteral("track-list"), [&](QString) {
        ++values;
        // An answer of false means the value was not taken, which asks for another read just as a
        // failed read does.
        return []() -> QCoro::Task<bool> { co_return false; }();
    }));
    // Reads fail and the value is refused in turn: both ask for another read.
    int read = 0;
    backend->onRead = [&](QStringList) {
        // Odd reads fail and even reads deliver a value, so only half of the reads reach the
        // callback: 20 reads give 10 values.
        return answer(++read % 2 ? std::nullopt
                                 : std::optional(MpvPropertyTexts{{"track-list", "[]"}}));
    };
    channel->deliverPropertyChange(1);

    std::vector<std::chrono::milliseconds> delays;
    // The 500 ms are real time spent waiting for the next retry to be scheduled, while the retry
    // delays pass on the scripted clock. The loop ends when no new timer appears.
    while (processEventsUntil([&] { return !timers.live().empty(); }, 500ms)) {
        const auto timer = timers.live()[0];
        delays.push_back(timer->delay);
        timers.advance(timer->delay);
        ASSERT_LT(delays.size(), 40u) << "the run never gave up";
    }
    std::vector<std::chrono::milliseconds> expected{250ms, 500ms, 1000ms, 2000ms};
    // The first four delays add up to 3.75 s. Fourteen more of 4 s reach 59.75 s, still under the
    // minute, so a fifteenth follows before the run gives up.
    expected.insert(expected.end(), 15, 4000ms); // 63.75 s in all, the first sum past 60 s
    EXPECT_EQ(delays, expected);
    // One read for the change itself and one after each of the 19 delays.
    EXPECT_EQ(read, 20);
    EXPECT_EQ(values, 10);
}

TEST_F(MpvChannelTest, NewChangeEndsAPendingRetryAndTheNewRunReadsAfresh) {
    std::vector<QString> seen;
    ASSERT_TRUE(channel->observeValue(QStringLiteral("sid"), [&](QString value) {
        seen.push_back(value);
        // Only the second value is taken: "1" leaves a retry waiting, and "2" ends the new run
        // without one.
        return [](bool taken) -> QCoro::Task<bool> { co_return taken; }(value == "2");
    }));
    int read = 0;
    backend->onRead = [&](QStringList) {
        return answer(MpvPropertyTexts{{"sid", QString::number(++read)}});
    };
    channel->deliverPropertyChange(1);
    ASSERT_TRUE(processEventsUntil([&] { return timers.live().size() == 1; }));
    // Kept in a variable because a cancelled timer leaves the live list, and the test still has to
    // look at it afterwards.
    const auto retry = timers.live()[0];

    channel->deliverPropertyChange(1);
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
    // Leaves time for a stray third read from the superseded run, which would show in seen and in
    // read.
    test::processEventsFor(20ms);
    EXPECT_EQ(seen, (std::vector<QString>{"1", "2"}));
    EXPECT_TRUE(retry->cancelled) << "the superseded run kept waiting";
    EXPECT_TRUE(timers.live().empty());
    EXPECT_EQ(read, 2);
}

TEST(MpvGlyphReportGateTest, ReportsAtMostOneGlyphPerSecond) {
    const QString glyph = QStringLiteral(
        "fontselect: failed to find any fallback with glyph 0x10FFFD for font: (sans, 400, 0)\n");
    struct Line {
        std::chrono::milliseconds at;
        const char* prefix;
        QString text;
        bool reported;
    };
    // The lines run through one gate in time order, so each result depends on the reports before
    // it. Had the rejected line at 900 ms opened a window, the glyph at 1200 ms would be dropped;
    // 2100 ms is only 900 ms after that report.
    const std::vector<Line> lines = {
        {0ms, "sub/ass", glyph, true},
        {400ms, "sub/ass", glyph, false},            // inside the window
        {900ms, "subtitle", "no glyph here", false}, // rejected: leaves the window alone
        {1200ms, "sub/ass", glyph, true},
        {1300ms, "osd/libass", glyph, false}, // not a subtitle prefix
        {2100ms, "sub/ass", glyph, false},
        {2200ms, "sub/ass", glyph, true}, // exactly one second after the last report
    };
    MpvGlyphReportGate gate;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.at.count());
        const auto failure = gate.admit(QString::fromLatin1(line.prefix), line.text, line.at);
        EXPECT_EQ(failure.has_value(), line.reported);
        if (failure) {
            // The code point is parsed from the hex number in the message, and the stored text has
            // lost its trailing newline.
            EXPECT_EQ(*failure, (LibassGlyphFailure{0x10FFFD, line.text.trimmed()}));
        }
    }
}

} // namespace
} // namespace kestro
