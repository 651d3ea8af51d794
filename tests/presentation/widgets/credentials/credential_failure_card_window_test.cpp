// The credentials card in the app's window: its texts and buttons per status, the keys and
// actions, and the report that a re-entry prompt was shown, looked up in a real SQLite file.
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/database/database_providers.h"
#include "presentation/widgets/credentials/credential_reentry_shown_probe.h"
#include "presentation/widgets/focus_kit/focus_kit_controls.h"
#include "support/app_log_tail.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using Report = std::pair<CredentialStatus, std::optional<SourceType>>;

// The page's properties are what the tests turn: the card is bound to them, so setting one changes
// the card in place. Each action appends its name to pressedActions, which shows which button
// acted and how often. The source id matches the row inserted by provideDatabaseWithWebdavSource,
// and the empty title leaves the card to use its own title for the status.
const QByteArray kCardPage = R"(
import QtQuick
import Kestro

Item {
    id: page
    objectName: "page"
    property string sourceId: "w1"
    property string status: "needsReentry"
    property bool media: false
    property string title
    property string pressedActions
    CredentialFailureCard {
        objectName: "card"
        anchors.fill: parent
        sourceId: page.sourceId
        status: page.status
        isMediaServer: page.media
        title: page.title
        detail: "Playback can start once they've been entered again."
        ownFocusScope: true
        reenterAction: () => page.pressedActions += "reenter;"
        retryAction: () => page.pressedActions += "retry;"
        backAction: () => page.pressedActions += "back;"
        Component.onCompleted: takeFocus()
    }
}
)";

// Shows the card in a real window and records its reports in a vector instead of sending them on.
// A test that needs the source's type calls provideDatabaseWithWebdavSource before it shows the
// page; leaving that call out is how the failing lookup is produced.
class CredentialFailureCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts below are English, so the locale must not depend on the system or on
        // an earlier test.
        LocaleSettings::instance().setLocale(AppLocale::en);
        app.container().provide(
            credentialReentryShownReporterProvider,
            std::make_shared<CredentialReentryShownReporter>(
                [this](CredentialStatus status, std::optional<SourceType> type) {
                    reports.emplace_back(status, type);
                }));
    }

    // Opens a database file in the fixture's temporary folder and stores one WebDAV source with
    // the id "w1". The insert has finished before the database is provided, so a lookup made by
    // the card finds the row.
    void provideDatabaseWithWebdavSource() {
        db = AppDatabase::openFile(app.temp().filePath(QStringLiteral("kestro.db")));
        const Timestamp now = Timestamp::fromMicros(1'700'000'000'000'000);
        runTask(db->sourceDao().insertSource(
            SourcesCompanion::insert(QStringLiteral("w1"), QStringLiteral("NAS"),
                                     QStringLiteral("webdav"), QStringLiteral("{}"), now, now)));
        app.container().provide(databaseProvider, db);
    }

    QString text(const QString& name) { return app.item(name)->property("text").toString(); }
    // The kinds of the card's buttons in reading order: by run, then left to right.
    QStringList buttons() {
        // Tuples compare from the left, so y comes first and x decides within a run. Buttons at (y
        // 400, x 220), (y 450, x 100) and (y 400, x 100) come out as the third, the first and the
        // second. The order in which the kinds are looked up therefore has no effect on the
        // result.
        std::vector<std::tuple<qreal, qreal, QString>> shown;
        for (const QString& kind : QStringList{"reenter", "retry", "back"}) {
            // A kind the card does not show is simply left out, which is how a missing button
            // appears in the comparison.
            if (QQuickItem* button = findVisualItem(app.window().contentItem(),
                                                    QStringLiteral("credentialAction_") + kind)) {
                // Scene coordinates make the positions comparable whatever parents the buttons
                // have.
                const QPointF at = button->mapToScene({0, 0});
                shown.emplace_back(at.y(), at.x(), kind);
            }
        }
        std::sort(shown.begin(), shown.end());
        QStringList kinds;
        for (const auto& [y, x, kind] : shown)
            kinds.append(kind);
        return kinds;
    }
    // The middle of the buttons' first run, in the scene.
    qreal firstRunCentre() {
        // Starting from the largest value lets the first button found begin the run.
        qreal top = std::numeric_limits<qreal>::max();
        qreal left = 0;
        qreal right = 0;
        for (const QString& kind : QStringList{"reenter", "retry", "back"}) {
            QQuickItem* button = findVisualItem(app.window().contentItem(),
                                                QStringLiteral("credentialAction_") + kind);
            if (!button)
                continue;
            const QRectF at = button->mapRectToScene(button->boundingRect());
            // A button more than half a pixel higher starts the run afresh and discards the extent
            // gathered so far; one at the same height widens it; a lower one is ignored. With 100
            // to 200 and 212 to 300 at the same top, the centre is (100 + 300) / 2 = 200, whatever
            // a second run holds.
            if (at.top() < top - 0.5) {
                top = at.top();
                left = at.left();
                right = at.right();
            } else if (std::abs(at.top() - top) < 0.5) {
                left = std::min(left, at.left());
                right = std::max(right, at.right());
            }
        }
        return (left + right) / 2;
    }
    // The events go straight to the window, which passes them to the item with the focus, and
    // sendEvent returns once they are handled. A test can therefore read the effect on the next
    // line. The release is sent too, so that no key stays down for the next case.
    void press(int key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&app.window(), &event);
        }
    }

    AppViewFixture app;
    std::shared_ptr<AppDatabase> db;
    std::vector<Report> reports;
};

