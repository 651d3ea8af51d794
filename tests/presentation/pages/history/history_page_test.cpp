#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "domain/history/history_providers.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/source_repository.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/pages/history/history_page_model.h"
#include "presentation/pages/home/home_entry_menus.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "router/app_router.h"
#include "router/route_pages.h"
#include "router/snack_bar_queue.h"
#include "support/app_view_fixture.h"
#include "support/library_scene.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The history page in the app's root view over a SQLite file with the app's own history holder
// and source manager, and a local source whose folder holds the videos; the player route
// shows an empty page.
class HistoryPageTest : public TempDirTest {
protected:
    HistoryPageTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        provideLibraryScene(app, *db, temp, thumbnails);
        const QString root = temp.makeDir(QStringLiteral("media"));
        for (const char* file : {"Show/E01.mkv", "Show/E02.mkv"})
            temp.writeFile(QStringLiteral("media/") + QString::fromUtf8(file), "x");
        MediaSource local = MediaSource::local(LocalConfig{root, std::nullopt}, "Films");
        runTask(app.container().read(sourceManagerProvider).addSource(local));
        sourceId = local.id;
    }

    void played(const QString& id, qint64 positionMs, qint64 totalMs, bool finished = false) {
        runTask(db->historyDao().upsertHistoryWithOrigin(id, positionMs, totalMs, finished,
                                                         clock.now(), PlaybackOrigin::browser));
        clock.advance(1min);
    }
    HistoryPageModel* open() {
        // Made before the page, as start-up makes it.
        HistoryNotifier& history = app.container().read(historyProvider);
        processEventsUntil([&] { return !history.state().isLoading; });
        app.router().goToHistory();
        QQuickItem* page = nullptr;
        if (!processEventsUntil([&] {
                page = findVisualItem(app.window().contentItem(), "historyPage");
                return page != nullptr;
            })) {
            ADD_FAILURE() << "no history page";
            return nullptr;
        }
        auto* model = qobject_cast<HistoryPageModel*>(page->property("model").value<QObject*>());
        EXPECT_TRUE(processEventsUntil([&] { return model->contentState() != "loading"; }));
        return model;
    }
    std::vector<PlayerMediaItem> players() {
        std::vector<PlayerMediaItem> items;
        for (AppRoute* route : app.router().routes()) {
            if (route->location() == QStringLiteral("/player"))
                items.push_back(*static_cast<const PlayerMediaItem*>(route->extra().constData()));
        }
        return items;
    }
    QStringList routeNames() {
        QStringList names;
        for (AppRoute* route : app.router().routes())
            names << route->name();
        return names;
    }
    QString label(HistoryPageModel& model, int row) {
        return model.rows()->index(row).data(HistoryRowsModel::badgeLabelRole).toString();
    }
    void key(Qt::Key k) {
        // Past the focus guard of the control that has the focus.
        clock.advance(500ms);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
    }

    ScriptedClock clock;
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<FakeSmbThumbnailService> thumbnails = std::make_shared<FakeSmbThumbnailService>();
    AppViewFixture app;
    QString sourceId;
};

TEST_F(HistoryPageTest, RowsShowTheirStateAndTheFirstResumesOnSelect) {
    const QString e1 = sourceId + ":/Show/E01.mkv";
    const QString e2 = sourceId + ":/Show/E02.mkv";
    played(e2, 95'000, 100'000);
    played("gone:/old.mkv", 0, 0);
    played(e1, 40'000, 100'000, true);
    HistoryPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->contentState(), "list");
    ASSERT_EQ(model->rows()->rowCount(), 3);
    EXPECT_EQ(label(*model, 0), "Watched") << "finished at 40 %";
    EXPECT_EQ(label(*model, 1), "0%");
    EXPECT_EQ(model->rows()->index(1).data(HistoryRowsModel::remainingTextRole).toString(), "")
        << "no duration, no time left";
    EXPECT_EQ(label(*model, 2), "95%");
    EXPECT_EQ(model->rows()->index(2).data(HistoryRowsModel::remainingTextRole).toString(), "00:05 left");
    EXPECT_TRUE(app.item("historyClearAll")->isVisible());
    EXPECT_EQ(ambientVariantBehind(app.item("historyPage")), "history");

    // The first row has the focus; select resumes it with its folder as the queue.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "videoItemCardFocus"; }))
        << app.focused();
    EXPECT_EQ(app.window().activeFocusItem()->parentItem()->objectName(), "historyRow_" + e1);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return players().size() == 1; }));
    EXPECT_EQ(players().front().path(), "/Show/E01.mkv");
    EXPECT_EQ(players().front().sourceId(), sourceId);
    const PlayQueueState queue = app.container().read(playQueueProvider).state();
    EXPECT_EQ(queue.items.size(), 2u);
    EXPECT_EQ(queue.currentIndex, 0);
}

