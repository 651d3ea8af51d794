#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "domain/history/history_service.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class DanmakuNotifier;
class DownloadManager;
class PendingReportService;
class PlayerSession;
class PlayerSubtitleChoice;
class SourceManager;
class StreamingSidecarLoader;

// The local watch history as a run uses it.
struct PlaybackHistoryAccess {
    std::function<QCoro::Task<>(HistoryPlayback)> updatePosition;
    std::function<QCoro::Task<std::optional<HistoryItem>>(QString sourceId, QString path)> item;
};

// What a run plays with and reports to; nothing of it is owned.
struct PlaybackRunServices {
    // The registry's session behind NotifierPlayerSession when null.
    PlayerSession* session = nullptr;
    // Without one, items play from their own URL and no server is reported to.
    SourceManager* sources = nullptr;
    // Where progress reports a server missed wait for a replay; without one they are dropped.
    PendingReportService* pendingReports = nullptr;
    std::optional<PlaybackHistoryAccess> history;
    // Whether the app settings resume items; on when empty.
    std::function<bool()> resumePlayback;
    // The preferred subtitle language of the settings; none when empty.
    std::function<std::optional<QString>()> subtitleLanguage;
    // The finished downloads: an item with one plays its file, with the subtitles beside it.
    // The registry's when it has one; without one nothing is played from a download.
    DownloadManager* downloads = nullptr;
    // The automatic subtitle choice and the loading of the handle's subtitle files; over the
    // registry's SubtitleNotifier with the registry's session, none otherwise.
    PlayerSubtitleChoice* subtitleChoice = nullptr;
    // Streams the subtitle files beside a video of a file-tree source; with the registry's
    // session, the registry's; none otherwise.
    StreamingSidecarLoader* sidecarLoader = nullptr;
    // The folder the sidecar copies root lies in; the app's private temporary one when none.
    std::optional<QString> sidecarCopiesBase;
    // The bullet comments of the played item; none without a library, and then no comments.
    DanmakuNotifier* danmaku = nullptr;
    // Whether the viewer has comments switched on; off when empty.
    std::function<bool()> commentsEnabled;
    // Every timer and wait of the run; QTimer ones when empty.
    CancellableTimerStarter timers;
};

} // namespace kestro
