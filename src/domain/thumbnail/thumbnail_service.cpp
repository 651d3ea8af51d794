/*
 * Turns player stills into JPEG files in two folders under the cache root and records their
 * relative paths in the media reference rows. A still is decoded, cropped and scaled on the image
 * pool, then written under a name derived from the media reference id, so saving an item again
 * replaces its file. The thumbnail save also marks the state busy, holds cacheLock_ from file to
 * row, prunes the folder by the last measured size and then measures it anew. Measuring, pruning
 * and clearing go through a pool of one thread, one after the other. Code that resumes after an
 * await checks a QPointer before it publishes state.
 */
#include "domain/thumbnail/thumbnail_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/logging/debug_console.h"
#include "core/storage/app_storage.h"
#include "core/storage/private_files.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"

namespace kestro {
namespace {

// VideoFrameThumbnailGenerator writes its thumb_ files to this folder too, so measuring, pruning
// and clearing here take in those files as well.
const QString kThumbnailFolder = QStringLiteral("thumbnails");
const QString kHeroFolder = QStringLiteral("hero_screenshots");

// Hashing keeps separators and other special characters of an id out of the file name.
// getThumbnailPath() rebuilds the same name, so a changed scheme would leave files saved earlier
// unfound.
QString thumbnailFileName(const QString& mediaRefId) {
    return QStringLiteral("thumb_") + thumbnailHashText(mediaRefId) + QStringLiteral(".jpg");
}

// deleteHeroScreenshots() finds files by this name, while deleteHeroScreenshotsBySourceId() goes
// by the path stored in the row.
QString heroFileName(const QString& mediaRefId) {
    return QStringLiteral("hero_") + thumbnailHashText(mediaRefId) + QStringLiteral(".jpg");
}

// Two workers at most, as for every thumbnail job.
QThreadPool& imagePool() {
    return threadPool(QStringLiteral("Thumbnails"), 2);
}

// Replaces any file of that name.
void writeFile(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    // A short write throws just like a failed open. Both callers record the path only after this
    // function has returned.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error("Cannot write " + file.toStdString() + ": " +
                                 out.errorString().toStdString());
}

// Direct children, hidden ones included and links left out; subfolders are not entered. A missing
// folder gives an empty list, so its size is 0 and there is nothing to delete.
QFileInfoList regularFilesIn(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System);
}

// Walking and deleting the cache folder, which may hold thousands of files, stays off the UI
// thread.
QThreadPool& cacheFilesPool() {
    return threadPool(QStringLiteral("ThumbnailCacheFiles"), 1);
}

qint64 folderSize(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& file : regularFilesIn(folder))
        total += file.size();
    return total;
}

// Stops at the first file that cannot be deleted, with those before it already gone. clearCache()
// then ends with the exception and leaves the published size as it was.
void deleteFilesIn(const QString& folder) {
    for (const QFileInfo& file : regularFilesIn(folder)) {
        if (!QFile::remove(file.filePath()))
            throw std::runtime_error("Cannot delete " + file.filePath().toStdString());
    }
}

// Past the limit, deletes the oldest files until the running total is at most the target.
// `total` is the size measured before the newest file was written.
void pruneOldest(const QString& folder, qint64 total, qint64 limit, qint64 target) {
    // A total equal to the limit is still accepted. The gap between limit and target leaves room
    // for further saves before pruning starts again.
    if (total <= limit)
        return;
    QFileInfoList files = regularFilesIn(folder);
    // The folder is listed after the new file was written, so that file is a candidate too, though
    // its recent time normally puts it last.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    // With the service's figures, a total of 110,000,000 is past 104,857,600. If the oldest files
    // have 10,000,000 bytes each, the total falls to 100, 90 and then 80 million, which is under
    // 83,886,080, so three files go.
    for (const QFileInfo& file : files) {
        if (total <= target)
            break;
        // Read before the removal, because afterwards there is no file left to measure. The fresh
        // QFileInfo asks the disk instead of relying on what the listing may have cached.
        const qint64 length = QFileInfo(file.filePath()).size();
        QFile::remove(file.filePath());
        total -= length;
    }
}

