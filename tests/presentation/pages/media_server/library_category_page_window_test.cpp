/*
 * Opens the library page in the application's real window through the router and checks which of
 * its views is visible: the grid, or the sign-in view for a failed login. Each test provides a
 * source manager to the app's container before it pushes the page's location, then processes
 * events until the named item turns up in the visual tree. What the page decided is read from the
 * properties of those items, and the last test also sends key events to leave the page.
 */
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/library_category_page_model.h"
#include "presentation/widgets/focus_kit/focus_kit_controls.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "support/app_view_fixture.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

// The plain case: the login works and the fixture's three movies become cards.
TEST(LibraryCategoryPageWindowTest, ShowsTheLibrarysCardsFiveAcrossAt800) {
    FakeMediaServer server{MediaServerKind::Jellyfin};
    AppViewFixture app;
    auto manager = std::make_shared<AdapterMapSourceManager>();
    manager->adapters["src-1"] =
        std::make_shared<JellyfinAdapter>(mediaServerSource(server), std::nullopt);
    // Provided before the push, so the page finds this manager when it opens and starts to load.
    app.container().provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
    app.window().resize(800, 600);
    app.router().push(QStringLiteral("/source/src-1/library/lib-movies"),
                      QVariantMap{{QStringLiteral("title"), QStringLiteral("Movies")}});
    // Searches the tree afresh on each call and gives null while the page has not yet built the
    // item, so it can be polled.
    const auto find = [&](const char* name) {
        return findVisualItem(app.window().contentItem(), QLatin1String(name));
    };
    ASSERT_TRUE(processEventsUntil([&] { return find("mediaServerGrid") != nullptr; },
                                   std::chrono::milliseconds(10000)));
    QQuickItem* grid = app.item(QStringLiteral("mediaServerGrid"));
    // The grid can exist before its items have arrived, hence a second wait for the count. On a
    // timeout the count reached is printed.
    ASSERT_TRUE(processEventsUntil([&] { return grid->property("count").toInt() == 3; },
                                   std::chrono::milliseconds(10000)))
        << grid->property("count").toInt();
    // The page's model is read as a property; a value of another type would come out as null,
    // which the next check catches.
    auto* model = app.item(QStringLiteral("libraryCategoryPage"))
                      ->property("model").value<LibraryCategoryPageModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->gridLayout(800).value("columns"), 5);
}

// A login the server has withdrawn must lead to the sign-in view, not to the general error view or
// an empty grid.
TEST(LibraryCategoryPageWindowTest, ALoginTheServerRefusesShowsTheFullPageSignInView) {
    FakeMediaServer server{MediaServerKind::Jellyfin};
    AppViewFixture app;
    // With the saved-login watch a real manager gives its adapters, which names a refusal.
    auto manager = std::make_shared<AdapterMapSourceManager>();
    manager->adapters["src-1"] =
        std::make_shared<JellyfinAdapter>(mediaServerSource(server), SavedLoginObserver{});
    app.container().provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
    // Withdrawn before the page opens, so its first request is already refused.
    server.revokeAll();
    app.router().push(QStringLiteral("/source/src-1/library/lib-movies"),
                      QVariantMap{{QStringLiteral("title"), QStringLiteral("Movies")}});
    // Gives null for an item that does not exist as well as for a hidden one. The checks below
    // therefore hold whether the page never built the other views or just hides them.
    const auto shown = [&](const char* name) {
        QQuickItem* item = findVisualItem(app.window().contentItem(), QLatin1String(name));
        return item && item->isVisible() ? item : nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return shown("gridCredentialFailure") != nullptr; },
                                   std::chrono::milliseconds(10000)));
    EXPECT_EQ(shown("gridCredentialFailure")->property("status").toString(), "rejectedByServer");
    EXPECT_EQ(shown("gridErrorState"), nullptr);
    EXPECT_EQ(shown("mediaServerGrid"), nullptr);
}

// Here the manager itself blocks the source, so no server and no adapter take part. The test goes
// on from the sign-in view to the edit page by keyboard.
TEST(LibraryCategoryPageWindowTest, ACredentialFailureShowsTheSignInViewThatOpensTheSourcesEditPage) {
    using namespace std::chrono_literals;
    AppViewFixture app;
    // The slash, "?" and "#" check that the id survives two routes, the library page's and the
    // edit page's.
    const QString sourceId = QStringLiteral("emby/1?x#y");
    auto manager = std::make_shared<AdapterMapSourceManager>();
    manager->blocked[sourceId] = CredentialStatus::needsReentry;
    app.container().provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
    // A minimal page takes the place of the real edit page. It declares the id property the route
    // hands over, and nothing else of that page is loaded.
    app.router().attachPageUrl(QStringLiteral("edit-source"),
                               app.writeQml(QStringLiteral("EditStandIn.qml"), R"(
import QtQuick
Item { property string id }
)"));
    // The id is encoded as one path segment; its raw slash would add a segment and the location
    // would no longer match the library route.
    app.router().push(QStringLiteral("/source/") + encodePathSegment(sourceId) +
                          QStringLiteral("/library/lib-movies"),
                      QVariantMap{{QStringLiteral("title"), QStringLiteral("Movies")}});
    const auto find = [&](const char* name) {
        return findVisualItem(app.window().contentItem(), QLatin1String(name));
    };
    ASSERT_TRUE(processEventsUntil(
        [&] { return find("gridCredentialFailure") && find("gridCredentialFailure")->isVisible(); },
        std::chrono::milliseconds(10000)));
    EXPECT_EQ(find("gridCredentialFailure")->property("status").toString(), "needsReentry");
    EXPECT_FALSE(find("gridErrorState")->isVisible());

    ASSERT_TRUE(app.view().waitForFrame());
    // Goes 100 ms past the button's own guard time before the focus is checked and Return is sent.
    processEventsFor(DialogActionButtonItem::kAutofocusGuard + 100ms);
    QQuickItem* reenter = find("credentialAction_reenter");
    ASSERT_NE(reenter, nullptr);
    EXPECT_TRUE(reenter->hasActiveFocus()) << app.focused();
    // Press and release are both sent, to make a whole key stroke. sendEvent() delivers at once,
    // so the event can live on the stack.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.router().currentRoute()->name() == QStringLiteral("edit-source"); }));
    // The id arrives decoded, the same as the manager knows it.
    EXPECT_EQ(app.router().currentRoute()->pathParameters().value("id"), sourceId);
}

} // namespace
} // namespace kestro::test
