// The background queue and the headless exit still over real kestro-thumbnail-worker processes
// and the real libmpv: a local folder of one-colour clips made with ffmpeg beside a text file
// named as a video, a real SQLite file and the cache root in the test's folder.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/models/local_config.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/thumbnail/background_thumbnail_service.h"
#include "domain/thumbnail/mpv_thumbnail_generator.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "support/clip_maker.h"
#include "support/memory_self_heal_store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Never leaves the foreground.
class StayingForegroundWatch : public ForegroundWatch {
public:
    // The promise is a member that nothing completes, so the future stays open for the life of the
    // watch and a still cannot end as abandoned.
    SharedFuture<void> left() const override { return promise_.future(); }
    void dispose() override {}

private:
    SharedFuture<void>::Promise promise_;
};

// Video and JPEG coding both shift colours a little, so each channel may be off by up to 59. Pure
// red, green and blue differ by 255 in two channels and cannot be mistaken for one another.
bool near(const QColor& seen, const QColor& meant) {
    return std::abs(seen.red() - meant.red()) < 60 && std::abs(seen.green() - meant.green()) < 60 &&
           std::abs(seen.blue() - meant.blue()) < 60;
}

// Built like the scripted fixture, but with a scheduler that starts processes. The tests therefore
// look at the pictures and rows that come out and not at the jobs.
class BackgroundThumbnailWorkerTest : public TempDirTest {
protected:
    BackgroundThumbnailWorkerTest() {
        // The clips, the text file and the local source all live in this folder, so it is made
        // first.
        QDir().mkpath(root());
        MediaSource local = MediaSource::local(LocalConfig{root(), std::nullopt}, "L");
        local.id = "loc";
        sources.sources.insert("loc", local);
        sources.adapters["loc"] = std::make_shared<LocalAdapter>(
            local, [](QString) -> QCoro::Task<> { co_return; });
        sources.answersAtOnce = true;
        selfHeal = std::make_unique<ThumbnailSelfHeal>(
            store, ThumbnailSelfHeal::Providers{[this] { return temp.filePath("thumb_engine"); },
                                                [] { return QStringLiteral("7"); },
                                                [] { return std::int64_t{1000}; }});
        headless = std::make_shared<MpvThumbnailGenerator>(MpvThumbnailGenerator::Dependencies{
            [] { return std::function<void()>([] {}); }, []() -> QCoro::Task<> { co_return; },
            gate, *selfHeal, makeProcessThumbnailScheduler,
            [] { return std::optional<QString>("/usr/lib/x86_64-linux-gnu/libmpv.so.2"); }});
        // No timer starter is passed, so the facade keeps its default one, and the headless switch
        // is fixed to on.
        facade = std::make_shared<VideoFrameThumbnailGenerator>(
            VideoFrameThumbnailGenerator::Dependencies{headless, gate, [] { return true; }});
        service = std::make_unique<BackgroundThumbnailService>(BackgroundThumbnailService::Dependencies{
            *db, sources, std::make_shared<SmbThumbnailGenerator>(facade),
            [] { return std::make_unique<StayingForegroundWatch>(); }});
        QObject::connect(service.get(), &SmbThumbnailService::thumbnailCompleted,
                         [this](const QString& id) { completed << id; });
    }
    // The generator's users go first, then its disposal is awaited instead of just dropping the
    // pointer. The gate and the self-heal it was given still exist while that happens.
    ~BackgroundThumbnailWorkerTest() override {
        service.reset();
        facade.reset();
        runTask(headless->dispose());
    }
    QString root() const { return temp.filePath("library"); }
    // Three seconds is long enough for the exit still at 1.5 s below, and 640 x 360 halves evenly
    // to the thumbnail size.
    QString clip(const QString& name, unsigned colour) {
        return ClipMaker(root()).make(
            ClipPlan{.duration = 3s, .size = {640, 360}, .colour = colour}, name);
    }
    static QColor centreOf(const QImage& image) {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    SourceMapSourceManager sources;
    ThumbnailRunGate gate;
    std::shared_ptr<MemorySelfHealStore> store = std::make_shared<MemorySelfHealStore>();
    std::unique_ptr<ThumbnailSelfHeal> selfHeal;
    std::shared_ptr<MpvThumbnailGenerator> headless;
    std::shared_ptr<VideoFrameThumbnailGenerator> facade;
    std::unique_ptr<BackgroundThumbnailService> service;
    QStringList completed;
};

// The unreadable file is first in the list, so it is in the way of the clips if a failure can
// block the queue.
TEST_F(BackgroundThumbnailWorkerTest, ColouredClipsGetThumbnailsOfTheirColoursAndABadFileHoldsNothingUp) {
    const std::vector<std::pair<QString, QColor>> clips{
        {"red.mkv", QColor(255, 0, 0)}, {"green.mkv", QColor(0, 255, 0)}, {"blue.mkv", QColor(0, 0, 255)}};
    std::vector<SourceItem> items;
    {
        // The inner block closes the file, so its text is written out before a worker process
        // opens it.
        QFile text(root() + "/text.mkv");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a video at all\n");
    }
    items.push_back(SourceItem::fromFile("text.mkv", "/text.mkv", "/"));
    for (const auto& [name, colour] : clips) {
        // QColor::rgb() has the opacity in its top byte: red is 0xffff0000, and the mask leaves
        // the plain 0xff0000 that the clip maker is given.
        clip(name, colour.rgb() & 0xffffff);
        items.push_back(SourceItem::fromFile(name, "/" + name, "/"));
    }
    // The loop below turns row paths into absolute ones with a synchronous call, so the base
    // folder is worked out beforehand.
    runTask(ThumbnailPathHelper::init());
    runTask(service->enqueueDirectory(items, "loc"));
    // Three completions for four files, as the text file gives none. The long limit allows for
    // starting real processes and decoding.
    ASSERT_TRUE(processEventsUntil([this] { return completed.size() == 3; }, 60s))
        << completed.join(", ").toStdString();
    for (const auto& [name, colour] : clips) {
        const std::optional<MediaRefRow> row =
            runTask(db->mediaRefDao().getMediaRefById("loc:/" + name));
        ASSERT_TRUE(row && row->thumbnail) << name.toStdString();
        QImage image;
        // Naming the format makes the load fail for a file that is some other kind of image.
        ASSERT_TRUE(image.load(ThumbnailPathHelper::toAbsolutePathSync(*row->thumbnail), "JPEG"));
        // The clip is 640 x 360, so both sides are halved.
        EXPECT_EQ(image.size(), QSize(320, 180));
        EXPECT_TRUE(near(centreOf(image), colour))
            << name.toStdString() << " " << centreOf(image).name().toStdString();
    }
    // The text file may still be in its retries when the third clip completes, so its missing row
    // is checked after the queue is idle.
    ASSERT_TRUE(processEventsUntil([this] { return !service->state().isRunning; }, 60s));
    EXPECT_FALSE(runTask(db->mediaRefDao().getMediaRefById("loc:/text.mkv")));
}

TEST_F(BackgroundThumbnailWorkerTest, TheHeadlessExitStillOfALocalClipIsItsFrameAtFullSize) {
    clip("green.mkv", 0x00ff00);
    const std::optional<QByteArray> bytes =
        runTask(service->grabPlayheadStill(std::nullopt, "/green.mkv", 1500ms, "loc"), 60s);
    ASSERT_TRUE(bytes);
    QImage image;
    ASSERT_TRUE(image.loadFromData(*bytes, "JPEG"));
    // The clip's own size: a still is not scaled down as the thumbnails above are.
    EXPECT_EQ(image.size(), QSize(640, 360));
    EXPECT_TRUE(near(centreOf(image), QColor(0, 255, 0))) << centreOf(image).name().toStdString();
    // The bytes were handed over in memory, and the file they came from has been removed.
    EXPECT_TRUE(QDir(facade->tempDir()).isEmpty());
}

} // namespace
} // namespace kestro::test
