#include <QDir>
#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>

#include "domain/subtitle/sidecar_copies.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path pathOf(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Every plain file and link below `dir`, relative to it, without following links.
QStringList entriesBelow(const QString& dir) {
    QStringList found;
    const fs::path base = pathOf(dir);
    if (!fs::exists(fs::symlink_status(base)))
        return found;
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator();
         ++it) {
        if (!it->is_directory() || it->is_symlink())
            found << QString::fromStdString(it->path().lexically_relative(base).string());
    }
    found.sort();
    return found;
}

struct TrimFile {
    QString path; // below the root
    int bytes;
    int ageSeconds; // modification time this long before the fixed base
};

struct TrimCase {
    const char* name;
    std::vector<TrimFile> files;
    std::vector<std::pair<QString, int>> folderUse; // copy folder, seconds before the base
    QStringList protectedPaths;
    int capBytes;
    QStringList expectedLeft;
    QStringList expectedForgotten; // copy folders dropped from the use table
};

class SidecarTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(SidecarTrimTest, DeletesLeastRecentlyUsedCopiesDownToTheCap) {
    const TrimCase& c = GetParam();
    TempDir temp;
    const QString root = temp.filePath("kestro_sidecars");
    const auto base = fs::file_time_type::clock::now();
    for (const TrimFile& file : c.files) {
        const QString path = temp.writeFile("kestro_sidecars/" + file.path, QByteArray(file.bytes, 'x'));
        fs::last_write_time(pathOf(path), base - std::chrono::seconds(file.ageSeconds));
    }
    // Links in and out: a source folder and a copy folder that are links to a big folder
    // outside, and a link to a big file inside a copy folder. None is entered or counted.
    temp.writeFile("outside/big.srt", QByteArray(10'000, 'o'));
    temp.makeDir("kestro_sidecars/s1/f1");
    fs::create_directory_symlink(pathOf(temp.filePath("outside")), pathOf(root + "/linked"));
    fs::create_directory_symlink(pathOf(temp.filePath("outside")), pathOf(root + "/s1/linked"));
    fs::create_symlink(pathOf(temp.filePath("outside/big.srt")), pathOf(root + "/s1/f1/link.srt"));

    QHash<QString, std::int64_t> use;
    const std::int64_t nowMicros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::file_clock::to_sys(base).time_since_epoch()).count();
    for (const auto& [folder, age] : c.folderUse)
        use.insert(root + "/" + folder, nowMicros - age * 1'000'000ll);
    QSet<QString> protectedPaths;
    for (const QString& p : c.protectedPaths)
        protectedPaths.insert(root + "/" + p);

    trimSidecarCopies(root, protectedPaths, use, c.capBytes);

    QStringList expected = c.expectedLeft;
    expected << "linked" << "s1/f1/link.srt" << "s1/linked";
    expected.sort();
    EXPECT_EQ(entriesBelow(root), expected) << entriesBelow(root).join(' ').toStdString();
    EXPECT_EQ(entriesBelow(temp.filePath("outside")), QStringList{"big.srt"});
    for (const QString& folder : c.expectedForgotten)
        EXPECT_FALSE(use.contains(root + "/" + folder)) << folder.toStdString();
    EXPECT_EQ(use.size() + c.expectedForgotten.size(), c.folderUse.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SidecarTrimTest,
    ::testing::Values(
        TrimCase{"UnderTheCapNothingGoes",
                 {{"s1/f1/a.srt", 40, 10}, {"s1/f2/b.srt", 40, 20}},
                 {},
                 {},
                 100,
                 {"s1/f1/a.srt", "s1/f2/b.srt"},
                 {}},
        // The folder used longest ago loses its files first, whatever the files' own times;
        // the emptied folder goes and is forgotten.
        TrimCase{"LeastRecentlyUsedFolderFirst",
                 {{"s1/old/a.srt", 40, 1}, {"s1/old/b.srt", 40, 2}, {"s2/new/c.srt", 40, 500}},
                 {{"s1/old", 300}, {"s2/new", 5}},
                 {},
                 50,
                 {"s2/new/c.srt"},
                 {"s1/old"}},
        // Without a use time a folder counts from its files' times; oldest file first.
        TrimCase{"FileTimesWithoutAUseTime",
                 {{"s1/f1/a.srt", 40, 100}, {"s1/f1/b.srt", 40, 50}, {"s1/f2/c.srt", 40, 10}},
                 {},
                 {},
                 90,
                 {"s1/f1/b.srt", "s1/f2/c.srt"},
                 {}},
        // Queued paths survive even when oldest; ".part" files count but stay; the total may
        // stay above the cap.
        TrimCase{"ProtectedAndPartFilesStay",
                 {{"s1/f1/kept.idx", 40, 900},
                  {"s1/f1/kept.sub", 40, 900},
                  {"s1/f1/x.srt.123.part", 40, 800},
                  {"s1/f1/gone.srt", 40, 10}},
                 {{"s1/f1", 1000}},
                 {"s1/f1/kept.idx", "s1/f1/kept.sub"},
                 50,
                 {"s1/f1/kept.idx", "s1/f1/kept.sub", "s1/f1/x.srt.123.part"},
                 {}}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST(SidecarCopiesRootTest, TheStartUpClearMovesTheRootAsideAndSweepsOldOnes) {
    for (const bool rootPresent : {true, false}) {
        SCOPED_TRACE(rootPresent);
        TempDir temp;
        if (rootPresent)
            temp.writeFile("kestro_sidecars/s/f/a.srt", "1");
        temp.writeFile("kestro_sidecars.old-1/s/f/b.srt", "2");
        temp.writeFile("elsewhere/keep.srt", "3");
        temp.writeFile("kestro_sidecarsXold/c.srt", "4");
        // A link with an old folder's name is no folder: neither it nor its target is deleted.
        fs::create_directory_symlink(pathOf(temp.filePath("elsewhere")),
                                     pathOf(temp.filePath("kestro_sidecars.old-2")));

        runTask(clearSidecarCopies(temp.path()));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath("kestro_sidecars")));
        // A root asked for during the sweep waits for it.
        EXPECT_EQ(runTask(sidecarCopiesRoot(temp.path())), temp.filePath("kestro_sidecars"));
        EXPECT_TRUE(processEventsUntil(
            [&] { return QDir(temp.path()).entryList({"kestro_sidecars.old-*"}, QDir::AllEntries |
                                                         QDir::System).size() == 1; },
            5s));
        EXPECT_EQ(entriesBelow(temp.path()),
                  (QStringList{"elsewhere/keep.srt", "kestro_sidecars.old-2", "kestro_sidecarsXold/c.srt"}))
            << entriesBelow(temp.path()).join(' ').toStdString();
    }
}

TEST(SidecarCopiesRootTest, NamesAreShortDigests) {
    EXPECT_EQ(hash16(""), "d41d8cd98f00b204");
    EXPECT_EQ(hash16("電影.srt").size(), 16);
    EXPECT_EQ(sidecarCopiesRootIn("/run/user/1/Kestro"), "/run/user/1/Kestro/kestro_sidecars");
}

MpvTrackEntry subTrack(qint64 id, std::optional<QString> file, bool selected = false,
                       bool external = true) {
    MpvTrackEntry track;
    track.id = id;
    track.type = QStringLiteral("sub");
    track.external = external;
    track.externalFilename = std::move(file);
    track.selected = selected;
    return track;
}

TEST(StraySidecarTracksTest, OnlyCopiesOfOtherVideosAndDuplicatesGo) {
    const QString root = QStringLiteral("/t/kestro_sidecars");
    const QString kept = root + "/a/b/kept.srt";
    const QString other = root + "/a/b/other.srt";
    MpvTrackEntry audio = subTrack(9, kept);
    audio.type = QStringLiteral("audio");
    const std::vector<MpvTrackEntry> tracks{
        subTrack(1, kept),
        subTrack(2, other),
        subTrack(3, kept, /*selected=*/true), // beats the unselected earlier one
        subTrack(4, kept),
        subTrack(5, "/t/kestro_sidecars_other/x.srt"), // a text prefix is not "within"
        subTrack(6, "/elsewhere/kestro_sidecars/a.srt"),
        subTrack(7, std::nullopt),
        subTrack(8, other, false, /*external=*/false),
        audio,
        subTrack(10, root + "/../outside.srt"),
    };
    EXPECT_EQ(straySidecarTrackIds(tracks, root, {kept}), (std::vector<qint64>{1, 2, 4}));
    EXPECT_EQ(straySidecarTrackIds(tracks, root, {}), (std::vector<qint64>{1, 2, 3, 4}));
}

TEST(StraySidecarTracksTest, RemovalSendsSubRemoveUnlessThePageMovedOn) {
    for (const bool current : {true, false}) {
        QStringList sent;
        auto command = [&](QStringList args) -> QCoro::Task<int> {
            sent << args.join(' ');
            co_return 0;
        };
        auto tracks = []() -> QCoro::Task<std::vector<MpvTrackEntry>> {
            co_return std::vector<MpvTrackEntry>{subTrack(3, "/r/kestro_sidecars/s/f/x.srt"),
                                                 subTrack(4, "/r/kestro_sidecars/s/f/y.srt")};
        };
        const int removed =
            runTask(removeStraySidecars(command, "/r/kestro_sidecars", [&] { return current; },
                                        [] { return QSet<QString>{"/r/kestro_sidecars/s/f/y.srt"}; },
                                        tracks));
        processEventsFor(10ms);
        EXPECT_EQ(removed, current ? 1 : 0);
        EXPECT_EQ(sent, current ? QStringList{"sub-remove 3"} : QStringList{});
    }
}

} // namespace
} // namespace kestro::test
