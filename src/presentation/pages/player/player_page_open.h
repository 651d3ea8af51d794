#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/credential_status.h"
#include "data/models/source_type.h"
#include "domain/engine/playback_tls.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/playback_open_steps.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_notifier.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

class PlayerPageController;
struct MediaItem;

// The open attempts of a page and what an open that failed, ended or was refused shows; the
// engine's signals; the switches within the queue.
class PlayerPageOpen final : public PlaybackOpenSteps {
public:
    explicit PlayerPageOpen(PlayerPageController& page) : page_(page) {}

    // One numbered attempt from resolving to starting (or failed); a newer attempt, a close
    // or the page's end makes it stop at its next check.
    QCoro::Task<> runOpenAttempt();
    bool isStale(int attempt) const;
    void invalidatePendingWork();

    // Failures.
    void failOpen(int attempt, OpenFailureKind kind, std::optional<QString> detail = {});
    QCoro::Task<> failOpenForCredentials(int attempt, CredentialStatus status,
                                         std::optional<QString> detail);
    bool showUnsupportedVideoIfRefused() override;
    void showUnsupportedVideo(const UnsupportedVideo& verdict);
    void onFileEnded(const FileEndError& error);
    void applyFileEnd(const FileEndError& error);
    void clearCertificateFailure();
    void retryNow();
    void retryOpen();
    void restartOpen();
    // "handled" or "ignored".
    QString handleStartupKey(int key);

    // Engine signals.
    void checkStarted() override;
    void openTimedOut() override;
    void onEnded(const PlaybackEndSignal& signal);
    void onInterrupted(const PlaybackEndSignal& signal);
    void onTlsFailure(std::shared_ptr<PlaybackTlsFailure> failure);
    void onVideoRouteChanged(const VideoRouteChange& change);

    // Queue navigation. A move needs a started open, no switch running and the page open;
    // one asked for meanwhile is dropped, not queued.
    bool canNavigateQueue() const;
    QCoro::Task<> playNext(bool byViewer = true);
    QCoro::Task<> playPrevious();
    QCoro::Task<> playAtIndex(int index);
    // A switch to `item` in the open page, on the same lease. Engine signals about the new
    // file that come meanwhile are held back and replayed at the end while they still hold.
    QCoro::Task<> switchToItem(PlayerMediaItem item, QString reason, bool byViewer = true);
    // On to the next unwatched item by itself, saying how many watched ones it passed.
    QCoro::Task<> playNextAuto();
    // The automatic intro and credits skips, on every position tick of a started open.
    void handleAutoSkip();
    void applyMarkersFromHandle(const PlaybackHandle& handle) override;

private:
    QCoro::Task<> showUnrecognizedFormat(UnsupportedVideo verdict);
    QCoro::Task<> credentialsAfterFileEnd(FileEndError error);
    QCoro::Task<> handleEnd(PlaybackEndSignal signal, bool interrupted);
    QCoro::Task<> switchSteps(PlayerMediaItem item);
    void applyVideoRouteChange(const VideoRouteChange& change);

    PlayerPageController& page_;
};

} // namespace kestro
