/*
 * Checks where downloads are stored, how stored paths and partial files are treated, and in which
 * order downloads are listed and played. The fixture gives DownloadStorage a temporary home, and
 * its build helper turns each result into a path relative to the downloads root. The remaining
 * tests work on plain values: Content-Range headers, folder names and DownloadItem lists made by
 * orderedItem. The last one turns a finished download into an item for the player.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/models/source_type.h"
#include "domain/download/download_failure.h"
#include "domain/download/download_ordering.h"
#include "domain/download/download_playback.h"
#include "domain/download/download_storage.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

// Paths below a downloads root in a private home.
class DownloadLayoutTest : public TempDirTest {
protected:
    DownloadStorage storage;

    QString root() { return runTask(storage.getDownloadDirectory()); }
    QString build(const QString& type, const QString& path, const QString& title,
                  std::optional<QString> series = std::nullopt,
                  std::optional<qint64> season = std::nullopt,
                  std::optional<qint64> seasons = std::nullopt, const QString& source = "Home") {
        const QString built = runTask(
            storage.buildLocalPath(type, source, path, title, series, season, seasons));
        // Each path built by a test passes this check too, so a layout that left the root would
        // fail even if its text looked right.
        EXPECT_TRUE(DownloadStorage::liesBelow(built, root())) << built.toStdString();
        // The extra 1 drops the slash after the root.
        return built.mid(root().size() + 1);
    }
};

TEST_F(DownloadLayoutTest, LaysOutEachSourceKindBelowTheRoot) {
    const QString emby = sourceTypeLabel(SourceType::emby);
    struct Case {
        QString type, path, title;
        std::optional<QString> series;
        std::optional<qint64> season, seasons;
        QString expected;
    };
    // A media server item is named after its title and takes its extension from the path, or .mp4
    // when there is none: /items/a.mkv gives Film/Film.mkv. Without a title the path names the
    // file. A season folder appears for season 2 with an unknown season count, but not when the
    // show has a single season or the season is unknown. smb drops the share name if something
    // follows it, and other kinds go under Other with their full path.
    const std::vector<Case> cases = {
        {"emby", "/items/123", "Film: Part 2?", {}, {}, {}, emby + "/Home/Film_ Part 2_/Film_ Part 2_.mp4"},
        {"emby", "/items/a.mkv", "Film", {}, {}, {}, emby + "/Home/Film/Film.mkv"},
        {"emby", "/lib/a/b", "", {}, {}, {}, emby + "/Home/lib/a/b"},
        {"emby", "/items/9", "Pilot", "Show", 1, 1, emby + "/Home/Show/Pilot.mp4"},
        {"emby", "/items/9", "Pilot", "Show", 2, {}, emby + "/Home/Show/Season 2/Pilot.mp4"},
        {"emby", "/items/9", "", "Show", 2, 3, emby + "/Home/Show/Season 2/9"},
        {"jellyfin", "/items/9", "E1", "Show", {}, 3, sourceTypeLabel(SourceType::jellyfin) + "/Home/Show/E1.mp4"},
        {"smb", "/share/folder/file.mkv", "x", {}, {}, {}, "folder/file.mkv"},
        {"smb", "/only.mkv", "x", {}, {}, {}, "only.mkv"},
        {"webdav", "/a/b/c.mp4", "c", {}, {}, {}, "Other/Home/a/b/c.mp4"},
        {"no-such-kind", "/c.mp4", "c", {}, {}, {}, "Other/Home/c.mp4"},
        // Outside names never step out of the root.
        {"webdav", "/../../x", "x", {}, {}, {}, "Other/Home/_/_/x"},
        {"webdav", "/./a/../b", "b", {}, {}, {}, "Other/Home/_/a/_/b"},
        {"emby", "/items/x.../..", "..", {}, {}, {}, emby + "/Home/_/_._"},
        {"emby", "/items/1", "Ep", "..", {}, {}, emby + "/Home/_/Ep.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build(c.type, c.path, c.title, c.series, c.season, c.seasons), c.expected)
            << c.type.toStdString() << " " << c.path.toStdString();
}

TEST_F(DownloadLayoutTest, SourceNameIsOneSegment) {
    EXPECT_EQ(build("webdav", "/f.mp4", "f", {}, {}, {}, ".."), "Other/_/f.mp4");
    // The slashes become underscores, so the name stays one folder. Its inner dots remain because
    // the segment as a whole is not "..".
    EXPECT_EQ(build("webdav", "/f.mp4", "f", {}, {}, {}, "a/../../b"), "Other/a_.._.._b/f.mp4");
}

TEST(DownloadFileNames, SanitizesNamesAndSidecars) {
    // Forbidden characters are replaced one for one, runs of white space shrink to a single space,
    // and the ends are trimmed. A name that ends up empty, or is just "." or "..", becomes "_",
    // while a leading dot with text after it is kept.
    const std::vector<std::pair<QString, QString>> cases = {
        {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        {"  two   spaces\there ", "two spaces here"},
        {".hidden", ".hidden"},
        {".", "_"},
        {"..", "_"},
        {"", "_"},
        {"   ", "_"},
        {"电影", "电影"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(DownloadStorage::sanitizeFileName(name), expected) << name.toStdString();
    EXPECT_EQ(subtitleSidecarFileName("Film", "eng", 3, "ass"), "Film.eng.3.ass");
}

TEST_F(DownloadLayoutTest, RebuildsAStoredPathFromAForeignRoot) {
    const QString downloads = root();
    // The part after the Downloads folder is attached to the present root, and the folders for it
    // are created, even though the film itself doesn't exist.
    const QString moved = runTask(
        storage.validateAndRebuildPath("/old/home/Downloads/Other/Home/film.mkv"));
    EXPECT_EQ(moved, downloads + "/Other/Home/film.mkv");
    EXPECT_TRUE(QDir(downloads + "/Other/Home").exists());
    // No marker, or a tail that climbs out: unchanged.
    EXPECT_EQ(runTask(storage.validateAndRebuildPath("/nowhere/film.mkv")), "/nowhere/film.mkv");
    EXPECT_EQ(runTask(storage.validateAndRebuildPath("/x/Downloads/../../etc/passwd")),
              "/x/Downloads/../../etc/passwd");
    // A path whose partial file exists stays.
    const QString partial = temp.writeFile("elsewhere/a.mkv.download", "abc");
    // Takes the suffix off again, so the stored path names a final file that isn't there yet.
    const QString stored = partial.chopped(QStringLiteral(".download").size());
    EXPECT_EQ(runTask(storage.validateAndRebuildPath(stored)), stored);
}

TEST_F(DownloadLayoutTest, FinalRenameReplacesAStaleFile) {
    const QString file = temp.writeFile("d/film.mkv", "old");
    // With no partial file there is nothing to rename, and the finished file alone doesn't count
    // as success.
    EXPECT_FALSE(DownloadStorage::finalizeTempFile(file));
    temp.writeFile("d/film.mkv.download", "new bytes");
    EXPECT_TRUE(DownloadStorage::finalizeTempFile(file));
    EXPECT_EQ(temp.readFile("d/film.mkv"), "new bytes");
    EXPECT_FALSE(QFile::exists(DownloadStorage::getTempPath(file)));
    temp.writeFile("d/film.mkv.download", "x");
    temp.writeFile("d/poster.jpg", "p");
    // Removes the film and its partial file but leaves the neighbouring poster alone.
    EXPECT_TRUE(DownloadStorage::deleteFile(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(DownloadStorage::getTempPath(file)));
    EXPECT_TRUE(QFile::exists(temp.filePath("d/poster.jpg")));
}

TEST(DownloadContentRange, ParsesOnlyWellFormedRanges) {
    using R = std::optional<HttpContentRange>;
    EXPECT_EQ(HttpContentRange::tryParse("bytes 0-99/100"), R(HttpContentRange{0, 99, 100}));
    // The unit is matched without regard to case, outer spaces are trimmed, and "*" means an
    // unknown total.
    EXPECT_EQ(HttpContentRange::tryParse("  BYTES 5-9/*  "), R(HttpContentRange{5, 9, std::nullopt}));
    // In turn: the end lies before the start; byte 99 needs a total of at least 100; there is no
    // range; the unit is not bytes; the end is the largest qint64, so a length of end + 1 would
    // overflow; the total is missing.
    for (const char* bad : {"bytes 9-5/100", "bytes 0-99/99", "bytes */100", "items 0-1/2",
                            "bytes 0-9223372036854775807/*", "bytes 1-2"})
        EXPECT_EQ(HttpContentRange::tryParse(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(HttpContentRange::tryParse(std::nullopt), std::nullopt);
    // A request for a single byte is enough to learn the full size.
    EXPECT_EQ(totalOfContentRange("bytes 0-0/5000"), 5000);
    EXPECT_EQ(totalOfContentRange("bytes 0-0/*"), std::nullopt);
}

// The source path is derived from the title, and created is in microseconds, so the small numbers
// in the tests matter just for their order.
DownloadItem orderedItem(const QString& id, const QString& title, const QString& localPath,
                         std::optional<qint64> episode = std::nullopt,
                         DownloadStatus status = DownloadStatus::completed, qint64 created = 0) {
    DownloadItem item;
    item.id = id;
    item.title = title;
    item.sourcePath = "/" + title;
    item.localPath = localPath;
    item.episodeNumber = episode;
    item.status = status;
    item.createdAt = Timestamp::fromMicros(created);
    return item;
}

QStringList idsOf(const std::vector<DownloadItem>& items) {
    QStringList ids;
    for (const DownloadItem& item : items)
        ids << item.id;
    return ids;
}

TEST(DownloadOrdering, FoldersBySeasonThenNaturalName) {
    const std::vector<QString> names = {"Extras", "Season 10", "S01", "Season 2", "Season 1", "第三季"};
    const auto sorted = sortByDownloadFolderName<QString>(names, [](const QString& n) { return n; });
    // Plain text order would put "Season 10" before "Season 2". S01 and Season 1 share number 1,
    // 第三季 is read as season 3, and a folder without a season number goes last.
    EXPECT_EQ(sorted, (std::vector<QString>{"S01", "Season 1", "Season 2", "第三季", "Season 10",
                                            "Extras"}));
}

TEST(DownloadOrdering, FilesByEpisodeThenTitleCreationAndId) {
    const std::vector<DownloadItem> items = {
        orderedItem("loose", "Zeta", "/D/Downloads/x/Zeta.mp4"),
        orderedItem("e10", "Alpha", "/D/Downloads/x/a.mp4", 10),
        orderedItem("e2", "Omega", "/D/Downloads/x/b.mp4", 2),
        orderedItem("e1", "Mid", "/D/Downloads/x/c.mp4", 1),
        orderedItem("later", "Beta", "/D/Downloads/x/d.mp4", std::nullopt,
                    DownloadStatus::completed, 20),
        orderedItem("earlier", "Beta", "/D/Downloads/x/e.mp4", std::nullopt,
                    DownloadStatus::completed, 10),
        orderedItem("b-id", "Beta", "/D/Downloads/x/f.mp4", std::nullopt,
                    DownloadStatus::completed, 10),
    };
    // Numbered episodes come first by number, so 10 follows 2 whatever their titles. The others go
    // by title; the three named Beta are then split by creation time, 10 before 20, and the two
    // created at 10 by id, "b-id" before "earlier".
    EXPECT_EQ(idsOf(sortDownloadFiles(items)),
              (QStringList{"e1", "e2", "e10", "b-id", "earlier", "later", "loose"}));
}

TEST(DownloadOrdering, PlayAllWalksSeasonsBeforeLooseFilesAndSkipsUnfinished) {
    const QString group = "Downloads/Emby/Home/Show";
    const QString base = "/home/u/.local/share/Kestro/Downloads/Emby/Home/Show/";
    const std::vector<DownloadItem> items = {
        orderedItem("loose", "Special", base + "Special.mp4"),
        orderedItem("s2e1", "A", base + "Season 2/A.mp4", 1),
        orderedItem("s1e2", "B", base + "Season 1/B.mp4", 2),
        orderedItem("s1e1", "C", base + "Season 1/C.mp4", 1),
        orderedItem("s1e3", "D", base + "Season 1/D.mp4", 3, DownloadStatus::paused),
        orderedItem("outside", "E", "/elsewhere/E.mp4"),
    };
    // The paused s1e3 is left out. Season folders come before files that lie directly in the
    // group, and the item from outside the group is kept and placed among the loose files, where
    // title E comes before Special.
    EXPECT_EQ(idsOf(completedDownloadsInDisplayOrder(items, group)),
              (QStringList{"s1e1", "s1e2", "s2e1", "outside", "loose"}));
    // The result starts at the Downloads folder, the form that the group above has too; a path
    // without that folder comes back unchanged.
    EXPECT_EQ(downloadRelativePath(base + "Season 1/C.mp4"), "Downloads/Emby/Home/Show/Season 1/C.mp4");
    EXPECT_EQ(downloadRelativePath("/nowhere/x.mp4"), "/nowhere/x.mp4");
}

TEST(DownloadPlayback, PlaysTheLocalFileWithItsParsedFacts) {
    DownloadItem item = orderedItem("d1", "Show S01E02", "/home/u/Downloads/Other/S/My Show #1.mkv");
    item.sourceId = "src";
    item.sourcePath = "/Show/Season 1/Show S01E02.mkv";
    const PlayerMediaItem player = playerItemForDownload(item);
    // The path is joined to the scheme as it is: the spaces and the "#" are not percent-encoded.
    EXPECT_EQ(player.url(), "file:///home/u/Downloads/Other/S/My Show #1.mkv");
    EXPECT_EQ(player.sourceId(), "src");
    // The player's path is the one at the source, while the url points to the local file.
    EXPECT_EQ(player.path(), "/Show/Season 1/Show S01E02.mkv");
    ASSERT_TRUE(player.metadata());
    EXPECT_EQ((*player.metadata())["isLocalFile"], true);
    EXPECT_EQ((*player.metadata())["downloadId"], "d1");
    // The item has no episode number of its own, so the 2 is parsed from S01E02.
    EXPECT_EQ((*player.metadata())["episodeNumber"], 2);
    item.sourceId.clear();
    // An empty source id is passed on as no id, not as an empty string.
    EXPECT_EQ(playerItemForDownload(item).sourceId(), std::nullopt);
}

} // namespace
} // namespace kestro::test
