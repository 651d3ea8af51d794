#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/source_type.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/playback_open_facts.h"
#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// Measures each open attempt of a player page and reports one open-result event per attempt:
// a failure, ok, noPicture, videoUndecodable, unverified, timeout or abandoned. Times come
// from the monotonic clock, counted from the tracker's creation.
class PlaybackOpenResultTracker {
public:
    struct TlsAndOutput {
        std::optional<QString> tlsMode;
        std::optional<QString> vo;
    };
    struct Sides {
        std::function<QCoro::Task<>(PlaybackOpenResultEvent)> report;
        std::function<QCoro::Task<PlaybackOpenEngineFacts>()> engineFacts;
        std::function<TlsAndOutput()> tlsAndOutput;
        std::function<PictureCheck()> pictureCheck;
        CancellableTimerStarter timers;
    };
    static constexpr std::chrono::seconds kSettleWindow{30};
    static constexpr std::chrono::seconds kAbandonThreshold{10};

    explicit PlaybackOpenResultTracker(Sides sides);
    ~PlaybackOpenResultTracker();
    PlaybackOpenResultTracker(const PlaybackOpenResultTracker&) = delete;
    PlaybackOpenResultTracker& operator=(const PlaybackOpenResultTracker&) = delete;

    // Closes the previous attempt and starts measuring a new one.
    void begin(SharedFuture<std::optional<SourceType>> sourceType);
    // The URL went to the player.
    void openingPlayer();
    // Playback began: the time to first frame, then the picture's verdict or a 30 s wait.
    void started();
    void failed(OpenFailureKind kind, const std::optional<QString>& detail,
                const std::optional<UnsupportedVideo>& unsupported);
    // Recovery gave up before playback ever started.
    void timedOut();
    void pictureCheckChanged();
    // Ends the current attempt; one that never started is reported abandoned from 10 s on.
    void flush();

private:
    struct Attempt;
    std::chrono::microseconds elapsed() const;
    bool settle(Attempt& attempt);
    void report(Attempt& attempt, PlaybackOpenResult result, std::optional<QString> codec);

    Sides sides_;
    std::chrono::microseconds createdAt_;
    std::shared_ptr<Attempt> current_;
};

} // namespace kestro
