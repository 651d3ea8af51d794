/*
 * Keeps the disk copies of streamed subtitles in bounds: finds their root folder, empties it at
 * start-up, removes one source's copies, trims the rest to a size cap, and picks out player tracks
 * that belong to another video. The start-up clear renames the root and leaves the slow deletion
 * to a background thread. A process-wide slot holds the future of that clear, and whoever asks for
 * the root waits on it, so new copies are not written into a folder about to be renamed. Clearing
 * and purging delete on one shared pool, while trimming runs on the caller's thread.
 */
#include "domain/subtitle/sidecar_copies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "core/storage/native_path.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

const QString kSidecarCopiesTag = QStringLiteral("Subtitle");
const QString kSidecarRootName = QStringLiteral("kestro_sidecars");
const QString kOldPrefix = QStringLiteral("kestro_sidecars.old-");

// Sweeps and purges share this pool of one thread, so their deletions run one after another and
// off the UI thread.
QThreadPool& copyThreads() {
    return threadPool(QStringLiteral("SidecarCopies"), 1);
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The start-up clear while it has not begun deleting old folders; the generation tells a
// later clear's future from this one's.
struct PendingClear {
    // Set by clearSidecarCopies and reset by sweepOldRoots once the move is over; empty means the
    // root can be used without waiting.
    std::optional<SharedFuture<void>> future;
    std::uint64_t generation = 0;
};

PendingClear& pendingClear() {
    static PendingClear pending;
    return pending;
}

// Deletes, with everything in them, the "kestro_sidecars.old-" folders of the temporary folder.
void deleteOldRoots(const QString& temp) {
    for (const fs::directory_entry& entry : fs::directory_iterator(toNativePath(temp))) {
        const QString name = fromNativePath(entry.path().filename());
        // The status is that of the entry itself, so a link bearing the prefix is left alone. The
        // live root does not match either, since its name lacks the ".old-" part.
        if (name.startsWith(kOldPrefix) && fs::is_directory(entry.symlink_status()))
            fs::remove_all(entry.path());
    }
}

QCoro::Task<> sweepOldRoots(SharedFuture<std::optional<QString>> moved, std::uint64_t generation) {
    const std::optional<QString> temp = co_await moved;
    // The slot is emptied before the deletion starts, so callers arriving from here on get the
    // root without waiting for it. If a later clear has raised the generation, the slot holds that
    // clear's future and must stay.
    if (pendingClear().generation == generation)
        pendingClear().future.reset();
    if (!temp)
        co_return;
    try {
        QCoro::Task<> deleting = runOn(copyThreads(), [dir = *temp] { deleteOldRoots(dir); });
        co_await std::move(deleting);
    } catch (const std::exception& error) {
        fileLog().warning(kSidecarCopiesTag,
                          QStringLiteral("Deleting old subtitle copies failed: ") +
                              errorText(error));
    }
}

bool within(const fs::path& file, const fs::path& root) {
    const fs::path relative = file.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && *relative.begin() != fs::path("..") && relative != fs::path(".");
}

// The file clock's epoch depends on the platform, so the time is converted to the system clock
// before it is compared with the times in `folderUse`.
std::int64_t micros(fs::file_time_type time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::file_clock::to_sys(time).time_since_epoch())
        .count();
}

struct TrimCandidate {
    std::int64_t at = 0;
    std::int64_t bytes = 0;
    fs::path file;
    // The folder's recorded last use, or the file's own modification time when the folder has
    // none.
    std::int64_t used = 0;
};

// Adds the copy folder's plain files to the total and the candidates; a file-system error ends
// this folder only, keeping what it found.
void walkCopyFolder(const fs::path& folder, std::optional<std::int64_t> used,
                    const QSet<QString>& protectedPaths, std::int64_t& total,
                    std::vector<TrimCandidate>& candidates) {
    std::error_code error;
    fs::directory_iterator files(folder, error);
    for (; !error && files != fs::directory_iterator(); files.increment(error)) {
        const fs::directory_entry& entry = *files;
        const fs::file_status status = entry.symlink_status(error);
        if (error)
            return;
        if (!fs::is_regular_file(status))
            continue;
        const std::uintmax_t size = entry.file_size(error);
        if (error)
            return;
        const fs::file_time_type modified = entry.last_write_time(error);
        if (error)
            return;
        // Added before the protection check, so protected and ".part" files use up the cap
        // although they cannot be deleted to meet it.
        total += static_cast<std::int64_t>(size);
        const QString path = fromNativePath(entry.path());
        if (protectedPaths.contains(path) || path.endsWith(QStringLiteral(".part")))
            continue;
        const std::int64_t at = micros(modified);
        candidates.push_back({at, static_cast<std::int64_t>(size), entry.path(), used.value_or(at)});
    }
}

} // namespace

