#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "data/models/source_type.h"

namespace kestro {

// A player page's tracker of watched time: created idle and in the foreground. The watch
// clock runs while a tracking is active, playing, not buffering and in the foreground. With
// no telemetry base address on this build its reports send nothing; the flags and the clock
// still behave, so the page's calls are checked.
class PlaybackTracker {
public:
    using Micros = std::chrono::microseconds;
    static constexpr std::chrono::seconds kHeartbeat{30};

    void start(SourceType sourceType, bool isLocal);
    void setForeground(bool foreground);
    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    // Reports the gathered watch time once 30 s or more have gathered.
    void flush();
    // Ends the active tracking with its reason ("exited", "switched", "completed").
    void end(Micros mediaDuration, Micros position, const QString& reason);

    bool isActive() const { return active_; }
    // Watch time gathered since the last heartbeat.
    Micros pendingWatchTime() const;

private:
    void settleClock();
    bool clockRuns() const;

    bool active_ = false;
    bool foreground_ = true;
    bool playing_ = false;
    bool buffering_ = false;
    std::optional<SourceType> sourceType_;
    bool isLocal_ = false;
    Micros gathered_{0};
    std::optional<Micros> runningSince_;
};

} // namespace kestro
