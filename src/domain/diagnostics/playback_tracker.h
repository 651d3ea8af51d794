#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "data/models/source_type.h"
#include "domain/subtitle/texture_subtitle_report.h"

namespace kestro {

// A player page's tracker of watched time: created idle and in the foreground. The watch
// clock runs while a tracking is active, playing, not buffering and in the foreground. It
// reports the start, a heartbeat per 30 s watched and the end with its completion through the
// playback analytics, which send only while telemetry runs.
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
    // Ends the active tracking with its reason ("exited", "switched", "completed", "restarted"):
    // the rest of the watch time, then the end with the subtitle facts when given.
    void end(Micros mediaDuration, Micros position, const QString& reason,
             std::optional<TextureSubsEndFields> textureSubs = std::nullopt);
    // 100 for "completed", else the position's share of the duration's whole seconds.
    static int completionPercent(Micros mediaDuration, Micros position, const QString& reason);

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
