/*
 * Drives the streaming sidecar loader and the late selection flow with a listing, downloads, a
 * playback start and time that come only on command, and checks the exact order of the resulting
 * steps. A test starts a load, wraps it in a flow whose callbacks append to one shared event list,
 * then answers the folder, releases downloads by name, advances the timers or reports playback.
 * Waiting coroutines resume from the event loop, so it has to be processed before the events are
 * read. Teardown completes whatever a test left pending, since callbacks refer to the fixture. The
 * last test checks the switch window alone.
 */
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "domain/subtitle/streaming_sidecars.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kMiB = 1024 * 1024;

// A folder whose listing answers when the test says so.
class ScriptedFolder final : public FolderBrowsable {
public:
    // The count rises before the wait, so an unanswered listing is already counted. All listings
    // share one promise: once it is answered, a later listing gets the same page at once.
    QCoro::Task<FolderPage> browseFolder(QString, SortOrder, bool) override {
        ++listings;
        const SharedFuture<FolderPage> answer = page.future();
        co_return co_await answer;
    }
    void answer(const std::vector<std::pair<QString, qint64>>& files) {
        FolderPage listed;
        for (const auto& [name, size] : files) {
            MediaItem item;
            item.title = name;
            // The folder matches the video path in startLoad() and the gate key in release(), so a
            // file listed here can be released by its bare name.
            item.path = "/show/" + name;
            item.sizeBytes = size;
            listed.items.push_back(item);
        }
        page.complete(listed);
    }
    SharedFuture<FolderPage>::Promise page;
    int listings = 0;
};

// The selection flow over a real loader whose listing, downloads and playback start come on
// command, on scripted time.
class SidecarSelectionTest : public ::testing::Test {
protected:
    SidecarSelectionTest() {
        // The callback reads downloadOwner when the loader calls it, so a test can swap the owner
        // between two loads.
        loader = std::make_unique<StreamingSidecarLoader>(
            [this] {
                return SidecarDownloader{downloadOwner, [this](QString, QString path, QString localPath,
                                                      CancelToken token, qint64) {
                                             return download(path, localPath, token);
                                         }};
            },
            timers.starter(), copies.path());
    }

    // Stands in for the byte loader. The token is recorded before the wait so that tests can
    // inspect a running download, and it is not looked at afterwards: the file is written even
    // when the load was cancelled meanwhile.
    QCoro::Task<> download(QString path, QString localPath, CancelToken token) {
        tokens.push_back(token);
        // Indexing creates a missing gate, so a release may come before or after the download asks
        // for it. The future is kept in a local because a later insert into the hash may move its
        // entries.
        const SharedFuture<void> go = gates[path].future();
        co_await go;
        QFile file(localPath);
        file.open(QIODevice::WriteOnly);
        file.write("1\n00:00:01,000 --> 00:00:02,000\nx\n");
    }
    void release(const QString& name) { gates["/show/" + name].complete(); }

    std::shared_ptr<SidecarLoad> startLoad() {
        SidecarLoadRequest r;
        r.sourceId = QStringLiteral("dav");
        r.adapter = folder;
        r.videoPath = QStringLiteral("/show/Movie.mkv");
        r.isCurrent = [] { return true; };
        // A negative result plays the engine refusing the file, which then does not count as
        // added.
        r.add = [this](QString, QString name, std::optional<QString>) -> QCoro::Task<int> {
            co_return refused.contains(name) ? -12 : 0;
        };
        // The lower rank goes first, so the English file takes the first wave's budget before the
        // others.
        r.rank = [](const QString& name, const std::optional<QString>&, bool) {
            return name.contains(".en.") ? 0 : 1;
        };
        r.fetchFirst = [](const QString&, const std::optional<QString>&, bool) { return false; };
        // The second wave waits for this future; a test that never completes it sees the first
        // wave only.
        r.started = started.future();
        loads.push_back(loader->load(std::move(r)));
        return loads.back();
    }

