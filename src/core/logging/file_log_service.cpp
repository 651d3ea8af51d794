/*
 * Queues log entries in memory and writes them in batches to a rotating set of text files, which
 * can also be listed, measured, cleared, copied and exported. log() formats an entry and enqueue()
 * stores it; flush(), driven by a timer, hands the whole queue to a one-thread pool, while
 * flushSync() writes on the calling thread. stateMutex_ guards the queue and the current path,
 * fileMutex_ the appends; where both are held, fileMutex_ is taken first. Entries stay in memory
 * until initialize() or clearLogs() has set currentFile_.
 */
#include "core/logging/file_log_service.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <climits>
#include <exception>
#include <new>
#include <vector>

#include "core/logging/debug_console.h"
#include "core/logging/log_redaction.h"
#include "core/preferences/preferences_store.h"
#include "core/storage/app_storage.h"
#include "core/storage/backup_exclusion.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kFileLogServiceTag = QStringLiteral("FileLogService");
const QString kConsolePrefix = QStringLiteral("[FileLogService] ");
const QString kLogBaseName = QStringLiteral("kestro_log");
// Begins with kLogBaseName, so an export's name passes isAppLogName() as well as isExportName().
const QString kExportPrefix = QStringLiteral("kestro_logs_");
const QString kToolkitName = QStringLiteral("Qt");

class FileLogError : public KestroError {
public:
    using KestroError::KestroError;
};

// The text of the exception being handled.
QString currentErrorText() {
    // Rethrows the exception to learn its type. Call it only inside a catch block: with no
    // exception being handled, `throw;` terminates the process.
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The service reports its own failures here instead of logging them, since an entry about a failed
// write would itself have to be written.
void reportOnConsole(const QString& what) {
    debugConsole(kConsolePrefix + what);
}

bool isAppLogName(const QString& name) {
    return name.startsWith(kLogBaseName) && name.endsWith(u".txt");
}
bool isExportName(const QString& name) {
    return name.startsWith(kExportPrefix) && name.endsWith(u".txt");
}
bool isSmbLogName(const QString& name) {
    return name.startsWith(u"smb_debug") && name.endsWith(u".log");
}

QString currentLogPath(const QString& directory) {
    return directory + u'/' + kLogBaseName + QStringLiteral(".txt");
}

// n = 0 is the current log; 1 (newest) to 4 (oldest) the rotated ones.
QString rotatedLogPath(const QString& directory, int n) {
    if (n == 0)
        return currentLogPath(directory);
    return directory + u'/' + kLogBaseName + u'.' + QString::number(n) + QStringLiteral(".txt");
}

// Current log first, then the rotated ones by number, then any other app log name.
int rotationRank(const QString& name) {
    if (name == kLogBaseName + QStringLiteral(".txt"))
        return 0;
    const QString middle = name.mid(kLogBaseName.size());
    if (middle.startsWith(u'.') && middle.endsWith(u".txt")) {
        bool ok = false;
        // For "kestro_log.3.txt" the middle is ".3.txt", six characters, so mid(1, 1) leaves "3"
        // and the rank is 3. "kestro_log.old.txt" fails the conversion and ranks last.
        const int n = middle.mid(1, middle.size() - 5).toInt(&ok);
        if (ok && n > 0)
            return n;
    }
    return INT_MAX;
}

// Compares the text of the absolute paths after "." and ".." are resolved: "/a/b/../c" equals
// "/a/c". Symbolic links are not resolved.
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

void makeDirectory(const QString& directory) {
    if (directory.isEmpty())
        throw FileLogError(QStringLiteral("No directory given"));
    // mkpath() also creates missing parents and succeeds when the directory already exists.
    if (!QDir().mkpath(directory))
        throw FileLogError(QStringLiteral("Could not create directory ") + directory);
}

// Plain files only: links are not followed.
QFileInfoList plainFilesIn(const QString& directory) {
    return QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                         QDir::NoSort);
}

