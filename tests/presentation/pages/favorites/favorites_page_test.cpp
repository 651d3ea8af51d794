#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "data/models/emby_config.h"
#include "data/models/local_config.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/source_repository.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/pages/favorites/favorites_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "presentation/providers/settings_providers.h"
#include "router/app_router.h"
#include "router/route_pages.h"
#include "router/snack_bar_queue.h"
#include "support/app_view_fixture.h"
#include "support/library_scene.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

PlaylistItemModel favoriteNamed(const QString& id) {
    PlaylistItemModel item;
    item.mediaRefId = id;
    item.title = id;
    return item;
}

PlayHistoryRow historyOf(const QString& id, qint64 positionMs, qint64 totalMs,
                         std::optional<qint64> favoritesMicros = std::nullopt) {
    PlayHistoryRow row;
    row.mediaRefId = id;
    row.positionMs = positionMs;
    row.totalMs = totalMs;
    if (favoritesMicros)
        row.lastPlayedFromFavorites = Timestamp{*favoritesMicros};
    return row;
}

TEST(FavoritesRulesTest, CaptionsOfTilesAndRows) {
    using favorites::durationTextFor;
    const milliseconds forty = 40min;
    EXPECT_EQ(durationTextFor(std::nullopt, 0.5), std::nullopt);
    EXPECT_EQ(durationTextFor(0ms, 0.5), std::nullopt);
    EXPECT_EQ(durationTextFor(forty, std::nullopt), "40:00");
    EXPECT_EQ(durationTextFor(forty, 0.0), "40:00");
    EXPECT_EQ(durationTextFor(forty, 1.0), "40:00");
    EXPECT_EQ(durationTextFor(forty, 0.25), "-30:00");
    EXPECT_EQ(durationTextFor(milliseconds(2h + 5s), std::nullopt), "2:00:05");

    struct Case {
        QString id;
        std::optional<QString> parent;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {"src1:/movies/a.mkv", "/movies", "movies"},
        {"src1:/movies/action/a.mkv", "/movies/action", "action"},
        {"src1:/a.mkv", std::nullopt, std::nullopt},
        {"src1:/a:b/c.mkv", "/a:b", "a:b"},
        {"nocolon/a/b.mkv", std::nullopt, std::nullopt},
        {":/a/b.mkv", std::nullopt, std::nullopt},
        {"s:a/b.mkv", "a", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(favorites::parentPathOf(c.id), c.parent) << c.id.toStdString();
        EXPECT_EQ(favorites::parentFolderNameOf(c.id), c.folder) << c.id.toStdString();
    }
    EXPECT_EQ(favorites::sourceIdOf("e1:item:7"), "e1");
    EXPECT_EQ(favorites::sourceIdOf(":x"), "");
}

TEST(FavoritesRulesTest, GridColumnsByWidth) {
    const std::pair<qreal, int> cases[] = {{1000, 5}, {456, 2}, {300, 2}, {2152, 10}, {2200, 10}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(favorites::gridColumns(width), columns) << width;
    // Five columns over 968 px with four gaps of 12; the tile's captions take 56 px.
    EXPECT_DOUBLE_EQ(favorites::gridTileWidth(1000), (968.0 - 48) / 5);
    EXPECT_DOUBLE_EQ(favorites::gridTileHeight(160), 90 + 56);
}

TEST(FavoritesRulesTest, LastPlayedAndWhatRedraws) {
    const std::vector<PlaylistItemModel> items = {favoriteNamed("s:/a"), favoriteNamed("s:/b"),
                                                  favoriteNamed("s:/c")};
    favorites::HistoryMap histories;
    histories.insert("s:/b", historyOf("s:/b", 0, 0, 500));
    histories.insert("s:/c", historyOf("s:/c", 0, 0, 500));
    EXPECT_EQ(favorites::lastPlayedRefId(items, histories), "s:/b") << "equal times: the earlier";
    histories.insert("s:/a", historyOf("s:/a", 31'200, 100'000));
    EXPECT_EQ(favorites::lastPlayedRefId(items, histories), "s:/b") << "no favourites time";

    favorites::HistoryMap next = histories;
    next["s:/a"].positionMs = 31'400;
    EXPECT_FALSE(favorites::changesRenderedState(items, histories, next)) << "31.2 % to 31.4 %";
    next["s:/a"].positionMs = 32'000;
    EXPECT_TRUE(favorites::changesRenderedState(items, histories, next)) << "to 32 %";
    next = histories;
    next["s:/c"].lastPlayedFromFavorites = Timestamp{900};
    EXPECT_TRUE(favorites::changesRenderedState(items, histories, next)) << "another last played";
    next = histories;
    next["s:/b"].finished = true;
    EXPECT_TRUE(favorites::changesRenderedState(items, histories, next)) << "now watched";
}

// The favourites page in the app's root view over a SQLite file: the real playlists, sources
// and histories; the player route shows an empty page.
class FavoritesPageTest : public TempDirTest {
protected:
    FavoritesPageTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        provideLibraryScene(app, *db, temp, thumbnails);
        runTask(manager().refresh());
    }

    PlaylistManager& manager() { return app.container().read(playlistManagerProvider); }
    void addSource(MediaSource source) {
        runTask(app.container().read(sourceManagerProvider).addSource(std::move(source)));
    }
    QString addLocal(const QString& name) {
        MediaSource local = MediaSource::local(LocalConfig{temp.path(), std::nullopt}, name);
        addSource(local);
        return local.id;
    }
    void like(const QString& sourceId, const QString& path, const QString& title) {
        runTask(manager().addToPlaylist(path, kLikedPlaylistId, sourceId, std::nullopt, title));
    }
    void played(const QString& id, qint64 positionMs, qint64 totalMs, PlaybackOrigin origin) {
        runTask(db->historyDao().upsertHistoryWithOrigin(id, positionMs, totalMs, false,
                                                         clock.now(), origin));
    }

    // Opens "/favorites" and waits for its first load.
    FavoritesPageModel* open() {
        app.router().goToFavorites();
        QQuickItem* page = nullptr;
        if (!processEventsUntil([&] {
                page = findVisualItem(app.window().contentItem(), "favoritesPage");
                return page != nullptr;
            })) {
            ADD_FAILURE() << "no favourites page";
            return nullptr;
        }
        auto* model = qobject_cast<FavoritesPageModel*>(page->property("model").value<QObject*>());
        EXPECT_TRUE(processEventsUntil([&] { return model->contentState() != "loading"; }));
        return model;
    }
    static QStringList rowIds(FavoritesPageModel& model) {
        QStringList ids;
        for (const PlaylistItemModel& item : model.rows()->items())
            ids << item.mediaRefId;
        return ids;
    }
    int playerRoutes() {
        int count = 0;
        for (AppRoute* route : app.router().routes())
            count += route->location() == QStringLiteral("/player");
        return count;
    }
    void key(Qt::Key k) {
        // Past the focus guard of the control that has the focus.
        clock.advance(500ms);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
    }

    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<FakeSmbThumbnailService> thumbnails = std::make_shared<FakeSmbThumbnailService>();
    AppViewFixture app;
};

TEST_F(FavoritesPageTest, ServerItemsLeadToTheirServersAndADeletedSourcesItemStays) {
    const QString local = addLocal("Films");
    EmbyConfig config;
    config.serverUrl = QStringLiteral("http://127.0.0.1:9");
    config.deviceId = QStringLiteral("device-1");
    MediaSource server = MediaSource::emby(config, "Den");
    addSource(server);
    like(local, "/films/a.mkv", "A");
    like(server.id, "item-7", "Server film");
    like("gone", "/b.mkv", "B");

    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(rowIds(*model), (QStringList{local + ":/films/a.mkv", "gone:/b.mkv"}));
    ASSERT_EQ(model->serverSources().size(), 1);
    EXPECT_EQ(model->serverSources()[0].toMap()["name"].toString(), "Den");
    EXPECT_NE(app.item("serverFavorites_" + server.id), nullptr);
    ASSERT_EQ(thumbnails->enqueuedRefs.size(), 1u);
    EXPECT_EQ(thumbnails->enqueuedRefs[0], rowIds(*model));
    // Nothing played yet and a server entry above: the entry takes the first focus.
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "serverFavorites_" + server.id.toStdString(); }))
        << app.focused();
    const QModelIndex first = model->rows()->index(0);
    EXPECT_EQ(first.data(FavoritesRowsModel::subtitleRole).toString(), "/films");
    EXPECT_EQ(first.data(FavoritesRowsModel::badgeLabelRole).toString(), "Liked");
    EXPECT_EQ(ambientVariantBehind(app.item("favoritesPage")), "favorites");
}

