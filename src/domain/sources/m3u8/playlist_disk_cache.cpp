/*
 * Keeps each source's playlist text and its metadata as two files in one private directory, named
 * by a hash of the source id. An operation that touches the files first waits for the one-time
 * move of the old cache directory, then asks for the base directory and hands its file work to a
 * pool of one thread. The shared State outlives the cache object for as long as a running
 * coroutine holds it. Failures come back from the worker as text and are logged after the await,
 * so a failed write or clear simply ends and a failed read answers as if nothing were cached.
 */
#include "domain/sources/m3u8/playlist_disk_cache.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>

#include "core/formatting/iso_date_time.h"
#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "core/storage/native_path.h"
#include "data/models/source_config_error.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

const QString kPlaylistDiskCacheTag = u"PlaylistDiskCache"_s;
const QString kRootName = u"playlist_cache"_s;

// The largest file a write produces: every UTF-16 unit of the longest text takes at most
// three bytes of UTF-8. A bigger file is not ours and is not read into memory.
constexpr qint64 kMaxFileBytes = 3 * PlaylistDiskCache::kMaxTextLength;

// The cache's file work runs here, one job at a time, so operations take effect in the
// order they were asked for.
QThreadPool& cacheThread() {
    return threadPool(u"PlaylistDiskCache"_s, 1);
}

// A log line found by a worker; it is written on the UI thread, where the log service lives.
struct LogNote {
    FileLogLevel level = FileLogLevel::warning;
    QString message;
    std::optional<QString> error;
};

// Called after the worker's result has been awaited, never from inside the job itself.
void writeNotes(const QList<LogNote>& notes) {
    for (const LogNote& note : notes)
        fileLog().log(note.level, kPlaylistDiskCacheTag, note.message, note.error);
}

// Not a coroutine itself: the job is on its way before anything is awaited, and no temporary
// lives inside a co_await expression.
template <typename F> QFuture<std::invoke_result_t<F&>> onCacheThread(F work) {
    return runOnFuture(cacheThread(), std::move(work));
}

