// The queue download sheet over a scripted download manager: the snapshot it opens with, its
// first focus, and the requests made one by one after it closed.
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/download/download_manager.h"
#include "domain/download/download_providers.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_providers.h"
#include "presentation/widgets/download/queue_download_sheet_model.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"
#include "toolkit/async/delay.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Downloads as a test states them; each request takes a scripted second to answer.
class ScriptedDownloadManager : public DownloadManager {
public:
    // The starter comes from the fixture's scripted timers, so a test decides when each request is
    // answered.
    explicit ScriptedDownloadManager(CancellableTimerStarter timers) : timers_(std::move(timers)) {}

    DownloadManagerState state() const override { return current; }
    // The request is noted before the wait begins, so a test can see one that is still unanswered.
    // Nothing returns until the test advances the timers by a second, and the answer is then an
    // empty optional.
    QCoro::Task<std::optional<DownloadItem>> addDownload(DownloadRequest request) override {
        requests.push_back(request);
        QCoro::Task<> answering = delay(1s, timers_);
        co_await std::move(answering);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> getLocalPath(QString, QString) override {
        co_return std::nullopt;
    }

    DownloadManagerState current;
    std::vector<DownloadRequest> requests;

private:
    CancellableTimerStarter timers_;
};

// Sources by id; any other id is gone.
class SourcesById : public UnscriptedSourceRepository {
public:
    QCoro::Task<std::optional<MediaSource>> get(QString id) override {
        // The id is noted before it is looked at, so a lookup that finds nothing still counts in
        // `asked`. Only "gone" finds nothing; any other id gets a WebDAV source carrying that id.
        asked.push_back(id);
        if (id == QStringLiteral("gone"))
            co_return std::nullopt;
        MediaSource source;
        source.id = id;
        source.type = SourceType::webdav;
        co_return source;
    }
    std::vector<QString> asked;
};

// Without a path argument the path is built from the number: episode(2) is "Episode 2" at
// /Shows/Season 1/e2.mkv. An empty source id makes an item without a source.
PlayerMediaItem episode(int n, std::optional<QString> sourceId = QStringLiteral("dav"),
                        std::optional<QString> path = std::nullopt) {
    const QString title = QStringLiteral("Episode %1").arg(n);
    return PlayerMediaItem(QStringLiteral("http://127.0.0.1/e%1.mkv").arg(n), title,
                           std::move(sourceId),
                           path ? path : std::optional(QStringLiteral("/Shows/Season 1/e%1.mkv").arg(n)));
}

// The source id and path repeat the ones episode(n) gets by default, which ties download(2, ...)
// to the row of Episode 2. If one helper's path changes, the other has to follow.
DownloadItem download(int n, DownloadStatus status, double progress) {
    DownloadItem item;
    item.sourceId = QStringLiteral("dav");
    item.sourcePath = QStringLiteral("/Shows/Season 1/e%1.mkv").arg(n);
    item.status = status;
    item.progress = progress;
    return item;
}

class QueueDownloadSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The rows' thumbnails read the library.
        app.container().provide(databaseProvider, std::shared_ptr<AppDatabase>(AppDatabase::openFile(
                                                      app.temp().filePath(QStringLiteral("kestro.db")))));
        // The container shares ownership, so the raw pointer kept for the tests outlives the local
        // one and stays usable while `app` holds the manager.
        auto owned = std::make_shared<ScriptedDownloadManager>(timers.starter());
        manager = owned.get();
        app.container().provide(downloadManagerProvider, std::shared_ptr<DownloadManager>(owned));
        auto repository = std::make_shared<SourcesById>();
        sources = repository.get();
        app.container().provide(sourceRepositoryProvider,
                                std::shared_ptr<SourceRepository>(repository));
    }

    // `current` counts from 0, so 1 means the second item. The last part of the directory path,
    // "Season 1", is what the subtitle is expected to show.
    void queue(std::vector<PlayerMediaItem> items, int current) {
        app.container().read(playQueueProvider).setQueue(
            std::move(items), current,
            {.directoryPath = QStringLiteral("/Shows/Series/Season 1"), .sourceId = std::nullopt});
    }
    QQuickItem* item(const QString& name) const { return findVisualItem(app.root(), name); }
    bool focusOn(const QString& name) {
        return processEventsUntil([&] {
            QQuickItem* found = item(name);
            return found && found->hasActiveFocus();
        });
    }
    // The queue and the download state have to be set before this call. The sheet turns up while
    // events are processed, so the call waits for it and returns null if it never came.
    QQuickItem* openSheet() {
        page = app.showPage(R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    function open() { Router.openModal("PlayerQueueDownloadSheet", {}) }
}
)");
        QMetaObject::invokeMethod(page, "open");
        processEventsUntil([&] { return item(QStringLiteral("queueDownloadSheet")) != nullptr; });
        return item(QStringLiteral("queueDownloadSheet"));
    }

    // The order matters: members are destroyed in reverse, so `app`, whose container holds the
    // manager and its timer starter, goes before `timers`, and `timers` before the `clock` it was
    // built on.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    AppViewFixture app;
    ScriptedDownloadManager* manager = nullptr;
    SourcesById* sources = nullptr;
    QQuickItem* page = nullptr;
};

