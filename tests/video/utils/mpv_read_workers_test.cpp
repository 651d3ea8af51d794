// The off-thread reads against real libmpv cores: answers within deadlines, one worker for reads
// in a row, a worker stuck inside libmpv abandoned and replaced, and a core shutdown that waits
// for an abandoned worker instead of destroying the core under its call.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "mpv/core_clients.h"
#include "player/native/core/initializer.h"
#include "player/velune.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "video/utils/mpv_read_workers.h"
#include "video/utils/query_decoders.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;

// Timers that fire only when the test says so.
class ManualTimers {
public:
    struct Timer {
        std::chrono::milliseconds delay;
        std::function<void()> fire;
        bool live = true;
    };

    CancellableTimerStarter starter() {
        return [this](std::chrono::milliseconds delay,
                      std::function<void()> fire) -> std::shared_ptr<void> {
            auto timer = std::make_shared<Timer>(Timer{delay, std::move(fire)});
            timers_.push_back(timer);
            return std::shared_ptr<void>(timer.get(), [timer](void*) { timer->live = false; });
        };
    }

    // Fires every live timer of this delay once; answers how many fired.
    int fire(std::chrono::milliseconds delay) {
        const std::vector<std::shared_ptr<Timer>> due = timers_;
        int fired = 0;
        for (const auto& timer : due) {
            if (!timer->live || timer->delay != delay)
                continue;
            timer->live = false;
            timer->fire();
            ++fired;
        }
        return fired;
    }

    // Timers of this delay started so far, fired or not.
    int started(std::chrono::milliseconds delay) const {
        return static_cast<int>(std::count_if(timers_.begin(), timers_.end(),
                                              [&](const auto& t) { return t->delay == delay; }));
    }

private:
    std::vector<std::shared_ptr<Timer>> timers_;
};

// A core of the test's own, owned by its CoreClients as a player's is, whose shutdown the test
// can start and finish separately.
class TestCore {
public:
    TestCore() {
        velune::Velune::ensureInitialized();
        velune::Initializer& initializer = velune::Initializer::instance();
        handle_ = initializer.create([](mpv_event*) -> QCoro::Task<> { co_return; },
                                     {{QStringLiteral("vo"), QStringLiteral("null")},
                                      {QStringLiteral("ao"), QStringLiteral("null")}});
        clients_ = velune::CoreClients::adopt(initializer.mpv(), handle_);
    }
    TestCore(const TestCore&) = delete;
    TestCore& operator=(const TestCore&) = delete;
    ~TestCore() { finishShutdown(); }

    qint64 address() const { return static_cast<qint64>(reinterpret_cast<quintptr>(handle_)); }

    // Holds the core's lock until the URL answers: "loadlist" reads its list with the core
    // locked, so every property read of any client waits behind it.
    void blockOn(const QString& url) {
        const QByteArray target = url.toUtf8();
        const char* args[] = {"loadlist", target.constData(), nullptr};
        ASSERT_GE(velune::Initializer::instance().mpv().mpv_command_async(handle_, 1, args), 0);
    }

    void startShutdown() {
        if (stopping_.joinable() || !clients_)
            return;
        velune::Initializer::instance().dispose(handle_);
        stopping_ = std::thread([this] {
            clients_->shutdown();
            done_ = true;
        });
    }
    bool isShutDown() const { return done_; }
    void finishShutdown() {
        if (!clients_)
            return;
        startShutdown();
        processEventsUntil([this] { return done_.load(); }, 30s);
        stopping_.join();
        clients_.reset();
    }

private:
    mpv_handle* handle_ = nullptr;
    std::shared_ptr<velune::CoreClients> clients_;
    std::thread stopping_;
    std::atomic<bool> done_{false};
};

MpvReadRequest text(const TestCore& core, const char* name) {
    return {MpvReadKind::string, core.address(), QString::fromLatin1(name)};
}

std::optional<QString> textOf(const MpvReadResult& result) {
    if (const auto* value = std::get_if<QString>(&result))
        return *value;
    return std::nullopt;
}

// Starts the read; the task keeps running when the handle is dropped, its answer kept here.
struct Read {
    std::shared_ptr<std::optional<MpvReadResult>> answer =
        std::make_shared<std::optional<MpvReadResult>>();
    bool answered() const { return answer->has_value(); }
    bool answeredNothing() const {
        return answered() && std::holds_alternative<std::monostate>(**answer);
    }
};

Read startRead(MpvReadWorkers& workers, MpvReadRequest request) {
    Read read;
    auto run = [](MpvReadWorkers* w, MpvReadRequest r,
                  std::shared_ptr<std::optional<MpvReadResult>> into) -> QCoro::Task<> {
        QCoro::Task<MpvReadResult> asked = w->ask(std::move(r), MpvReadWorkers::kTextDeadline);
        *into = co_await std::move(asked);
    };
    run(&workers, std::move(request), read.answer);
    return read;
}

