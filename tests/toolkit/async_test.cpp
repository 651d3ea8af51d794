#include <QCoroTimer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/run_task.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/method_channel.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

using Gate = SharedFuture<void>::Promise;

QCoro::Task<> sleepFor(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

template <typename T> QCoro::Task<> collect(SharedFuture<T> future, std::vector<T>& into) {
    into.push_back(co_await future);
}

QCoro::Task<> collectFailure(SharedFuture<int> future, std::vector<QString>& codes) {
    try {
        co_await future;
        codes.push_back(QStringLiteral("no failure"));
    } catch (const PlatformException& e) {
        codes.push_back(e.code);
    }
}

// ---- SharedFuture ----

TEST(SharedFutureTest, EveryAwaiterGetsTheFirstOutcome) {
    SharedFuture<QString>::Promise promise;
    std::vector<QString> results;
    std::vector<QCoro::Task<>> awaiters;
    for (int i = 0; i < 3; ++i)
        awaiters.push_back(collect(promise.future(), results));
    processEventsFor(5ms);
    EXPECT_TRUE(results.empty());

    promise.complete(QStringLiteral("ready"));
    promise.complete(QStringLiteral("again"));
    EXPECT_TRUE(processEventsUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results, std::vector<QString>(3, QStringLiteral("ready")));

    // Awaiters that come after completion get the same outcome, at once.
    EXPECT_EQ(runTask(promise.future().wait()), QStringLiteral("ready"));
    auto awaitDirectly = [](SharedFuture<QString> future) -> QCoro::Task<QString> {
        co_return co_await future;
    };
    EXPECT_EQ(runTask(awaitDirectly(promise.future()), 2s), QStringLiteral("ready"));
    EXPECT_EQ(runTask(SharedFuture<QString>::ready(QStringLiteral("x")).wait()),
              QStringLiteral("x"));
}

TEST(SharedFutureTest, AFailureReachesEveryAwaiterWithItsType) {
    SharedFuture<int>::Promise promise;
    std::vector<QString> codes;
    std::vector<QCoro::Task<>> awaiters;
    for (int i = 0; i < 3; ++i)
        awaiters.push_back(collectFailure(promise.future(), codes));
    promise.fail(std::make_exception_ptr(PlatformException(QStringLiteral("E_AUTH"), {})));
    promise.complete(1);
    EXPECT_TRUE(processEventsUntil([&] { return codes.size() == 3; }));
    EXPECT_EQ(codes, std::vector<QString>(3, QStringLiteral("E_AUTH")));

    SharedFuture<void>::Promise voidPromise;
    voidPromise.fail(std::make_exception_ptr(PlatformException(QStringLiteral("E_VOID"), {})));
    EXPECT_THROW(runTask(voidPromise.future().wait()), PlatformException);
}

TEST(SharedFutureTest, FromTaskRunsOnceWithoutAwaitersAndMemoisesTheOutcome) {
    int runs = 0;
    auto work = [](int& counter) -> QCoro::Task<int> {
        co_await sleepFor(5ms);
        ++counter;
        co_return 7;
    };
    const auto shared = SharedFuture<int>::fromTask(work(runs));
    EXPECT_TRUE(processEventsUntil([&] { return shared.isFinished(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(runTask(shared.wait()), 7);
    EXPECT_EQ(runTask(shared.wait()), 7);
    EXPECT_EQ(runs, 1);

    auto failing = []() -> QCoro::Task<int> {
        co_await sleepFor(1ms);
        throw PlatformException(QStringLiteral("E_ONCE"), {});
    };
    const auto failed = SharedFuture<int>::fromTask(failing());
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(runTask(failed.wait()), PlatformException);
}

TEST(SharedFutureTest, CompletionOnAnotherThreadResumesAwaitersOnTheirOwn) {
    SharedFuture<int>::Promise promise;
    auto awaiter = [](SharedFuture<int> future) -> QCoro::Task<QThread*> {
        EXPECT_EQ(co_await future, 5);
        co_return QThread::currentThread();
    };
    auto pending = awaiter(promise.future());
    std::thread worker([promise]() mutable { promise.complete(5); });
    worker.join();
    EXPECT_EQ(runTask(std::move(pending)), QThread::currentThread());
}

TEST(SharedFutureTest, APromiseAbandonedUnsettledFailsItsAwaiters) {
    auto abandoned = []<typename T>(std::type_identity<T>) {
        std::optional<typename SharedFuture<T>::Promise> promise(std::in_place);
        const SharedFuture<T> future = promise->future();
        auto awaitDirectly = [](SharedFuture<T> f) -> QCoro::Task<T> { co_return co_await f; };
        auto waiting = awaitDirectly(future);
        promise.reset();
        return std::pair(future, std::move(waiting));
    };
    auto [value, valueAwaiter] = abandoned(std::type_identity<QString>());
    try {
        runTask(value.wait());
        FAIL() << "an abandoned value passed as done";
    } catch (const PromiseAbandonedError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("the promise was abandoned before it was settled"));
    }
    EXPECT_THROW(runTask(std::move(valueAwaiter)), PromiseAbandonedError);

    auto [done, doneAwaiter] = abandoned(std::type_identity<void>());
    EXPECT_THROW(runTask(done.wait()), PromiseAbandonedError) << "an abandoned void passed as done";
    EXPECT_THROW(runTask(std::move(doneAwaiter)), PromiseAbandonedError);

    // A promise settled before it went keeps its outcome.
    std::optional<SharedFuture<int>::Promise> settled(std::in_place);
    const SharedFuture<int> kept = settled->future();
    settled->complete(4);
    settled.reset();
    EXPECT_EQ(runTask(kept.wait()), 4);
}

// The awaiters' own copies are the last ones once the promises go: each wait has to keep what
// it reads alive by itself, whether it suspended before the promise went or came after.
TEST(SharedFutureTest, AwaitersInTurnOutliveThePromisesTheyWaitOn) {
    auto awaitInTurn = [](std::vector<SharedFuture<QString>> futures) -> QCoro::Task<QStringList> {
        QStringList seen;
        for (const SharedFuture<QString>& future : futures) {
            try {
                const QString value = co_await future;
                seen << value;
            } catch (const PromiseAbandonedError&) {
                seen << QStringLiteral("abandoned");
            } catch (const PlatformException& e) {
                seen << e.code;
            }
        }
        co_return seen;
    };
    const QStringList expected{QStringLiteral("first value"), QStringLiteral("E_GONE"),
                               QStringLiteral("abandoned"), QStringLiteral("last value")};
    for (const bool promisesGoFirst : {false, true}) {
        SCOPED_TRACE(promisesGoFirst ? "promises gone before the awaiters" : "awaiters waiting");
        std::vector<std::optional<SharedFuture<QString>::Promise>> promises(4);
        std::vector<SharedFuture<QString>> futures;
        for (auto& promise : promises)
            futures.push_back(promise.emplace().future());
        auto end = [&] {
            promises[0]->complete(QStringLiteral("first value"));
            promises[1]->fail(std::make_exception_ptr(PlatformException(QStringLiteral("E_GONE"), {})));
            promises[3]->complete(QStringLiteral("last value"));
            promises.clear();
        };
        if (promisesGoFirst)
            end();
        std::vector<QCoro::Task<QStringList>> awaiters;
        for (int i = 0; i < 3; ++i)
            awaiters.push_back(awaitInTurn(futures));
        futures.clear();
        if (!promisesGoFirst)
            end();
        for (auto& awaiter : awaiters)
            EXPECT_EQ(runTask(std::move(awaiter), 2s), expected);
    }
}

// ---- spawn ----

struct Reported {
    QString tag;
    QString error;
};

// Collects what spawned work lets escape, and puts the default reporter back afterwards.
class SpawnTest : public ::testing::Test {
protected:
    SpawnTest() {
        setFailureReporter([this](FailureLevel, const QString& tag, const QString& error) {
            reports.push_back({tag, error});
        });
    }
    ~SpawnTest() override { setFailureReporter(nullptr); }
    std::vector<Reported> reports;
};

TEST_F(SpawnTest, EscapingFailuresAreReportedUnderTheirTag) {
    // Throws before its first suspension point: the failure sits in the task when spawn gets it.
    auto throwsAtOnce = []() -> QCoro::Task<> {
        throw KestroError(QStringLiteral("at once"));
        co_return;
    };
    auto throwsLater = []() -> QCoro::Task<int> {
        co_await sleepFor(5ms);
        throw PlatformException(QStringLiteral("E_NET"), QStringLiteral("later"));
    };
    auto succeeds = []() -> QCoro::Task<> { co_await sleepFor(1ms); };

    spawn(throwsAtOnce(), QStringLiteral("sync"));
    spawn(throwsLater(), QStringLiteral("async"));
    spawn(succeeds(), QStringLiteral("fine"));
    spawn(
        []() -> QCoro::Task<> {
            co_await sleepFor(2ms);
            throw std::runtime_error("from a callable");
        },
        QStringLiteral("callable"));

    EXPECT_TRUE(processEventsUntil([&] { return reports.size() >= 3; }));
    processEventsFor(20ms); // "fine" must stay silent
    ASSERT_EQ(reports.size(), 3u);
    std::map<QString, QString> byTag;
    for (const auto& r : reports)
        byTag[r.tag] = r.error;
    EXPECT_EQ(byTag[QStringLiteral("sync")], QStringLiteral("at once"));
    EXPECT_NE(byTag[QStringLiteral("async")].indexOf(QStringLiteral("later")), -1);
    EXPECT_EQ(byTag[QStringLiteral("callable")], QStringLiteral("from a callable"));
    EXPECT_EQ(byTag.count(QStringLiteral("fine")), 0u);
}

// Knows which of its instances are alive, so a read through a dangling capture is seen as such
// rather than as whatever the freed memory still holds.
class Tracked {
public:
    explicit Tracked(std::string text) : text_(std::move(text)) { live().insert(this); }
    Tracked(const Tracked& other) : text_(other.text_) { live().insert(this); }
    Tracked(Tracked&& other) noexcept : text_(std::move(other.text_)) { live().insert(this); }
    ~Tracked() { live().erase(this); }
    bool alive() const { return live().count(this) == 1; }
    std::string text() const { return alive() ? text_ : std::string("<dangling>"); }

private:
    static std::set<const Tracked*>& live() {
        static std::set<const Tracked*> instances;
        return instances;
    }
    std::string text_;
};

TEST_F(SpawnTest, ACapturingLambdaLivesUntilItsCoroutineEnds) {
    std::string seen;
    {
        Tracked tracked(std::string(64, 'k')); // longer than any small-string buffer
        spawn(
            [tracked, &seen]() -> QCoro::Task<> {
                co_await sleepFor(5ms);
                seen = tracked.text();
            },
            QStringLiteral("captures"));
    }
    EXPECT_TRUE(seen.empty()) << "the body must not have run to its end inside spawn";
    EXPECT_TRUE(processEventsUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::string(64, 'k'));
    EXPECT_TRUE(reports.empty());
}

// ---- bestEffort ----

struct LeveledReport {
    FailureLevel level;
    QString tag;
    QString message;
    bool operator==(const LeveledReport&) const = default;
};

struct BestEffortCase {
    const char* name;
    std::function<void()> raise;
    FailureLevel level;
    QString message;
};

TEST(BestEffortTest, ReportsTheHandledFailuresTypeAndMessageAtTheCallersLevel) {
    std::vector<LeveledReport> reports;
    setFailureReporter([&](FailureLevel level, const QString& tag, const QString& message) {
        reports.push_back({level, tag, message});
    });
    const std::vector<BestEffortCase> cases = {
        {"our own error", [] { throw KestroError(QStringLiteral("disk full")); },
         FailureLevel::warning, QStringLiteral("saving failed: KestroError: disk full")},
        {"a derived error keeps its own type",
         [] { throw PlatformException(QStringLiteral("E_NET"), QStringLiteral("offline")); },
         FailureLevel::debug, QStringLiteral("saving failed: PlatformException: PlatformException(E_NET, offline)")},
        {"a standard error", [] { throw std::out_of_range("index 3"); }, FailureLevel::debug,
         QStringLiteral("saving failed: std::out_of_range: index 3")},
        {"a throw of no std::exception", [] { throw 42; }, FailureLevel::warning,
         QStringLiteral("saving failed: unknown exception")},
    };
    for (const BestEffortCase& c : cases) {
        reports.clear();
        try {
            c.raise();
        } catch (...) {
            bestEffort(c.level, QStringLiteral("Saver"), QStringLiteral("saving"));
        }
        EXPECT_EQ(reports, (std::vector<LeveledReport>{{c.level, QStringLiteral("Saver"), c.message}}))
            << c.name << ": " << (reports.empty() ? std::string("nothing") : reports[0].message.toStdString());
    }
    setFailureReporter(nullptr);
}

// ---- withTimeout ----

QCoro::Task<int> waitsForGate(SharedFuture<void> gate, bool& finished) {
    co_await gate;
    finished = true;
    co_return 1;
}

TEST(WithTimeoutTest, TimesOutWhileTheAbandonedTaskRunsToItsEnd) {
    Gate gate;
    bool finished = false;
    try {
        runTask(withTimeout(waitsForGate(gate.future(), finished), 30ms));
        FAIL() << "no timeout";
    } catch (const TimeoutError& e) {
        EXPECT_EQ(e.limit, 30ms);
    }
    EXPECT_FALSE(finished);
    gate.complete();
    EXPECT_TRUE(processEventsUntil([&] { return finished; }));
}

TEST(WithTimeoutTest, PassesValuesAndFailuresThrough) {
    auto value = []() -> QCoro::Task<QString> {
        co_await sleepFor(1ms);
        co_return QStringLiteral("in time");
    };
    EXPECT_EQ(runTask(withTimeout(value(), 500ms)), QStringLiteral("in time"));

    auto failure = []() -> QCoro::Task<int> {
        co_await sleepFor(1ms);
        throw PlatformException(QStringLiteral("E_BUSY"), QStringLiteral("busy"), 3);
    };
    try {
        runTask(withTimeout(failure(), 500ms));
        FAIL() << "no failure";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, QStringLiteral("E_BUSY"));
        EXPECT_EQ(e.details, QVariant(3));
    }

    auto quick = []() -> QCoro::Task<> { co_return; };
    runTask(withTimeout(quick(), 20ms));
    auto slow = []() -> QCoro::Task<> { co_await sleepFor(300ms); };
    EXPECT_THROW(runTask(withTimeout(slow(), 20ms)), TimeoutError);

    // The timers of the calls that finished in time fire later and must change nothing.
    processEventsFor(40ms);
}

} // namespace
