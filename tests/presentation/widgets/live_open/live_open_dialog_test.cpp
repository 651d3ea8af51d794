/*
 * Checks the text of a download progress line and the life of the dialog that shows it, from its
 * delayed appearance to its removal from the router. The dialog tests share a fixture that first
 * waits for the opener page to hold the focus, then opens the dialog and finds its items by object
 * name. Time moves only when a test advances the scripted timers, while bindings and focus changes
 * are waited for by processing events.
 */
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/focus_kit/focus_kit_scene.h"
#include "presentation/widgets/opener_page.h"
#include "presentation/widgets/live_open/live_open_dialog_model.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

TEST(LiveOpenProgressLine, TellsWhatHasArrived) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    // Sizes are in units of 1024 bytes, so 1536 reads as 1.50 KB. Until a byte has arrived the
    // line is a single space, even if the total is known.
    const std::pair<std::optional<LiveOpenProgress>, const char*> cases[] = {
        {std::nullopt, " "},
        {LiveOpenProgress{0, 4096}, " "},
        {LiveOpenProgress{1536, std::nullopt}, "Downloaded 1.50 KB"},
        {LiveOpenProgress{1536, 3072}, "Downloaded 1.50 KB of 3.00 KB"},
        {LiveOpenProgress{1536, 1536}, "Downloaded 1.50 KB of 1.50 KB"},
        // A total below what arrived is wrong: it is left out.
        {LiveOpenProgress{1536, 1000}, "Downloaded 1.50 KB"},
    };
    for (const auto& [progress, line] : cases)
        EXPECT_EQ(liveOpenProgressLine(progress), line) << (progress ? progress->toString() : "none").toStdString();

    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(liveOpenProgressLine(LiveOpenProgress{1536, 3072}), "已下载 1.50 KB / 3.00 KB");
    // The locale lives in a shared instance, and the dialog tests compare English text, so it has
    // to be set back.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

class LiveOpenDialogTest : public test::FocusKitScene {
protected:
    void SetUp() override {
        ASSERT_TRUE(show(test::kOpenerPage));
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "opener"; }));
    }
    // Opens the dialog and waits for its item to appear in the window. A failed wait leaves
    // `dialog` null and is not reported here, so callers assert on `dialog` before using card(),
    // cancelButton() or text(), which read through it.
    AppRoute* open() {
        AppRoute* route = openLiveOpenDialog(app.router(), progress, QStringLiteral("Sports"));
        dialog = nullptr;
        processEventsUntil([&] {
            dialog = test::findVisualItem(app.window().contentItem(), QStringLiteral("liveOpenDialog"));
            return dialog != nullptr;
        });
        return route;
    }
    QQuickItem* card() const { return dialog->findChild<QQuickItem*>("liveOpenCard"); }
    QQuickItem* cancelButton() const {
        return test::findVisualItem(dialog, QStringLiteral("liveOpenCancel"));
    }
    QString text(const char* name) const {
        return dialog->findChild<QQuickItem*>(name)->property("text").toString();
    }

    LiveOpenProgressNotifier progress;
    QPointer<QQuickItem> dialog;
};

// The steps add up to the dialog's timetable: 299 + 1 = 300 ms starts the fade, and another 199 +
// 1 = 200 ms ends it, so Cancel exists from 500 ms. Checking one millisecond before each edge pins
// the delay exactly.
TEST_F(LiveOpenDialogTest, FadesInAfter300MsAndOffersCancelOnceOpaque) {
    AppRoute* route = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(route->name(), "iptv-opening");
    EXPECT_FALSE(route->barrierDismissible());
    EXPECT_EQ(route->barrierColor(), QColor(0, 0, 0, 138));
    EXPECT_EQ(text("liveOpenTitle"), "Opening “Sports”…");
    EXPECT_EQ(text("liveOpenProgress"), " ");
    // The text is read right after the set, with no events processed between, so the dialog has to
    // update synchronously.
    progress.set(LiveOpenProgress{1536, std::nullopt});
    EXPECT_EQ(text("liveOpenProgress"), "Downloaded 1.50 KB");

    timers.advance(299ms);
    EXPECT_EQ(card()->opacity(), 0);
    EXPECT_FALSE(card()->isVisible());
    timers.advance(1ms);
    EXPECT_TRUE(processEventsUntil([&] { return card()->isVisible(); }));
    EXPECT_EQ(cancelButton(), nullptr);
    timers.advance(199ms);
    EXPECT_EQ(cancelButton(), nullptr) << "499 ms: the card is still fading in";
    const qreal heightBefore = card()->height();
    timers.advance(1ms);
    ASSERT_NE(cancelButton(), nullptr);
    EXPECT_EQ(card()->height(), heightBefore) << "the button's place was kept";
    EXPECT_TRUE(processEventsUntil([&] { return cancelButton()->hasActiveFocus(); }))
        << app.focused();

    QTest::mouseClick(&app.window(), Qt::LeftButton, {},
                      cancelButton()->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_FALSE(route->isActive());
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "opener"; })) << app.focused();
}

TEST_F(LiveOpenDialogTest, ClosedBeforeItsDelayItNeverShows) {
    AppRoute* route = open();
    ASSERT_TRUE(dialog);
    // The spy is attached before time moves, and it keeps its count after the dialog is gone.
    QSignalSpy shown(dialog->findChild<LiveOpenDialogModel*>(), &LiveOpenDialogModel::cardVisibleChanged);
    timers.advance(250ms);
    closeLiveOpenDialog(route);
    EXPECT_FALSE(route->isActive());
    // No timer of the dialog is left to change anything.
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(1s);
    EXPECT_EQ(shown.size(), 0);
    // Closing again does nothing.
    closeLiveOpenDialog(route);
    EXPECT_EQ(app.router().routes().size(), 2);
}

TEST_F(LiveOpenDialogTest, EscapeClosesItBeforeCancelExists) {
    // 0 and 100 ms fall before the card shows, 400 ms in the middle of its fade. Waiting for the
    // opener's focus at the end of each round gives the next one the same start.
    for (const auto at : {0ms, 100ms, 400ms}) {
        AppRoute* route = open();
        ASSERT_TRUE(dialog);
        timers.advance(at);
        EXPECT_EQ(cancelButton(), nullptr);
        QTest::keyClick(&app.window(), Qt::Key_Escape);
        EXPECT_FALSE(route->isActive()) << at.count() << " ms";
        EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "opener"; }))
            << at.count() << " ms: " << app.focused();
    }
}

TEST_F(LiveOpenDialogTest, CloseTakesItFromUnderAnotherRoute) {
    AppRoute* route = open();
    ASSERT_TRUE(dialog);
    AppRoute* above = app.router().openModal(
        RouteComponent{app.writeQml(QStringLiteral("Above.qml"), "import QtQuick\nItem {}"), {}, {}});
    closeLiveOpenDialog(route);
    EXPECT_FALSE(route->isActive());
    EXPECT_TRUE(above->isActive());
    EXPECT_EQ(app.router().currentRoute(), above);
    EXPECT_EQ(app.router().routes().size(), 3);
    // The route is already closed, so a second close must not pop whatever is on top instead.
    closeLiveOpenDialog(route);
    EXPECT_EQ(app.router().currentRoute(), above);
}

} // namespace
} // namespace kestro
