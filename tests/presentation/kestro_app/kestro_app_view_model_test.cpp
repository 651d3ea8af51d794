/*
 * Takes the app's view model through lifecycle changes, the changelog check, the orientation
 * request, the move of liked items and the first frame. Collaborators are put into a provider
 * container as lambdas that count or record their calls, and what has no such hook is read from
 * the log file, from a mark taken after set-up. Time is moved by a scripted clock and scripted
 * timers, while the event loop is pumped for work that finishes later. Log, locale and preferred
 * orientations belong to the whole process, so the tests use marks, scoped instances or explicit
 * resets to stay apart.
 */
#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

#include "core/device/device_utils.h"
#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/changelog.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/manager/manager_fixture.h"
#include "domain/sources/source_providers.h"
#include "presentation/app_window.h"
#include "presentation/kestro_app/kestro_app_providers.h"
#include "presentation/kestro_app/kestro_app_view_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "support/console_capture.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The process's one log, written into a private folder for this test binary.
class LogFolder {
public:
    // Created on first use and kept until the process ends, so the log is initialised once however
    // many tests ask for it.
    static LogFolder& instance() {
        static LogFolder folder;
        return folder;
    }
    // What the log gained since `mark`.
    QByteArray since(qint64 mark) const {
        // Lines still waiting to be written would be missing from the file, so both readers flush
        // before they look at it.
        fileLog().flushSync();
        QFile file(fileLog().currentFilePath());
        // A file that cannot be opened reads as empty, so checks for an expected line fail, while
        // checks that a line is absent would pass.
        if (!file.open(QIODevice::ReadOnly)) return {};
        file.seek(mark);
        return file.readAll();
    }
    qint64 mark() const {
        fileLog().flushSync();
        return QFile(fileLog().currentFilePath()).size();
    }

private:
    // Members are initialised in declaration order: the folder exists before `xdg_` is given its
    // path, and both are in place before the log is initialised.
    LogFolder() : xdg_(temp_.path()) { runTask(fileLog().initialize()); }
    TempDir temp_;
    XdgEnvGuard xdg_;
};

class KestroAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogFolder::instance();
        store_ = runTask(PreferencesStore::open(temp_.filePath(QStringLiteral("prefs.json"))));
        // The deleter does nothing because `store_` keeps ownership; an ordinary shared_ptr would
        // delete the store a second time. `container_` is declared after `store_` and is therefore
        // destroyed first, while the store it lends out still exists.
        container_.provide(sharedPreferencesProvider,
                           std::shared_ptr<PreferencesStore>(store_.get(), [](PreferencesStore*) {}));
        // Taken last, so that logged() leaves out earlier tests and whatever this set-up wrote.
        mark_ = LogFolder::instance().mark();
    }

    QByteArray logged() const { return LogFolder::instance().since(mark_); }

    // The engine of `appWindow` reads this registry and a router whose home is an empty item, so
    // that KestroApp can be its content as start-up makes it.
    void routeHomeToAnEmptyPage(AppWindow& appWindow, AppRouter& router) {
        // Call this before setContent(): the view created there uses the registry and the router
        // given to the engine here. The home page's file is attached before the router goes to
        // "/".
        appWindow.setRegistry(&container_);
        exposeRouterToQml(appWindow.engine(), router);
        router.attachPageUrl("home", QUrl::fromLocalFile(temp_.writeFile(QStringLiteral("Home.qml"),
                                                                         "import QtQuick\nItem {}\n")));
        router.go("/");
    }

    TempDir temp_;
    std::unique_ptr<PreferencesStore> store_;
    ProviderContainer container_;
    // No test hands this clock to the view model directly, yet advance() changes the background
    // time it measures. Such a duration is exact, because time stands still between advances.
    ScriptedClock clock_;
    qint64 mark_ = 0;
};

