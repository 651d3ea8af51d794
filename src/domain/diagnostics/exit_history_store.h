#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// One process exit as the platform reports it.
struct ExitReasonEntry {
    qint64 timestampMs = 0;
    int pid = 0;
    int reason = -1;
    QString reasonName = QStringLiteral("OTHER(-1)");
    int status = 0;
    std::optional<QString> description;
    int importance = 0;
    qint64 pssKb = 0;
    qint64 rssKb = 0;
    QString processName;
    bool hasTrace = false;

    bool operator==(const ExitReasonEntry&) const = default;
    // Numbers keep their integer part; KestroError when a value has the wrong kind.
    static ExitReasonEntry fromRaw(const QVariantMap& raw);
};

// One abnormal end of an earlier run, as the exit history keeps it.
struct StoredExitRecord {
    qint64 timestampMs = 0;
    // "CRASH_NATIVE", "ANR", ...
    QString reasonName = QStringLiteral("OTHER(-1)");
    std::optional<QString> signalName;
    std::optional<QString> faultAddressHex;
    std::optional<QString> topFrame;
    std::optional<QString> topFrameBuildId;
    // The record's own .json file.
    QString recordPath;
    // The .pb or .anr.txt file, and the .txt rendering.
    std::optional<QString> tracePbOrTextPath;
    std::optional<QString> decodedTextPath;
    int importance = 0;
    int pid = 0;
    qint64 rssKb = 0;

    bool operator==(const StoredExitRecord&) const = default;
    // "CRASH_NATIVE 06-10 14:03 SIGSEGV libfoo.so (bar+12)", in local time.
    QString hudLine() const;
};

// The exit history of earlier runs: abnormal exits the platform reports, kept as record files
// in diagnostics/exit, newest 8. Linux reports no exits, so nothing is stored here.
struct ExitHistoryStore {
    inline static const QString kWatermarkKey =
        QStringLiteral("diagnostics_last_seen_exit_timestamp_ms");
    static constexpr int kMaxEntries = 16;
    static constexpr int kMaxTraceBytes = 4 * 1024 * 1024;
    static constexpr int kKeptRecords = 8;

    // Stores the abnormal exits newer than the watermark, moves the watermark, prunes and reads
    // the last exit back. Never fails (none is the shared store).
    static QCoro::Task<> captureAtStartup(
        std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);
    // The newest exit time any capture has seen, in ms: the watermark preference, 0 when it is
    // absent, not an int or the store fails. Never fails.
    static QCoro::Task<qint64> capturedThroughMs(
        std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);
    // The stored records, newest first; a file that is not whole is skipped. Never fails.
    static QCoro::Task<std::vector<StoredExitRecord>> loadStored();
    // The last exit's hudLine when it is at most 7 days old.
    static std::optional<QString> lastExitHudLine();
    // The newest record as the capture of this process read it back.
    static std::optional<StoredExitRecord>& lastExit();
};

} // namespace kestro
