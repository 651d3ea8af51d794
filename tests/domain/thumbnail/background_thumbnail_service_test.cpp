// The background queue and the exit stills over the generator facade and a scheduler of scripted
// workers, with a real SQLite file, real local, SMB and WebDAV adapters and the cache root in the
// test's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWindow>

#include "core/logging/debug_console.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/models/local_config.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/smb/smb_adapter.h"
#include "domain/thumbnail/background_thumbnail_service.h"
#include "domain/thumbnail/exit_still.h"
#include "domain/thumbnail/mpv_thumbnail_generator.h"
#include "domain/thumbnail/network_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "held_thumbnail_worker.h"
#include "support/run_task.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The app's foreground as the test says it: `left` is the fixture's promise.
class PromisedForegroundWatch : public ForegroundWatch {
public:
    // The counter is held by reference because the service owns the watch through a unique_ptr and
    // may destroy it before the test looks at the count. The fixture's integer has to outlive the
    // watch.
    PromisedForegroundWatch(SharedFuture<void> left, int& disposals)
        : left_(std::move(left)), disposals_(disposals) {}
    SharedFuture<void> left() const override { return left_; }
    void dispose() override { ++disposals_; }

private:
    SharedFuture<void> left_;
    int& disposals_;
};

// Everything but the workers is real, so a test steers the service through four handles: `answer`
// decides what a worker says, `headlessOn` picks the backend, `gate` holds grabs back and `timers`
// moves the clock. Results are read from the database, from `completed` and from the jobs the
// workers recorded.
class BackgroundThumbnailServiceTest : public TempDirTest {
protected:
    BackgroundThumbnailServiceTest() {
        QDir().mkpath(root() + "/Movies");
        MediaSource local = MediaSource::local(LocalConfig{root(), std::nullopt}, "L");
        local.id = "loc";
        MediaSource smb = MediaSource::smb(SmbConfig{.host = "127.0.0.1", .share = "share"}, "S");
        smb.id = "smb";
        MediaSource dav = MediaSource::webdav(WebdavConfig{.serverUrl = "http://127.0.0.1:9"}, "W");
        dav.id = "dav";
        // All three sources are known by id, but just the local and the SMB one get an adapter
        // below.
        for (const MediaSource& source : {local, smb, dav})
            sources.sources.insert(source.id, source);
        sources.adapters["loc"] = std::make_shared<LocalAdapter>(
            local, [](QString) -> QCoro::Task<> { co_return; });
        sources.adapters["smb"] = std::make_shared<SmbAdapter>(smb);
        sources.answersAtOnce = true;
        makeService();
    }
    // The service holds the facade and the facade holds the headless generator, so they are let go
    // from the outside in. The short spin of the event loop then lets work that is already queued
    // finish while the database, the gate and the sources still exist.
    ~BackgroundThumbnailServiceTest() override {
        service.reset();
        facade.reset();
        headless.reset();
        processEventsFor(5ms);
    }