// One member per entry: null stays null, numbers are written as numbers, anything else as the
// string of its text form.
std::string metadataJson(const QVariantMap& metadata) {
    // QVariantMap iterates in ascending key order and ordered_json keeps the order of insertion,
    // so the members come out sorted by key.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const QVariant& value = it.value();
        const std::string key = it.key().toStdString();
        if (value.isNull()) {
            object[key] = nullptr;
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            object[key] = value.toLongLong();
            break;
        // Has its own case because values above 9223372036854775807 do not fit the signed type
        // used for the other whole numbers.
        case QMetaType::ULongLong:
            object[key] = value.toULongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            object[key] = value.toDouble();
            break;
        // A bool lands here as well: true is written as a string, not as a JSON literal.
        default:
            object[key] = value.toString().toStdString();
        }
    }
    return object.dump();
}

} // namespace

// The values follow the field order: bytes, width, height, aspect, quality. Width ÷ height matches
// the aspect, so scaling after the crop does not distort; change the two together.
ThumbnailProcessParams ThumbnailProcessParams::thumbnail(QByteArray bytes) {
    return {std::move(bytes), 320, 180, 1.7777777777777777, 75};
}

ThumbnailProcessParams ThumbnailProcessParams::hero(QByteArray bytes) {
    return {std::move(bytes), 1920, 1080, 1.7777777777777777, 85};
}

// Needs a height and an aspect above 0, since it divides by both. prepareThumbnailImage() turns
// null images away before it calls this.
QRect thumbnailCropRect(QSize size, double aspect) {
    const double ratio = double(size.width()) / double(size.height());
    // Too wide: the full height stays and the sides are trimmed equally. 1920 × 800 has the ratio
    // 2.4, so the width becomes round(1422.2) = 1422 and the left edge (1920 − 1422) / 2 = 249.
    if (ratio > aspect) {
        const int width = int(std::lround(size.height() * aspect));
        return {(size.width() - width) / 2, 0, width, size.height()};
    }
    // Too tall: the full width stays. 1440 × 1080 has the ratio 1.33, so the height becomes 1440 ÷
    // 1.7778 = 810 and the top edge (1080 − 810) / 2 = 135.
    if (ratio < aspect) {
        const int height = int(std::lround(size.width() / aspect));
        return {0, (size.height() - height) / 2, size.width(), height};
    }
    return {QPoint(0, 0), size};
}