// Turns an id, path or name of whatever length and characters into a fixed-length name that holds
// no separators.
QString hash16(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
}

QString sidecarCopiesRootIn(const QString& base) {
    return QDir(base).filePath(kSidecarRootName);
}

QCoro::Task<QString> sidecarCopiesRoot(std::optional<QString> base) {
    if (const std::optional<SharedFuture<void>> pending = pendingClear().future) {
        // This copy keeps the future alive when the sweep empties the slot during the wait.
        const SharedFuture<void> clearing = *pending;
        co_await clearing;
    }
    co_return sidecarCopiesRootIn(base ? *base : AppStorage::privateTempDirectory());
}

QCoro::Task<> clearSidecarCopies(std::optional<QString> base) {
    SharedFuture<std::optional<QString>>::Promise moved;
    PendingClear& pending = pendingClear();
    const std::uint64_t generation = ++pending.generation;
    // The sweep starts first and stops at its wait for `moved`, so the slot is filled before the
    // sweep can reset it.
    pending.future = SharedFuture<void>::fromTask(sweepOldRoots(moved.future(), generation));
    try {
        const QString temp = base ? *base : AppStorage::privateTempDirectory();
        const QString root = sidecarCopiesRootIn(temp);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(toNativePath(root), error);
        // A missing root is the normal first-run case and leaves nothing to move; other errors go
        // to the handler below.
        if (error && error != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("cannot read", toNativePath(root), error);
        if (fs::exists(status)) {
            // The time stamp gives each moved root its own name, so the rename does not run into a
            // folder left by an earlier clear.
            const QString aside = root + QStringLiteral(".old-") +
                                  QString::number(Clock::instance().now().microsSinceEpoch);
            fs::rename(toNativePath(root), toNativePath(aside));
        }
        // Sent even when there was no root to move, so that leftovers of earlier runs are still
        // deleted.
        moved.complete(temp);
    } catch (const std::exception& error) {
        fileLog().warning(kSidecarCopiesTag,
                          QStringLiteral("Clearing streaming sidecar copies failed: ") +
                              errorText(error));
        // The promise has to be completed on failure too, or the sweep and everyone waiting for
        // the root would hang. An empty value makes the sweep skip the deletion.
        moved.complete(std::nullopt);
    }
    const SharedFuture<std::optional<QString>> done = moved.future();
    co_await done;
}

QCoro::Task<> purgeSidecarCopies(QString sourceId) {
    try {
        QCoro::Task<QString> finding = sidecarCopiesRoot();
        const QString root = co_await std::move(finding);
        QCoro::Task<> deleting =
            runOn(copyThreads(), [folder = QDir(root).filePath(hash16(sourceId))] {
                const fs::path path = toNativePath(folder);
                if (fs::exists(fs::symlink_status(path)))
                    fs::remove_all(path);
            });
        co_await std::move(deleting);
    } catch (const std::exception& error) {
        fileLog().warning(kSidecarCopiesTag,
                          QStringLiteral("Purging a source's subtitle copies failed: ") +
                              errorText(error));
    }
}

void trimSidecarCopies(const QString& rootPath, const QSet<QString>& protectedPaths,
                       QHash<QString, std::int64_t>& folderUse, std::int64_t capBytes) {
    std::int64_t total = 0;
    std::vector<TrimCandidate> candidates;
    try {
        const fs::path root = toNativePath(rootPath);
        if (!fs::is_directory(fs::symlink_status(root)))
            return;
        for (const fs::directory_entry& source : fs::directory_iterator(root)) {
            if (!fs::is_directory(source.symlink_status()))
                continue;
            for (const fs::directory_entry& folder : fs::directory_iterator(source.path())) {
                if (!fs::is_directory(folder.symlink_status()))
                    continue;
                // Looked up with constFind so that a folder without a recorded use stays distinct
                // from one used at time 0.
                const auto use = folderUse.constFind(fromNativePath(folder.path()));
                walkCopyFolder(folder.path(),
                               use == folderUse.constEnd() ? std::nullopt
                                                           : std::optional<std::int64_t>(*use),
                               protectedPaths, total, candidates);
            }
        }
    } catch (const fs::filesystem_error& error) {
        if (error.code() != std::errc::no_such_file_or_directory)
            fileLog().info(kSidecarCopiesTag,
                           QStringLiteral("Trimming subtitle copies failed: ") + errorText(error));
        // After an error the total is incomplete, so nothing is deleted on the strength of it.
        return;
    }
    if (total <= capBytes)
        return;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TrimCandidate& a, const TrimCandidate& b) {
                         // Files of a folder with a recorded use share `used`, and the older file
                         // goes first: (used 10, at 5), (10, 3), (7, 9) are deleted in the order
                         // 7, then 10 with at 3, then 10 with at 5.
                         return a.used != b.used ? a.used < b.used : a.at < b.at;
                     });
    for (const TrimCandidate& candidate : candidates) {
        if (total <= capBytes)
            break;
        std::error_code error;
        // A file that could not be removed still takes up space, so the total stays and the next
        // candidate is tried. With a cap of 100, a total of 130 and sizes 20, 20, 50, two
        // deletions reach 90 and the third file stays.
        if (!fs::remove(candidate.file, error) || error)
            continue;
        total -= candidate.bytes;
        const fs::path folder = candidate.file.parent_path();
        if (fs::is_empty(folder, error) && !error && fs::remove(folder, error))
            folderUse.remove(fromNativePath(folder));
    }
}