TEST(MpvReadWorkerTest, ReadsOfARealCoreAnswerOnOneWorker) {
    TestCore core;
    MpvReadWorkers workers;
    struct Row {
        const char* name;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"idle-active", QStringLiteral("yes")},
        {"no-such-property", std::nullopt}, // libmpv has no text for it
        {"pause", QStringLiteral("no")},
    };
    for (const Row& row : rows) {
        const MpvReadResult result =
            runTask(workers.ask(text(core, row.name), MpvReadWorkers::kTextDeadline));
        EXPECT_EQ(textOf(result), row.expected) << row.name;
    }
    // Asked back to back: the second waits in the queue for the same worker.
    const Read first = startRead(workers, text(core, "mpv-version"));
    const Read second = startRead(workers, text(core, "idle-active"));
    ASSERT_TRUE(processEventsUntil([&] { return first.answered() && second.answered(); }));
    EXPECT_TRUE(textOf(**first.answer).value_or(QString()).startsWith(u"mpv "));
    EXPECT_EQ(textOf(**second.answer), QStringLiteral("yes"));
    EXPECT_EQ(workers.workersStarted(), 1);

    // A handle no core owner knows is never called into.
    const MpvReadResult unknown =
        runTask(workers.ask({MpvReadKind::string, 0x1000, QStringLiteral("pause")}, 1500ms));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(unknown));
}

TEST(MpvReadWorkerTest, TheProcessWideReadsGiveTextAndTheDecoderList) {
    TestCore core;
    const std::optional<QString> idle =
        runTask(readMpvPropertyOffWorker(core.address(), QStringLiteral("idle-active")));
    EXPECT_EQ(idle, QStringLiteral("yes"));
    const std::optional<QStringList> decoders = runTask(queryDecoderNamesOffWorker(core.address()));
    ASSERT_TRUE(decoders.has_value());
    EXPECT_TRUE(decoders->contains(QStringLiteral("h264")));
    EXPECT_TRUE(decoders->contains(QStringLiteral("aac")));
}

TEST(MpvReadWorkerTest, WithoutALibraryNothingIsAskedOfAnyWorker) {
    TestCore core;
    MpvReadWorkers workers({.timers = {}, .libraryPath = [] { return std::optional<QString>(); }});
    const MpvReadResult result = runTask(workers.ask(text(core, "idle-active"), 1500ms));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result));
    EXPECT_EQ(workers.workersStarted(), 0);
    EXPECT_FALSE(workers.hasCurrent());
}

class StuckWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("GET", "/list.m3u", test::HttpReply::text("#EXTM3U\n").stalled());
    }

    // Blocks `core` and waits until libmpv is inside the stalled read.
    void block(TestCore& core) {
        core.blockOn(server.url(QStringLiteral("/list.m3u")).toString());
        ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() > 0; }, 20s));
    }

    // Waits until the worker has the request in flight: its watchdog is then armed.
    void waitInFlight(int watchdogs) {
        ASSERT_TRUE(processEventsUntil(
            [&] { return timers.started(MpvReadWorkers::kAbandonAfter) >= watchdogs; }));
    }

    // Declared in this order so that the stall is released before the cores shut down.
    TestCore blocked;
    TestCore free;
    test::LoopbackHttpServer server;
    ManualTimers timers;
    MpvReadWorkers workers{{.timers = timers.starter(), .libraryPath = {}}};
};

TEST_F(StuckWorkerTest, AStuckWorkerIsRetiredAndTheNextReadGoesToAFreshOne) {
    block(blocked);
    const Read hung = startRead(workers, text(blocked, "pause"));
    waitInFlight(2); // start-up watchdog, then the request's

    // The caller's deadline ends its wait; the worker still owes the answer.
    timers.fire(MpvReadWorkers::kTextDeadline);
    ASSERT_TRUE(processEventsUntil([&] { return hung.answered(); }));
    EXPECT_TRUE(hung.answeredNothing());
    EXPECT_FALSE(workers.hasRetired());

    timers.fire(MpvReadWorkers::kAbandonAfter);
    EXPECT_TRUE(workers.hasRetired());
    EXPECT_FALSE(workers.hasCurrent());

    const Read served = startRead(workers, text(free, "idle-active"));
    ASSERT_TRUE(processEventsUntil([&] { return served.answered(); }));
    EXPECT_EQ(textOf(**served.answer), QStringLiteral("yes"));
    EXPECT_EQ(workers.workersStarted(), 2);

    // A second hang while one worker is retired: the current worker stays, and the read queued
    // behind it ends at its deadline.
    const int watchdogs = timers.started(MpvReadWorkers::kAbandonAfter);
    const Read secondHang = startRead(workers, text(blocked, "pause"));
    waitInFlight(watchdogs + 1);
    timers.fire(MpvReadWorkers::kAbandonAfter);
    EXPECT_TRUE(workers.hasCurrent());
    EXPECT_TRUE(workers.hasRetired());
    const Read queued = startRead(workers, text(free, "idle-active"));
    timers.fire(MpvReadWorkers::kTextDeadline);
    ASSERT_TRUE(processEventsUntil([&] { return secondHang.answered() && queued.answered(); }));
    EXPECT_TRUE(secondHang.answeredNothing());
    EXPECT_TRUE(queued.answeredNothing());
    EXPECT_EQ(workers.workersStarted(), 2);

    // libmpv answers at last: the retired worker delivers and is gone; the late answers
    // complete nothing, and the current worker serves again.
    server.releaseStalls();
    ASSERT_TRUE(processEventsUntil([&] { return !workers.hasRetired(); }, 20s));
    EXPECT_TRUE(hung.answeredNothing());
    const MpvReadResult after =
        runTask(workers.ask(text(free, "idle-active"), MpvReadWorkers::kTextDeadline));
    EXPECT_EQ(textOf(after), QStringLiteral("yes"));
    EXPECT_EQ(workers.workersStarted(), 2);
}