std::optional<QByteArray> prepareThumbnailImage(const ThumbnailProcessParams& params) {
    QImage image;
    if (!image.loadFromData(params.bytes) || image.isNull())
        return std::nullopt;
    // The crop has to come before the scaling, which ignores the aspect ratio: an uncropped 4:3
    // frame would come out stretched. An image smaller than the target is enlarged.
    const QImage cut = image.copy(thumbnailCropRect(image.size(), params.aspect));
    const QImage scaled =
        cut.scaled(params.width, params.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(params.quality);
    if (!writer.write(scaled))
        throw std::runtime_error("JPEG encoding failed: " + writer.errorString().toStdString());
    return out;
}

QString thumbnailHashText(const QString& mediaRefId) {
    // FNV-1a over the UTF-16 code units, kept to 63 bits so that it stays non-negative.
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : mediaRefId) {
        // The XOR before the multiplication is what makes this FNV-1a. Swapping the two steps
        // would change the names and cut the link to files already on disk.
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    // Hex without padding: at most 16 digits, fewer when the leading ones would be zero.
    return QString::number(hash >> 1, 16);
}

// Returns before the setup is done. Until thumbnailDir_ is set, getThumbnailPath() answers none,
// and clearCache() and measureCacheSize() return without doing anything.
ThumbnailService::ThumbnailService(AppDatabase& db, QObject* parent)
    : Notifier<ThumbnailState>(ThumbnailState{}, parent), db_(db) {
    spawn(initialize(), QStringLiteral("ThumbnailService"));
}

// State changes of this class pass through here. After dispose() they are dropped, yet a save in
// progress still writes its file and its row.
void ThumbnailService::update(ThumbnailState next) {
    if (mounted_)
        publish(std::move(next));
}

// The service may be destroyed during an await, so members are touched again only after the
// QPointer check. Measuring comes last because it needs thumbnailDir_.
QCoro::Task<> ThumbnailService::initialize() {
    QPointer<ThumbnailService> alive(this);
    QCoro::Task<> helperReady = ThumbnailPathHelper::init();
    co_await std::move(helperReady);
    if (!alive)
        co_return;
    QCoro::Task<QString> thumbnails = ensureFolder(thumbnailDir_, kThumbnailFolder);
    co_await std::move(thumbnails);
    if (!alive)
        co_return;
    QCoro::Task<QString> heroes = ensureFolder(heroDir_, kHeroFolder);
    co_await std::move(heroes);
    if (!alive)
        co_return;
    QCoro::Task<> measuring = measureCacheSize();
    co_await std::move(measuring);
}

// Keeps the path in the given member, so the folder is created on first use and known at once
// afterwards. Saves call it too and need not wait for initialize(). A failure leaves the member
// empty, and the next call tries again.
QCoro::Task<QString> ThumbnailService::ensureFolder(std::optional<QString>& folder, QString name) {
    if (folder) {
        // A copy: co_return moves from an lvalue.
        QString known = *folder;
        co_return known;
    }
    QPointer<ThumbnailService> alive(this);
    QCoro::Task<QString> rootTask = AppStorage::cacheRoot();
    const QString root = co_await std::move(rootTask);
    const QString path = QDir(root).filePath(name);
    QString reason;
    if (!makePrivateFolder(path, &reason))
        throw std::runtime_error("Cannot create " + path.toStdString() + ": " +
                                 reason.toStdString());
    // The reference points at a member and dangles once the service is gone; the local path can be
    // returned either way.
    if (alive)
        folder = path;
    co_return path;
}

QCoro::Task<std::optional<QString>>
ThumbnailService::saveScreenshotData(QString sourceId, QString path, QString title,
                                     QByteArray bytes, std::optional<QVariantMap> metadata) {
    debugConsole(QStringLiteral("[ThumbnailService] saveScreenshotData: isBusy=") +
                 (state().isBusy ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(", mounted=") +
                 (mounted_ ? QStringLiteral("true") : QStringLiteral("false")));
    // No suspension lies between this check and the update that sets the flag, so a second call on
    // the UI thread finds the first one busy. It is turned away, not queued.
    if (state().isBusy) {
        debugConsole(QStringLiteral("[ThumbnailService] saveScreenshotData: skipped - isBusy"));
        co_return std::nullopt;
    }
    QPointer<ThumbnailService> alive(this);
    update(state().copyWith(true));
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QString>> writing =
            writeScreenshot(sourceId, path, title, std::move(bytes), std::move(metadata));
        result = co_await std::move(writing);
    } catch (const std::exception& e) {
        const QString text = QString::fromStdString(e.what());
        debugConsole(QStringLiteral("[ThumbnailService] saveScreenshotData: error=") + text);
        // Leaves isBusy set; the update further down ends it for success and failure alike. An
        // image that does not decode does not come through here, so it gives none without an error
        // text.
        if (alive)
            update(state().copyWith(std::nullopt, text));
        result = std::nullopt;
    }
    if (!alive)
        co_return result;
    // The failure stays readable after the save; the next save clears it.
    update(state().copyWith(false, state().lastError));
    // Awaited before returning, so that the next save prunes by a size that already includes this
    // file.
    QCoro::Task<> measuring = measureCacheSize();
    co_await std::move(measuring);
    co_return result;
}

// The image is prepared before the lock is taken, so decoding does not hold up a clear of the
// cache. Writing, pruning and storing the row then follow under the lock.
QCoro::Task<std::optional<QString>>
ThumbnailService::writeScreenshot(QString sourceId, QString path, QString title, QByteArray bytes,
                                  std::optional<QVariantMap> metadata) {
    QPointer<ThumbnailService> alive(this);
    QCoro::Task<QString> folderTask = ensureFolder(thumbnailDir_, kThumbnailFolder);
    const QString folder = co_await std::move(folderTask);
    QCoro::Task<std::optional<QByteArray>> preparing =
        runOn(imagePool(), [params = ThumbnailProcessParams::thumbnail(std::move(bytes))] {
            return prepareThumbnailImage(params);
        });
    const std::optional<QByteArray> jpeg = co_await std::move(preparing);
    if (!jpeg || !alive) {
        debugConsole(QStringLiteral("[ThumbnailService] saveScreenshotData: thumbnailPath=null"));
        co_return std::nullopt;
    }
    const QString mediaRefId = MediaRefDao::idFor(sourceId, path);
    const QString file = QDir(folder).filePath(thumbnailFileName(mediaRefId));
    // From the file to its row, no clear of the cache runs in between.
    QCoro::Task<AsyncMutex::Lease> locking = cacheLock_.lock();
    // The lease is a local of the coroutine, so it lasts through the upsert below and is released
    // on return or exception.
    const AsyncMutex::Lease lease = co_await std::move(locking);
    if (!alive)
        co_return std::nullopt;
    // The figure is the one measured before this save's file was written.
    QCoro::Task<> writing = runOn(cacheFilesPool(), [folder, file, bytes = *jpeg,
                                                     total = state().cacheSize] {
        // The job works on copies, cacheSize among them, because state() belongs to the UI thread.
        // As the write comes first, a failed one prunes nothing.
        writeFile(file, bytes);
        pruneOldest(folder, total, kCacheLimitBytes, kCacheTargetBytes);
    });
    co_await std::move(writing);
    debugConsole(QStringLiteral("[ThumbnailService] saveScreenshotData: thumbnailPath=") + file);

    // The row gets the helper's relative form of the path, while the caller gets the absolute one.
    MediaRefsCompanion row =
        MediaRefsCompanion::insert(mediaRefId, sourceId, path, title, Clock::instance().now(),
                                   Slot<QString>(ThumbnailPathHelper::toRelativePath(file)));
    if (metadata)
        row.metadata = QString::fromStdString(metadataJson(*metadata));
    QCoro::Task<> upserting = db_.mediaRefDao().upsertMediaRef(std::move(row));
    co_await std::move(upserting);
    debugConsole(QStringLiteral("[ThumbnailService] saveScreenshotData: mediaRef updated"));
    co_return file;
}

// Independent of the thumbnail save: it neither looks at isBusy nor publishes state, and its
// failures go to the log alone. It takes no cacheLock(), since clearCache() deletes in the
// thumbnails folder and not in this one.
QCoro::Task<std::optional<QString>>
ThumbnailService::saveHeroScreenshot(QString sourceId, QString path, QByteArray bytes) {
    try {
        QCoro::Task<QString> folderTask = ensureFolder(heroDir_, kHeroFolder);
        const QString folder = co_await std::move(folderTask);
        QCoro::Task<std::optional<QByteArray>> preparing =
            runOn(imagePool(), [params = ThumbnailProcessParams::hero(std::move(bytes))] {
                return prepareThumbnailImage(params);
            });
        const std::optional<QByteArray> jpeg = co_await std::move(preparing);
        if (!jpeg) {
            debugConsole(
                QStringLiteral("[ThumbnailService] saveHeroScreenshot: image processing failed"));
            co_return std::nullopt;
        }
        const QString mediaRefId = MediaRefDao::idFor(sourceId, path);
        const QString file = QDir(folder).filePath(heroFileName(mediaRefId));
        // The file is written before the row is updated, so a failed write does not leave the row
        // pointing at an image that was not stored.
        writeFile(file, *jpeg);
        const QString relative = ThumbnailPathHelper::toRelativePath(file);
        QCoro::Task<qint64> recording = db_.mediaRefDao().updateHeroThumbnail(mediaRefId, relative);
        co_await std::move(recording);
        debugConsole(QStringLiteral("[ThumbnailService] saveHeroScreenshot: saved to ") + file +
                     QStringLiteral(" (stored as ") + relative + u')');
        co_return file;
    } catch (const std::exception& e) {
        debugConsole(QStringLiteral("[ThumbnailService] saveHeroScreenshot: error - ") +
                     QString::fromStdString(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<> ThumbnailService::deleteHeroScreenshot(QString mediaRefId) {
    QCoro::Task<> deleting = deleteHeroScreenshots({mediaRefId});
    co_await std::move(deleting);
}

// Files go before the stored values. If a delete throws, no value has been cleared yet, and a
// repeated call skips the files already gone and carries on.
QCoro::Task<> ThumbnailService::deleteHeroScreenshots(QStringList mediaRefIds) {
    QCoro::Task<QString> folderTask = ensureFolder(heroDir_, kHeroFolder);
    const QString folder = co_await std::move(folderTask);
    for (const QString& id : mediaRefIds) {
        const QString file = QDir(folder).filePath(heroFileName(id));
        // A missing file is no error; its stored value is still cleared below.
        if (!QFileInfo::exists(file))
            continue;
        if (!QFile::remove(file))
            throw std::runtime_error("Cannot delete " + file.toStdString());
        debugConsole(QStringLiteral("[ThumbnailService] deleteHeroScreenshot: deleted ") + file);
    }
    MediaRefDao& refs = db_.mediaRefDao();
    // The closure holds its own copy of the ids and clears through the connection it is handed,
    // which keeps the updates inside the one transaction.
    auto clear = [&refs, mediaRefIds](DbConnection& c) {
        for (const QString& id : mediaRefIds)
            refs.clearHeroThumbnail(c, id);
    };
    QCoro::Task<> clearing = db_.transaction(std::move(clear));
    co_await std::move(clearing);
}

// Takes the files from the paths stored in the rows instead of rebuilding hashed names. A failed
// delete throws and leaves the files of later rows in place.
QCoro::Task<> ThumbnailService::deleteHeroScreenshotsBySourceId(QString sourceId) {
    QCoro::Task<QString> folderTask = ensureFolder(heroDir_, kHeroFolder);
    co_await std::move(folderTask);
    QCoro::Task<MediaRefDao::Rows> reading = db_.mediaRefDao().getMediaRefsBySourceId(sourceId);
    const MediaRefDao::Rows rows = co_await std::move(reading);
    for (const MediaRefRow& row : rows) {
        if (!row.heroThumbnail)
            continue;
        const QString file = ThumbnailPathHelper::toAbsolutePathSync(*row.heroThumbnail);
        if (!QFileInfo::exists(file))
            continue;
        if (!QFile::remove(file))
            throw std::runtime_error("Cannot delete " + file.toStdString());
        debugConsole(
            QStringLiteral("[ThumbnailService] deleteHeroScreenshotsBySourceId: deleted ") + file);
    }
}

// Looks at the disk on each call, so a thumbnail pruned or cleared in the meantime gives none
// instead of a dead path.
std::optional<QString> ThumbnailService::getThumbnailPath(const QString& mediaRefId) const {
    if (!thumbnailDir_)
        return std::nullopt;
    const QString file = QDir(*thumbnailDir_).filePath(thumbnailFileName(mediaRefId));
    if (!QFileInfo::exists(file))
        return std::nullopt;
    return file;
}

QCoro::Task<> ThumbnailService::clearCache() {
    if (!thumbnailDir_)
        co_return;
    QPointer<ThumbnailService> alive(this);
    QCoro::Task<> deleting = runOn(cacheFilesPool(), [folder = *thumbnailDir_] {
        deleteFilesIn(folder);
    });
    co_await std::move(deleting);
    // Publishes 0 without measuring, which holds because the caller keeps saves out through
    // cacheLock(). Naming no error here also clears lastError.
    if (alive)
        update(state().copyWith(std::nullopt, std::nullopt, 0));
}

QCoro::Task<> ThumbnailService::measureCacheSize() {
    if (!thumbnailDir_)
        co_return;
    QPointer<ThumbnailService> alive(this);
    QCoro::Task<qint64> measuring =
        runOn(cacheFilesPool(), [folder = *thumbnailDir_] { return folderSize(folder); });
    const qint64 total = co_await std::move(measuring);
    // state() is read after the await, so changes made meanwhile are kept. lastError is passed on
    // because copyWith() would otherwise clear it.
    if (alive)
        update(state().copyWith(std::nullopt, state().lastError, total));
}

} // namespace kestro
