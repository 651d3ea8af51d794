// The owner of a core's clients: workers are stopped before the core goes, a worker's client
// lives until its own thread destroys it, and nothing new starts once shutdown has begun.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "mpv/core_clients.h"
#include "mpv/native_library.h"
#include "player/velune.h"

namespace kestro::velune {
namespace {

class CoreClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Velune::ensureInitialized();
        mpv_ = MPV::open(NativeLibrary::path());
        core_ = mpv_->mpv_create();
        ASSERT_NE(core_, nullptr);
        mpv_->mpv_set_option_string(core_, "vo", "null");
        mpv_->mpv_set_option_string(core_, "ao", "null");
        ASSERT_GE(mpv_->mpv_initialize(core_), 0);
    }

    std::unique_ptr<MPV> mpv_;
    mpv_handle* core_ = nullptr;
};

// A worker that waits on its own client until told to stop, as the reply pump does.
struct WaitingWorker {
    const MPV* mpv = nullptr;
    mpv_handle* client = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> clientDestroyed{false};
    std::thread thread;

    void start() {
        thread = std::thread([this] {
            while (!stop.load()) {
                mpv_event* event = mpv->mpv_wait_event(client, 10);
                if (event->event_id == MPV_EVENT_SHUTDOWN)
                    break;
            }
            mpv->mpv_destroy(client);
            clientDestroyed = true;
        });
    }
    void stopAndJoin() {
        stop = true;
        mpv->mpv_wakeup(client);
        thread.join();
    }
};

TEST_F(CoreClientsTest, ShutdownStopsEveryWorkerInReverseOrderBeforeTheCoreGoes) {
    std::shared_ptr<CoreClients> owner = CoreClients::adopt(*mpv_, core_);
    EXPECT_EQ(CoreClients::of(core_), owner);

    std::vector<int> stopped;
    std::vector<std::unique_ptr<WaitingWorker>> workers;
    for (int i = 0; i < 2; ++i) {
        auto worker = std::make_unique<WaitingWorker>();
        WaitingWorker* raw = worker.get();
        raw->mpv = mpv_.get();
        raw->client = owner->createWeakClient("test", [raw, i, &stopped] {
            raw->stopAndJoin();
            stopped.push_back(i);
        });
        ASSERT_NE(raw->client, nullptr);
        raw->start();
        workers.push_back(std::move(worker));
    }
    bool plainWorkerStopped = false;
    EXPECT_TRUE(owner->addWorker([&] { plainWorkerStopped = true; }));

    // A worker that ended on its own is not stopped again.
    int goneId = 0;
    ASSERT_TRUE(owner->addWorker([] { ADD_FAILURE() << "a removed worker was stopped"; }, &goneId));
    owner->removeWorker(goneId);

    owner->shutdown();
    EXPECT_TRUE(plainWorkerStopped);
    EXPECT_EQ(stopped, (std::vector<int>{1, 0}));
    for (const auto& worker : workers)
        EXPECT_TRUE(worker->clientDestroyed);

    // Shut down: nothing new starts and the core is no longer found.
    EXPECT_EQ(CoreClients::of(core_), nullptr);
    EXPECT_EQ(owner->createWeakClient("late", [] {}), nullptr);
    EXPECT_FALSE(owner->addWorker([] {}));
    owner->shutdown(); // a second call returns at once
}

} // namespace
} // namespace kestro::velune