void ensureFileExists(const QString& path) {
    makeDirectory(QFileInfo(path).absolutePath());
    QFile file(path);
    // Append keeps what an existing file holds; WriteOnly alone would empty it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw FileLogError(path + QStringLiteral(": ") + file.errorString());
}

QString readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileLogError(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() has no error result of its own and may return only part of the file, so the file's
    // error state is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw FileLogError(path + QStringLiteral(": ") + file.errorString());
    return QString::fromUtf8(bytes);
}

void removeFile(const QString& path) {
    QFile file(path);
    if (!file.remove())
        throw FileLogError(path + QStringLiteral(": ") + file.errorString());
}

// Deletes the plain files whose name passes the test; the first failure ends the work in
// this directory. Adds what it deleted to `count`.
void purgeDirectory(const QString& directory, bool (*nameTest)(const QString&), int& count) {
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return;
    try {
        for (const QFileInfo& entry : plainFilesIn(directory)) {
            if (!nameTest(entry.fileName()))
                continue;
            removeFile(entry.absoluteFilePath());
            // Counted after each deletion, so the total stays right when a later file fails.
            ++count;
        }
    } catch (...) {
        reportOnConsole(QStringLiteral("Log purge incomplete in ") + directory +
                        QStringLiteral(": ") + currentErrorText());
    }
}

QStringList listLogFiles(const QString& directory) {
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return {};
    struct Entry {
        QString path;
        QDateTime modified;
        int rank;
    };
    std::vector<Entry> entries;
    for (const QFileInfo& info : plainFilesIn(directory)) {
        if (!isAppLogName(info.fileName()))
            continue;
        // The time is read once per file. A comparison that asked the disk again could change its
        // answer during the sort, which std::sort does not allow.
        entries.push_back(
            {info.absoluteFilePath(), info.lastModified(), rotationRank(info.fileName())});
    }
    // Newest first. Files with equal times fall back to the rotation number, so the current log
    // precedes ".1" and ".1" precedes ".2"; the path settles what is left.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.path < b.path;
    });
    QStringList paths;
    for (const Entry& entry : entries)
        paths << entry.path;
    return paths;
}

// Moves every log up one number and starts an empty current log. With four rotated files, ".4" is
// deleted, ".3" becomes ".4", ".2" becomes ".3", ".1" becomes ".2" and the current log becomes
// ".1". Throws at the first step that fails, leaving the earlier steps done.
void rotate(const QString& currentPath) {
    const QString directory = QFileInfo(currentPath).absolutePath();
    const QString oldest = rotatedLogPath(directory, FileLogService::kRotatedFiles);
    if (QFileInfo::exists(oldest))
        removeFile(oldest);
    // Runs from the highest number down because QFile::rename() refuses a target that exists; each
    // step frees the name the next one needs. Gaps in the numbering are skipped.
    for (int n = FileLogService::kRotatedFiles - 1; n >= 0; --n) {
        const QString from = rotatedLogPath(directory, n);
        if (!QFileInfo::exists(from))
            continue;
        QFile file(from);
        if (!file.rename(rotatedLogPath(directory, n + 1)))
            throw FileLogError(from + QStringLiteral(": ") + file.errorString());
    }
    QFile fresh(currentPath);
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileLogError(currentPath + QStringLiteral(": ") + fresh.errorString());
}

