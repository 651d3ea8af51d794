/*
 * Finds the subtitle files beside a streamed video, copies them to disk, hands them to the player
 * and times the subtitle selection around their arrival. A load first adds again the copies it
 * remembers for the video, then lists the folder, fetches a first wave within a size budget, waits
 * for playback to start and fetches the rest. Its futures for the count, the first wave and the
 * end drive the selection code, which selects early and runs late passes when more arrives. Since
 * the video can change during a wait, both sides check again afterwards whether they are still
 * current.
 */
#include "domain/subtitle/streaming_sidecars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "core/logging/file_log_service.h"
#include "core/storage/native_path.h"
#include "core/storage/private_files.h"
#include "domain/media/sidecar_matching.h"
#include "domain/sources/source_bytes_loader.h"
#include "domain/subtitle/sidecar_copies.h"
#include "domain/subtitle/subtitle_providers.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

const QString kStreamingSidecarsTag = QStringLiteral("Subtitle");

// Wall-clock time, because the values go into `folderUse`, where trimming compares them with file
// times.
std::int64_t nowMicros() {
    return Clock::instance().now().microsSinceEpoch;
}

// Uses the monotonic clock, so a change of the system time does not distort the logged durations.
std::int64_t elapsedMs(std::chrono::microseconds since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::instance().monotonic() -
                                                                 since)
        .count();
}

// The lower-cased text after the last "."; empty when that "." is the first character or absent.
QString lowerExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

QString baseNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Whether the index file names its tracks' languages itself ("id: en, index: 0").
bool idxNamesLanguages(const QString& localPath) {
    // \s spelt out as in the engine's own reading: PCRE2's \s misses U+00A0.
    static const QRegularExpression idLine(
        QStringLiteral("^id:[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}"
                       "\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*[A-Za-z]{2}"),
        QRegularExpression::MultilineOption);
    QFile file(localPath);
    // An index that cannot be opened or is over the limit counts as naming no languages, so the
    // language from its file name stays in use.
    if (!file.open(QIODevice::ReadOnly) || file.size() > StreamingSidecarLoader::kIdxReadLimit)
        return false;
    const QByteArray bytes = file.read(StreamingSidecarLoader::kIdxReadLimit);
    // Latin-1 turns each byte into one character, so the decoding cannot fail whatever the file's
    // encoding, and the ASCII "id:" lines come through unchanged.
    return idLine.match(QString::fromLatin1(bytes)).hasMatch();
}

// Takes the adapter by shared pointer and the folder by value, since the coroutine goes on after
// its caller's arguments are gone.
QCoro::Task<std::vector<SidecarFile>> listFolder(std::shared_ptr<FolderBrowsable> adapter,
                                                 QString folder, CancellableTimerStarter timers) {
    QCoro::Task<FolderPage> browsing = adapter->browseFolder(folder);
    QCoro::Task<FolderPage> bounded = withTimeout(
        std::move(browsing), StreamingSidecarLoader::kListingTimeout, std::move(timers));
    const FolderPage page = co_await std::move(bounded);
    std::vector<SidecarFile> files;
    for (const MediaItem& item : page.items) {
        // Folders are dropped, and a file without a path of its own is addressed by its id.
        if (!item.isFolder)
            files.push_back(
                {item.title, item.path.value_or(item.id), item.sizeBytes, item.modifiedAt});
    }
    co_return files;
}

// Lets idle() tell that the reply has come in without passing on its failure, which reaches the
// load through queue().
QCoro::Task<> awaitQuietly(SharedFuture<int> reply) {
    try {
        co_await reply;
    } catch (...) {
        bestEffort(FailureLevel::debug, kStreamingSidecarsTag, QStringLiteral("A sidecar reply"));
    }
}

// A request without an `isCurrent` callback goes stale only by cancellation.
bool isStale(const SidecarLoad& load, const SidecarLoadRequest& request) {
    return load.cancelled() || (request.isCurrent && !request.isCurrent());
}

} // namespace

// The size of everything the pick downloads: an index of 40,000 bytes with a data file of
// 3,000,000 gives 3,040,000. One unknown part makes the whole unknown, and callers then skip the
// size limit or assume a size.
std::optional<qint64> SidecarPick::sizeBytes() const {
    if (!file.sizeBytes)
        return std::nullopt;
    if (!pair)
        return file.sizeBytes;
    if (!pair->sizeBytes)
        return std::nullopt;
    return *file.sizeBytes + *pair->sizeBytes;
}

QString LoadedSidecar::toString() const {
    return name + QStringLiteral(" (lang=") + language.value_or(QStringLiteral("null")) + u')';
}

