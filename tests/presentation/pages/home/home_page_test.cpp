#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/history/history_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/home/source_grid_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST(HomeGridLayoutTest, ColumnsByWidth) {
    struct Case {
        qreal width;
        qreal height;
        int columns;
    };
    const Case cases[] = {{599, 900, 2}, {600, 900, 3}, {600, 500, 4}, {1199, 800, 4},
                          {1200, 800, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(homeGridColumns(c.width, c.width, c.height), c.columns) << c.width;
}

TEST(HomeGridLayoutTest, CardAddressesLoseCredentialsAndScheme) {
    auto address = [](SourceType type, const char* key, const char* value) {
        MediaSource source;
        source.type = type;
        source.config = {{key, value}};
        return sourceCardAddress(source).toStdString();
    };
    EXPECT_EQ(address(SourceType::m3u8, "playlistUrl",
                      "http://u:p@h/get.php?username=u&password=p"),
              "h/get.php");
    EXPECT_EQ(address(SourceType::webdav, "serverUrl", "https://dav.example:8443/files"),
              "dav.example:8443/files");
    EXPECT_EQ(address(SourceType::local, "rootPath", "/home/me/Videos"), "/home/me/Videos");
    EXPECT_EQ(address(SourceType::emby, "url", "http://10.0.0.2:8096"), "10.0.0.2:8096");
    EXPECT_EQ(address(SourceType::smb, "path", "x"), "");
}

const QByteArray kHome = R"(
import QtQuick
import Kestro
HomePage {
    objectName: "page"
}
)";

// The home page in the app's root view (1024 × 768: the tablet layout, four columns) over a
// real database for playlists and tags, and a source list the test feeds.
class HomePageTest : public TempDirTest {
protected:
    HomePageTest() {
        ProviderContainer& c = app.container();
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        c.provide(sourceRepositoryProvider, std::static_pointer_cast<SourceRepository>(repository));
        c.provide(continueWatchingProvider, std::make_shared<ValueNotifier<std::vector<HistoryItem>>>());
    }

    QQuickItem* showHome() {
        QQuickItem* page = app.showPage(kHome);
        processEventsUntil([] { return false; }, 50ms);
        return page;
    }
    // The cards in grid order, by entry id, then the add card when it shows.
    QStringList cards() {
        QStringList ids;
        QQuickItem* grid = app.item("homeGrid");
        if (!grid)
            return ids;
        // The Grid places its children in model order: read them by row, then column.
        std::vector<std::pair<QPointF, QString>> placed;
        for (QQuickItem* child : grid->childItems()) {
            const QString name = child->objectName();
            if (child->isVisible() && (name.startsWith("libraryCard_") || name == "addSourceCard"))
                placed.emplace_back(child->position(),
                                    name == "addSourceCard" ? QString("add") : name.mid(12));
        }
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y()
                                              : a.first.x() < b.first.x();
        });
        for (const auto& [at, id] : placed)
            ids << id;
        return ids;
    }
    bool showsCards(const QStringList& expected) {
        const bool shown = processEventsUntil([&] { return cards() == expected; });
        if (!shown)
            ADD_FAILURE() << cards().join(", ").toStdString();
        return shown;
    }
    PlaylistManager& playlists() {
        PlaylistManager& m = app.container().read(playlistManagerProvider);
        EXPECT_TRUE(processEventsUntil([&m] { return !m.state().isLoading; }));
        return m;
    }
    void key(Qt::Key k) {
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        processEventsUntil([] { return false; }, 20ms);
    }
    QStringList routeNames() {
        QStringList names;
        for (AppRoute* route : app.router().routes())
            names << route->name();
        return names;
    }

    ScriptedClock clock;
    // Before the app's registry, whose managers use the database until they go.
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<FakeSourceRepository> repository = std::make_shared<FakeSourceRepository>();
    AppViewFixture app;
};

TEST_F(HomePageTest, GridShowsSourcesPlaylistsAndShortcutsInOrderWithTheAddCardLast) {
    const PlaylistModel p = runTask(playlists().createPlaylist("P"));
    ASSERT_EQ(p.sortOrder, 1);
    runTask(playlists().addToPlaylist("/a.mkv", "liked", "s1", std::nullopt, "a.mkv",
                                      std::nullopt));
    TagManager& tags = app.container().read(tagManagerProvider);
    processEventsUntil([&tags] { return !tags.state().isLoading; });
    const QString tag = runTask(tags.createTag("t", "#123456")).id;
    runTask(tags.setMediaTags("s1:/a.mkv", {tag}));

    ASSERT_NE(showHome(), nullptr);
    repository->emitSources({sourceAt("A", 0), sourceAt("B", 2)});
    EXPECT_TRUE(showsCards({"A", p.id, "B", "tags", "favorites", "history", "add"}));
    EXPECT_EQ(app.item("libraryCard_" + p.id)->property("subtitle").toString(), "");
    EXPECT_EQ(app.item("libraryCard_favorites")->property("subtitle").toString(), "1 items");
    // No continue-watching row: the first card took the focus.
    EXPECT_EQ(app.focused(), "libraryCard_A");
}

TEST_F(HomePageTest, DownOnTheSortButtonLandsOnTheFirstCardOnlyWhenThereIsOne) {
    ASSERT_NE(showHome(), nullptr);
    repository->emitSources({sourceAt("A", 0)});
    ASSERT_TRUE(showsCards({"A", "history", "add"}));
    // The grid names its first card for the focus one turn after the card appears.
    processEventsFor(100ms);
    app.item("homeSortButton")->forceActiveFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), "libraryCard_A");
}

TEST_F(HomePageTest, RemovingTheFocusedEntryFocusesTheOneNowInItsPlace) {
    ASSERT_NE(showHome(), nullptr);
    repository->emitSources({sourceAt("A", 0), sourceAt("B", 1), sourceAt("C", 2)});
    ASSERT_TRUE(showsCards({"A", "B", "C", "history", "add"}));
    app.item("libraryCard_B")->forceActiveFocus();
    repository->emitSources({sourceAt("A", 0), sourceAt("C", 2)});
    ASSERT_TRUE(showsCards({"A", "C", "history", "add"}));
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "libraryCard_C"; }))
        << app.focused();

    // A card keeps its item across a change of order.
    QQuickItem* c = app.item("libraryCard_C");
    repository->emitSources({sourceAt("C", 0), sourceAt("A", 2)});
    ASSERT_TRUE(showsCards({"C", "A", "history", "add"}));
    EXPECT_EQ(app.item("libraryCard_C"), c);
    EXPECT_EQ(app.focused(), "libraryCard_C");
}

TEST_F(HomePageTest, BackEndsSortModeFirstThenAsksBeforeLeaving) {
    ASSERT_NE(showHome(), nullptr);
    repository->emitSources({sourceAt("A", 0)});
    ASSERT_TRUE(showsCards({"A", "history", "add"}));
    app.container().read(sortModeProvider).enterSortMode();
    ASSERT_TRUE(showsCards({"A"}));

    key(Qt::Key_Escape);
    EXPECT_FALSE(app.container().read(isMediaLibrarySortModeProvider).state());
    EXPECT_TRUE(showsCards({"A", "history", "add"}));
    EXPECT_FALSE(routeNames().contains("exit-confirm"));

    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().contains("exit-confirm"); }));
    // Cancel has the focus; past its guard, select closes the dialog and the page stays.
    clock.advance(500ms);
    processEventsUntil([] { return false; }, 450ms);
    key(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !routeNames().contains("exit-confirm"); }));
    EXPECT_NE(app.item("homeGrid"), nullptr);
}

} // namespace
} // namespace kestro::test