TEST_F(KestroAppTest, AResumeWithoutAnEarlierPauseSkipsTheReplay) {
    int flushes = 0;
    // Stands in for the replay of pending reports and counts its runs; here the count has to stay
    // at zero.
    container_.provide(pendingReportFlushProvider,
                       std::make_shared<PendingReportFlush>([&]() -> QCoro::Task<> {
                           ++flushes;
                           co_return;
                       }));
    KestroAppViewModel app(container_);
    app.handleLifecycleState(AppLifecycleState::resumed);
    // The resume work may finish after handleLifecycleState() has returned, so the event loop runs
    // until the line appears or 2 s have passed. A timeout is not checked here; it shows in the
    // expectations on the log.
    processEventsUntil([&] { return logged().contains("skipping"); }, 2s);
    const QByteArray log = logged();
    EXPECT_TRUE(log.contains("[INFO] [KestroApp] AppLifecycleState changed to: resumed"));
    EXPECT_TRUE(log.contains("[DEBUG] [KestroApp] _onAppResumed: _pausedAt is null, skipping"));
    EXPECT_EQ(flushes, 0);
}

TEST_F(KestroAppTest, TheBackgroundThresholdIsSixtySecondsInclusive) {
    struct Case {
        std::chrono::microseconds away;
        const char* expected;
        bool restarts;
    };
    // The two sides of the limit: after exactly 60 s nothing is restarted, after 61 s the stream
    // server is. The pending reports are flushed in both cases.
    const Case cases[] = {
        {60s, "Background duration 60s < threshold 60s, skipping restart", false},
        {61s, "Background timeout exceeded (>60s), restarting SMB stream server...", true},
    };
    for (const Case& c : cases) {
        int restarts = 0;
        int flushes = 0;
        // The restart reports a failure in its result text. The cached connections must still be
        // cleared and the reports flushed, so an unsuccessful restart does not end the resume
        // work.
        container_.provide(smbStreamRestartProvider,
                           std::make_shared<SmbStreamRestart>([&]() -> QCoro::Task<QString> {
                               ++restarts;
                               co_return QStringLiteral(
                                   "{success: false, port: 0, error: Platform not supported}");
                           }));
        container_.provide(smbConnectionsClearProvider,
                           std::make_shared<SmbConnectionsClear>(
                               []() -> QCoro::Task<bool> { co_return true; }));
        container_.provide(pendingReportFlushProvider,
                           std::make_shared<PendingReportFlush>([&]() -> QCoro::Task<> {
                               ++flushes;
                               co_return;
                           }));
        // A mark for each pass. With logged() the second case would also see the lines of the
        // first.
        const qint64 mark = LogFolder::instance().mark();
        KestroAppViewModel app(container_);
        app.handleLifecycleState(AppLifecycleState::paused);
        clock_.advance(c.away);
        app.handleLifecycleState(AppLifecycleState::resumed);
        // The flush is the signal to wait for in both cases, since a restart happens in only one
        // of them. The log and the restart count are read after it.
        processEventsUntil([&] { return flushes == 1; }, 2s);
        const QByteArray log = LogFolder::instance().since(mark);
        EXPECT_TRUE(log.contains(c.expected)) << log.constData();
        EXPECT_EQ(restarts, c.restarts ? 1 : 0);
        if (c.restarts) {
            EXPECT_TRUE(log.contains("restartStreamServer result: "));
            EXPECT_TRUE(log.contains("Cleared cached connections"));
        }
        EXPECT_EQ(flushes, 1);
        // A resume uses up the pause time, so another resume without a new pause would take the
        // skipping path.
        EXPECT_FALSE(app.pausedAt().has_value());
    }
}

// Counted from the first inactive state: paused at 10 s, hidden at 20 s, inactive again at 30 s,
// resumed at 35 s. The result must be 5 s, not the 35 s since the app first became inactive.
TEST_F(KestroAppTest, TheBackgroundTimeRunsFromTheLastInactiveOrPausedState) {
    KestroAppViewModel app(container_);
    app.handleLifecycleState(AppLifecycleState::resumed);
    app.handleLifecycleState(AppLifecycleState::inactive);
    clock_.advance(10s);
    app.handleLifecycleState(AppLifecycleState::paused);
    clock_.advance(10s);
    app.handleLifecycleState(AppLifecycleState::hidden);
    clock_.advance(10s);
    // Read just before the state change. The clock does not move in between, so the two times can
    // be compared for equality.
    const Timestamp lastInactive = clock_.now();
    app.handleLifecycleState(AppLifecycleState::inactive);
    EXPECT_EQ(app.pausedAt(), lastInactive);
    clock_.advance(5s);
    app.handleLifecycleState(AppLifecycleState::resumed);
    processEventsUntil([&] { return logged().contains("App resumed after: 5s"); }, 2s);
    EXPECT_TRUE(logged().contains("App resumed after: 5s")) << logged().constData();
}

