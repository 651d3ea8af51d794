#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "domain/history/history_service.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class PendingReportService;
class PlayerSession;
class SourceManager;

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
    // Every timer and wait of the run; QTimer ones when empty.
    CancellableTimerStarter timers;
};

} // namespace kestro