    // Also called in the middle of a test to imitate a new run: the service, facade, generator and
    // self-heal are rebuilt, while the database, the files, the self-heal store and the gate stay.
    // `workers` and `completed` are not cleared here, so a test that counts from zero clears them
    // itself.
    void makeService() {
        service.reset();
        selfHeal = std::make_unique<ThumbnailSelfHeal>(
            store, ThumbnailSelfHeal::Providers{[this] { return temp.filePath("thumb_engine"); },
                                                [] { return QStringLiteral("7"); },
                                                [] { return std::int64_t{1000}; }});
        headless = std::make_shared<MpvThumbnailGenerator>(MpvThumbnailGenerator::Dependencies{
            [] { return std::function<void()>([] {}); }, []() -> QCoro::Task<> { co_return; },
            gate, *selfHeal,
            [this](const MpvSchedulerConfig& config) {
                // The generator asks for a scheduler, and the scheduler in turn asks for workers
                // when it needs them. A test can therefore tell from an empty `workers` that no
                // grab got as far as a worker.
                return std::make_unique<ThumbnailScheduler>(
                    [this]() -> QCoro::Task<std::shared_ptr<ThumbnailWorker>> {
                        // The worker calls back into the fixture instead of copying `answer`, so
                        // assigning a new one in mid-test also changes what existing workers say
                        // to their next job.
                        auto made = std::make_shared<HeldThumbnailWorker>(
                            [this](const MpvThumbnailJob& job) { return answer(job); });
                        // Shared with the scheduler, so the recorded jobs can still be read after
                        // the scheduler has dropped the worker.
                        workers.push_back(made);
                        co_return made;
                    },
                    *config.gate, config.engineReady);
            },
            [] { return std::optional<QString>(QStringLiteral("/usr/lib/libmpv.so.2")); }});
        // The switch is a callback over `headlessOn`, so flipping the flag takes effect without a
        // rebuild. The scripted timers let a limit of 90 seconds pass in a moment.
        facade = std::make_shared<VideoFrameThumbnailGenerator>(VideoFrameThumbnailGenerator::Dependencies{
            headless, gate, [this] { return headlessOn; }, timers.starter()});
        // A new watch is made whenever the service asks for one, and every one of them reports its
        // disposal to the same counter. The last callback is the undo that dispose() has to run.
        service = std::make_unique<BackgroundThumbnailService>(BackgroundThumbnailService::Dependencies{
            *db, sources, std::make_shared<SmbThumbnailGenerator>(facade),
            [this] { return std::make_unique<PromisedForegroundWatch>(left.future(), watchDisposals); },
            {}, [this] { ++disposals; }});
        // Ids are appended in the order of the signals, which is what the promotion test below
        // relies on.
        QObject::connect(service.get(), &SmbThumbnailService::thumbnailCompleted,
                         [this](const QString& id) { completed << id; });
    }

