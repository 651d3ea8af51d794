/*
 * Deletes an old image index and its side files from the support folder, a set delay after the
 * first frame drawn. scheduleAfterFirstFrame() must arm it, frameDrawn() then starts the timer,
 * and the timer runs remove(), which deletes on the shared file pool. Failures are logged rather
 * than raised, and the deleted paths are announced if the object still exists.
 */
#include "core/image_cache/legacy_image_cache.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <filesystem>
#include <optional>

#include "core/image_cache/image_cache_worker.h"
#include "core/logging/file_log_service.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

const QString kLegacyImageCacheTag = QStringLiteral("ImageCache");
const QString kIndexName = QStringLiteral("libCachedImageData");
const QString kIndexExtension = QStringLiteral(".db");
// The empty suffix stands for the database itself; the others are the write-ahead log, shared
// memory and rollback journal that SQLite keeps beside it.
const QStringList kSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                            QStringLiteral("-journal")};

// Carries both results, because a failure part-way does not undo the deletions before it.
struct CleanUpOutcome {
    QStringList deleted;
    std::optional<QString> failure;
};

CleanUpOutcome deleteIndexFiles(const QString& directory) {
    namespace fs = std::filesystem;
    CleanUpOutcome outcome;
    try {
        // An undetermined location is an empty string, which would otherwise resolve against the
        // working directory.
        if (!QDir::isAbsolutePath(directory))
            throw ImageCacheError(QStringLiteral("no app-support folder"));
        for (const QString& suffix : kSuffixes) {
            const QString path = QDir(directory).filePath(kIndexName + kIndexExtension + suffix);
            const fs::path file(QFile::encodeName(path).toStdString());
            std::error_code ec;
            // The entry itself, so a dangling link is deleted too and a link's target never.
            if (!fs::exists(fs::symlink_status(file, ec)))
                continue;
            // Without an error, false means the entry vanished after the test above; that too ends
            // the run as a failure.
            if (!fs::remove(file, ec) || ec) {
                throw ImageCacheError(QStringLiteral("cannot delete %1: %2")
                                          .arg(path, QString::fromStdString(ec.message())));
            }
            outcome.deleted.append(path);
        }
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace

LegacyImageCache& LegacyImageCache::instance() {
    static auto* cache = new LegacyImageCache();
    return *cache;
}

LegacyImageCache::LegacyImageCache(std::function<QString()> supportDirectory,
                                   std::chrono::milliseconds delay, FileLogService* log,
                                   QObject* parent)
    : QObject(parent), supportDirectory_(std::move(supportDirectory)), delay_(delay), log_(log) {
    // The default is only stored here; the folder is looked up when remove() runs.
    if (!supportDirectory_) {
        supportDirectory_ = [] {
            return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        };
    }
}

FileLogService& LegacyImageCache::log() const {
    return log_ ? *log_ : fileLog();
}

// Arming again drops a pending timer, so the delay counts from the next frame.
void LegacyImageCache::scheduleAfterFirstFrame() {
    cancelTimer();
    waitingForFrame_ = true;
}

// Can be called for every frame: after the first one the flag is down and the call returns at
// once.
void LegacyImageCache::frameDrawn() {
    if (!waitingForFrame_)
        return;
    waitingForFrame_ = false;
    cancelTimer();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(delay_);
    connect(timer_, &QTimer::timeout, this, &LegacyImageCache::timerFired);
    timer_->start();
}

void LegacyImageCache::cancelTimer() {
    // timerFired() gets here from the timer's own signal, so the timer must not be deleted
    // directly.
    if (timer_)
        timer_->deleteLater();
    timer_ = nullptr;
}

void LegacyImageCache::timerFired() {
    cancelTimer();
    // The pointer is a parameter, not a capture: the closure dies with this statement, while
    // parameters live in the coroutine's frame until it ends.
    spawn(
        [](QPointer<LegacyImageCache> self) -> QCoro::Task<> {
            const QStringList deleted = co_await self->remove();
            if (self)
                emit self->cleanedUp(deleted);
        }(QPointer<LegacyImageCache>(this)),
        QStringLiteral("legacy image cache"));
}

QCoro::Task<QStringList> LegacyImageCache::remove() {
    // Taken before the await, after which the object may be gone; nothing beyond that point uses a
    // member.
    FileLogService& logService = log();
    QString directory;
    try {
        directory = supportDirectory_();
    } catch (const std::exception& error) {
        logService.warning(
            kLegacyImageCacheTag,
            QStringLiteral(
                "Deleting the pre-1.0.20 image cache index failed; retrying next launch"),
            QString::fromUtf8(error.what()));
        co_return QStringList{};
    }
    auto work = [directory] { return deleteIndexFiles(directory); };
    auto task = runOn(imageCacheFiles(), std::move(work));
    const CleanUpOutcome outcome = co_await std::move(task);
    // Paths deleted before a failure are still returned, though only the warning is logged. A run
    // that finds no files logs nothing.
    if (outcome.failure) {
        logService.warning(
            kLegacyImageCacheTag,
            QStringLiteral(
                "Deleting the pre-1.0.20 image cache index failed; retrying next launch"),
            *outcome.failure);
    } else if (!outcome.deleted.isEmpty()) {
        logService.info(kLegacyImageCacheTag,
                        QStringLiteral("Deleted the pre-1.0.20 image cache index (%1 "
                                       "item(s))")
                            .arg(outcome.deleted.size()));
    }
    QStringList deleted = outcome.deleted;
    co_return deleted;
}

} // namespace kestro
