// The engine property reader: reads and writes on a real core, and over a scripted engine the
// one-request-in-flight rule, time-outs with and without poisoning, stray replies and disposal.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/engine/bare_core.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;
using test::startTask;

// Answers "<name>#<call>"; while closed, every call waits until the test opens the gate.
class GatedEngine final : public MpvPropertyEngine {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        int calls = 0;
        int writes = 0;
        bool closed = false;

        void set(bool isOpen) {
            {
                std::lock_guard lock(mutex);
                open = isOpen;
            }
            changed.notify_all();
        }
        int callCount() {
            std::lock_guard lock(mutex);
            return calls;
        }
    };

    explicit GatedEngine(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

    std::optional<QString> read(const QString& name) override {
        std::unique_lock lock(gate_->mutex);
        const int call = ++gate_->calls;
        gate_->changed.wait(lock, [&] { return gate_->open; });
        if (name == "absent")
            return std::nullopt;
        return name + "#" + QString::number(call);
    }
    void write(const QString&, const QString&) override {
        std::unique_lock lock(gate_->mutex);
        ++gate_->writes;
        gate_->changed.wait(lock, [&] { return gate_->open; });
    }
    void close() override {
        std::lock_guard lock(gate_->mutex);
        gate_->closed = true;
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST(MpvPropertyReaderTest, ReadsAndWritesTheCoresPropertiesAsText) {
    test::BareCore core;
    const auto reader = MpvPropertyReader::start(core.address());
    EXPECT_EQ(
        runTask(reader->read({"volume", "pause", "no-such-property", "volume"}, 1500ms)),
        (MpvPropertyTexts{{"volume", "100.000000"}, {"pause", "no"}, {"no-such-property", ""}}));
    EXPECT_TRUE(
        runTask(reader->writeAll({{"volume", "30"}, {"no-such-property", "1"}, {"pause", "yes"}})));
    EXPECT_EQ(runTask(reader->read({"volume", "pause"}, 1500ms)),
              (MpvPropertyTexts{{"volume", "30.000000"}, {"pause", "yes"}}));
    EXPECT_TRUE(runTask(reader->writeAll({})));

    // The core's shutdown stops the worker and destroys its client; the reader then times out.
    core.shutdown();
    EXPECT_EQ(runTask(reader->read({"volume"}, 200ms)), std::nullopt);
}

TEST(MpvPropertyReaderTest, WithoutAnEngineEveryRequestIsAnsweredEmpty) {
    velune::Velune::ensureInitialized();
    const auto reader = MpvPropertyReader::start(0); // no core at this address
    EXPECT_EQ(runTask(reader->read({"volume"}, 1500ms)), MpvPropertyTexts{});
    EXPECT_TRUE(runTask(reader->writeAll({{"volume", "30"}})));
}

TEST(MpvPropertyReaderTest, OneRequestAtATimeAndUnreadablePropertiesGiveEmptyText) {
    auto gate = std::make_shared<GatedEngine::Gate>();
    const auto reader = MpvPropertyReader::startWith(std::make_unique<GatedEngine>(gate), true);
    gate->set(false);
    const auto first = startTask(reader->read({"a", "absent"}, 10s));
    ASSERT_TRUE(processEventsUntil([&] { return gate->callCount() == 1; }));
    // Refused at once, without a message to the worker.
    EXPECT_EQ(runTask(reader->read({"b"}, 10s)), std::nullopt);
    EXPECT_FALSE(runTask(reader->writeAll({{"b", "1"}})));
    gate->set(true);
    EXPECT_EQ(test::outcomeOf(first), (MpvPropertyTexts{{"a", "a#1"}, {"absent", ""}}));
    EXPECT_EQ(gate->callCount(), 2);
    EXPECT_EQ(runTask(reader->read({"c"}, 10s)), (MpvPropertyTexts{{"c", "c#3"}}));
}

TEST(MpvPropertyReaderTest, TimeOutPoisonsAReaderStartedWithPoisoning) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    auto gate = std::make_shared<GatedEngine::Gate>();
    const auto reader =
        MpvPropertyReader::startWith(std::make_unique<GatedEngine>(gate), true, timers.starter());
    gate->set(false);
    const auto first = startTask(reader->read({"a"}, 50ms));
    ASSERT_TRUE(processEventsUntil([&] { return gate->callCount() == 1; }));
    timers.advance(49ms);
    EXPECT_FALSE(first.isFinished()) << "the read ended before its time-out on the timers";
    timers.advance(1ms);
    EXPECT_EQ(test::outcomeOf(first), std::nullopt);
    EXPECT_TRUE(reader->isPoisoned());
    gate->set(true);
    EXPECT_TRUE(processEventsUntil([&] { return reader->strayReplies() == 1; }))
        << "the late reply was not counted";
    EXPECT_EQ(runTask(reader->read({"a"}, 1500ms)), std::nullopt);
    EXPECT_FALSE(runTask(reader->writeAll({{"a", "1"}})));
    EXPECT_EQ(gate->callCount(), 1) << "a poisoned reader still sent requests";
}

TEST(MpvPropertyReaderTest, TimeOutWithoutPoisoningLeavesTheNextReadItsOwnReply) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    auto gate = std::make_shared<GatedEngine::Gate>();
    const auto reader =
        MpvPropertyReader::startWith(std::make_unique<GatedEngine>(gate), false, timers.starter());
    gate->set(false);
    const auto first = startTask(reader->read({"a"}, 50ms));
    timers.advance(50ms);
    EXPECT_EQ(test::outcomeOf(first), std::nullopt);
    EXPECT_FALSE(reader->isPoisoned());
    // Queued behind the stalled call: the first reply is stray and must not answer this one.
    const auto second = startTask(reader->read({"b"}, 10s));
    gate->set(true);
    EXPECT_EQ(test::outcomeOf(second), (MpvPropertyTexts{{"b", "b#2"}}));
    EXPECT_EQ(reader->strayReplies(), 1);
}

TEST(MpvPropertyReaderTest, DisposeAnswersTheReadInFlightAndStopsTheWorker) {
    auto gate = std::make_shared<GatedEngine::Gate>();
    const auto reader = MpvPropertyReader::startWith(std::make_unique<GatedEngine>(gate), true);
    gate->set(false);
    const auto inFlight = startTask(reader->read({"a"}, 10s));
    ASSERT_TRUE(processEventsUntil([&] { return gate->callCount() == 1; }));
    runTask(reader->dispose());
    EXPECT_EQ(test::outcomeOf(inFlight), std::nullopt);
    runTask(reader->dispose());
    EXPECT_EQ(runTask(reader->read({"a"}, 1500ms)), std::nullopt);
    EXPECT_FALSE(runTask(reader->writeAll({{"a", "1"}})));

    // The stalled call ends on its own; the worker then releases its engine.
    gate->set(true);
    EXPECT_TRUE(processEventsUntil([&] {
        std::lock_guard lock(gate->mutex);
        return gate->closed;
    }));
    EXPECT_EQ(reader->strayReplies(), 0) << "a disposed reader still received replies";
}

} // namespace
} // namespace kestro