// Rows 0 to 4, with row 1 current. Its failed download can be asked for again, so it starts out
// picked and the button counts 1. Selecting all gives 4, as row 4 is still running at 0.999. Only
// two of those four lead to a request.
TEST_F(QueueDownloadSheetTest, OpensOnTheCurrentStateAndRequestsThePicksOneByOneAfterClosing) {
    queue({episode(1), episode(2), episode(3, QStringLiteral("gone")), episode(4, std::nullopt),
           episode(5)},
          1);
    manager->current.downloads = {download(2, DownloadStatus::failed, 0.2),
                                  download(5, DownloadStatus::downloading, 0.999)};
    ASSERT_NE(openSheet(), nullptr);
    ASSERT_TRUE(focusOn(QStringLiteral("queueDownloadRow1"))) << "the failed current item";
    EXPECT_EQ(item(QStringLiteral("queueDownloadSubtitle"))->property("text").toString(), "Season 1");
    EXPECT_EQ(item(QStringLiteral("queueDownloadButtonText"))->property("text").toString(),
              "Download 1 items");
    QMetaObject::invokeMethod(item(QStringLiteral("queueDownloadSelectAll")), "select");
    EXPECT_EQ(item(QStringLiteral("queueDownloadButtonText"))->property("text").toString(),
              "Download 4 items") << "every row but the running one";
    QMetaObject::invokeMethod(item(QStringLiteral("queueDownloadButton")), "select");
    EXPECT_TRUE(processEventsUntil([&] { return !app.router().currentRoute()->isModal(); }));

    // Row 1 asks first; the gone source and the item without one are skipped.
    ASSERT_TRUE(processEventsUntil([&] { return manager->requests.size() == 1; }));
    EXPECT_EQ(manager->requests[0].title, "Episode 1");
    EXPECT_EQ(manager->requests[0].sourceType, "webdav");
    // A request that came too early could show up late, so events run for a while with the
    // scripted time standing still, and the count must stay 1.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(manager->requests.size(), 1u) << "the next waits for this answer";
    timers.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return manager->requests.size() == 2; }));
    EXPECT_EQ(manager->requests[1].title, "Episode 2");
    EXPECT_EQ(manager->requests[1].sourcePath, "/Shows/Season 1/e2.mkv");
    timers.advance(1s);
    processEventsFor(std::chrono::milliseconds(50));
    // Three lookups for four picked rows: the item without a source id is dropped before the
    // repository is asked, while the gone source is asked for and then passed over.
    EXPECT_EQ(sources->asked, (std::vector<QString>{"dav", "dav", "gone"}));
    EXPECT_EQ(manager->requests.size(), 2u);
}

// Completed and pending downloads both make their rows unpickable, so there is no row for the
// first focus to land on.
TEST_F(QueueDownloadSheetTest, NothingToPickLeavesTheFocusOnClose) {
    queue({episode(1), episode(2)}, 0);
    manager->current.downloads = {download(1, DownloadStatus::completed, 1),
                                  download(2, DownloadStatus::pending, 0)};
    ASSERT_NE(openSheet(), nullptr);
    ASSERT_TRUE(focusOn(QStringLiteral("queueDownloadClose")));
    for (const char* name : {"queueDownloadSelectAll", "queueDownloadFromCurrent", "queueDownloadButton"})
        EXPECT_FALSE(item(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(item(QStringLiteral("queueDownloadButtonText"))->property("text").toString(),
              "Select items to download");
    QMetaObject::invokeMethod(item(QStringLiteral("queueDownloadClose")), "select");
    EXPECT_TRUE(processEventsUntil([&] { return !app.router().currentRoute()->isModal(); }));
    EXPECT_TRUE(manager->requests.empty());
}

// The values fit 64 times the text scale, held between 64 and 96: 0.8 would give 51.2 and is
// raised to 64, 1.25 gives 80, and 2.0 would give 128 and is cut to 96.
TEST(QueueDownloadSheetRowTest, RowsGrowWithTheTextSizeUpTo96) {
    EXPECT_EQ(queueDownloadRowHeight(0.8), 64);
    EXPECT_EQ(queueDownloadRowHeight(1.25), 80);
    EXPECT_EQ(queueDownloadRowHeight(2.0), 96);
}

} // namespace
} // namespace kestro::test
