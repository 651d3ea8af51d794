/*
 * Runs the streaming sidecar loader against a WebDAV folder served by rclone, first with a
 * callback in place of the engine, then with a real mpv player. The file tree and the server are
 * shared by a whole suite, while each test gets its own adapter, loader and copies folder, so no
 * cache or copy passes from one test to the next. A test builds a request, starts the load and
 * waits for its count, first wave or end before it reads the added files, the queued paths and the
 * copies on disk. Files beyond the first wave wait for the started promise, so it has to be
 * completed before a test can wait for such a load to end.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "data/models/media_source.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/engine/stream_tuning.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "domain/subtitle/sidecar_copies.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/app_log_tail.h"
#include "support/clip_maker.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kSidecarMiB = 1024 * 1024;

// Counts the listings it passes on to the real adapter.
class CountingBrowser final : public FolderBrowsable {
public:
    explicit CountingBrowser(std::shared_ptr<WebDavAdapter> adapter) : adapter_(std::move(adapter)) {}
    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder, bool showHidden) override {
        ++listings;
        // Not a coroutine: the count rises at the call itself and the adapter's task is passed on
        // unchanged.
        return adapter_->browseFolder(std::move(path), sortOrder, showHidden);
    }
    int listings = 0;

private:
    std::shared_ptr<WebDavAdapter> adapter_;
};

// A real WebDAV source over `rclone serve webdav`; the engine's "sub-add" is a callback that
// refuses files whose first bytes are not subtitle text.
class StreamingSidecarsRcloneTest : public ::testing::Test {
protected:
    // Runs once per suite. The engine suite below inherits it and so builds a tree and a server of
    // its own in the same static pointers, after the teardown of the first suite has emptied them.
    static void SetUpTestSuite() {
        tree = std::make_unique<TempDir>();
        tree->writeFile("root/many/Movie.mkv", "video");
        // Seventeen languages, one more than the sixteen sidecars a load takes.
        for (const char* lang : {"en", "fr", "de", "es", "it", "ja", "ko", "pt", "ru", "nl", "sv",
                                 "da", "fi", "pl", "cs", "hu", "tr"})
            tree->writeFile(QStringLiteral("root/many/Movie.%1.srt").arg(lang), srt(lang));
        tree->writeFile("root/big/Film.mkv", "video");
        // Each file is a little over 5 MiB: two fit into the first wave's 12 MiB, a third would
        // bring it to 15 MiB. The padding follows the cue, so the files still begin as subtitle
        // text.
        for (const char* lang : {"en", "fr", "de"})
            tree->writeFile(QStringLiteral("root/big/Film.%1.srt").arg(lang),
                            srt(lang) + QByteArray(5 * kSidecarMiB, ' '));
        tree->writeFile("root/vob/Clip.mkv", "video");
        tree->writeFile("root/vob/Clip.idx", "# VobSub index file, v7\nsize: 720x480\n"
                                             "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n");
        tree->writeFile("root/vob/Clip.sub", QByteArray(2048, '\x01'));
        // The explicit length keeps the bytes behind the leading NUL, where a plain C string would
        // end at once.
        tree->writeFile("root/vob/Clip.srt", QByteArray("\x00\xff garbage \x7f", 13));
        const QString sparse = tree->writeFile("root/vob/Clip.de.srt", "");
        // Sets the size without writing the content, which is enough for a limit on the file size.
        std::filesystem::resize_file(QFile::encodeName(sparse).toStdString(), 70'000'000);

        rclone = std::make_unique<RcloneWebDav>();
        ASSERT_TRUE(rclone->start(tree->filePath("root"), tree->filePath("rclone.conf")))
            << rclone->error().toStdString();
    }
    static void TearDownTestSuite() {
        // The server goes before the folder it serves.
        rclone.reset();
        tree.reset();
    }

    // Begins with "1\n", the two bytes the add callback in request() looks for.
    static QByteArray srt(const char* lang) {
        return QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + lang + "\n\n";
    }

    void SetUp() override {
        MediaSource source;
        source.id = QStringLiteral("dav-1");
        source.name = QStringLiteral("NAS");
        source.type = SourceType::webdav;
        WebdavConfig config;
        config.serverUrl = rclone->serverUrl();
        config.basePath = QStringLiteral("/dav");
        config.username = QStringLiteral("alice");
        config.password = QStringLiteral("s3cret");
        config.authType = WebDavAuthType::basic;
        source.config = config.toJson();
        adapter = std::make_shared<WebDavAdapter>(source);
        browser = std::make_shared<CountingBrowser>(adapter);
        // The timers are the real ones here, so the waits in these tests take real time.
        loader = std::make_unique<StreamingSidecarLoader>(
            [this] {
                // The adapter's address is the owner's identity. It stays the same throughout a
                // test, so a second load finds the caches of the first.
                return SidecarDownloader{
                    adapter.get(), [this](QString, QString path, QString localPath, CancelToken token,
                                          qint64) { return adapter->downloadToFile(path, localPath, token); }};
            },
            CancellableTimerStarter{}, copies.path());
    }
    // Disposal is asynchronous and is run to its end while the adapter still exists.
    void TearDown() override { runTask(adapter->dispose()); }

    // The defaults for all tests of both suites: a current request that may open local files. A
    // test changes single fields before it hands the request over.
    SidecarLoadRequest request(const QString& videoPath) {
        SidecarLoadRequest r;
        r.sourceId = QStringLiteral("dav-1");
        r.adapter = browser;
        r.videoPath = videoPath;
        r.isCurrent = [] { return true; };
        r.add = [this](QString path, QString name, std::optional<QString>) -> QCoro::Task<int> {
            // Recorded before the file is judged, so refused files appear in the list too.
            addCalls << name;
            QFile file(path);
            // An index file passes by its extension, since it does not begin like SRT text. Any
            // other file needs "1\n" at its start: Clip.srt starts with a NUL and gets -12.
            const bool text = file.open(QIODevice::ReadOnly) &&
                              (path.endsWith(".idx") || file.read(2) == "1\n");
            co_return text ? 0 : -12;
        };
        // Ranks by the part before the extension: "Film.fr.srt" gives "fr" and rank 1, while
        // "Clip.srt" gives "Clip", which is not in the list, and rank 10.
        r.rank = [](const QString& name, const std::optional<QString>&, bool) {
            const qsizetype at = QStringList{"en", "fr", "de"}.indexOf(name.section('.', -2, -2));
            return at < 0 ? 10 : static_cast<int>(at);
        };
        r.fetchFirst = [](const QString&, const std::optional<QString>&, bool) { return false; };
        r.started = started.future();
        r.mayOpenLocalFiles = true;
        return r;
    }

    static QStringList names(const std::vector<LoadedSidecar>& sidecars) {
        QStringList out;
        for (const LoadedSidecar& s : sidecars)
            out << s.name;
        return out;
    }

    static inline std::unique_ptr<TempDir> tree;
    static inline std::unique_ptr<RcloneWebDav> rclone;
    TempDir copies;
    std::shared_ptr<WebDavAdapter> adapter;
    std::shared_ptr<CountingBrowser> browser;
    std::unique_ptr<StreamingSidecarLoader> loader;
    SharedFuture<void>::Promise started;
    QStringList addCalls;
};

TEST_F(StreamingSidecarsRcloneTest, SeventeenSidecarsGiveSixteenHashedCopies) {
    // Playback counts as started from the outset, so the load does not hold any file back.
    started.complete();
    const std::shared_ptr<SidecarLoad> load = loader->load(request("/many/Movie.mkv"));
    EXPECT_EQ(runTask(load->listedCount().wait()), 16);
    runTask(load->done().wait(), 30s);
    ASSERT_EQ(load->added().size(), 16u);
    // The layout of a copy's path: the copies root, the hashed source id, the hashed remote
    // folder, then the hashed file name with its extension kept.
    const QString folder = sidecarCopiesRootIn(copies.path()) + "/" + hash16("dav-1") + "/" + hash16("/many");
    for (const LoadedSidecar& sidecar : load->added()) {
        EXPECT_EQ(sidecar.path, folder + "/" + hash16(sidecar.name) + ".srt");
        EXPECT_TRUE(QFileInfo(sidecar.path).isFile()) << sidecar.name.toStdString();
    }
    // Counts the files on disk as well, so a seventeenth copy that was fetched but not reported
    // would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 16);
}

TEST_F(StreamingSidecarsRcloneTest, ThreeLargeTopRankedFilesSplitIntoTwoWaves) {
    const std::shared_ptr<SidecarLoad> load = loader->load(request("/big/Film.mkv"));
    runTask(load->firstWave().wait(), 30s);
    // The order is checked too: rank 0 and rank 1 go first although all three files are about the
    // same size.
    EXPECT_EQ(names(load->added()), (QStringList{"Film.en.srt", "Film.fr.srt"}));
    // Gives a third download that started too early the time to show up.
    processEventsFor(200ms);
    EXPECT_EQ(load->added().size(), 2u); // the third waits for playback to start
    started.complete();
    runTask(load->done().wait(), 30s);
    EXPECT_EQ(names(load->added()), (QStringList{"Film.en.srt", "Film.fr.srt", "Film.de.srt"}));
}

TEST_F(StreamingSidecarsRcloneTest, VobSubPairsOversizedAndRefusedFiles) {
    AppLogTail log;
    started.complete();
    const std::shared_ptr<SidecarLoad> load = loader->load(request("/vob/Clip.mkv"));
    runTask(load->done().wait(), 30s);
    // The limit is 64 × 1024 × 1024 = 67,108,864 bytes, which 70,000,000 exceeds.
    EXPECT_EQ(log.lines("Streaming sidecar skipped, 70000000 bytes is over 67108864: Clip.de.srt").size(), 1);
    EXPECT_EQ(names(load->added()), QStringList{"Clip.idx"});
    const QString folder = sidecarCopiesRootIn(copies.path()) + "/" + hash16("dav-1") + "/" + hash16("/vob");
    EXPECT_EQ(load->added()[0].path, folder + "/" + hash16("Clip.idx") + ".idx");
    // The file name has no language part, and the "id: en" line inside the index does not fill it
    // in.
    EXPECT_EQ(load->added()[0].language, std::nullopt);
    // The data file is stored under the hash of the index's name, not of its own: a VobSub reader
    // looks for the ".sub" with the same base name as the ".idx".
    EXPECT_EQ(QFileInfo(folder + "/" + hash16("Clip.idx") + ".sub").size(), 2048);
    const QString garbage = folder + "/" + hash16("Clip.srt") + ".srt";
    EXPECT_TRUE(load->queuedPaths().contains(garbage));
    // The index and the refused file. A refusal keeps a path queued though not added; the data
    // file and the oversized file are not queued by themselves.
    EXPECT_EQ(load->queuedPaths().size(), 2);
    EXPECT_EQ(log.lines("mpv refused streaming sidecar Clip.srt: -12").size(), 1);
    // Hidden files are asked for explicitly, because a listing leaves out names that begin with a
    // dot otherwise.
    EXPECT_TRUE(QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(StreamingSidecarsRcloneTest, WithoutLocalFilesTheIndexAndItsDataAreSkipped) {
    AppLogTail log;
    started.complete();
    SidecarLoadRequest r = request("/vob/Clip.mkv");
    // Without this right the engine could not open the ".sub" that an index refers to, so the pair
    // is of no use to it.
    r.mayOpenLocalFiles = false;
    const std::shared_ptr<SidecarLoad> load = loader->load(std::move(r));
    runTask(load->done().wait(), 30s);
    EXPECT_EQ(log.lines("Streaming sidecar skipped, the stream may not open its local data file: Clip.idx").size(), 1);
    // The index does not even reach the callback; the garbage file does, and is refused there.
    EXPECT_EQ(addCalls, QStringList{"Clip.srt"});
    const QString folder = sidecarCopiesRootIn(copies.path()) + "/" + hash16("dav-1") + "/" + hash16("/vob");
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + hash16("Clip.idx") + ".sub"));
}

TEST_F(StreamingSidecarsRcloneTest, AReopenReAddsItsCopiesFirstOverTheCachedListing) {
    started.complete();
    const std::shared_ptr<SidecarLoad> first = loader->load(request("/big/Film.mkv"));
    runTask(first->done().wait(), 30s);
    ASSERT_EQ(first->added().size(), 3u);
    ASSERT_EQ(browser->listings, 1);
    // The files were added by rank, so the third is Film.de.srt.
    const QString stray = first->added()[2].path;
    QFile::remove(stray); // a copy the system deleted is fetched again, after the others

    AppLogTail log;
    // Leaves only the calls of the second load in the list.
    addCalls.clear();
    const std::shared_ptr<SidecarLoad> again = loader->load(request("/big/Film.mkv"));
    // Counts the two copies still on disk; the deleted one is fetched later and not part of this
    // number.
    EXPECT_EQ(runTask(again->listedCount().wait()), 2);
    runTask(again->done().wait(), 30s);
    // Still one listing: the same adapter asks again, so the refresh is served from the cache.
    EXPECT_EQ(browser->listings, 1);
    EXPECT_EQ(addCalls, (QStringList{"Film.en.srt", "Film.fr.srt", "Film.de.srt"}));
    EXPECT_EQ(log.lines("Streaming sidecars: 2 added again from their copies; refreshing the listing").size(), 1);
    EXPECT_TRUE(QFileInfo(stray).isFile());
}

// The same sources with a real libmpv player on a loaded clip: every copy goes to the engine
// through "sub-add", as the player page adds it.
class StreamingSidecarsEngineTest : public StreamingSidecarsRcloneTest {
protected:
    // The base fixture comes first, as the requests need its adapter and loader.
    void SetUp() override {
        StreamingSidecarsRcloneTest::SetUp();
        velune::Velune::ensureInitialized();
        const QString clip = ClipMaker(copies.path()).make(ClipPlan{});
        front = std::make_unique<velune::Player>(velune::PlayerConfiguration{});
        // The cast gives null for a platform that is not the native one, and the check then ends
        // the set-up. The player keeps ownership of what this points to.
        native = dynamic_cast<velune::NativePlayer*>(&front->platform());
        ASSERT_NE(native, nullptr);
        runTask(native->initialized().wait());
        // Null outputs let the player run without a sound device or a window; they are set before
        // the clip is opened.
        runTask(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        runTask(native->setProperty(QStringLiteral("vo"), QStringLiteral("null")));
        runTask(front->open(velune::Media(clip), false));
        channel = runTask(MpvChannel::ofNative(*native).wait());
        ASSERT_NE(channel, nullptr);
        // Opening returns before the tracks are known, and "sub-add" needs a loaded file, so the
        // tests start only once the engine lists a track.
        ASSERT_TRUE(processEventsUntil([&] { return trackCount() > 0; }, 15s));
    }
    void TearDown() override {
        // A set-up that failed early leaves no player, and the teardown runs all the same.
        if (front)
            runTask(front->dispose());
        StreamingSidecarsRcloneTest::TearDown();
    }

    SidecarLoadRequest engineRequest(const QString& videoPath) {
        SidecarLoadRequest r = request(videoPath);
        // Replaces the simulated check by the engine's own: the result of "sub-add" becomes the
        // result of the add. The "auto" flag adds the file without asking for it to be selected.
        r.add = [this](QString path, QString name, std::optional<QString> language) {
            addCalls << name;
            return channel->command({QStringLiteral("sub-add"), path, QStringLiteral("auto"), name,
                                     language.value_or(QString())});
        };
        return r;
    }
    std::vector<MpvTrackEntry> trackList() { return runTask(readMpvTrackListFrom(channel)); }
    int trackCount() { return static_cast<int>(trackList().size()); }
    // The external subtitle files the engine lists, in its order.
    QStringList externalTracks() {
        // Leaves out the clip's own tracks and keeps duplicates, which the stray test counts.
        QStringList files;
        for (const MpvTrackEntry& t : trackList()) {
            if (t.type == QStringLiteral("sub") && t.external && t.externalFilename)
                files << *t.externalFilename;
        }
        return files;
    }
    QString folderOf(const QString& videoFolder) const {
        return sidecarCopiesRootIn(copies.path()) + "/" + hash16("dav-1") + "/" + hash16(videoFolder);
    }

    std::unique_ptr<velune::Player> front;
    velune::NativePlayer* native = nullptr;
    MpvChannel* channel = nullptr;
};

TEST_F(StreamingSidecarsEngineTest, TheEngineRefusesTheGarbageFileWhichStaysOnlyQueued) {
    AppLogTail log;
    started.complete();
    const std::shared_ptr<SidecarLoad> load = loader->load(engineRequest("/vob/Clip.mkv"));
    runTask(load->done().wait(), 30s);
    const QString garbage = folderOf("/vob") + "/" + hash16("Clip.srt") + ".srt";
    // The real engine answers with the same -12 that the callback of the base fixture simulates.
    // On a failure the loader's other log lines are printed.
    EXPECT_EQ(log.lines("mpv refused streaming sidecar Clip.srt: -12").size(), 1)
        << log.lines("Streaming sidecar").join('\n').toStdString();
    EXPECT_TRUE(load->queuedPaths().contains(garbage));
    for (const LoadedSidecar& sidecar : load->added())
        EXPECT_NE(sidecar.path, garbage);
    EXPECT_FALSE(externalTracks().contains(garbage));
}

TEST_F(StreamingSidecarsEngineTest, UnderTheRemoteWhitelistTheEngineCannotOpenTheIndexesData) {
    const QString idx = folderOf("/vob") + "/" + hash16("Clip.idx") + ".idx";
    started.complete();
    // The control run: under the engine's default options the index loads, so the refusal further
    // down comes from the changed option alone.
    const std::shared_ptr<SidecarLoad> local = loader->load(engineRequest("/vob/Clip.mkv"));
    runTask(local->done().wait(), 30s);
    ASSERT_TRUE(QFileInfo(idx).isFile());
    EXPECT_TRUE(externalTracks().contains(idx)) << externalTracks().join('\n').toStdString();

    // What a remote open writes: the data file's "file" protocol is not on the list.
    ASSERT_EQ(runTask(channel->set(QStringLiteral("demuxer-lavf-o"),
                                   demuxerLavfOptions(StreamTuningKind::remoteHttp, std::nullopt))),
              0);
    // The very file that was just accepted; the index itself is still on disk, but its data can no
    // longer be opened.
    EXPECT_EQ(runTask(channel->command({QStringLiteral("sub-add"), idx, QStringLiteral("auto"),
                                        QStringLiteral("Clip.idx"), QString()})),
              -12);
}

TEST_F(StreamingSidecarsEngineTest, StrayCopiesLeaveTheEngineTrackList) {
    started.complete();
    const std::shared_ptr<SidecarLoad> load = loader->load(engineRequest("/big/Film.mkv"));
    runTask(load->done().wait(), 30s);
    ASSERT_EQ(load->added().size(), 3u);
    const QString kept = load->added()[0].path;
    // A copy added twice, as a re-open that raced the first load would.
    ASSERT_EQ(runTask(channel->command({QStringLiteral("sub-add"), kept, QStringLiteral("auto"),
                                        QStringLiteral("again"), QString()})),
              0);
    // Three copies plus the second entry for the first one.
    ASSERT_EQ(externalTracks().size(), 4);

    const EngineCommand command = [this](QStringList args) { return channel->command(std::move(args)); };
    // Takes the folder that marks a track as a sidecar copy, a check that the work is still
    // wanted, the paths to keep and a way to read the track list.
    const int removed = runTask(removeStraySidecars(
        command, sidecarCopiesRootIn(copies.path()), [] { return true; },
        [kept] { return QSet<QString>{kept}; }, [this] { return readMpvTrackListFrom(channel); }));
    // The French and German copies and one of the two entries for the kept path. Which of the two
    // stays is not checked, as the list below compares paths only.
    EXPECT_EQ(removed, 3);
    EXPECT_TRUE(processEventsUntil([&] { return externalTracks() == QStringList{kept}; }, 10s))
        << externalTracks().join('\n').toStdString();
}

} // namespace
} // namespace kestro::test
