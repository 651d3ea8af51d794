/*
 * Keeps dated engine log files and fills the current one from a background thread. Beginning a
 * session prunes old files, picks a name from the local time and records the path, but creates
 * nothing; the file appears once that path is handed to the writer's switchTo(). Paths and log
 * lines travel through one queue guarded by mutex_, so their order alone decides which file a line
 * lands in. The thread takes the queue in batches and does redaction and disk work without the
 * lock.
 */
#include "domain/diagnostics/mpv_log_sessions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

// The time in the names has a fixed width, so descending text order is newest first:
// mpv-20300102-000000 sorts before mpv-20300101-235959.
QStringList sessionsIn(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("mpv-*")}, QDir::Files))
        paths << info.absoluteFilePath();
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return paths;
}

// Call it only from inside a catch block, since std::current_exception() is null elsewhere.
void warnSessions(const QString& what) {
    fileLog().warning(QStringLiteral("Diagnostics"),
                      what + describeException(std::current_exception()));
}

} // namespace

std::optional<QString>& MpvLogSessions::currentSession() {
    static std::optional<QString> current;
    return current;
}

QCoro::Task<std::optional<QString>> MpvLogSessions::beginSession() {
    try {
        const QString folder = co_await DiagnosticsPaths::mpvDirectory();
        DiagnosticsPaths::ensureWritable(folder);
        const QStringList sessions = sessionsIn(folder);
        // Pruning runs before the new file exists, so the folder ends up with the kept ones plus
        // the new one. With five files, indexes 2, 3 and 4 are removed.
        for (qsizetype i = kKeptOlderSessions; i < sessions.size(); ++i)
            QFile::remove(sessions[i]);
        const QDateTime now = Clock::instance().now().toLocal().toDateTime();
        const QString path =
            folder + QStringLiteral("/mpv-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
            QStringLiteral(".log");
        currentSession() = path;
        co_return path;
    } catch (...) {
        warnSessions(QStringLiteral("MpvLogSessions.beginSession failed: "));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> MpvLogSessions::rotateIfOversized() {
    try {
        const std::optional<QString> current = currentSession();
        if (!current)
            co_return std::nullopt;
        const QFileInfo info(*current);
        // A session whose file has not been created yet counts as not oversized. A size of exactly
        // kRotateBytes does rotate.
        if (!info.exists() || info.size() < kRotateBytes)
            co_return std::nullopt;
        co_return co_await beginSession();
    } catch (...) {
        warnSessions(QStringLiteral("MpvLogSessions.rotateIfOversized failed: "));
        co_return std::nullopt;
    }
}

QCoro::Task<QStringList> MpvLogSessions::recentSessions() {
    try {
        const QString folder = co_await DiagnosticsPaths::mpvDirectory();
        co_return sessionsIn(folder);
    } catch (...) {
        warnSessions(QStringLiteral("MpvLogSessions.recentSessions failed: "));
        co_return QStringList{};
    }
}

// thread_ is declared last in the class, so the mutex, queue and flags that run() uses are
// initialized before the thread starts.
EngineLogSessionWriter::EngineLogSessionWriter() : thread_([this] { run(); }) {}

EngineLogSessionWriter::~EngineLogSessionWriter() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so that run() cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EngineLogSessionWriter::switchTo(const QString& path) {
    {
        const std::lock_guard lock(mutex_);
        // An item with a path is a switch, not a line. Lines queued before it still go to the
        // previous file.
        queue_.push_back({path, {}});
    }
    wake_.notify_all();
}

void EngineLogSessionWriter::write(const velune::PlayerLog& entry) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({std::nullopt, QStringLiteral("[%1] %2: %3").arg(entry.prefix,
                                                                          entry.level,
                                                                          entry.text)});
    }
    wake_.notify_all();
}

void EngineLogSessionWriter::drain() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: run() empties it before writing, and busy_ covers the batch
    // still on its way to the file.
    drained_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::unique_ptr<Subscription>
EngineLogSessionWriter::listen(const velune::StateStream<velune::PlayerLog>& log) {
    // The callback holds a bare this, so the subscription has to be dropped before the writer is
    // destroyed.
    return log.listen([this](const velune::PlayerLog& entry) { write(entry); });
}

void EngineLogSessionWriter::run() {
    int fd = -1;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping alone does not end the loop; what is still queued is written first.
        if (queue_.empty() && stopping_)
            break;
        // Taking the whole queue at once lets the lock go during file work, so write() does not
        // wait for the disk.
        std::deque<Item> batch = std::exchange(queue_, {});
        busy_ = true;
        lock.unlock();
        for (Item& item : batch) {
            if (item.path) {
                if (fd >= 0)
                    ::close(fd);
                // Created 0600 whatever the process's umask, since lines may name the user's media.
                fd = ::open(QFile::encodeName(*item.path).constData(),
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
                continue;
            }
            // Lines that arrive before the first switch, or after an open that failed, are dropped
            // until a later switch opens a file.
            if (fd < 0)
                continue;
            QString line = redactFreeText(item.line);
            if (!line.endsWith(u'\n'))
                line += u'\n';
            const QByteArray bytes = line.toUtf8();
            qsizetype written = 0;
            // ::write may take only part of the buffer: if 60 of 100 bytes go through, the next
            // pass sends the other 40. An error or a zero result gives up the rest of this line
            // only.
            while (written < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
                if (n <= 0)
                    break;
                written += n;
            }
        }
        lock.lock();
        busy_ = false;
        if (queue_.empty())
            drained_.notify_all();
    }
    lock.unlock();
    if (fd >= 0)
        ::close(fd);
}

} // namespace kestro