    QString root() const { return temp.filePath("library"); }
    // Creates an empty file, which is enough because the scripted workers do not decode it. The
    // path that comes back is the one inside the library, as the source sees it, and not the
    // absolute one.
    QString touch(const QString& path) {
        QFile file(root() + path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    std::vector<SourceItem> folder(const QString& dir, const QStringList& names) {
        std::vector<SourceItem> items;
        for (const QString& name : names)
            items.push_back(SourceItem::fromFile(name, touch(dir + "/" + name), dir));
        return items;
    }
    std::optional<MediaRefRow> ref(const QString& id) {
        return runTask(db->mediaRefDao().getMediaRefById(id));
    }
    // Returns at once when nothing is running, so call it after the enqueue has been awaited;
    // before that, an idle state would say nothing about the new work.
    void waitIdle() {
        ASSERT_TRUE(processEventsUntil([this] { return !service->state().isRunning; }, 10s));
    }
    // Counts jobs handed out and not files: a file that was retried or started again after a
    // cancel is counted once per try.
    std::size_t jobCount() const {
        std::size_t count = 0;
        for (const auto& worker : workers)
            count += worker->jobs.size();
        return count;
    }
    // The list is grouped by worker and not by time, so sort it before comparing more than one
    // entry.
    std::vector<QString> cancelledUrls() const {
        std::vector<QString> urls;
        for (const auto& worker : workers)
            urls.insert(urls.end(), worker->cancelled.begin(), worker->cancelled.end());
        return urls;
    }
    void releaseAll(GrabStatus status) {
        for (const auto& worker : workers)
            worker->releaseAll(status);
    }
    // Counts the jobs for which `answer` gave nullopt and which nobody has settled yet. Waiting
    // for this number is how a test knows that a grab is really under way.
    std::size_t heldCount() const {
        std::size_t count = 0;
        for (const auto& worker : workers)
            count += worker->heldCount();
        return count;
    }

    // Both start from default values, so that a path worked out for an earlier test's folder is
    // not used again here.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    // Declared before the sink that appends to it: members are destroyed in reverse order, so the
    // sink goes first.
    QStringList consoleLines;
    ScopedInstance<DebugConsoleSink> console_{
        DebugConsoleSink{[this](const QString& line) { consoleLines << line; }}};
    // The timers refer to the clock and have to be declared after it. In the same way the
    // database, sources, gate and store precede the objects built from them.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    SourceMapSourceManager sources;
    ThumbnailRunGate gate;
    std::shared_ptr<MemorySelfHealStore> store = std::make_shared<MemorySelfHealStore>();
    std::unique_ptr<ThumbnailSelfHeal> selfHeal;
    std::shared_ptr<MpvThumbnailGenerator> headless;
    std::shared_ptr<VideoFrameThumbnailGenerator> facade;
    std::unique_ptr<BackgroundThumbnailService> service;
    std::vector<std::shared_ptr<HeldThumbnailWorker>> workers;
    // By default a worker succeeds immediately. An answer of nullopt makes it hold the job until
    // releaseAll() or a cancel settles it.
    HeldThumbnailWorker::Answer answer = [](const MpvThumbnailJob&) { return GrabStatus::ok; };
    bool headlessOn = true;
    // The tests of this fixture leave this promise open, so to the service the app stays in the
    // foreground throughout.
    SharedFuture<void>::Promise left;
    int watchDisposals = 0;
    int disposals = 0;
    QStringList completed;
};

TEST_F(BackgroundThumbnailServiceTest, ABrowsedLocalFolderGetsItsRowsAndARowWithoutItsFileIsMadeAgain) {
    // The name with a space, a # and a % is deliberate: in a URL the # would start a fragment and
    // the % an escape, so the path survives only if it is encoded and decoded properly. The text
    // file is there to be skipped.
    runTask(service->enqueueDirectory(folder("/Movies", {"a #1 50%.mkv", "b.mkv", "notes.txt"}), "loc"));
    // Two completions from three files, because notes.txt is not taken.
    ASSERT_TRUE(processEventsUntil([this] { return completed.size() == 2; }, 10s));
    // Two workers: either may finish first.
    completed.sort();
    EXPECT_EQ(completed, (QStringList{"loc:/Movies/a #1 50%.mkv", "loc:/Movies/b.mkv"}));
    const std::optional<MediaRefRow> row = ref("loc:/Movies/a #1 50%.mkv");
    ASSERT_TRUE(row && row->thumbnail);
    // The row stores a path relative to the cache root, so it stays valid if that root moves. It
    // is joined to the cache folder again further down.
    EXPECT_TRUE(QRegularExpression("^thumbnails/thumb_[0-9a-f]{16}\\.jpg$").match(*row->thumbnail).hasMatch())
        << row->thumbnail->toStdString();
    // The file name follows from the media id alone, so making the thumbnail again gives the same
    // path.
    EXPECT_EQ(*row->thumbnail,
              "thumbnails/thumb_" + thumbnailMd5Prefix("loc:/Movies/a #1 50%.mkv") + ".jpg");
    EXPECT_EQ(row->title, "a #1 50%.mkv");
    EXPECT_EQ(row->sourcePath, "/Movies/a #1 50%.mkv");
    EXPECT_TRUE(QFileInfo::exists(xdg.appCacheDir() + "/" + *row->thumbnail));
    // The local adapter's file URL reaches the engine as the path it names.
    QStringList urls;
    for (const auto& worker : workers)
        for (const MpvThumbnailJob& job : worker->jobs) {
            urls << job.url;
            EXPECT_FALSE(job.still);
        }
    urls.sort();
    EXPECT_EQ(urls, (QStringList{root() + "/Movies/a #1 50%.mkv", root() + "/Movies/b.mkv"}));
    // The second completion may be signalled before the run has wound up, so the state is read
    // once the service is idle.
    waitIdle();
    EXPECT_EQ(service->state().completedCount, 2u);

    // A new run: b's file is there and queues nothing; a's row lost its file and is made again.
    QFile::remove(xdg.appCacheDir() + "/" + *row->thumbnail);
    // Jobs of the first run would otherwise be counted in heldCount() and jobCount() below.
    workers.clear();
    completed.clear();
    makeService();
    // The workers hold the job so that the cleared row can be seen. Answered at once, the grab
    // could fill it again before the check.
    answer = [](const MpvThumbnailJob&) -> std::optional<GrabStatus> { return std::nullopt; };
    runTask(service->enqueueDirectory(folder("/Movies", {"a #1 50%.mkv", "b.mkv"}), "loc"));
    // One held job out of two files: the thumbnail of b.mkv is still on disk.
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 1; }, 5s));
    EXPECT_EQ(ref("loc:/Movies/a #1 50%.mkv")->thumbnail, std::nullopt) << "cleared before the run";
    releaseAll(GrabStatus::ok);
    ASSERT_TRUE(processEventsUntil([this] { return completed.size() == 1; }, 10s));
    EXPECT_EQ(completed, QStringList{"loc:/Movies/a #1 50%.mkv"});
    EXPECT_EQ(jobCount(), 1u);
}

