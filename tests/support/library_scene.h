#pragma once

#include <QQuickItem>
#include <memory>
#include <string>

#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/source_repository.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/providers/app_providers.h"
#include "router/route_pages.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unowned.h"

namespace kestro::test {

// What the library pages read, given to the app's registry over a SQLite file: the database,
// the router, the preferences, the sources stored in the file, the thumbnail generator, and
// the built pages with a player route that shows an empty page.
inline void provideLibraryScene(AppViewFixture& app, AppDatabase& db, const TempDir& temp,
                                std::shared_ptr<SmbThumbnailService> thumbnails) {
    ProviderContainer& c = app.container();
    c.provide(databaseProvider, unowned(db));
    c.provide(routerProvider, unowned(app.router()));
    auto prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    c.provide(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(prefs)));
    c.provide(sourceRepositoryProvider, std::static_pointer_cast<SourceRepository>(
                                            std::make_shared<SqliteSourceRepository>(db, nullptr)));
    c.provide(smbThumbnailServiceProvider, std::move(thumbnails));
    attachBuiltPages(app.router());
    app.router().attachPageUrl(QStringLiteral("player"),
                               app.writeQml(QStringLiteral("StubPlayer.qml"),
                                            "import QtQuick\nItem { objectName: \"stubPlayer\" }\n"));
}

// The variant of the ambient background a library page draws behind everything else, filling
// the page, or why there is none.
inline std::string ambientVariantBehind(QQuickItem* page) {
    if (!page || page->childItems().isEmpty())
        return "<no page>";
    QQuickItem* first = page->childItems().constFirst();
    if (first->objectName() != QStringLiteral("pageAmbientBackground"))
        return "<first: " + first->objectName().toStdString() + ">";
    if (first->size() != page->size())
        return "<not filling the page>";
    return first->property("variant").toString().toStdString();
}

} // namespace kestro::test
