#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "domain/diagnostics/release_analytics.h"
#include "domain/history/history_service.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "domain/thumbnail/exit_still.h"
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

// Where exit stills go: the item's thumbnail and its hero image; each answers the file's path.
struct PlaybackThumbnails {
    std::function<QCoro::Task<std::optional<QString>>(QString sourceId, QString path, QString title,
                                                      QByteArray bytes)>
        saveScreenshot;
    std::function<QCoro::Task<std::optional<QString>>(QString sourceId, QString path,
                                                      QByteArray bytes)>
        saveHero;
    // The item's thumbnail file, when it has one.
    std::function<std::optional<QString>(QString sourceId, QString path)> thumbnailPath;
    // The headless still of the item at the position (of `url` when a local file was opened);
    // empty without the background thumbnail queue.
    std::function<StillSource(std::optional<QString> url, QString sourceId, QString path,
                              std::chrono::milliseconds position)>
        headlessStill;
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
    // Where the exit still and the thumbnail of an item left go; none without a thumbnail store.
    std::optional<PlaybackThumbnails> thumbnails;
    // Where open-result events go; ReleaseAnalytics when empty.
    std::function<QCoro::Task<>(PlaybackOpenResultEvent)> reportOpenResult;
    // The subtitle holder whose facts end the watch-time diagnostics; none when null.
    Notifier<SubtitleState>* subtitles = nullptr;
    // The speed an open starts at; 1 when empty.
    std::function<double()> defaultPlaybackSpeed;
    // Every timer and wait of the run; QTimer ones when empty.
    CancellableTimerStarter timers;
};

} // namespace kestro