TEST_F(BackgroundThumbnailServiceTest, EnteringBPromotesItDemotesACancelsARunningAndRunsAAfterB) {
    QSet<QString> heldOnce;
    // The first try for A/1 and A/2 is held, so that there is something running to cancel. The set
    // remembers them, and when they come round again after the cancel they succeed like the rest.
    answer = [&heldOnce](const MpvThumbnailJob& job) -> std::optional<GrabStatus> {
        const bool firstTwo = job.url.endsWith("/A/1.mkv") || job.url.endsWith("/A/2.mkv");
        if (firstTwo && !heldOnce.contains(job.url)) {
            heldOnce.insert(job.url);
            return std::nullopt;
        }
        return GrabStatus::ok;
    };
    QDir().mkpath(root() + "/A");
    QDir().mkpath(root() + "/B");
    runTask(service->enqueueDirectory(folder("/A", {"1.mkv", "2.mkv", "3.mkv", "4.mkv"}), "loc"));
    // Two workers take two of the four files, which leaves 4 - 2 = 2 in the queue.
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 2; }, 10s));
    EXPECT_EQ(service->state().queueLength, 2u);
    // File 1 is with a worker and file 4 is still waiting; isGenerating() is true for both.
    EXPECT_TRUE(service->isGenerating("loc:/A/1.mkv"));
    EXPECT_TRUE(service->isGenerating("loc:/A/4.mkv"));

    // At this point A/1 and A/2 are running and A/3 and A/4 are queued. The call has to put B in
    // front of all four without losing any, hence the wait for 2 + 4 = 6 completions.
    runTask(service->enqueueDirectory(folder("/B", {"1.mkv", "2.mkv"}), "loc"));
    ASSERT_TRUE(processEventsUntil([this] { return completed.size() == 6; }, 10s))
        << completed.join(", ").toStdString();
    std::vector<QString> cancelled = cancelledUrls();
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, (std::vector<QString>{root() + "/A/1.mkv", root() + "/A/2.mkv"}));
    // Compared as sets because two workers may finish in either order within a folder. What counts
    // is the border after the second completion: B comes first as a whole, then A.
    EXPECT_EQ(QSet<QString>(completed.begin(), completed.begin() + 2),
              (QSet<QString>{"loc:/B/1.mkv", "loc:/B/2.mkv"}));
    EXPECT_EQ(QSet<QString>(completed.begin() + 2, completed.end()),
              (QSet<QString>{"loc:/A/1.mkv", "loc:/A/2.mkv", "loc:/A/3.mkv", "loc:/A/4.mkv"}));

    // Entering a folder whose items all have thumbnails queues and cancels nothing.
    const std::size_t jobs = jobCount();
    // The source file is written anew by folder(), but its thumbnail exists, and that decides
    // whether it is queued.
    runTask(service->enqueueDirectory(folder("/A", {"1.mkv"}), "loc"));
    EXPECT_EQ(service->state().queueLength, 0u);
    waitIdle();
    EXPECT_EQ(jobCount(), jobs);
}

