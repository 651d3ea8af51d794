/*
 * Keeps a stack of routes and changes it in one fixed sequence: build the new route if there is
 * one, edit stack_, recompute the flags, tell the observers, then let afterChange emit the signals
 * and finish the routes that left. Building comes before the edit, so a location that throws
 * leaves the stack as it was. The constructor places a first route, and pop and removeRoute refuse
 * to take it, so stack_ is not empty between calls until the destructor runs. Routes made from a
 * location take their content from the route table and from pages_; the goTo methods compose a
 * location and an extra object and hand them to push.
 */
#include "router/app_router.h"

#include <QQmlEngine>

#include "presentation/app_window.h"
#include "router/route_pages.h"

namespace kestro {

namespace {

const QString kHomeRoute = QStringLiteral("home");

RouteComponent notFoundPage(const QString& location) {
    return RouteComponent::ofType(QStringLiteral("RouteNotFoundPage"),
                                  {{QStringLiteral("path"), location}});
}

} // namespace

// Observers are told in the order they are added here: app, playback, then telemetry if given.
AppRouter::AppRouter(std::shared_ptr<RouteObserver> telemetryObserver, QObject* parent,
                     CancellableTimerStarter snackBarTimers)
    : QObject(parent), appRouteObserver_(std::make_shared<AppRouteObserver>()),
      playbackRouteObserver_(std::make_shared<PlaybackRouteObserver>()),
      snackBars_(std::move(snackBarTimers)) {
    observers_.push_back(appRouteObserver_);
    observers_.push_back(playbackRouteObserver_);
    if (telemetryObserver) {
        observers_.push_back(std::make_shared<TelemetryRouteFilter>(std::move(telemetryObserver),
                                                                    pageViewIgnoredRouteNames()));
    }
    // Must run before the first route is built, because makeLocationRoute looks in pages_ at once
    // and does not look again later.
    attachBuiltPages(*this);

    // The navigator starts at "/".
    AppRoute* home = makeLocationRoute(QStringLiteral("/"), {});
    place(home);
    refreshFlags();
    // No signal is emitted here and lastCurrent_ stays null, so the first later change also emits
    // currentRouteChanged.
    for (const auto& observer : observersSnapshot())
        observer->didPush(home, nullptr);
}

AppRouter::~AppRouter() {
    // Routes still on the stack end with the navigator; their awaiters complete.
    const QList<AppRoute*> left = stack_;
    // The stack is emptied before the routes lose their navigator, so currentRoute() already
    // answers nullptr by then.
    stack_.clear();
    for (AppRoute* route : left)
        route->navigator_ = nullptr;
}

void AppRouter::attachPage(const QString& routeName, const QString& qmlTypeName,
                           QMetaType extraType) {
    attachPageUrl(routeName, AppWindow::moduleTypeUrl(qmlTypeName), extraType);
}

void AppRouter::attachPageUrl(const QString& routeName, const QUrl& url, QMetaType extraType) {
    // Attaching the same name again replaces both the URL and the extra type. Routes already built
    // keep the URL they were given.
    pages_.insert(routeName, AttachedPage{url, extraType});
}

bool AppRouter::hasAttachedPage(const QString& routeName) const {
    return pages_.contains(routeName);
}

AppRoute* AppRouter::makeRoute() {
    auto* route = new AppRoute(this);
    // QML receives routes from invokables; they stay the navigator's.
    QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);
    return route;
}

// Passes when there is nothing to compare: an unknown location, an absent extra, a route with no
// attached page, or a page attached without a type. Otherwise it returns quietly or throws, and it
// never converts the extra.
void AppRouter::checkExtraType(const RouteMatch& match, const QVariant& extra) const {
    if (!match.found() || isAbsentValue(extra))
        return;
    const auto attached = pages_.constFind(match.route->name);
    if (attached == pages_.cend() || !attached->extraType.isValid())
        return;
    const QMetaType expected = attached->extraType;
    if (extra.metaType() == expected)
        return;
    // The types differ, but a pointer to a subclass is still accepted. With Base* expected, a
    // Derived* extra passes through inherits(), while a null pointer or an unrelated class goes on
    // to the throw.
    if ((expected.flags() & QMetaType::PointerToQObject) && expected.metaObject()) {
        const QObject* object = extra.value<QObject*>();
        if (object && object->metaObject()->inherits(expected.metaObject()))
            return;
    }
    throw RouteArgumentError(QStringLiteral("%1: the extra object must be %2, not %3")
                                 .arg(match.route->name, QString::fromUtf8(expected.name()),
                                      QString::fromUtf8(extra.typeName())));
}