TEST_F(KestroAppTest, DetachStopsThePlayer) {
    int stops = 0;
    container_.provide(playerStopProvider, std::make_shared<PlayerStop>([&]() -> QCoro::Task<> {
                           ++stops;
                           co_return;
                       }));
    KestroAppViewModel app(container_);
    app.handleLifecycleState(AppLifecycleState::detached);
    // Checked without pumping the event loop: the stop has to begin inside handleLifecycleState(),
    // as a detached app may get no further turn of the loop.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(logged().contains("[INFO] [KestroApp] App detached - stopping player to release resources"));
}

class WhatsNewTest : public KestroAppTest {
protected:
    void SetUp() override {
        // The base set-up opens the store and takes the log mark; the opener is added to the same
        // container afterwards.
        KestroAppTest::SetUp();
        container_.provide(whatsNewOpenerProvider,
                           std::make_shared<WhatsNewOpener>(
                               [this](const QString& text, const QString& version) {
                                   // Nothing is shown on screen. An entry joins both arguments,
                                   // for example "0.9.0: notes" for version 0.9.0 with the text
                                   // "notes".
                                   shown_.append(version + QStringLiteral(": ") + text);
                               }));
    }
    // The opener may be called after the check's task has ended, hence the second wait. A test
    // that expects nothing to be shown spends the full 1.5 s here, so an opening that comes late
    // is still caught within that time.
    void check(KestroAppViewModel& app) {
        runTask(app.whatsNewCheck());
        processEventsUntil([&] { return !shown_.isEmpty(); }, 1500ms);
    }

    TempDir assets_;
    // Replaces the place changelogs are read from for the length of a test. It is declared after
    // `assets_` because it needs that folder's path, and tests write their files below
    // assets/changelogs/ in it.
    ScopedInstance<ChangelogAssets> changelogAssets_{
        ChangelogAssets{assets_.path() + QLatin1Char('/')}};
    QStringList shown_;
};

TEST_F(WhatsNewTest, AFirstLaunchStoresTheVersionAndShowsNothing) {
    // A changelog for the current version does exist, so nothing being shown is due to the missing
    // stored version and not to a missing text.
    assets_.writeFile(QStringLiteral("assets/changelogs/" KESTRO_VERSION "_en.md"), "notes");
    KestroAppViewModel app(container_);
    check(app);
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_EQ(store_->getString(QStringLiteral("last_seen_version")), QStringLiteral(KESTRO_VERSION));
}

TEST_F(WhatsNewTest, AnUpdateShowsItsChangelogOnceInEnglishWhenChineseIsMissing) {
    // Only the English file is written below, so the notes can be reached in Chinese only by
    // falling back to English.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    assets_.writeFile(QStringLiteral("assets/changelogs/" KESTRO_VERSION "_en.md"), "notes");
    // An older stored version is what turns this launch into an update; without it the launch
    // would count as the first.
    runTask(store_->setString(QStringLiteral("last_seen_version"), QStringLiteral("0.9.0")));
    KestroAppViewModel app(container_);
    check(app);
    EXPECT_EQ(shown_, QStringList{QStringLiteral(KESTRO_VERSION ": notes")});
    EXPECT_EQ(store_->getString(QStringLiteral("last_seen_version")), QStringLiteral(KESTRO_VERSION));
    // The first check stored the current version, so the second, on the same view model, finds no
    // difference and must leave the emptied list empty.
    shown_.clear();
    check(app);
    EXPECT_TRUE(shown_.isEmpty()) << "each version's changelog is offered once";
    // The locale is shared by the process and this fixture does not restore it, so later tests
    // would otherwise run in Chinese.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST_F(WhatsNewTest, AnUpdateWithoutAChangelogStoresTheVersionSilently) {
    runTask(store_->setString(QStringLiteral("last_seen_version"), QStringLiteral("0.9.0")));
    KestroAppViewModel app(container_);
    check(app);
    EXPECT_TRUE(shown_.isEmpty());
    // The version is stored even though there was nothing to show, so the next launch is no longer
    // taken for an update.
    EXPECT_EQ(store_->getString(QStringLiteral("last_seen_version")), QStringLiteral(KESTRO_VERSION));
}

