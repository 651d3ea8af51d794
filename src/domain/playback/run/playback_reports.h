#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "domain/media/playback_session.h"
#include "domain/player/progress_write_guard.h"
#include "domain/media/media_item.h"
#include "toolkit/async/repeating_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PlaybackRun;

// Keeps the local history and the media server's session in step with the playhead, and
// keeps an untrustworthy playhead from overwriting a stored position.
class PlaybackReports {
public:
    using Micros = std::chrono::microseconds;
    static constexpr std::chrono::seconds kSaveInterval{10};
    static constexpr std::chrono::seconds kStopWaitLimit{5};

    explicit PlaybackReports(PlaybackRun& run) : run_(run) {}

    // Open started, resume settled and the lease held.
    bool progressWritable() const;
    bool readingWritable(Micros position, std::optional<Micros> duration) const;
    // The live playhead: an arrived resume seek releases the floor, a writable reading becomes
    // the last trusted position.
    bool playheadWritable(Micros position, std::optional<Micros> duration);
    void releaseResumeFloor();
    std::optional<PlaybackSession> activeSession() const;
    // What a report carries, decided now; the function takes the adapter's keepIsExact.
    std::function<SessionReportPosition(bool keepIsExact)>
    sessionReportFor(std::optional<Micros> position, std::optional<Micros> duration,
                     bool live = true);

    QCoro::Task<> savePlaybackProgress();
    // Carries where playback starts: with `resumeDecided`, it goes out once the resume has
    // chosen its target (and not at all when the stop report has gone out meanwhile).
    QCoro::Task<>
    reportPlaybackStart(std::optional<SharedFuture<void>> resumeDecided = std::nullopt);
    // Starts the stop report and returns at once.
    void reportPlaybackStop(std::optional<Micros> position, std::optional<Micros> duration,
                            bool live = true);
    // The exit's and the detach's stop report: the player's last position and duration while
    // the lease is held.
    void reportStopWithPlayhead();
    void resetProgressTracking();
    void startHistorySaveTimer();
    void cancelHistorySaveTimer();
    // The minimal item every server call of the run passes.
    MediaItem reportItem() const;
    // The stop report in flight, for the quit hold; none without one.
    std::optional<SharedFuture<void>> stopReport() const { return stopReport_; }

private:
    QCoro::Task<> syncToServer(std::optional<Micros> duration, QString path, Micros position,
                               std::optional<PlaybackSession> session, QString sourceId,
                               bool paused);
    QCoro::Task<> sendStop(std::optional<PlaybackSession> session,
                           std::function<SessionReportPosition(bool)> decide,
                           std::optional<Micros> reading, QString sourceId);

    PlaybackRun& run_;
    RepeatingTimer saveTimer_;
    std::optional<SharedFuture<void>> stopReport_;
};

} // namespace kestro
