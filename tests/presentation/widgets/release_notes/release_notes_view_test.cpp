/*
 * Opens the What's New dialog and the update dialog in a real window and follows keyboard focus,
 * route count and displayed text. Each test makes its providers or notifier ready first, opens a
 * dialog over the page, waits until the expected button holds the focus, then presses keys. The
 * view timers run on a scripted clock that select() moves on. Two tests go through the opener in
 * the container, one feeds states to the update dialog by hand, and the last runs the package
 * notifier against a loopback server. Comparing routes() with pageRoutes tells whether a dialog is
 * open.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "domain/remote_flags/download_host.h"
#include "presentation/kestro_app/kestro_app_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/release_notes/scripted_update_notifier.h"
#include "presentation/widgets/release_notes/update_dialog_view_model.h"
#include "presentation/widgets/release_notes/whats_new_dialog.h"
#include "router/app_route.h"
#include "support/app_view_fixture.h"
#include "support/loopback_http_server.h"
#include "support/package_update_setup.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::processEventsUntil;

// The opener starts with the focus, so a test can check that closing a dialog gives the focus back
// to the item that had it.
const QByteArray kReleaseNotesPage = R"(
import QtQuick
FocusScope {
    objectName: "page"
    Item { objectName: "opener"; activeFocusOnTab: true; width: 100; height: 40; focus: true }
}
)";

// Members are built from top to bottom and destroyed in reverse: the timers refer to the clock,
// and the view timers take their starter from the timers. The app comes after all three, so they
// are still there while its window and items go away.
class ReleaseNotesViewTest : public ::testing::Test {
protected:
    // The expected texts and button names are English, so the locale is set before the page loads.
    // The route count is taken after the page is shown, which makes pageRoutes the number with no
    // dialog open.
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ASSERT_TRUE(app.showPage(kReleaseNotesPage));
        pageRoutes = routes();
    }
    int routes() { return static_cast<int>(app.router().routes().size()); }
    QString textOf(const char* objectName) { return app.item(objectName)->property("text").toString(); }
    // Sends a key press to the focused item; answers whether some item took it.
    bool pressTaken(Qt::Key key) {
        // The event is built and sent by hand because QTest::keyClick does not report whether it
        // was accepted. sendEvent delivers it before returning, so the flag can be read straight
        // away.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &event);
        return event.isAccepted();
    }
    // Past the guard that ignores a select right after a control took the focus.
    void select() {
        // The scripted clock jumps ahead, so no real time passes. Other timers started from the
        // same ScriptedTimers move on by these 500 ms too.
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
    // The button must hold the focus before select() is called, because Return goes to whatever
    // item has it.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "whatsNewGotIt"; })) << app.focused();
    EXPECT_EQ(routes(), pageRoutes + 1);
    EXPECT_EQ(app.item("whatsNewVersion")->property("text").toString(), QStringLiteral("Version 2.0.0"));
    EXPECT_FALSE(app.item("whatsNewNotes")->property("activeFocusOnTab").toBool())
        << "off a TV the notes never take the focus";
    select();
    // Closing is checked in two parts: the dialog's route goes away, and the focus comes back to
    // the item that had it before.
    EXPECT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "opener"; }));
}

TEST_F(ReleaseNotesViewTest, OnATVLongNotesTakeTheFocusAndScrollBeforeItMovesOn) {
    DeviceFacts tv;
    tv.isTV = true;
    // The TV facts are put in place before the dialog opens and last until the end of the test.
    ScopedInstance<DeviceFacts> facts{tv};
    // The fixture owns the router, so the shared pointer gets a deleter that does nothing; the
    // default one would delete the router a second time.
    app.container().provide(routerProvider, std::shared_ptr<AppRouter>(&app.router(), [](AppRouter*) {}));
    provideWhatsNewOpener(app.container());
    QString notes;
    // Eighty list items make the text taller than its box. With short notes there would be nothing
    // to scroll and the wait below would fail.
    for (int i = 0; i < 80; ++i) notes += QStringLiteral("- change %1\n").arg(i);
    app.container().read(whatsNewOpenerProvider)(notes, QStringLiteral("2.0.0"));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "whatsNewGotIt"; })) << app.focused();
    QQuickItem* viewer = app.item("whatsNewNotes");
    ASSERT_TRUE(processEventsUntil([&] { return viewer->property("activeFocusOnTab").toBool(); }))
        << "notes longer than their box take the focus on a TV";

    // The button has the focus first, so Up is the way back into the notes.
    QTest::keyClick(&app.window(), Qt::Key_Up);
    ASSERT_EQ(app.focused(), "whatsNewNotes");
    QQuickItem* flick = app.item("notesFlickable");
    // One Down press scrolls by 60 % of the visible height, so some of the text stays in view: a
    // box 300 high moves by 180.
    const double step = 0.6 * flick->height();
    QTest::keyClick(&app.window(), Qt::Key_Down);
    EXPECT_TRUE(processEventsUntil([&] { return std::abs(flick->property("contentY").toDouble() - step) < 0.5; }))
        << flick->property("contentY").toDouble() << " for a step of " << step;
    // The largest contentY, where the last line of the notes touches the bottom of the box.
    const double max = flick->property("contentHeight").toDouble() - flick->height();
    // Each press waits for its scroll to arrive before the next one, with the target held at max.
    // For a content height of 3000 and a box of 300, max is 2700 and the step 180: 15 presses
    // reach the bottom and the 16th moves the focus, which ends the loop. The limit of 50 makes
    // notes that never let go fail the check below instead of looping forever.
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
    // The later states are copies of this offer, so they keep its update info and change only what
    // the step is about.
    ApkUpdateState offer;
    offer.status = ApkUpdateStatus::available;
    offer.updateInfo = AndroidUpdateInfo{.version = QStringLiteral("2.1.0"), .apkSize = 1024, .releaseNotes = {{"en", "notes"}}};
    notifier.publish(offer);
    // The route's property holds a plain pointer and does not own the notifier, so the notifier
    // has to live as long as the dialog uses it.
    AppRoute* route = app.router().openModal(RouteComponent::ofType(
        QStringLiteral("UpdateDialog"), {{QStringLiteral("notifier"), QVariant::fromValue<QObject*>(&notifier)}}));
    ASSERT_TRUE(route);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Download Update"; }))
        << "the primary button takes the focus; on " << app.focused();

    select();
    // The scripted notifier only records the call. The dialog stays on the offer until the test
    // publishes the next state.
    EXPECT_EQ(notifier.calls, QStringList{"downloadApk"});
    ApkUpdateState downloading = offer;
    downloading.status = ApkUpdateStatus::downloading;
    notifier.publish(downloading);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Cancel"; })) << app.focused();
    // Two checks belong together here: the key was accepted, so it goes no further, and the route
    // count shows that the dialog is still open.
    EXPECT_TRUE(pressTaken(Qt::Key_Escape)) << "the dialog takes back while the download runs";
    EXPECT_EQ(routes(), pageRoutes + 1);

    ApkUpdateState failed = offer;
    failed.status = ApkUpdateStatus::error;
    failed.errorType = ApkUpdateError::downloadFailed;
    // The failed state still carries the update info, and the button offers to download again.
    notifier.publish(failed);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Retry download"; }))
        << app.focused();
    QTest::keyClick(&app.window(), Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; })) << "back closes it once allowed";
}

TEST_F(ReleaseNotesViewTest, ShowUpdateDialogFollowsTheRealFlowFromTheOfferToThePermission) {
    using namespace std::chrono_literals;
    // The real notifier over HTTPS on loopback, a real preferences file, this build's inert
    // installer; the old manifest offers 103 over installed 100.
    const test::TrustedTestCa ca;
    // The server proves its identity with this certificate and key, and the CA object above is
    // created before any connection is made.
    test::LoopbackHttpServer server{test::LoopbackHttpServer::TlsIdentity{
        test::TestPki::shared().path("right.pem"), test::TestPki::shared().path("right.key")}};
    // The port is known only once the server exists, so the host override has to come after it.
    const ScopedInstance<DownloadHost> host{DownloadHost{QStringLiteral("127.0.0.1:%1").arg(server.port())}};
    const test::TempDir dir;
    const std::string bytes(64 * 1024, 'k');
    const std::string packageRoute = "/Kestro/pkg-103.apk";
    // The manifest carries the digest of the 'k' bytes, and a download is measured against it.
    const std::string sha256 = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
                                   .toHex()
                                   .toStdString();
    server.route("GET", "/Kestro/android-update.json",
                 test::HttpReply::json({{"version", "1.103"},
                                        {"buildNumber", 103},
                                        {"apkUrl", server.baseUrl().toStdString() + packageRoute},
                                        {"apkSize", bytes.size()},
                                        {"sha256", sha256},
                                        {"releaseNotes", {{"en", "- Faster seeking"}}}}));
    // The first transfer brings other bytes of the same size.
    server.route("GET", packageRoute, test::HttpReply::bytes(std::string(bytes.size(), 'x')));
    const std::unique_ptr<PreferencesStore> store = test::runTask(PreferencesStore::open(dir.filePath("prefs.json")));
    PackageUpdateSetup setup = test::keylessPackageUpdateSetup(*store, dir.filePath("apk_updates"), 100);
    setup.http.receiveTimeout = 1500ms;
    // The notifier shares the scripted timers with the views, so each select() also moves its
    // timers on by 500 ms.
    setup.timers = timers.starter();
    PackageUpdateNotifier notifier(std::move(setup));
    // The pending state is loaded to the end before the check starts, so the two do not overlap.
    test::runTask(notifier.pendingLoaded().wait());
    test::runTask(notifier.checkForUpdate());
    ASSERT_EQ(notifier.state().status, ApkUpdateStatus::available);

    // The fixture owns the router and this test owns the notifier; the container only borrows
    // both.
    app.container().provide(routerProvider, test::unowned(app.router()));
    app.container().provide(apkUpdateProvider, test::unowned<ApkUpdateNotifier>(notifier));
    showUpdateDialog(app.container());
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Download Update"; }))
        << "the primary button takes the focus; on " << app.focused();
    EXPECT_EQ(routes(), pageRoutes + 1);
    EXPECT_FALSE(app.router().currentRoute()->barrierDismissible()) << "a tap outside leaves it open";
    EXPECT_EQ(textOf("updateDialogTitle"), QStringLiteral("New version available: v1.103"));
    EXPECT_EQ(app.item("updateNotes")->property("markdown").toString(), QStringLiteral("- Faster seeking"));

    // The 'x' body has the promised size but another digest, so a size check alone would let it
    // through. The flow has to end in the verification error.
    select();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Retry download"; }))
        << app.focused();
    EXPECT_EQ(textOf("updateDialogTitle"), QStringLiteral("The downloaded file failed verification"));
    EXPECT_EQ(textOf("updateDialogMessage"), QStringLiteral("The downloaded file failed verification"));

    // The retry fetches the whole package again, trickled so that its progress shows.
    server.clearRequests();
    // 65536 bytes in pieces of 8192 make 8 pieces, which leaves time to see the download between
    // its start and its end. The pause of 15 ms is far below the receive timeout of 1500 ms.
    server.route("GET", packageRoute, test::HttpReply::bytes(bytes).trickled(8192, 15ms));
    select();
    ASSERT_TRUE(processEventsUntil([&] {
        return notifier.state().status == ApkUpdateStatus::downloading && notifier.state().receivedBytes > 0;
    }));
    ASSERT_TRUE(processEventsUntil([&] { return app.item("updateProgressTitle")->isVisible(); }));
    EXPECT_EQ(textOf("updateProgressTitle"), QStringLiteral("Downloading..."));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "update-action:Install Now"; })) << app.focused();
    EXPECT_EQ(textOf("updateDialogTitle"), QStringLiteral("Update downloaded"));
    // The request log was cleared before the retry, so the failed first transfer is not counted.
    // One request without a Range header means that nothing of the rejected file was reused.
    const auto fetched = server.requestsTo(packageRoute);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FALSE(fetched.front().hasHeader("Range")) << "the retry starts at byte 0";

    // This build never permits an install: the verified package waits for a permission.
    select();
    ASSERT_TRUE(processEventsUntil([&] { return textOf("updateDialogTitle") == QStringLiteral("Install permission required"); }))
        << textOf("updateDialogTitle").toStdString();
    EXPECT_EQ(notifier.state().status, ApkUpdateStatus::awaitingPermission);
    // The package must still be on disk, since the install can go on once the permission is given.
    EXPECT_TRUE(QFile::exists(notifier.packagePath(103)));
}

} // namespace
} // namespace kestro
