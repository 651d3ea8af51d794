/*
 * Checks the image preparation functions on their own first, then a ThumbnailService running over
 * a real database file and cache folders in a temporary directory. Each service test calls
 * start(), which builds the service and waits for its set-up, then drives the coroutine calls with
 * runTask. The results are compared across three places: the files on disk, the media row and the
 * service's state. Ids are the source id and the path joined by a colon, and file names carry a
 * hash of that id. Files and rows are separate stores, so the tests also pin down which call
 * touches which.
 */
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "support/encoded_image.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// Wraps an already started future in a small coroutine so that runTask can wait for its result.
// Starting and waiting are thus two steps, and a test can look at files and state in between. The
// future is a parameter rather than a capture, so the coroutine frame holds its own copy.
template <typename T> T awaitStarted(SharedFuture<T> started) {
    return runTask([](SharedFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(started));
}

// A PNG still whose left `band` columns are red and the rest blue.
QByteArray bandedStill(int width, int height, int band) {
    // A band of 0 leaves the still all blue. The band may be at most the width, since
    // setPixelColor needs coordinates inside the image.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < band; ++x)
            image.setPixelColor(x, y, Qt::red);
    return encodedImage(image);
}

// The side that is too long is cut, rounded to the nearest pixel and centred. For 1920x800 the
// width becomes 800 * 16 / 9 = 1422 and the left edge (1920 - 1422) / 2 = 249. For 721x1000 the
// height is 405.56, so 406 rather than a truncated 405, and the top is (1000 - 406) / 2 = 297.
TEST(ThumbnailImageTest, CutsToTheCentredSixteenByNine) {
    struct Case {
        QSize size;
        QRect cut;
    };
    const std::vector<Case> cases = {
        {{1920, 800}, {249, 0, 1422, 800}},
        {{1024, 768}, {0, 96, 1024, 576}},
        {{1280, 720}, {0, 0, 1280, 720}},
        {{721, 1000}, {0, 297, 721, 406}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thumbnailCropRect(c.size, 1.7777777777777777), c.cut) << c.size.width();
}

// The cut of a 1920x800 still starts at column 249 and the red ends at column 239, so a few blue
// columns separate the two and scaling does not blend red into the edge.
TEST(ThumbnailImageTest, PreparesAScaledJpegWithoutTheCutBandsAndRefusesNonImages) {
    // The red band lies wholly in the cut-away left part.
    const std::optional<QByteArray> jpeg =
        prepareThumbnailImage(ThumbnailProcessParams::thumbnail(bandedStill(1920, 800, 240)));
    ASSERT_TRUE(jpeg);
    QImage out;
    ASSERT_TRUE(out.loadFromData(*jpeg, "JPEG"));
    EXPECT_EQ(out.size(), QSize(320, 180));
    // Scaling and JPEG coding both shift colours slightly, so the edge is held to loose bounds
    // instead of pure blue. Without the cut this pixel would be red.
    const QColor edge = out.pixelColor(0, 90);
    EXPECT_LT(edge.red(), 60);
    EXPECT_GT(edge.blue(), 190);

    EXPECT_FALSE(prepareThumbnailImage(ThumbnailProcessParams::hero("not an image")));
}

TEST(ThumbnailImageTest, HashTextIsFixedLowercaseHexOfTheWholeId) {
    // A fixed figure: the names must be found again by a later run.
    EXPECT_EQ(thumbnailHashText("s1:/Movies/a.mkv"), thumbnailHashText("s1:/Movies/a.mkv"));
    EXPECT_EQ(thumbnailHashText("s1:/Movies/a.mkv"), QStringLiteral("1fcde46e2f89b0f3"));
    EXPECT_NE(thumbnailHashText("s1:/Movies/a.mkv"), thumbnailHashText("s1:/Movies/b.mkv"));
    // A non-ASCII id and a null string must hash to valid text as well.
    for (const QString& id : {QString("x"), QString("s2:\u4e2d\u6587.mkv"), QString()}) {
        const QString text = thumbnailHashText(id);
        // The text is not padded with zeros, so its length can vary; a lone "0" would still be
        // accepted.
        EXPECT_FALSE(text.startsWith('0') && text.size() > 1) << text.toStdString();
        EXPECT_EQ(text, text.toLower());
        bool ok = false;
        // The conversion also fails on overflow, so ok shows that the text is hex and fits in 64
        // bits.
        text.toULongLong(&ok, 16);
        EXPECT_TRUE(ok);
    }
}

// A database file, a cache root in the test's folder, and a service over both.
class ThumbnailServiceTest : public TempDirTest {
protected:
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Keep this declared after db: members are destroyed in reverse order, and the service is
    // built on *db.
    std::unique_ptr<ThumbnailService> service;

    QString thumbnails() const { return xdg.appCacheDir() + "/thumbnails"; }
    QString heroes() const { return xdg.appCacheDir() + "/hero_screenshots"; }

    // Builds a service over whatever the thumbnails folder holds at that moment, so files a test
    // wants measured must be placed before the call. The returned reference is good until service
    // is reset or start() runs again. The wait uses EXPECT because ASSERT returns void and cannot
    // be used in a function with a result.
    ThumbnailService& start() {
        service = std::make_unique<ThumbnailService>(*db);
        qint64 stored = 0;
        for (const QFileInfo& file : QDir(thumbnails()).entryInfoList(QDir::Files))
            stored += file.size();
        // Set up once both folders exist and the cache is measured.
        EXPECT_TRUE(processEventsUntil([this, stored] {
            // Both conditions are needed. With an empty cache the expected size is 0, which a
            // fresh state already shows, so the folder tells that set-up ran; on a restart the
            // folder is already there and the size is what counts.
            return QDir(heroes()).exists() && service->state().cacheSize == stored;
        }));
        return *service;
    }
    std::optional<MediaRefRow> ref(const QString& id) {
        return runTask(db->mediaRefDao().getMediaRefById(id));
    }
    // A sparse file of `size` bytes modified `age` seconds ago.
    void sparseFile(const QString& name, qint64 size, int age) {
        // resize() extends the file without writing data, which keeps the large pruning cases
        // cheap. The time is set while the file is open, as setFileTime requires. A failed ASSERT
        // ends this helper but not the test that called it.
        QDir().mkpath(thumbnails());
        QFile file(thumbnails() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                     QFileDevice::FileModificationTime));
    }
};

TEST_F(ThumbnailServiceTest, ASaveWritesTheFileAndRecordsItRelativeWhileASecondSaveGetsNone) {
    ThumbnailService& s = start();
    const QByteArray still = bandedStill(640, 360, 0);
    QVariantMap metadata{{"seriesId", "77"}, {"seasonNumber", 1}, {"flag", true}, {"none", {}}};
    // The save is started but not awaited, so it is still in progress when the second one is
    // tried.
    auto first = startTask(s.saveScreenshotData("s1", "/Movies/a.mkv", "A", still, metadata));
    EXPECT_TRUE(s.state().isBusy);
    // A save made while another is running is turned away with no result instead of being queued.
    EXPECT_EQ(runTask(s.saveScreenshotData("s1", "/Movies/b.mkv", "B", still)), std::nullopt);

    const std::optional<QString> path = awaitStarted(first);
    const QString name = "thumb_" + thumbnailHashText("s1:/Movies/a.mkv") + ".jpg";
    ASSERT_EQ(path, thumbnails() + "/" + name);
    EXPECT_TRUE(QFileInfo::exists(*path));
    // Exactly one file means that neither the refused save nor a temporary file left anything
    // behind.
    EXPECT_EQ(QDir(thumbnails()).entryList(QDir::Files), QStringList{name});
    EXPECT_FALSE(ref("s1:/Movies/b.mkv"));

    const std::optional<MediaRefRow> row = ref("s1:/Movies/a.mkv");
    ASSERT_TRUE(row);
    // The row holds the path relative to the cache root, while the call itself returned the
    // absolute one.
    EXPECT_EQ(row->thumbnail, "thumbnails/" + name);
    EXPECT_EQ(row->title, "A");
    EXPECT_EQ(row->sourcePath, "/Movies/a.mkv");
    // The bool is stored as the string "true", the number stays a number, the empty variant
    // becomes null, and the keys come out sorted.
    EXPECT_EQ(row->metadata, R"({"flag":"true","none":null,"seasonNumber":1,"seriesId":"77"})");
    EXPECT_EQ(s.getThumbnailPath("s1:/Movies/a.mkv"), path);
    EXPECT_EQ(s.getThumbnailPath("s1:/Movies/b.mkv"), std::nullopt);
    EXPECT_FALSE(s.state().isBusy);
    EXPECT_EQ(s.state().cacheSize, QFileInfo(*path).size());
}

TEST_F(ThumbnailServiceTest, AnUndecodableStillWritesNothingAndRecordsNoError) {
    ThumbnailService& s = start();
    EXPECT_EQ(runTask(s.saveScreenshotData("s1", "/a.mkv", "A", "garbage")), std::nullopt);
    EXPECT_FALSE(ref("s1:/a.mkv"));
    // Equality with a default state covers every compared field at once: the service is idle
    // again, and the cache size is still 0.
    EXPECT_EQ(s.state(), ThumbnailState{});
}

TEST_F(ThumbnailServiceTest, PrunesOldestFirstOnlyPastTheLimit) {
    struct Case {
        std::vector<qint64> sizes; // oldest first
        int kept;                  // how many of the newest stay
    };
    const qint64 mib = 1024 * 1024;
    // In the last case the total is 101 MiB: dropping one file leaves 91, two leave 81, which is
    // still too much, and three leave 71. The new still does not count towards the total, or the
    // first case would already be over the limit.
    const std::vector<Case> cases = {
        // Exactly at the limit: nothing goes.
        {{40 * mib, 30 * mib, 30 * mib}, 3},
        // One byte over: the oldest go until the running total is at most 80 MiB.
        {{40 * mib, 30 * mib, 30 * mib + 1}, 2},
        {{10 * mib, 10 * mib, 10 * mib, 71 * mib}, 1},
    };
    for (const Case& c : cases) {
        QDir(thumbnails()).removeRecursively();
        // A smaller index gets a greater age, one second apart, so old_0 is the oldest.
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            sparseFile(QString("old_%1.jpg").arg(i), c.sizes[i], int(1000 - i));
        ThumbnailService& s = start();
        const std::optional<QString> saved =
            runTask(s.saveScreenshotData("s1", "/new.mkv", "N", bandedStill(320, 180, 0)));
        ASSERT_TRUE(saved);
        QStringList expected;
        for (std::size_t i = c.sizes.size() - c.kept; i < c.sizes.size(); ++i)
            expected << QString("old_%1.jpg").arg(i);
        QStringList left = QDir(thumbnails()).entryList(QDir::Files, QDir::Name);
        left.removeAll(QFileInfo(*saved).fileName());
        EXPECT_EQ(left, expected) << c.sizes.size();
        // The service must be gone before the next round deletes its folder and lays out new
        // files.
        service.reset();
    }
}

TEST_F(ThumbnailServiceTest, ASaveWaitsForAClearHoldingTheCacheLockBeforeItsFileAndRow) {
    ThumbnailService& s = start();
    // The test plays the part of a clear: it holds the lease across both the file and the row
    // step, as releasing it in between would let a save slip in.
    std::optional<AsyncMutex::Lease> clearing = runTask(s.cacheLock().lock());
    const SharedFuture<std::optional<QString>> saved = SharedFuture<std::optional<QString>>::fromTask(
        s.saveScreenshotData("s1", "/a.mkv", "A", bandedStill(320, 180, 0)));
    // The still is prepared, but neither the file nor the row comes while the clear runs.
    processEventsFor(300ms);
    EXPECT_TRUE(QDir(thumbnails()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ref("s1:/a.mkv"), std::nullopt);
    // This finishes while the lease is held, so clearCache does not wait for the lock itself;
    // taking it is up to the caller.
    runTask(s.clearCache());
    runTask(db->mediaRefDao().clearAllThumbnails());
    clearing.reset();

    const std::optional<QString> path = awaitStarted(saved);
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo::exists(*path)) << "the row names a file that is there";
    EXPECT_EQ(ref("s1:/a.mkv")->thumbnail, ThumbnailPathHelper::toRelativePath(*path));
}

TEST_F(ThumbnailServiceTest, HeroImagesAreSavedDeletedAndOutliveClearingTheCache) {
    ThumbnailService& s = start();
    const std::optional<QString> hero =
        runTask(s.saveHeroScreenshot("s1", "/a.mkv", bandedStill(1920, 800, 0)));
    ASSERT_TRUE(hero);
    // The source has 800 rows, so hero images are scaled up to the full size too.
    EXPECT_EQ(QImage(*hero).size(), QSize(1920, 1080));
    EXPECT_EQ(ref("s1:/a.mkv"), std::nullopt); // a hero save updates, it never inserts
    runTask(db->mediaRefDao().ensureMediaRef("s1:/a.mkv", "s1", "/a.mkv", "A"));
    // The file name depends on the id alone, so this save lands on the same path and hero stays
    // valid below.
    runTask(s.saveHeroScreenshot("s1", "/a.mkv", bandedStill(1920, 800, 0)));
    EXPECT_EQ(ref("s1:/a.mkv")->heroThumbnail,
              "hero_screenshots/hero_" + thumbnailHashText("s1:/a.mkv") + ".jpg");
    runTask(s.saveScreenshotData("s1", "/a.mkv", "A", bandedStill(320, 180, 0)));

    runTask(s.clearCache());
    EXPECT_TRUE(QDir(thumbnails()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(s.state().cacheSize, 0);
    EXPECT_TRUE(QFileInfo::exists(*hero));
    // clearCache removes files only. The row still names its thumbnail until the caller clears it
    // through the DAO.
    EXPECT_TRUE(ref("s1:/a.mkv")->thumbnail);

    runTask(s.deleteHeroScreenshot("s1:/a.mkv"));
    EXPECT_FALSE(QFileInfo::exists(*hero));
    EXPECT_EQ(ref("s1:/a.mkv")->heroThumbnail, std::nullopt);
    // Without a file the stored value is still cleared.
    runTask(db->mediaRefDao().updateHeroThumbnail("s1:/a.mkv", "hero_screenshots/gone.jpg"));
    runTask(s.deleteHeroScreenshot("s1:/a.mkv"));
    EXPECT_EQ(ref("s1:/a.mkv")->heroThumbnail, std::nullopt);

    // A source's hero files go by their stored values; the rows are the caller's.
    runTask(db->mediaRefDao().ensureMediaRef("s2:/b.mkv", "s2", "/b.mkv", "B"));
    const std::optional<QString> other =
        runTask(s.saveHeroScreenshot("s2", "/b.mkv", bandedStill(640, 360, 0)));
    ASSERT_TRUE(other);
    // Puts back the s1 hero deleted above, so that the check at the end can show that clearing s2
    // leaves other sources alone.
    runTask(s.saveHeroScreenshot("s1", "/a.mkv", bandedStill(640, 360, 0)));
    runTask(s.deleteHeroScreenshotsBySourceId("s2"));
    EXPECT_FALSE(QFileInfo::exists(*other));
    EXPECT_TRUE(ref("s2:/b.mkv")->heroThumbnail);
    EXPECT_TRUE(QFileInfo::exists(*hero));
}

} // namespace
} // namespace kestro::test
