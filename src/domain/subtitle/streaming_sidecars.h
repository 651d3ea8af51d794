#pragma once

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/network/cancel_token.h"
#include "domain/capabilities/folder_browsable.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One file of the video's folder listing (folders are left out).
struct SidecarFile {
    QString name;
    // The item's path in the source, or its id when it has none.
    QString path;
    std::optional<qint64> sizeBytes;
    std::optional<Timestamp> modifiedAt;
    bool operator==(const SidecarFile&) const = default;
};

// A file chosen for streaming, with the ".sub" data file of a VobSub ".idx".
struct SidecarPick {
    SidecarFile file;
    std::optional<SidecarFile> pair;
    // Both sizes together; nothing when one of them is unknown.
    std::optional<qint64> sizeBytes() const;
    bool operator==(const SidecarPick&) const = default;
};

// A sidecar the engine took, by its local copy.
struct LoadedSidecar {
    QString name;
    std::optional<QString> language;
    QString path;
    bool partial = false;
    // name + " (lang=" + language + ")".
    QString toString() const;
    bool operator==(const LoadedSidecar&) const = default;
};

// The handle of one load. Held by its caller and by the loader (the two newest); the load's
// coroutine holds it too, so it lives until the load ends.
class SidecarLoad {
public:
    SidecarLoad() = default;
    SidecarLoad(const SidecarLoad&) = delete;
    SidecarLoad& operator=(const SidecarLoad&) = delete;

    // In the order the engine took them.
    std::vector<LoadedSidecar> added() const { return added_; }
    // Every local path handed to the engine, refused ones included.
    QSet<QString> queuedPaths() const { return queuedPaths_; }
    // How many sidecars this load is going to add from the listing, or re-added from copies;
    // 0 when it ends without saying.
    SharedFuture<int> listedCount() const { return listedCount_.future(); }
    // After the first wave, or after remembered copies were re-added.
    SharedFuture<void> firstWave() const { return firstWave_.future(); }
    SharedFuture<void> done() const { return done_.future(); }
    bool isDone() const { return done_.isDone(); }
    bool cancelled() const { return cancelled_; }
    // Completes once the engine answered the last sidecar handed over.
    SharedFuture<void> idle() const;
    // Stops the load at its next step and the transfer in flight at once.
    void cancel();

private:
    friend class StreamingSidecarLoader;
    void finish();

    std::vector<LoadedSidecar> added_;
    QSet<QString> queuedPaths_;
    SharedFuture<int>::Promise listedCount_;
    SharedFuture<void>::Promise firstWave_;
    SharedFuture<void>::Promise done_;
    SharedFuture<void>::Promise cancelSignal_;
    bool cancelled_ = false;
    std::optional<CancelToken> cancelToken_;
    std::optional<SharedFuture<int>> lastReply_;
};

// What the player page hands to a load.
struct SidecarLoadRequest {
    QString sourceId;
    std::shared_ptr<FolderBrowsable> adapter;
    QString videoPath;
    // False once the page has moved on to other media.
    std::function<bool()> isCurrent;
    // Adds a local file as an unselected track: 0, -1000 without a reply in time, else the
    // engine's refusal.
    std::function<QCoro::Task<int>(QString path, QString name, std::optional<QString> language)> add;
    // Lower ranks are fetched first.
    std::function<int(const QString& name, const std::optional<QString>& language, bool partial)> rank;
    std::function<bool(const QString& name, const std::optional<QString>& language, bool partial)>
        fetchFirst;
    // Completed by the page once playback has really started.
    SharedFuture<void> started;
    // The stream may open local files beside it. FFmpeg's VobSub demuxer opens the ".sub" of
    // an ".idx" itself, through the remote protocol whitelist (which has no "file"), so
    // without this ".idx" picks and their pairs are skipped.
    bool mayOpenLocalFiles = false;
};

// Copies a source file to a local path; fails over maxBytes, and leaves no file when it fails.
using SidecarDownload = std::function<QCoro::Task<>(QString sourceId, QString path, QString localPath,
                                                    CancelToken token, qint64 maxBytes)>;

// The download operation and whoever serves it: a new server empties the loader's caches.
struct SidecarDownloader {
    const void* owner = nullptr;
    SidecarDownload download;
};

// The folder's POSIX directory name; "/" for "." or the empty text.
QString sidecarFolderOf(const QString& path);

// The subtitle files of the listing that belong to the video, with VobSub pairs, at most 16;
// files over 64 MiB are skipped with a log line.
std::vector<SidecarPick> pickStreamingSidecars(const QString& videoName,
                                               const std::vector<SidecarFile>& files);