// Builds a route without touching the stack; the caller places it. The content is chosen in a
// fixed order: unknown location, placeholder text, attached page, the home route, and last the
// not-found page. A placeholder therefore wins even when a page is attached under the same name.
AppRoute* AppRouter::makeLocationRoute(const QString& location, const QVariant& extra) {
    const RouteMatch match = matchLocation(location);
    RoutePageArguments page = buildPageArguments(match, extra);
    // Checked before makeRoute, so a refused extra leaves no half-filled route behind.
    checkExtraType(match, extra);

    AppRoute* route = makeRoute();
    route->location_ = location;
    route->pageKey_ = page.pageKey;
    route->extra_ = extra;
    route->pathParameters_ = match.pathParameters;
    route->queryParameters_ = match.queryParameters;
    if (!match.found()) {
        // Returns before a name is copied, as there is no definition to take it from. A known
        // route whose page is not attached ends up with the same component but does carry its
        // name.
        route->content_ = RouteContent::notFound;
        route->component_ = notFoundPage(location);
        return route;
    }
    const RouteDefinition& definition = *match.route;
    route->name_ = definition.name;
    route->pageType_ = definition.pageType;
    route->transition_ = definition.transition;
    route->playbackPage_ = definition.playbackPage;
    route->arguments_ = std::move(page.arguments);
    if (page.placeholderText) {
        route->content_ = RouteContent::placeholder;
        route->component_ =
            RouteComponent::ofType(QStringLiteral("RoutePlaceholderPage"),
                                   {{QStringLiteral("text"), *page.placeholderText}});
    } else if (const auto attached = pages_.constFind(definition.name); attached != pages_.cend()) {
        route->content_ = RouteContent::page;
        route->component_.url = attached->url;
        // Read from the route, because page.arguments was moved into it above.
        route->component_.properties = route->arguments_;
    } else if (definition.name == kHomeRoute) {
        route->content_ = RouteContent::empty;
    } else {
        // A screen that is not there yet reads as a page that is not found, with a way home.
        route->content_ = RouteContent::notFound;
        route->component_ = notFoundPage(location);
    }
    return route;
}

void AppRouter::place(AppRoute* route) {
    stack_.append(route);
    route->navigator_ = this;
}

AppRoute* AppRouter::below(qsizetype index) const {
    return index > 0 && index <= stack_.size() ? stack_[index - 1] : nullptr;
}

// Returns a copy, so a loop over it keeps valid iterators and holds the observers alive whatever
// they do while being told.
std::vector<std::shared_ptr<RouteObserver>> AppRouter::observersSnapshot() const {
    return observers_;
}

// Walks from the top down, so pageAbove tells whether a non-modal route lies higher up. In a stack
// of home, dialog, page, the page is current and the dialog covered; in home, page, dialog,
// nothing is covered. Routes that are not modal never count as covered.
void AppRouter::refreshFlags() {
    bool pageAbove = false;
    for (qsizetype i = stack_.size() - 1; i >= 0; --i) {
        AppRoute* route = stack_[i];
        route->setCurrent(i == stack_.size() - 1);
        route->setCovered(route->isModal() && pageAbove);
        if (!route->isModal())
            pageAbove = true;
    }
}

// The last step of a change. Routes that left are finished after the observers and signals, so
// whoever awaits a completion resumes with the stack already in its new state.
void AppRouter::afterChange(const QList<AppRoute*>& left, const QVariantList& results) {
    emit stackChanged();
    if (lastCurrent_ != currentRoute()) {
        lastCurrent_ = currentRoute();
        emit currentRouteChanged();
    }
    // value() yields an invalid QVariant past the end of the list, so callers may pass no results
    // at all, as go and replace do.
    for (qsizetype i = 0; i < left.size(); ++i)
        left[i]->finish(results.value(i));
}

AppRoute* AppRouter::push(const QString& location, const QVariant& extra) {
    AppRoute* route = makeLocationRoute(location, extra);
    // Read before place(), after which currentRoute() would be the new route itself.
    AppRoute* previous = currentRoute();
    place(route);
    refreshFlags();
    for (const auto& observer : observersSnapshot())
        observer->didPush(route, previous);
    afterChange({}, {});
    return route;
}

// Bypasses the route table: no location, page key or extra type check applies, and the component's
// properties double as the route's arguments.
AppRoute* AppRouter::pushPage(const RouteComponent& page, const QString& name) {
    AppRoute* route = makeRoute();
    route->name_ = name;
    route->content_ = RouteContent::page;
    route->component_ = page;
    route->arguments_ = page.properties;
    AppRoute* previous = currentRoute();
    place(route);
    refreshFlags();
    for (const auto& observer : observersSnapshot())
        observer->didPush(route, previous);
    afterChange({}, {});
    return route;
}

// Goes through the same steps as a page push, so observers hear didPush for a dialog too, and the
// route below stops being current.
AppRoute* AppRouter::openModal(const RouteComponent& content, const ModalOptions& options) {
    AppRoute* route = makeRoute();
    route->name_ = options.name;
    route->modal_ = true;
    route->barrierColor_ = options.barrierColor;
    route->barrierDismissible_ = options.barrierDismissible;
    route->backDismissible_ = options.backDismissible;
    route->content_ = RouteContent::page;
    route->component_ = content;
    route->arguments_ = content.properties;
    AppRoute* previous = currentRoute();
    place(route);
    refreshFlags();
    for (const auto& observer : observersSnapshot())
        observer->didPush(route, previous);
    afterChange({}, {});
    return route;
}

// The new route is built while the old stack is still in place, so a RouteArgumentError changes
// nothing.
AppRoute* AppRouter::go(const QString& location, const QVariant& extra) {
    AppRoute* route = makeLocationRoute(location, extra);
    const QList<AppRoute*> old = stack_;
    stack_.clear();
    // Cleared before any observer is told: PlaybackRouteObserver recognises departed routes by
    // their missing navigator.
    for (AppRoute* r : old)
        r->navigator_ = nullptr;
    place(route);
    refreshFlags();
    // refreshFlags reaches only routes on the stack, so the departed ones are reset by hand.
    for (AppRoute* r : old) {
        r->setCurrent(false);
        r->setCovered(false);
    }
    const auto observers = observersSnapshot();
    // Told from the top down, each with its former neighbour below. For an old stack a, b, c the
    // calls are c with b, b with a, and a with nullptr.
    for (qsizetype i = old.size() - 1; i >= 0; --i) {
        for (const auto& observer : observers)
            observer->didRemove(old[i], i > 0 ? old[i - 1] : nullptr);
    }
    for (const auto& observer : observers)
        observer->didPush(route, nullptr);
    QList<AppRoute*> left(old.rbegin(), old.rend());
    afterChange(left, {});
    return route;
}

AppRoute* AppRouter::replace(const QString& location, const QVariant& extra) {
    AppRoute* route = makeLocationRoute(location, extra);
    // takeLast needs a non-empty stack, which the lasting first route guarantees. That first route
    // may itself be replaced here.
    AppRoute* old = stack_.takeLast();
    old->navigator_ = nullptr;
    old->setCurrent(false);
    old->setCovered(false);
    place(route);
    refreshFlags();
    for (const auto& observer : observersSnapshot())
        observer->didReplace(route, old);
    afterChange({old}, {});
    return route;
}

bool AppRouter::pop(const QVariant& result) {
    if (stack_.size() <= 1)
        return false;
    AppRoute* route = stack_.takeLast();
    route->navigator_ = nullptr;
    route->setCurrent(false);
    route->setCovered(false);
    refreshFlags();
    // Not null, since at least two routes were there before the pop.
    AppRoute* newTop = currentRoute();
    for (const auto& observer : observersSnapshot())
        observer->didPop(route, newTop);
    afterChange({route}, {result});
    return true;
}

// Pops one route at a time, so each gets its own didPop and finishes with an empty result. In a
// stack a, b, c, d, closing b pops d, c and then b; closing a pops d, c and b, then stops as pop
// refuses the first route.
void AppRouter::popRouteAndAbove(AppRoute* route) {
    if (!route || route->navigator() != this)
        return;
    // Bounded by the stack as it is now, so an observer that pushes on pops cannot loop.
    for (qsizetype budget = stack_.size(); budget > 0 && route->isActive(); --budget) {
        // Must be read before the pop: it tells whether this round takes the requested route
        // itself, which ends the loop.
        const bool wasCurrent = currentRoute() == route;
        if (!pop())
            return;
        if (wasCurrent)
            return;
    }
}