// The last reply stands for them all, because queue() waits for each reply before the next sidecar
// is sent. With nothing sent yet the future is already complete.
SharedFuture<void> SidecarLoad::idle() const {
    if (!lastReply_) {
        SharedFuture<void>::Promise now;
        now.complete();
        return now.future();
    }
    return SharedFuture<void>::fromTask(awaitQuietly(*lastReply_));
}

void SidecarLoad::cancel() {
    // The flag goes up first, so that code woken by the token or the signal below already sees the
    // load as stale.
    cancelled_ = true;
    if (cancelToken_)
        cancelToken_->cancel(QStringLiteral("sidecar load cancelled"));
    // Wakes run() from its wait for the start of playback.
    cancelSignal_.complete();
}

// Runs at the end of each load, failed ones included, so that nobody waits for a signal that will
// not come. Values given earlier in run() have to stand against the 0 here. `done_` comes last,
// when the other two are already settled.
void SidecarLoad::finish() {
    listedCount_.complete(0);
    firstWave_.complete();
    done_.complete();
}

QString sidecarFolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral("/");
    // POSIX dirname: trailing slashes of the folder part go, all-slashes is "/".
    QString folder = path.left(slash);
    // "/a/b/c.mkv" gives "/a/b" and "/a//c.mkv" gives "/a". For "/c.mkv" nothing is left, which
    // the return below turns into "/".
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

std::vector<SidecarPick> pickStreamingSidecars(const QString& videoName,
                                               const std::vector<SidecarFile>& files) {
    std::vector<SidecarPick> picks;
    const QString stem = fileStem(videoName);
    // Every name starts with an empty stem, so without this check the whole folder would pass the
    // prefix test below.
    if (stem.isEmpty())
        return picks;
    std::vector<const SidecarFile*> candidates;
    QHash<QString, const SidecarFile*> byName;
    QStringList names;
    for (const SidecarFile& file : files) {
        // A cheap first cut by prefix, ignoring case; subtitleSidecarsToLoad makes the actual
        // choice and sets the order of the picks.
        if (file.name.size() >= stem.size() && file.name.startsWith(stem, Qt::CaseInsensitive)) {
            candidates.push_back(&file);
            byName.insert(file.name, &file);
            names << file.name;
        }
    }
    for (const QString& name : subtitleSidecarsToLoad(videoName, names)) {
        const SidecarFile* file = byName.value(name);
        if (!file)
            continue;
        SidecarPick pick{*file, std::nullopt};
        // A VobSub index is of no use without the ".sub" file holding its images. The stems are
        // compared in lower case, so "Film.en.idx" finds "film.EN.SUB"; an index without a partner
        // is still picked alone.
        if (lowerExtensionOf(name) == u"idx") {
            const QString idxStem = fileStem(name).toLower();
            const auto pair =
                std::find_if(candidates.begin(), candidates.end(), [&](const SidecarFile* c) {
                    return lowerExtensionOf(c->name) == u"sub" &&
                           fileStem(c->name).toLower() == idxStem;
                });
            if (pair != candidates.end())
                pick.pair = **pair;
        }
        // Judges an index and its data file by their sum. A pick of unknown size passes here, and
        // the limit handed to the download applies to it instead.
        if (pick.sizeBytes() && *pick.sizeBytes() > StreamingSidecarLoader::kMaxSidecarBytes) {
            fileLog().info(kStreamingSidecarsTag,
                           QStringLiteral("Streaming sidecar skipped, %1 bytes is over %2: %3")
                               .arg(*pick.sizeBytes())
                               .arg(StreamingSidecarLoader::kMaxSidecarBytes)
                               .arg(name));
            continue;
        }
        picks.push_back(std::move(pick));
        // Counts accepted picks, so files skipped for their size do not use up places.
        if (static_cast<int>(picks.size()) == StreamingSidecarLoader::kMaxPicks)
            break;
    }
    return picks;
}

StreamingSidecarLoader::StreamingSidecarLoader(std::function<SidecarDownloader()> downloader,
                                               CancellableTimerStarter timers,
                                               std::optional<QString> copiesBase)
    : downloader_(std::move(downloader)), timers_(std::move(timers)),
      copiesBase_(std::move(copiesBase)) {}

std::shared_ptr<SidecarLoad> StreamingSidecarLoader::load(SidecarLoadRequest request) {
    auto load = std::make_shared<SidecarLoad>();
    recentLoads_.push_back(load);
    // trimCopies protects what the loads in this list have queued, so the copies of this load and
    // of the one before it stay on disk.
    while (recentLoads_.size() > 2)
        recentLoads_.pop_front();
    // The work is not awaited; the caller follows it through the futures of the returned load.
    spawn(runAndFinish(load, std::move(request)), QStringLiteral("StreamingSidecars"));
    return load;
}