// Runs all cases on one page, so it also covers the card moving from one status to the next, with
// buttons coming and going.
TEST_F(CredentialFailureCardTest, TextsAndButtonsFollowTheStatusAndTheFocusedButtonActs) {
    provideDatabaseWithWebdavSource();
    QQuickItem* page = app.showPage(kCardPage);
    ASSERT_TRUE(page);
    const QString detail =
        QStringLiteral("\n\nPlayback can start once they've been entered again.");
    // An empty reenterLabel marks a status without that button; its label is then not looked up.
    struct Case {
        const char* status;
        bool media;
        QStringList buttons;
        const char* focused;
        QString reenterLabel;
        QString title;
        QString messageStart;
    };
    // The status picks the buttons, the focused one and the title. The media flag changes the
    // label of the re-enter button and, for needsReentry, the message. A pending status reads like
    // an unavailable one, and ok leaves nothing but the way back.
    const Case cases[] = {
        {"needsReentry",
         false,
         {"reenter", "back"},
         "reenter",
         "Re-enter",
         "Credentials needed",
         "The password saved for this source can't be read on this device"},
        {"needsReentry",
         true,
         {"reenter", "back"},
         "reenter",
         "Sign in again",
         "Credentials needed",
         "The sign-in saved for this server can't be used"},
        {"rejectedByServer",
         false,
         {"reenter", "back"},
         "reenter",
         "Re-enter",
         "Credentials needed",
         "The server no longer accepts the saved sign-in"},
        {"unavailable",
         true,
         {"retry", "reenter", "back"},
         "retry",
         "Sign in again",
         "Can't read saved credentials",
         "The system's secure storage isn't available"},
        {"pending",
         false,
         {"retry", "reenter", "back"},
         "retry",
         "Re-enter",
         "Can't read saved credentials",
         "The system's secure storage isn't available"},
        {"ok",
         false,
         {"back"},
         "back",
         "",
         "Can't read saved credentials",
         "The system's secure storage isn't available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + std::string(c.media ? " media server" : ""));
        page->setProperty("status", QString::fromLatin1(c.status));
        page->setProperty("media", c.media);
        // Cleared for each case, because the comparison at the end expects the whole log to be
        // this case's single action.
        page->setProperty("pressedActions", QString());
        // The old buttons go by deleteLater; the new one with the focus ignores a select
        // within its autofocus guard.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The page took the focus once, when it was completed. After a change of buttons the test
        // has to ask for it again.
        QMetaObject::invokeMethod(app.item(QStringLiteral("card")), "takeFocus");
        ASSERT_TRUE(app.view().waitForFrame());
        // The extra 100 ms puts the key press clearly past the guard; a press within it would be
        // ignored and the log would stay empty.
        processEventsFor(DialogActionButtonItem::kAutofocusGuard + 100ms);
        EXPECT_EQ(buttons(), c.buttons);
        QQuickItem* box = app.item(QStringLiteral("credentialFailureBox"));
        // The buttons differ in number and width from case to case, so the run is compared with
        // the middle of the box, to within a pixel.
        EXPECT_NEAR(firstRunCentre(), box->mapToScene({box->width() / 2, 0}).x(), 1)
            << "the buttons' run is centred";
        EXPECT_TRUE(app.item(QStringLiteral("credentialAction_") + QLatin1String(c.focused))
                        ->hasActiveFocus())
            << app.focused();
        EXPECT_EQ(text(QStringLiteral("credentialFailureTitle")), c.title);
        const QString message = text(QStringLiteral("credentialFailureMessage"));
        EXPECT_TRUE(message.startsWith(c.messageStart)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(detail)) << "the detail after a blank line";
        if (!c.reenterLabel.isEmpty()) {
            EXPECT_EQ(
                app.item(QStringLiteral("credentialAction_reenter"))->property("label").toString(),
                c.reenterLabel);
        }
        // For the unavailable row the log must read exactly "retry;". A press that acted twice
        // would give "retry;retry;" and fail as well.
        press(Qt::Key_Return);
        EXPECT_EQ(page->property("pressedActions").toString(), c.focused + QStringLiteral(";"));
    }

    // A title of the caller's replaces the status's; a click runs the button's action.
    page->setProperty("status", QStringLiteral("needsReentry"));
    // The loop ended with ok, and needsReentry has the title "Credentials needed" of its own, so
    // the text found below can come from this property alone.
    page->setProperty("title", QStringLiteral("Can't play: credentials needed"));
    page->setProperty("pressedActions", QString());
    ASSERT_TRUE(app.view().waitForFrame());
    EXPECT_EQ(text(QStringLiteral("credentialFailureTitle")), "Can't play: credentials needed");
    QQuickItem* back = app.item(QStringLiteral("credentialAction_back"));
    // mouseClick takes window coordinates, hence the mapping of the button's centre. The click
    // must find its button by position, without help from the focus.
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier,
                      back->mapToScene({back->width() / 2, back->height() / 2}).toPoint());
    EXPECT_EQ(page->property("pressedActions").toString(), "back;");
}