TEST_F(StuckWorkerTest, ACoreShutdownWaitsForTheAbandonedWorkersCall) {
    block(blocked);
    const Read hung = startRead(workers, text(blocked, "pause"));
    waitInFlight(2);
    timers.fire(MpvReadWorkers::kTextDeadline);
    timers.fire(MpvReadWorkers::kAbandonAfter);
    ASSERT_TRUE(workers.hasRetired());

    // The worker is inside libmpv on this core: destroying the core now would free it under
    // the call, so the shutdown waits.
    blocked.startShutdown();
    test::processEventsFor(300ms);
    EXPECT_FALSE(blocked.isShutDown());

    server.releaseStalls();
    ASSERT_TRUE(processEventsUntil([&] { return blocked.isShutDown(); }, 20s));
    ASSERT_TRUE(processEventsUntil([&] { return !workers.hasRetired(); }, 20s));
    blocked.finishShutdown();

    // The core is gone: a read of it is answered without a call, and other cores still read.
    const MpvReadResult gone = runTask(workers.ask(text(blocked, "pause"), 1500ms));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(gone));
    const MpvReadResult other = runTask(workers.ask(text(free, "idle-active"), 1500ms));
    EXPECT_EQ(textOf(other), QStringLiteral("yes"));
}

// Hand-built "decoder-list" nodes.
class DecoderNode {
public:
    // Each element a map of (key, string value) pairs; nullptr values are integers.
    using Element = std::vector<std::pair<const char*, const char*>>;

    explicit DecoderNode(std::vector<Element> elements) : elements_(std::move(elements)) {
        for (const Element& element : elements_) {
            auto& keys = keys_.emplace_back();
            auto& values = values_.emplace_back();
            for (const auto& [key, value] : element) {
                keys.push_back(const_cast<char*>(key));
                mpv_node node{};
                if (value) {
                    node.format = MPV_FORMAT_STRING;
                    node.u.string = const_cast<char*>(value);
                } else {
                    node.format = MPV_FORMAT_INT64;
                    node.u.int64 = 7;
                }
                values.push_back(node);
            }
        }
        for (std::size_t i = 0; i < elements_.size(); ++i)
            maps_.push_back(
                {static_cast<int>(values_[i].size()), values_[i].data(), keys_[i].data()});
        for (mpv_node_list& map : maps_) {
            mpv_node element{};
            element.format = MPV_FORMAT_NODE_MAP;
            element.u.list = &map;
            items_.push_back(element);
        }
        list_ = {static_cast<int>(items_.size()), items_.data(), nullptr};
        root_.format = MPV_FORMAT_NODE_ARRAY;
        root_.u.list = &list_;
    }
    const mpv_node& node() const { return root_; }

private:
    std::vector<Element> elements_;
    std::vector<std::vector<char*>> keys_;
    std::vector<std::vector<mpv_node>> values_;
    std::vector<mpv_node_list> maps_;
    std::vector<mpv_node> items_;
    mpv_node_list list_{};
    mpv_node root_{};
};

TEST(DecoderNamesOfNodeTest, EachMapGivesItsFirstCodecOrDriverString) {
    const DecoderNode node({
        {{"codec", "h264"}, {"driver", "h264"}, {"description", "H.264"}},
        {{"driver", "libdav1d"}, {"codec", "av1"}},    // the first of the two keys wins
        {{"codec", nullptr}, {"driver", "pcm_s16le"}}, // a non-text codec is passed over
        {{"description", "nothing to name it by"}},
        {{"codec", "h264"}, {"driver", "h264_v4l2m2m"}}, // repeats stay
    });
    EXPECT_EQ(decoderNamesOfNode(node.node()),
              QStringList({"h264", "libdav1d", "pcm_s16le", "h264"}));

    mpv_node notAList{};
    notAList.format = MPV_FORMAT_STRING;
    notAList.u.string = const_cast<char*>("[]");
    EXPECT_EQ(decoderNamesOfNode(notAList), QStringList());
    EXPECT_EQ(decoderNamesOfNode(mpv_node{}), QStringList()) << "a failed read leaves no format";
}

} // namespace
} // namespace kestro
