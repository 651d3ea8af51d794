#include "router/route_table.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <array>
#include <cmath>

#include "domain/epg/live_open.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {

const QString kLibraryDefaultTitle = QStringLiteral("内容");

std::array<RouteDefinition, 24> makeTable() {
    using T = RouteTransition;
    constexpr T D = T::platformDefault;
    return {{
        {u"/"_s, u"home"_s, u"HomePage"_s, D, false, {}},
        {u"/browser/:sourceId"_s, u"browser"_s, u"BrowserPage"_s, T::none, false, {}},
        {u"/source/:sourceId"_s, u"source-browser"_s, u"SourceBrowserPage"_s, D, false, {}},
        {u"/source/:sourceId/detail/:itemId"_s,
         u"source-detail"_s,
         u"SourceDetailPage"_s,
         D,
         false,
         {}},
        {u"/source/:sourceId/library/:libraryId"_s,
         u"source-library"_s,
         u"LibraryCategoryPage"_s,
         D,
         false,
         {}},
        {u"/source/:sourceId/collection/:collectionId"_s,
         u"source-collection"_s,
         u"SourceCollectionPage"_s,
         D,
         false,
         {}},
        {u"/source/:sourceId/search"_s, u"source-search"_s, u"SourceSearchPage"_s, D, false, {}},
        {u"/source/:sourceId/favorites"_s,
         u"source-favorites"_s,
         u"SourceFavoritesPage"_s,
         D,
         false,
         {}},
        {u"/live-player"_s, u"live-player"_s, u"LivePlayerPage"_s, T::fade, true, {}},
        {u"/player"_s, u"player"_s, u"PlayerPage"_s, T::fade, true, u"No media selected"_s},
        {u"/viewer/image"_s, u"image-viewer"_s, u"ImageGalleryPage"_s, T::fade, false,
         u"No image selected"_s},
        {u"/viewer/pdf"_s, u"pdf-viewer"_s, u"PdfViewerPage"_s, T::fade, false,
         u"No document selected"_s},
        {u"/playlists"_s, u"playlists"_s, u"PlaylistPage"_s, D, false, {}},
        {u"/playlists/:id"_s, u"playlist-detail"_s, u"PlaylistDetailPage"_s, D, false, {}},
        {u"/favorites"_s, u"favorites"_s, u"FavoritesPage"_s, D, false, {}},
        {u"/history"_s, u"history"_s, u"HistoryPage"_s, D, false, {}},
        {u"/settings"_s, u"settings"_s, u"SettingsPage"_s, D, false, {}},
        {u"/settings/licenses"_s, u"licenses"_s, u"LicensesPage"_s, D, false, {}},
        {u"/tags"_s, u"tags"_s, u"TaggedVideosPage"_s, D, false, {}},
        {u"/tags/manage"_s, u"tag-management"_s, u"TagManagementPage"_s, D, false, {}},
        {u"/downloads"_s, u"downloads"_s, u"DownloadPage"_s, D, false, {}},
        {u"/downloads/folder"_s, u"download-folder"_s, u"DownloadFolderPage"_s, D, false, {}},
        {u"/add-source"_s, u"add-source"_s, u"AddSourcePage"_s, D, false, {}},
        {u"/edit-source/:id"_s, u"edit-source"_s, u"EditSourcePage"_s, D, false, {}},
    }};
}

const std::array<RouteDefinition, 24>& table() {
    static const std::array<RouteDefinition, 24> routes = makeTable();
    return routes;
}

// "/" has no segments; "/a/b" has "a" and "b"; "/a/" has "a" and an empty one.
QStringList segmentsOf(const QString& path) {
    if (path == u"/")
        return {};
    return path.mid(1).split(u'/');
}

bool matchPattern(const RouteDefinition& route, const QStringList& segments,
                  QMap<QString, QString>& parameters) {
    const QStringList pattern = segmentsOf(route.pattern);
    if (pattern.size() != segments.size())
        return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& expected = pattern[i];
        if (expected.startsWith(u':')) {
            // A parameter is required: an empty segment never fills it.
            if (segments[i].isEmpty())
                return false;
            found.insert(expected.mid(1), QUrl::fromPercentEncoding(segments[i].toUtf8()));
        } else if (expected != segments[i]) {
            return false;
        }
    }
    parameters = std::move(found);
    return true;
}