TEST_F(CredentialFailureCardTest, ReportsWhenShownAndOnEachChangeOfSourceOrProblemStatus) {
    provideDatabaseWithWebdavSource();
    QQuickItem* page = app.showPage(kCardPage);
    ASSERT_TRUE(page);
    // The report may arrive after the page is shown, so the test waits for the count to grow
    // before it reads the new entry. The wait being fatal also keeps the index below in range.
    ASSERT_TRUE(processEventsUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports[0], Report(CredentialStatus::needsReentry, SourceType::webdav));

    // The same values again report nothing; a new status or source reports again, an unknown
    // source without a type; ok and pending never report.
    page->setProperty("status", QStringLiteral("needsReentry"));
    page->setProperty("status", QStringLiteral("rejectedByServer"));
    ASSERT_TRUE(processEventsUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1], Report(CredentialStatus::rejectedByServer, SourceType::webdav));
    // No row has this id, so the lookup succeeds but finds nothing. The report is still made, with
    // an empty type.
    page->setProperty("sourceId", QStringLiteral("gone"));
    ASSERT_TRUE(processEventsUntil([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports[2], Report(CredentialStatus::rejectedByServer, std::nullopt));
    // Three silent changes in a row: ok, pending, and a new source while pending. If one of them
    // reported, the entry at index 3 would not be the unavailable one or the final count would
    // pass 4.
    page->setProperty("status", QStringLiteral("ok"));
    page->setProperty("status", QStringLiteral("pending"));
    page->setProperty("sourceId", QStringLiteral("w1"));
    page->setProperty("status", QStringLiteral("unavailable"));
    ASSERT_TRUE(processEventsUntil([&] { return reports.size() == 4; }));
    EXPECT_EQ(reports[3], Report(CredentialStatus::unavailable, SourceType::webdav));
    // Leaves time for a surplus report to arrive; without the wait the count would be read too
    // early to show one.
    processEventsFor(200ms);
    EXPECT_EQ(reports.size(), 4u);
}

TEST_F(CredentialFailureCardTest, AFailedSourceLookupIsLoggedAndReportedWithoutAType) {
    // Created before the page, so that what the lookup logs falls within its range.
    const AppLogTail log;
    ASSERT_TRUE(app.showPage(kCardPage)); // no database in the registry: the lookup throws
    ASSERT_TRUE(processEventsUntil([&] { return reports.size() == 1; }));
    // This is the same report an unknown source gives. The two cases can be told apart by the log,
    // which is why it is checked as well.
    EXPECT_EQ(reports[0], Report(CredentialStatus::needsReentry, std::nullopt));
    // One line for the component and one with the reason, both counted as exactly 1, so the
    // failure is logged once and names the error that was thrown.
    EXPECT_EQ(log.lines(QStringLiteral("CredentialReentryShown")).size(), 1);
    EXPECT_TRUE(log.lines(QStringLiteral("source type unknown: ProviderNotProvidedError")).size() ==
                1)
        << log.lines().join(u'\n').toStdString();
}

} // namespace
} // namespace kestro::test