// A file's lines; the empty text after a final line feed is not a line.
QStringList linesOf(const QString& text) {
    // "a\nb\n" splits into "a", "b" and an empty text, which is dropped. An empty file gives no
    // lines.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Makes the time fit for a file name and cuts the fraction: a time of 12:30:45.123 becomes
// 12-30-45. Two exports within one second therefore get the same name.
QString exportStamp(qint64 micros) {
    QString stamp = FileLogService::formatLocalTime(micros);
    stamp.replace(u':', u'-');
    const qsizetype point = stamp.indexOf(u'.');
    if (point >= 0)
        stamp.truncate(point);
    return stamp;
}

// Keeps the export at `keptPath` and the two others whose names sort highest, so at most three
// remain. The stamp runs from year to second in fixed widths, which makes descending name order
// newest first.
void pruneExports(const QString& directory, const QString& keptPath) {
    QStringList exports;
    for (const QFileInfo& info : plainFilesIn(directory)) {
        if (!isExportName(info.fileName()))
            continue;
        if (samePath(info.absoluteFilePath(), keptPath))
            continue;
        exports << info.absoluteFilePath();
    }
    std::sort(exports.begin(), exports.end(), std::greater<QString>());
    for (qsizetype i = 2; i < exports.size(); ++i)
        removeFile(exports[i]);
}

} // namespace