QCoro::Task<> StreamingSidecarLoader::runAndFinish(std::shared_ptr<SidecarLoad> load,
                                                   SidecarLoadRequest request) {
    try {
        QCoro::Task<> running = run(load, std::move(request));
        co_await std::move(running);
    } catch (...) {
        fileLog().warning(kStreamingSidecarsTag, QStringLiteral("Streaming sidecars failed: ") +
                                                     describeException(std::current_exception()));
    }
    load->finish();
}

SidecarDownload StreamingSidecarLoader::currentDownload() {
    SidecarDownloader current = downloader_();
    // Listings and remembered copies belong to the byte loader they were obtained with. Since
    // ensureLocal comes through here too, the caches can be emptied in the middle of a load.
    if (current.owner != downloadOwner_) {
        listings_.clear();
        remembered_.clear();
        downloadOwner_ = current.owner;
    }
    return current.download;
}

// Owns the request for the whole load. The helpers take it by reference, which holds because each
// of them is awaited here before this frame ends.
QCoro::Task<> StreamingSidecarLoader::run(std::shared_ptr<SidecarLoad> load,
                                          SidecarLoadRequest request) {
    const std::chrono::microseconds start = Clock::instance().monotonic();
    const QString folder = sidecarFolderOf(request.videoPath);
    const QString videoName = baseNameOf(request.videoPath);
    const QString videoStem = fileStem(videoName);
    // The null character separates the two parts, so that "a" with "bc" and "ab" with "c" give
    // different keys.
    const QString videoKey = request.sourceId + QChar(0) + request.videoPath;
    // A new byte loader empties the caches before they are read.
    currentDownload();

    const auto remembered =
        std::find_if(remembered_.begin(), remembered_.end(),
                     [&](const auto& entry) { return entry.first == videoKey; });
    if (remembered != remembered_.end() &&
        nowMicros() - remembered->second.at <
            std::chrono::duration_cast<std::chrono::microseconds>(kCopiesReuse).count()) {
        // Copied out of the cache, because `remembered_` can change or be emptied while the loop
        // waits for replies.
        const std::vector<LoadedSidecar> copies = remembered->second.sidecars;
        for (const LoadedSidecar& copy : copies) {
            // Trimming or a purge may have deleted the copy since it was remembered.
            if (!QFileInfo::exists(copy.path))
                continue;
            QCoro::Task<bool> queuing = queue(load, request, copy);
            if (!co_await std::move(queuing))
                co_return;
        }
        // Signalling the count and the first wave now lets the selection go ahead without waiting
        // for the folder listing. When no copy could be added, both signals are left to the normal
        // path below.
        if (const auto again = static_cast<int>(load->added_.size()); again > 0) {
            load->listedCount_.complete(again);
            load->firstWave_.complete();
            fileLog().info(kStreamingSidecarsTag,
                           QStringLiteral("Streaming sidecars: %1 added again from their "
                                          "copies; refreshing the listing")
                               .arg(again));
        }
    }

    const SharedFuture<std::vector<SidecarFile>> listed =
        listing(request.sourceId, request.adapter, folder);
    std::vector<SidecarFile> files;
    try {
        files = co_await listed;
    } catch (...) {
        fileLog().info(kStreamingSidecarsTag,
                       QStringLiteral("Streaming sidecars: no listing of the video's folder (") +
                           describeException(std::current_exception()) + u')');
        // The load ends here with whatever was added again from copies; finish() then settles the
        // remaining signals.
        co_return;
    }
    if (isStale(*load, request))
        co_return;

    // Sidecars added again from their copies turn up in the listing too, and without this set they
    // would be added twice.
    QSet<QString> addedNames;
    for (const LoadedSidecar& sidecar : load->added_)
        addedNames.insert(sidecar.name);
    std::vector<SidecarPick> picks;
    for (SidecarPick& pick : pickStreamingSidecars(videoName, files)) {
        if (addedNames.contains(pick.file.name))
            continue;
        // An index makes the player open the ".sub" file next to it by itself, which some streams
        // do not permit, so the request decides.
        if (!request.mayOpenLocalFiles && lowerExtensionOf(pick.file.name) == u"idx") {
            fileLog().info(kStreamingSidecarsTag,
                           QStringLiteral("Streaming sidecar skipped, the stream may not "
                                          "open its local data file: ") +
                               pick.file.name);
            continue;
        }
        picks.push_back(std::move(pick));
    }
    // Zero tells the selection that there is nothing to wait for. If copies were added again
    // above, the count given there has to stand.
    load->listedCount_.complete(static_cast<int>(picks.size()));
    QStringList pickedNames;
    for (const SidecarPick& pick : picks)
        pickedNames << pick.file.name;
    fileLog().info(
        kStreamingSidecarsTag,
        QStringLiteral("Streaming sidecars: %1 of %2 files in the folder (%3ms)")
                .arg(picks.size())
                .arg(files.size())
                .arg(elapsedMs(start)) +
            (picks.empty() ? QString() : QStringLiteral(": ") + pickedNames.join(u", ")));
    if (picks.empty())
        co_return;
    // The folder is made only now that there is something to put in it.
    QCoro::Task<QString> making = folderDir(request.sourceId, folder);
    const QString copyFolder = co_await std::move(making);
    if (isStale(*load, request))
        co_return;

    // Holds indices into `picks`, so the sort by rank leaves `picks`, `ranks` and `fetchFirst`
    // lined up with each other.
    std::vector<size_t> order(picks.size());
    std::vector<int> ranks(picks.size(), 0);
    std::vector<bool> fetchFirst(picks.size(), false);
    for (size_t i = 0; i < picks.size(); ++i) {
        order[i] = i;
        const QString& name = picks[i].file.name;
        const std::optional<QString> language = sidecarLanguageTag(name, videoStem);
        const bool partial = sidecarIsPartial(name, videoStem);
        if (request.rank)
            ranks[i] = request.rank(name, language, partial);
        if (request.fetchFirst)
            fetchFirst[i] = request.fetchFirst(name, language, partial);
    }
    // Lower ranks come first. Equal ranks keep the order of the picks, which is also what happens
    // when the request gives no rank.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ranks[a] < ranks[b]; });
    std::vector<bool> inFirstWave(picks.size(), false);
    qint64 budget = kFirstWaveBudget;
    for (const size_t i : order) {
        const qint64 size = picks[i].sizeBytes().value_or(kAssumedSize);
        // Fills the wave in rank order and stops at the first pick that does not fit. With a
        // budget of 100 and sizes 60, 50 and 10, the 60 goes in, the 50 ends the loop, and the 10
        // waits although it would fit. A fetch-first pick met before that goes in whatever its
        // size and may take the budget below zero.
        if (!fetchFirst[i] && size > budget)
            break;
        inFirstWave[i] = true;
        budget -= size;
    }
    // Both waves are rebuilt in pick order, so rank decides which wave a file is in but not its
    // place within it.
    std::vector<SidecarPick> firstWave;
    std::vector<SidecarPick> rest;
    for (size_t i = 0; i < picks.size(); ++i)
        (inFirstWave[i] ? firstWave : rest).push_back(picks[i]);

    QCoro::Task<> fetchingFirst =
        fetchAndAdd(load, request, copyFolder, videoStem, std::move(firstWave));
    co_await std::move(fetchingFirst);
    // Done before the signal, so the copies are already remembered if the load is dropped during
    // the waits that follow.
    remember(videoKey, *load);
    load->firstWave_.complete();

    if (rest.empty() || isStale(*load, request))
        co_return;
    // Holds the remaining downloads back until playback has started, the load is cancelled or the
    // time runs out. The result is not used: a timeout goes on to fetch, and the check below
    // catches a cancellation.
    QCoro::Task<bool> waiting =
        settlesWithin(kStartWait, timers_, request.started, load->cancelSignal_.future());
    co_await std::move(waiting);
    if (isStale(*load, request))
        co_return;
    QCoro::Task<> fetchingRest = fetchAndAdd(load, request, copyFolder, videoStem, std::move(rest));
    co_await std::move(fetchingRest);
    // Replaces the entry made after the first wave with the full list.
    remember(videoKey, *load);
    fileLog().info(kStreamingSidecarsTag, QStringLiteral("Streaming sidecars added: %1 (%2ms)")
                                              .arg(load->added_.size())
                                              .arg(elapsedMs(start)));
}

