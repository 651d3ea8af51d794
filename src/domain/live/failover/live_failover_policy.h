#pragma once

#include <array>
#include <chrono>

namespace kestro {

// Time inside live failover: a monotonic duration from the line health registry's clock.
using LiveDuration = std::chrono::microseconds;

// Every threshold of live line failover, in one constant record that the controller, the
// health registry, the QoE window and the line memory all read.
struct LiveFailoverPolicy {
    std::array<LiveDuration, 2> reopenDelays{std::chrono::seconds(1), std::chrono::seconds(2)};
    int maxReopens = 2;
    LiveDuration errorGrace = std::chrono::seconds(3);
    LiveDuration haltGrace = std::chrono::seconds(5);
    LiveDuration stableAfter = std::chrono::seconds(30);
    std::array<LiveDuration, 3> backoffDelays{std::chrono::seconds(3), std::chrono::seconds(6),
                                              std::chrono::seconds(12)};
    LiveDuration blindBudget = std::chrono::seconds(60);
    int deadRoundsToGiveUp = 2;
    LiveDuration minBackoff = std::chrono::seconds(3);
    LiveDuration qoeWindow = std::chrono::seconds(60);
    LiveDuration minObserved = std::chrono::seconds(30);
    double poorRatioWithEvents = 0.05;
    int poorMinEvents = 3;
    double poorRatio = 0.25;
    LiveDuration minStallEvent = std::chrono::milliseconds(500);
    double betterFactor = 0.5;
    double bufferingProgressStep = 10.0;
    LiveDuration poorPenalty = std::chrono::seconds(300);
    LiveDuration unreachablePenalty = std::chrono::seconds(300);
    LiveDuration droppedPenaltyStep = std::chrono::seconds(60);
    LiveDuration penaltyCap = std::chrono::seconds(300);
    LiveDuration memoryMaxAge = std::chrono::seconds(86'400);
    int memoryCapacity = 200;
    LiveDuration verdictSettle = std::chrono::seconds(3);
    LiveDuration undecodableFor = std::chrono::seconds(1'800);
    std::array<LiveDuration, 5> probeBackoff{std::chrono::seconds(120), std::chrono::seconds(300),
                                             std::chrono::seconds(600), std::chrono::seconds(1'200),
                                             std::chrono::seconds(1'800)};

    // With an auto-switch time of n seconds, a connecting attempt fails after 2n seconds
    // without a first frame.
    constexpr LiveDuration connectDeadline(int autoSwitchSeconds) const {
        return std::chrono::seconds(2 * autoSwitchSeconds);
    }
};

inline constexpr LiveFailoverPolicy kLiveFailoverPolicy{};

} // namespace kestro