bool AppRouter::removeRoute(AppRoute* route, const QVariant& result) {
    const qsizetype index = route ? stack_.indexOf(route) : -1;
    // Covers three cases at once: null and a route not on the stack give -1, the first route gives
    // 0.
    if (index <= 0)
        return false;
    if (index == stack_.size() - 1)
        return pop(result);
    stack_.removeAt(index);
    route->navigator_ = nullptr;
    route->setCurrent(false);
    route->setCovered(false);
    // Needed although the top stays the same: taking out a page can uncover a dialog that lay
    // beneath it.
    refreshFlags();
    // The index still points just past the lower neighbour. Removing b from a, b, c has index 1,
    // so previous is a.
    AppRoute* previous = stack_[index - 1];
    for (const auto& observer : observersSnapshot())
        observer->didRemove(route, previous);
    afterChange({route}, {result});
    return true;
}

QList<AppRoute*> AppRouter::routes() const {
    return stack_;
}

AppRoute* AppRouter::currentRoute() const {
    return stack_.isEmpty() ? nullptr : stack_.last();
}

void AppRouter::setNavigatorView(QQuickItem* view) {
    // Held in a QPointer, so it becomes null by itself when the view is destroyed.
    rootNavigatorKey_.view_ = view;
}

// The item travels as the extra object, so push throws if the attached page expects another type.
AppRoute* AppRouter::goToPlayer(const QVariant& item) {
    return push(QStringLiteral("/player"), item);
}

// Optional values that are not set leave their key out of the map instead of storing a null.
// Playback starts at channel 0 of group 0.
AppRoute* AppRouter::goToLivePlayer(const LiveChannelGroupList& channelGroups,
                                    const std::optional<QString>& epgUrl,
                                    const std::optional<QVariantMap>& httpHeaders,
                                    const std::optional<qint64>& playlistRevision,
                                    const std::optional<QString>& sourceId) {
    QVariantMap extra;
    if (sourceId)
        extra.insert(QStringLiteral("sourceId"), *sourceId);
    extra.insert(QStringLiteral("channelGroups"), QVariant::fromValue(channelGroups));
    extra.insert(QStringLiteral("initialChannelIndex"), 0);
    extra.insert(QStringLiteral("initialGroupIndex"), 0);
    if (httpHeaders)
        extra.insert(QStringLiteral("httpHeaders"), *httpHeaders);
    if (epgUrl)
        extra.insert(QStringLiteral("epgUrl"), *epgUrl);
    if (playlistRevision)
        extra.insert(QStringLiteral("playlistRevision"), *playlistRevision);
    return push(QStringLiteral("/live-player"), extra);
}

AppRoute* AppRouter::goToBrowser(const QString& sourceId, const std::optional<QString>& path) {
    return push(browserLocation(sourceId, path));
}

AppRoute* AppRouter::goToEditSource(const QString& id) {
    // The id is encoded because it becomes part of a path, where a raw slash would read as a
    // separator.
    return push(QStringLiteral("/edit-source/") + encodePathSegment(id));
}

AppRoute* AppRouter::goToServerFavorites(const QString& sourceId) {
    return push(QStringLiteral("/source/") + encodePathSegment(sourceId) +
                QStringLiteral("/favorites"));
}

AppRoute* AppRouter::goToSourceDetail(const QString& sourceId, const QString& itemId) {
    return push(sourceDetailLocation(sourceId, itemId));
}

AppRoute* AppRouter::goToPdfViewer(const QVariant& args) {
    return push(QStringLiteral("/viewer/pdf"), args);
}

AppRoute* AppRouter::goToImageViewer(const QVariant& args) {
    return push(QStringLiteral("/viewer/image"), args);
}

AppRoute* AppRouter::goToSettings() {
    return push(QStringLiteral("/settings"));
}
AppRoute* AppRouter::goToHistory() {
    return push(QStringLiteral("/history"));
}
AppRoute* AppRouter::goToFavorites() {
    return push(QStringLiteral("/favorites"));
}
AppRoute* AppRouter::goToAddSource() {
    return push(QStringLiteral("/add-source"));
}

} // namespace kestro