// Caches the future and not the finished list, so loads that ask for the same folder while the
// request is running share it. The age counts from when the request began.
SharedFuture<std::vector<SidecarFile>>
StreamingSidecarLoader::listing(const QString& sourceId, std::shared_ptr<FolderBrowsable> adapter,
                                const QString& folder) {
    const QString key = sourceId + QChar(0) + folder;
    const std::int64_t now = nowMicros();
    const auto cached = std::find_if(listings_.begin(), listings_.end(),
                                     [&](const auto& entry) { return entry.first == key; });
    if (cached != listings_.end()) {
        // Copied before the erase, which destroys the cached entry.
        const Listing entry = cached->second;
        listings_.erase(cached);
        if (now - entry.at <
            std::chrono::duration_cast<std::chrono::microseconds>(kListingReuse).count()) {
            // Goes to the back with its old time: being used keeps an entry from being evicted
            // first but does not lengthen its life.
            listings_.emplace_back(key, entry);
            return entry.files;
        }
    }
    // Marks this request, so that its failure cannot remove a newer listing stored under the same
    // key.
    const std::uint64_t serial = ++listingSerial_;
    const SharedFuture<std::vector<SidecarFile>> files =
        SharedFuture<std::vector<SidecarFile>>::fromTask(
            listFolder(std::move(adapter), folder, timers_));
    listings_.emplace_back(key, Listing{now, serial, files});
    // Eviction drops only the cache's hold on the future; loads already waiting on it keep their
    // own.
    while (static_cast<int>(listings_.size()) > kListingEntries)
        listings_.pop_front();
    // Without this, a failed listing would be handed out again until its reuse time ran out.
    spawn(forgetFailedListing(key, serial, files), QStringLiteral("StreamingSidecars"));
    return files;
}

