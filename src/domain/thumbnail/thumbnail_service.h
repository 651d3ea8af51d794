#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "toolkit/async/async_mutex.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class AppDatabase;

// What the thumbnail service shows the storage settings and the player page.
struct ThumbnailState {
    // A screenshot save is running.
    bool isBusy = false;
    // The text of the error the last failed save threw.
    std::optional<QString> lastError;
    // Bytes of the regular files directly in "thumbnails", as last measured.
    qint64 cacheSize = 0;

    // isBusy and cacheSize keep their values when not given; lastError always takes the given
    // one, so a change that names none clears it.
    ThumbnailState copyWith(std::optional<bool> busy = std::nullopt,
                            std::optional<QString> error = std::nullopt,
                            std::optional<qint64> size = std::nullopt) const {
        return {busy.value_or(isBusy), std::move(error), size.value_or(cacheSize)};
    }
    bool operator==(const ThumbnailState&) const = default;
};

// One image to cut to an aspect, scale and encode as JPEG.
struct ThumbnailProcessParams {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    double aspect = 16.0 / 9.0;
    int quality = 75;

    // 320 × 180 at quality 75, for lists.
    static ThumbnailProcessParams thumbnail(QByteArray bytes);
    // 1920 × 1080 at quality 85, for the hero spotlight.
    static ThumbnailProcessParams hero(QByteArray bytes);
};

// The centred part of an image of `size` that has the aspect `aspect` (width ÷ height).
QRect thumbnailCropRect(QSize size, double aspect);

// The request's image cut, scaled and encoded; none when the bytes decode to no image. An
// encoding failure throws. Blocking: run it off the UI thread.
std::optional<QByteArray> prepareThumbnailImage(const ThumbnailProcessParams& params);

// The name part of a media reference's thumbnail and hero files: lowercase hex of a hash of
// the id's characters alone, the same in every run (qHash is seeded per process).
QString thumbnailHashText(const QString& mediaRefId);

// The item thumbnails and hero images the app cuts from player stills, and their media_refs
// values. Everything but image preparation runs on the UI thread.
class ThumbnailService : public Notifier<ThumbnailState> {
public:
    // Saved thumbnails past this many bytes prune the oldest files ...
    static constexpr qint64 kCacheLimitBytes = 104'857'600;
    // ... until the running total is at most this.
    static constexpr qint64 kCacheTargetBytes = 83'886'080;

    // Starts setting up the path helper and both folders and measuring, without awaiting it.
    explicit ThumbnailService(AppDatabase& db, QObject* parent = nullptr);

    // Writes the still as the item's 320 × 180 thumbnail and records it; the absolute path,
    // or none when a save is running already, the image does not decode, or a step failed.
    QCoro::Task<std::optional<QString>>
    saveScreenshotData(QString sourceId, QString path, QString title, QByteArray bytes,
                       std::optional<QVariantMap> metadata = std::nullopt);
    // Writes the still as the item's 1920 × 1080 hero image; the absolute path or none.
    QCoro::Task<std::optional<QString>> saveHeroScreenshot(QString sourceId, QString path,
                                                           QByteArray bytes);
    // Deletes the item's hero file when there is one and clears its stored hero value.
    QCoro::Task<> deleteHeroScreenshot(QString mediaRefId);
    // The same for each item, the files one after the other, then the stored values in one
    // transaction (a whole series leaves history at once).
    QCoro::Task<> deleteHeroScreenshots(QStringList mediaRefIds);
    // Deletes the hero files the source's media references name; the rows stay.
    QCoro::Task<> deleteHeroScreenshotsBySourceId(QString sourceId);
    // The item's screenshot thumbnail when that file exists.
    std::optional<QString> getThumbnailPath(const QString& mediaRefId) const;
    // Deletes every saved thumbnail off the UI thread; hero images and rows stay. Run it under
    // cacheLock(), so that no save puts a file in the folder or names one in its row meanwhile.
    QCoro::Task<> clearCache();
    // Measures the folder again off the UI thread and publishes its size.
    QCoro::Task<> measureCacheSize();
    // Held by each save from writing its file to storing its row, and by a clear of the caches
    // over its whole run: a clear never leaves a row naming a deleted file, or deletes a file
    // half written.
    AsyncMutex& cacheLock() { return cacheLock_; }

    // Stops publishing; later results are dropped.
    void dispose() { mounted_ = false; }

private:
    QCoro::Task<> initialize();
    QCoro::Task<QString> ensureFolder(std::optional<QString>& folder, QString name);
    QCoro::Task<std::optional<QString>> writeScreenshot(QString sourceId, QString path,
                                                        QString title, QByteArray bytes,
                                                        std::optional<QVariantMap> metadata);
    void update(ThumbnailState next);

    AppDatabase& db_;
    std::optional<QString> thumbnailDir_;
    std::optional<QString> heroDir_;
    bool mounted_ = true;
    AsyncMutex cacheLock_;
};

} // namespace kestro