TEST_F(KestroAppTest, OnlyTheFirstResolutionAsksForTheDefaultOrientations) {
    using O = DeviceOrientation;
    // The view model gets device facts of this test's own, so facts settled by an earlier test
    // cannot decide the orientations.
    ScopedInstance<DeviceFacts> freshFacts{DeviceFacts{}};
    KestroAppViewModel app(container_);
    EXPECT_FALSE(app.orientationApplied());
    app.dependenciesResolved(QSizeF(1280, 800));
    EXPECT_TRUE(processEventsUntil(
        [] { return preferredOrientations() == QList<O>{O::landscapeLeft, O::landscapeRight}; }));
    EXPECT_TRUE(app.orientationApplied());

    // Sets a value the view model would not choose for this size. If the second resolution asked
    // again, the two landscape orientations would return; the event loop is pumped once to give
    // such a request its chance.
    QCoro::waitFor(setPreferredOrientations({O::portraitUp}));
    app.dependenciesResolved(QSizeF(1280, 800));
    QCoreApplication::processEvents();
    EXPECT_EQ(preferredOrientations(), QList<O>{O::portraitUp});
}

// Liked items of a media server move to its favourites 3 s after the first frame, unless the
// view-model is gone by then.
TEST_F(KestroAppTest, LikedServerItemsMoveToTheServersFavouritesThreeSecondsLater) {
    FakeMediaServer server(MediaServerKind::Jellyfin);
    MemoryRepository repository;
    repository.sources = {mediaServerSource(server)};
    // The first pass destroys the view model before the 3 s are over, the second keeps it. Each
    // has its own container and database file, so a liked item left by the first cannot show up in
    // the second.
    for (const bool viewModelStays : {false, true}) {
        SCOPED_TRACE(viewModelStays);
        server.clearJournal();
        // Declared before the view model, which refers to it, so it is destroyed after it at the
        // end of a pass.
        auto owned = std::make_unique<ProviderContainer>();
        ProviderContainer& container = *owned;
        container.provide(databaseProvider,
                          std::shared_ptr<AppDatabase>(AppDatabase::openFile(temp_.filePath(
                              QStringLiteral("kestro-%1.db").arg(viewModelStays)))));
        // The repository lives on the test's stack and serves both passes, so the container
        // borrows it through a deleter that does nothing.
        container.provide<SourceRepository>(
            sourceRepositoryProvider,
            std::shared_ptr<SourceRepository>(&repository, [](SourceRepository*) {}));
        PlaylistManager& playlists = container.read(playlistManagerProvider);
        runTask(playlists.addToPlaylist(QStringLiteral("movie-2"), kLikedPlaylistId,
                                        QStringLiteral("src-1"), std::nullopt,
                                        QStringLiteral("Movie")));
        // Asks the server itself, not the app's data. An item without the flag counts as not a
        // favourite.
        const auto favourite = [&] {
            return server.userData(server.userId("Ana"), "movie-2").value("IsFavorite", false);
        };

        ScriptedTimers timers(clock_);
        auto app = std::make_unique<KestroAppViewModel>(container, nullptr, timers.starter());
        // The task is started before time moves, so that its timer is already waiting. The future
        // is held apart from the view model and can still be awaited after that is gone.
        const SharedFuture<void> migrating = startTask(app->migrateFavoritesLater());
        // The timers stop 100 ms short of the limit; the real 50 ms after it give a request sent
        // too early time to reach the server's journal.
        timers.advance(2900ms);
        processEventsFor(50ms);
        EXPECT_TRUE(server.journal().empty()) << "nothing before 3 s";
        if (!viewModelStays)
            app.reset();
        // 2900 ms and 100 ms make exactly 3 s. The task must finish in both passes, including the
        // one where its view model was destroyed while it waited.
        timers.advance(100ms);
        ASSERT_TRUE(processEventsUntil([&] { return migrating.isFinished(); }));
        // Both results follow the flag: with the view model, the item is a favourite on the server
        // and gone from the local liked list; without it, the server is unchanged and the item
        // stays liked locally.
        EXPECT_EQ(favourite(), viewModelStays);
        EXPECT_EQ(runTask(playlists.getPlaylistItems(kLikedPlaylistId)).empty(), viewModelStays);
    }
}