// Deleting a source takes its rows off the history page and its entry out of the home hero's
// list at once, not at the history's next write.
TEST_F(HistoryPageTest, DeletingASourceTakesItsRowsOffThePageAndTheHeroAtOnce) {
    played(sourceId + ":/Show/E01.mkv", 40'000, 100'000);
    played("other:/kept.mkv", 1'000, 100'000);
    HistoryPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rows()->rowCount(), 2);
    const auto& hero = app.container().read(continueWatchingProvider);
    const auto heroHolds = [&](const QString& id) {
        for (const HistoryItem& item : hero.state())
            if (item.mediaRefId == id)
                return true;
        return false;
    };
    ASSERT_TRUE(processEventsUntil([&] { return heroHolds(sourceId + ":/Show/E01.mkv"); }));

    const std::optional<MediaSource> source =
        runTask(app.container().read(sourceManagerProvider).getSource(sourceId));
    ASSERT_TRUE(source);
    runTask(home_menus::deleteSourceWithCleanup(app.container(), *source));
    EXPECT_EQ(app.router().snackBars().current().text, "Films deleted");
    ASSERT_EQ(model->rows()->rowCount(), 1);
    EXPECT_EQ(model->rows()->entries()[0].mediaRefId, "other:/kept.mkv");
    EXPECT_FALSE(heroHolds(sourceId + ":/Show/E01.mkv"));
}

TEST_F(HistoryPageTest, AnIdWithoutAColonDoesNothingAndAGoneSourceSaysSo) {
    played("nocolon", 1'000, 100'000);
    played("gone:/old.mkv", 1'000, 100'000);
    HistoryPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rows()->rowCount(), 2);
    const int nocolon = model->rows()->entries()[0].mediaRefId == "nocolon" ? 0 : 1;

    model->resume(nocolon);
    processEventsFor(50ms);
    EXPECT_TRUE(players().empty());
    EXPECT_FALSE(app.router().snackBars().isShowing());

    model->resume(1 - nocolon);
    ASSERT_TRUE(processEventsUntil([&] { return app.router().snackBars().isShowing(); }));
    EXPECT_EQ(app.router().snackBars().current().text, "Failed to play: Exception: Source not found");
    EXPECT_TRUE(players().empty());
}

TEST_F(HistoryPageTest, ThumbnailsAreHandedOverOncePerLoadedList) {
    const QString e1 = sourceId + ":/Show/E01.mkv";
    played(e1, 10'000, 100'000);
    played(sourceId + ":/Show/E02.mkv", 10'000, 100'000);
    HistoryPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return thumbnails->enqueuedRefs.size() == 1; }));
    EXPECT_EQ(thumbnails->enqueuedRefs[0],
              (QStringList{sourceId + ":/Show/E02.mkv", e1}));

    // A progress write reloads and redraws the list; it is not handed over again.
    HistoryNotifier& history = app.container().read(historyProvider);
    HistoryPlayback playback;
    playback.sourceId = sourceId;
    playback.path = "/Show/E02.mkv";
    playback.position = 20s;
    playback.duration = 100s;
    runTask(history.updatePosition(playback));
    ASSERT_TRUE(processEventsUntil([&] { return label(*model, 0) == "20%"; }));
    processEventsFor(50ms);
    EXPECT_EQ(thumbnails->enqueuedRefs.size(), 1u);

    // A refresh hands the list that follows over again.
    model->refresh();
    EXPECT_TRUE(processEventsUntil([&] { return thumbnails->enqueuedRefs.size() == 2; }));
}

TEST_F(HistoryPageTest, ClearAllAsksFirstAndAnEmptyHistoryLeavesTheFocusOnBack) {
    played(sourceId + ":/Show/E01.mkv", 10'000, 100'000);
    HistoryPageModel* model = open();
    ASSERT_NE(model, nullptr);
    model->askClearAll();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "clearHistoryCancel"; }))
        << app.focused();
    // Past the dialog button's guard, Cancel only closes.
    clock.advance(500ms);
    processEventsFor(450ms);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !routeNames().contains(""); }));
    EXPECT_EQ(model->rows()->rowCount(), 1);

    model->askClearAll();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "clearHistoryCancel"; }));
    clock.advance(500ms);
    processEventsFor(450ms);
    key(Qt::Key_Right);
    ASSERT_EQ(app.focused(), "clearHistoryConfirm");
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return model->contentState() == "empty"; }));
    EXPECT_TRUE(app.item("historyEmpty")->isVisible());
    EXPECT_FALSE(app.item("historyClearAll")->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "historyBack"; })) << app.focused();
    EXPECT_TRUE(runTask(db->historyDao().getAllHistories()).empty());
}

} // namespace
} // namespace kestro::test
