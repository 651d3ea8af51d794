#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/engine/playback_tls.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

class QWindow;

namespace kestro {

class MpvThumbnailGenerator;
class ThumbnailRunGate;

// Who makes item thumbnails: the headless engine, or the platform's thumbnail service, which
// this platform does not have.
enum class ThumbnailBackend { mpv, system };
QString labelOf(ThumbnailBackend backend);  // "mpv", "system"
QString toString(ThumbnailBackend backend); // "ThumbnailBackend.mpv"

// The engine that answered a thumbnail request.
enum class ThumbnailEngine { mpv };

// What the system backend answers every request with.
QString systemThumbnailText();

// The name part of the files the facade writes: the first 16 hex digits of the MD5 of the text.
QString thumbnailMd5Prefix(const QString& text);

struct ThumbnailGenerationResult {
    bool success = false;
    // Relative to the cache root, on success.
    std::optional<QString> thumbnailPath;
    std::optional<QString> error;
    std::optional<ThumbnailEngine> engine;
    // Cancelled before it finished.
    bool stopped = false;
    // The input has no video track: no thumbnail can ever be made of it.
    bool noVideo = false;
    bool operator==(const ThumbnailGenerationResult&) const = default;
};

// A still's JPEG bytes when there are some, and how the request ended.
struct StillGrab {
    std::optional<QByteArray> bytes;
    QString outcome;
    bool operator==(const StillGrab&) const = default;
};

// Where a still's stream is read from.
struct StillInput {
    QString url;
    TextMap headers;
    PlaybackTlsPolicy tlsPolicy = PlaybackTlsPolicy::verify;
};
using StillInputSource = std::function<QCoro::Task<std::optional<StillInput>>()>;

// Says once that the app has gone to the background: the app state hidden or suspended, or
// the main window hidden or minimised.
class ForegroundWatch {
public:
    virtual ~ForegroundWatch() = default;
    virtual SharedFuture<void> left() const = 0;
    // Stops watching.
    virtual void dispose() = 0;

    // A watch on the app and its main window (the first top-level window when none is given);
    // `left` is settled at once when the app is in the background already.
    static std::unique_ptr<ForegroundWatch> app(QWindow* window = nullptr);
};
using ForegroundWatchFactory = std::function<std::unique_ptr<ForegroundWatch>()>;

// The front of the thumbnail services: picks the backend, makes item thumbnails into
// "thumbnails" and single stills through "smb_thumb_temp", and keeps one open still request per
// key. UI thread only.
class VideoFrameThumbnailGenerator {
public:
    static constexpr std::chrono::seconds kStillBound{90};

    struct Dependencies {
        std::shared_ptr<MpvThumbnailGenerator> headless;
        ThumbnailRunGate& gate;
        // The "headless_thumbs" gate; HeadlessThumbsGate::decide when empty.
        std::function<bool()> headlessOn;
        CancellableTimerStarter timers;
    };

    explicit VideoFrameThumbnailGenerator(Dependencies dependencies);
    ~VideoFrameThumbnailGenerator();
    VideoFrameThumbnailGenerator(const VideoFrameThumbnailGenerator&) = delete;
    VideoFrameThumbnailGenerator& operator=(const VideoFrameThumbnailGenerator&) = delete;

    // Creates "smb_thumb_temp" and "thumbnails" under the cache root.
    QCoro::Task<> init();
    ThumbnailBackend chosenBackend() const;
    // The system backend also when the headless engine says it is not available.
    ThumbnailBackend effectiveBackend() const;
    int maxConcurrency();

    // The item's thumbnail as "thumbnails/thumb_<md5 of id>.jpg"; engine failures come back as
    // results, never as errors.
    QCoro::Task<ThumbnailGenerationResult> generateThumbnail(TextMap headers, QString id,
                                                             QString sourceLabel,
                                                             PlaybackTlsPolicy tlsPolicy,
                                                             QString url);
    bool cancel(const QString& id);
    QCoro::Task<bool> canGrabStill();
    // One still at the position: stopped by a newer request of the key ("cancelled"), after
    // 90 s ("timed_out") and when `left` settles ("abandoned"); waits while the run gate is
    // closed. Expected failures are outcomes.
    QCoro::Task<StillGrab> grabStill(SharedFuture<void> left, QString key,
                                     std::chrono::milliseconds position, StillInputSource input);
    // Deletes the regular files directly in "smb_thumb_temp"; never fails.
    QCoro::Task<> cleanupTempFiles();
    QCoro::Task<> dispose();
    // Throws before init.
    QString tempDir() const;

private:
    struct StillRequest;
    QCoro::Task<StillGrab> runStill(std::shared_ptr<StillRequest> request, QString key,
                                    std::chrono::milliseconds position, StillInputSource input);

    Dependencies deps_;
    std::optional<QString> tempDir_;
    std::optional<QString> outputDir_;
    std::int64_t sequence_ = 0;
    std::map<QString, std::shared_ptr<StillRequest>> stills_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The generator as the background queue holds it.
class SmbThumbnailGenerator {
public:
    explicit SmbThumbnailGenerator(std::shared_ptr<VideoFrameThumbnailGenerator> inner)
        : inner_(std::move(inner)) {}

    QCoro::Task<> init() { return inner_->init(); }
    QCoro::Task<ThumbnailGenerationResult> generateThumbnail(TextMap headers, QString id,
                                                             QString sourceLabel,
                                                             PlaybackTlsPolicy tlsPolicy,
                                                             QString url) {
        return inner_->generateThumbnail(std::move(headers), std::move(id), std::move(sourceLabel),
                                         tlsPolicy, std::move(url));
    }
    QCoro::Task<StillGrab> grabStill(SharedFuture<void> left, QString key,
                                     std::chrono::milliseconds position, StillInputSource input) {
        return inner_->grabStill(std::move(left), std::move(key), position, std::move(input));
    }
    QCoro::Task<bool> canGrabStill() { return inner_->canGrabStill(); }
    int maxConcurrency() { return inner_->maxConcurrency(); }
    bool cancel(const QString& id) { return inner_->cancel(id); }
    QCoro::Task<> dispose() { return inner_->dispose(); }
    VideoFrameThumbnailGenerator& facade() { return *inner_; }

private:
    std::shared_ptr<VideoFrameThumbnailGenerator> inner_;
};

} // namespace kestro
