/*
 * Tests the behaviour that file system sources share: sorting, filtering, subtitle matching,
 * browsing, mapping to media items and building playback handles. Sorting, filtering and subtitle
 * matching are static and work on plain entry lists. The rest goes through a small scripted
 * adapter, whose overrides supply listings, headers and URLs while the base class does the work
 * under test. Results are mostly compared as lists of titles, which checks content and order
 * together.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <vector>

#include "domain/sources/file_system_adapter_base.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using test::runTask;

// One day in microseconds (24 * 3600 * 1,000,000), so that test dates can be written as small day
// numbers.
constexpr std::int64_t kAdapterDay = 86'400'000'000;

// A file tree whose listings the test sets per path, recording which paths were asked for.
class ScriptedTree final : public FileSystemAdapterBase {
public:
    std::map<QString, std::vector<SourceItem>> listings;
    // Keeps order and repeats, so a test can see both the path the base class passed on and how
    // often it listed.
    QStringList listed;
    // Returned by parsesVideoNames; tests set it to false to get the mapping without name parsing.
    bool parseNames = true;
    TextMap headers;

    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    // The path is visible in the URL, so a test can tell which path the base class chose.
    QCoro::Task<QString> getPlaybackUrl(QString path) override {
        co_return QStringLiteral("scheme://tree") + path;
    }
    QCoro::Task<> dispose() override { co_return; }

    using FileSystemAdapterBase::toMediaItem;

protected:
    QString sourceId() const override { return QStringLiteral("src-1"); }
    QCoro::Task<std::vector<SourceItem>> listFolder(QString path) override {
        listed.append(path);
        // A path without a scripted listing yields an empty folder, because the map lookup inserts
        // an empty entry. The items are copied, so the same path can be listed again.
        std::vector<SourceItem> items = listings[path];
        co_return items;
    }
    bool parsesVideoNames() const override { return parseNames; }
    TextMap playbackHeaders() const override { return headers; }
};

// Makes a file directly under the root. Without a day number the entry has no modification time at
// all, which differs from day 0.
SourceItem file(const QString& title, std::optional<qint64> size = {},
                std::optional<std::int64_t> days = {}) {
    std::optional<Timestamp> modified;
    if (days)
        modified = Timestamp::fromMicros(*days * kAdapterDay, true);
    return SourceItem::fromFile(title, QStringLiteral("/") + title, QStringLiteral("/"), size,
                                modified);
}

SourceItem folder(const QString& title, std::optional<std::int64_t> days = {}) {
    std::optional<Timestamp> modified;
    if (days)
        modified = Timestamp::fromMicros(*days * kAdapterDay, true);
    // The parent path comes before the folder's own path here, the reverse of the order in
    // fromFile above.
    return SourceItem::folder(title, QStringLiteral("/"), QStringLiteral("/") + title, modified);
}

QStringList titlesOf(const std::vector<SourceItem>& items) {
    QStringList titles;
    for (const SourceItem& item : items)
        titles.append(item.title);
    return titles;
}

// The same for a browsed page, whose entries are already media items.
QStringList titlesOf(const FolderPage& page) {
    QStringList titles;
    for (const MediaItem& item : page.items)
        titles.append(item.title);
    return titles;
}

// Folders come first in both directions; only the order inside each group turns round. The undated
// "alpha" and "a.mkv" lead their groups in dateAsc and close them in dateDesc. For sizes, "B2.mkv"
// counts as 0 and so comes before "a.mkv" with 100.
TEST(FileSystemAdapterBaseTest, SortOrdersKeepFoldersFirstAndOrderEachGroupByTheirKey) {
    const std::vector<SourceItem> items = {
        file("b10.mkv", 300, 3), file("B2.mkv", std::nullopt, 1), folder("Zeta", 2),
        file("a.mkv", 100),      file("c.mp3", 200, 5),           folder("alpha"),
        folder("Beta", 9),
    };
    struct Case {
        SortOrder order;
        QStringList expected;
    };
    const Case cases[] = {
        // Names compare naturally and without ASCII case: B2 before b10.
        {SortOrder::nameAsc, {"alpha", "Beta", "Zeta", "a.mkv", "B2.mkv", "b10.mkv", "c.mp3"}},
        {SortOrder::nameDesc, {"Zeta", "Beta", "alpha", "c.mp3", "b10.mkv", "B2.mkv", "a.mkv"}},
        // Undated items come before every dated one, oldest first.
        {SortOrder::dateAsc, {"alpha", "Zeta", "Beta", "a.mkv", "B2.mkv", "b10.mkv", "c.mp3"}},
        {SortOrder::dateDesc, {"Beta", "Zeta", "alpha", "c.mp3", "b10.mkv", "B2.mkv", "a.mkv"}},
        // A missing size counts as 0; folders have none, so they keep their listing order.
        {SortOrder::sizeAsc, {"Zeta", "alpha", "Beta", "B2.mkv", "a.mkv", "c.mp3", "b10.mkv"}},
        {SortOrder::sizeDesc, {"Zeta", "alpha", "Beta", "b10.mkv", "c.mp3", "a.mkv", "B2.mkv"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titlesOf(FileSystemAdapterBase::sortItems(items, c.order)), c.expected)
            << "sort order " << int(c.order);
    }
}

// Only "notes.xyz" and "archive.bin" go. Folders, images, documents and subtitles stay, and the
// result is not sorted.
TEST(FileSystemAdapterBaseTest, FilterMediaDropsOnlyUnknownEntriesInListingOrder) {
    const std::vector<SourceItem> items = {
        file("notes.xyz"), file("film.mkv"), folder("Sub"),    file("song.flac"),
        file("cover.jpg"), file("book.pdf"), file("film.srt"), file("archive.bin"),
    };
    EXPECT_EQ(titlesOf(FileSystemAdapterBase::filterMedia(items)),
              QStringList({"film.mkv", "Sub", "song.flac", "cover.jpg", "book.pdf", "film.srt"}));
}

// "Movie.Part2.srt" also starts with "Movie.", yet it belongs to "Movie.Part2.mkv", the longer
// matching video name. Matching therefore needs the whole listing and not just the video.
// "Movie.nfo" shares the name but is not a subtitle.
TEST(FileSystemAdapterBaseTest, SubtitlesOfAVideoAreItsSidecarsNotThoseOfALongerNamedVideo) {
    const std::vector<SourceItem> items = {
        file("Movie.mkv"),       file("Movie.en.srt"), file("Movie.Part2.mkv"),
        file("Movie.Part2.srt"), file("Other.zh.ass"), file("Movie.zh-Hans.ass"),
        file("Movie.nfo"),
    };
    EXPECT_EQ(titlesOf(FileSystemAdapterBase::findMatchingSubtitles(items, items[0])),
              QStringList({"Movie.en.srt", "Movie.zh-Hans.ass"}));
    EXPECT_EQ(titlesOf(FileSystemAdapterBase::findMatchingSubtitles(items, items[2])),
              QStringList({"Movie.Part2.srt"}));
    // Only a video has subtitles.
    EXPECT_TRUE(FileSystemAdapterBase::findMatchingSubtitles(items, items[1]).empty());
    EXPECT_TRUE(FileSystemAdapterBase::findMatchingSubtitles(items, folder("Movie")).empty());
}

// An empty path and "/" both mean the root, which has no parent. For "/Movies" the parent is "/"
// and not an empty string.
TEST(FileSystemAdapterBaseTest, BrowseListsTheRootAsSlashAndGivesParentPaths) {
    ScriptedTree tree;
    tree.listings[QStringLiteral("/")] = {folder("Movies")};
    struct Case {
        QString path;
        QString pagePath;
        std::optional<QString> parent;
    };
    const Case cases[] = {
        {"", "/", std::nullopt},
        {"/", "/", std::nullopt},
        {"/Movies", "/Movies", QStringLiteral("/")},
        {"/Movies/Action", "/Movies/Action", QStringLiteral("/Movies")},
    };
    for (const Case& c : cases) {
        const FolderPage page = runTask(tree.browseFolder(c.path));
        EXPECT_EQ(page.path, c.pagePath) << c.path.toStdString();
        EXPECT_EQ(page.parentPath, c.parent) << c.path.toStdString();
        EXPECT_FALSE(page.hasMore);
        // The page holds everything at once, so the total equals the item count, also for the
        // folders here that have no listing and give 0.
        EXPECT_EQ(page.total, int(page.items.size()));
    }
    // One listing per browse, with the empty path already turned into "/" before the adapter sees
    // it.
    EXPECT_EQ(tree.listed, QStringList({"/", "/", "/Movies", "/Movies/Action"}));
    EXPECT_EQ(runTask(tree.browseFolder(QString())).total, 1);
}

TEST(FileSystemAdapterBaseTest, BrowseHidesDotNamesUnlessAskedAndNeverShowsUnknownTypes) {
    ScriptedTree tree;
    tree.listings[QStringLiteral("/")] = {file(".hidden.mkv"),  folder(".git"), file("b.mkv"),
                                          file("a.unknownext"), folder("A"),    file(".x.zzz")};
    // The default order is by name with folders first, so "A" moves ahead of "b.mkv" although it
    // was listed later.
    EXPECT_EQ(titlesOf(runTask(tree.browseFolder("/"))), QStringList({"A", "b.mkv"}));
    // The third argument reveals dot names. ".x.zzz" is still missing because its type is unknown,
    // whatever the flag says.
    EXPECT_EQ(titlesOf(runTask(tree.browseFolder("/", SortOrder::nameAsc, true))),
              QStringList({".git", "A", ".hidden.mkv", "b.mkv"}));
}

// The full path serves as both id and path, and the title keeps the file name as it is. Season 2
// and episode 5 are parsed from "S02E05"; size and date are carried over from the entry.
TEST(FileSystemAdapterBaseTest, MediaItemsTakeKindAndParsedFieldsFromTheEntry) {
    ScriptedTree tree;
    const SourceItem episode =
        SourceItem::fromFile("Show.S02E05.mkv", "/Show/Season 2/Show.S02E05.mkv", "/Show/Season 2",
                             1234, Timestamp::fromMicros(5 * kAdapterDay, true));
    const MediaItem item = tree.toMediaItem(episode);
    EXPECT_EQ(item.sourceId, "src-1");
    EXPECT_EQ(item.id, "/Show/Season 2/Show.S02E05.mkv");
    EXPECT_EQ(item.path, std::optional<QString>("/Show/Season 2/Show.S02E05.mkv"));
    EXPECT_EQ(item.title, "Show.S02E05.mkv");
    EXPECT_EQ(item.kind, MediaKind::episode);
    EXPECT_EQ(item.seasonNumber, 2);
    EXPECT_EQ(item.episodeNumber, 5);
    EXPECT_EQ(item.sizeBytes, 1234);
    EXPECT_EQ(item.modifiedAt, Timestamp::fromMicros(5 * kAdapterDay, true));
    EXPECT_FALSE(item.isFolder);
    EXPECT_FALSE(item.isPlayed);
    EXPECT_EQ(item.images, MediaImageSet());

    // The series name comes from the grandparent folder when the season folder holds the file.
    const MediaItem inSeasonFolder = tree.toMediaItem(
        SourceItem::fromFile("E05.mkv", "/Some Show/Season 2/E05.mkv", "/Some Show/Season 2"));
    EXPECT_EQ(inSeasonFolder.kind, MediaKind::episode);
    EXPECT_EQ(inSeasonFolder.seriesName, std::optional<QString>("Some Show"));

    struct Case {
        SourceItem entry;
        MediaKind kind;
        bool isFolder;
    };
    // Images, documents and subtitles map to the unknown kind, although filterMedia keeps them in
    // a listing. A video whose name reveals nothing falls back to movie.
    const Case cases[] = {
        {folder("Movies"), MediaKind::folder, true},
        {file("song.mp3"), MediaKind::musicTrack, false},
        {file("home video.mkv"), MediaKind::movie, false}, // parses to unknown
        {file("cover.png"), MediaKind::unknown, false},
        {file("book.pdf"), MediaKind::unknown, false},
        {file("film.srt"), MediaKind::unknown, false},
    };
    for (const Case& c : cases) {
        const MediaItem mapped = tree.toMediaItem(c.entry);
        EXPECT_EQ(mapped.kind, c.kind) << c.entry.title.toStdString();
        EXPECT_EQ(mapped.isFolder, c.isFolder) << c.entry.title.toStdString();
    }

    // Without name parsing every video is a plain movie.
    tree.parseNames = false;
    // The same entry as at the start: with parsing off, neither "S02E05" nor the "Season 2" folder
    // has an effect.
    const MediaItem plain = tree.toMediaItem(episode);
    EXPECT_EQ(plain.kind, MediaKind::movie);
    EXPECT_EQ(plain.seasonNumber, std::nullopt);
    EXPECT_EQ(plain.seriesName, std::nullopt);
}

TEST(FileSystemAdapterBaseTest, PlaybackHandleUsesThePathOrIdWithTheAdaptersHeaders) {
    ScriptedTree tree;
    tree.headers.insert("Authorization", "Basic x");
    // Has an id but no path yet, so the first handle must be built from the id.
    MediaItem item;
    item.id = "/id.mkv";
    item.duration = std::chrono::seconds(90);
    PlaybackHandle handle = runTask(tree.getPlaybackHandle(item));
    EXPECT_EQ(handle.url, "scheme://tree/id.mkv");
    EXPECT_EQ(handle.headers, TextMap({{"Authorization", "Basic x"}}));
    // The 90 seconds of the item are carried over as microseconds.
    EXPECT_EQ(handle.totalDuration, std::chrono::microseconds(90'000'000));
    EXPECT_FALSE(handle.isHls || handle.isLive || handle.isTranscoded);
    EXPECT_EQ(handle.sessionId, std::nullopt);
    EXPECT_TRUE(handle.audioTracks.empty() && handle.subtitleTracks.empty());

    // With both set, the path wins over the id.
    item.path = "/path.mkv";
    handle = runTask(tree.getPlaybackHandle(item));
    EXPECT_EQ(handle.url, "scheme://tree/path.mkv");
    // ScriptedTree does not override this, so the value is the default of the base class.
    EXPECT_FALSE(tree.positionlessStopIsExact());
}

} // namespace
} // namespace kestro
