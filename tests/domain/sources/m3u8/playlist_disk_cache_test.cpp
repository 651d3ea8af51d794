/*
 * Exercises the on-disk playlist cache against real files in a temporary folder, checking what is
 * stored, what comes back and what is logged. The fixture hands out a new cache object on request,
 * so a value read through a second object must have come from disk. Coroutine calls are run to
 * their end with runTask, and directories reach the cache as providers that return tasks. Logging
 * is set up once for the suite, and a shared line counter lets a test look just at the log lines
 * it caused itself.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "domain/sources/m3u8/playlist_disk_cache.h"

#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

using namespace kestro;
using test::runTask;
using Json = nlohmann::ordered_json;

namespace {

// Takes the string by value so that the coroutine frame owns its copy. A reference could dangle
// once the caller's string is gone.
QCoro::Task<QString> directoryTask(QString directory) {
    co_return directory;
}

// The co_return after the throw is unreachable but makes this a coroutine. The exception is
// therefore kept in the task and appears when the task is awaited, not when the function is
// called.
QCoro::Task<QString> failingDirectoryTask() {
    throw KestroError(QStringLiteral("Unable to get application cache directory"));
    co_return QString();
}

// The lambda captures the path by value, because the cache calls the provider after this function
// has returned.
PlaylistDiskCache::DirectoryProvider fixed(const QString& directory) {
    return [directory] { return directoryTask(directory); };
}

// Builds a time on one fixed day from local wall-clock parts, so the expected texts do not depend
// on the machine's time zone. QTime gets whole seconds here, so micros carries the entire
// fraction: 250'007 on 06:30:15 gives 06:30:15.250007.
Timestamp local(int hour, int minute, int second = 0, int micros = 0) {
    const QDateTime at(QDate(2024, 5, 1), QTime(hour, minute, second));
    return Timestamp::fromMicros(at.toMSecsSinceEpoch() * 1000 + micros);
}

// Fills every field the tests compare. contentChangedAt differs from fetchedAt, so a value that
// was lost and defaulted to fetchedAt would show, and the odd 7 microseconds reveal any rounding
// to milliseconds.
PlaylistCacheMeta sampleMeta() {
    PlaylistCacheMeta meta;
    meta.fetchedAt = local(6, 30, 15, 250'007);
    meta.contentChangedAt = local(5, 0);
    meta.etag = QStringLiteral("\"v1\"");
    meta.lastModified = QStringLiteral("Wed, 01 May 2024 04:00:00 GMT");
    meta.contentHash = QStringLiteral("0123456789abcdef0123456789abcdef");
    meta.channelCount = 2;
    return meta;
}

const QString kSource = QStringLiteral("source-1");
// The channel name is not ASCII, so a round trip also covers the encoding of the file.
const QString kPlaylist = QStringLiteral("#EXTM3U\n#EXTINF:-1,频道\nhttp://h/1\n");

class PlaylistDiskCacheTest : public ::testing::Test {
protected:
    // The order matters: the XDG variables must point into the temporary folder before the log
    // service is initialized, or its file could land in the user's real directories.
    static void SetUpTestSuite() {
        logHome = new QTemporaryDir();
        qputenv("XDG_DATA_HOME", QFile::encodeName(logHome->filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(logHome->filePath("cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(logHome->filePath("config")));
        suiteResolution.emplace(AppStorageResolution{});
        runTask(fileLog().initialize());
    }
    static void TearDownTestSuite() {
        // Ends the scoped storage resolution before the folder that served the suite is deleted.
        suiteResolution.reset();
        delete logHome;
        logHome = nullptr;
    }

    // Log lines of the cache written since the previous call.
    static QStringList newCacheLogLines() {
        // Lines still queued in the log service would be missing from the file without this flush.
        runTask(fileLog().flush());
        QFile file(fileLog().currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList all = QString::fromUtf8(file.readAll()).split('\n');
        QStringList lines;
        // A matching line is joined with the one after it, so text that an entry carries on to a
        // second line can be found by logged() too.
        for (qsizetype i = seenLines; i < all.size(); ++i) {
            if (all[i].contains("[PlaylistDiskCache]"))
                lines << all[i] + (i + 1 < all.size() ? "\n" + all[i + 1] : QString());
        }
        // Text ending in a newline splits into one extra empty element, which is not counted. For
        // example, "a\nb\n" gives three elements, seenLines becomes 2, and the next line written
        // will be at index 2.
        seenLines = all.size() - 1;
        return lines;
    }

    static bool logged(const QStringList& lines, const QString& needle) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.contains(needle); });
    }

    // Skips whatever earlier tests logged, since the log file and seenLines are shared by the
    // whole suite.
    void SetUp() override { newCacheLogLines(); }

    QString root() const { return temp.filePath("base/playlist_cache"); }
    QString playlistFile(const QString& sourceId = kSource) const {
        return root() + "/" + PlaylistDiskCache::keyFor(sourceId) + ".playlist";
    }
    // The suffix is added to the full playlist name, giving <key>.playlist.meta.json. Both files
    // of a source thus start with the same key.
    QString metaFile(const QString& sourceId = kSource) const {
        return playlistFile(sourceId) + ".meta.json";
    }
    // Returns a new object on each call, so nothing held in memory carries over between two calls.
    // Tests that need state kept within one object store the result in a variable.
    PlaylistDiskCache cache() const {
        return PlaylistDiskCache(fixed(temp.filePath("base")), fixed(temp.filePath("legacy")));
    }
    // Hidden files are listed as well, so a leftover temporary file would not go unnoticed. Names
    // come sorted, which puts .playlist before .playlist.meta.json.
    QStringList filesInRoot() const { return QDir(root()).entryList(QDir::Files | QDir::Hidden); }

    test::TempDir temp;
    inline static QTemporaryDir* logHome = nullptr;
    inline static std::optional<ScopedInstance<AppStorageResolution>> suiteResolution;
    inline static qsizetype seenLines = 0;
};

TEST_F(PlaylistDiskCacheTest, ARestartServesTheCopyFromDisk) {
    runTask(cache().write(kSource, kPlaylist, sampleMeta()));

    // A new object, as after a restart, sees what the first one wrote.
    const std::optional<CachedPlaylist> cached = runTask(cache().read(kSource));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->text, kPlaylist);
    EXPECT_EQ(cached->meta, sampleMeta());
    EXPECT_EQ(runTask(cache().readMeta(kSource)), sampleMeta());
    EXPECT_EQ(runTask(cache().read(QStringLiteral("other"))), std::nullopt);

    // The file names and the metadata's form.
    EXPECT_EQ(PlaylistDiskCache::keyFor(kSource).size(), 32);
    EXPECT_EQ(filesInRoot(), (QStringList{QFileInfo(playlistFile()).fileName(),
                                          QFileInfo(metaFile()).fileName()}));
    QFile meta(metaFile());
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const Json json = Json::parse(meta.readAll().toStdString());
    // Comparing the dumped string also fixes the key order, which ordered_json keeps as inserted.
    // The fraction has six digits when there are microseconds and three otherwise, as .250007 and
    // .000 show.
    EXPECT_EQ(json.dump(), "{\"fetchedAt\":\"2024-05-01T06:30:15.250007\","
                           "\"contentChangedAt\":\"2024-05-01T05:00:00.000\","
                           "\"etag\":\"\\\"v1\\\"\","
                           "\"lastModified\":\"Wed, 01 May 2024 04:00:00 GMT\","
                           "\"contentHash\":\"0123456789abcdef0123456789abcdef\","
                           "\"channelCount\":2}");
    // Whole playlists carry subscribers' tokens: only the user may read them.
    const auto groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& path : {playlistFile(), metaFile(), root()})
        EXPECT_EQ(QFile::permissions(path) & groupOrOther, QFileDevice::Permissions())
            << path.toStdString();

    // A later write replaces both files.
    PlaylistCacheMeta second = sampleMeta();
    // Dropping the etag shows that the new metadata replaces the old as a whole: a merge would
    // bring "v1" back.
    second.etag.reset();
    second.channelCount = 1;
    runTask(cache().write(kSource, QStringLiteral("#EXTM3U\n"), second));
    EXPECT_EQ(runTask(cache().read(kSource)),
              (CachedPlaylist{QStringLiteral("#EXTM3U\n"), second}));
}

TEST_F(PlaylistDiskCacheTest, WritesOnlyTextsWithinTheLimit) {
    runTask(cache().write(kSource, QString(), sampleMeta()));
    // An empty text is refused before even the cache folder is created.
    EXPECT_FALSE(QFileInfo::exists(root()));

    // One character over the limit. Plain ASCII takes one byte per character in UTF-8, so the file
    // size below can be compared directly with the length limit.
    QString text(PlaylistDiskCache::kMaxTextLength + 1, QLatin1Char('a'));
    runTask(cache().write(kSource, text, sampleMeta()));
    EXPECT_FALSE(QFileInfo::exists(playlistFile()));

    // Now exactly at the limit, which is still accepted.
    text.chop(1);
    runTask(cache().write(kSource, text, sampleMeta()));
    EXPECT_EQ(QFileInfo(playlistFile()).size(), PlaylistDiskCache::kMaxTextLength);
    EXPECT_EQ(runTask(cache().read(kSource))->text.size(), PlaylistDiskCache::kMaxTextLength);
}

TEST_F(PlaylistDiskCacheTest, WriteMetaMovesOnlyTheMetadata) {
    // Without a stored playlist there is nothing for the metadata to describe, so the call leaves
    // no file behind.
    runTask(cache().writeMeta(kSource, sampleMeta()));
    EXPECT_FALSE(QFileInfo::exists(metaFile()));
    EXPECT_EQ(runTask(cache().readMeta(kSource)), std::nullopt);

    runTask(cache().write(kSource, kPlaylist, sampleMeta()));
    // Stands for a playlist found unchanged on the server: the two given values are new, while
    // lastModified and contentChangedAt carry over.
    const PlaylistCacheMeta revalidated =
        sampleMeta().copyWith(local(7, 0), QStringLiteral("\"v2\""));
    EXPECT_EQ(revalidated.lastModified, sampleMeta().lastModified);
    EXPECT_EQ(revalidated.contentChangedAt, sampleMeta().contentChangedAt);
    runTask(cache().writeMeta(kSource, revalidated));
    const std::optional<CachedPlaylist> cached = runTask(cache().read(kSource));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->text, kPlaylist);
    EXPECT_EQ(cached->meta, revalidated);
}

TEST_F(PlaylistDiskCacheTest, UnreadableMetadataFallsBackToTheModificationTime) {
    struct Case {
        const char* what;
        QByteArray meta;
        // A warning is expected for broken JSON and for a field of the wrong type. Well-formed
        // JSON without a usable fetchedAt, or no file at all, falls back silently.
        bool warns;
    };
    const Case cases[] = {
        {"invalid JSON", "{not json", true},
        {"a JSON array", "[1, 2]", false},
        {"no parsable fetchedAt", R"({"fetchedAt": "yesterday", "etag": "x"})", false},
        {"channelCount as text", R"({"fetchedAt": "2024-05-01T06:00:00.000", "channelCount": "3"})",
         true},
        {"no metadata file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temp.writeFile("base/playlist_cache/" + QFileInfo(playlistFile()).fileName(),
                       kPlaylist.toUtf8());
        // Removes the previous case's metadata, so that the last case really has none.
        QFile::remove(metaFile());
        if (!c.meta.isEmpty())
            temp.writeFile("base/playlist_cache/" + QFileInfo(metaFile()).fileName(), c.meta);
        // The time is set after the content is written, because writing would move it again. The
        // 678 milliseconds check that the fallback keeps more than whole seconds.
        const QDateTime mtime(QDate(2023, 1, 2), QTime(3, 4, 5, 678));
        QFile file(playlistFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(mtime, QFileDevice::FileModificationTime));
        file.close();

        const std::optional<CachedPlaylist> cached = runTask(cache().read(kSource));
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->text, kPlaylist);
        const Timestamp expected = Timestamp::fromMicros(mtime.toMSecsSinceEpoch() * 1000);
        // Both times become the modification time and the four optional fields stay empty, even
        // where the metadata held a valid etag or fetchedAt.
        EXPECT_EQ(cached->meta, (PlaylistCacheMeta{expected, expected, {}, {}, {}, {}}));
        // Reading the log in each round also consumes it, so one case's warning cannot count for
        // the next.
        const QStringList lines = newCacheLogLines();
        EXPECT_EQ(logged(lines, "meta unreadable, using mtime: "), c.warns)
            << lines.join('\n').toStdString();
    }
}

TEST_F(PlaylistDiskCacheTest, MetadataFromJson) {
    // contentChangedAt defaults to fetchedAt; null counts as absent.
    const auto meta = PlaylistCacheMeta::fromJson(
        Json::parse(R"({"fetchedAt": "2024-05-01T06:00:00.000", "etag": null})"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->contentChangedAt, meta->fetchedAt);
    EXPECT_EQ(meta->fetchedAt, local(6, 0));
    EXPECT_EQ(meta->etag, std::nullopt);
    // A number is not taken as seconds since the epoch; fetchedAt has to be text.
    EXPECT_EQ(PlaylistCacheMeta::fromJson(Json::parse(R"({"fetchedAt": 1714536000})")),
              std::nullopt);
    EXPECT_EQ(PlaylistCacheMeta::fromJson(sampleMeta().toJson()), sampleMeta());
    // A text file that is empty is no copy; an empty text file still has metadata.
    temp.writeFile("base/playlist_cache/" + QFileInfo(playlistFile()).fileName(), QByteArray());
    EXPECT_EQ(runTask(cache().read(kSource)), std::nullopt);
    // No metadata file was written here, so this answer rests on the playlist file's modification
    // time.
    EXPECT_TRUE(runTask(cache().readMeta(kSource)));
}

TEST_F(PlaylistDiskCacheTest, ClearLeavesNoFileOfTheSource) {
    runTask(cache().clear(kSource)); // nothing there: answers normally
    runTask(cache().write(kSource, kPlaylist, sampleMeta()));
    runTask(cache().write(QStringLiteral("keep"), kPlaylist, sampleMeta()));
    const QString key = PlaylistDiskCache::keyFor(kSource);
    // Leftovers as an interrupted write might leave them. The last has an arbitrary suffix, so
    // clear has to go by the key at the start of the name and not by a fixed list of names.
    for (const QString& stray :
         {key + ".playlist.tmp", key + ".playlist.meta.json.tmp", key + ".playlist.Xk3pQ9"})
        temp.writeFile("base/playlist_cache/" + stray, "partial");

    runTask(cache().clear(kSource));
    const QString kept = PlaylistDiskCache::keyFor(QStringLiteral("keep"));
    // The second source keeps both its files, so clearing does not empty the whole folder.
    EXPECT_EQ(filesInRoot(), (QStringList{kept + ".playlist", kept + ".playlist.meta.json"}));
    EXPECT_EQ(runTask(cache().read(kSource)), std::nullopt);
    EXPECT_TRUE(runTask(cache().read(QStringLiteral("keep"))));
}

TEST_F(PlaylistDiskCacheTest, FailuresAreLoggedAndAnsweredAsEmpty) {
    // The base directory lies below a regular file, so nothing can be created there.
    temp.writeFile("blocker", "a file");
    const PlaylistDiskCache broken(fixed(temp.filePath("blocker/base")),
                                   fixed(temp.filePath("legacy")));
    // The task must end normally although nothing could be written; the failure shows in the log
    // alone.
    runTask(broken.write(kSource, kPlaylist, sampleMeta()));
    EXPECT_EQ(runTask(broken.read(kSource)), std::nullopt);
    runTask(broken.clear(kSource));
    EXPECT_TRUE(logged(newCacheLogLines(), "write failed for source-1: "));

    // Here the provider itself fails, so each operation meets the exception while awaiting its
    // directory and must turn it into an empty answer and a log line.
    const PlaylistDiskCache noDirectory([] { return failingDirectoryTask(); },
                                        fixed(temp.filePath("legacy")));
    EXPECT_EQ(runTask(noDirectory.read(kSource)), std::nullopt);
    EXPECT_EQ(runTask(noDirectory.readMeta(kSource)), std::nullopt);
    runTask(noDirectory.writeMeta(kSource, sampleMeta()));
    const QStringList lines = newCacheLogLines();
    EXPECT_TRUE(
        logged(lines, "read failed for source-1: Unable to get application cache directory"));
    EXPECT_TRUE(logged(lines, "readMeta failed for source-1: "));
    EXPECT_TRUE(logged(lines, "writeMeta failed for source-1: "));

    // A file far larger than any write produces is not read into memory.
    QFile huge(playlistFile());
    QDir().mkpath(root());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // A UTF-16 unit takes at most three bytes in UTF-8, so a text at the length limit fills at
    // most three times that many bytes. One byte more cannot come from a write.
    ASSERT_TRUE(huge.resize(3 * PlaylistDiskCache::kMaxTextLength + 1));
    huge.close();
    EXPECT_EQ(runTask(cache().read(kSource)), std::nullopt);
    EXPECT_TRUE(logged(newCacheLogLines(), "larger than 100663296 bytes"));
}

TEST_F(PlaylistDiskCacheTest, LegacyCacheIsMovedOnce) {
    const QString oldKey = PlaylistDiskCache::keyFor(QStringLiteral("old"));
    temp.writeFile("legacy/playlist_cache/" + oldKey + ".playlist", "#EXTM3U\n");
    temp.writeFile("legacy/playlist_cache/" + oldKey + ".playlist.meta.json",
                   R"({"fetchedAt": "2024-05-01T06:00:00.000"})");

    // Kept in a variable because the later steps depend on this same object having already dealt
    // with the legacy folder.
    const PlaylistDiskCache first = cache();
    const std::optional<CachedPlaylist> moved = runTask(first.read(QStringLiteral("old")));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->meta.fetchedAt, local(6, 0));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("legacy/playlist_cache")));
    EXPECT_TRUE(logged(newCacheLogLines(), "Moved the playlist cache out of Application Support"));

    // With a cache already in place an old copy is deleted, not merged.
    const QString otherKey = PlaylistDiskCache::keyFor(QStringLiteral("other"));
    temp.writeFile("legacy/playlist_cache/" + otherKey + ".playlist", "#EXTM3U\n");
    EXPECT_EQ(runTask(first.read(QStringLiteral("other"))), std::nullopt); // done once per object
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("legacy/playlist_cache")));
    // A new object looks at the legacy folder again. It finds a cache in place, so it deletes the
    // old folder and the entry "other" is gone, while "old" moved earlier stays readable.
    EXPECT_EQ(runTask(cache().read(QStringLiteral("other"))), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("legacy/playlist_cache")));
    EXPECT_TRUE(runTask(cache().read(QStringLiteral("old"))));
    EXPECT_FALSE(logged(newCacheLogLines(), "Moved the playlist cache"));
}

TEST_F(PlaylistDiskCacheTest, WritesTakeEffectInCallOrder) {
    // Started together on one object, not awaited one by one: the last write wins.
    PlaylistCacheMeta last = sampleMeta();
    last.channelCount = 3;
    const PlaylistDiskCache shared = cache();
    // A QCoro task starts running when it is called, so both writes are under way before the first
    // is waited for. The shared object has to outlive both tasks.
    QCoro::Task<> a = shared.write(kSource, QStringLiteral("first"), sampleMeta());
    QCoro::Task<> b = shared.write(kSource, QStringLiteral("second"), last);
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(runTask(cache().read(kSource)), (CachedPlaylist{QStringLiteral("second"), last}));
}

TEST_F(PlaylistDiskCacheTest, AgeAndDefaults) {
    // Sets the current time that age() measures against: 08:00:00 minus 06:30:15.250007 is
    // 5384.749993 seconds.
    test::ScriptedClock clock(local(8, 0).microsSinceEpoch);
    const CachedPlaylist cached{kPlaylist, sampleMeta()};
    EXPECT_EQ(cached.age(), std::chrono::microseconds(local(8, 0).microsSinceEpoch -
                                                      sampleMeta().fetchedAt.microsSinceEpoch));
    EXPECT_EQ(runTask(PlaylistDiskCache::defaultBaseDirectory()),
              AppStorage::platformCacheDirectory());
    EXPECT_EQ(runTask(PlaylistDiskCache::defaultLegacyBaseDirectory()),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace
