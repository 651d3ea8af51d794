/*
 * Drives the continue-watching section with real key events in the app's root view and checks
 * focus, paging, the published backdrop, and what short and long selects do. The section reads its
 * entries from a list the test owns, while its actions go to a separate history notifier over a
 * database file, so a change in the history does not alter the row on screen. Hold times come from
 * a scripted clock, but focus, routes and snack bars settle through the event loop, so most checks
 * poll for them.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/history/history_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/watch_next/watch_next_actions.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// No source is known: resuming an entry ends in the "Failed to play" snack bar, which is what
// tells a resume from the opened actions here.
class NoSources : public UnscriptedSourceManager {
public:
    QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString>) override {
        co_return {};
    }
    QCoro::Task<std::optional<MediaSource>> getSource(QString) override { co_return std::nullopt; }
};

// The group key equals the media reference, so entries with different ids never fall into one
// group. Position 30 s of 100 s makes each one partly watched.
HistoryItem entry(const QString& id, std::optional<QString> hero = std::nullopt,
                  std::optional<QString> thumbnail = std::nullopt) {
    HistoryItem item;
    item.mediaRefId = "s1:/" + id;
    item.groupKey = item.mediaRefId;
    item.title = id;
    item.heroThumbnail = std::move(hero);
    item.thumbnail = std::move(thumbnail);
    item.position = 30s;
    item.duration = 100s;
    return item;
}

// The height follows the section's implicit height, which lets the empty-list test read 0 from it.
// The focus flag on the section inside the page's FocusScope makes it the target of the keys sent
// to the window.
const QByteArray kSectionHome = R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    ContinueWatchingSection {
        id: section
        objectName: "section"
        width: parent.width
        height: implicitHeight
        focus: true
        Component.onCompleted: section.route = Router.currentRoute
    }
}
)";

// The section on a page of the app's root view (1024 wide: wide, not the TV layout), over a
// continue-watching list the test sets, a real history over a database file and no sources.
class ContinueWatchingSectionTest : public TempDirTest {
protected:
    // The body runs after all the members below are built, so it can hand them to the container.
    // The database and router are passed as unowned pointers: the fixture keeps their ownership.
    ContinueWatchingSectionTest() {
        runTask(ThumbnailPathHelper::init());
        ProviderContainer& c = app.container();
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        c.provide(continueWatchingProvider, list);
        c.provide(historyProvider, std::make_shared<HistoryNotifier>(*db, thumbnails, sources));
    }

    // The list is filled before the page is created, so the section starts with its entries.
    // Returns null if the page could not be shown, which callers assert on.
    QQuickItem* showHome(std::vector<HistoryItem> items) {
        list->set(std::move(items));
        QQuickItem* page = app.showPage(kSectionHome);
        // The predicate is never true, so this simply runs the event loop for the whole 50 ms.
        processEventsUntil([] { return false; }, 50ms);
        return page;
    }
    // Runs the event loop briefly before reading, since the section may publish its backdrop later
    // than the change that caused it.
    std::optional<QString> backdrop() {
        processEventsUntil([] { return false; }, 20ms);
        return app.container().read(heroBackdropUrlProvider).state();
    }
    // The name of the window's activeFocusItem.
    std::string focused() {
        QQuickItem* item = app.window().activeFocusItem();
        return item ? item->objectName().toStdString() : "<none>";
    }
    int page() { return app.item("section")->property("currentPage").toInt(); }
    // Moves the scripted clock between press and release, so a hold of 2 s costs no real time and
    // its length is exact to the millisecond.
    void holdSelect(std::chrono::milliseconds held) {
        QTest::keyPress(&app.window(), Qt::Key_Return);
        clock.advance(held);
        QTest::keyRelease(&app.window(), Qt::Key_Return);
    }
    QString snackBar() { return app.router().snackBars().current().text; }
    bool noSnackBar() { return !app.router().snackBars().isShowing(); }

    // Members are built in declaration order: these two fresh instances are in place before the
    // app fixture and the database, and the database exists before the thumbnail service that is
    // built from it.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    ScriptedClock clock;
    AppViewFixture app;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    ThumbnailService thumbnails{*db};
    NoSources sources;
    std::shared_ptr<ValueNotifier<std::vector<HistoryItem>>> list =
        std::make_shared<ValueNotifier<std::vector<HistoryItem>>>();
};

TEST_F(ContinueWatchingSectionTest, AnEmptyListShowsNothingAndPublishesNoBackdrop) {
    // Starting from a leftover value shows that the section clears the backdrop; without it the
    // final check would also pass if nothing had been published at all.
    app.container().read(heroBackdropUrlProvider).set(QString("stale"));
    ASSERT_NE(showHome({}), nullptr);
    EXPECT_EQ(app.item("section")->height(), 0);
    EXPECT_FALSE(app.item("section")->isVisible());
    EXPECT_EQ(backdrop(), std::nullopt);
}

TEST_F(ContinueWatchingSectionTest, OneEntryIsAStandaloneFocusedSpotlight) {
    ASSERT_NE(showHome({entry("a", QString("hero_screenshots/a.jpg"))}), nullptr);
    // A single entry takes focus on its own spotlight item; with two or more entries it is the
    // strip that holds it, as the other tests expect.
    EXPECT_TRUE(processEventsUntil([&] { return focused() == "heroSpotlightFocus"; }))
        << focused();
    EXPECT_FALSE(app.item("cinemaLineIndicator")->isVisible());
    EXPECT_FALSE(app.item("spotlightStrip")->isVisible());
    // 1024 × 768, wide: (1024 − 64) × 9 / 16 = 540, limited to 45 % of 768.
    EXPECT_DOUBLE_EQ(app.item("singleSpotlight")->height(), 345.6);
    EXPECT_EQ(backdrop(), "hero_screenshots/a.jpg");
}

TEST_F(ContinueWatchingSectionTest, ASelectResumesAndALongSelectOpensTheActions) {
    ASSERT_NE(showHome({entry("a"), entry("b")}), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "spotlightStrip"; }))
        << focused();
    struct Case {
        std::chrono::milliseconds held;
        bool opensActions;
    };
    // The limit is inclusive: 599 ms still resumes, 600 ms opens the actions.
    for (const Case c : {Case{0ms, false}, Case{599ms, false}, Case{600ms, true}, Case{2s, true}}) {
        SCOPED_TRACE(c.held.count());
        // A message left from the previous case would satisfy the wait for this one at once, or
        // break the check that opening the actions shows none.
        app.router().snackBars().hideCurrent();
        holdSelect(c.held);
        if (c.opensActions) {
            ASSERT_TRUE(processEventsUntil([&] { return app.router().currentRoute()->isModal(); }));
            EXPECT_TRUE(noSnackBar());
            app.router().pop();
            // Focus has to be back on the strip before the next case, or its key press would not
            // reach the section.
            ASSERT_TRUE(processEventsUntil([&] { return focused() == "spotlightStrip"; }));
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return !snackBar().isEmpty(); }));
            EXPECT_TRUE(snackBar().startsWith("Failed to play: ") &&
                        snackBar().endsWith("Source not found"))
                << snackBar().toStdString();
            EXPECT_FALSE(app.router().currentRoute()->isModal());
        }
    }
    // A release whose press the section never saw does nothing.
    app.router().snackBars().hideCurrent();
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    // There is nothing to wait for when nothing should happen, so the event loop gets a fixed time
    // in which a wrong reaction could show up.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_TRUE(noSnackBar());
    EXPECT_FALSE(app.router().currentRoute()->isModal());
}

TEST_F(ContinueWatchingSectionTest, TheChosenActionMarksWatchedOrRemovesTheGroup) {
    HistoryNotifier& history = app.container().read(historyProvider);
    // In two folders, so two groups; the newer, /y/b, is on the first page.
    for (const char* path : {"/x/a", "/y/b"}) {
        HistoryPlayback playback;
        playback.sourceId = "s1";
        playback.path = path;
        playback.title = QString(path).section('/', -1);
        playback.position = 30s;
        playback.duration = 100s;
        runTask(history.recordPlayback(playback));
        // Separates the two recordings in time, so that the later one, /y/b, is sure to sort
        // first.
        clock.advance(1min);
    }
    ASSERT_EQ(history.state().continueWatching.size(), 2u);
    ASSERT_EQ(history.state().continueWatching.front().mediaRefId, "s1:/y/b");
    // The section gets a copy of the history's list, which the test does not refresh afterwards.
    // The first page therefore stays on /y/b after it is marked watched, and the second action
    // below applies to the same entry.
    ASSERT_NE(showHome(history.state().continueWatching), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "spotlightStrip"; }));
    // Opens the actions with a hold beyond the 600 ms limit and closes the modal route with the
    // action's number as its result, so the section handles a choice without the menu's own
    // buttons being pressed.
    auto choose = [&](WatchNextAction action) {
        holdSelect(700ms);
        ASSERT_TRUE(processEventsUntil([&] { return app.router().currentRoute()->isModal(); }));
        app.router().pop(int(action));
    };

    choose(WatchNextAction::markWatched);
    // The section writes to the history after the route has closed, so the database is asked again
    // on each poll until the entry is finished.
    EXPECT_TRUE(processEventsUntil([&] {
        const auto b = runTask(history.getHistoryItem("s1", "/y/b"));
        return b && b->finished;
    }));

    choose(WatchNextAction::removeFromRow);
    EXPECT_TRUE(processEventsUntil([&] { return snackBar() == "Removed from Continue Watching"; }))
        << snackBar().toStdString();
    // The removal deletes the history entry itself and not just its place in the row, while the
    // other folder's group keeps its own.
    EXPECT_EQ(runTask(history.getHistoryItem("s1", "/y/b")), std::nullopt);
    EXPECT_NE(runTask(history.getHistoryItem("s1", "/x/a")), std::nullopt);
}

TEST_F(ContinueWatchingSectionTest, ArrowsPageTheStripAndTheBackdropFollows) {
    // The entries cover the choice of backdrop: a has a hero picture, b has just a thumbnail,
    // which is used instead, and c has neither, so its page publishes no value.
    ASSERT_NE(showHome({entry("a", QString("hero_screenshots/a.jpg")),
                        entry("b", std::nullopt, QString("thumbnails/b.jpg")), entry("c")}),
              nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "spotlightStrip"; }));
    EXPECT_EQ(backdrop(), "hero_screenshots/a.jpg");
    EXPECT_TRUE(app.item("cinemaLineIndicator")->isVisible());

    QTest::keyClick(&app.window(), Qt::Key_Right);
    // Each key waits for its page before the next one is sent, so the two steps cannot merge into
    // one.
    ASSERT_TRUE(processEventsUntil([&] { return page() == 1; }));
    EXPECT_EQ(backdrop(), "thumbnails/b.jpg");
    QTest::keyClick(&app.window(), Qt::Key_Right);
    ASSERT_TRUE(processEventsUntil([&] { return page() == 2; }));
    EXPECT_EQ(backdrop(), std::nullopt);
    // The last page stays; the key is still the strip's.
    QTest::keyClick(&app.window(), Qt::Key_Right);
    // A wrap-around or a further step would need time to appear, so the page is checked after 400
    // ms of running events and not right after the key.
    processEventsUntil([] { return false; }, 400ms);
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(focused(), "spotlightStrip");

    // A new list returns to the first page.
    list->set({entry("d", QString("hero_screenshots/d.jpg")), entry("a")});
    // The strip was on page 2, which a list of two entries does not have, so keeping the old index
    // would leave it out of range.
    ASSERT_TRUE(processEventsUntil([&] { return page() == 0; }));
    EXPECT_EQ(backdrop(), "hero_screenshots/d.jpg");
}

TEST_F(ContinueWatchingSectionTest, ACoveredHomePublishesNothingUntilItIsCurrentAgain) {
    ASSERT_NE(showHome({entry("a", QString("hero_screenshots/a.jpg")), entry("b")}), nullptr);
    ASSERT_EQ(backdrop(), "hero_screenshots/a.jpg");
    const QUrl cover = app.writeQml("Cover.qml", "import QtQuick\nItem {}");
    app.router().pushPage(RouteComponent{cover, {}, {}});
    list->set({entry("c", QString("hero_screenshots/c.jpg")), entry("b")});
    // The section still receives the new list while covered, but the backdrop stays that of the
    // entry shown before the cover was pushed.
    EXPECT_EQ(backdrop(), "hero_screenshots/a.jpg");
    app.router().pop();
    // The list does not change again after the pop, so becoming the current page must itself make
    // the section publish the entry it now shows.
    EXPECT_TRUE(processEventsUntil([&] { return backdrop() == "hero_screenshots/c.jpg"; }));
}

} // namespace
} // namespace kestro::test