TEST_F(FavoritesPageTest, TheOneTimeJumpLandsOnTheLastPlayedOfThreeHundredRows) {
    const QString local = addLocal("Films");
    for (int i = 0; i < 300; ++i)
        like(local, QStringLiteral("/f/%1.mkv").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("F%1").arg(i));
    const QString target = local + ":/f/250.mkv";
    played(local + ":/f/010.mkv", 50'000, 100'000, PlaybackOrigin::favorites);
    clock.advance(1min);
    played(target, 50'000, 100'000, PlaybackOrigin::favorites);

    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !model->initialFocusPending(); }));
    const std::string row = "favoriteRow_" + target.toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "videoItemCardFocus"; }))
        << app.focused();
    QQuickItem* focusedRow = app.window().activeFocusItem()->parentItem();
    EXPECT_EQ(focusedRow->objectName().toStdString(), row);
    // The row stands inside the list's viewport, and the list did not build all 300 rows.
    QQuickItem* list = app.item("favoritesList");
    const QRectF box = focusedRow->mapRectToItem(list, QRectF(0, 0, focusedRow->width(), focusedRow->height()));
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), list->height());
    EXPECT_EQ(findVisualItem(app.window().contentItem(), "favoriteRow_" + local + ":/f/000.mkv"), nullptr);
    EXPECT_EQ(model->rows()->index(250).data(FavoritesRowsModel::isLastPlayedRole).toBool(), true);
    EXPECT_EQ(model->rows()->index(10).data(FavoritesRowsModel::isLastPlayedRole).toBool(), false);

    // Select on the marked row plays the favourites from there.
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return playerRoutes() == 1; }));
    const PlayQueueState queue = app.container().read(playQueueProvider).state();
    EXPECT_EQ(queue.items.size(), 300u);
    EXPECT_EQ(queue.currentIndex, 250);
    EXPECT_EQ(queue.items[250].path(), "/f/250.mkv");
    EXPECT_EQ(queue.items[250].url(), "/f/250.mkv") << "the source's playback route resolves it";
    EXPECT_EQ(queue.items[250].origin(), PlaybackOrigin::favorites);
}