std::vector<qint64> straySidecarTrackIds(const std::vector<MpvTrackEntry>& tracks,
                                         const QString& root, const QSet<QString>& keep) {
    const fs::path rootPath = toNativePath(root);
    std::vector<const MpvTrackEntry*> candidates;
    QHash<QString, const MpvTrackEntry*> survivors;
    for (const MpvTrackEntry& track : tracks) {
        if (track.type != u"sub" || !track.external || !track.externalFilename ||
            !within(toNativePath(*track.externalFilename), rootPath))
            continue;
        candidates.push_back(&track);
        const QString& file = *track.externalFilename;
        if (!keep.contains(file))
            continue;
        const auto kept = survivors.constFind(file);
        // The first track of a kept file holds the place until a selected one turns up. If tracks
        // 3 and 5 share a kept file and 5 is selected, 5 survives and 3 is listed.
        if (kept == survivors.constEnd() || (track.selected && !(*kept)->selected))
            survivors.insert(file, &track);
    }
    std::vector<qint64> ids;
    for (const MpvTrackEntry* track : candidates) {
        // A file that is not kept has no survivor, so the lookup yields null and each of its
        // tracks is listed.
        if (survivors.value(*track->externalFilename) != track)
            ids.push_back(track->id);
    }
    return ids;
}

QCoro::Task<int> removeStraySidecars(EngineCommand command, QString root,
                                     std::function<bool()> isCurrent,
                                     std::function<QSet<QString>()> keep,
                                     std::function<QCoro::Task<std::vector<MpvTrackEntry>>()> tracks) {
    QCoro::Task<std::vector<MpvTrackEntry>> reading = tracks();
    const std::vector<MpvTrackEntry> list = co_await std::move(reading);
    // The video may have changed while the tracks were read, and the ids would then belong to the
    // wrong list.
    if (!isCurrent())
        co_return 0;
    const std::vector<qint64> ids = straySidecarTrackIds(list, root, keep());
    // The commands are sent without waiting for replies, so the returned count is of commands
    // sent.
    for (const qint64 id : ids)
        spawn(command({QStringLiteral("sub-remove"), QString::number(id)}),
              QStringLiteral("sub-remove"));
    if (!ids.empty())
        fileLog().info(kSidecarCopiesTag,
                       QStringLiteral("Removed %1 subtitle copies that belong to another video")
                           .arg(ids.size()));
    co_return static_cast<int>(ids.size());
}

} // namespace kestro
