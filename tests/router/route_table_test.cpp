/*
 * Tests the step from a location string to a page without building a router. matchLocation() finds
 * the route and its parameters, and buildPageArguments() joins them with the optional extra object
 * into arguments, a page key or a placeholder text. The functions that build locations are tested
 * by sending their output back through the match, so encoding and decoding must agree. Extras of a
 * wrong type have to be refused with RouteArgumentError.
 */
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "domain/epg/live_open.h"
#include "router/route_table.h"

using namespace kestro;

namespace {

// Members left out at the end of a case are empty, so {"/", "home", {}} expects no arguments and
// leaves the page key unchecked.
struct LocationCase {
    QString location;
    QString route;         // empty: no route matches
    QVariantMap arguments; // without an extra object
    QString pageKey;       // checked when not empty
};

// GoogleTest finds this by its name and argument type and prints the location for a case in place
// of the object's raw bytes.
void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.location.toStdString();
}

class LocationTable : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationTable, ResolvesToItsRouteAndArguments) {
    const LocationCase& c = GetParam();
    const RouteMatch match = matchLocation(c.location);
    if (c.route.isEmpty()) {
        // The streamed text is evaluated only when the expectation fails, that is when a route was
        // found, so `match.route` is not dereferenced for a location without one.
        EXPECT_FALSE(match.found()) << "matched " << match.route->name.toStdString();
        return;
    }
    ASSERT_TRUE(match.found());
    EXPECT_EQ(match.route->name, c.route);
    const RoutePageArguments page = buildPageArguments(match, {});
    EXPECT_EQ(page.arguments, c.arguments);
    // An empty key in the case skips the comparison; it does not ask for an empty key.
    if (!c.pageKey.isEmpty()) {
        EXPECT_EQ(page.pageKey, c.pageKey);
    }
}

using M = QVariantMap;

// The browser cases show the order of decoding. In "/a+b%2Bc%26d" each "+" turns into a space
// before the percent codes are read, giving "/a b+c&d"; the other way round, the encoded plus
// would end up as a space too. A missing `path` gives "/", while an empty one stays empty, and of
// two the first counts. In "i%2F9" the path is split at slashes before it is decoded, so the id
// keeps its slash. A fragment such as "#about" plays no part in the match.
INSTANTIATE_TEST_SUITE_P(
    Routes, LocationTable,
    ::testing::Values(
        LocationCase{"/", "home", {}},
        LocationCase{"/browser/s1", "browser", M{{"sourceId", "s1"}, {"path", "/"}},
                     "browser-s1-/"},
        LocationCase{"/browser/s1?path=/a", "browser", M{{"sourceId", "s1"}, {"path", "/a"}},
                     "browser-s1-/a"},
        // Path parameters are percent-decoded ("+" stays); the query is decoded as a form.
        LocationCase{"/browser/my%20share+x?path=%2FMovies%2Fa%20b", "browser",
                     M{{"sourceId", "my share+x"}, {"path", "/Movies/a b"}},
                     "browser-my share+x-/Movies/a b"},
        LocationCase{"/browser/s1?path=/a+b%2Bc%26d", "browser",
                     M{{"sourceId", "s1"}, {"path", "/a b+c&d"}}},
        LocationCase{"/browser/s1?path=%2F%E4%B8%AD%E6%96%87", "browser",
                     M{{"sourceId", "s1"}, {"path", "/中文"}}},
        LocationCase{"/browser/s1?path=", "browser", M{{"sourceId", "s1"}, {"path", ""}}},
        LocationCase{"/browser/s1?other=1&path=/x&path=/y", "browser",
                     M{{"sourceId", "s1"}, {"path", "/x"}}},
        LocationCase{"/source/s1", "source-browser", M{{"sourceId", "s1"}}},
        LocationCase{"/source/s1/detail/i%2F9", "source-detail",
                     M{{"sourceId", "s1"}, {"itemId", "i/9"}}},
        LocationCase{"/source/s1/library/l1", "source-library",
                     M{{"sourceId", "s1"}, {"libraryId", "l1"}, {"title", "内容"}}},
        LocationCase{"/source/s1/collection/c1", "source-collection",
                     M{{"sourceId", "s1"}, {"collectionId", "c1"}}},
        LocationCase{"/source/s1/search", "source-search", M{{"sourceId", "s1"}}},
        LocationCase{"/source/s1/favorites", "source-favorites", M{{"sourceId", "s1"}}},
        LocationCase{"/live-player", "live-player",
                     M{{"channelGroups", QVariantList{}},
                       {"initialChannelIndex", 0},
                       {"initialGroupIndex", 0}}},
        LocationCase{"/player", "player", {}}, LocationCase{"/viewer/image", "image-viewer", {}},
        LocationCase{"/viewer/pdf", "pdf-viewer", {}}, LocationCase{"/playlists", "playlists", {}},
        LocationCase{"/playlists/liked", "playlist-detail", M{{"id", "liked"}}},
        LocationCase{"/favorites", "favorites", {}}, LocationCase{"/history", "history", {}},
        LocationCase{"/settings", "settings", {}}, LocationCase{"/settings#about", "settings", {}},
        LocationCase{"/settings/licenses", "licenses", {}}, LocationCase{"/tags", "tags", {}},
        LocationCase{"/tags?tagId=7", "tags", M{{"tagId", "7"}}},
        LocationCase{"/tags/manage", "tag-management", {}},
        LocationCase{"/downloads", "downloads", {}},
        LocationCase{"/downloads/folder", "download-folder", {}},
        LocationCase{"/add-source", "add-source", {}},
        LocationCase{"/edit-source/abc", "edit-source", M{{"id", "abc"}}},
        // Nothing else matches: a parameter is never empty, segments match exactly.
        LocationCase{"/nowhere", "", {}}, LocationCase{"/settings/", "", {}},
        LocationCase{"/SETTINGS", "", {}}, LocationCase{"/browser", "", {}},
        LocationCase{"/browser/", "", {}}, LocationCase{"/browser/?path=/a", "", {}},
        LocationCase{"/edit-source/", "", {}}, LocationCase{"/source/s1/detail", "", {}},
        LocationCase{"/source/s1/detail/i1/more", "", {}}, LocationCase{"//", "", {}},
        LocationCase{"settings", "", {}}, LocationCase{"", "", {}}));

