/*
 * Checks the transport reporting rule, the text form of a transport snapshot, the controller that
 * the provider registry hands out, and the switch for the audio focus gate. The reporting rule is
 * a table in which each row gives two snapshots, the time between them and whether the second is
 * worth reporting. The switch test swaps in scoped instances, since the decision is made by a
 * static call and recorded on the current runtime.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "domain/audio_session/audio_focus_gate.h"
#include "domain/audio_session/audio_session_providers.h"
#include "domain/audio_session/mpris_audio_session_controller.h"
#include "domain/audio_session/transport_report.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using T = TransportStatus;

// One row of the table: previous is empty for the first snapshot, elapsed is the time between the
// two, and report is the expected answer.
struct ReportCase {
    const char* name;
    std::optional<AudioSessionTransport> previous;
    AudioSessionTransport next;
    std::chrono::microseconds elapsed;
    bool report;
};

// GoogleTest finds this overload by argument type and prints the row's name when a case fails.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// The usual starting point: playing at 10 s, normal speed, in a stream of 60 s.
const AudioSessionTransport kPlaying{T::playing, 10s, 1.0, 60s};

AudioSessionTransport playingAt(std::chrono::microseconds position, double rate = 1.0) {
    return {T::playing, position, rate, 60s};
}

class ShouldReportTransport : public ::testing::TestWithParam<ReportCase> {};

// The new position is compared with a predicted one: from 10 s at rate 1.0, two seconds later, 12
// s is expected. 12.999 s is within the limit and stays quiet, 13 s is a full second off and is
// reported, and the same holds backwards at 11.001 s and 11 s. At rate 2.0 the prediction is 14 s,
// and while paused it stays at 10 s. A changed status, rate or duration is reported even with no
// time elapsed.
TEST_P(ShouldReportTransport, ReportsChangesAndJumpsOfASecond) {
    const ReportCase& c = GetParam();
    EXPECT_EQ(shouldReportTransport(c.previous, c.next, c.elapsed), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, ShouldReportTransport,
    ::testing::Values(
        ReportCase{"first", std::nullopt, kPlaying, 0s, true},
        ReportCase{"as_predicted", kPlaying, playingAt(12s), 2s, false},
        ReportCase{"999_ms_ahead", kPlaying, playingAt(12'999ms), 2s, false},
        ReportCase{"1_s_ahead", kPlaying, playingAt(13s), 2s, true},
        ReportCase{"999_ms_behind", kPlaying, playingAt(11'001ms), 2s, false},
        ReportCase{"1_s_behind__a_stall", kPlaying, playingAt(11s), 2s, true},
        ReportCase{"double_speed_predicted", playingAt(10s, 2.0), playingAt(14s, 2.0), 2s, false},
        ReportCase{"paused_playhead_stays", AudioSessionTransport{T::paused, 10s, 1.0, 60s},
                   AudioSessionTransport{T::paused, 10s, 1.0, 60s}, 5s, false},
        ReportCase{"paused_playhead_moved", AudioSessionTransport{T::paused, 10s, 1.0, 60s},
                   AudioSessionTransport{T::paused, 11s, 1.0, 60s}, 5s, true},
        ReportCase{"status", kPlaying, AudioSessionTransport{T::paused, 10s, 1.0, 60s}, 0s, true},
        ReportCase{"rate", kPlaying, playingAt(10s, 1.5), 0s, true},
        ReportCase{"duration_known", AudioSessionTransport{T::playing, 10s, 1.0, std::nullopt},
                   kPlaying, 0s, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioSessionTransport, TextForm) {
    EXPECT_EQ(playingAt(5'500ms, 1.25).toString(),
              "AudioSessionTransport(playing, 0:00:05.500000, x1.25, duration: 0:01:00.000000)");
    // An unknown duration prints as null, and a whole rate keeps one decimal.
    EXPECT_EQ((AudioSessionTransport{T::idle, 0s, 1.0, std::nullopt}).toString(),
              "AudioSessionTransport(idle, 0:00:00.000000, x1.0, duration: null)");
}

TEST(AudioSessionController, TheRegistryHandsOutTheMprisControllerThatGrantsFocus) {
    ProviderContainer container;
    AudioSessionController& controller = container.read(audioSessionControllerProvider);
    // A pointer cast yields null for another type, so a wrong controller fails the check instead
    // of throwing.
    EXPECT_NE(dynamic_cast<MprisAudioSessionController*>(&controller), nullptr);
    EXPECT_EQ(runTask(controller.requestFocus()), AudioFocusResult::granted);
    // No session is open here; the call has to return without one.
    controller.updateTransport(kPlaying);
}

TEST(AudioFocusGateSwitch, DecidesFromTheVerdictAndRecordsOnTheRuntime) {
    // Installed before the first decision, because decide records its result on this runtime.
    ScopedInstance<RemoteFlagsRuntime> runtime{RemoteFlagsRuntime{}};
    {
        // The runtime's own verdict: none, so the compiled default.
        const FlagDecision decision = AudioFocusGateSwitch::decide();
        EXPECT_EQ(decision, (FlagDecision{true, FlagReason::compiledDefault, std::nullopt}));
        EXPECT_EQ(runtime->decisionOf(RemoteFlag::audioFocusGate), decision);
    }
    // Overrides the verdict with a soft block. The decision turns to false and carries the
    // verdict's id, g1, along with the reason.
    ScopedInstance<AudioFocusGateSwitch> gate{AudioFocusGateSwitch{[] {
        return RemoteVerdict{RemoteVerdictKind::softBlock, QStringLiteral("g1"), std::nullopt};
    }}};
    const FlagDecision blocked{false, FlagReason::remoteBlock, QStringLiteral("g1")};
    EXPECT_EQ(AudioFocusGateSwitch::decide(), blocked);
    EXPECT_EQ(runtime->decisionOf(RemoteFlag::audioFocusGate), blocked);
    // Two decisions were made for the same flag, but one arm remains, holding the later value.
    EXPECT_EQ(runtime->arms(), (FlagArms{{RemoteFlag::audioFocusGate, false}}));
}

} // namespace
} // namespace kestro::test