    // Everything a load may still wait for comes, so that no load resumes after the fixture.
    void TearDown() override {
        // Cancelling comes first, so that the loads are already cancelled when the completions
        // below wake them.
        for (const std::shared_ptr<SidecarLoad>& load : loads)
            load->cancel();
        if (!folder->page.isDone())
            folder->answer({});
        started.complete();
        for (SharedFuture<void>::Promise& gate : gates)
            gate.complete();
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return std::all_of(loads.begin(), loads.end(),
                                   [](const auto& load) { return load->isDone(); });
            },
            5s));
    }

    // The load is passed as a ready future, so the flow's time limits count from this call. Every
    // callback only records itself, with the scripted second where the time matters.
    SharedFuture<void> startFlow(std::shared_ptr<SidecarLoad> load) {
        StreamingSidecarSelection s;
        s.endLateTracks = [this] { events << "end"; };
        s.isCurrent = [this] { return current; };
        s.load = SharedFuture<std::shared_ptr<SidecarLoad>>::ready(std::move(load));
        s.select = [this](bool more) -> QCoro::Task<> {
            // The flag is true while more sidecars may still arrive: a folder with none gives
            // select(false), a limit that runs out gives select(true).
            events << QStringLiteral("select(%1) at %2s").arg(more ? "true" : "false").arg(seconds());
            co_return;
        };
        s.reselect = [this](bool more) -> QCoro::Task<> {
            // The window's state is recorded at the moment of the late pass, because it decides
            // whether that pass may still switch tracks.
            events << QStringLiteral("reselect(%1) at %2s, %3").arg(more ? "true" : "false").arg(seconds())
                          .arg(window.isOpen() ? "open" : "closed");
            co_return;
        };
        // Answers at once, as if the engine already listed every name. The names add up over the
        // waves, so the second call repeats those of the first.
        s.awaitListed = [this](QStringList names) -> QCoro::Task<bool> {
            events << "listed " + names.join(',');
            co_return true;
        };
        return startTask(selectWithStreamingSidecars(std::move(s), timers.starter()));
    }

    // Whole seconds, cut off rather than rounded: 1500 ms is recorded as "1s".
    long long seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic() - begin).count();
    }
    // Real time for queued coroutine steps to run; the scripted clock stands still meanwhile.
    void settle() { processEventsFor(30ms); }
    void advance(std::chrono::milliseconds by) {
        timers.advance(by);
        settle();
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    // Reads the clock in its initializer, so it must stay declared after it.
    const std::chrono::microseconds begin = clock.monotonic();
    TempDir copies;
    std::shared_ptr<ScriptedFolder> folder = std::make_shared<ScriptedFolder>();
    QHash<QString, SharedFuture<void>::Promise> gates;
    SharedFuture<void>::Promise started;
    QSet<QString> refused;
    bool current = true;
    LateSwitchWindow window;
    QStringList events;
    std::unique_ptr<StreamingSidecarLoader> loader;
    std::vector<std::shared_ptr<SidecarLoad>> loads;
    std::vector<CancelToken> tokens;
    // Only the address counts, as the identity of the byte loader; nothing here reads through it.
    const void* downloadOwner = this;
};

TEST_F(SidecarSelectionTest, AFolderWithoutSidecarsSelectsAtOnceAndEndsTheLateMode) {
    const SharedFuture<void> flow = startFlow(startLoad());
    // "Other.en.srt" does not belong to Movie.mkv, so no sidecar is left to wait for and no timer
    // has to fire.
    folder->answer({{"Movie.mkv", 100}, {"Other.en.srt", 10}});
    settle();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(events, (QStringList{"select(false) at 0s", "end"}));
}

TEST_F(SidecarSelectionTest, ASlowListingSelectsAtTheLimitThenPassesAtEachCheckpoint) {
    const SharedFuture<void> flow = startFlow(startLoad());
    // One millisecond short of the 1.5 s limit for the listing; the next step reaches it exactly.
    advance(1499ms);
    EXPECT_TRUE(events.isEmpty());
    advance(1ms);
    EXPECT_EQ(events, QStringList{"select(true) at 1s"});
    advance(500ms);
    // 11 MiB leaves 1 MiB of the first wave's budget: the 5 MiB file waits for playback.
    folder->answer({{"Movie.en.srt", 11 * kMiB}, {"Movie.fr.srt", 5 * kMiB}});
    settle();
    release("Movie.en.srt");
    // The second file is not being fetched yet. Its gate is opened ahead, so the download finishes
    // as soon as playback lets it begin.
    release("Movie.fr.srt");
    settle();
    started.complete();
    settle();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(events, (QStringList{"select(true) at 1s", "listed Movie.en.srt",
                                   "reselect(true) at 2s, open", "listed Movie.en.srt,Movie.fr.srt",
                                   "reselect(false) at 2s, open", "end"}));
}

TEST_F(SidecarSelectionTest, ASlowFirstWaveSelectsAfterEightSecondsAndLateArrivalsMayNotSwitch) {
    window.onPosition(false, true); // playback started at once
    const SharedFuture<void> flow = startFlow(startLoad());
    folder->answer({{"Movie.en.srt", 11 * kMiB}, {"Movie.fr.srt", 5 * kMiB}});
    settle();
    advance(7999ms);
    EXPECT_TRUE(events.isEmpty());
    advance(1ms);
    EXPECT_EQ(events, QStringList{"select(true) at 8s"});
    // 8 s + 4 s = 12 s after playback began, past the ten seconds of the switch window, so both
    // late passes record "closed".
    advance(4s);
    release("Movie.en.srt");
    settle();
    started.complete();
    release("Movie.fr.srt");
    settle();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(events, (QStringList{"select(true) at 8s", "listed Movie.en.srt",
                                   "reselect(true) at 12s, closed", "listed Movie.en.srt,Movie.fr.srt",
                                   "reselect(false) at 12s, closed", "end"}));
}

