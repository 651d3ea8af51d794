#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/credential_status.h"
#include "data/models/source_type.h"
#include "domain/engine/playback_tls.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"
#include "toolkit/async/shared_future.h"

class QObject;

namespace kestro {

class PlaybackOpenResultTracker;
class PlaybackRun;

// The open attempts of a run and what an open that failed, was refused or lost its
// certificate shows; the engine's signals and what they decide; the watch-time diagnostics.
// Its state is the run's OpenState; what the screen does with an end goes through the view.
class PlaybackOpen {
public:
    explicit PlaybackOpen(PlaybackRun& run);
    ~PlaybackOpen();
    PlaybackOpen(const PlaybackOpen&) = delete;
    PlaybackOpen& operator=(const PlaybackOpen&) = delete;

    // One numbered attempt from resolving to starting (or failed); a newer attempt, a close
    // or the run's end makes it stop at its next check.
    QCoro::Task<> runOpenAttempt();
    bool isStale(int attempt) const;
    // Every attempt, resume, and track choice in flight stops at its next check.
    void invalidatePendingWork();
    // A new attempt with the recovery counters reset; nothing once closing.
    void restartOpen();
    // Retry of a failure card: a new attempt, and the focus back to the screen unless a card
    // holds it.
    void retryOpen();
    // Retry of a recovery card: a starting open opens anew, a started one recovers at once.
    void retryNow();

    // Failures.
    void failOpen(int attempt, OpenFailureKind kind, std::optional<QString> detail = {});
    QCoro::Task<> failOpenForCredentials(int attempt, CredentialStatus status,
                                         std::optional<QString> detail);
    // The engine refused the video: its card shows, and the answer is true.
    bool showUnsupportedVideoIfRefused();
    void showUnsupportedVideo(const UnsupportedVideo& verdict);
    void applyFileEnd(const FileEndError& error);
    void applyVideoRouteChange(const VideoRouteChange& change);
    void clearCertificateFailure();

    // Engine signals.
    // A starting open that now plays counts as started.
    void checkStarted();
    // A starting open that recovery gave up on counts as timed out.
    void openTimedOut();
    // The session's state: the buffer, playing and a file's end with an error. The answer is
    // a file end of the new file during a switch, for the switch to apply when it ends.
    std::optional<FileEndError> onEngineState(const PlayerState& state);
    // Each position of the engine.
    void onPosition(std::chrono::microseconds position);
    // Each answers what a running switch holds back until it ends.
    std::optional<FileEndError> onFileEnded(const FileEndError& error);
    std::optional<VideoRouteChange> onVideoRouteChanged(const VideoRouteChange& change);
    void onTlsFailure(std::shared_ptr<PlaybackTlsFailure> failure);
    // An interruption is recovered from, waited out, or (past the credits with the attempts
    // spent) the end of the media, which the view is told of as an end is.
    void onInterrupted(const PlaybackEndSignal& signal);
    // The engine's signals the run answers but the video route's, connected for `context`'s
    // life; the caller disconnects them when it lets the player go.
    std::vector<QMetaObject::Connection> connectSession(QObject* context);

    // The open results of the run, made from its services when first asked for.
    PlaybackOpenResultTracker& results();

    // The watch-time diagnostics: started for the current item once its source type is
    // known; ended with the player's duration and last position.
    QCoro::Task<> startTracking(SharedFuture<std::optional<SourceType>> sourceType);
    void endTracking(const QString& reason);

private:
    QCoro::Task<> showUnrecognizedFormat(UnsupportedVideo verdict);
    QCoro::Task<> credentialsAfterFileEnd(FileEndError error);
    void onPlayRefused();
    void onMediaReloaded();

    PlaybackRun& run_;
    std::unique_ptr<PlaybackOpenResultTracker> results_;
    // The last playing state and file-end error acted on, and the last audio-busy notice.
    bool lastPlaying_ = false;
    std::optional<FileEndError> lastFileEndError_;
    std::optional<std::chrono::microseconds> lastPlayRefusedNotice_;
};

} // namespace kestro