QCoro::Task<>
StreamingSidecarLoader::forgetFailedListing(QString key, std::uint64_t serial,
                                            SharedFuture<std::vector<SidecarFile>> files) {
    try {
        co_await files;
    } catch (...) {
        // The entry may have expired and been replaced while the request was pending, so the key
        // alone is not enough to identify it.
        std::erase_if(listings_, [&](const auto& entry) {
            return entry.first == key && entry.second.serial == serial;
        });
    }
}

QCoro::Task<QString> StreamingSidecarLoader::folderDir(QString sourceId, QString folder) {
    QCoro::Task<QString> finding = sidecarCopiesRoot(copiesBase_);
    const QString root = co_await std::move(finding);
    const QString dir = QDir(root).filePath(hash16(sourceId) + u'/' + hash16(folder));
    QString reason;
    // The exception ends the load through runAndFinish, since without the folder no pick can be
    // stored.
    if (!makePrivateFolder(dir, &reason))
        throw KestroError(QStringLiteral("no copy folder: ") + reason);
    // Recorded before anything is fetched, so trimming ranks this folder as recently used.
    folderUse_.insert(dir, nowMicros());
    co_return dir;
}

QCoro::Task<> StreamingSidecarLoader::fetchAndAdd(std::shared_ptr<SidecarLoad> load,
                                                  const SidecarLoadRequest& request,
                                                  QString copyFolder, QString videoStem,
                                                  std::vector<SidecarPick> picks) {
    // Fetches and adds one file at a time, so at most one download of a load is running and a
    // single cancel token is enough.
    for (const SidecarPick& pick : picks) {
        const QString& name = pick.file.name;
        const QString extension = lowerExtensionOf(name);
        // The remote name is hashed, so its characters and length cannot upset the local path. The
        // extension stays, as the format is recognised by it.
        const QString localPath = QDir(copyFolder).filePath(hash16(name) + u'.' + extension);
        try {
            QCoro::Task<> fetching = ensureLocal(load, request, pick.file, localPath);
            co_await std::move(fetching);
            // Stored under the hash of the index's name and not of its own, because the player
            // looks for the data file by swapping the index's extension for "sub".
            if (pick.pair) {
                QCoro::Task<> pairing =
                    ensureLocal(load, request, *pick.pair,
                                QDir(copyFolder).filePath(hash16(name) + QStringLiteral(".sub")));
                co_await std::move(pairing);
            }
        } catch (...) {
            // A stale load stops altogether, whereas any other failure costs only this file and
            // the loop goes on.
            if (isStale(*load, request))
                break;
            fileLog().info(kStreamingSidecarsTag,
                           QStringLiteral("Streaming sidecar not fetched: ") + name +
                               QStringLiteral(" (") + describeException(std::current_exception()) +
                               u')');
            continue;
        }
        folderUse_.insert(copyFolder, nowMicros());
        std::optional<QString> language = sidecarLanguageTag(name, videoStem);
        // An index that names its languages itself knows better than its file name, so the
        // language from the name is withheld.
        if (language && extension == u"idx" && idxNamesLanguages(localPath))
            language.reset();
        LoadedSidecar sidecar{name, language, localPath, sidecarIsPartial(name, videoStem)};
        QCoro::Task<bool> queuing = queue(load, request, std::move(sidecar));
        if (!co_await std::move(queuing))
            break;
    }
    // Reached after early exits from the loop too, since files may have been stored before them.
    // Not awaited, so the load does not wait for the trimming.
    spawn(trimCopies(), QStringLiteral("StreamingSidecars"));
}