QString systemMessage(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

// Where one source's files lie. The metadata name extends the playlist name: key K gives
// K.playlist and K.playlist.meta.json, so removeFiles catches both with one pattern.
struct CacheFiles {
    QString root;
    QString playlist;
    QString meta;
    QString key;
};

// Only builds paths and touches no disk, so it can run off the cache thread.
CacheFiles filesIn(const QString& base, const QString& sourceId) {
    CacheFiles files;
    files.root = QDir(base).filePath(kRootName);
    files.key = PlaylistDiskCache::keyFor(sourceId);
    files.playlist = QDir(files.root).filePath(files.key + u".playlist"_s);
    files.meta = files.playlist + u".meta.json"_s;
    return files;
}

// The cache holds whole playlists, whose URLs often carry the subscriber's credentials: only
// the user may read it.
void makeRoot(const QString& root) {
    // mkpath also succeeds when the directory is already there, so every write may call this.
    if (!QDir().mkpath(root))
        throw KestroError(u"cannot create "_s + root);
    // Set on each write rather than only on creation, so a directory that already existed, or was
    // moved from the old place, is narrowed too.
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// QSaveFile writes to a temporary file and renames it over the target on commit, so a reader finds
// either the old content or the new, never half of it. Leaving by an exception before the commit
// drops the temporary file and keeps the old one.
void atomicWrite(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw KestroError(path + u": "_s + file.errorString());
    // Narrowed while the file is still empty and before commit gives it its final name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw KestroError(path + u": "_s + file.errorString());
}

QByteArray metaBytes(const PlaylistCacheMeta& meta) {
    return QByteArray::fromStdString(meta.toJson().dump());
}

// Qt counts milliseconds and Timestamp microseconds: 1500 ms becomes 1500000.
Timestamp modificationTime(const QString& path) {
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    return Timestamp::fromMicros(modified.toMSecsSinceEpoch() * 1000);
}

struct MetaOutcome {
    PlaylistCacheMeta meta;
    std::optional<LogNote> note;
};

// The metadata of an existing playlist file; the file's modification time stands in for
// whatever cannot be read.
MetaOutcome readMetaFor(const CacheFiles& files) {
    // There are two ways to the fallback below. Broken JSON, a failed open or a field of the wrong
    // type throws and leaves a note for the log; JSON that is no object, or has no usable
    // fetchedAt, falls through without one.
    MetaOutcome outcome;
    try {
        QFile file(files.meta);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw KestroError(files.meta + u": "_s + file.errorString());
            const QByteArray bytes = file.readAll();
            // Parsing takes the exact byte range and throws on malformed input, which the catch
            // below turns into the fallback.
            const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
            if (json.is_object()) {
                if (std::optional<PlaylistCacheMeta> meta = PlaylistCacheMeta::fromJson(json)) {
                    outcome.meta = *meta;
                    return outcome;
                }
            }
        }
    } catch (...) {
        outcome.note = LogNote{FileLogLevel::warning,
                               u"meta unreadable, using mtime: "_s +
                                   describeException(std::current_exception()),
                               std::nullopt};
    }
    // Reached only when no metadata was returned above. Both times get the same value, since the
    // file shows only when it was last written.
    const Timestamp modified = modificationTime(files.playlist);
    outcome.meta.fetchedAt = modified;
    outcome.meta.contentChangedAt = modified;
    return outcome;
}

// At most one of `cached` and `meta` is set, depending on whether the text was asked for; with
// neither, nothing is cached.
struct ReadOutcome {
    std::optional<CachedPlaylist> cached;
    std::optional<PlaylistCacheMeta> meta;
    std::optional<LogNote> note;
};

// Runs on the cache thread. Without text, only the playlist file's existence is checked and its
// content is never opened, which keeps a metadata query cheap for a large list.
ReadOutcome readFiles(const CacheFiles& files, bool withText) {
    ReadOutcome outcome;
    QFile file(files.playlist);
    if (!file.exists())
        return outcome;
    QString text;
    if (withText) {
        if (file.size() == 0)
            return outcome;
        if (file.size() > kMaxFileBytes) {
            throw KestroError(u"the playlist file is larger than %1 bytes"_s.arg(kMaxFileBytes));
        }
        if (!file.open(QIODevice::ReadOnly))
            throw KestroError(files.playlist + u": "_s + file.errorString());
        text = QString::fromUtf8(file.readAll());
        // Empty text counts as nothing cached, as a zero-length file does. readAll reports no
        // error of its own: an empty array may also mean that the read failed.
        if (text.isEmpty())
            return outcome;
    }
    MetaOutcome meta = readMetaFor(files);
    outcome.note = meta.note;
    if (withText)
        outcome.cached = CachedPlaylist{std::move(text), meta.meta};
    else
        outcome.meta = meta.meta;
    return outcome;
}

void removeFiles(const CacheFiles& files) {
    QDir root(files.root);
    // With no cache directory there is nothing to delete, and that is no failure.
    if (!root.exists())
        return;
    // The playlist, its metadata and any temporary file of an interrupted write.
    const QStringList names =
        root.entryList({files.key + u".playlist*"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // A file that is gone by now counts as deleted; only one that is still there after the
        // attempt is an error.
        if (!root.remove(name) && root.exists(name))
            throw KestroError(u"cannot delete "_s + root.filePath(name));
    }
}

// The canonical path resolves symbolic links, but Qt gives an empty one for a path that does not
// exist. The new root often does not exist yet, so the cleaned absolute path stands in.
QString cleanAbsolute(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Renames the old directory into place when no new one exists, and otherwise deletes it. Failures
// end as notes for the caller to log, not as exceptions.
QList<LogNote> moveLegacyRoot(const QString& legacyBase, const QString& base) {
    QList<LogNote> notes;
    const QString oldRoot = QDir(legacyBase).filePath(kRootName);
    const QString newRoot = QDir(base).filePath(kRootName);
    try {
        std::error_code ec;
        // Besides skipping a missing old directory, this stops when both paths lead to the same
        // place: the new root would then exist, and the removal at the end would delete the live
        // cache.
        if (!std::filesystem::is_directory(toNativePath(oldRoot), ec) ||
            cleanAbsolute(oldRoot) == cleanAbsolute(newRoot))
            return notes;
        if (!std::filesystem::exists(toNativePath(newRoot), ec)) {
            // The rename needs the parent directory to exist. `ec` carries through both steps: if
            // creating the parent fails, the rename is skipped and the warning below reports that
            // first error.
            std::filesystem::create_directories(toNativePath(base), ec);
            if (!ec)
                std::filesystem::rename(toNativePath(oldRoot), toNativePath(newRoot), ec);
            if (!ec) {
                notes.append({FileLogLevel::info,
                              u"Moved the playlist cache out of Application Support"_s,
                              std::nullopt});
                return notes;
            }
            // Uses the overload that throws, so `ec` still holds the failed move's error for the
            // note below. If the old directory has vanished meanwhile, nothing is left to clean
            // up.
            if (!std::filesystem::exists(toNativePath(oldRoot)))
                return notes;
            // A rename can fail for good, for instance between two file systems. The old copy is
            // then deleted: a cache can be filled again.
            notes.append({FileLogLevel::warning,
                          u"Moving the playlist cache failed; deleting the old copy"_s,
                          systemMessage(ec)});
        }
        // An old copy is never merged into a cache that already exists.
        std::filesystem::remove_all(toNativePath(oldRoot), ec);
        // Thrown only to reach the catch below, which words the failed removal like any other
        // failure.
        if (ec)
            throw std::system_error(ec);
    } catch (...) {
        notes.append({FileLogLevel::warning, u"Cleaning up the old playlist cache failed"_s,
                      describeException(std::current_exception())});
    }
    return notes;
}

// What every operation catches: its own failure, as text.
template <typename T> struct Guarded {
    // Set when the work returned; after an exception it is empty and `failure` holds the
    // description.
    std::optional<T> value;
    QString failure;
};

template <typename F> auto guarded(F work) {
    using T = std::invoke_result_t<F&>;
    // Turns an exception into a value on the worker, so it reaches the awaiting coroutine as an
    // ordinary result. The lambda is not mutable, so `work` must be callable as const.
    return [work = std::move(work)]() -> Guarded<T> {
        try {
            return {work(), QString()};
        } catch (...) {
            return {std::nullopt, describeException(std::current_exception())};
        }
    };
}

void logFailure(const QString& what, const QString& sourceId, const QString& failure) {
    fileLog().warning(kPlaylistDiskCacheTag,
                      what + u" failed for "_s + sourceId + u": "_s + failure);
}

// A missing key and a null both mean "not set", while any other type throws. readMetaFor catches
// that, so one mistyped field discards the whole metadata in favour of the file's time.
std::optional<qint64> strictInteger(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw ConfigTypeError(u"PlaylistCacheMeta."_s + QString::fromUtf8(key) +
                              u": expected an integer"_s);
    // The JSON parser stores non-negative integers as unsigned. A value above INT64_MAX would turn
    // negative in the conversion, so it is capped there, and fromJson's range check then rejects
    // it.
    if (it->is_number_unsigned())
        return qint64(qMin<std::uint64_t>(it->get<std::uint64_t>(), std::uint64_t(INT64_MAX)));
    return qint64(it->get<std::int64_t>());
}

std::optional<QString> strictText(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw ConfigTypeError(u"PlaylistCacheMeta."_s + QString::fromUtf8(key) +
                              u": expected text"_s);
    return QString::fromStdString(it->get<std::string>());
}

// More lenient than the two readers above: a value that is not text counts as missing instead of
// throwing.
std::optional<Timestamp> dateAt(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return parseIsoDateTime(QString::fromStdString(it->get<std::string>()));
}

} // namespace

// ---- PlaylistCacheMeta

PlaylistCacheMeta PlaylistCacheMeta::copyWith(Timestamp newFetchedAt,
                                              std::optional<QString> newEtag,
                                              std::optional<QString> newLastModified) const {
    // An empty optional keeps the stored value, so this cannot clear an etag or lastModified. The
    // change time, hash and channel count carry over untouched.
    PlaylistCacheMeta copy = *this;
    copy.fetchedAt = newFetchedAt;
    if (newEtag)
        copy.etag = std::move(newEtag);
    if (newLastModified)
        copy.lastModified = std::move(newLastModified);
    return copy;
}

nlohmann::ordered_json PlaylistCacheMeta::toJson() const {
    // Unset fields are left out rather than written as null; fromJson reads both the same way.
    Json j = Json::object();
    j["fetchedAt"] = formatIsoDateTime(fetchedAt.toLocal()).toStdString();
    j["contentChangedAt"] = formatIsoDateTime(contentChangedAt.toLocal()).toStdString();
    if (etag)
        j["etag"] = etag->toStdString();
    if (lastModified)
        j["lastModified"] = lastModified->toStdString();
    if (contentHash)
        j["contentHash"] = contentHash->toStdString();
    if (channelCount)
        j["channelCount"] = *channelCount;
    return j;
}

// Answers nothing when fetchedAt is missing or unreadable, the one field the rest cannot do
// without, but throws when a later field has the wrong type.
std::optional<PlaylistCacheMeta> PlaylistCacheMeta::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return std::nullopt;
    const std::optional<Timestamp> fetched = dateAt(json, "fetchedAt");
    if (!fetched)
        return std::nullopt;
    PlaylistCacheMeta meta;
    meta.fetchedAt = *fetched;
    // Without a change time of its own, the content counts as changed when it was fetched.
    meta.contentChangedAt = dateAt(json, "contentChangedAt").value_or(*fetched);
    meta.etag = strictText(json, "etag");
    meta.lastModified = strictText(json, "lastModified");
    meta.contentHash = strictText(json, "contentHash");
    if (const std::optional<qint64> count = strictInteger(json, "channelCount")) {
        // Checked before narrowing: 3000000000 is refused here, where a 32-bit int would turn it
        // into -1294967296.
        if (*count < INT_MIN || *count > INT_MAX)
            throw ConfigTypeError(u"PlaylistCacheMeta.channelCount: out of range"_s);
        meta.channelCount = int(*count);
    }
    return meta;
}

// Negative when fetchedAt lies ahead of the clock, for instance after the system time was set
// back.
std::chrono::microseconds CachedPlaylist::age() const {
    return std::chrono::microseconds(Clock::instance().now().microsSinceEpoch -
                                     meta.fetchedAt.microsSinceEpoch);
}

// ---- PlaylistDiskCache

struct PlaylistDiskCache::State {
    // Asked again for each operation; the answer is not kept.
    DirectoryProvider baseDirectory;
    DirectoryProvider legacyBaseDirectory;
    // Empty until the first operation starts the move; later ones wait on the same future.
    std::optional<SharedFuture<void>> legacyMove;
};

namespace {

using State = PlaylistDiskCache::State;

// Failures of the providers and of the move all end as log notes, so the operations waiting on
// this go on whether or not the old cache could be moved.
QCoro::Task<> runLegacyMove(std::shared_ptr<State> state) {
    QList<LogNote> notes;
    try {
        QCoro::Task<QString> askingLegacy = state->legacyBaseDirectory();
        const QString legacy = co_await std::move(askingLegacy);
        // An empty legacy path means there is no old place to look in, and the base directory is
        // not even asked for.
        if (!legacy.isEmpty()) {
            QCoro::Task<QString> askingBase = state->baseDirectory();
            const QString base = co_await std::move(askingBase);
            auto work = [legacy, base] { return moveLegacyRoot(legacy, base); };
            QFuture<QList<LogNote>> moving = onCacheThread(std::move(work));
            notes = co_await moving;
        }
    } catch (...) {
        notes.append({FileLogLevel::warning, u"Cleaning up the old playlist cache failed"_s,
                      describeException(std::current_exception())});
    }
    writeNotes(notes);
}

// The files of a source, once this object's one-time legacy move is done.
QCoro::Task<CacheFiles> filesFor(std::shared_ptr<State> state, QString sourceId) {
    // No co_await stands between the check and the assignment, so a second operation on the same
    // thread finds the move already stored and does not start another.
    if (!state->legacyMove)
        state->legacyMove = SharedFuture<void>::fromTask(runLegacyMove(state));
    const SharedFuture<void> move = *state->legacyMove;
    // The wait must come before any file work. A write that ran first would create the new root,
    // and the move would then delete the old cache instead of taking it over.
    QCoro::Task<> waiting = move.wait();
    co_await std::move(waiting);
    QCoro::Task<QString> askingBase = state->baseDirectory();
    const QString base = co_await std::move(askingBase);
    co_return filesIn(base, sourceId);
}

// Runs `change` over the source's cache files on the cache thread; a failure is logged as
// `operation` and not passed on.
QCoro::Task<> changeOnCacheThread(std::shared_ptr<State> state, QString sourceId, QString operation,
                                  std::function<void(const CacheFiles&)> change) {
    // Filled from one of two places: the catch below for a failure in finding the files, or the
    // guarded job's result for a failure in the change itself.
    QString failure;
    try {
        QCoro::Task<CacheFiles> locating = filesFor(state, sourceId);
        const CacheFiles files = co_await std::move(locating);
        // Captures copies, because the job runs on another thread and must not lean on this
        // coroutine's frame.
        auto work = guarded([files, change] {
            change(files);
            // Guarded keeps its value in an optional, which cannot hold void, so the job answers a
            // dummy true.
            return true;
        });
        QFuture<Guarded<bool>> job = onCacheThread(std::move(work));
        Guarded<bool> result = co_await job;
        failure = result.failure;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!failure.isEmpty())
        logFailure(operation, sourceId, failure);
}

QCoro::Task<> writeTask(std::shared_ptr<State> state, QString sourceId, QString text,
                        PlaylistCacheMeta meta) {
    // Such a text is dropped without a log line, and whatever was cached before stays. The limit
    // counts UTF-16 units, the same measure kMaxFileBytes is derived from.
    if (text.isEmpty() || text.size() > PlaylistDiskCache::kMaxTextLength)
        co_return;
    std::function<void(const CacheFiles&)> write = [text, meta](const CacheFiles& files) {
        makeRoot(files.root);
        // The playlist goes first. If the metadata write then fails on a source's first write, the
        // playlist is still readable, dated by its modification time; metadata alone would count
        // as nothing cached.
        atomicWrite(files.playlist, text.toUtf8());
        atomicWrite(files.meta, metaBytes(meta));
    };
    QCoro::Task<> writing = changeOnCacheThread(state, sourceId, u"write"_s, std::move(write));
    co_await std::move(writing);
}

QCoro::Task<> writeMetaTask(std::shared_ptr<State> state, QString sourceId,
                            PlaylistCacheMeta meta) {
    std::function<void(const CacheFiles&)> write = [meta](const CacheFiles& files) {
        // Metadata is never written without a playlist. The check is part of the job, so a clear
        // queued earlier has already taken effect when it runs.
        if (QFileInfo::exists(files.playlist))
            atomicWrite(files.meta, metaBytes(meta));
    };
    QCoro::Task<> writing = changeOnCacheThread(state, sourceId, u"writeMeta"_s, std::move(write));
    co_await std::move(writing);
}

// Serves both read and readMeta; `withText` decides which half of the outcome is filled and which
// name a failure is logged under.
QCoro::Task<ReadOutcome> readTask(std::shared_ptr<State> state, QString sourceId, bool withText) {
    QString failure;
    ReadOutcome outcome;
    try {
        QCoro::Task<CacheFiles> locating = filesFor(state, sourceId);
        const CacheFiles files = co_await std::move(locating);
        auto work = guarded([files, withText] { return readFiles(files, withText); });
        QFuture<Guarded<ReadOutcome>> job = onCacheThread(std::move(work));
        Guarded<ReadOutcome> result = co_await job;
        failure = result.failure;
        if (result.value)
            outcome = std::move(*result.value);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // A note does not mean failure: the playlist was read and only its metadata had to be replaced
    // by the file's time.
    if (outcome.note)
        writeNotes({*outcome.note});
    if (!failure.isEmpty()) {
        logFailure(withText ? u"read"_s : u"readMeta"_s, sourceId, failure);
        co_return ReadOutcome();
    }
    co_return outcome;
}

QCoro::Task<> clearTask(std::shared_ptr<State> state, QString sourceId) {
    // Clearing a source that was never cached succeeds quietly, since removeFiles finds nothing to
    // delete.
    std::function<void(const CacheFiles&)> clear = [](const CacheFiles& files) {
        removeFiles(files);
    };
    QCoro::Task<> clearing = changeOnCacheThread(state, sourceId, u"clear"_s, std::move(clear));
    co_await std::move(clearing);
}

QCoro::Task<std::optional<CachedPlaylist>> readCached(std::shared_ptr<State> state,
                                                      QString sourceId) {
    QCoro::Task<ReadOutcome> reading = readTask(std::move(state), std::move(sourceId), true);
    ReadOutcome outcome = co_await std::move(reading);
    co_return std::move(outcome.cached);
}

QCoro::Task<std::optional<PlaylistCacheMeta>> readMetaOnly(std::shared_ptr<State> state,
                                                           QString sourceId) {
    QCoro::Task<ReadOutcome> reading = readTask(std::move(state), std::move(sourceId), false);
    ReadOutcome outcome = co_await std::move(reading);
    co_return std::move(outcome.meta);
}

} // namespace

PlaylistDiskCache::PlaylistDiskCache(DirectoryProvider baseDirectory,
                                     DirectoryProvider legacyBaseDirectory)
    : state_(std::make_shared<State>(
          State{std::move(baseDirectory), std::move(legacyBaseDirectory), std::nullopt})) {}

// Not a coroutine itself: like the other four operations, it passes a copy of the shared state and
// its arguments by value to a free coroutine, which never uses `this`. The cache object may
// therefore be destroyed while the operation still runs.
QCoro::Task<> PlaylistDiskCache::write(QString sourceId, QString text,
                                       PlaylistCacheMeta meta) const {
    return writeTask(state_, std::move(sourceId), std::move(text), std::move(meta));
}

QCoro::Task<> PlaylistDiskCache::writeMeta(QString sourceId, PlaylistCacheMeta meta) const {
    return writeMetaTask(state_, std::move(sourceId), std::move(meta));
}

QCoro::Task<std::optional<CachedPlaylist>> PlaylistDiskCache::read(QString sourceId) const {
    return readCached(state_, std::move(sourceId));
}

QCoro::Task<std::optional<PlaylistCacheMeta>> PlaylistDiskCache::readMeta(QString sourceId) const {
    return readMetaOnly(state_, std::move(sourceId));
}

QCoro::Task<> PlaylistDiskCache::clear(QString sourceId) const {
    return clearTask(state_, std::move(sourceId));
}

QCoro::Task<QString> PlaylistDiskCache::defaultBaseDirectory() {
    const QString directory = AppStorage::platformCacheDirectory();
    // Thrown inside a coroutine, so it surfaces when the task is awaited; within an operation it
    // becomes a logged failure.
    if (directory.isEmpty())
        throw KestroError(u"Unable to get application cache directory"_s);
    co_return directory;
}

QCoro::Task<QString> PlaylistDiskCache::defaultLegacyBaseDirectory() {
    // May be empty when the platform has no such location, which runLegacyMove takes as no old
    // cache.
    co_return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Gives 32 lowercase hex digits, so an id with slashes or other special characters still makes a
// valid file name, and the name pattern in removeFiles gets no stray wildcard. Equal length keeps
// one source's pattern from matching another's files. A different hash or text encoding would
// leave existing files unfound.
QString PlaylistDiskCache::keyFor(const QString& sourceId) {
    return QString::fromLatin1(
        QCryptographicHash::hash(sourceId.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace kestro
