// Workers as real kestro-thumbnail-worker processes over the real libmpv: results, shutdown
// during a grab, a child killed or stopped in the middle of a job, a quit before it is ready.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <sys/stat.h>

#include "domain/thumbnail/process_thumbnail_worker.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "domain/thumbnail/thumbnail_scheduler.h"
#include "support/clip_maker.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// Each test gets its own folder, so markers, clips and outputs of different tests can't meet.
class ProcessThumbnailWorkerTest : public ::testing::Test {
protected:
    MpvWorkerConfig config() const {
        MpvWorkerConfig c{.libraryPath = "/usr/lib/x86_64-linux-gnu/libmpv.so.2",
                          .markerPath = dir_.filePath("thumb_engine_inflight_0"), .markerHead = "5"};
        // Short enough for a test to wait out a stalled load in real time. Tests that need the
        // grab to keep hanging raise it.
        c.deadlines.load = 2s;
        return c;
    }
    // Made at the first call and reused after that, so a test can ask for it repeatedly without
    // running ffmpeg again.
    QString clip() const {
        const QString path = dir_.filePath("clip.mkv");
        if (!QFile::exists(path))
            test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x00ff00:s=320x180:r=5:d=2", "-c:v", "libx264",
                             "-pix_fmt", "yuv420p", path});
        return path;
    }
    ThumbnailMessage job(const QString& url, const QString& name = "out.jpg") const {
        return MpvThumbnailJob{.url = url, .output = dir_.filePath(name)}.toMap();
    }
    static GrabStatus statusOf(const ThumbnailMessage& map) {
        return MpvThumbnailJobResult::fromMap(map).grab.status;
    }

    test::TempDir dir_;
};

TEST_F(ProcessThumbnailWorkerTest, RunsJobsInAChildProcessOfItsOwn) {
    const auto worker = test::runTask(ProcessThumbnailWorker::spawn(config()));
    EXPECT_NE(worker->pid(), QCoreApplication::applicationPid());
    const ThumbnailMessage result = test::runTask(worker->run(1, job(clip())));
    EXPECT_EQ(statusOf(result), GrabStatus::ok);
    EXPECT_TRUE(result["written"].get<bool>());
    EXPECT_EQ(result["handleSerial"], 1);
    EXPECT_TRUE(QFile::exists(dir_.filePath("out.jpg")));
    EXPECT_FALSE(QFile::exists(config().markerPath.value()));
    test::runTask(worker->shutdown());
    // After shutdown a new job is answered at once as cancelled; it neither hangs nor starts
    // another child.
    EXPECT_EQ(statusOf(test::runTask(worker->run(2, job(clip())))), GrabStatus::cancelled);
}

TEST_F(ProcessThumbnailWorkerTest, ShutdownDuringAGrabDeliversTheResultFirst) {
    test::LoopbackHttpServer server;
    server.route("GET", "/stall.mkv", test::HttpReply::bytes("x").stalled());
    const auto worker = test::runTask(ProcessThumbnailWorker::spawn(config()));
    // startTask sets the job going without waiting for it, so that the shutdown can overlap the
    // grab.
    const SharedFuture<ThumbnailMessage> running =
        test::startTask(worker->run(1, job(server.url("/stall.mkv").toString())));
    // Gives the job time to reach the child. It stays well under the 2 s load deadline, so the
    // grab is still stalled when shutdown begins.
    test::processEventsFor(300ms);
    test::runTask(worker->shutdown());
    server.releaseStalls();
    // Nothing processes events between shutdown and this line, so the result must have arrived
    // before shutdown returned. The load deadline ends the grab, not the shutdown.
    ASSERT_TRUE(running.isFinished());
    EXPECT_EQ(statusOf(test::outcomeOf(running)), GrabStatus::loadTimeout);
    EXPECT_TRUE(worker->closed());
    // closed() means no more jobs are taken; ended() stays false after an orderly shutdown and is
    // true for the killed child in the next test.
    EXPECT_FALSE(worker->ended());
}

TEST_F(ProcessThumbnailWorkerTest, AChildKilledMidJobIsWedgedAtOnceAndLeavesNoMarker) {
    test::LoopbackHttpServer server;
    server.route("GET", "/stall.mkv", test::HttpReply::bytes("x").stalled());
    MpvWorkerConfig slow = config();
    // Longer than either 5 s wait below, so the load deadline can't supply the result before the
    // child's death does.
    slow.deadlines.load = 15s;
    const auto worker = test::runTask(ProcessThumbnailWorker::spawn(slow));
    const SharedFuture<ThumbnailMessage> running =
        test::startTask(worker->run(1, job(server.url("/stall.mkv").toString())));
    // The marker exists only while a job is in flight, so its appearance shows that the child is
    // in the middle of the grab.
    ASSERT_TRUE(test::processEventsUntil([&] { return QFile::exists(*slow.markerPath); }, 5s));
    ::kill(static_cast<pid_t>(worker->pid()), SIGKILL);
    ASSERT_TRUE(test::processEventsUntil([&] { return running.isFinished(); }, 5s));
    server.releaseStalls();
    EXPECT_EQ(statusOf(test::outcomeOf(running)), GrabStatus::workerWedged);
    EXPECT_TRUE(worker->ended());
    // SIGKILL can't be caught, so the child had no chance to remove its marker; that falls to this
    // process.
    EXPECT_FALSE(QFile::exists(*slow.markerPath));
}