// Lists a streamed video's folder, copies the subtitles that belong to it into the sidecar
// copies folder and hands the copies to the engine: the likely picks before the first
// selection, the rest once playback has started. UI thread only; one per process.
class StreamingSidecarLoader {
public:
    static constexpr std::chrono::milliseconds kListingTimeout{15'000};
    static constexpr std::chrono::milliseconds kListingReuse{120'000};
    static constexpr int kListingEntries = 8;
    static constexpr qint64 kMaxSidecarBytes = 64ll * 1024 * 1024;
    static constexpr int kMaxPicks = 16;
    static constexpr qint64 kFirstWaveBudget = 12ll * 1024 * 1024;
    static constexpr qint64 kAssumedSize = 1024 * 1024;
    static constexpr std::chrono::milliseconds kStartWait{30'000};
    static constexpr std::chrono::milliseconds kFetchTimeout{60'000};
    // How long an abandoned download may take to stop before its ".part" goes.
    static constexpr std::chrono::milliseconds kAbandonedDownloadWait{5'000};
    static constexpr std::chrono::hours kCopiesReuse{6};
    static constexpr int kRememberedVideos = 32;
    static constexpr qint64 kIdxReadLimit = 4 * 1024 * 1024;

    // `copiesBase` is the folder the copies root goes under; nothing means the app's private
    // temporary folder.
    StreamingSidecarLoader(std::function<SidecarDownloader()> downloader,
                           CancellableTimerStarter timers = {},
                           std::optional<QString> copiesBase = {});
    StreamingSidecarLoader(const StreamingSidecarLoader&) = delete;
    StreamingSidecarLoader& operator=(const StreamingSidecarLoader&) = delete;

    // Starts a load and answers its handle at once.
    std::shared_ptr<SidecarLoad> load(SidecarLoadRequest request);

    // Enforces the copies folder's size cap, sparing the queued paths of the two newest loads
    // (and the ".sub" beside each ".idx"). A trim asked for while one runs is dropped.
    QCoro::Task<> trimCopies();

private:
    struct Listing {
        std::int64_t at = 0;
        std::uint64_t serial = 0;
        SharedFuture<std::vector<SidecarFile>> files;
    };
    struct Remembered {
        std::int64_t at = 0;
        std::vector<LoadedSidecar> sidecars;
    };

    QCoro::Task<> run(std::shared_ptr<SidecarLoad> load, SidecarLoadRequest request);
    QCoro::Task<> runAndFinish(std::shared_ptr<SidecarLoad> load, SidecarLoadRequest request);
    SharedFuture<std::vector<SidecarFile>> listing(const QString& sourceId,
                                                   std::shared_ptr<FolderBrowsable> adapter,
                                                   const QString& folder);
    QCoro::Task<> forgetFailedListing(QString key, std::uint64_t serial,
                                      SharedFuture<std::vector<SidecarFile>> files);
    QCoro::Task<QString> folderDir(QString sourceId, QString folder);
    QCoro::Task<> fetchAndAdd(std::shared_ptr<SidecarLoad> load, const SidecarLoadRequest& request,
                              QString copyFolder, QString videoStem, std::vector<SidecarPick> picks);
    QCoro::Task<> ensureLocal(std::shared_ptr<SidecarLoad> load, const SidecarLoadRequest& request,
                              SidecarFile file, QString localPath);
    QCoro::Task<bool> queue(std::shared_ptr<SidecarLoad> load, const SidecarLoadRequest& request,
                            LoadedSidecar sidecar);
    void remember(const QString& key, const SidecarLoad& load);
    // The download of the current server, emptying the caches when the server changed.
    SidecarDownload currentDownload();

    std::function<SidecarDownloader()> downloader_;
    CancellableTimerStarter timers_;
    std::optional<QString> copiesBase_;
    const void* downloadOwner_ = nullptr;
    // Oldest first.
    std::deque<std::pair<QString, Listing>> listings_;
    std::uint64_t listingSerial_ = 0;
    std::deque<std::pair<QString, Remembered>> remembered_;
    QHash<QString, std::int64_t> folderUse_;
    std::deque<std::shared_ptr<SidecarLoad>> recentLoads_;
    bool trimming_ = false;
};

// What one subtitle pass hands to the selection around its streamed sidecars.
struct StreamingSidecarSelection {
    // Ends the subtitle state's late-track mode.
    std::function<void()> endLateTracks;
    // False once the page has moved on.
    std::function<bool()> isCurrent;
    // The pass's load; nullptr when none was started.
    SharedFuture<std::shared_ptr<SidecarLoad>> load;
    // A late pass over sidecars that arrived after the first selection.
    std::function<QCoro::Task<>(bool moreTracksComing)> reselect;
    // The first selection.
    std::function<QCoro::Task<>(bool moreTracksComing)> select;
    // True once the subtitle state lists external tracks for all the names (bounded).
    std::function<QCoro::Task<bool>(QStringList names)> awaitListed;
};

// Runs the first selection once the folder listing and the first wave are in, waiting at most
// 1.5 s for the listing and 8 s for the wave, then a late pass at each of the load's first wave
// and end that brought new sidecars, and ends the late-track mode. Completes when all of it
// has run; a stale pass stops at its next step. Fails only when the load future fails.
QCoro::Task<> selectWithStreamingSidecars(StreamingSidecarSelection selection,
                                          CancellableTimerStarter timers = {});

// Whether a late pass may still switch the subtitle on screen: until 10 s after playback was
// first seen playing without buffering. One per subtitle pass; it never reopens.
class LateSwitchWindow {
public:
    static constexpr std::chrono::milliseconds kWindow{10'000};

    LateSwitchWindow();
    // Called on every position update of the engine player.
    void onPosition(bool isBuffering, bool isPlaying);
    bool isOpen() const;

private:
    std::chrono::microseconds elapsed() const;

    std::chrono::microseconds createdAt_;
    std::optional<std::chrono::microseconds> startedAt_;
};

} // namespace kestro