TEST_F(BackgroundThumbnailServiceTest, OrdinaryFailuresRetryTwiceNoPictureNeverAndSmbIsDroppedAtOnce) {
    // One file fails in a way worth retrying and the other has no picture to find, which another
    // try could not change.
    answer = [](const MpvThumbnailJob& job) {
        return job.url.endsWith("audio.mkv") ? GrabStatus::noVideoTrack : GrabStatus::loadFailed;
    };
    runTask(service->enqueueDirectory(folder("/Movies", {"bad.mkv", "audio.mkv"}), "loc"));
    waitIdle();
    // Keyed by file name and summed over the workers, since a retry may land on a different worker
    // than the first try.
    std::map<QString, int> attempts;
    for (const auto& worker : workers)
        for (const MpvThumbnailJob& job : worker->jobs)
            ++attempts[QFileInfo(job.url).fileName()];
    EXPECT_EQ(attempts["bad.mkv"], 3) << "the first try and two retries";
    EXPECT_EQ(attempts["audio.mkv"], 1);
    // Failing leaves no media row behind, and the id no longer counts as being generated.
    EXPECT_FALSE(ref("loc:/Movies/bad.mkv"));
    EXPECT_FALSE(service->isGenerating("loc:/Movies/bad.mkv"));

    // Dropped may come again, failed for good may not. The workers hold the new try: answered
    // at once, its three tries could all end while the enqueue still writes its rows.
    const HeldThumbnailWorker::Answer failing = answer;
    answer = [](const MpvThumbnailJob&) -> std::optional<GrabStatus> { return std::nullopt; };
    // The same service instance is used on purpose, since its memory of the two failures is what
    // is being tested.
    runTask(service->enqueueDirectory(folder("/Movies", {"bad.mkv", "audio.mkv"}), "loc"));
    EXPECT_TRUE(service->isGenerating("loc:/Movies/bad.mkv"));
    EXPECT_FALSE(service->isGenerating("loc:/Movies/audio.mkv"));
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 1; }, 5s));
    // Put back before the release, because the release sets off the retries. In the other order a
    // retry could meet the holding answer and the run would not become idle.
    answer = failing;
    releaseAll(GrabStatus::loadFailed);
    waitIdle();

    // Media references: only file shares are taken, and an SMB stream cannot open here.
    consoleLines.clear();
    const std::size_t jobs = jobCount();
    // One of the five ids is queued. The WebDAV and the local one have the wrong kind of source,
    // "no colon" cannot be split into source and path, and "gone" names a source that does not
    // exist.
    runTask(service->enqueueMediaRefs({"smb:/share/x.mkv", "dav:/x.mkv", "loc:/Movies/bad.mkv",
                                       "no colon", "gone:/x.mkv"}));
    EXPECT_FALSE(service->isGenerating("dav:/x.mkv"));
    EXPECT_FALSE(service->isGenerating("loc:/Movies/bad.mkv"));
    waitIdle();
    // The SMB task fails while its stream is being opened, so no worker sees it.
    EXPECT_EQ(jobCount(), jobs);
    EXPECT_EQ(consoleLines.filter("[SmbThumbnail] Task failed:").size(), 1) << "no retry";
    EXPECT_FALSE(service->isGenerating("smb:/share/x.mkv"));
}