QCoro::Task<> StreamingSidecarLoader::ensureLocal(std::shared_ptr<SidecarLoad> load,
                                                  const SidecarLoadRequest& request,
                                                  SidecarFile file, QString localPath) {
    const QFileInfo local(localPath);
    // With neither a size nor a time to compare, an existing copy cannot be recognised as current
    // and is fetched again.
    if ((file.sizeBytes || file.modifiedAt) && local.exists()) {
        const bool sizeMatches = !file.sizeBytes || local.size() == *file.sizeBytes;
        // Both sides are in microseconds. The tolerance of just under two seconds allows for file
        // systems with coarse times: a difference of 1,999,000 matches, one of 2,000,000 does not.
        const bool timeMatches =
            !file.modifiedAt || std::llabs(local.lastModified().toMSecsSinceEpoch() * 1000 -
                                           file.modifiedAt->microsSinceEpoch) < 2'000'000;
        if (sizeMatches && timeMatches)
            co_return;
    }
    // Throws instead of returning, because a normal return tells fetchAndAdd that the file is in
    // place.
    if (isStale(*load, request))
        throw KestroError(QStringLiteral("stale"));
    // The random part keeps two downloads of the same file from writing into each other, and the
    // ".part" ending makes trimming leave the file alone.
    const QString part = localPath + u'.' +
                         QString::number(QRandomGenerator::global()->generate()) +
                         QStringLiteral(".part");
    const CancelToken token;
    // Puts the running download within reach of SidecarLoad::cancel().
    load->cancelToken_ = token;
    const auto clearToken = [&] {
        // Drops the token only while it is still this download's own.
        if (load->cancelToken_ && load->cancelToken_->notifier() == token.notifier())
            load->cancelToken_.reset();
    };
    const SidecarDownload download = currentDownload();
    // Shared, because the same download is awaited up to three times below.
    const SharedFuture<void> downloading = SharedFuture<void>::fromTask(
        download(request.sourceId, file.path, part, token, kMaxSidecarBytes));
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> waiting = settlesWithin(kFetchTimeout, timers_, downloading);
        if (!co_await std::move(waiting)) {
            token.cancel(QStringLiteral("timed out"));
            // A download that commits after this would leave a ".part" nobody deletes.
            QCoro::Task<bool> stopping =
                settlesWithin(kAbandonedDownloadWait, timers_, downloading);
            co_await std::move(stopping);
            // Thrown even if the download did finish during the extra wait, so its file is removed
            // as a failed one.
            throw TimeoutError(kFetchTimeout);
        }
        // Settled may also mean failed; this await rethrows the download's own error before the
        // rename is reached.
        co_await downloading;
        // Replaces an outdated copy, which QFile::rename would refuse.
        fs::rename(toNativePath(part), toNativePath(localPath));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::error_code ignored;
        // Removes what the download left behind. An error here is ignored so that the original
        // failure is the one reported.
        fs::remove(toNativePath(part), ignored);
        clearToken();
        std::rethrow_exception(failure);
    }
    // The copy takes on the remote file's time, which the check at the top compares at the next
    // load. If setting it fails, the copy is still used now but will not match then and is fetched
    // again.
    if (file.modifiedAt) {
        std::error_code ignored;
        const std::chrono::sys_time<std::chrono::microseconds> at{
            std::chrono::microseconds(file.modifiedAt->microsSinceEpoch)};
        fs::last_write_time(toNativePath(localPath), std::chrono::file_clock::from_sys(at),
                            ignored);
    }
    clearToken();
}

QCoro::Task<bool> StreamingSidecarLoader::queue(std::shared_ptr<SidecarLoad> load,
                                                const SidecarLoadRequest& request,
                                                LoadedSidecar sidecar) {
    if (isStale(*load, request))
        co_return false;
    // Noted before the command goes out, so that a trim running meanwhile does not delete a file
    // the player is about to open.
    load->queuedPaths_.insert(sidecar.path);
    const SharedFuture<int> reply =
        SharedFuture<int>::fromTask(request.add(sidecar.path, sidecar.name, sidecar.language));
    // Stored before the wait, so idle() covers a command still under way, even after a
    // cancellation.
    load->lastReply_ = reply;
    const int code = co_await reply;
    if (code == 0) {
        load->added_.push_back(sidecar);
    } else if (code == -1000) {
        load->added_.push_back(sidecar);
        fileLog().info(kStreamingSidecarsTag,
                       QStringLiteral("Streaming sidecar added, no reply yet: ") + sidecar.name);
    } else {
        fileLog().warning(
            kStreamingSidecarsTag,
            QStringLiteral("mpv refused streaming sidecar %1: %2").arg(sidecar.name).arg(code));
    }
    // Tells the caller whether to go on, not whether the add worked: after a refusal the next
    // sidecar is still tried.
    co_return !isStale(*load, request);
}

void StreamingSidecarLoader::remember(const QString& key, const SidecarLoad& load) {
    // A load that added nothing leaves an earlier entry for the video untouched.
    if (load.added_.empty())
        return;
    // Erasing and appending moves the video to the back, so the one remembered longest ago is
    // dropped first.
    std::erase_if(remembered_, [&](const auto& entry) { return entry.first == key; });
    remembered_.emplace_back(key, Remembered{nowMicros(), load.added_});
    while (static_cast<int>(remembered_.size()) > kRememberedVideos)
        remembered_.pop_front();
}