QString decodeComponent(QStringView text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

std::optional<QVariantMap> asMap(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> asWholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Numbers from QML arrive as doubles; a whole value is a whole number.
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

[[noreturn]] void typeError(const RouteMatch& match, const QString& what, const QString& expected,
                            const QVariant& got) {
    throw RouteArgumentError(QStringLiteral("%1: %2 must be %3, not %4")
                                 .arg(match.route->name, what, expected,
                                      QString::fromUtf8(got.typeName() ? got.typeName() : "none")));
}

// The extra map of a route, or an empty map when there is none.
QVariantMap extraMap(const RouteMatch& match, const QVariant& extra) {
    if (isAbsentValue(extra))
        return {};
    auto map = asMap(extra);
    if (!map)
        typeError(match, QStringLiteral("the extra object"), QStringLiteral("a map"), extra);
    return *map;
}

std::optional<QString> optionalText(const RouteMatch& match, const QVariantMap& map,
                                    const QString& key) {
    const QVariant value = map.value(key);
    if (isAbsentValue(value))
        return std::nullopt;
    if (!isText(value))
        typeError(match, u'"' + key + u'"', QStringLiteral("text"), value);
    return value.toString();
}

std::optional<qint64> optionalWholeNumber(const RouteMatch& match, const QVariantMap& map,
                                          const QString& key) {
    const QVariant value = map.value(key);
    if (isAbsentValue(value))
        return std::nullopt;
    auto number = asWholeNumber(value);
    if (!number)
        typeError(match, u'"' + key + u'"', QStringLiteral("a whole number"), value);
    return number;
}

void buildLivePlayer(const RouteMatch& match, const QVariant& extra, QVariantMap& args) {
    const QVariantMap map = extraMap(match, extra);
    if (auto sourceId = optionalText(match, map, QStringLiteral("sourceId"))) {
        args.insert(QStringLiteral("sourceId"), *sourceId);
    }
    const QVariant groups = map.value(QStringLiteral("channelGroups"));
    if (isAbsentValue(groups)) {
        args.insert(QStringLiteral("channelGroups"), QVariantList{});
    } else if (groups.typeId() == QMetaType::QVariantList ||
               groups.metaType() == QMetaType::fromType<LiveChannelGroupList>()) {
        // The typed list passes as it is; the page reads either form.
        args.insert(QStringLiteral("channelGroups"), groups);
    } else {
        typeError(match, QStringLiteral("\"channelGroups\""), QStringLiteral("a list"), groups);
    }
    for (const QString& key : {u"initialChannelIndex"_s, u"initialGroupIndex"_s}) {
        args.insert(key, optionalWholeNumber(match, map, key).value_or(0));
    }
    const QVariant headers = map.value(QStringLiteral("httpHeaders"));
    if (!isAbsentValue(headers)) {
        auto headerMap = asMap(headers);
        if (!headerMap) {
            typeError(match, QStringLiteral("\"httpHeaders\""), QStringLiteral("a map"), headers);
        }
        for (auto it = headerMap->cbegin(); it != headerMap->cend(); ++it) {
            if (!isText(it.value())) {
                typeError(match, QStringLiteral("the header \"%1\"").arg(it.key()),
                          QStringLiteral("text"), it.value());
            }
        }
        args.insert(QStringLiteral("httpHeaders"), *headerMap);
    }
    if (auto epgUrl = optionalText(match, map, QStringLiteral("epgUrl"))) {
        args.insert(QStringLiteral("epgUrl"), *epgUrl);
    }
    if (auto revision = optionalWholeNumber(match, map, QStringLiteral("playlistRevision"))) {
        args.insert(QStringLiteral("playlistRevision"), *revision);
    }
}

} // namespace

QString toWire(RouteTransition transition) {
    switch (transition) {
    case RouteTransition::platformDefault:
        return QStringLiteral("default");
    case RouteTransition::none:
        return QStringLiteral("none");
    case RouteTransition::fade:
        return QStringLiteral("fade");
    }
    return {};
}

std::span<const RouteDefinition> routeTable() {
    return table();
}

const RouteDefinition* findRouteByName(QStringView name) {
    for (const RouteDefinition& route : table()) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

bool isAbsentValue(const QVariant& value) {
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

QMap<QString, QString> decodeQuery(QStringView query) {
    QMap<QString, QString> parameters;
    for (QStringView pair : query.split(u'&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf(u'=');
        const QString key = decodeComponent(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : decodeComponent(pair.mid(equals + 1));
        if (!parameters.contains(key))
            parameters.insert(key, value);
    }
    return parameters;
}

QString encodeQueryComponent(const QString& value) {
    // Slashes stay readable; everything else but the unreserved characters is escaped.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("/")));
}

QString encodePathSegment(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString browserLocation(const QString& sourceId, const std::optional<QString>& path) {
    QString location = QStringLiteral("/browser/") + encodePathSegment(sourceId);
    if (path)
        location += QStringLiteral("?path=") + encodeQueryComponent(*path);
    return location;
}

QString sourceDetailLocation(const QString& sourceId, const QString& itemId) {
    return sourcePageLocation(sourceId, QStringLiteral("detail"), itemId);
}

QString sourcePageLocation(const QString& sourceId, const QString& page,
                           const std::optional<QString>& id) {
    QString location = QStringLiteral("/source/") + encodePathSegment(sourceId) + u'/' + page;
    if (id)
        location += u'/' + encodePathSegment(*id);
    return location;
}

RouteMatch matchLocation(const QString& location) {
    RouteMatch match;
    match.location = location;
    QStringView rest(location);
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.left(hash);
    QStringView query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    match.path = rest.toString();
    match.queryParameters = decodeQuery(query);
    if (!match.path.startsWith(u'/'))
        return match;

    const QStringList segments = segmentsOf(match.path);
    for (const RouteDefinition& route : table()) {
        if (matchPattern(route, segments, match.pathParameters)) {
            match.route = &route;
            return match;
        }
    }
    return match;
}

RoutePageArguments buildPageArguments(const RouteMatch& match, const QVariant& extra) {
    RoutePageArguments page;
    page.pageKey = match.location;
    if (!match.found())
        return page;

    QVariantMap& args = page.arguments;
    for (auto it = match.pathParameters.cbegin(); it != match.pathParameters.cend(); ++it) {
        args.insert(it.key(), it.value());
    }
    const QString& name = match.route->name;
    if (name == u"browser") {
        const QString path =
            match.queryParameters.value(QStringLiteral("path"), QStringLiteral("/"));
        args.insert(QStringLiteral("path"), path);
        page.pageKey =
            QStringLiteral("browser-") + match.pathParameters.value("sourceId") + u'-' + path;
    } else if (name == u"source-library") {
        const QVariantMap map = extraMap(match, extra);
        args.insert(
            QStringLiteral("title"),
            optionalText(match, map, QStringLiteral("title")).value_or(kLibraryDefaultTitle));
        if (auto itemType = optionalText(match, map, QStringLiteral("itemType"))) {
            args.insert(QStringLiteral("itemType"), *itemType);
        }
    } else if (name == u"source-collection") {
        const QVariantMap map = extraMap(match, extra);
        if (auto title = optionalText(match, map, QStringLiteral("title"))) {
            args.insert(QStringLiteral("title"), *title);
        }
    } else if (name == u"live-player") {
        buildLivePlayer(match, extra, args);
    } else if (name == u"player" || name == u"image-viewer" || name == u"pdf-viewer") {
        // The page's object itself; its type is checked against the attached page's.
        if (isAbsentValue(extra)) {
            page.placeholderText = match.route->missingExtraText;
        } else {
            args.insert(name == u"player" ? QStringLiteral("item") : QStringLiteral("args"), extra);
        }
    } else if (name == u"download-folder") {
        // A DownloadFolderArgs, checked against the attached page's type.
        if (!isAbsentValue(extra))
            args.insert(QStringLiteral("args"), extra);
    } else if (name == u"tags") {
        if (match.queryParameters.contains(QStringLiteral("tagId"))) {
            args.insert(QStringLiteral("tagId"), match.queryParameters.value("tagId"));
        }
    }
    return page;
}

} // namespace kestro