TEST(RouteTable, HasEveryRouteOnceInTableOrder) {
    // The full list in order: adding, dropping or moving a route in the table has to be repeated
    // here.
    const QStringList expected = {"home",          "browser",          "source-browser",
                                  "source-detail", "source-library",   "source-collection",
                                  "source-search", "source-favorites", "live-player",
                                  "player",        "image-viewer",     "pdf-viewer",
                                  "playlists",     "playlist-detail",  "favorites",
                                  "history",       "settings",         "licenses",
                                  "tags",          "tag-management",   "downloads",
                                  "download-folder", "add-source",   "edit-source"};
    QStringList names;
    for (const RouteDefinition& route : routeTable())
        names << route.name;
    EXPECT_EQ(names, expected);
    for (const RouteDefinition& route : routeTable()) {
        // Each pattern, with its parameters filled in, leads back to its own route.
        QString location = route.pattern;
        // A pattern like "/source/:sourceId/detail/:itemId" becomes "/source/x/detail/x". If an
        // earlier route also matched such a location, it would be returned instead and the check
        // would fail.
        location.replace(QRegularExpression(":[A-Za-z]+"), "x");
        // Compares addresses, so a match has to point into the table itself and not at a copy of
        // the definition.
        EXPECT_EQ(matchLocation(location).route, &route) << route.pattern.toStdString();
    }
}

TEST(RouteTable, PlaybackPagesAndTransitions) {
    QSet<QString> playback;
    // Collects only the routes that differ from the platform's default, so a route that gains a
    // transition fails the test until it is listed below.
    QMap<QString, RouteTransition> notDefault;
    for (const RouteDefinition& route : routeTable()) {
        if (route.playbackPage)
            playback << route.name;
        if (route.transition != RouteTransition::platformDefault) {
            notDefault.insert(route.name, route.transition);
        }
    }
    EXPECT_EQ(playback, (QSet<QString>{"player", "live-player"}));
    // The two viewers fade like the players although they are not in the playback set: the
    // transition and the playback flag are set independently.
    const QMap<QString, RouteTransition> expected = {{"browser", RouteTransition::none},
                                                     {"live-player", RouteTransition::fade},
                                                     {"player", RouteTransition::fade},
                                                     {"image-viewer", RouteTransition::fade},
                                                     {"pdf-viewer", RouteTransition::fade}};
    EXPECT_EQ(notDefault, expected);
}

