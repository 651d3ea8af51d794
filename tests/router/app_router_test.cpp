/*
 * Tests the app router's stack of routes, what the routes say about themselves, and what the
 * observers are told as routes come and go. Observers write notifications down as strings or
 * counts, so a test can compare whole sequences and notice an extra one. Several tests still read
 * a route after it left the stack; that works because its deletion comes later, once the event
 * loop runs.
 */
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "presentation/pages/viewer/viewer_args.h"
#include "router/app_router.h"
#include "support/run_task.h"
#include "tamb_status/tamb_navigator_observer.h"

using namespace kestro;

namespace {

// Writes down every notification as "push settings<-home" and the like.
class RecordingObserver : public RouteObserver {
public:
    QStringList events;
    void didPush(AppRoute* route, AppRoute* previous) override { add("push", route, previous); }
    void didPop(AppRoute* route, AppRoute* previous) override { add("pop", route, previous); }
    void didRemove(AppRoute* route, AppRoute* previous) override { add("remove", route, previous); }
    void didReplace(AppRoute* route, AppRoute* old) override { add("replace", route, old); }

private:
    // A missing neighbour is written as "none", so the router's first push reads "push
    // home<-none". A modal opened without a name comes out as "unknown".
    void add(const char* what, AppRoute* route, AppRoute* other) {
        events << QStringLiteral("%1 %2<-%3")
                      .arg(QString::fromUtf8(what), analyticsPageName(route),
                           other ? analyticsPageName(other) : QStringLiteral("none"));
    }
};

// Counts how often the subscribed route was covered by a push and uncovered by a pop.
class Aware : public RouteAware {
public:
    int pushedNext = 0;
    int poppedNext = 0;
    void didPushNext() override { ++pushedNext; }
    void didPopNext() override { ++poppedNext; }
};

// Lists the stack from the bottom up: the first name is the route that stays, the last one the
// current route.
QStringList namesOf(const AppRouter& router) {
    QStringList names;
    for (AppRoute* route : router.routes())
        names << analyticsPageName(route);
    return names;
}

RouteComponent sheet() {
    return RouteComponent::ofType("TestSheet");
}

TEST(AppRouter, StartsAtHomeAndTellsItsObservers) {
    // Passed to the constructor because home is pushed there already; an observer added afterwards
    // would miss that push.
    auto telemetry = std::make_shared<RecordingObserver>();
    AppRouter router(telemetry);
    ASSERT_EQ(router.routes().size(), 1);
    AppRoute* home = router.currentRoute();
    EXPECT_EQ(home->name(), "home");
    EXPECT_EQ(home->location(), "/");
    EXPECT_TRUE(home->isActive());
    EXPECT_TRUE(home->isCurrent());
    EXPECT_EQ(home->navigator(), &router);
    EXPECT_EQ(home->content(), RouteContent::page);
    EXPECT_EQ(home->pageType(), "HomePage");
    EXPECT_EQ(telemetry->events, QStringList{"push home<-none"});
    // No view shows this router, so its navigator key has no context to offer.
    EXPECT_EQ(router.rootNavigatorKey().currentContext(), nullptr);
}

TEST(AppRouter, PushAndPopKeepTheStackAndCompleteWithTheResult) {
    AppRouter router;
    AppRoute* home = router.currentRoute();
    // A QPointer, since the route is deleted some time after the pop and the end of the test
    // checks for exactly that.
    QPointer<AppRoute> settings = router.push("/settings");
    EXPECT_EQ(namesOf(router), (QStringList{"home", "settings"}));
    EXPECT_FALSE(home->isCurrent());
    EXPECT_TRUE(settings->isCurrent());
    // Taken before the pop, because the future has to be usable after the route is gone. It
    // finishes with the value handed to pop().
    const SharedFuture<QVariant> done = settings->completion();
    EXPECT_FALSE(done.isFinished());

    QSignalSpy removed(settings.data(), &AppRoute::removed);
    EXPECT_TRUE(router.pop(QStringLiteral("saved")));
    EXPECT_EQ(namesOf(router), QStringList{"home"});
    EXPECT_TRUE(home->isCurrent());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_FALSE(settings->isActive());
    EXPECT_EQ(settings->navigator(), nullptr);
    EXPECT_EQ(test::runTask(done.wait()), QVariant(QStringLiteral("saved")));

    // The first route stays.
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(router.pop());
    EXPECT_EQ(router.routes(), QList<AppRoute*>{home});
    // A route that left is deleted once nothing shows it.
    test::processEventsUntil([&] { return settings.isNull(); });
    EXPECT_TRUE(settings.isNull());
}

TEST(AppRouter, TwoBrowserLevelsAreTwoPagesWithTheirOwnKeys) {
    AppRouter router;
    // The path is part of the page key, so two levels of the same source count as different pages
    // and both stay on the stack.
    AppRoute* a = router.push("/browser/s1?path=/a");
    AppRoute* b = router.goToBrowser("s1", QStringLiteral("/a/b"));
    EXPECT_EQ(namesOf(router), (QStringList{"home", "browser", "browser"}));
    EXPECT_EQ(a->pageKey(), "browser-s1-/a");
    EXPECT_EQ(b->pageKey(), "browser-s1-/a/b");
    EXPECT_EQ(b->location(), "/browser/s1?path=/a/b");
    EXPECT_EQ(b->arguments().value("path"), "/a/b");
    // Without a path in the location the key is built with "/", the same as for the root folder.
    EXPECT_EQ(router.push("/browser/s1")->pageKey(), "browser-s1-/");
}

TEST(AppRouter, UnknownPathsShowTheNotFoundPageAndNamedRoutesTheirPages) {
    AppRouter router;
    // An unmatched location still pushes a route. It has no name, and its page is given the
    // location as `path`.
    AppRoute* nowhere = router.push("/nowhere");
    EXPECT_EQ(nowhere->content(), RouteContent::notFound);
    EXPECT_TRUE(nowhere->name().isEmpty());
    EXPECT_EQ(nowhere->component().properties.value("path"), "/nowhere");

    // Links a route name to a QML type; the type's name gives the file, so "SettingsPage" leads to
    // SettingsPage.qml in the module.
    router.attachPage("settings", "SettingsPage");
    AppRoute* attached = router.push("/settings");
    EXPECT_EQ(attached->content(), RouteContent::page);
    EXPECT_EQ(attached->component().url, QUrl("qrc:/qt/qml/Kestro/SettingsPage.qml"));

    router.attachPage("source-library", "LibraryCategoryPage");
    AppRoute* library = router.push("/source/s1/library/l1");
    // The push brings no extra, so the page receives the route's own default title.
    EXPECT_EQ(library->component().properties.value("title"), "内容");

    // A viewer without its object shows its placeholder, attached or not.
    router.attachPage("player", "PlayerPage");
    AppRoute* player = router.push("/player");
    EXPECT_EQ(player->content(), RouteContent::placeholder);
    EXPECT_EQ(player->component().properties.value("text"), "No media selected");
}

TEST(AppRouter, AnExtraOfTheWrongTypeIsRefusedAndNothingIsPushed) {
    AppRouter router;
    // The third argument is the type that an object passed to this route must have.
    router.attachPage("player", "PlayerPage", QMetaType::fromType<QTimer*>());
    QTimer timer;
    EXPECT_EQ(router.goToPlayer(QVariant::fromValue(&timer))->arguments().value("item"),
              QVariant::fromValue(&timer));
    // A QObject of a derived type is the expected type too.
    EXPECT_NO_THROW(router.goToPlayer(QVariant::fromValue<QObject*>(&timer)));
    // The stack is compared as a whole after three refusals. Arguments must be checked before the
    // stack is touched: go(), for one, would otherwise have cleared it by the time it throws.
    const auto before = router.routes();
    EXPECT_THROW(router.goToPlayer(QStringLiteral("a path")), RouteArgumentError);
    EXPECT_THROW(router.push("/source/s1/library/l1", QVariantMap{{"title", 3}}),
                 RouteArgumentError);
    EXPECT_THROW(router.go("/source/s1/library/l1", QStringLiteral("x")), RouteArgumentError);
    EXPECT_EQ(router.routes(), before);
}

TEST(AppRouter, PlaybackNotifierFollowsPlaybackRoutes) {
    AppRouter router;
    PlaybackRouteObserver& playback = router.playbackRouteObserver();
    QSignalSpy changes(&playback, &PlaybackRouteObserver::activeChanged);

    AppRoute* player = router.goToPlayer(QStringLiteral("item"));
    EXPECT_TRUE(playback.isActive());
    AppRoute* live = router.push("/live-player");
    router.push("/settings");
    // Both playback pages are listed, in the order they were opened, although settings covers
    // them.
    EXPECT_EQ(playback.openRoutes(), (QList<AppRoute*>{player, live}));
    // The three pops take off settings, then the live player, then the player. The notifier stays
    // on while one playback page is open and goes off with the last.
    router.pop();
    router.pop();
    EXPECT_TRUE(playback.isActive());
    router.pop();
    EXPECT_FALSE(playback.isActive());
    // Told only when the value changed: on, then off.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), true);
    EXPECT_EQ(changes[1][0].toBool(), false);

    // A viewer fades like a player but is no playback page.
    router.push("/viewer/image", QVariant::fromValue(ImageViewerArgs{}));
    EXPECT_FALSE(playback.isActive());
    router.pop();

    // A player that leaves by a reset is dropped at the same time, since the reset pushes.
    router.goToPlayer(QStringLiteral("item"));
    router.go("/");
    EXPECT_FALSE(playback.isActive());

    // Taken out from below another route: it stays counted until the next push or pop.
    AppRoute* covered = router.goToPlayer(QStringLiteral("item"));
    router.openModal(sheet());
    router.removeRoute(covered);
    EXPECT_TRUE(playback.isActive());
    // The sheet is no playback page itself, but its pop is the notification on which the removed
    // player is dropped.
    router.pop();
    EXPECT_FALSE(playback.isActive());
}

TEST(AppRouter, PopRouteAndAboveClosesTheSheetsAndThePage) {
    auto telemetry = std::make_shared<RecordingObserver>();
    AppRouter router(telemetry);
    router.push("/settings");
    AppRoute* player = router.goToPlayer(QStringLiteral("item"));
    AppRoute* sheetRoute = router.openModal(sheet());
    router.openModal(sheet(), ModalOptions{"picker"});
    EXPECT_TRUE(player->isActive());
    // Covered routes remain active: being on the stack and being on top are separate states.
    EXPECT_FALSE(player->isCurrent());

    // The stack is home, settings, player, sheet and picker here, so three routes have to go.
    router.popRouteAndAbove(player);
    EXPECT_EQ(namesOf(router), (QStringList{"home", "settings"}));
    EXPECT_FALSE(sheetRoute->isActive());
    EXPECT_FALSE(router.playbackRouteObserver().isActive());
    // The first five entries are the pushes of those five routes. What remains are the pops, from
    // the top down, each naming the route directly below.
    EXPECT_EQ(telemetry->events.mid(5),
              (QStringList{"pop picker<-unknown", "pop unknown<-player", "pop player<-settings"}));

    // A route that already left, or none: nothing happens.
    router.popRouteAndAbove(player);
    router.popRouteAndAbove(nullptr);
    EXPECT_EQ(namesOf(router), (QStringList{"home", "settings"}));

    // The first route closes what is above it but stays itself.
    router.openModal(sheet());
    // Only the sheet is popped, since the bottom route is never taken off.
    router.popRouteAndAbove(router.routes().first());
    EXPECT_EQ(namesOf(router), QStringList{"home"});
}

TEST(AppRouter, RemoveRouteLeavesTheRoutesAboveIt) {
    auto telemetry = std::make_shared<RecordingObserver>();
    AppRouter router(telemetry);
    AppRoute* opening = router.openModal(sheet(), ModalOptions{"iptv-opening", {}, false});
    AppRoute* live = router.push("/live-player");
    // Covered means that another route lies above; the top route is not covered.
    EXPECT_TRUE(opening->isCovered());
    EXPECT_FALSE(live->isCovered());

    QSignalSpy removed(opening, &AppRoute::removed);
    EXPECT_TRUE(router.removeRoute(opening));
    EXPECT_EQ(namesOf(router), (QStringList{"home", "live-player"}));
    EXPECT_EQ(removed.size(), 1);
    // Taking a route out from below another one sends the telemetry nothing: its last entry is
    // still the push.
    EXPECT_EQ(telemetry->events.last(), "push live-player<-iptv-opening");
    // Already gone, the first route, or no route: refused.
    EXPECT_FALSE(router.removeRoute(opening));
    EXPECT_FALSE(router.removeRoute(router.routes().first()));
    EXPECT_FALSE(router.removeRoute(nullptr));
    // The current route is popped.
    EXPECT_TRUE(router.removeRoute(live, 5));
    EXPECT_EQ(namesOf(router), QStringList{"home"});
}

TEST(AppRouter, GoAndReplaceSwapRoutes) {
    auto telemetry = std::make_shared<RecordingObserver>();
    AppRouter router(telemetry);
    AppRoute* home = router.currentRoute();
    AppRoute* settings = router.push("/settings");
    AppRoute* dialog = router.openModal(sheet());
    // Kept apart from the dialog, which the replacement takes off the stack.
    const SharedFuture<QVariant> dialogDone = dialog->completion();

    // Replaces the top route only: the dialog gives way to licenses and settings stays below.
    AppRoute* licenses = router.replace("/settings/licenses");
    EXPECT_EQ(namesOf(router), (QStringList{"home", "settings", "licenses"}));
    EXPECT_FALSE(dialog->isActive());
    // A replaced route finishes its future as well, so code that waits for the dialog is not left
    // hanging.
    EXPECT_TRUE(dialogDone.isFinished());

    // Builds a new home route instead of going back to the existing one, which is why the old
    // `home` is among the routes that became inactive.
    AppRoute* fresh = router.go("/");
    EXPECT_EQ(router.routes(), QList<AppRoute*>{fresh});
    EXPECT_TRUE(fresh->isCurrent());
    for (AppRoute* r : {home, settings, licenses}) {
        EXPECT_FALSE(r->isActive());
        EXPECT_FALSE(r->isCurrent());
    }
    // A replacement and removals are no page views; the new page is one.
    EXPECT_EQ(telemetry->events, (QStringList{"push home<-none", "push settings<-home",
                                              "push unknown<-settings", "push home<-none"}));
}

TEST(AppRouter, TelemetrySeesPushesAndPopsButNoIptvOpeningPop) {
    auto telemetry = std::make_shared<RecordingObserver>();
    AppRouter router(telemetry);
    router.push("/settings");
    // Only the push of this route appears in the expected list; its pop is held back from the
    // telemetry, while the unnamed sheet below shows both.
    router.openModal(sheet(), ModalOptions{"iptv-opening", {}, false});
    router.pop();
    router.openModal(sheet());
    router.pop();
    router.replace("/history");
    router.push("/favorites");
    // After the replacement and the push the stack is home, history, favorites, so index 1 is
    // history. It leaves without an entry, and the pop that follows names home as the route below
    // favorites.
    router.removeRoute(router.routes()[1]);
    router.pop();
    EXPECT_EQ(telemetry->events,
              (QStringList{"push home<-none", "push settings<-home", "push iptv-opening<-settings",
                           "push unknown<-settings", "pop unknown<-settings",
                           "push favorites<-history", "pop favorites<-home"}));
}

TEST(AppRouter, TheTelemetryObserverMakesPageViewsOfItsRoutes) {
    QStringList views;
    // The callback writes into `views` by reference, so the list is declared before the router and
    // outlives it. A view without a title is written with "-".
    auto pages = std::make_shared<TambNavigatorObserver>([&views](const PageViewData& view) {
        views << view.pageName + QLatin1Char('/') + view.pageTitle.value_or(QStringLiteral("-"));
    });
    AppRouter router(std::make_shared<TambRouteObserver>(pages));
    router.push("/settings");
    router.openModal(sheet(), ModalOptions{"iptv-opening", {}, false});
    router.pop();
    router.openModal(sheet());
    router.pop();
    // Covering settings with the sheet and popping it makes settings count as viewed again, hence
    // its second entry. The "iptv-opening" route adds no view, neither on its push nor on its pop.
    EXPECT_EQ(views, (QStringList{"home/home", "settings/settings", "unknown/-", "settings/settings"}));
}

TEST(AppRouter, RouteAwareViewsLearnWhenTheyAreCoveredAndUncovered) {
    AppRouter router;
    AppRoute* home = router.currentRoute();
    Aware aware;
    Aware other;
    router.appRouteObserver().subscribe(&aware, home);
    // The same subscription a second time must not double the notifications: one push below still
    // counts as 1.
    router.appRouteObserver().subscribe(&aware, home);
    router.push("/player");
    EXPECT_EQ(aware.pushedNext, 1);
    AppRoute* playerRoute = router.currentRoute();
    router.appRouteObserver().subscribe(&other, playerRoute);
    router.openModal(sheet());
    EXPECT_EQ(other.pushedNext, 1);
    router.pop();
    EXPECT_EQ(other.poppedNext, 1);
    // The pop uncovered the player and not home, so only the player's subscriber hears of it.
    EXPECT_EQ(aware.poppedNext, 0);
    router.pop();
    EXPECT_EQ(aware.poppedNext, 1);
    // After this, another push and pop over home leave both counters at 1.
    router.appRouteObserver().unsubscribe(&aware);
    router.push("/settings");
    router.pop();
    EXPECT_EQ(aware.pushedNext, 1);
    EXPECT_EQ(aware.poppedNext, 1);
}

TEST(AppRouter, NavigationOperationsPushTheirLocations) {
    AppRouter router;
    // Pairs a navigation call with the location and name it must produce. The call is stored as a
    // function so that it runs in the loop and not while the table is built.
    struct Case {
        std::function<AppRoute*()> go;
        QString location;
        QString name;
    };
    // Ids are encoded to stay one path segment: "a/b?c#d" becomes "a%2Fb%3Fc%23d". The browser's
    // path goes into the query, where its slashes can stay and only the space of "/a b" is
    // escaped.
    const std::vector<Case> cases = {
        {[&] { return router.goToEditSource("src-1"); }, "/edit-source/src-1", "edit-source"},
        {[&] { return router.goToServerFavorites("src-1"); }, "/source/src-1/favorites",
         "source-favorites"},
        {[&] { return router.goToEditSource("a/b?c#d"); }, "/edit-source/a%2Fb%3Fc%23d",
         "edit-source"},
        {[&] { return router.goToSourceDetail("s 1", "i/9"); }, "/source/s%201/detail/i%2F9",
         "source-detail"},
        {[&] { return router.goToBrowser("src-1"); }, "/browser/src-1", "browser"},
        {[&] { return router.goToBrowser("src-1", QStringLiteral("/a b")); },
         "/browser/src-1?path=/a%20b", "browser"},
        {[&] { return router.goToPdfViewer(QVariant::fromValue(PdfViewerArgs{})); }, "/viewer/pdf",
         "pdf-viewer"},
        {[&] { return router.goToImageViewer(QVariant::fromValue(ImageViewerArgs{})); },
         "/viewer/image",
         "image-viewer"},
        {[&] { return router.goToPlayer(QStringLiteral("item")); }, "/player", "player"},
        {[&] { return router.goToSettings(); }, "/settings", "settings"},
        {[&] { return router.goToHistory(); }, "/history", "history"},
        {[&] { return router.goToFavorites(); }, "/favorites", "favorites"},
        {[&] { return router.goToAddSource(); }, "/add-source", "add-source"},
    };
    for (const Case& c : cases) {
        AppRoute* route = c.go();
        EXPECT_EQ(route->location(), c.location);
        EXPECT_EQ(route->name(), c.name);
        // Each call leaves its route on top and nothing is popped in between, so the later cases
        // run on a growing stack.
        EXPECT_EQ(router.currentRoute(), route);
    }

    const LiveChannelGroupList groups = makeLiveChannelGroupList(
        {LiveChannelGroup{"News", {LiveChannel{"A", "News", {LiveSource{"http://127.0.0.1/a"}}}}}});
    AppRoute* live = router.goToLivePlayer(
        groups, QStringLiteral("http://127.0.0.1/e"),
        QVariantMap{{"Referer", "http://127.0.0.1/"}}, 4, QStringLiteral("iptv"));
    // The call names no starting channel or group, so both indexes are filled in as 0.
    EXPECT_EQ(live->arguments(),
              (QVariantMap{{"sourceId", "iptv"},
                           {"channelGroups", QVariant::fromValue(groups)},
                           {"initialChannelIndex", 0},
                           {"initialGroupIndex", 0},
                           {"httpHeaders", QVariantMap{{"Referer", "http://127.0.0.1/"}}},
                           {"epgUrl", "http://127.0.0.1/e"},
                           {"playlistRevision", 4}}));
    AppRoute* bare =
        router.goToLivePlayer(makeLiveChannelGroupList(), std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt);
    // An empty list is still handed over as a list object, so a page can read its size without a
    // null check.
    EXPECT_EQ(bare->arguments().value("channelGroups").value<LiveChannelGroupList>()->size(), 0u);
    // Values given as std::nullopt leave out their keys altogether instead of storing null. The
    // names come sorted, as QVariantMap orders its keys.
    EXPECT_EQ(bare->arguments().keys(),
              (QStringList{"channelGroups", "initialChannelIndex", "initialGroupIndex"}));
}

} // namespace
