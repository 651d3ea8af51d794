#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source/library_category_page_model.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

TEST(LibraryCategoryPageWindowTest, ShowsTheLibrarysCardsFiveAcrossAt800) {
    FakeMediaServer server{MediaServerKind::Jellyfin};
    AppViewFixture app;
    auto manager = std::make_shared<AdapterMapSourceManager>();
    manager->adapters["src-1"] =
        std::make_shared<JellyfinAdapter>(mediaServerSource(server), std::nullopt);
    app.container().provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
    app.window().resize(800, 600);
    app.router().push(QStringLiteral("/source/src-1/library/lib-movies"),
                      QVariantMap{{QStringLiteral("title"), QStringLiteral("Movies")}});
    const auto find = [&](const char* name) {
        return app.window().contentItem()->findChild<QQuickItem*>(QLatin1String(name));
    };
    QTRY_VERIFY_WITH_TIMEOUT(find("libraryGrid") != nullptr, 10000);
    QQuickItem* grid = app.item(QStringLiteral("libraryGrid"));
    QTRY_COMPARE_WITH_TIMEOUT(grid->property("count").toInt(), 3, 10000);
    auto* model = app.item(QStringLiteral("libraryCategoryPage"))
                      ->property("model").value<LibraryCategoryPageModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->gridLayout(800).value("columns"), 5);
}

} // namespace
} // namespace kestro::test