TEST_F(FavoritesPageTest, ProgressBelowAPercentDoesNotRedraw) {
    const QString local = addLocal("Films");
    like(local, "/a.mkv", "A");
    like(local, "/b.mkv", "B");
    const QString a = local + ":/a.mkv";
    const QString b = local + ":/b.mkv";
    played(a, 31'200, 100'000, PlaybackOrigin::browser);
    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rows()->index(0).data(FavoritesRowsModel::badgeLabelRole).toString(), "31%");
    const int before = model->historyRedraws();

    runTask(db->historyDao().updatePosition(a, 31'400, 100'000, PlaybackOrigin::browser));
    // Emissions arrive in order: once B's first progress shows, A's was seen and passed over.
    played(b, 50'000, 100'000, PlaybackOrigin::browser);
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->rows()->index(1).data(FavoritesRowsModel::badgeLabelRole).toString() == "50%"; }));
    EXPECT_EQ(model->historyRedraws(), before + 1);

    runTask(db->historyDao().updatePosition(a, 32'000, 100'000, PlaybackOrigin::browser));
    ASSERT_TRUE(processEventsUntil([&] { return model->historyRedraws() == before + 2; }));
    EXPECT_EQ(model->rows()->index(0).data(FavoritesRowsModel::badgeLabelRole).toString(), "32%");
}

TEST_F(FavoritesPageTest, RemoveThenUndoPutsTheItemAtTheEnd) {
    const QString local = addLocal("Films");
    for (const char* name : {"a", "b", "c"})
        like(local, QStringLiteral("/%1.mkv").arg(name), QString::fromLatin1(name).toUpper());
    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);
    QSignalSpy resets(model->rows(), &QAbstractItemModel::modelReset);

    model->remove(0);
    SnackBarQueue& bars = app.router().snackBars();
    ASSERT_TRUE(processEventsUntil([&] { return bars.isShowing(); }));
    EXPECT_EQ(bars.current().text, "Removed \"A\" from favorites");
    EXPECT_EQ(bars.current().actionLabel, "Undo");
    EXPECT_EQ(rowIds(*model), (QStringList{local + ":/b.mkv", local + ":/c.mkv"}));

    bars.runCurrentAction();
    ASSERT_TRUE(processEventsUntil([&] { return model->rows()->rowCount() == 3; }));
    EXPECT_EQ(rowIds(*model), (QStringList{local + ":/b.mkv", local + ":/c.mkv", local + ":/a.mkv"}));
    EXPECT_EQ(resets.count(), 0) << "rows that stay keep their delegates";
}

TEST_F(FavoritesPageTest, TwoSelectsInOneFrameOpenThePlayerOnce) {
    const QString local = addLocal("Films");
    like(local, "/a.mkv", "A");
    like("nocolon", "", "Broken");
    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);

    model->play(0);
    model->play(0);
    EXPECT_EQ(playerRoutes(), 1);
    // After a frame, the next select opens it again.
    ASSERT_TRUE(processEventsUntil([&] {
        model->play(0);
        return playerRoutes() == 2;
    }));
}

TEST_F(FavoritesPageTest, TheGridFollowsThePreferenceAndTheWindowWidth) {
    const QString local = addLocal("Films");
    like(local, "/m/a.mkv", "A");
    runTask(app.container().read(favoritesGridViewProvider).setGridView(true));
    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return findVisualItem(app.window().contentItem(),
                                                             "favoriteTile_" + local + ":/m/a.mkv"); }));
    QQuickItem* grid = app.item("favoritesGrid");
    EXPECT_EQ(grid->property("columns").toInt(), 5) << "1024 wide";
    app.window().resize(456, 768);
    EXPECT_TRUE(processEventsUntil([&] { return grid->property("columns").toInt() == 2; }));
    app.window().resize(2200, 768);
    EXPECT_TRUE(processEventsUntil([&] { return grid->property("columns").toInt() == 10; }));
    EXPECT_EQ(app.item("favoriteTileFolder")->property("text").toString(), "m");
}

TEST_F(FavoritesPageTest, WithoutFavoritesTheEmptyStateShowsAndBackHasTheFocus) {
    FavoritesPageModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->contentState(), "empty");
    EXPECT_TRUE(app.item("favoritesEmpty")->isVisible());
    EXPECT_FALSE(app.item("favoritesActions")->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "favoritesBack"; })) << app.focused();
}

} // namespace
} // namespace kestro::test