TEST(RouteQuery, DecodesFormEncodedPairs) {
    // Of the two `a` pairs the first wins. "flag" has no "=" and gets an empty value, and the
    // empty piece between the two "&" is dropped. In `c` the "+" becomes a space and "%2B" a plus.
    const QMap<QString, QString> decoded = decodeQuery(u"a=1&b=x%26y&flag&&c=%E4%B8%AD+%2B&a=2");
    const QMap<QString, QString> expected = {{"a", "1"}, {"b", "x&y"}, {"flag", ""}, {"c", "中 +"}};
    EXPECT_EQ(decoded, expected);
}

TEST(RouteQuery, BrowserPathsRoundTrip) {
    // Holds characters with a meaning in a URL, an empty path, and text that already looks
    // encoded: "/a%2Fb" must come back unchanged and not as "/a/b", so its percent sign has to be
    // escaped as well.
    const QStringList paths = {"/",      "/Movies/a b", "/a+b", "/50% off", "/what?#frag",
                               "/x&y=z", "/中文/文件",  "",     "/a%2Fb",   "/trailing/"};
    for (const QString& path : paths) {
        const QString location = browserLocation("s1", path);
        const RouteMatch match = matchLocation(location);
        ASSERT_TRUE(match.found()) << location.toStdString();
        ASSERT_EQ(match.route->name, "browser");
        const auto page = buildPageArguments(match, {});
        EXPECT_EQ(page.arguments.value("path").toString(), path) << location.toStdString();
        // The page key is built from the decoded path, not from the form it has in the location.
        EXPECT_EQ(page.pageKey, "browser-s1-" + path);
    }
    // No path means no query at all. That is different from the empty path above, which survives
    // the round trip as an empty string; this location reads back as "/".
    EXPECT_EQ(browserLocation("s1", std::nullopt), "/browser/s1");
}

TEST(RoutePaths, IdsRoundTripAsOneSegment) {
    const QStringList ids = {"abc",  "a/b",  "what?x=1", "#frag", "50% off", "a+b",
                             "中文", "%2F",  "a b/c?d#e"};
    for (const QString& id : ids) {
        // The source id has a slash too, so both parameters must stay within their own segment for
        // the route to match.
        const QString location = sourceDetailLocation("s/1", id);
        const RouteMatch match = matchLocation(location);
        ASSERT_TRUE(match.found()) << location.toStdString();
        EXPECT_EQ(match.route->name, "source-detail") << location.toStdString();
        EXPECT_EQ(match.pathParameters.value("sourceId"), "s/1");
        EXPECT_EQ(match.pathParameters.value("itemId"), id) << location.toStdString();
    }
    EXPECT_EQ(sourceDetailLocation("s1", "i1"), "/source/s1/detail/i1");
    // Path decoding leaves a "+" as it is, yet the encoder writes it as "%2B", so the result reads
    // the same under either way of decoding.
    EXPECT_EQ(encodePathSegment("a+b/c"), "a%2Bb%2Fc");
}

TEST(RouteExtras, ViewerRoutesShowPlaceholderWithoutTheirObject) {
    const std::pair<const char*, const char*> cases[] = {{"/player", "No media selected"},
                                                         {"/viewer/image", "No image selected"},
                                                         {"/viewer/pdf", "No document selected"}};
    for (const auto& [location, text] : cases) {
        const RouteMatch match = matchLocation(location);
        // An invalid variant and one that holds a null pointer both count as no object.
        for (const QVariant& absent : {QVariant(), QVariant::fromValue(nullptr)}) {
            EXPECT_EQ(buildPageArguments(match, absent).placeholderText, QString(text));
        }
        // A plain string is accepted, so the type of a viewer's object is not checked at this
        // step; the router compares it with the type given to attachPage().
        const auto withObject = buildPageArguments(match, QVariant(QStringLiteral("obj")));
        EXPECT_FALSE(withObject.placeholderText) << location;
        // The object is the only argument, and its key depends on the route: "item" for the
        // player, "args" for the PDF viewer.
        EXPECT_EQ(withObject.arguments.size(), 1);
        EXPECT_EQ(withObject.arguments.first(), QVariant(QStringLiteral("obj")));
    }
    EXPECT_TRUE(
        buildPageArguments(matchLocation("/player"), QVariant("obj")).arguments.contains("item"));
    EXPECT_TRUE(buildPageArguments(matchLocation("/viewer/pdf"), QVariant("obj"))
                    .arguments.contains("args"));
}

