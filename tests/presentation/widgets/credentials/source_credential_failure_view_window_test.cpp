// The full-page credential view of the media-server pages, the inline state it is made of and
// the home card's badge, in the app's window with real keys and the app's router.
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/credentials/credential_reentry_shown_probe.h"
#include "presentation/widgets/focus_kit/focus_kit_controls.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The id contains a slash, a question mark and a hash on purpose: unescaped, they would change how
// the route's address is split. The failed property stands for the page's state and hides the view
// once it is false, and reloads counts the calls of the reload action.
const QByteArray kFailureViewPage = R"(
import QtQuick
import Kestro

Item {
    id: page
    objectName: "page"
    property int reloads: 0
    property bool failed: true
    SourceCredentialFailureView {
        objectName: "view"
        anchors.fill: parent
        visible: page.failed
        sourceId: "emby/1?x#y"
        status: "needsReentry"
        reloadAction: () => page.reloads += 1
    }
}
)";

// The badge sits directly above the state, so that moving up or left from the card's buttons would
// have a chance to reach it. The height is a property because the test shrinks the body later.
const QByteArray kInline = R"(
import QtQuick
import Kestro

Item {
    id: page
    objectName: "page"
    property real bodyHeight: 700
    Column {
        CredentialBadge {
            objectName: "badge"
            text: "Sign in again"
            fontSize: 12
        }
        CredentialFailureState {
            objectName: "state"
            width: 600
            height: page.bodyHeight
            sourceId: "w1"
            status: "unavailable"
            isMediaServer: false
        }
    }
}
)";

class SourceCredentialFailureViewTest : public ::testing::Test {
protected:
    // The reporter is replaced by one that does nothing. These tests are not about reports, and so
    // they need no database for the source lookup.
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        app.container().provide(
            credentialReentryShownReporterProvider,
            std::make_shared<CredentialReentryShownReporter>(
                [](CredentialStatus, std::optional<SourceType>) {}));
    }
    void press(int key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&app.window(), &event);
        }
    }
    // Waits out the autofocused button's guard against the key that opened its page.
    void settle() {
        // A fatal failure in a helper ends the helper and not the test that called it, so a
        // missing frame is recorded here and the test goes on to its own checks.
        ASSERT_TRUE(app.view().waitForFrame());
        processEventsFor(DialogActionButtonItem::kAutofocusGuard + 100ms);
    }
    // Returns whether the router popped a route, after waiting, so that what happens on the return
    // has run before the caller counts reloads.
    bool popCurrent() {
        const bool popped = app.router().pop();
        processEventsFor(400ms); // the pop transition
        return popped;
    }

    AppViewFixture app;
};

TEST_F(SourceCredentialFailureViewTest, SignInAgainOpensTheEditPageAndReloadsOnReturnOnlyWhileShown) {
    // A bare item answers the edit-source route. The test needs the route and its id, not the form
    // behind it, and the id property is there to receive the path parameter.
    app.router().attachPageUrl(QStringLiteral("edit-source"),
                               app.writeQml(QStringLiteral("EditStandIn.qml"), R"(
import QtQuick
Item { property string id }
)"));
    QQuickItem* page = app.showPage(kFailureViewPage);
    ASSERT_TRUE(page);
    settle();
    QQuickItem* reenter = app.item(QStringLiteral("credentialAction_reenter"));
    EXPECT_TRUE(reenter->hasActiveFocus()) << app.focused();
    EXPECT_EQ(reenter->property("label").toString(), "Sign in again");

    press(Qt::Key_Return);
    // The slash becomes %2F, the question mark %3F and the hash %23, so the id stays a single path
    // segment. The path parameter checked next must be the decoded id again.
    ASSERT_TRUE(processEventsUntil([&] {
        return app.router().currentRoute()->location() == "/edit-source/emby%2F1%3Fx%23y";
    }));
    EXPECT_EQ(app.router().currentRoute()->pathParameters().value("id"), "emby/1?x#y");
    // Still 0 while the edit page is open: the reload belongs to the return from it, which the
    // count of 1 after the pop confirms.
    EXPECT_EQ(page->property("reloads").toInt(), 0);
    ASSERT_TRUE(popCurrent());
    EXPECT_EQ(page->property("reloads").toInt(), 1);

    // Opened again, but the page shows its content by the time the edit page closes.
    settle();
    QMetaObject::invokeMethod(app.item(QStringLiteral("view")), "takeFocus");
    settle();
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.router().currentRoute()->name() == QStringLiteral("edit-source"); }));
    // Set while the edit page covers the view, so that at the moment of return the view is no
    // longer shown. The count then has to stay at 1 from the first round.
    page->setProperty("failed", false);
    ASSERT_TRUE(popCurrent());
    EXPECT_EQ(page->property("reloads").toInt(), 1);
}

