#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// One abnormal end of an earlier run, as the exit history keeps it.
struct StoredExitRecord {
    qint64 timestampMs = 0;
    // "CRASH_NATIVE", "ANR", ...
    QString reasonName = QStringLiteral("OTHER(-1)");
    bool operator==(const StoredExitRecord&) const = default;
};

// The exit history of earlier runs. This platform reports no process exits, so the capture
// finds nothing and no record is ever stored; its watermark is still read from its preference.
struct ExitHistoryStore {
    inline static const QString kWatermarkKey =
        QStringLiteral("diagnostics_last_seen_exit_timestamp_ms");

    // The newest exit time any capture has seen, in ms: the watermark preference, 0 when it is
    // absent, not an int or the store fails (none is the shared store). Never fails.
    static QCoro::Task<qint64> capturedThroughMs(
        std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);
    // The stored records, newest first: none here. Never fails.
    static QCoro::Task<std::vector<StoredExitRecord>> loadStored();
    // The capture of this start: done at once, there is nothing to capture.
    static SharedFuture<void> captureDone();
    // The statistics overlay's line of the last abnormal exit at most 7 days old: none, since
    // no exit is ever recorded here.
    static std::optional<QString> lastExitHudLine();
};

} // namespace kestro
