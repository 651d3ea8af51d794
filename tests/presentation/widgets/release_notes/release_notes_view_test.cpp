#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "core/localization/locale_settings.h"
#include "presentation/kestro_app/kestro_app_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/release_notes/scripted_update_notifier.h"
#include "presentation/widgets/release_notes/whats_new_dialog.h"
#include "router/app_route.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::processEventsUntil;

const QByteArray kReleaseNotesPage = R"(
import QtQuick
FocusScope {
    objectName: "page"
    Item { objectName: "opener"; activeFocusOnTab: true; width: 100; height: 40; focus: true }
}
)";

class ReleaseNotesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ASSERT_TRUE(app.showPage(kReleaseNotesPage));
        pageRoutes = routes();
    }
    int routes() { return static_cast<int>(app.router().routes().size()); }
    // Sends a key press to the focused item; answers whether some item took it.
    bool pressTaken(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &event);
        return event.isAccepted();
    }
    // Past the guard that ignores a select right after a control took the focus.
    void select() {
        timers.advance(std::chrono::milliseconds(500));
        QTest::keyClick(&app.window(), Qt::Key_Return);
    }

    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    test::AppViewFixture app;
    int pageRoutes = 0;
};

TEST_F(ReleaseNotesViewTest, TheWhatsNewOpenerShowsTheNotesUntilGotIt) {
    // The opener opens its dialog on the app's router.
    app.container().provide(routerProvider, std::shared_ptr<AppRouter>(&app.router(), [](AppRouter*) {}));
    provideWhatsNewOpener(app.container());
    app.container().read(whatsNewOpenerProvider)(QStringLiteral("# Fixes\n\n- faster"), QStringLiteral("2.0.0"));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "whatsNewGotIt"; })) << app.focused();
    EXPECT_EQ(routes(), pageRoutes + 1);
    EXPECT_EQ(app.item("whatsNewVersion")->property("text").toString(), QStringLiteral("Version 2.0.0"));
    EXPECT_FALSE(app.item("whatsNewNotes")->property("activeFocusOnTab").toBool())
        << "off a TV the notes never take the focus";
    select();
    EXPECT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "opener"; }));
}

TEST_F(ReleaseNotesViewTest, OnATVLongNotesTakeTheFocusAndScrollBeforeItMovesOn) {
    DeviceFacts tv;
    tv.isTV = true;
    ScopedInstance<DeviceFacts> facts{tv};
    app.container().provide(routerProvider, std::shared_ptr<AppRouter>(&app.router(), [](AppRouter*) {}));
    provideWhatsNewOpener(app.container());
    QString notes;
    for (int i = 0; i < 80; ++i) notes += QStringLiteral("- change %1\n").arg(i);
    app.container().read(whatsNewOpenerProvider)(notes, QStringLiteral("2.0.0"));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "whatsNewGotIt"; })) << app.focused();
    QQuickItem* viewer = app.item("whatsNewNotes");
    ASSERT_TRUE(processEventsUntil([&] { return viewer->property("activeFocusOnTab").toBool(); }))
        << "notes longer than their box take the focus on a TV";

    QTest::keyClick(&app.window(), Qt::Key_Up);
    ASSERT_EQ(app.focused(), "whatsNewNotes");
    QQuickItem* flick = app.item("notesFlickable");
    const double step = 0.6 * flick->height();
    QTest::keyClick(&app.window(), Qt::Key_Down);
    EXPECT_TRUE(processEventsUntil([&] { return std::abs(flick->property("contentY").toDouble() - step) < 0.5; }))
        << flick->property("contentY").toDouble() << " for a step of " << step;
    const double max = flick->property("contentHeight").toDouble() - flick->height();
    for (int i = 0; i < 50 && app.focused() == "whatsNewNotes"; ++i) {
        const double target = std::min(flick->property("contentY").toDouble() + step, max);
        QTest::keyClick(&app.window(), Qt::Key_Down);
        processEventsUntil([&] { return std::abs(flick->property("contentY").toDouble() - target) < 0.5; });
    }
    EXPECT_EQ(app.focused(), "whatsNewGotIt") << "at the bottom Down moves on to the button; at "
        << flick->property("contentY").toDouble() << " of " << max;
}

TEST_F(ReleaseNotesViewTest, TheUpdateDialogRefusesBackWhileTheDownloadRunsAndItsButtonsDrive) {
    test::ScriptedUpdateNotifier notifier;
    ApkUpdateState offer;
    offer.status = ApkUpdateStatus::available;
    offer.updateInfo = AndroidUpdateInfo{.version = QStringLiteral("2.1.0"), .apkSize = 1024, .releaseNotes = {{"en", "notes"}}};
    notifier.publish(offer);
    AppRoute* route = app.router().openModal(RouteComponent::ofType(
        QStringLiteral("UpdateDialog"), {{QStringLiteral("notifier"), QVariant::fromValue<QObject*>(&notifier)}}));
    ASSERT_TRUE(route);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Download Update"; }))
        << "the primary button takes the focus; on " << app.focused();

    select();
    EXPECT_EQ(notifier.calls, QStringList{"downloadApk"});
    ApkUpdateState downloading = offer;
    downloading.status = ApkUpdateStatus::downloading;
    notifier.publish(downloading);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Cancel"; })) << app.focused();
    EXPECT_TRUE(pressTaken(Qt::Key_Escape)) << "the dialog takes back while the download runs";
    EXPECT_EQ(routes(), pageRoutes + 1);

    ApkUpdateState failed = offer;
    failed.status = ApkUpdateStatus::error;
    failed.errorType = ApkUpdateError::downloadFailed;
    notifier.publish(failed);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Retry download"; }))
        << app.focused();
    QTest::keyClick(&app.window(), Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; })) << "back closes it once allowed";
}

} // namespace
} // namespace kestro