TEST_F(BackgroundThumbnailServiceTest, WithTheHeadlessGateOffTheSystemBackendAnswersAtOnce) {
    headlessOn = false;
    EXPECT_EQ(facade->chosenBackend(), ThumbnailBackend::system);
    // One at a time on the system backend; the end of the test sees 2 from the same facade once
    // the switch is back on.
    EXPECT_EQ(facade->maxConcurrency(), 1);
    runTask(facade->init());
    // Comparing the whole result also proves that no thumbnail path came with the error.
    const ThumbnailGenerationResult result = runTask(facade->generateThumbnail(
        {}, "loc:/Movies/a.mkv", "local", PlaybackTlsPolicy::notApplicable, "file:///x.mkv"));
    EXPECT_EQ(result, (ThumbnailGenerationResult{.error = systemThumbnailText()}));
    EXPECT_TRUE(systemThumbnailText().startsWith("no system decoder on this platform"));
    // A still reports the missing backend as an absent value, without the error text that a
    // thumbnail carries.
    EXPECT_EQ(runTask(service->grabPlayheadStill(std::nullopt, "/Movies/a.mkv", 10s, "loc")),
              std::nullopt);
    EXPECT_TRUE(workers.empty());
    EXPECT_EQ(toString(ThumbnailBackend::mpv), "ThumbnailBackend.mpv");

    headlessOn = true;
    EXPECT_EQ(facade->maxConcurrency(), 2);
}

TEST_F(BackgroundThumbnailServiceTest, AnEmptyPlayerShotFallsBackToTheHeadlessStillOfTheStream) {
    touch("/Movies/a.mkv");
    const auto headlessStill = [this]() {
        return service->grabPlayheadStill(std::nullopt, "/Movies/a.mkv", 12345ms, "loc");
    };
    // The player's shot is present but has no bytes. It has to count as no picture, or the empty
    // array would be kept and the headless grab left out.
    const std::optional<ExitStill> still = runTask(captureExitStill(
        headlessStill, []() -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray(); }));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->origin, ExitStillOrigin::headless);
    EXPECT_EQ(still->bytes, QByteArray("\xff\xd8jpeg\xff\xd9"));
    const MpvThumbnailJob& job = workers.at(0)->jobs.at(0);
    EXPECT_TRUE(job.still);
    // The service takes milliseconds and the engine seconds: 12345 ms becomes 12.345.
    EXPECT_EQ(job.position, 12.345);
    EXPECT_EQ(job.url, root() + "/Movies/a.mkv");
    // The prefix keeps a still apart from the thumbnail of the same video, which carries the same
    // hash under "thumb_".
    EXPECT_TRUE(QFileInfo(job.output).fileName().startsWith("still_" + thumbnailMd5Prefix("loc:/Movies/a.mkv")));
    EXPECT_TRUE(QDir(facade->tempDir()).isEmpty()) << "the still file is read and deleted";
    // The grab asked for one foreground watch and disposed of it when it was done.
    EXPECT_EQ(watchDisposals, 1);

    // A media server has no headless still; a file the player opened is grabbed as it is.
    MediaSource emby;
    emby.id = "emby";
    emby.type = SourceType::emby;
    sources.sources.insert("emby", emby);
    // With no opened path the service has to find the stream through the source, and for a media
    // server it gives up.
    EXPECT_EQ(runTask(service->grabPlayheadStill(std::nullopt, "/x", 6s, "emby")), std::nullopt);
    // The same source and path as before, but now with the path the player had opened, which makes
    // the lookup unnecessary.
    EXPECT_EQ(runTask(service->grabPlayheadStill(QStringLiteral("/tmp/opened.mkv"), "/x", 6s, "emby")),
              QByteArray("\xff\xd8jpeg\xff\xd9"));
    EXPECT_EQ(workers.back()->jobs.back().url, "/tmp/opened.mkv");
}

