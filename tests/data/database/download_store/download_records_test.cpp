/*
 * Pins the value logic of downloads on records built in memory, with no database opened. Items are
 * turned into groups by local path, kind, series id and status, and a group is then asked for
 * derived values such as counts and sizes. The same records are written as text and JSON, compared
 * character for character, and rebuilt from database rows. Compile-time checks tie the field lists
 * behind those forms to the struct members, so a new member has to reach the list, the full sample
 * records and the expected strings together.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "data/database/rows/download_row.h"
#include "data/models/download_group.h"
#include "data/models/download_record.h"
#include "support/scripted_clock.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Derives sourceId and seasonId from the id: "e1" gives "src-e1" and "season-e1". A group that
// copied these from the wrong item can then be told apart.
DownloadItem item(const QString& id, const QString& localPath, const QString& sourceType,
                  DownloadStatus status = DownloadStatus::completed,
                  std::optional<QString> seriesId = std::nullopt) {
    DownloadItem i;
    i.id = id;
    i.sourceId = QStringLiteral("src-") + id;
    i.sourceType = sourceType;
    i.localPath = localPath;
    i.status = status;
    i.seriesId = std::move(seriesId);
    i.seasonId = QStringLiteral("season-") + id;
    return i;
}

struct GroupCase {
    std::string name;
    QString localPath;
    QString sourceType;
    std::optional<QString> seriesId;
    QString relativePath;
    QString folderName;
    DownloadGroupType type;
};

// Feeds one item at a time, so key, name and type depend on that item and not on its neighbours.
// The type follows the kind, not the path: "ftp" and the upper-case "SMB" end up as smbFile. For
// the media-server kinds a non-empty series id or a folder like "Season 2" makes a series, and
// otherwise the item is a movie.
TEST(DownloadGrouperTest, OneItemGroupsByItsFolderLayout) {
    const QString home = QStringLiteral("/home/u/Downloads");
    // The key normally runs from the last "Downloads" part to the grouping folder. Below an "Emby"
    // or "Jellyfin" part that folder lies two parts down: Downloads/Emby/Home/Show/Season
    // 1/e01.mkv gives the key "Downloads/Emby/Home/Show" and the name "Show". Where the path is
    // too short, as in Downloads/Emby/Film.mp4, the key ends at the file's folder and the name is
    // the file's. In /Emby/a/b/Downloads/x.mkv the grouping folder b comes before "Downloads", so
    // the span is empty and the key becomes "root:" plus the item's id, while the name is still
    // "b".
    const std::vector<GroupCase> cases = {
        {"series episode", home + "/Emby/Home/Show/Season 1/e01.mkv", "emby", "s1",
         "Downloads/Emby/Home/Show", "Show", DownloadGroupType::embySeries},
        {"movie",
         home + "/Jellyfin/Home/Film/Film.mp4",
         "jellyfin",
         {},
         "Downloads/Jellyfin/Home/Film",
         "Film",
         DownloadGroupType::embyMovie},
        {"smb folder without marker",
         home + "/Movies/Film/a.mkv",
         "smb",
         {},
         "Downloads/Movies",
         "Movies",
         DownloadGroupType::smbFolder},
        {"other kind",
         home + "/Other/Box/clip.mp4",
         "webdav",
         {},
         "Downloads/Other/Box",
         "clip.mp4",
         DownloadGroupType::smbFile},
        {"media-server folder as the last part",
         home + "/Emby/Home/Film.mp4",
         "emby",
         {},
         "Downloads/Emby/Home/Film.mp4",
         "Film.mp4",
         DownloadGroupType::embyMovie},
        {"media-server marker too shallow",
         home + "/Emby/Film.mp4",
         "emby",
         {},
         "Downloads/Emby",
         "Film.mp4",
         DownloadGroupType::embyMovie},
        {"marker without a download folder",
         "/data/Emby/Home/Show/Season 2/e.mkv",
         "emby",
         {},
         "Emby/Home/Show",
         "Show",
         DownloadGroupType::embySeries},
        {"a folder that only starts like a season",
         home + "/Emby/Home/Show/Extras/e.mkv",
         "emby",
         {},
         "Downloads/Emby/Home/Show",
         "Show",
         DownloadGroupType::embyMovie},
        {"SMB folder with a part after it",
         home + "/SMB/nas/share/dir/f.mkv",
         "smb",
         {},
         "Downloads/SMB/nas/share",
         "share",
         DownloadGroupType::smbFolder},
        {"SMB folder as the file's folder",
         home + "/SMB/nas/f.mkv",
         "smb",
         {},
         "Downloads/SMB/nas",
         "f.mkv",
         DownloadGroupType::smbFolder},
        {"smb kind outside any download folder",
         "/data/Film/a.mkv",
         "smb",
         {},
         "Film",
         "a.mkv",
         DownloadGroupType::smbFolder},
        {"media-server kind with a series id", home + "/Other/x.mkv", "jellyfin", "s9",
         "Downloads/Other", "x.mkv", DownloadGroupType::embySeries},
        {"media-server kind with an empty series id", home + "/Other/x.mkv", "emby", "",
         "Downloads/Other", "x.mkv", DownloadGroupType::embyMovie},
        {"unknown kind",
         home + "/x.mkv",
         "ftp",
         {},
         "Downloads",
         "x.mkv",
         DownloadGroupType::smbFile},
        {"kind names match exactly",
         home + "/Movies/Film/a.mkv",
         "SMB",
         {},
         "Downloads/Movies/Film",
         "a.mkv",
         DownloadGroupType::smbFile},
        {"labels match exactly",
         home + "/emby/Home/Film/a.mp4",
         "webdav",
         {},
         "Downloads/emby/Home/Film",
         "a.mp4",
         DownloadGroupType::smbFile},
        {"the last download folder counts",
         "/Downloads/a/Downloads/b/c.mkv",
         "local",
         {},
         "Downloads/b",
         "c.mkv",
         DownloadGroupType::smbFile},
        {"one part", "clip.mp4", "local", {}, "clip.mp4", "clip.mp4", DownloadGroupType::smbFile},
        {"empty path", "", "local", {}, "unknown", "Downloads", DownloadGroupType::smbFile},
        {"only slashes", "///", "emby", {}, "unknown", "Downloads", DownloadGroupType::embyMovie},
        {"download folder past the series folder",
         "/Emby/a/b/Downloads/x.mkv",
         "emby",
         {},
         "root:id",
         "b",
         DownloadGroupType::embyMovie},
    };
    for (const GroupCase& c : cases) {
        DownloadItem i = item(QStringLiteral("id"), c.localPath, c.sourceType,
                              DownloadStatus::completed, c.seriesId);
        const auto groups = DownloadGrouper::groupDownloads({i});
        ASSERT_EQ(groups.size(), 1u) << c.name;
        const DownloadGroup& g = groups.front();
        EXPECT_EQ(g.relativePath, c.relativePath) << c.name;
        EXPECT_EQ(g.folderName, c.folderName) << c.name;
        EXPECT_EQ(g.type, c.type) << c.name;
        EXPECT_EQ(g.sourceId, i.sourceId) << c.name;
        EXPECT_EQ(g.items, std::vector<DownloadItem>{i}) << c.name;
    }
}

// e1 and e2 lie in different season folders, yet share the key "Downloads/Emby/Home/Show", because
// the key stops at the show folder. The group's own fields come from the item met first, here e1,
// and its items keep their input order although x stood between them.
TEST(DownloadGrouperTest, EpisodesOfOneSeriesShareAGroupWithTheFirstItemsFields) {
    const QString show = QStringLiteral("/d/Downloads/Emby/Home/Show/");
    const auto e1 = item("e1", show + "Season 2/e1.mkv", "emby", DownloadStatus::completed, "s");
    const auto e2 = item("e2", show + "Season 1/e2.mkv", "emby", DownloadStatus::failed, "s");
    // In these two paths the show folder b precedes "Downloads", which leaves no key. The items
    // must not merge, although they share a folder.
    const auto alone = item("x", "/Emby/a/b/Downloads/x.mkv", "emby");
    const auto alsoAlone = item("y", "/Emby/a/b/Downloads/y.mkv", "emby");
    const auto groups = DownloadGrouper::groupDownloads({e1, alone, e2, alsoAlone});
    ASSERT_EQ(groups.size(), 3u);
    // No group is active: by folder name in code-unit order, "Show" before "b".
    EXPECT_EQ(groups[0].folderName, QStringLiteral("Show"));
    EXPECT_EQ(groups[0].items, (std::vector<DownloadItem>{e1, e2}));
    EXPECT_EQ(groups[0].seriesId, e1.seriesId);
    // The telling field: "season-e1" against "season-e2". Both items carry series "s", so the
    // series id would match either way.
    EXPECT_EQ(groups[0].seasonId, e1.seasonId);
    EXPECT_EQ(groups[0].type, DownloadGroupType::embySeries);
    // Items whose path yields no key stand alone.
    QStringList aloneKeys{groups[1].relativePath, groups[2].relativePath};
    // Both groups are named "b", so the folder name does not settle their order; sorting keeps the
    // check independent of it.
    aloneKeys.sort();
    EXPECT_EQ(aloneKeys, (QStringList{"root:x", "root:y"}));
    EXPECT_TRUE(DownloadGrouper::groupDownloads({}).empty());
}

// Without an "SMB" part, the smb kind groups by the first folder under "Downloads", which makes
// six groups with one-letter names. Sorting has two levels: groups with a downloading or pending
// item lead, then names decide within both halves. Paused does not count as active, so y stays
// behind.
TEST(DownloadGrouperTest, ActiveGroupsComeFirstThenFolderNamesInCodeUnitOrder) {
    const auto groups = DownloadGrouper::groupDownloads({
        item("1", "/Downloads/a/f.mkv", "smb"),
        item("2", "/Downloads/A/f.mkv", "smb"),
        item("3", "/Downloads/B/f.mkv", "smb"),
        item("4", "/Downloads/z/f.mkv", "smb", DownloadStatus::downloading),
        item("5", "/Downloads/y/f.mkv", "smb", DownloadStatus::paused),
        item("6", "/Downloads/x/f.mkv", "smb", DownloadStatus::pending),
    });
    QStringList keys;
    for (const DownloadGroup& g : groups)
        keys.append(g.relativePath);
    // x comes before z although z was passed earlier. In the idle half the code units are A=65,
    // B=66, a=97 and y=121, so capitals come first; a case-insensitive comparison would put a
    // beside A, ahead of B.
    EXPECT_EQ(keys, (QStringList{"Downloads/x", "Downloads/z", "Downloads/A", "Downloads/B",
                                 "Downloads/a", "Downloads/y"}));
    EXPECT_TRUE(groups[0].hasActiveDownload());
    EXPECT_FALSE(groups[2].hasActiveDownload());
}

TEST(DownloadGroupTest, DerivedValuesCountCompletedItemsAndSizes) {
    DownloadGroup g;
    // Items 0 to 2 are completed and 3 to 9 paused, giving "3/10". Sizes are set on items 0 and 1
    // alone, so item 2 shows that a completed item without a known size adds nothing: 100 + 50 =
    // 150.
    for (int i = 0; i < 10; ++i) {
        DownloadItem it = item(QString::number(i), "/f", "smb",
                               i < 3 ? DownloadStatus::completed : DownloadStatus::paused);
        if (i == 0)
            it.fileSize = 100;
        if (i == 1)
            it.fileSize = 50;
        g.items.push_back(it);
    }
    EXPECT_EQ(g.progressText(), QStringLiteral("3/10"));
    EXPECT_EQ(g.completedCount(), 3);
    EXPECT_EQ(g.completedItems(), (std::vector<DownloadItem>{g.items[0], g.items[1], g.items[2]}));
    EXPECT_EQ(g.totalSize(), 150);
    EXPECT_EQ(g.formattedTotalSize(), QStringLiteral("150 B"));
    EXPECT_FALSE(g.hasActiveDownload());
}

// The unit is picked from the raw count before rounding. 1048575 is one byte short of a megabyte,
// so it stays in KB: 1048575 / 1024 = 1023.999, shown as "1024.0 KB". Bytes have no decimals, KB
// and MB one, GB two. GB is the largest unit, so 5497558138880 / 1073741824 gives "5120.00 GB".
TEST(DownloadGroupTest, ByteCountsFormatWithTheirUnitsBoundaries) {
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {1342177280, "1.25 GB"},
        {5497558138880, "5120.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(DownloadGroup::formatBytes(bytes), text) << bytes;
}

TEST(DownloadRecordTest, CreateMakesAPendingItemWithAFreshUuidNow) {
    // Must exist before create() runs: the new item takes its times from this clock, which stands
    // still, so they can be compared for equality instead of within a tolerance.
    ScriptedClock clock;
    const DownloadItem a =
        DownloadItem::create("s", "emby", "item-1", "/l/a.mkv", "A", 2048, "s:item-1");
    const DownloadItem b = DownloadItem::create("s", "emby", "item-1", "/l/a.mkv", "A");
    // Version 4 shows as the digit 4 opening the third group, and the variant as 8, 9, a or b
    // opening the fourth. The anchors also reject the braces that QUuid::toString() adds by
    // default.
    const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuidV4.match(a.id).hasMatch()) << a.id.toStdString();
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.status, DownloadStatus::pending);
    EXPECT_EQ(a.downloadedSize, 0);
    EXPECT_EQ(a.progress, 0.0);
    EXPECT_EQ(a.createdAt, clock.now());
    EXPECT_EQ(a.updatedAt, clock.now());
    EXPECT_EQ(a.fileSize, 2048);
    EXPECT_EQ(a.mediaRefId, QStringLiteral("s:item-1"));
    EXPECT_EQ(a.error, std::nullopt);
    EXPECT_EQ(a.completedAt, std::nullopt);
}

TEST(DownloadRecordTest, JsonFormsUseFieldNamesStatusNamesAndIsoTimes) {
    DownloadItem i = item("d1", "/l/a.mkv", "smb", DownloadStatus::failed);
    i.createdAt = Timestamp::fromMicros(1'500'000, true);
    i.updatedAt = i.createdAt;
    const auto json = i.toJson();
    // Keys are gathered by iteration, so their order is checked as well as their presence. A JSON
    // type that sorts its keys would put "completedAt" first and fail.
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "sourceId", "sourceType", "sourcePath", "localPath",
                                        "title", "fileSize", "downloadedSize", "mediaRefId",
                                        "seriesId", "seasonId", "episodeNumber", "status", "error",
                                        "progress", "createdAt", "updatedAt", "completedAt"}));
    EXPECT_EQ(json["status"], "failed");
    EXPECT_EQ(json["createdAt"], "1970-01-01T00:00:01.500000Z");
    // An unset value stays in the object as null instead of being left out, so the member count
    // does not depend on the data.
    EXPECT_TRUE(json["completedAt"].is_null());
    EXPECT_TRUE(i.toString().startsWith(QStringLiteral("DownloadItem(id: d1, ")));

    DownloadRequest r;
    r.sourceId = QStringLiteral("s");
    r.seasonNumber = 2;
    const auto rj = r.toJson();
    EXPECT_EQ(rj.size(), 14u);
    EXPECT_EQ(rj["seasonNumber"], 2);
    EXPECT_TRUE(rj["imageUrl"].is_null());

    for (DownloadStatus s :
         {DownloadStatus::pending, DownloadStatus::downloading, DownloadStatus::paused,
          DownloadStatus::completed, DownloadStatus::failed})
        EXPECT_EQ(downloadStatusFromWire(toWire(s)), s);
    // Matching is case-sensitive, and an unknown name gives nullopt here; the fallback to pending
    // belongs to fromRow(), tested further down.
    EXPECT_EQ(downloadStatusFromWire(QStringLiteral("Pending")), std::nullopt);
}

// Every field set to a value of its own, so that a field dropped from a form shows.
DownloadItem fullItem() {
    // Designated initializers have to follow the declaration order of the members. The three times
    // differ (1.5, 2 and 3.25 seconds), as do the two sizes, so a swapped pair shows too. The row
    // in the fromRow() test repeats these values and must change along with them.
    return {
        .id = "d1",
        .sourceId = "s1",
        .sourceType = "emby",
        .sourcePath = "item-7",
        .localPath = "/l/Show/e1.mkv",
        .title = "Pilot",
        .fileSize = 2048,
        .downloadedSize = 1024,
        .mediaRefId = "s1:item-7",
        .seriesId = "ser",
        .seasonId = "sea",
        .episodeNumber = 3,
        .status = DownloadStatus::paused,
        .error = "timed out",
        .progress = 0.5,
        .createdAt = Timestamp::fromMicros(1'500'000, true),
        .updatedAt = Timestamp::fromMicros(2'000'000, true),
        .completedAt = Timestamp::fromMicros(3'250'000, true),
    };
}

DownloadRequest fullRequest() {
    return {
        .sourceId = "s1",
        .sourceType = "jellyfin",
        .sourcePath = "item-7",
        .title = "Pilot",
        .fileSize = 2048,
        .mediaRefId = "s1:item-7",
        .seriesId = "ser",
        .seasonId = "sea",
        .episodeNumber = 3,
        .seriesName = "Show",
        .seasonNumber = 2,
        .totalSeasons = 4,
        .embyItemId = "e-7",
        .imageUrl = "http://127.0.0.1/p.jpg",
    };
}

// Holds the strings already made from a record next to the wanted ones, so items and requests,
// which are different types, fit in one table.
struct TextFormCase {
    std::string name;
    QString text;
    std::string json;
    QString expectedText;
    std::string expectedJson;
};

TEST(DownloadRecordTest, TextAndJsonFormsOfBothRecordsAreExact) {
    // Both times are pinned to the epoch to give fixed text. The other members keep their
    // defaults, which the "empty item" case thereby fixes as well: status pending, downloaded size
    // 0, optional fields null.
    DownloadItem empty;
    empty.createdAt = Timestamp::fromMicros(0, true);
    empty.updatedAt = Timestamp::fromMicros(0, true);
    const auto formsOf = [](std::string name, const auto& record, const char* text,
                            std::string json) {
        return TextFormCase{std::move(name), record.toString(), record.toJson().dump(),
                            QString::fromUtf8(text), std::move(json)};
    };
    // The two forms write numbers differently: a progress of zero is "0" in the text and 0.0 in
    // the JSON, while 0.5 reads alike in both. Unset optional fields appear as null in both,
    // whereas an empty string leaves nothing after its colon in the text.
    const std::vector<TextFormCase> cases = {
        formsOf("full item", fullItem(),
                "DownloadItem(id: d1, sourceId: s1, sourceType: emby, sourcePath: item-7, "
                "localPath: /l/Show/e1.mkv, title: Pilot, fileSize: 2048, downloadedSize: 1024, "
                "mediaRefId: s1:item-7, seriesId: ser, seasonId: sea, episodeNumber: 3, "
                "status: paused, error: timed out, progress: 0.5, "
                "createdAt: 1970-01-01T00:00:01.500000Z, "
                "updatedAt: 1970-01-01T00:00:02.000000Z, completedAt: 1970-01-01T00:00:03.250000Z)",
                R"({"id":"d1","sourceId":"s1","sourceType":"emby","sourcePath":"item-7",)"
                R"("localPath":"/l/Show/e1.mkv","title":"Pilot","fileSize":2048,)"
                R"("downloadedSize":1024,)"
                R"("mediaRefId":"s1:item-7","seriesId":"ser","seasonId":"sea","episodeNumber":3,)"
                R"("status":"paused","error":"timed out","progress":0.5,)"
                R"("createdAt":"1970-01-01T00:00:01.500000Z",)"
                R"("updatedAt":"1970-01-01T00:00:02.000000Z",)"
                R"("completedAt":"1970-01-01T00:00:03.250000Z"})"),
        formsOf(
            "empty item", empty,
            "DownloadItem(id: , sourceId: , sourceType: , sourcePath: , localPath: , title: , "
            "fileSize: null, downloadedSize: 0, mediaRefId: null, seriesId: null, seasonId: null, "
            "episodeNumber: null, status: pending, error: null, progress: 0, "
            "createdAt: 1970-01-01T00:00:00.000000Z, updatedAt: 1970-01-01T00:00:00.000000Z, "
            "completedAt: null)",
            R"({"id":"","sourceId":"","sourceType":"","sourcePath":"","localPath":"","title":"",)"
            R"("fileSize":null,"downloadedSize":0,"mediaRefId":null,"seriesId":null,)"
            R"("seasonId":null,"episodeNumber":null,"status":"pending","error":null,)"
            R"("progress":0.0,)"
            R"("createdAt":"1970-01-01T00:00:00.000000Z",)"
            R"("updatedAt":"1970-01-01T00:00:00.000000Z",)"
            R"("completedAt":null})"),
        formsOf("full request", fullRequest(),
                "DownloadRequest(sourceId: s1, sourceType: jellyfin, sourcePath: item-7, "
                "title: Pilot, "
                "fileSize: 2048, mediaRefId: s1:item-7, seriesId: ser, seasonId: sea, "
                "episodeNumber: 3, seriesName: Show, seasonNumber: 2, totalSeasons: 4, embyItemId: "
                "e-7, "
                "imageUrl: http://127.0.0.1/p.jpg)",
                R"({"sourceId":"s1","sourceType":"jellyfin","sourcePath":"item-7","title":"Pilot",)"
                R"("fileSize":2048,"mediaRefId":"s1:item-7","seriesId":"ser","seasonId":"sea",)"
                R"("episodeNumber":3,"seriesName":"Show","seasonNumber":2,"totalSeasons":4,)"
                R"("embyItemId":"e-7","imageUrl":"http://127.0.0.1/p.jpg"})"),
        formsOf("empty request", DownloadRequest{},
                "DownloadRequest(sourceId: , sourceType: , sourcePath: , title: , fileSize: null, "
                "mediaRefId: null, seriesId: null, seasonId: null, episodeNumber: null, "
                "seriesName: null, seasonNumber: null, totalSeasons: null, embyItemId: null, "
                "imageUrl: null)",
                R"({"sourceId":"","sourceType":"","sourcePath":"","title":"","fileSize":null,)"
                R"("mediaRefId":null,"seriesId":null,"seasonId":null,"episodeNumber":null,)"
                R"("seriesName":null,"seasonNumber":null,"totalSeasons":null,"embyItemId":null,)"
                R"("imageUrl":null})"),
    };
    for (const TextFormCase& c : cases) {
        EXPECT_EQ(c.text, c.expectedText) << c.name;
        EXPECT_EQ(c.json, c.expectedJson) << c.name;
    }
}

// A member added to a record but not to its field list would drop out of every form.
static_assert(fieldCount(kDownloadItemFields) == memberCount<DownloadItem>());
// The row type is counted against the item's list, so item and row must gain or lose members
// together. This compares numbers alone; whether the values land in the right members is left to
// the fromRow() test.
static_assert(fieldCount(kDownloadItemFields) == memberCount<DownloadRow>());
static_assert(fieldCount(kDownloadRequestFields) == memberCount<DownloadRequest>());

TEST(DownloadRecordTest, AnItemReadFromItsRowKeepsEveryFieldAndReadsAnUnknownStatusAsPending) {
    const DownloadRow row{
        .id = "d1",
        .sourceId = "s1",
        .sourceType = "emby",
        .sourcePath = "item-7",
        .localPath = "/l/Show/e1.mkv",
        .fileSize = 2048,
        .downloadedSize = 1024,
        .title = "Pilot",
        .mediaRefId = "s1:item-7",
        .seriesId = "ser",
        .seasonId = "sea",
        .episodeNumber = 3,
        .status = "paused",
        .error = "timed out",
        .progress = 0.5,
        .createdAt = Timestamp::fromMicros(1'500'000, true),
        .updatedAt = Timestamp::fromMicros(2'000'000, true),
        .completedAt = Timestamp::fromMicros(3'250'000, true),
    };
    EXPECT_EQ(DownloadItem::fromRow(row), fullItem());

    // "Paused" differs from the stored name "paused" in one capital and is therefore unknown.
    // Unlike downloadStatusFromWire(), which answers nullopt, fromRow() still delivers an item and
    // falls back to pending.
    const std::vector<std::pair<QString, DownloadStatus>> statuses = {
        {"downloading", DownloadStatus::downloading},
        {"completed", DownloadStatus::completed},
        {"failed", DownloadStatus::failed},
        {"Paused", DownloadStatus::pending},
        {"", DownloadStatus::pending},
    };
    for (const auto& [text, status] : statuses) {
        DownloadRow withStatus = row;
        withStatus.status = text;
        EXPECT_EQ(DownloadItem::fromRow(withStatus).status, status) << text.toStdString();
    }
}

TEST(DownloadRowTest, RecordJsonHasEighteenMembersAndTheChangeSetReplacesItsError) {
    DownloadRow d;
    d.id = QStringLiteral("d1");
    // 1'999'000 microseconds become the number 1999: row JSON counts milliseconds, where item JSON
    // writes ISO text.
    d.createdAt = Timestamp::fromMicros(1'999'000);
    const auto json = d.toJson();
    EXPECT_EQ(json.size(), 18u);
    EXPECT_TRUE(json["fileSize"].is_null());
    EXPECT_TRUE(json["error"].is_null());
    EXPECT_TRUE(json["completedAt"].is_null());
    EXPECT_EQ(json["createdAt"], 1999);
    // Null fields stay out of the record's column map: 18 columns less the 7 nullable ones.
    EXPECT_EQ(d.toColumns().size(), 11u);

    // The six arguments are the columns an insert has to name. The remaining slots start absent
    // and yield no column, hence the count of 6.
    auto change = DownloadsCompanion::insert("d1", "s", "emby", "/p", "/l", "T");
    EXPECT_EQ(change.toColumns().size(), 6u);
    // A slot has three states: absent (no column), null (a column holding SQL NULL) and a value.
    // The first parameter of copyWith() is the error.
    const auto withError = change.copyWith(Slot<QString>(QStringLiteral("boom")));
    EXPECT_EQ(withError.error, Slot<QString>(QStringLiteral("boom")));
    // Passing nothing keeps the present error, whereas passing absent() removes it. The two must
    // stay distinct, or a copy could not take a value back out.
    EXPECT_EQ(withError.copyWith(), withError);
    EXPECT_EQ(withError.copyWith(Slot<QString>::absent()), change);
    // Null is a real column value: error comes back as a seventh column, behind the six given to
    // insert().
    EXPECT_EQ(withError.copyWith(Slot<QString>::null()).toColumns().back(),
              (std::pair<QString, SqlValue>{"error", SqlNull{}}));
    EXPECT_NE(withError, change);
    // Equal change sets must have equal hashes, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(withError.copyWith(Slot<QString>::absent())), qHash(change));
    EXPECT_TRUE(change.toString().endsWith(QStringLiteral("completedAt: absent, rowid: absent)")));
}

} // namespace
