// The season's load error view in the app's window: one retry at a time, and whether the focus
// is inside it.
#include <QKeyEvent>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/focus_kit/focus_kit_controls.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The page closes a loop around the view: retryAction counts the call and sets running, and the
// binding on retrying hands that state back to the view. Nothing in the page clears running, so a
// started retry lasts until the test ends it. The "other" button asks for the focus, which gives
// the focus checks an item outside the view.
const QByteArray kErrorViewPage = R"(
import QtQuick
import Kestro

Item {
    id: page
    objectName: "page"
    property int retries: 0
    property bool running: false
    Column {
        DialogActionButton {
            objectName: "other"
            label: "Other"
            focus: true
        }
        EpisodeLoadErrorView {
            objectName: "errorView"
            width: 500
            reason: "The server answered with an error (HTTP 503)."
            retrying: page.running
            retryAction: () => {
                page.retries += 1
                page.running = true
            }
        }
    }
}
)";

TEST(EpisodeLoadErrorView, RetryRunsOnceWhileARetryRunsAndFocusIsToldInside) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    AppViewFixture app;
    QQuickItem* page = app.showPage(kErrorViewPage);
    ASSERT_TRUE(page);
    QQuickItem* view = app.item(QStringLiteral("errorView"));
    QQuickItem* retry = app.item(QStringLiteral("episodeRetry"));
    EXPECT_EQ(app.item(QStringLiteral("episodeErrorTitle"))->property("text").toString(),
              "Couldn't load this season's episodes");
    EXPECT_EQ(retry->property("label").toString(), "Retry");
    EXPECT_FALSE(retry->hasActiveFocus()) << "no autofocus";
    EXPECT_FALSE(focusIsWithin(view));
    EXPECT_FALSE(focusIsWithin(nullptr));

    retry->forceActiveFocus();
    EXPECT_TRUE(focusIsWithin(view));
    EXPECT_TRUE(focusIsWithin(retry));
    EXPECT_FALSE(focusIsWithin(app.item(QStringLiteral("other"))));
    // The key events wait until the guard time has passed since the button took the focus, so the
    // count below reflects the running retry and not the guard.
    processEventsFor(DialogActionButtonItem::kAutofocusGuard);
    // Two full presses of Return: the first raises retries to 1 and sets running, the second finds
    // retrying true and must leave the count at 1.
    for (int i = 0; i < 2; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &up);
    }
    EXPECT_EQ(page->property("retries").toInt(), 1);
    EXPECT_TRUE(app.item(QStringLiteral("episodeRetrySpinner"))->isVisible());
    EXPECT_FALSE(app.item(QStringLiteral("episodeErrorIcon"))->isVisible());
    // Ending the retry from outside re-evaluates the binding at once, so the icon is checked
    // without running the event loop.
    page->setProperty("running", false);
    EXPECT_TRUE(app.item(QStringLiteral("episodeErrorIcon"))->isVisible());
}

} // namespace
} // namespace kestro::test