// The render thread swaps frame after frame while the UI thread is still busy after the first
// sync; each swap is signalled from there before the UI thread runs any queued call. The root
// view is KestroApp, as start-up shows it.
TEST_F(KestroAppTest, TheFirstFrameWorkRunsOnceHoweverManySwapsComeBeforeIt) {
    AppRouter router;
    QQuickWindow window;
    AppWindow appWindow(&window);
    routeHomeToAnEmptyPage(appWindow, router);
    KestroAppViewModel app(container_);
    ASSERT_TRUE(appWindow.setContent(QStringLiteral("KestroApp"),
                                     {{QStringLiteral("app"), QVariant::fromValue<QObject*>(&app)}}));
    ConsoleCapture console;
    int drawn = 0;
    KestroAppViewModel::markFirstFrameOnceAttached(appWindow, [&] { ++drawn; });

    // The UI thread sits in join() while all 40 signals are sent, so none of the calls they queue
    // can run in between. Work that guarded itself only when it ran could have been queued 40
    // times by then.
    std::thread renderThread([&window] {
        for (int swap = 0; swap < 40; ++swap)
            emit window.frameSwapped();
    });
    renderThread.join();
    ASSERT_TRUE(processEventsUntil([&] { return drawn > 0; }));
    QTest::qWait(100); // any further queued call would have run by now
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(console.lines.count(QStringLiteral("[Startup] first frame of the root view")), 1)
        << console.lines.join(QLatin1Char('\n')).toStdString();
    // The work itself: without a sweeper in this registry, each run logs that none started.
    EXPECT_EQ(logged().count("[CredentialSweeper] not started"), 1) << logged().constData();

    // This swap comes from the UI thread after the work is done, and checks that the connection
    // does not start it again.
    emit window.frameSwapped();
    QTest::qWait(50);
    EXPECT_EQ(drawn, 1) << "a later frame is no first one";
}

// Start-up loads the root view's types while its other steps run. The view is set while that
// load may still be under way, or after a type failed to load: setContent finishes the one and
// reports the other.
TEST_F(KestroAppTest, APreloadedViewIsCreatedByItsSetContentAndAFailedOneReportsThere) {
    AppRouter router;
    QQuickWindow window;
    AppWindow appWindow(&window);
    routeHomeToAnEmptyPage(appWindow, router);
    KestroAppViewModel app(container_);
    ConsoleCapture console;

    // The failing type is preloaded first: its error must neither stop the next preload nor be
    // reported as a failure of KestroApp.
    appWindow.preloadContent(QStringLiteral("NoSuchView"));
    appWindow.preloadContent(QStringLiteral("KestroApp"));
    QQuickItem* root = appWindow.setContent(
        QStringLiteral("KestroApp"), {{QStringLiteral("app"), QVariant::fromValue<QObject*>(&app)}});
    ASSERT_TRUE(root) << console.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(appWindow.content(), root);
    // The initial properties passed to setContent() have to reach a view whose type was preloaded,
    // just as they reach one loaded on the spot.
    EXPECT_EQ(root->property("app").value<QObject*>(), &app);

    appWindow.preloadContent(QStringLiteral("NoSuchView"));
    // A failed load returns null and leaves the current view in place, so the window keeps its
    // content.
    EXPECT_EQ(appWindow.setContent(QStringLiteral("NoSuchView")), nullptr);
    EXPECT_EQ(appWindow.content(), root);
    EXPECT_TRUE(console.lines.join(QLatin1Char('\n')).contains(QStringLiteral("[AppWindow] cannot load NoSuchView")))
        << console.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(ThumbnailInvalidationTest, RaisesTheVersionWithoutMakingAnEntry) {
    ProviderContainer registry;
    // The version is read without a registry and may already have been raised by other tests, so
    // the check is relative to this value.
    const int before = thumbnailVersion();
    invalidateThumbnailUrl(registry, QStringLiteral("src:movie.mkv"));
    EXPECT_EQ(thumbnailVersion(), before + 1);
    // An entry nobody read is not created by the invalidation.
    EXPECT_EQ(registry.peek(thumbnailUrlProvider, QStringLiteral("src:movie.mkv")), nullptr);
}

} // namespace
} // namespace kestro::test
