/*
 * Exercises the play history from pure mapping up to the stored database. The HistoryItemTest
 * cases call static functions of HistoryNotifier on hand-built rows, references and sources, with
 * no database or event loop. The HistoryNotifierTest cases run a notifier over a database file in
 * a temporary directory: they seed rows first, call start() to wait for the first load, then act
 * and compare both the published state and what was stored. Row ids have the form "source:path"
 * throughout, and the helpers on both sides depend on that form.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "domain/history/history_providers.h"
#include "domain/history/history_service.h"
#include "domain/history/media_server_backdrop_url.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "support/encoded_image.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

// The server address is written to the config only when one is given. The backdrop test relies on
// this: an emby source made without an address has no base for a URL and must yield none.
MediaSource sourceOf(const QString& id, SourceType type, const QString& serverUrl = {}) {
    MediaSource source;
    source.id = id;
    source.name = id;
    source.type = type;
    if (!serverUrl.isEmpty())
        source.config = {{"serverUrl", serverUrl.toStdString()}, {"deviceId", "d1"}};
    return source;
}

// Sources by id; a listing can be made to fail.
class MapSourceManager : public UnscriptedSourceManager {
public:
    QHash<QString, MediaSource> sources;
    bool failListing = false;

    // Ids without a source are left out of the result instead of raising an error, which is how a
    // history row of an unknown source reaches the mapping code.
    QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString> ids) override {
        // The exception is thrown inside a coroutine, so it reaches the caller when the task is
        // awaited. Only this listing fails; getSource() ignores the flag.
        if (failListing)
            throw KestroError("store closed");
        QHash<QString, MediaSource> found;
        for (const QString& id : ids)
            if (sources.contains(id))
                found.insert(id, sources[id]);
        co_return found;
    }
    QCoro::Task<std::optional<MediaSource>> getSource(QString id) override {
        std::optional<MediaSource> found;
        if (sources.contains(id))
            found = sources[id];
        co_return found;
    }
};

QByteArray pngStill() {
    return plainImageBytes(QSize(64, 36), Qt::green);
}

// The defaults describe an item that has barely been started: 1000 of 10000 ms, so it counts
// neither as watched nor as finished unless a test says so.
PlayHistoryRow rowOf(const QString& id, qint64 positionMs = 1000, qint64 totalMs = 10000,
                     bool finished = false) {
    PlayHistoryRow row;
    row.mediaRefId = id;
    row.positionMs = positionMs;
    row.totalMs = totalMs;
    row.finished = finished;
    return row;
}

// The id is split at its first colon only, so a path may hold further colons. "l1:/Show/E00.mkv"
// gives the source "l1" and the path "/Show/E00.mkv".
MediaRefRow refOf(const QString& id, const QString& title, std::optional<QString> metadata = {}) {
    MediaRefRow ref;
    ref.id = id;
    ref.sourceId = id.section(':', 0, 0);
    ref.sourcePath = id.section(':', 1);
    ref.title = title;
    ref.metadata = std::move(metadata);
    return ref;
}

// The address of "e1" ends in two slashes on purpose: the expected backdrop URLs have a single
// slash before "Items", so trailing slashes must be dropped. The ids "gone" and "l2" are used by
// tests but are absent here.
const QHash<QString, MediaSource> kSources = {
    {"e1", sourceOf("e1", SourceType::emby, "http://127.0.0.1:8096//")},
    {"j1", sourceOf("j1", SourceType::jellyfin, "http://127.0.0.1:8920")},
    {"l1", sourceOf("l1", SourceType::local)},
};

// A server item groups by the series id in its metadata, or else by its own id. Any other item
// groups by its folder, and a season folder gives way to the folder above it: "/Show/Season
// 1/E01.mkv" and "/Show/S03/E01.mkv" both become "l1:dir:/Show". With nothing above the season
// folder, as in "/Season 1/a.mkv", that folder itself is the group, and a file in no folder stands
// alone under its id.
TEST(HistoryItemTest, GroupsByServerSeriesOrShowFolder) {
    struct Case {
        QString id;
        std::optional<QString> metadata;
        QString groupKey;
        bool isMediaServer;
        std::optional<QString> backdrop;
    };
    // The same metadata is given to a server item, a local item and one of an unknown source; only
    // the first may group by it.
    const QString series = R"({"seriesId":"S9"})";
    const std::vector<Case> cases = {
        {"e1:/Items/ep1", series, "e1:series:S9", true,
         "http://127.0.0.1:8096/Items/S9/Images/Backdrop?maxWidth=1920"},
        {"j1:m7", std::nullopt, "j1:m7", true,
         "http://127.0.0.1:8920/Items/m7/Images/Backdrop?maxWidth=1920"},
        {"e1:m8", R"({"seriesId":""})", "e1:m8", true,
         "http://127.0.0.1:8096/Items/m8/Images/Backdrop?maxWidth=1920"},
        {"l1:/Show/Season 1/E01.mkv", series, "l1:dir:/Show", false, std::nullopt},
        {"l1:/Show/Season 2/E01.mkv", std::nullopt, "l1:dir:/Show", false, std::nullopt},
        {"l1:/Show/S03/E01.mkv", std::nullopt, "l1:dir:/Show", false, std::nullopt},
        {"l1:/Movies/a.mkv", std::nullopt, "l1:dir:/Movies", false, std::nullopt},
        {"l1:/Season 1/a.mkv", std::nullopt, "l1:dir:/Season 1", false, std::nullopt},
        {"l1:Season 1/a.mkv", std::nullopt, "l1:dir:Season 1", false, std::nullopt},
        {"l1:/a.mkv", std::nullopt, "l1:/a.mkv", false, std::nullopt},
        {"l1:a.mkv", std::nullopt, "l1:a.mkv", false, std::nullopt},
        // An unknown source is no media server, whatever its metadata says.
        {"gone:/x/a.mkv", series, "gone:dir:/x", false, std::nullopt},
    };
    // The id is printed with each failure because a failed EXPECT does not stop the loop, and the
    // values alone would not tell which case broke.
    for (const Case& c : cases) {
        const HistoryItem item =
            HistoryNotifier::toHistoryItem(rowOf(c.id), refOf(c.id, "T", c.metadata), kSources);
        EXPECT_EQ(item.groupKey, c.groupKey) << c.id.toStdString();
        EXPECT_EQ(item.isMediaServer, c.isMediaServer) << c.id.toStdString();
        EXPECT_EQ(item.backdropUrl, c.backdrop) << c.id.toStdString();
    }
    // A path with no item id after "/Items/" gives no backdrop, and neither does a media server
    // whose config has no address.
    EXPECT_EQ(mediaServerBackdropUrl(kSources["e1"], "/Items/"), std::nullopt);
    EXPECT_EQ(mediaServerBackdropUrl(sourceOf("e2", SourceType::emby), "x"), std::nullopt);
}

// Complete metadata wins and its numbers are padded to two digits, so season 1, episode 2 becomes
// "S01E02", and a season stored as the string "3" is accepted too. Otherwise the name is parsed,
// its digits stay as written and only the marker is upper-cased: "my show-s01e002.mp4" becomes "my
// show S01E002". The subtitle is the episode name if there is one, else the folder.
TEST(HistoryItemTest, TitlesFromMetadataOrTheFileName) {
    struct Case {
        QString id;
        std::optional<QString> title; // the reference's; none for no reference
        std::optional<QString> metadata;
        QString expectedTitle;
        std::optional<QString> subtitle;
    };
    const std::vector<Case> cases = {
        {"l1:/TV/x.mkv", "x", R"({"seriesName":"Show","seasonNumber":1,"episodeNumber":2})",
         "Show S01E02", "/TV"},
        {"l1:/TV/x.mkv", "x",
         R"({"seriesName":"Show","seasonNumber":"3","episodeNumber":12,"episodeName":"Ep"})",
         "Show S03E12", "Ep"},
        // A number missing: the name rule applies.
        {"l1:/TV/x.mkv", "Show - S1E2 - Pilot.mkv", R"({"seriesName":"Show","seasonNumber":1})",
         "Show S1E2", "Pilot"},
        {"l1:/TV/Show - S1E2 - Pilot.mkv", std::nullopt, "not json", "Show S1E2", "Pilot"},
        {"l1:/TV/a.mkv", "my show-s01e002.mp4", std::nullopt, "my show S01E002", "/TV"},
        // Unicode blanks count as blanks.
        {"l1:/TV/a.mkv", QString::fromUtf16(u"Show\u3000-\u00a0S1E2\u3000-\u3000Pilot\u3000"), "[]",
         "Show S1E2", "Pilot"},
        {"l1:/a.mkv", std::nullopt, std::nullopt, "a", ""},
        {"l1:a.mkv", "Movie.avi", std::nullopt, "Movie", std::nullopt},
    };
    for (const Case& c : cases) {
        // A case without a title passes no reference at all, so its title can come only from the
        // file name in the id: "l1:/a.mkv" gives "a".
        std::optional<MediaRefRow> ref;
        if (c.title)
            ref = refOf(c.id, *c.title, c.metadata);
        const HistoryItem item = HistoryNotifier::toHistoryItem(rowOf(c.id), ref, kSources);
        EXPECT_EQ(item.title, c.expectedTitle) << c.expectedTitle.toStdString();
        EXPECT_EQ(item.subtitle, c.subtitle) << c.expectedTitle.toStdString();
    }
}

// An item counts as watched from nine tenths of its length, or when its finished flag is set. 9000
// of 10000 ms is watched although the flag is false, while 8999 is not.
TEST(HistoryItemTest, WatchedProgressAndRemaining) {
    const HistoryItem nearEnd =
        HistoryNotifier::toHistoryItem(rowOf("l1:/a.mkv", 9000, 10000), std::nullopt, {});
    EXPECT_TRUE(nearEnd.watched);
    EXPECT_FALSE(nearEnd.finished);
    EXPECT_DOUBLE_EQ(nearEnd.progress(), 0.9);
    const HistoryItem past =
        HistoryNotifier::toHistoryItem(rowOf("l1:/a.mkv", 12000, 10000), std::nullopt, {});
    // Progress is not clamped. A position of 12000 in 10000 ms gives 1.2 and a negative remainder,
    // so code that draws a bar from it has to expect values above 1.
    EXPECT_DOUBLE_EQ(past.progress(), 1.2);
    EXPECT_EQ(past.remaining(), milliseconds(-2000));
    const HistoryItem empty =
        HistoryNotifier::toHistoryItem(rowOf("l1:/a.mkv", 500, 0, true), std::nullopt, {});
    // A total of zero gives a progress of 0 and no division; the item is still watched because the
    // row's finished flag says so.
    EXPECT_EQ(empty.progress(), 0);
    EXPECT_TRUE(empty.watched);
    EXPECT_FALSE(
        HistoryNotifier::toHistoryItem(rowOf("l1:/a.mkv", 8999, 10000), std::nullopt, {}).watched);
}

// collapseGroups() takes its input newest first and keeps one item per group in that order. A
// watched item is skipped without claiming its group, except for an episode of a server series,
// which still stands for its series. So "l1:/D/a.mkv" is taken after the newer "b.mkv" was
// skipped, while "e1:ep1" is dropped because "e1:ep2" already holds the group.
TEST(HistoryItemTest, CollapsesToTheNewestQualifyingItemOfEachGroup) {
    auto item = [](const QString& id, const QString& group, bool watched, bool server) {
        HistoryItem i;
        i.mediaRefId = id;
        i.groupKey = group;
        i.watched = watched;
        i.isMediaServer = server;
        return i;
    };
    std::vector<HistoryItem> items = {
        item("e1:ep2", "e1:series:S", false, true),
        item("e1:ep1", "e1:series:S", false, true),
        item("l1:/m.mkv", "l1:/m.mkv", true, false),    // a finished movie
        item("e1:ep9", "e1:series:T", true, true),      // a finished episode counts
        item("e1:mv", "e1:mv", true, true),             // a finished server movie not
        item("l1:/D/b.mkv", "l1:dir:/D", true, false),  // reserves nothing ...
        item("l1:/D/a.mkv", "l1:dir:/D", false, false), // ... so the older one is taken
    };
    std::vector<QString> ids;
    for (const HistoryItem& i : HistoryNotifier::collapseGroups(items))
        ids.push_back(i.mediaRefId);
    EXPECT_EQ(ids, (std::vector<QString>{"e1:ep2", "e1:ep9", "l1:/D/a.mkv"}));

    // Fifteen unwatched items, each a group of its own, show the limit of ten entries.
    items.clear();
    for (int i = 0; i < 15; ++i)
        items.push_back(
            item(QString("l1:/%1.mkv").arg(i), QString("l1:/%1.mkv").arg(i), false, false));
    EXPECT_EQ(HistoryNotifier::collapseGroups(items).size(), 10u);
}

// A database file, a cache root and a history over both, with sources by id.
class HistoryNotifierTest : public TempDirTest {
protected:
    // Members are built in this order and destroyed in reverse. The clock and both scoped
    // instances are in place before the database opens, and the history, made from the database,
    // the thumbnails and the sources, goes away before them.
    ScriptedClock clock;
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    MapSourceManager sources;
    ThumbnailService thumbnails{*db};
    std::unique_ptr<HistoryNotifier> history;
    int changes = 0;

    HistoryNotifierTest() { sources.sources = kSources; }

    // Rows meant for the first load must be written before this call. It connects the change
    // counter and then runs the event loop until loading has ended. EXPECT is used because the
    // function returns a reference, and gtest's ASSERT macros compile only in functions returning
    // void.
    HistoryNotifier& start() {
        history = std::make_unique<HistoryNotifier>(*db, thumbnails, sources);
        QObject::connect(history.get(), &NotifierBase::changed, [this] { ++changes; });
        EXPECT_TRUE(processEventsUntil([this] { return !history->state().isLoading; }));
        return *history;
    }
    // A row played `minutesAgo` before the scripted now.
    void played(const QString& id, int minutesAgo, qint64 positionMs = 1000, qint64 totalMs = 10000,
                bool finished = false) {
        // The cast has to come before the multiplication. 36 minutes are 2,160,000,000
        // microseconds, more than a 32-bit int holds, and one test goes back 59 minutes.
        const Timestamp at =
            Timestamp::fromMicros(clock.now().microsSinceEpoch - qint64(minutesAgo) * 60'000'000);
        // This writes through the DAO and bypasses the notifier, so a running history does not
        // notice the row until it reloads. No media reference is created either.
        runTask(db->historyDao().upsertHistoryWithOrigin(id, positionMs, totalMs, finished, at,
                                                         PlaybackOrigin::other));
    }
    // row() and ref() read the database itself, so a test can tell what was stored from what the
    // notifier publishes.
    std::optional<PlayHistoryRow> row(const QString& id) {
        return runTask(db->historyDao().getHistoryByMediaRefId(id));
    }
    std::optional<MediaRefRow> ref(const QString& id) {
        return runTask(db->mediaRefDao().getMediaRefById(id));
    }
    // The order is kept, so comparing with a literal list checks the sorting along with the
    // content.
    static std::vector<QString> idsOf(const std::vector<HistoryItem>& items) {
        std::vector<QString> ids;
        for (const HistoryItem& item : items)
            ids.push_back(item.mediaRefId);
        return ids;
    }
    // The source is fixed to "l1", so a playback of "/a.mkv" is stored under the id "l1:/a.mkv".
    HistoryPlayback playback(const QString& path, qint64 positionMs, qint64 totalMs,
                             const QString& title = {}) {
        HistoryPlayback p;
        p.sourceId = "l1";
        p.path = path;
        p.position = milliseconds(positionMs);
        p.duration = milliseconds(totalMs);
        p.title = title;
        return p;
    }
};

// Row i was played i minutes ago and lies in a folder of its own, numbered with two digits. The
// fifty newest are therefore "00" to "49", and as no two share a group, the continue-watching list
// fills up to its limit of ten.
TEST_F(HistoryNotifierTest, LoadsTheFiftyNewestAndTheGroupsOfTheRest) {
    for (int i = 0; i < 60; ++i)
        played(QString("l1:/%1/x.mkv").arg(i, 2, 10, QChar('0')), i);
    HistoryNotifier& h = start();
    ASSERT_EQ(h.state().recentHistory.size(), 50u);
    EXPECT_EQ(h.state().recentHistory.front().mediaRefId, "l1:/00/x.mkv");
    EXPECT_EQ(h.state().recentHistory.back().mediaRefId, "l1:/49/x.mkv");
    EXPECT_EQ(h.state().continueWatching.size(), 10u);
    EXPECT_FALSE(h.state().error);
}

// Five rows shrink to two entries. The film is the newest but finished and on its own, so it is
// left out; season 2 (2 minutes ago) stands for "/Show" and "ep2" (3 minutes ago) for the series.
// The recent history still lists all five rows.
TEST_F(HistoryNotifierTest, ServerSeriesAndSeasonFoldersShareOneEntry) {
    runTask(db->mediaRefDao().upsertMediaRef(
        MediaRefsCompanion::insert("e1:ep1", "e1", "ep1", "One", clock.now(), {}, {}, {}, {},
                                   QString(R"({"seriesId":"S"})"))));
    runTask(db->mediaRefDao().upsertMediaRef(
        MediaRefsCompanion::insert("e1:ep2", "e1", "ep2", "Two", clock.now(), {}, {}, {}, {},
                                   QString(R"({"seriesId":"S"})"))));
    played("e1:ep1", 5);
    played("e1:ep2", 3);
    played("l1:/Show/Season 1/E01.mkv", 4);
    played("l1:/Show/Season 2/E01.mkv", 2);
    played("l1:/Film.mkv", 1, 9500, 10000, true);
    HistoryNotifier& h = start();
    EXPECT_EQ(idsOf(h.state().continueWatching),
              (std::vector<QString>{"l1:/Show/Season 2/E01.mkv", "e1:ep2"}));
    EXPECT_EQ(h.state().recentHistory.size(), 5u);
}

// A failing source listing must not escape from refresh(): its text lands in the state's error,
// loading ends, and the lists loaded before stay visible. The next load that succeeds clears the
// error.
TEST_F(HistoryNotifierTest, AFailedLoadKeepsTheListsAndShowsTheError) {
    played("l1:/a.mkv", 1);
    HistoryNotifier& h = start();
    // Set only after start(), because the test needs a loaded list that the failure could wipe
    // out.
    sources.failListing = true;
    runTask(h.refresh());
    EXPECT_EQ(h.state().error, "store closed");
    EXPECT_FALSE(h.state().isLoading);
    EXPECT_EQ(idsOf(h.state().recentHistory), std::vector<QString>{"l1:/a.mkv"});
    sources.failListing = false;
    runTask(h.refresh());
    EXPECT_FALSE(h.state().error);
}

// The finished flag is recomputed whenever a total is known, in both directions: 900 of 1000 sets
// it and a later 100 of 1000 clears it again. Without a total there is no ratio, so a new row
// starts unfinished and an existing row keeps its flag while its position still changes.
TEST_F(HistoryNotifierTest, RecordingAndSavingPositionsSetFinishedOnlyWithADuration) {
    HistoryNotifier& h = start();
    runTask(h.recordPlayback(playback("/a.mkv", 0, 0)));
    EXPECT_FALSE(row("l1:/a.mkv")->finished);
    runTask(h.recordPlayback(playback("/a.mkv", 900, 1000)));
    EXPECT_TRUE(row("l1:/a.mkv")->finished);
    // A zero total leaves the flag as it was.
    runTask(h.updatePosition(playback("/a.mkv", 5, 0)));
    EXPECT_TRUE(row("l1:/a.mkv")->finished);
    EXPECT_EQ(row("l1:/a.mkv")->positionMs, 5);
    runTask(h.updatePosition(playback("/a.mkv", 100, 1000)));
    EXPECT_FALSE(row("l1:/a.mkv")->finished);
    // Without a row, a saved position records the playback.
    clock.advance(std::chrono::seconds(1));
    // The clock was moved on by a second beforehand, so "/b.mkv" is the later play; the order
    // expected further down rests on that.
    runTask(h.updatePosition(playback("/b.mkv", 950, 1000, "B")));
    EXPECT_TRUE(row("l1:/b.mkv")->finished);
    EXPECT_EQ(ref("l1:/b.mkv")->title, "B");
    EXPECT_EQ(idsOf(h.state().recentHistory), (std::vector<QString>{"l1:/b.mkv", "l1:/a.mkv"}));
    EXPECT_FALSE(ref("l1:/a.mkv")); // no title, no reference
}

// Covers when a stored title may be replaced. One of digits only yields to the next real title. A
// real one is replaced only when the playback brings a series id and the stored metadata has none
// yet.
TEST_F(HistoryNotifierTest, ANumericTitleGivesWayAndARealOneOnlyToANewSeriesId) {
    HistoryNotifier& h = start();
    auto record = [&](const QString& path, const QString& title,
                      std::optional<nlohmann::ordered_json> metadata = std::nullopt) {
        // A position of 10 in 1000 keeps every recording unfinished, so nothing but titles and
        // metadata changes between the calls.
        HistoryPlayback p = playback(path, 10, 1000, title);
        p.metadata = std::move(metadata);
        runTask(h.recordPlayback(std::move(p)));
    };
    record("/n.mkv", "12345");
    record("/n.mkv", "Real Name");
    EXPECT_EQ(ref("l1:/n.mkv")->title, "Real Name");

    // The stored metadata has a series name but no series id, so the item can still gain one.
    // "Other" fails twice: first without metadata, then with a series id that is null, which does
    // not count as one.
    record("/p.mkv", "Pilot", nlohmann::ordered_json{{"seriesName", "Show"}});
    record("/p.mkv", "Other");
    record("/p.mkv", "Other", nlohmann::ordered_json{{"seriesId", nullptr}});
    EXPECT_EQ(ref("l1:/p.mkv")->title, "Pilot");
    // "S1" is the first real series id, so the title and the metadata are both replaced. "S2"
    // below comes too late, because an id is already stored.
    record("/p.mkv", "With Series", nlohmann::ordered_json{{"seriesId", "S1"}});
    EXPECT_EQ(ref("l1:/p.mkv")->title, "With Series");
    EXPECT_EQ(ref("l1:/p.mkv")->metadata, R"({"seriesId":"S1"})");
    record("/p.mkv", "Again", nlohmann::ordered_json{{"seriesId", "S2"}});
    EXPECT_EQ(ref("l1:/p.mkv")->title, "With Series");
}

// "/alone.mkv" lies in no folder and forms its own group, while "/Show/e1.mkv" belongs to the
// group of its folder. On finishing, the first loses both its stored hero path and the image file,
// and the second keeps both.
TEST_F(HistoryNotifierTest, FinishingAStandaloneItemDropsItsHeroImageButAFolderItemKeepsIt) {
    HistoryNotifier& h = start();
    const QByteArray still = pngStill();
    for (const QString path : {"/alone.mkv", "/Show/e1.mkv"}) {
        // The title is needed: without one no media reference is created, and the checks below
        // read the hero image from that reference.
        runTask(h.recordPlayback(playback(path, 10, 1000, "T")));
        ASSERT_TRUE(runTask(thumbnails.saveHeroScreenshot("l1", path, still)));
        runTask(h.updatePosition(playback(path, 950, 1000)));
    }
    EXPECT_EQ(ref("l1:/alone.mkv")->heroThumbnail, std::nullopt);
    EXPECT_TRUE(ref("l1:/Show/e1.mkv")->heroThumbnail);
    // The directory listing proves that the file itself is gone, not just the column. The name of
    // the remaining file is derived from a hash of the full id.
    const QString heroes = xdg.appCacheDir() + "/hero_screenshots";
    EXPECT_EQ(QDir(heroes).entryList(QDir::Files),
              QStringList{"hero_" + thumbnailHashText("l1:/Show/e1.mkv") + ".jpg"});
}

// Membership follows the grouping rule, not a plain text prefix. Files in "/Show" and in its
// season folders go, while "/Showtime" only begins with the same letters, "/Show/Extras" is no
// season folder, and "l2" is another source.
TEST_F(HistoryNotifierTest, RemovingAFolderGroupDeletesItsMembersOnly) {
    played("l1:/Show/Season 1/E01.mkv", 1);
    played("l1:/Show/Season 2/E02.mkv", 2);
    played("l1:/Show/E00.mkv", 3);
    played("l1:/Showtime/x.mkv", 4);
    played("l1:/Show/Extras/b.mkv", 5); // its own group: "/Show/Extras"
    played("l2:/Show/E01.mkv", 6);
    HistoryNotifier& h = start();
    // One hero image is saved for a member and one for an outsider, to show that removing a group
    // deletes image files for its members alone.
    const std::optional<QString> memberHero =
        runTask(thumbnails.saveHeroScreenshot("l1", "/Show/E00.mkv", pngStill()));
    const std::optional<QString> otherHero =
        runTask(thumbnails.saveHeroScreenshot("l1", "/Showtime/x.mkv", pngStill()));
    ASSERT_TRUE(memberHero && otherHero);
    runTask(h.removeGroupFromContinueWatching("l1:dir:/Show"));
    EXPECT_FALSE(QFileInfo::exists(*memberHero));
    EXPECT_TRUE(QFileInfo::exists(*otherHero));
    EXPECT_EQ(
        idsOf(h.state().recentHistory),
        (std::vector<QString>{"l1:/Showtime/x.mkv", "l1:/Show/Extras/b.mkv", "l2:/Show/E01.mkv"}));

    // The counter rises with each changed signal, so an equal value afterwards shows that nothing
    // was published.
    const int before = changes;
    runTask(h.removeGroupFromContinueWatching("l1:dir:/Nothing"));
    EXPECT_EQ(changes, before); // no members: no reload
}

// Walks one entry through reading, resetting, finishing and deleting. Resetting the position keeps
// the row; only clearHistoryItem() removes it, and the other item stays until everything is
// cleared.
TEST_F(HistoryNotifierTest, ReadsOneItemAndClearsEntries) {
    played("e1:ep1", 2, 4000, 8000);
    played("l1:/a.mkv", 1);
    HistoryNotifier& h = start();
    // No media reference was stored for this item, so it is built from the row and the source
    // alone.
    const std::optional<HistoryItem> item = runTask(h.getHistoryItem("e1", "ep1"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isMediaServer);
    EXPECT_EQ(item->position, milliseconds(4000));
    EXPECT_EQ(runTask(h.getHistoryItem("e1", "none")), std::nullopt);

    // The braces take the path first and the source id second, the reverse of getHistoryItem()
    // above. Both are strings, so the compiler would not notice a swap.
    runTask(h.clearResumePosition({"ep1", "e1"}));
    EXPECT_EQ(row("e1:ep1")->positionMs, 0);
    runTask(h.markAsFinished({"ep1", "e1"}));
    EXPECT_TRUE(row("e1:ep1")->finished);
    runTask(h.clearHistoryItem("e1:ep1"));
    EXPECT_EQ(idsOf(h.state().recentHistory), std::vector<QString>{"l1:/a.mkv"});
    runTask(h.clearAllHistory());
    EXPECT_TRUE(h.state().recentHistory.empty());
}

// The derived provider must follow its source twice: when the first load completes after it was
// read, and again when a playback is recorded.
TEST_F(HistoryNotifierTest, TheContinueWatchingProviderFollowsTheState) {
    played("l1:/a.mkv", 1);
    // Being local, the container is destroyed before the fixture's database, thumbnails and
    // sources, from which the notifier it holds was built.
    ProviderContainer container;
    container.provide(historyProvider, std::make_shared<HistoryNotifier>(*db, thumbnails, sources));
    // This is a reference into the container, read once before the load has finished, so later
    // values must show up in this same object.
    ValueNotifier<std::vector<HistoryItem>>& groups = container.read(continueWatchingProvider);
    HistoryNotifier& h = container.read(historyProvider);
    EXPECT_TRUE(processEventsUntil([&] { return groups.state().size() == 1; }));
    runTask(h.recordPlayback(playback("/b.mkv", 10, 1000)));
    EXPECT_EQ(idsOf(groups.state()), (std::vector<QString>{"l1:/b.mkv", "l1:/a.mkv"}));
}

} // namespace
} // namespace kestro::test