TEST_F(SidecarSelectionTest, ASecondWaveWithNothingNewEndsWithoutALatePass) {
    // The second wave consists of this file alone, so its refusal leaves nothing to list or
    // reselect.
    refused.insert("Movie.fr.srt");
    const SharedFuture<void> flow = startFlow(startLoad());
    folder->answer({{"Movie.en.srt", 11 * kMiB}, {"Movie.fr.srt", 5 * kMiB}});
    release("Movie.en.srt");
    release("Movie.fr.srt");
    settle();
    // The first wave arrives within the limit, so its file is listed before the first selection
    // and not after it as in the slow cases.
    EXPECT_EQ(events, (QStringList{"listed Movie.en.srt", "select(true) at 0s"}));
    started.complete();
    settle();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(events, (QStringList{"listed Movie.en.srt", "select(true) at 0s", "end"}));
}

TEST_F(SidecarSelectionTest, AStaleFlowStopsWithoutEndingTheLateMode) {
    const SharedFuture<void> flow = startFlow(startLoad());
    advance(1500ms);
    // Only the flow turns stale; the load's own isCurrent stays true, so the missing "end" is the
    // flow's doing.
    current = false;
    folder->answer({{"Movie.en.srt", 10}});
    release("Movie.en.srt");
    settle();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(events, QStringList{"select(true) at 1s"});
}

// A download that ignores its cancellation and writes its ".part" after the time-out: the loader
// waits for it before deleting the ".part", so no stray file stays for the trim to skip.
class SidecarFetchTimeoutTest : public SidecarSelectionTest {};

TEST_F(SidecarFetchTimeoutTest, AnAbandonedDownloadLeavesNoPartFile) {
    refused.clear();
    const std::shared_ptr<SidecarLoad> load = startLoad();
    folder->answer({{"Movie.en.srt", 10}});
    settle();
    ASSERT_EQ(tokens.size(), 1u);
    // One millisecond short of the 60 s a single download may take.
    advance(59'999ms);
    EXPECT_FALSE(tokens[0].isCancelled());
    advance(1ms);
    EXPECT_EQ(tokens[0].reason(), "timed out");
    EXPECT_FALSE(load->isDone()); // still waiting for the download to stop
    release("Movie.en.srt");
    settle();
    EXPECT_TRUE(load->isDone());
    // The bytes did arrive in the end, but a download that timed out is not added.
    EXPECT_TRUE(load->added().empty());
    QStringList left;
    // Walks the whole copies folder, since the loader nests its files; a default-built iterator
    // marks the end.
    for (auto it = std::filesystem::recursive_directory_iterator(copies.path().toStdString());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (!it->is_directory())
            left << QString::fromStdString(it->path().filename().string());
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// The loader's caches hold for one byte loader: a new one lists the folder again and re-adds
// no remembered copies.
TEST_F(SidecarFetchTimeoutTest, ANewDownloaderEmptiesTheCaches) {
    started.complete();
    folder->answer({{"Movie.en.srt", 10}});
    release("Movie.en.srt");
    // The first pass lists and fetches, the second does so again for the new owner. The third load
    // below keeps that owner and uses the cached listing, so the count stays at 2.
    for (const bool newOwner : {false, true}) {
        if (newOwner)
            downloadOwner = &downloadOwner;
        const std::shared_ptr<SidecarLoad> load = startLoad();
        settle();
        ASSERT_TRUE(load->isDone());
        EXPECT_EQ(load->added().size(), 1u);
    }
    const std::shared_ptr<SidecarLoad> again = startLoad();
    settle();
    EXPECT_EQ(folder->listings, 2);
    EXPECT_TRUE(again->isDone());
}

TEST(LateSwitchWindowTest, OpensUntilTenSecondsAfterRealPlayback) {
    ScriptedClock clock;
    LateSwitchWindow window;
    clock.advance(30s);
    EXPECT_TRUE(window.isOpen());
    // Neither buffering nor a pause counts as playback, so the next 30 s do not use up the window.
    window.onPosition(/*isBuffering=*/true, /*isPlaying=*/true);
    window.onPosition(false, false);
    clock.advance(30s);
    EXPECT_TRUE(window.isOpen());
    window.onPosition(false, true);
    clock.advance(9999ms);
    EXPECT_TRUE(window.isOpen());
    // Comes at 9999 ms: if it restarted the ten seconds, the window would still be open one
    // millisecond later.
    window.onPosition(false, true); // later calls change nothing
    clock.advance(1ms);
    EXPECT_FALSE(window.isOpen());
}

} // namespace
} // namespace kestro::test