QCoro::Task<> StreamingSidecarLoader::trimCopies() {
    // The wait for the root below lets other code run, and a second trim arriving then simply
    // returns.
    if (trimming_)
        co_return;
    trimming_ = true;
    try {
        QSet<QString> protectedPaths;
        for (const std::shared_ptr<SidecarLoad>& recent : recentLoads_) {
            for (const QString& path : recent->queuedPaths_) {
                protectedPaths.insert(path);
                // Only the index itself is queued, but the player needs its data file too: "x.idx"
                // loses three characters and becomes "x.sub".
                if (path.endsWith(QStringLiteral(".idx")))
                    protectedPaths.insert(path.chopped(3) + QStringLiteral("sub"));
            }
        }
        QCoro::Task<QString> finding = sidecarCopiesRoot(copiesBase_);
        const QString root = co_await std::move(finding);
        trimSidecarCopies(root, protectedPaths, folderUse_);
    } catch (...) {
        fileLog().info(kStreamingSidecarsTag, QStringLiteral("Trimming subtitle copies failed: ") +
                                                  describeException(std::current_exception()));
    }
    // Reached after a failure as well, since everything is caught above; otherwise no later trim
    // would run.
    trimming_ = false;
}

namespace {

QStringList namesOf(const std::vector<LoadedSidecar>& sidecars) {
    QStringList names;
    for (const LoadedSidecar& sidecar : sidecars)
        names << sidecar.name;
    return names;
}

// A selection without the callback counts as current throughout.
bool stillCurrent(const StreamingSidecarSelection& selection) {
    return !selection.isCurrent || selection.isCurrent();
}

// The late passes at the load's first wave and at its end, from `known` sidecars on.
QCoro::Task<> latePasses(const StreamingSidecarSelection& selection,
                         std::shared_ptr<SidecarLoad> load, size_t known) {
    const std::array<SharedFuture<void>, 2> checkpoints{load->firstWave(), load->done()};
    for (const SharedFuture<void>& checkpoint : checkpoints) {
        co_await checkpoint;
        if (!stillCurrent(selection))
            co_return;
        // A snapshot, because the load may add more during the waits below; those are picked up at
        // the next checkpoint.
        const std::vector<LoadedSidecar> added = load->added();
        const bool more = !load->isDone();
        // The list of added sidecars only grows, so its size shows whether anything is new. With 2
        // known, a first wave of 2 does nothing, and an end with 5 gives one pass with `more`
        // false.
        if (added.size() <= known)
            continue;
        QCoro::Task<bool> listing = selection.awaitListed(namesOf(added));
        // The result is not used: the pass goes ahead even if the player does not list all the
        // tracks yet.
        co_await std::move(listing);
        if (!stillCurrent(selection))
            co_return;
        fileLog().info(
            kStreamingSidecarsTag,
            QStringLiteral("Streaming sidecars arrived after the selection (%1%2); late pass")
                .arg(added.size())
                .arg(more ? QStringLiteral(", more coming") : QString()));
        QCoro::Task<> reselecting = selection.reselect(more);
        co_await std::move(reselecting);
        if (!stillCurrent(selection))
            co_return;
        known = added.size();
    }
    // Reached only when both checkpoints have passed and the selection is still current.
    selection.endLateTracks();
}

} // namespace

