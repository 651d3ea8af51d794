#pragma once

#include <QCoroTask>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class Clock;
class PreferencesStore;

enum class FileLogLevel { debug, info, warning, error };

// "[DEBUG]", "[INFO]", "[WARN]", "[ERROR]" without the brackets.
QString fileLogLevelLabel(FileLogLevel level);

// Where the log service keeps and exports its files.
struct FileLogLocations {
    QString logDirectory;
    // The log-exports directory, or the user documents directory when that cannot be had.
    QString exportDirectory;
    bool exportsInDocuments = false;
    // Directories where earlier versions kept logs and exports; they are cleaned at start-up.
    QStringList legacyLogDirectories;
    QStringList legacyExportDirectories;

    // Resolves the directories through AppStorage. Fails when the logs directory or the user
    // documents directory cannot be resolved.
    static QCoro::Task<FileLogLocations> forPlatform();

    bool operator==(const FileLogLocations&) const = default;
};

// The application's log: entries are redacted, queued in memory and appended to
// "kestro_log.txt" every five seconds; the file is rotated at 2 MiB, keeping four older ones.
// log() and its shorthands may be called from any thread and never fail. The other operations
// belong to the UI thread; the file work itself runs on the service's own writer thread.
class FileLogService : public QObject {
    Q_OBJECT
public:
    using LocationsResolver = std::function<QCoro::Task<FileLogLocations>()>;
    // Opens the key-value preferences store for the one-time purge.
    using PreferencesOpener = std::function<QCoro::Task<PreferencesStore*>()>;

    static constexpr qint64 kRotationBytes = 2'097'152;
    static constexpr int kRotatedFiles = 4;
    static constexpr int kRecentLines = 500;
    static constexpr int kStackTraceLines = 10;
    static constexpr int kFlushIntervalMs = 5000;
    // Bound on the characters waiting in the queue (while no file is open they would otherwise
    // pile up for the rest of the run); the oldest entries go first.
    static constexpr qsizetype kQueueCapacityChars = 4 * 1024 * 1024;

    inline static const QString kPurgeMarkerKey =
        QStringLiteral("file_log_unredacted_logs_purged_v1");

    // The process's one instance, created on first use.
    static FileLogService& instance();

    // Defaults: FileLogLocations::forPlatform, the process clock (Clock::instance()),
    // PreferencesStore::shared() and QTimer for the flush timer.
    explicit FileLogService(LocationsResolver locationsResolver = {},
                            PreferencesOpener preferences = {}, CancellableTimerStarter timers = {},
                            QObject* parent = nullptr);
    ~FileLogService() override;

    // Prepares the directories and the current file, runs the one-time purge and starts the
    // flush timer. Never fails: a failure goes to the debug console, and the service keeps
    // queuing. May be called again (after the storage location is settled, say); the queued
    // entries then reach the file with the next flush.
    QCoro::Task<> initialize();

    // Each queues one entry of its level (see log()).
    void debug(const QString& tag, const QString& message,
               const std::optional<QString>& error = std::nullopt,
               const std::optional<QStringList>& stackTrace = std::nullopt);
    void info(const QString& tag, const QString& message,
              const std::optional<QString>& error = std::nullopt,
              const std::optional<QStringList>& stackTrace = std::nullopt);
    void warning(const QString& tag, const QString& message,
                 const std::optional<QString>& error = std::nullopt,
                 const std::optional<QStringList>& stackTrace = std::nullopt);
    void error(const QString& tag, const QString& message,
               const std::optional<QString>& error = std::nullopt,
               const std::optional<QStringList>& stackTrace = std::nullopt);
    // Queues one entry and returns: the time, "[LEVEL]", "[tag]" and the redacted message; then
    // "  Error: " and the redacted error, and "  StackTrace:" with the first ten lines of the
    // trace, each indented by four blanks and redacted.
    void log(FileLogLevel level, const QString& tag, const QString& message,
             const std::optional<QString>& error = std::nullopt,
             const std::optional<QStringList>& stackTrace = std::nullopt);

    // Writes the queue now. Returns at once while another flush writes, when the queue is
    // empty or when no file is open. Never fails.
    QCoro::Task<> flush();
    // Writes the queue on the calling thread before returning, waiting for a write in
    // progress: for the uncaught-error hooks, which run just before the process may end.
    void flushSync();

    // The app log files in the logs directory, newest first (absolute paths).
    QCoro::Task<QStringList> getLogFiles();
    QCoro::Task<qint64> getTotalLogSize();
    // "1023 B", "1.0 KB", "1.0 MB".
    QCoro::Task<QString> getFormattedLogSize();
    static QString formatLogSize(qint64 bytes);
    // Deletes logs and exports and starts an empty current file.
    QCoro::Task<> clearLogs();
    // The last 500 lines of the logs under a header, redacted; "No logs available" without logs.
    QCoro::Task<QString> readRecentLogs();
    // Puts readRecentLogs() on the system clipboard as plain text.
    QCoro::Task<> copyLogsToClipboard();
    // Writes all logs into one export file and returns its full path. Keeps the two previous
    // exports.
    QCoro::Task<QString> exportLogs();

    // The file entries are appended to; empty until initialize() has opened it.
    QString currentFilePath() const;
    // Entries waiting for the next flush.
    int queuedEntryCount() const;

    // Local ISO-8601 without zone: milliseconds, plus microseconds when they are not zero.
    static QString formatLocalTime(qint64 microsSinceEpoch);

private:
    template <typename F> auto onWriter(F work) -> QCoro::Task<std::invoke_result_t<F&>>;

    QCoro::Task<FileLogLocations> resolveLocations();
    QCoro::Task<int> purgeEarlierLogs(FileLogLocations locations);
    QString formatEntry(FileLogLevel level, const QString& tag, const QString& message,
                        const std::optional<QString>& error,
                        const std::optional<QStringList>& stackTrace) const;
    void enqueue(QString entry);
    void startFlushTimer();
    // Appends a batch to `path`, rotating first when needed; reports failures on the debug
    // console. The caller holds fileMutex_.
    void writeBatchLocked(const QString& path, const QStringList& batch);
    const Clock& clock() const;
    qint64 nowMicros() const;

    LocationsResolver locationsResolver_;
    PreferencesOpener preferences_;

    mutable QMutex stateMutex_; // queue_, queuedChars_, currentFile_, isFlushing_
    QStringList queue_;
    qsizetype queuedChars_ = 0;
    bool droppedWarned_ = false;
    QString currentFile_;
    bool isFlushing_ = false;

    QMutex fileMutex_; // one writer of the log files at a time
    std::unique_ptr<QThreadPool> writer_;
    CancellableTimerStarter timers_;
    std::shared_ptr<void> flushTimer_;
};

// The process's log service.
FileLogService& fileLog();

} // namespace kestro