// With the status ok the card offers nothing but the back button, so that button has the focus and
// Return triggers it.
const QByteArray kBackOnlyView = R"(
import QtQuick
import Kestro

SourceCredentialFailureView {
    objectName: "page"
    sourceId: "w1"
    status: "ok"
}
)";

TEST_F(SourceCredentialFailureViewTest, BackPopsThePageAndDoesNothingOnTheOnlyRoute) {
    QQuickItem* page = app.showPage(kBackOnlyView);
    ASSERT_TRUE(page);
    // Taken after the page is shown, so it includes the page's own route and one step back makes
    // it depth - 1.
    const int depth = app.router().routes().size();
    settle();
    press(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return app.router().routes().size() == depth - 1; }));

    // The view as the whole stack: there is nothing to go back to.
    app.router().attachPageUrl(QStringLiteral("settings"),
                               app.writeQml(QStringLiteral("OnlyView.qml"), kBackOnlyView));
    app.router().go(QStringLiteral("/settings"));
    // The page shown earlier had the same object name, so finding the item is not enough. The test
    // also waits until the item is visible and the stack holds one route.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* only = findVisualItem(app.window().contentItem(), QStringLiteral("page"));
        return only && only->isVisible() && app.router().routes().size() == 1;
    }));
    settle();
    press(Qt::Key_Return);
    // Nothing is expected to happen, so there is no condition to wait for; a fixed time lets a
    // wrong pop show itself.
    processEventsFor(100ms);
    EXPECT_EQ(app.router().routes().size(), 1);
    EXPECT_EQ(app.router().currentRoute()->name(), QStringLiteral("settings"));
}

TEST_F(SourceCredentialFailureViewTest, TheInlineStateScrollsWhenTallerThanTheBodyAndTheBadgeTakesNoFocus) {
    QQuickItem* page = app.showPage(kInline);
    ASSERT_TRUE(page);
    ASSERT_TRUE(app.view().waitForFrame());
    QQuickItem* state = app.item(QStringLiteral("state"));
    QQuickItem* box = app.item(QStringLiteral("credentialFailureBox"));
    // Measured in the state's own coordinates, so the badge above it does not shift the result: a
    // body of 700 must put the centre at 350.
    const auto boxCentreY = [&] { return box->mapToItem(state, {0, box->height() / 2}).y(); };
    EXPECT_DOUBLE_EQ(state->property("contentHeight").toReal(), 700);
    EXPECT_NEAR(boxCentreY(), 350, 1) << "centred in the body";

    // Less than the box needs, so the content has to grow past the body and become scrollable
    // instead of being cut off or squeezed.
    page->setProperty("bodyHeight", 120);
    ASSERT_TRUE(app.view().waitForFrame());
    EXPECT_GT(state->property("contentHeight").toReal(), 120);
    EXPECT_GT(box->height(), 120);
    // A negative vertical velocity moves the content upwards, which makes contentY grow from 0.
    QMetaObject::invokeMethod(state, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -4000));
    EXPECT_TRUE(processEventsUntil([&] { return state->property("contentY").toReal() > 0; }));

    QQuickItem* badge = app.item(QStringLiteral("badge"));
    // This covers the Tab key. The arrow keys are tried separately below, starting from a focused
    // button of the card.
    EXPECT_FALSE(badge->activeFocusOnTab());
    EXPECT_EQ(app.item(QStringLiteral("credentialBadgeText"))->property("text").toString(),
              "Sign in again");
    QMetaObject::invokeMethod(state, "takeFocus");
    settle();
    for (const int key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Up}) {
        press(key);
        EXPECT_FALSE(badge->hasActiveFocus());
    }
}

} // namespace
} // namespace kestro::test