// Talks to the facade directly instead of the service, so each request can be given a foreground
// promise of its own.
TEST_F(BackgroundThumbnailServiceTest, StillsEndAbandonedTimedOutOrCancelledByANewerOne) {
    runTask(facade->init());
    const StillInputSource input = []() -> QCoro::Task<std::optional<StillInput>> {
        co_return StillInput{"/media/a.mkv", {}, PlaybackTlsPolicy::notApplicable};
    };
    // Every job is held from here on, so that each grab ends by the event under test and not by
    // its own success.
    answer = [](const MpvThumbnailJob&) -> std::optional<GrabStatus> { return std::nullopt; };

    // Hidden before the request: nothing is grabbed.
    SharedFuture<void>::Promise hidden;
    hidden.complete();
    EXPECT_EQ(runTask(facade->grabStill(hidden.future(), "k", 5s, input)),
              (StillGrab{std::nullopt, "abandoned"}));
    // Not even a worker was started, although init() has already run.
    EXPECT_TRUE(workers.empty());

    // Outlasting 90 s: cancelled, and the file the job left is deleted once it settles.
    SharedFuture<void>::Promise shown;
    // Started and not awaited, because it cannot finish before the clock moves. The wait for the
    // held job makes sure that there is a job to read the output path from.
    const SharedFuture<StillGrab> slow = startTask(facade->grabStill(shown.future(), "k", 5s, input));
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 1; }, 5s));
    const QString partial = workers.at(0)->jobs.at(0).output;
    // Put there by hand at the job's output path, so that there is something for the cleanup to
    // remove.
    QFile(partial).open(QIODevice::WriteOnly);
    timers.advance(90s);
    ASSERT_TRUE(processEventsUntil([&] { return slow.isFinished(); }, 5s));
    EXPECT_EQ(outcomeOf(slow), (StillGrab{std::nullopt, "timed_out"}));
    EXPECT_EQ(cancelledUrls().size(), 1u);
    // Waited for separately, since the caller gets its answer without having to wait for the job
    // to settle and the file to go.
    EXPECT_TRUE(processEventsUntil([&] { return !QFile::exists(partial); }, 5s));

    // A newer request for the key stops the older; it waits for the gate to open.
    gate.setPlaybackActive(true);
    // Both requests have the key "k" and differ in position, 5 s and 6 s. With the gate closed
    // neither can reach a worker, so the older one ends purely because it was replaced.
    const SharedFuture<StillGrab> older = startTask(facade->grabStill(shown.future(), "k", 5s, input));
    const SharedFuture<StillGrab> newer = startTask(facade->grabStill(shown.future(), "k", 6s, input));
    ASSERT_TRUE(processEventsUntil([&] { return older.isFinished(); }, 5s));
    EXPECT_EQ(outcomeOf(older), (StillGrab{std::nullopt, "cancelled"}));
    // Gives the newer request time to start too early, which the next line would notice.
    processEventsFor(20ms);
    EXPECT_EQ(heldCount(), 0u) << "held back while the player is busy";
    gate.setPlaybackActive(false);
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 1; }, 5s));
    releaseAll(GrabStatus::ok);
    ASSERT_TRUE(processEventsUntil([&] { return newer.isFinished(); }, 5s));
    EXPECT_EQ(outcomeOf(newer), (StillGrab{QByteArray("\xff\xd8jpeg\xff\xd9"), "ok"}));

    // The app leaving during the grab.
    SharedFuture<void>::Promise leaving;
    // A different key, so that this grab has nothing to do with the ones before. The local name
    // hides the fixture's promise.
    const SharedFuture<StillGrab> left = startTask(facade->grabStill(leaving.future(), "j", 5s, input));
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 1; }, 5s));
    // Completed once the job is with a worker, unlike the first case, where the app had left
    // before the request.
    leaving.complete();
    ASSERT_TRUE(processEventsUntil([&] { return left.isFinished(); }, 5s));
    EXPECT_EQ(outcomeOf(left).outcome, "abandoned");
}

TEST_F(BackgroundThumbnailServiceTest, DisposeStopsWorkersClosesCompletionsAndRunsTheUndo) {
    answer = [](const MpvThumbnailJob&) -> std::optional<GrabStatus> { return std::nullopt; };
    runTask(service->enqueueDirectory(folder("/Movies", {"a.mkv"}), "loc"));
    ASSERT_TRUE(processEventsUntil([this] { return heldCount() == 1; }, 5s));
    service->dispose();
    // Checked before any event is processed, so the undo has to run inside dispose() itself.
    EXPECT_EQ(disposals, 1);
    processEventsFor(20ms);
    // A late success: `workers` keeps the worker alive, so it can still answer, and that answer
    // must not become a completion.
    releaseAll(GrabStatus::ok);
    processEventsFor(20ms);
    EXPECT_TRUE(completed.isEmpty());
    // Disposing again is allowed and does not run the undo a second time.
    service->dispose();
    EXPECT_EQ(disposals, 1);
}