TEST(RouteExtras, ExtraMapsGiveTheirValues) {
    auto library = buildPageArguments(matchLocation("/source/s1/library/l1"),
                                      M{{"title", "Films"}, {"itemType", "Movie"}});
    // The title from the extra takes the place of the route's default, and the path parameters
    // stay next to the extra's values.
    EXPECT_EQ(
        library.arguments,
        (M{{"sourceId", "s1"}, {"libraryId", "l1"}, {"title", "Films"}, {"itemType", "Movie"}}));
    auto collection =
        buildPageArguments(matchLocation("/source/s1/collection/c1"), M{{"title", "Box"}});
    // Without an extra this route has no title argument at all, unlike the library route with its
    // default.
    EXPECT_EQ(collection.arguments.value("title"), "Box");
    // The detail route reads only its path.
    auto detail = buildPageArguments(matchLocation("/source/s1/detail/i1"),
                                     M{{"title", "T"}, {"type", "Movie"}});
    EXPECT_EQ(detail.arguments, (M{{"sourceId", "s1"}, {"itemId", "i1"}}));

    const M headers{{"User-Agent", "Kestro"}};
    auto live = buildPageArguments(matchLocation("/live-player"),
                                   M{{"sourceId", "iptv1"},
                                     {"channelGroups", QVariantList{"g1", "g2"}},
                                     {"initialChannelIndex", 3.0}, // numbers from QML are doubles
                                     {"initialGroupIndex", qint64(1)},
                                     {"httpHeaders", headers},
                                     {"epgUrl", "http://127.0.0.1/epg.xml"},
                                     {"playlistRevision", 12}});
    // Whole numbers are accepted in whatever numeric type they arrive: the double 3.0 counts as
    // index 3. A fraction such as 1.5 is refused.
    EXPECT_EQ(live.arguments, (M{{"sourceId", "iptv1"},
                                 {"channelGroups", QVariantList{"g1", "g2"}},
                                 {"initialChannelIndex", qint64(3)},
                                 {"initialGroupIndex", qint64(1)},
                                 {"httpHeaders", headers},
                                 {"epgUrl", "http://127.0.0.1/epg.xml"},
                                 {"playlistRevision", qint64(12)}}));

    // The home page's typed list passes as the same list, not a copy.
    const LiveChannelGroupList typed = makeLiveChannelGroupList(
        {LiveChannelGroup{"News", {LiveChannel{"A", "News", {LiveSource{"http://127.0.0.1/a"}}}}}});
    auto shared = buildPageArguments(matchLocation("/live-player"),
                                     M{{"channelGroups", QVariant::fromValue(typed)}});
    // Compares the pointers behind the two lists, since lists with equal contents could still be
    // copies.
    EXPECT_EQ(shared.arguments.value("channelGroups").value<LiveChannelGroupList>().get(),
              typed.get());
}

TEST(RouteExtras, ValuesOfAnotherTypeAreRefused) {
    // Values are refused and not converted: the text "1" is no index and the number 5 no title.
    // The check reaches into nested maps, so a header with the number 1 as its value fails as
    // well. The first library case and the bare list for the live player are wrong as a whole,
    // since the extra has to be a map.
    const std::pair<const char*, QVariant> cases[] = {
        {"/source/s1/library/l1", QVariant("not a map")},
        {"/source/s1/library/l1", M{{"title", 5}}},
        {"/source/s1/library/l1", M{{"itemType", QVariantList{}}}},
        {"/source/s1/collection/c1", M{{"title", true}}},
        {"/live-player", QVariant(QVariantList{})},
        {"/live-player", M{{"channelGroups", "g1"}}},
        {"/live-player", M{{"initialChannelIndex", "1"}}},
        {"/live-player", M{{"initialGroupIndex", 1.5}}},
        {"/live-player", M{{"httpHeaders", M{{"X-Count", 1}}}}},
        {"/live-player", M{{"httpHeaders", "a=b"}}},
        {"/live-player", M{{"epgUrl", 7}}},
        {"/live-player", M{{"playlistRevision", "3"}}},
        {"/live-player", M{{"sourceId", 1}}},
    };
    for (const auto& [location, extra] : cases) {
        EXPECT_THROW(buildPageArguments(matchLocation(location), extra), RouteArgumentError)
            << location << " " << extra.typeName();
    }
}

} // namespace