QCoro::Task<> selectWithStreamingSidecars(StreamingSidecarSelection selection,
                                          CancellableTimerStarter timers) {
    constexpr std::chrono::milliseconds kListingWait{1500};
    constexpr std::chrono::milliseconds kFirstWaveWait{8000};
    const std::chrono::microseconds start = Clock::instance().monotonic();
    // The load itself is delivered by a future and may turn out to be null, so even its arrival is
    // waited for with a limit.
    QCoro::Task<bool> waitingForLoad = settlesWithin(kListingWait, timers, selection.load);
    if (!co_await std::move(waitingForLoad)) {
        if (!stillCurrent(selection))
            co_return;
        // Selects from the tracks at hand, with `true` telling that more may follow, and leaves
        // the rest to the late passes.
        QCoro::Task<> selecting = selection.select(true);
        co_await std::move(selecting);
        const std::shared_ptr<SidecarLoad> late = co_await selection.load;
        if (!stillCurrent(selection))
            co_return;
        if (!late) {
            selection.endLateTracks();
            co_return;
        }
        // Starts from 0 known, because the selection above was made without waiting for a single
        // sidecar; whatever has been added by now calls for a pass.
        QCoro::Task<> passes = latePasses(selection, late, 0);
        co_await std::move(passes);
        co_return;
    }
    const std::shared_ptr<SidecarLoad> load = co_await selection.load;
    if (!stillCurrent(selection))
        co_return;
    // Without a load no sidecars are coming, so one final selection is enough.
    if (!load) {
        QCoro::Task<> selecting = selection.select(false);
        co_await std::move(selecting);
        co_return;
    }
    // The listing wait covers both steps together: if the load took 400 ms to arrive, 1100 ms
    // remain for the count.
    const auto left = kListingWait - std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::instance().monotonic() - start);
    QCoro::Task<bool> waitingForCount = settlesWithin(left, timers, load->listedCount());
    const bool counted = co_await std::move(waitingForCount);
    if (!stillCurrent(selection))
        co_return;
    if (!counted) {
        fileLog().info(
            kStreamingSidecarsTag,
            QStringLiteral("Streaming sidecars: folder not listed in 1500ms; selecting now"));
        QCoro::Task<> selecting = selection.select(true);
        co_await std::move(selecting);
        QCoro::Task<> passes = latePasses(selection, load, 0);
        co_await std::move(passes);
        co_return;
    }
    // Already settled by the wait above, so this only reads the value.
    const int count = co_await load->listedCount();
    if (count == 0) {
        QCoro::Task<> selecting = selection.select(false);
        co_await std::move(selecting);
        if (stillCurrent(selection))
            selection.endLateTracks();
        co_return;
    }
    // The result is not used: after the limit, the selection goes on with what has been added so
    // far.
    QCoro::Task<bool> waitingForWave = settlesWithin(kFirstWaveWait, timers, load->firstWave());
    co_await std::move(waitingForWave);
    if (stillCurrent(selection) && !load->added().empty()) {
        QCoro::Task<bool> listing = selection.awaitListed(namesOf(load->added()));
        if (!co_await std::move(listing))
            fileLog().info(
                kStreamingSidecarsTag,
                QStringLiteral("Streaming sidecars not all listed yet; selecting anyway"));
    }
    if (!stillCurrent(selection))
        co_return;
    // Tells the selection whether the load is still running and may bring more tracks.
    QCoro::Task<> selecting = selection.select(!load->isDone());
    co_await std::move(selecting);
    QCoro::Task<> passes = latePasses(selection, load, load->added().size());
    co_await std::move(passes);
}

LateSwitchWindow::LateSwitchWindow() : createdAt_(Clock::instance().monotonic()) {}

std::chrono::microseconds LateSwitchWindow::elapsed() const {
    return Clock::instance().monotonic() - createdAt_;
}

// Notes the first report of playback actually running, that is playing and not buffering. Later
// reports, such as those after a stall, do not move the start.
void LateSwitchWindow::onPosition(bool isBuffering, bool isPlaying) {
    if (!startedAt_ && isPlaying && !isBuffering)
        startedAt_ = elapsed();
}

// Open for as long as playback has not begun, then for kWindow from its start: with a start 3 s
// after creation, it closes at 3 s plus kWindow.
bool LateSwitchWindow::isOpen() const {
    return !startedAt_ || elapsed() - *startedAt_ < kWindow;
}

// The registry rebuilds no dependents, so the loader looks the byte loader up at each download
// and empties its caches when it finds a new one.
namespace {

// Holds the byte loader for as long as its download runs, so that a loader the registry
// replaces meanwhile is not destroyed under it.
QCoro::Task<> downloadHoldingLoader(std::shared_ptr<SourceBytesLoader> bytes, QString sourceId,
                                    QString path, QString localPath, CancelToken token,
                                    qint64 maxBytes) {
    QCoro::Task<> downloading = bytes->downloadToFile(std::move(sourceId), std::move(path),
                                                      std::move(localPath), token, maxBytes);
    co_await std::move(downloading);
}

} // namespace

const Provider<StreamingSidecarLoader> streamingSidecarLoaderProvider{
    "streamingSidecarLoaderProvider", [](ProviderContainer& container) {
        // The container is captured by reference and read at each download, so it has to outlive
        // the loader.
        return std::make_shared<StreamingSidecarLoader>([&container] {
            container.read(sourceBytesLoaderProvider);
            std::shared_ptr<SourceBytesLoader> bytes = container.shared(sourceBytesLoaderProvider);
            // Taken before `bytes` is moved into the lambda. The loader uses this pointer for
            // comparison alone, to notice that the byte loader was replaced.
            const void* owner = bytes.get();
            return SidecarDownloader{
                owner, [bytes = std::move(bytes)](QString sourceId, QString path, QString localPath,
                                                  CancelToken token, qint64 maxBytes) {
                    return downloadHoldingLoader(bytes, std::move(sourceId), std::move(path),
                                                 std::move(localPath), std::move(token), maxBytes);
                }};
        });
    }};

} // namespace kestro
