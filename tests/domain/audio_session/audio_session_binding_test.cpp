/*
 * Runs an AudioSessionBinding against a fake controller and compares the calls it recorded with
 * what the page asked for. Opened sessions, updates and releases are collected in the fake, while
 * commands go the other way: the fake emits them on its lease's stream and the fixture keeps those
 * that reach the handler given to activate. The release tests hold the player's own release open
 * with a timer, so they can look at the binding between the moment it detaches and the moment it
 * lets go of the session.
 */
#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <vector>

#include "domain/audio_session/audio_session_binding.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

// A controller that writes down what the binding asks of its sessions.
class RecordingController final : public AudioSessionController {
public:
    struct Update {
        std::optional<AudioSessionMetadata> metadata;
        std::optional<AudioSessionActions> actions;
        bool operator==(const Update&) const = default;
    };
    // Writes everything into the owning controller, so the record outlives the lease. The owner is
    // held by reference and must live longer than the lease.
    class Lease final : public AudioSessionLease {
    public:
        explicit Lease(RecordingController& owner) : owner_(owner) {}
        void update(const std::optional<AudioSessionMetadata>& metadata,
                    const std::optional<AudioSessionActions>& actions) override {
            owner_.updates.push_back({metadata, actions});
        }
        // Counts instead of setting a flag, so that a second release shows up as 2.
        void release() override { ++owner_.releases; }
        MediaCommandStream& commands() override { return commands_; }

    private:
        RecordingController& owner_;
        MediaCommandStream commands_;
    };

    QCoro::Task<AudioFocusResult> requestFocus() override { co_return AudioFocusResult::granted; }
    std::shared_ptr<AudioSessionLease> openSession(const AudioSessionMetadata& metadata,
                                                   const AudioSessionActions& actions) override {
        opened.push_back({metadata, actions});
        lease = std::make_shared<Lease>(*this);
        return lease;
    }
    void updateTransport(const AudioSessionTransport&) override {}

    // Needs an earlier openSession, because the lease is null until then. The controller keeps its
    // own pointer to the lease, so a test can still send after the binding has detached.
    void send(MediaCommandKind kind) {
        emit lease->commands().commandIssued(
            {kind, MediaCommandSource::platformSession, MediaCommandReason::user});
    }

    std::vector<Update> opened;
    std::vector<Update> updates;
    int releases = 0;
    std::shared_ptr<Lease> lease;
};

const AudioSessionMetadata kPilot = vodSessionMetadata(QStringLiteral("Pilot"), QString());
const AudioSessionMetadata kSecond = vodSessionMetadata(QStringLiteral("Second"), QString());
const AudioSessionActions kNextOnly{true, false, true};

class AudioSessionBindingTest : public ::testing::Test {
protected:
    void activate() {
        binding.activate(kNextOnly, kPilot,
                         [this](const MediaCommand& command) { commands.push_back(command.kind); });
    }

    RecordingController controller;
    // Declared after the controller it refers to, so it is destroyed first.
    AudioSessionBinding binding{controller};
    std::vector<MediaCommandKind> commands;
};

TEST_F(AudioSessionBindingTest, ActivatesOnceAndPassesOnlyWhatChanged) {
    binding.update(kSecond); // before activate: no session yet
    activate();
    // A repeated activate must not open a second session, so the list below holds a single entry.
    activate();
    EXPECT_EQ(controller.opened, (std::vector<RecordingController::Update>{{kPilot, kNextOnly}}));

    // Both calls repeat the values given to activate, with and without actions, so nothing may be
    // passed on.
    binding.update(kPilot);
    binding.update(kPilot, kNextOnly);
    EXPECT_TRUE(controller.updates.empty());

    binding.update(kSecond);
    // The metadata equals the last one sent, so it goes out as nullopt beside the new actions. The
    // next call changes both, and both are passed.
    binding.update(kSecond, AudioSessionActions{true, true, true});
    binding.update(kPilot, AudioSessionActions{false, false, false});
    EXPECT_EQ(controller.updates, (std::vector<RecordingController::Update>{
                                      {kSecond, std::nullopt},
                                      {std::nullopt, AudioSessionActions{true, true, true}},
                                      {kPilot, AudioSessionActions{false, false, false}}}));
}

TEST_F(AudioSessionBindingTest, DetachStopsCommandsAndUpdates) {
    activate();
    controller.send(MediaCommandKind::togglePlayPause);
    binding.detach();
    binding.detach();
    controller.send(MediaCommandKind::next);
    binding.update(kSecond);
    // Activating after a detach must not open a new session: opened stays at one entry.
    activate();
    EXPECT_EQ(commands, std::vector<MediaCommandKind>{MediaCommandKind::togglePlayPause});
    EXPECT_TRUE(controller.updates.empty());
    EXPECT_EQ(controller.opened.size(), 1u);
}

// Takes the timer by reference, so the timer must outlive the task. The throw comes after the
// wait, which makes the failure arrive while the binding is already waiting.
QCoro::Task<> playerRelease(QTimer& done, bool fails) {
    co_await qCoro(&done, &QTimer::timeout);
    if (fails)
        throw std::runtime_error("engine gone");
}

TEST_F(AudioSessionBindingTest, ReleaseWaitsForThePlayerThenReleasesOnceEvenWhenItFailed) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing player release" : "player release");
        RecordingController owner;
        AudioSessionBinding held{owner};
        held.activate(kNextOnly, kPilot, [](const MediaCommand&) {});
        QTimer playerDone;
        playerDone.setSingleShot(true);
        // A QCoro task starts running when it is called, so the binding has detached and is
        // waiting on the timer before this line returns.
        QCoro::Task<> releasing = held.release(playerRelease(playerDone, fails));
        EXPECT_TRUE(held.isDetached());
        EXPECT_EQ(owner.releases, 0);
        // Started only after the two checks above. An earlier start could let the timeout pass
        // before they have seen the state in between.
        playerDone.start(0);
        runTask(std::move(releasing));
        EXPECT_EQ(owner.releases, 1);
        // A second release, this time without a player to wait for, must leave the count at 1.
        runTask(held.release());
        EXPECT_EQ(owner.releases, 1);
    }
}

TEST_F(AudioSessionBindingTest, ReleaseWithoutASessionReleasesNothing) {
    runTask(binding.release());
    EXPECT_TRUE(binding.isReleased());
    // Released is final even when no session was ever opened: this activate opens nothing.
    activate();
    EXPECT_TRUE(controller.opened.empty());
}

} // namespace
} // namespace kestro::test