TEST_F(ProcessThumbnailWorkerTest, AStoppedChildIsKilledAtTheWedgeAndTheNextJobGetsANewProcess) {
    test::LoopbackHttpServer server;
    server.route("GET", "/stall.mkv", test::HttpReply::bytes("x").stalled());
    test::ScriptedClock clock;
    // The scheduler's time limits run on the scripted clock, so the test passes them without
    // waiting.
    test::ScriptedTimers timers{clock};
    ThumbnailRunGate gate;
    std::vector<std::shared_ptr<ProcessThumbnailWorker>> spawned;
    MpvWorkerConfig slow = config();
    slow.deadlines.load = 15s;
    ThumbnailScheduler scheduler(
        [&]() -> QCoro::Task<std::shared_ptr<ThumbnailWorker>> {
            auto worker = co_await ProcessThumbnailWorker::spawn(slow);
            spawned.push_back(worker);
            co_return worker;
        },
        gate, []() -> QCoro::Task<> { co_return; }, timers.starter());
    const SharedFuture<ThumbnailMessage> stuck = test::startTask(
        scheduler.submit("stuck", job(server.url("/stall.mkv").toString()), false));
    ASSERT_TRUE(test::processEventsUntil([&] { return QFile::exists(*slow.markerPath); }, 5s));
    // Taken now, to compare with the second worker's pid and to ask the system about this process
    // after it has been killed.
    const pid_t first = static_cast<pid_t>(spawned[0]->pid());
    ::kill(first, SIGSTOP);
    // A stopped process neither answers nor exits, so only the passing of time can reveal it.
    // These 50 s of scripted time carry the job past the scheduler's limit.
    timers.advance(50s);
    ASSERT_TRUE(test::processEventsUntil([&] { return stuck.isFinished(); }, 5s));
    EXPECT_EQ(statusOf(test::outcomeOf(stuck)), GrabStatus::workerWedged);
    EXPECT_FALSE(QFile::exists(*slow.markerPath));
    // Signal 0 only asks whether the pid exists. It still succeeds for a killed process that
    // nobody has waited for, so a failure shows the child was reaped as well.
    ASSERT_TRUE(test::processEventsUntil([&] { return ::kill(first, 0) != 0; }, 5s))
        << "the stopped child was killed and reaped";
    const ThumbnailMessage next =
        test::runTask(scheduler.submit("next", job(clip(), "next.jpg"), false));
    server.releaseStalls();
    EXPECT_EQ(statusOf(next), GrabStatus::ok);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_NE(spawned[1]->pid(), first);
    test::runTask(scheduler.dispose());
}

// The app quits (the test process lives on) while a worker has not said "ready": the exit's
// shutdown ends that child as well, and its spawn fails.
TEST_F(ProcessThumbnailWorkerTest, AQuitBeforeReadyEndsTheBootingChild) {
    // Never says "ready" nor "bye"; its pid is written where the test finds it.
    const QString silent = dir_.writeFile(
        "silent-worker", QByteArray("#!/bin/sh\necho $$ > ") + dir_.filePath("pid").toUtf8() +
                             "\nexec cat > /dev/null\n");
    // The script must be executable to be started. Its exec replaces the shell with cat under the
    // same pid, so the number it wrote remains the child's.
    ASSERT_EQ(::chmod(QFile::encodeName(silent).constData(), 0700), 0);
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock}; // the ready bound never passes on its own
    const SharedFuture<std::shared_ptr<ProcessThumbnailWorker>> spawning =
        test::startTask(ProcessThumbnailWorker::spawn(config(), silent, timers.starter()));
    pid_t child = 0;
    ASSERT_TRUE(test::processEventsUntil([&] {
        QFile pid(dir_.filePath("pid"));
        // The file may exist before the number is in it. Empty text converts to 0, which keeps the
        // wait going until a real pid can be read.
        return pid.open(QIODevice::ReadOnly) && (child = pid.readAll().trimmed().toInt()) > 0;
    }));
    // No worker object has been handed out yet, so only the static shutdown can reach this child.
    test::runTask(ProcessThumbnailWorker::shutdownAll(100ms));
    EXPECT_TRUE(test::processEventsUntil([&] { return ::kill(child, 0) != 0; }))
        << "the booting child was killed and reaped";
    ASSERT_TRUE(test::processEventsUntil([&] { return spawning.isFinished(); }));
    // Whoever awaits the spawn gets an exception, not a null worker or an endless wait.
    EXPECT_THROW(test::outcomeOf(spawning), std::runtime_error);
}

} // namespace
} // namespace kestro