QString fileLogLevelLabel(FileLogLevel level) {
    switch (level) {
    case FileLogLevel::debug:
        return QStringLiteral("DEBUG");
    case FileLogLevel::info:
        return QStringLiteral("INFO");
    case FileLogLevel::warning:
        return QStringLiteral("WARN");
    case FileLogLevel::error:
        return QStringLiteral("ERROR");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("INFO");
}

// Works out where logs and exports go and which older places may hold leftovers. Only the export
// directory has a fallback, the documents folder; a failure to find the logs or documents
// directory reaches the caller.
QCoro::Task<FileLogLocations> FileLogLocations::forPlatform() {
    std::optional<QString> exportDirectory;
    try {
        exportDirectory = AppStorage::logExportsDirectory();
        // Thrown so that an unusable path takes the same fallback as a failed lookup.
        if (exportDirectory->isEmpty() || QDir::isRelativePath(*exportDirectory))
            throw FileLogError(QStringLiteral("no platform cache directory"));
    } catch (...) {
        exportDirectory.reset();
        reportOnConsole(QStringLiteral("Log export directory unavailable: ") + currentErrorText());
    }
    const QString logs = co_await AppStorage::logsDirectory();
    const QString documents = co_await AppStorage::userDocumentsDirectory();

    FileLogLocations locations;
    locations.logDirectory = logs;
    locations.exportDirectory = exportDirectory ? *exportDirectory : documents;
    // Compared by path, so this also holds when the export directory found above happens to be the
    // documents folder.
    locations.exportsInDocuments = samePath(locations.exportDirectory, documents);
    const QString legacyLogs = documents + QStringLiteral("/logs");
    // The legacy lists are purged at each initialize(), so a directory still in use must not get
    // into them. The same goes for the documents folder below.
    if (!samePath(legacyLogs, logs))
        locations.legacyLogDirectories << legacyLogs;
    if (!locations.exportsInDocuments)
        locations.legacyExportDirectories << documents;
    co_return locations;
}

FileLogService& FileLogService::instance() {
    // Never destroyed: the uncaught-error hooks may still log while the process ends.
    static FileLogService* const service = [] {
        // The first caller may be on any thread. The object is moved to the application's thread
        // because the flush timer is started there.
        auto* created = new FileLogService();
        if (QCoreApplication* app = QCoreApplication::instance();
            app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *service;
}

FileLogService& fileLog() {
    return FileLogService::instance();
}

FileLogService::FileLogService(LocationsResolver locationsResolver, PreferencesOpener preferences,
                               CancellableTimerStarter timers, QObject* parent)
    : QObject(parent), locationsResolver_(std::move(locationsResolver)),
      preferences_(std::move(preferences)), writer_(std::make_unique<QThreadPool>()),
      timers_(orQtTimers(std::move(timers))) {
    // Empty arguments get the platform's locations and the shared preferences store.
    if (!locationsResolver_)
        locationsResolver_ = [] { return FileLogLocations::forPlatform(); };
    if (!preferences_) {
        preferences_ = []() -> QCoro::Task<PreferencesStore*> {
            const SharedFuture<PreferencesStore*> opening = PreferencesStore::shared();
            co_return co_await opening.wait();
        };
    }
    writer_->setObjectName(QStringLiteral("FileLogWriter"));
    // One thread means that file jobs run one at a time, so listing, reading or clearing through
    // the pool never overlaps a flush() write.
    writer_->setMaxThreadCount(1);
}

void FileLogService::startFlushTimer() {
    // A new timer replaces (and cancels) the running one, as QTimer::start() restarts it.
    flushTimer_ = timers_(std::chrono::milliseconds(kFlushIntervalMs), [this] {
        startFlushTimer();
        spawn(flush(), kFileLogServiceTag);
    });
}

FileLogService::~FileLogService() {
    // Jobs on the pool use `this` and fileMutex_, so they have to end before the members are
    // destroyed. Entries still queued are not written here.
    writer_->waitForDone();
}

// Runs `work` on the writer thread and gives its result to the awaiting coroutine. File access in
// the coroutines below goes through here, which keeps disk waits off the calling thread.
template <typename F>
auto FileLogService::onWriter(F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    return runOn(*writer_, std::move(work));
}

const Clock& FileLogService::clock() const {
    return Clock::instance();
}

qint64 FileLogService::nowMicros() const {
    return clock().now().microsSinceEpoch;
}

QString FileLogService::formatLocalTime(qint64 microsSinceEpoch) {
    qint64 seconds = microsSinceEpoch / 1'000'000;
    qint64 micros = microsSinceEpoch % 1'000'000;
    // Division rounds towards zero, so a time before the epoch leaves a negative rest: -1 becomes
    // second -1 with 999,999 microseconds.
    if (micros < 0) {
        micros += 1'000'000;
        --seconds;
    }
    QString text =
        QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    text += u'.';
    // Three digits of milliseconds, and three more only when microseconds remain: 5,000 gives
    // ".005" and 5,020 gives ".005020".
    text += QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

QString FileLogService::formatEntry(FileLogLevel level, const QString& tag, const QString& message,
                                    const std::optional<QString>& error,
                                    const std::optional<QStringList>& stackTrace) const {
    QString entry = formatLocalTime(nowMicros());
    entry += QStringLiteral(" [") + fileLogLevelLabel(level) + QStringLiteral("] [") + tag +
             QStringLiteral("] ") + redactFreeText(message) + u'\n';
    if (error)
        entry += QStringLiteral("  Error: ") + redactFreeText(*error) + u'\n';
    if (stackTrace) {
        entry += QStringLiteral("  StackTrace:\n");
        // An element may hold several lines itself. Joining and splitting again makes the limit
        // count real lines and indents each of them.
        const QStringList traceLines = stackTrace->join(u'\n').split(u'\n');
        for (qsizetype i = 0; i < traceLines.size() && i < kStackTraceLines; ++i)
            entry += QStringLiteral("    ") + redactFreeText(traceLines[i]) + u'\n';
    }
    return entry;
}

void FileLogService::debug(const QString& tag, const QString& message,
                           const std::optional<QString>& error,
                           const std::optional<QStringList>& stackTrace) {
    log(FileLogLevel::debug, tag, message, error, stackTrace);
}

void FileLogService::info(const QString& tag, const QString& message,
                          const std::optional<QString>& error,
                          const std::optional<QStringList>& stackTrace) {
    log(FileLogLevel::info, tag, message, error, stackTrace);
}

void FileLogService::warning(const QString& tag, const QString& message,
                             const std::optional<QString>& error,
                             const std::optional<QStringList>& stackTrace) {
    log(FileLogLevel::warning, tag, message, error, stackTrace);
}

void FileLogService::error(const QString& tag, const QString& message,
                           const std::optional<QString>& error,
                           const std::optional<QStringList>& stackTrace) {
    log(FileLogLevel::error, tag, message, error, stackTrace);
}

void FileLogService::log(FileLogLevel level, const QString& tag, const QString& message,
                         const std::optional<QString>& error,
                         const std::optional<QStringList>& stackTrace) {
    try {
        enqueue(formatEntry(level, tag, message, error, stackTrace));
    } catch (const std::bad_alloc&) {
        // Logging never fails towards its caller; out of memory, the entry is dropped.
    }
}

// Adds an entry and drops the oldest ones while the queue exceeds its capacity, which is counted
// in QString characters. Callable from any thread; it never touches the log file.
void FileLogService::enqueue(QString entry) {
    bool warn = false;
    {
        QMutexLocker lock(&stateMutex_);
        queuedChars_ += entry.size();
        queue_.append(std::move(entry));
        bool dropped = false;
        // The newest entry is kept even when it alone exceeds the capacity.
        while (queuedChars_ > kQueueCapacityChars && queue_.size() > 1) {
            queuedChars_ -= queue_.front().size();
            queue_.removeFirst();
            dropped = true;
        }
        // One warning until a flush next takes the queue and resets the flag; otherwise a full
        // queue would report on every entry.
        if (dropped && !droppedWarned_) {
            droppedWarned_ = true;
            warn = true;
        }
    }
    // Reported after the lock is released, so that console output does not hold up other threads
    // that log.
    if (warn)
        reportOnConsole(QStringLiteral("Log queue full, dropping the oldest entries"));
}

// Empty until initialize() or clearLogs() has set the file.
QString FileLogService::currentFilePath() const {
    QMutexLocker lock(&stateMutex_);
    return currentFile_;
}

// A batch that flush() has already taken is no longer counted, even if its write is still running.
int FileLogService::queuedEntryCount() const {
    QMutexLocker lock(&stateMutex_);
    return int(queue_.size());
}

// Asks the resolver anew on each call; nothing is cached.
QCoro::Task<FileLogLocations> FileLogService::resolveLocations() {
    co_return co_await locationsResolver_();
}

// Rotates if needed, then appends the batch. The caller must hold fileMutex_. Neither step throws:
// a failure goes to the console, and a failed batch is not queued again.
void FileLogService::writeBatchLocked(const QString& path, const QStringList& batch) {
    try {
        const QFileInfo info(path);
        // The size is checked before the append, so a file can pass kRotationBytes by the length
        // of its last batch. If rotation fails, the entries are still appended to whatever file is
        // at the path.
        if (info.exists() && info.size() >= kRotationBytes)
            rotate(path);
    } catch (...) {
        reportOnConsole(QStringLiteral("Failed to check rotation: ") + currentErrorText());
    }
    try {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw FileLogError(path + QStringLiteral(": ") + file.errorString());
        // Entries already end with a line feed, so they are joined without a separator.
        const QByteArray bytes = batch.join(QString()).toUtf8();
        // QFile buffers its writes, so a full disk may show only at flush().
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw FileLogError(path + QStringLiteral(": ") + file.errorString());
    } catch (...) {
        reportOnConsole(QStringLiteral("Failed to flush: ") + currentErrorText());
    }
}

// Takes the whole queue under the lock and writes it on the writer thread. Entries logged
// meanwhile collect in the emptied queue for the next flush. A call made while another flush runs
// returns at once, without waiting for that one.
QCoro::Task<> FileLogService::flush() {
    QStringList batch;
    QString path;
    {
        QMutexLocker lock(&stateMutex_);
        // Without a current file the queue is left alone, so entries logged before initialize()
        // are kept for later.
        if (isFlushing_ || queue_.isEmpty() || currentFile_.isEmpty())
            co_return;
        isFlushing_ = true;
        batch.swap(queue_);
        queuedChars_ = 0;
        droppedWarned_ = false;
        path = currentFile_;
    }
    auto write = [this, batch, path] {
        QMutexLocker lock(&fileMutex_);
        writeBatchLocked(path, batch);
    };
    try {
        co_await onWriter(std::move(write));
    } catch (...) {
        // Caught here so that the flag below is reset in any case; left set, it would stop every
        // later flush().
        reportOnConsole(QStringLiteral("Failed to flush: ") + currentErrorText());
    }
    QMutexLocker lock(&stateMutex_);
    isFlushing_ = false;
}

void FileLogService::flushSync() {
    // Bounded wait: a hook that fires on the writer thread itself must not deadlock.
    if (!fileMutex_.tryLock(2000))
        return;
    QStringList batch;
    QString path;
    {
        // The queue is taken only once the file lock is held, so a timed-out wait above loses no
        // entries. Taking the locks in the opposite order elsewhere could deadlock with this.
        QMutexLocker lock(&stateMutex_);
        if (!queue_.isEmpty() && !currentFile_.isEmpty()) {
            batch.swap(queue_);
            queuedChars_ = 0;
            droppedWarned_ = false;
            path = currentFile_;
        }
    }
    if (!batch.isEmpty())
        writeBatchLocked(path, batch);
    fileMutex_.unlock();
}

// Deletes leftovers in two stages and answers how many files went. Legacy places are purged at
// each call; the current log and export directories only while the marker in the preferences is
// unset. The locations are taken by value so that they live in the coroutine across its awaits.
QCoro::Task<int> FileLogService::purgeEarlierLogs(FileLogLocations locations) {
    auto purgeLegacy = [locations] {
        int count = 0;
        for (const QString& directory : locations.legacyLogDirectories)
            purgeDirectory(directory, isAppLogName, count);
        for (const QString& directory : locations.legacyExportDirectories)
            purgeDirectory(directory, isExportName, count);
        return count;
    };
    int deleted = co_await onWriter(std::move(purgeLegacy));

    PreferencesStore* preferences = nullptr;
    try {
        // Without preferences the marker cannot be read, so the second stage is skipped and left
        // for a later start.
        preferences = co_await preferences_();
        if (!preferences)
            throw FileLogError(QStringLiteral("no preferences store"));
    } catch (...) {
        preferences = nullptr;
        reportOnConsole(QStringLiteral("Log purge skipped, preferences unavailable: ") +
                        currentErrorText());
    }
    if (!preferences || preferences->getBool(kPurgeMarkerKey).value_or(false))
        co_return deleted;

    // Covers directories still in use, so running it again would delete current logs and exports.
    // The marker prevents that.
    auto purgeUnredacted = [locations] {
        int count = 0;
        purgeDirectory(locations.logDirectory, isAppLogName, count);
        for (const QString& directory : locations.legacyLogDirectories)
            purgeDirectory(directory, isSmbLogName, count);
        purgeDirectory(locations.exportDirectory, isExportName, count);
        return count;
    };
    deleted += co_await onWriter(std::move(purgeUnredacted));
    try {
        // Set after the purge, so a process that ends midway starts this stage again.
        // purgeDirectory() reports failures without throwing, so the marker records the attempt,
        // not a complete deletion.
        co_await preferences->setBool(kPurgeMarkerKey, true);
    } catch (...) {
        reportOnConsole(QStringLiteral("Could not record the log purge: ") + currentErrorText());
    }
    co_return deleted;
}

// Prepares the directory, purges old files, opens the current log and starts the timer. Never
// fails towards the caller: after an error before the path is set, currentFile_ stays as it was
// and entries keep collecting in the bounded queue.
QCoro::Task<> FileLogService::initialize() {
    try {
        const FileLogLocations locations = co_await resolveLocations();
        auto prepare = [directory = locations.logDirectory] { makeDirectory(directory); };
        co_await onWriter(std::move(prepare));
        BackupExclusion::exclude(locations.logDirectory);
        // Has to come before the current log is created, because the second stage deletes app logs
        // in this same directory.
        const int deleted = co_await purgeEarlierLogs(locations);
        const QString path = currentLogPath(locations.logDirectory);
        auto open = [this, path] {
            QMutexLocker lock(&fileMutex_);
            ensureFileExists(path);
        };
        co_await onWriter(std::move(open));
        {
            QMutexLocker lock(&stateMutex_);
            // From here on flush() and flushSync() may write. It is set only once the file is
            // known to open.
            currentFile_ = path;
        }
        // The timer belongs to the service's thread.
        QMetaObject::invokeMethod(this, [this] { startFlushTimer(); });
        info(kFileLogServiceTag, QStringLiteral("Log service initialized"));
        if (deleted > 0) {
            info(kFileLogServiceTag,
                 QStringLiteral("Deleted ") + QString::number(deleted) +
                     QStringLiteral(" log file(s) left by earlier versions (unredacted, "
                                    "or exports out of place)"));
        }
    } catch (...) {
        reportOnConsole(QStringLiteral("Failed to initialize: ") + currentErrorText());
    }
}

// Newest file first; empty when the directory does not exist yet.
QCoro::Task<QStringList> FileLogService::getLogFiles() {
    const FileLogLocations locations = co_await resolveLocations();
    auto list = [directory = locations.logDirectory] { return listLogFiles(directory); };
    co_return co_await onWriter(std::move(list));
}

QCoro::Task<qint64> FileLogService::getTotalLogSize() {
    const QStringList files = co_await getLogFiles();
    auto measure = [files] {
        qint64 total = 0;
        for (const QString& path : files) {
            const QFileInfo info(path);
            // Listing and measuring are separate jobs, and a write between them can rotate a file
            // away.
            if (info.exists())
                total += info.size();
        }
        return total;
    };
    co_return co_await onWriter(std::move(measure));
}

// Steps of 1024 with one decimal above bytes: 1023 gives "1023 B", 1536 gives "1.5 KB" and
// 1,048,576 gives "1.0 MB".
QString FileLogService::formatLogSize(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QCoro::Task<QString> FileLogService::getFormattedLogSize() {
    co_return formatLogSize(co_await getTotalLogSize());
}

// Deletes the logs and the app's own exports, then starts an empty current log. A log that cannot
// be deleted ends the work and its error reaches the caller. Queued entries are not discarded;
// they go into the new file.
QCoro::Task<> FileLogService::clearLogs() {
    const FileLogLocations locations = co_await resolveLocations();
    const QStringList files = co_await getLogFiles();
    const QString path = currentLogPath(locations.logDirectory);
    auto clear = [this, files, locations, path] {
        // Held through deletion and re-creation, so flushSync() on another thread cannot append to
        // a file that is about to go.
        QMutexLocker lock(&fileMutex_);
        for (const QString& file : files)
            if (QFileInfo::exists(file))
                removeFile(file);
        // Exports in the user's documents folder are left alone. Elsewhere a failure is only
        // reported, so the current log is still re-created below.
        if (!locations.exportsInDocuments) {
            try {
                if (QFileInfo(locations.exportDirectory).isDir()) {
                    for (const QFileInfo& info : plainFilesIn(locations.exportDirectory))
                        if (isExportName(info.fileName()))
                            removeFile(info.absoluteFilePath());
                }
            } catch (...) {
                reportOnConsole(QStringLiteral("Failed to clear exports: ") + currentErrorText());
            }
        }
        ensureFileExists(path);
    };
    co_await onWriter(std::move(clear));
    {
        QMutexLocker lock(&stateMutex_);
        // Also gives the service a file to write to when initialize() had failed.
        currentFile_ = path;
    }
    info(kFileLogServiceTag, QStringLiteral("Logs cleared"));
}

// Answers the last kRecentLines lines across all log files, oldest line first, under a heading.
// Flushes first so that queued entries are included.
QCoro::Task<QString> FileLogService::readRecentLogs() {
    co_await flush();
    const QStringList files = co_await getLogFiles();
    if (files.isEmpty())
        co_return QStringLiteral("No logs available");
    auto gather = [files] {
        std::vector<QStringList> tails; // newest file first
        qsizetype needed = kRecentLines;
        for (const QString& path : files) {
            if (!QFileInfo::exists(path))
                continue;
            const QStringList lines = linesOf(readWholeFile(path));
            // If 10 lines are needed and the newest file has 4, all 4 are taken and `needed` falls
            // to 6; the next older file then gives its last 6.
            const qsizetype take = std::min(needed, lines.size());
            tails.push_back(lines.mid(lines.size() - take));
            needed -= take;
            if (needed == 0)
                break;
        }
        QStringList gathered;
        // The tails were gathered newest file first, so they are joined in reverse to read in
        // order of time.
        for (auto it = tails.rbegin(); it != tails.rend(); ++it)
            gathered += *it;
        const QString text = QStringLiteral("=== ") + kToolkitName +
                             QStringLiteral(" App Logs ===\n") + gathered.join(u'\n') + u'\n';
        return redactFreeText(text);
    };
    co_return co_await onWriter(std::move(gather));
}

QCoro::Task<> FileLogService::copyLogsToClipboard() {
    const QString text = co_await readRecentLogs();
    // QGuiApplication::clipboard() needs a GUI application, so a process without one gets an error
    // instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw FileLogError(QStringLiteral("No clipboard available"));
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// Writes all logs with a device header into one new file and answers its path. Flushes first so
// that queued entries are included; a failure to read or write reaches the caller.
QCoro::Task<QString> FileLogService::exportLogs() {
    co_await flush();
    const QStringList files = co_await getLogFiles();
    const FileLogLocations locations = co_await resolveLocations();
    // Read once, so the file name and the "Exported" line show the same moment.
    const qint64 now = nowMicros();
    auto write = [files, locations, now] {
        makeDirectory(locations.exportDirectory);
        const QString path =
            QDir(locations.exportDirectory)
                .absoluteFilePath(kExportPrefix + exportStamp(now) + QStringLiteral(".txt"));
        const QString heavy(60, u'=');
        const QString rule(40, u'=');
        const QString dashes(40, u'-');
        QString content;
        const auto line = [&content](const QString& text) {
            content += text;
            content += u'\n';
        };
        line(heavy);
        line(QStringLiteral("Kestro Debug Logs"));
        line(QStringLiteral("Exported: ") + formatLocalTime(now));
        line(heavy);
        line(QString());
        line(QStringLiteral("Device Info:"));
        line(QStringLiteral("  Platform: ") + QSysInfo::kernelType().toLower());
        line(QStringLiteral("  Version: ") + QSysInfo::prettyProductName());
        line(QString());
        line(rule);
        line(kToolkitName + QStringLiteral(" App Logs"));
        line(rule);
        // The list is newest first; going backwards puts the oldest file at the top. A file
        // rotated away since the listing is skipped.
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            if (!QFileInfo::exists(*it))
                continue;
            line(dashes);
            line(QStringLiteral("File: ") + it->section(u'/', -1));
            line(dashes);
            line(readWholeFile(*it));
            line(QString());
        }

        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed
        // export leaves no partial file. An existing export of the same name is replaced.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw FileLogError(path + QStringLiteral(": ") + out.errorString());
        const QByteArray bytes = redactFreeText(content).toUtf8();
        if (out.write(bytes) != bytes.size() || !out.commit())
            throw FileLogError(path + QStringLiteral(": ") + out.errorString());

        // Older exports go only after the new one is in place, and never from the documents
        // folder. The export has succeeded by now, so a pruning error is only reported.
        if (!locations.exportsInDocuments) {
            try {
                pruneExports(locations.exportDirectory, path);
            } catch (...) {
                reportOnConsole(QStringLiteral("Could not prune old exports: ") +
                                currentErrorText());
            }
        }
        return path;
    };
    co_return co_await onWriter(std::move(write));
}

} // namespace kestro
