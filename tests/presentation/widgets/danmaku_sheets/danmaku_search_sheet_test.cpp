// The comment search sheet in the app's window, worked with keys and a pointer, against a
// comment server on loopback.
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "data/database/daos/danmaku_dao.h"
#include "presentation/widgets/danmaku_sheets/danmaku_sheet_scene.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The page below spells the same reference out in its QML. The first test looks the saved binding
// up under this constant, so the two must stay equal or that lookup finds nothing.
const QString kSearchRef = QStringLiteral("src-1:/anime/frieren/12.mkv");

const QByteArray kSearchPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    function openSearch(keyword) {
        Router.openModal("DanmakuSearchSheet", { "keyword": keyword,
                                                 "mediaRefId": "src-1:/anime/frieren/12.mkv" })
    }
}
)";

// The scene is a base class, so its server, database and comment holder are built before SetUp
// shows a page that can reach them.
class DanmakuSearchSheetTest : public ::testing::Test, public DanmakuSheetScene {
protected:
    void SetUp() override {
        page = app.showPage(kSearchPage);
        ASSERT_NE(page, nullptr);
    }

    // An ASSERT in a helper only leaves the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE; otherwise the test would run on with no sheet and dereference null
    // items.
    void open(const QString& keyword) {
        QMetaObject::invokeMethod(page, "openSearch", Q_ARG(QVariant, keyword));
        // The button may not exist on the first passes, so it is looked up anew each time and
        // checked for null before its focus is read.
        ASSERT_TRUE(processEventsUntil([&] {
            QQuickItem* button = item(QStringLiteral("danmakuSearchButton"));
            return button && button->hasActiveFocus();
        })) << "the search button takes the first focus";
        ASSERT_TRUE(app.view().waitForFrame());
    }
    // The panel's height as a fraction of the window's. It reads the panel without a null check,
    // so call it only while the sheet is open.
    double panelShare() {
        return item(QStringLiteral("danmakuSearchPanel"))->height() / app.window().height();
    }
    // A pointer drag of the handle by `dy` pixels, in small steps as a hand moves.
    void dragHandle(int dy) {
        QQuickItem* handle = item(QStringLiteral("danmakuSearchHandle"));
        // The start point is taken once, in scene coordinates, because the handle moves along with
        // the panel during the drag. A positive `dy` pulls down and makes the panel shorter.
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(&app.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&app.window(), from + QPoint(0, dy * step / 10));
        // The tenth move already reached `dy` exactly, so the release adds no further movement.
        QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, from + QPoint(0, dy));
        processEventsFor(20ms);
    }

    QQuickItem* page = nullptr;
};

TEST_F(DanmakuSearchSheetTest, TheKeywordSearchesAtOncePickingAnEpisodeBindsAndThenCloses) {
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("葬送的芙莉莲")));
    // The second tile is awaited, so both results are there before any subtitle is read. No key
    // was pressed: the search came from the keyword alone.
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("danmakuAnime1")); }));
    EXPECT_EQ(server.journalOf("/search/episodes").at(0).queryValue("anime"), "葬送的芙莉莲");
    // The best title first.
    EXPECT_EQ(text(QStringLiteral("danmakuAnimeSubtitle0")), "TV动画 - 4 episodes");
    EXPECT_EQ(text(QStringLiteral("danmakuAnimeSubtitle1")), "剧场版 - 1 episodes");
    EXPECT_FALSE(shown(QStringLiteral("danmakuEpisode0_0")));

    // A tile opens to its episodes; the other stays closed.
    select(QStringLiteral("danmakuAnime0"));
    // The first title has four episodes, numbered from 0, so 0_3 is its last row.
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("danmakuEpisode0_3")); }));
    EXPECT_FALSE(shown(QStringLiteral("danmakuEpisode1_0")));

    select(QStringLiteral("danmakuEpisode0_2"));
    // Only the closing is awaited. The loading flag is then read without a further wait, which is
    // what proves that the binding finished first.
    ASSERT_TRUE(processEventsUntil([&] { return !sheetOpen(); }));
    EXPECT_FALSE(notifier->state().isLoading) << "the sheet closes once the binding finished";
    ASSERT_TRUE(notifier->state().matchResult.has_value());
    EXPECT_EQ(notifier->state().matchResult->episodeId, 177130012);
    EXPECT_EQ(notifier->state().comments.size(), 5u);
    // The binding must also be in the database, under the media reference and the server's id, not
    // just in the holder's state.
    EXPECT_TRUE(runTask(db->danmakuDao().getMatch(kSearchRef, serverId)).has_value());
}

TEST_F(DanmakuSearchSheetTest, AnEmptyKeywordAsksNothingAndAFailureShowsItsText) {
    ASSERT_NO_FATAL_FAILURE(open(QString()));
    EXPECT_EQ(text(QStringLiteral("danmakuSearchMessage")), "No results found");
    select(QStringLiteral("danmakuSearchButton"));
    // A request that must not happen cannot be awaited, so the event loop gets 50 ms in which a
    // wrong one would reach the server.
    processEventsFor(50ms);
    EXPECT_TRUE(server.journal().empty()) << "a blank field searches nothing";

    // This takes the place of the fixture answer the scene set up, so it must come before the
    // search is submitted.
    server.serve("/search/episodes", HttpReply{.status = 500, .body = "down"});
    QMetaObject::invokeMethod(item(QStringLiteral("danmakuSearchField")), "submitted",
                              Q_ARG(QString, QStringLiteral("芙莉莲")));
    // The message item already reads "No results found" from the empty opening, so the wait needs
    // a text that is neither that nor empty.
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("danmakuSearchMessage"))->property("color").value<QColor>() !=
                   QColor() &&
               !text(QStringLiteral("danmakuSearchMessage")).isEmpty() &&
               text(QStringLiteral("danmakuSearchMessage")) != "No results found";
    }));
    EXPECT_TRUE(text(QStringLiteral("danmakuSearchMessage")).contains("500"))
        << text(QStringLiteral("danmakuSearchMessage")).toStdString();
}

TEST_F(DanmakuSearchSheetTest, OpensAtThreeQuartersDragsBetweenHalfAndNineTenthsAndCloses) {
    // The keyword searches as soon as the sheet opens, so the empty answer has to be in place
    // before open().
    server.serve("/search/episodes", HttpReply{.body = R"({"success":true,"animes":[]})",
                                               .contentType = "application/json"});
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("x")));
    EXPECT_NEAR(panelShare(), 0.75, 0.01);
    const int height = app.window().height();
    // 0.75 + 0.3 would be 1.05 of the window, so the upper limit has to act.
    dragHandle(-int(height * 0.3));
    EXPECT_NEAR(panelShare(), 0.9, 0.01) << "held at nine tenths";
    // 0.9 - 0.3 gives 0.6. The wider tolerance leaves room for the pixels spent before the drag is
    // recognised.
    dragHandle(int(height * 0.3));
    EXPECT_NEAR(panelShare(), 0.6, 0.05) << "the drag threshold is not counted";
    dragHandle(int(height * 0.2));
    EXPECT_NEAR(panelShare(), 0.5, 0.01) << "held at half";
    EXPECT_TRUE(sheetOpen());
    // The previous drag aimed at about 0.4 and was held at half. This one starts from half and
    // aims at about 0.3, which is far enough to close.
    dragHandle(int(height * 0.2));
    EXPECT_TRUE(processEventsUntil([&] { return !sheetOpen(); })) << "further down closes it";
}

} // namespace
} // namespace kestro::test
