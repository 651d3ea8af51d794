/*
 * Sets up the home page with real storage and scripted time, and gives tests a vocabulary for
 * acting on it. The add helpers write sources through the manager and remember their ids, so later
 * calls can name a card by the test's own label. Input helpers send keys to the window and let
 * events run, while the shows helpers poll until the page has caught up and report what was there
 * instead. Entries are usually added before the page is shown, and time moves in the helpers
 * through the scripted clock and timers.
 */
#pragma once

#include <QHash>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/database/rows/source_row.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "domain/history/history_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

using namespace std::chrono_literals;

// The page is given an object name so that it can be found among the window's items.
inline const QByteArray kHomePageQml = R"(
import QtQuick
import Kestro
HomePage {
    objectName: "page"
}
)";

// The home page in the app's root view (1024 × 768: the tablet layout, four columns) over a
// library file with the real repository, vault and managers; the view timers are scripted.
class HomeFixture : public TempDirTest {
protected:
    // `parts` is filled here and not in its initializer because it needs the registry of `app`,
    // which is declared after it.
    HomeFixture() {
        parts.emplace(temp, app.container());
        ProviderContainer& c = app.container();
        c.provide(routerProvider, unowned(app.router()));
        // An empty notifier stands in for the history feed, so the continue-watching row has
        // nothing to show until a test sets entries on it.
        c.provide(continueWatchingProvider,
                  std::make_shared<ValueNotifier<std::vector<HistoryItem>>>());
        // The vault is opened to the end before the test body starts, so adding a source does not
        // race with it.
        runTask(c.read(credentialVaultProvider).open().wait());
    }

    SourceManager& sources() { return app.container().read(sourceManagerProvider); }
    AppDatabase& db() { return *parts->db; }

    // A local folder source; answers its id.
    QString addLocal(const QString& name) {
        // The path is only named, not created: these tests need an entry in the library and not a
        // folder with files. Adding a second source under the same name would replace the first
        // one's id in `ids`.
        LocalConfig config;
        config.rootPath = temp.filePath(name);
        const MediaSource source = MediaSource::local(config, name);
        runTask(sources().addSource(source));
        ids[name] = source.id;
        return source.id;
    }
    // An IPTV playlist source over `url`; answers its id.
    QString addIptv(const QString& name, const QString& url) {
        M3u8Config config;
        config.playlistUrl = url;
        const MediaSource source = MediaSource::m3u8(config, name);
        runTask(sources().addSource(source));
        ids[name] = source.id;
        return source.id;
    }
    // Holds select on the card past the long press; its menu opens.
    void longPress(const QString& name) {
        // The advance has to stand between press and release, since it is what gives the press its
        // length. It moves scripted time, so no test really waits 700 ms.
        card(name)->forceActiveFocus();
        QTest::keyPress(&app.window(), Qt::Key_Return);
        clock.advance(700ms);
        QTest::keyRelease(&app.window(), Qt::Key_Return);
        processEventsFor(20ms);
    }
    // Picks a row of the open menu or dialog by its object name with a select press.
    void choose(const QString& objectName) {
        // A failed ASSERT leaves this helper and not the test that called it: the failure is
        // recorded, but the test goes on with its next line.
        ASSERT_TRUE(processEventsUntil([&] { return findItem(objectName) != nullptr; }))
            << objectName.toStdString();
        findItem(objectName)->forceActiveFocus();
        // Past a dialog button's guard after its autofocus.
        timers.advance(500ms);
        key(Qt::Key_Return);
    }
    QQuickItem* findItem(const QString& objectName) {
        return findVisualItem(app.window().contentItem(), objectName);
    }
    QString snack() { return app.router().snackBars().current().text; }
    // Compares the whole text, so a message that merely contains the expected words does not pass;
    // tests with a variable ending read snack() themselves.
    bool showsSnack(const QString& text) {
        const bool shown = processEventsUntil([&] { return snack() == text; });
        if (!shown)
            ADD_FAILURE() << "snack bar: " << snack().toStdString();
        return shown;
    }
    // The stored sort orders of the sources, by name.
    std::map<QString, qint64> storedOrders() {
        // Reads the table rather than the page, so it shows what was really saved. Tests also use
        // count() on it to see whether a source still exists. Playlists are not in it.
        std::map<QString, qint64> orders;
        for (const SourceRow& row : runTask(db().sourceDao().getAllSources()))
            orders[row.name] = row.sortOrder;
        return orders;
    }
    // For statements the app has no call for, such as triggers that make a later write fail.
    void exec(const QString& sql) {
        runTask(db().run([sql](DbConnection& c) { c.execute(sql); }));
    }

