#pragma once

#include <QMap>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <span>

#include "toolkit/kestro_error.h"

namespace kestro {

// How a page comes and goes: the platform's standard slide, no animation at all, or a 300 ms
// fade both ways (the playback pages and the viewers).
enum class RouteTransition { platformDefault, none, fade };
QString toWire(RouteTransition transition);

// An extra value of another type than the route's page takes. It is the caller's programming
// error: nothing is pushed.
class RouteArgumentError : public KestroError {
public:
    using KestroError::KestroError;
};

// One row of the route table.
struct RouteDefinition {
    QString pattern;  // "/source/:sourceId/detail/:itemId"
    QString name;     // "source-detail"
    QString pageType; // the page component, a type of the QML module "Kestro"
    RouteTransition transition = RouteTransition::platformDefault;
    // The page is a playback page: the playback route observer counts it.
    bool playbackPage = false;
    // Shown centred instead of the page when the route's extra object is missing.
    QString missingExtraText;
};

// Every route, in table order. All are top-level.
std::span<const RouteDefinition> routeTable();
const RouteDefinition* findRouteByName(QStringView name);

// The route a location resolves to, with its parameters. Path parameters are percent-decoded
// ("+" stays "+": paths are not form data); query parameters are decoded as form data.
struct RouteMatch {
    const RouteDefinition* route = nullptr; // nullptr when no route matches
    QString location;                       // as requested
    QString path;                           // the location without query and fragment
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;

    bool found() const { return route != nullptr; }
};

RouteMatch matchLocation(const QString& location);

// Query decoding and encoding as form data: "+" stands for a space, and encoding writes a
// space as "%20" and "+" as "%2B", so values round-trip whatever they hold. Where a key
// repeats, its first value counts.
QMap<QString, QString> decodeQuery(QStringView query);
QString encodeQueryComponent(const QString& value);

// A value as one path segment: everything but the unreserved characters is percent-encoded,
// so an id holding "/", "?", "#", "%" or "+" stays one parameter and comes back unchanged.
QString encodePathSegment(const QString& value);

// "/browser/" + sourceId, with the query parameter "path" when a path is given.
QString browserLocation(const QString& sourceId, const std::optional<QString>& path);
// "/source/<sourceId>/detail/<itemId>", both encoded.
QString sourceDetailLocation(const QString& sourceId, const QString& itemId);
// "/source/<sourceId>/<page>", and "/<id>" after it when given ("library", "collection"):
// the source's own pages, ids encoded.
QString sourcePageLocation(const QString& sourceId, const QString& page,
                           const std::optional<QString>& id = std::nullopt);

// What a matched route hands its page.
struct RoutePageArguments {
    // The page's arguments by name; optional arguments that are absent are left out.
    QVariantMap arguments;
    QString pageKey;
    // Set when the route shows this text instead of its page (a viewer without its object).
    std::optional<QString> placeholderText;
};

// Builds the page arguments of a matched route from its parameters and the extra object.
// Throws RouteArgumentError when the extra object, or a value of an extra map, has another
// type than the page takes.
RoutePageArguments buildPageArguments(const RouteMatch& match, const QVariant& extra);

// An extra value that counts as not given: none at all, or null.
bool isAbsentValue(const QVariant& value);

} // namespace kestro
