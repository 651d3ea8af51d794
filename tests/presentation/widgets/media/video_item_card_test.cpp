/*
 * Drives the video card and the small status views as a user would, with keys, drags and clicks in
 * a real window, and reads the results from counters and properties on the QML page. The card test
 * runs on a temporary database, which it fills with tags before the page is shown. Input goes to
 * the window and not to an item, so it passes through the usual focus and hit testing. Effects
 * that may take a few event loop passes are waited for, while fixed looks are read directly.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/tag/tag_providers.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Each card covers one case: one with tags and a tap, one that can be dismissed, and one that is
// marked dismissible but has no action to run. Only the first reports taps and only the second
// reports dismissals, so each counter belongs to a single card.
const QByteArray kCards = R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    property int taps: 0
    property int dismissals: 0
    Column {
        width: 480
        spacing: 8
        VideoItemCard {
            objectName: "tagged"
            width: 480
            mediaRefId: "s1:/tagged"
            title: "Tagged"
            subtitle: "Five tags"
            autofocus: true
            onTapped: page.taps++
        }
        VideoItemCard {
            objectName: "swipeable"
            width: 480
            mediaRefId: "s1:/swipeable"
            title: "Swipeable"
            dismissible: true
            dismissAction: function() { page.dismissals++ }
        }
        VideoItemCard {
            objectName: "withoutAction"
            width: 480
            mediaRefId: "s1:/fixed"
            title: "Dismissible without an action"
            dismissible: true
        }
    }
    id: page
}
)";

class VideoItemCardTest : public TempDirTest {
protected:
    // Runs after all members exist, so the database is open, and before a test reads the tag
    // manager or shows a page.
    VideoItemCardTest() { app.container().provide(databaseProvider, unowned(*db)); }

    // A drag from near the card's trailing edge most of the way to its leading edge.
    void swipe(QQuickItem* card) {
        // On a 480 wide card the drag starts at x 460 and ends at 100, three quarters of the
        // width. The points are in scene coordinates because the events are sent to the window.
        const QPoint start = card->mapToScene(QPointF(card->width() - 20, card->height() / 2)).toPoint();
        QTest::mousePress(&app.window(), Qt::LeftButton, {}, start);
        // Moves in 36 small steps with a pause after each, so the card sees a continuous drag and
        // not a single jump.
        for (int dx = 10; dx <= 360; dx += 10)
            QTest::mouseMove(&app.window(), start - QPoint(dx, 0), 5);
        QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, start - QPoint(360, 0));
        // The condition is never true, so this always waits the full 400 ms, which gives the card
        // time to come to rest after the release.
        processEventsUntil([] { return false; }, 400ms);
    }
    // The name of the window's activeFocusItem.
    std::string focused() {
        QQuickItem* item = app.window().activeFocusItem();
        return item ? item->objectName().toStdString() : "<none>";
    }
    QQuickItem* surfaceOf(const char* card) {
        // Searched inside the given card, because the surface has the same name in every card.
        return findVisualItem(app.item(card), "videoItemCardFocus");
    }

    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    AppViewFixture app;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
};

TEST_F(VideoItemCardTest, ShowsThreeOfItsTagsTakesSelectAndSwipesOnlyWithAnAction) {
    // The tags are stored before the page exists, so the card finds them on its first lookup. Five
    // are made so that the limit of three shows.
    TagManager& tags = app.container().read(tagManagerProvider);
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids << runTask(tags.createTag(QString("tag%1").arg(i), "#10B981")).id;
    runTask(tags.setMediaTags("s1:/tagged", ids));

    QQuickItem* page = app.showPage(kCards);
    ASSERT_NE(page, nullptr);
    QQuickItem* tagged = app.item("tagged");
    EXPECT_TRUE(processEventsUntil([&] {
        int chips = 0;
        for (QQuickItem* item : findVisualItem(tagged, "cardTags")->childItems())
            chips += item->objectName() == "cardTag" ? 1 : 0;
        return chips == 3;
    }));

    // The first card took the focus; a select runs its tap.
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "videoItemCardFocus"; }));
    processEventsUntil([] { return false; }, 450ms); // past the guard after taking the focus
    QTest::keyClick(&app.window(), Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return page->property("taps").toInt() == 1; }));

    swipe(app.item("withoutAction"));
    // Position 0 is the resting place: without an action the surface must not stay swiped away.
    EXPECT_EQ(surfaceOf("withoutAction")->x(), 0);
    swipe(app.item("swipeable"));
    EXPECT_TRUE(processEventsUntil([&] { return page->property("dismissals").toInt() == 1; }));
    // Still 1, so the key press ran the tap once and the drags on the other cards added none.
    EXPECT_EQ(page->property("taps").toInt(), 1);
}

// The error state stands to the right of the 300 wide column, so nothing overlaps its button when
// the test clicks it.
const QByteArray kStates = R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    id: page
    property int retries: 0
    Column {
        MediaEmptyState { objectName: "favorites"; kind: "favorites"; width: 300; height: 200 }
        MediaEmptyState { objectName: "history"; kind: "history"; width: 300; height: 200 }
        MediaLoadingState { width: 100; height: 100 }
        StatusBadge { objectName: "liked"; kind: "liked"; label: "Liked" }
        StatusRow { objectName: "row"; width: 300; badgeLabel: "42%"; timeText: "Just now" }
        SimpleTagChip { objectName: "badColour"; name: "x"; colorHex: "not a colour" }
        TagChip { objectName: "selectedChip"; name: "y"; colorHex: "#10B981"; selected: true }
    }
    MediaErrorState {
        x: 320; width: 400; height: 400
        message: "The server did not answer"
        onRetry: page.retries++
    }
}
)";

TEST_F(VideoItemCardTest, TheStatusKitAndListStatesTakeTheirFixedLooks) {
    QQuickItem* page = app.showPage(kStates);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(app.item("favorites")->property("icon").toString(), "favorite_border");
    EXPECT_TRUE(app.item("favorites")->property("accented").toBool());
    EXPECT_EQ(app.item("history")->property("icon").toString(), "history");
    EXPECT_FALSE(app.item("history")->property("accented").toBool());
    EXPECT_EQ(app.item("liked")->property("icon").toString(), "favorite");
    EXPECT_EQ(app.item("liked")->property("color").value<QColor>(), QColor(0xEF, 0x44, 0x44));
    // A colour text that can't be parsed gives a fixed, fully opaque fallback. Comparing rgba()
    // includes the alpha, so a transparent result would fail.
    EXPECT_EQ(app.item("badColour")->property("tagColor").value<QColor>().rgba(), 0xFF6366F1u);
    EXPECT_EQ(app.item("selectedChip")->property("ink").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(app.item("errorStateTitle")->property("text").toString(), "Something went wrong");
    QQuickItem* retry = app.item("errorStateRetry");
    EXPECT_EQ(retry->property("label").toString(), "Retry");
    // Clicks the middle of the button through the window, which also shows that the button can be
    // reached there and passes the click on to onRetry.
    QTest::mouseClick(&app.window(), Qt::LeftButton, {},
                      retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    EXPECT_TRUE(processEventsUntil([&] { return page->property("retries").toInt() == 1; }));
}

} // namespace
} // namespace kestro::test