TEST(ForegroundWatchTest, AHiddenMainWindowCountsAsTheAppHavingLeft) {
    QWindow never;
    EXPECT_TRUE(ForegroundWatch::app(&never)->left().isFinished()) << "hidden already";

    QWindow window;
    window.resize(64, 64);
    window.show();
    // show() is just a request to the window system. The watch is made after the window is
    // exposed, or it might take it for hidden and report that the app had left.
    ASSERT_TRUE(processEventsUntil([&] { return window.isExposed(); }, 5s));
    const std::unique_ptr<ForegroundWatch> watch = ForegroundWatch::app(&window);
    EXPECT_FALSE(watch->left().isFinished());
    window.hide();
    EXPECT_TRUE(processEventsUntil([&] { return watch->left().isFinished(); }, 5s));
    watch->dispose();
}

class NetworkThumbnailServiceTest : public TempDirTest {
protected:
    QString cache(const QString& name) const { return xdg.appCacheDir() + "/" + name; }
    // Creates the parent folders as well. The file is closed when the helper returns, so its full
    // size is on disk before a service measures it.
    void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    QStringList consoleLines;
    ScopedInstance<DebugConsoleSink> console_{
        DebugConsoleSink{[this](const QString& line) { consoleLines << line; }}};
};

TEST_F(NetworkThumbnailServiceTest, MovesTheLegacyFolderMeasuresItAndClearsOnlyItsOwnFiles) {
    write(cache("emby_thumbnails/a.jpg"), "abc");
    write(cache("emby_thumbnails/sub/b.jpg"), "12345");
    // The constructor starts the move and the measuring by itself, so the files have to exist
    // before this line and the test waits for that work to end.
    NetworkThumbnailService service;
    runTask(service.initialized().wait());
    EXPECT_FALSE(QFileInfo::exists(cache("emby_thumbnails")));
    EXPECT_TRUE(QFileInfo::exists(cache("network_thumbnails/a.jpg")));
    // Of the 3 and 5 bytes written, the 3 at the top level are counted.
    EXPECT_EQ(service.state().cacheSize, 3) << "files in subfolders are not counted";
    EXPECT_EQ(consoleLines.filter("[NetworkThumbnailService] Migrated ").size(), 1);

    runTask(service.clearCache());
    EXPECT_EQ(service.state().cacheSize, 0);
    EXPECT_FALSE(QFileInfo::exists(cache("network_thumbnails/a.jpg")));
    // The subfolder came along with the move, since the folder is moved as a whole, and clearing
    // does not go down into it.
    EXPECT_TRUE(QFileInfo::exists(cache("network_thumbnails/sub/b.jpg")));
    // Clearing with none of its own files left is harmless and the size stays 0.
    runTask(service.clearCache());
    EXPECT_EQ(service.state().cacheSize, 0);
}

TEST_F(NetworkThumbnailServiceTest, WithBothFoldersTheLegacyOneIsLeftAlone) {
    write(cache("network_thumbnails/n.jpg"), "1234");
    write(cache("emby_thumbnails/e.jpg"), "12");
    NetworkThumbnailService service;
    runTask(service.initialized().wait());
    // The 4 bytes of n.jpg alone: the 2 bytes in the legacy folder are neither moved nor measured.
    EXPECT_EQ(service.state().cacheSize, 4);
    EXPECT_TRUE(QFileInfo::exists(cache("emby_thumbnails/e.jpg")));
    EXPECT_FALSE(QFileInfo::exists(cache("network_thumbnails/e.jpg")));
    EXPECT_TRUE(consoleLines.filter("Migrated").isEmpty());
}

} // namespace
} // namespace kestro::test