    QQuickItem* showHome() {
        QQuickItem* page = app.showPage(kHomePageQml);
        processEventsFor(50ms);
        return page;
    }
    QString nameOf(const QString& id) const {
        // An id without an entry comes back unchanged. That is how the shortcut cards get their
        // names in cards(): "sortRow_history" is cut to "history", which no test has mapped.
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            if (it.value() == id)
                return it.key();
        }
        return id;
    }
    // The cards in grid order, sources by name, then the add card when it shows.
    QStringList cards() {
        // No grid gives an empty list instead of a failure, so showsCards can go on polling while
        // the page is still being built.
        QStringList names;
        QQuickItem* grid = app.item("homeGrid");
        if (!grid)
            return names;
        std::vector<std::pair<QPointF, QString>> placed;
        for (QQuickItem* child : grid->childItems()) {
            const QString name = child->objectName();
            if (!child->isVisible())
                continue;
            if (name.startsWith("sortRow_"))
                placed.emplace_back(child->position(), nameOf(name.mid(8)));
            else if (name == "addSourceCard")
                placed.emplace_back(child->position(), QStringLiteral("add"));
        }
        // Child items are not kept in the order they are seen, so their positions decide: by row
        // first, then from left to right. Items at (200, 0), (0, 150) and (0, 0) come out as
        // third, first, second.
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y()
                                              : a.first.x() < b.first.x();
        });
        for (const auto& [at, name] : placed)
            names << name;
        return names;
    }
    bool showsCards(const QStringList& expected) {
        const bool shown = processEventsUntil([&] { return cards() == expected; });
        if (!shown)
            ADD_FAILURE() << cards().join(", ").toStdString();
        return shown;
    }
    // A name without an id is used as it stands, so card("favorites") finds
    // "libraryCard_favorites" while card("A") goes through the stored id.
    QQuickItem* card(const QString& name) { return app.item("libraryCard_" + ids.value(name, name)); }
    QQuickItem* row(const QString& name) { return app.item("sortRow_" + ids.value(name, name)); }
    std::string focusedCard(const QString& name) {
        return ("libraryCard_" + ids.value(name, name)).toStdString();
    }
    PlaylistManager& playlists() {
        // Waits for the first load, so a playlist is not created or looked up in a state that is
        // about to be replaced.
        PlaylistManager& m = app.container().read(playlistManagerProvider);
        EXPECT_TRUE(processEventsUntil([&m] { return !m.state().isLoading; }));
        return m;
    }
    // A copy of the state at this moment; call it again after each key press.
    SortModeState sortState() { return app.container().read(sortModeProvider).state(); }
    void key(Qt::Key k) {
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        processEventsFor(20ms);
    }
    QStringList routeNames() {
        QStringList names;
        for (AppRoute* route : app.router().routes())
            names << route->name();
        return names;
    }

    // The order of these members is part of the setup. The timers refer to the clock, and the
    // scripted view timers must be installed before `app` builds its view; destruction then runs
    // the other way round.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    // The keystore and library the app's registry reads; they outlive it.
    std::optional<MediaServerFormRegistry> parts;
    AppViewFixture app;
    QHash<QString, QString> ids;
};

} // namespace kestro::test
