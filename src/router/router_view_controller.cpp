#include "router/router_view_controller.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include "core/logging/debug_console.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "router/app_router.h"
#include "router/router_qml.h"

namespace kestro {

namespace {

void fitTo(QQuickItem* item, QQuickItem* area) {
    item->setSize(area->size());
    QObject::connect(area, &QQuickItem::widthChanged, item,
                     [item, area] { item->setWidth(area->width()); });
    QObject::connect(area, &QQuickItem::heightChanged, item,
                     [item, area] { item->setHeight(area->height()); });
}

} // namespace

RouterViewController::RouterViewController(QObject* parent) : QObject(parent) {}

RouterViewController::~RouterViewController() {
    if (router_ && router_->rootNavigatorKey().currentContext() == view_) {
        router_->setNavigatorView(nullptr);
    }
    // The pages go with the view, while the window and the engine they were made in still stand:
    // deleted later, they would be destroyed after both, which corrupts the heap.
    const auto pages = pageHosts_;
    for (auto it = pages.begin(); it != pages.end(); ++it)
        dropHost(it.value(), it.key(), HostDeletion::now);
    const auto modals = modalHosts_;
    for (auto it = modals.begin(); it != modals.end(); ++it)
        dropHost(it.value(), it.key(), HostDeletion::now);
    qDeleteAll(components_);
}

void RouterViewController::setRouter(AppRouter* router) {
    router_ = router;
}

SnackBarQueue* RouterViewController::snackBars() const {
    return router_ ? &router_->snackBars() : nullptr;
}

void RouterViewController::componentComplete() {
    if (!router_)
        router_ = routerOfEngine(qmlEngine(this));
    if (!router_) {
        debugConsole(
            QStringLiteral("[Router] RouterView has no router: call exposeRouterToQml first"));
        return;
    }
    if (!view_ || !stackView_ || !modalLayer_ || !pageHost_ || !modalHost_) {
        debugConsole(QStringLiteral("[Router] RouterView lacks its stack, layer or hosts"));
        return;
    }
    router_->setNavigatorView(view_);
    connect(router_, &AppRouter::stackChanged, this, &RouterViewController::sync);
    connect(router_, &QObject::destroyed, this, [this] {
        shownPages_.clear();
        pageHosts_.clear();
        modalHosts_.clear();
        savedFocus_.clear();
        emit routerChanged();
    });
    emit routerChanged();
    sync();
}

void RouterViewController::sync() {
    if (syncing_) {
        syncAgain_ = true;
        return;
    }
    syncing_ = true;
    do {
        syncAgain_ = false;
        if (!router_)
            break;
        const QList<AppRoute*> stack = router_->routes();
        QList<AppRoute*> pages;
        QList<AppRoute*> modals;
        for (AppRoute* route : stack)
            (route->isModal() ? modals : pages).append(route);
        AppRoute* newTop = router_->currentRoute();

        // The route that is about to be covered keeps hold of where the focus was.
        if (shownTop_ && shownTop_ != newTop && shownTop_->isActive() && view_ && view_->window()) {
            savedFocus_.insert(shownTop_, view_->window()->activeFocusItem());
        }
        syncPages(pages);
        syncModals(modals);
        if (newTop != shownTop_)
            focusRoute(newTop);
        shownTop_ = newTop;
    } while (syncAgain_);
    syncing_ = false;
}

void RouterViewController::syncPages(const QList<AppRoute*>& pages) {
    const QList<QPointer<AppRoute>> shown = shownPages_;
    qsizetype common = 0;
    while (common < shown.size() && common < pages.size() && shown[common] == pages[common]) {
        ++common;
    }
    if (common == shown.size() && common == pages.size())
        return;

    shownPages_.clear();
    for (AppRoute* route : pages)
        shownPages_.append(route);

    // The first pages a view shows appear at once.
    const bool first = shown.isEmpty();
    if (common == shown.size()) {
        for (qsizetype i = common; i < pages.size(); ++i) {
            const bool last = i == pages.size() - 1;
            emit pushRequested(pageHostFor(pages[i]), toWire(pages.last()->transition()),
                               first || !last);
        }
        return;
    }
    if (common == pages.size()) {
        // Popping back to a page: the transition of the page that leaves.
        AppRoute* leaving = shown.last();
        const QString transition =
            leaving ? toWire(leaving->transition()) : toWire(RouteTransition::none);
        emit popRequested(pageHostFor(pages[common - 1]), transition, !leaving);
        return;
    }

    // The stacks differ below the top: a reset, a replacement or a page taken out between
    // others. Pages that stay shown are put back at once; a new top page comes with its own
    // transition.
    bool reusesShown = false;
    for (qsizetype i = common; i < pages.size(); ++i) {
        if (shown.contains(pages[i]))
            reusesShown = true;
    }
    const QString topTransition = toWire(pages.last()->transition());
    if (reusesShown && common > 0) {
        emit popRequested(pageHostFor(pages[common - 1]), topTransition, true);
        for (qsizetype i = common; i < pages.size(); ++i) {
            emit pushRequested(pageHostFor(pages[i]), topTransition, true);
        }
        return;
    }
    QQuickItem* target = common == 0 ? nullptr : hostOf(shown[common]);
    const bool single = pages.size() - common == 1;
    emit replaceRequested(target, pageHostFor(pages[common]), topTransition, !single);
    for (qsizetype i = common + 1; i < pages.size(); ++i) {
        emit pushRequested(pageHostFor(pages[i]), topTransition, i != pages.size() - 1);
    }
}

void RouterViewController::syncModals(const QList<AppRoute*>& modals) {
    const auto hosts = modalHosts_;
    for (auto it = hosts.begin(); it != hosts.end(); ++it) {
        if (!modals.contains(it.key())) {
            modalHosts_.remove(it.key());
            dropHost(it.value(), it.key());
        }
    }
    qreal z = 0;
    for (AppRoute* route : modals) {
        QPointer<QQuickItem>& host = modalHosts_[route];
        if (!host) {
            host = createHost(modalHost_, route);
            if (host) {
                host->setParentItem(modalLayer_);
                fitTo(host, modalLayer_);
                createContent(route, host, false);
            }
        }
        if (host)
            host->setZ(++z);
    }
}

void RouterViewController::focusRoute(AppRoute* route) {
    if (!route)
        return;
    const QPointer<QQuickItem> saved = savedFocus_.take(route);
    if (saved && saved->window()) {
        saved->forceActiveFocus();
        return;
    }
    if (QQuickItem* host = hostOf(route))
        host->forceActiveFocus();
}

QQuickItem* RouterViewController::hostOf(AppRoute* route) const {
    if (!route)
        return nullptr;
    if (auto found = pageHosts_.constFind(route); found != pageHosts_.cend())
        return *found;
    if (auto found = modalHosts_.constFind(route); found != modalHosts_.cend())
        return *found;
    return nullptr;
}

QQuickItem* RouterViewController::pageHostFor(AppRoute* route) {
    if (QQuickItem* existing = pageHosts_.value(route))
        return existing;
    QQuickItem* host = createHost(pageHost_, route);
    if (!host)
        return nullptr;
    pageHosts_.insert(route, host);
    createContent(route, host, true);
    return host;
}

QQuickItem* RouterViewController::createHost(QQmlComponent* hostComponent, AppRoute* route) {
    QQmlContext* context = qmlContext(view_);
    QObject* made = hostComponent->createWithInitialProperties(
        {{QStringLiteral("route"), QVariant::fromValue<QObject*>(route)},
         {QStringLiteral("controller"), QVariant::fromValue<QObject*>(this)}},
        context);
    auto* host = qobject_cast<QQuickItem*>(made);
    if (!host) {
        debugConsole(QStringLiteral("[Router] cannot create a route host: ") +
                     hostComponent->errorString());
        delete made;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(host, QQmlEngine::CppOwnership);
    route->holdForView();
    return host;
}

QQmlComponent* RouterViewController::componentFor(const QUrl& url) {
    if (QQmlComponent* known = components_.value(url))
        return known;
    auto* component = new QQmlComponent(qmlEngine(view_), url, QQmlComponent::PreferSynchronous);
    components_.insert(url, component);
    return component;
}

QQuickItem* RouterViewController::createContent(AppRoute* route, QQuickItem* host, bool fill) {
    const RouteComponent& content = route->component();
    if (content.url.isEmpty() && !content.component)
        return nullptr;
    QQmlComponent* component =
        content.component ? content.component.data() : componentFor(content.url);
    const QString label = content.component ? QStringLiteral("component") : content.url.toString();
    if (!component->isReady()) {
        debugConsole(
            QStringLiteral("[Router] cannot load %1: %2").arg(label, component->errorString()));
        return nullptr;
    }
    QQmlContext* context = content.component && component->creationContext()
                               ? component->creationContext()
                               : qmlEngine(view_)->rootContext();
    QObject* object = component->beginCreate(context);
    if (!object) {
        debugConsole(
            QStringLiteral("[Router] cannot create %1: %2").arg(label, component->errorString()));
        return nullptr;
    }
    // A page takes the arguments it declares, and its route when it asks for it.
    QVariantMap properties;
    const QMetaObject* meta = object->metaObject();
    for (auto it = content.properties.cbegin(); it != content.properties.cend(); ++it) {
        if (meta->indexOfProperty(it.key().toUtf8().constData()) >= 0) {
            properties.insert(it.key(), it.value());
        } else {
            debugConsole(
                QStringLiteral("[Router] %1 takes no argument \"%2\"").arg(label, it.key()));
        }
    }
    if (meta->indexOfProperty("route") >= 0) {
        properties.insert(QStringLiteral("route"), QVariant::fromValue<QObject*>(route));
    }
    component->setInitialProperties(object, properties);
    component->completeCreate();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || component->isError()) {
        debugConsole(QStringLiteral("[Router] %1 is no usable item: %2")
                         .arg(label, component->errorString()));
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(host);
    item->setParentItem(host);
    if (fill)
        fitTo(item, host);
    item->setFocus(true);
    return item;
}

void RouterViewController::dropHost(QQuickItem* host, AppRoute* route, HostDeletion deletion) {
    savedFocus_.remove(route);
    if (host) {
        host->setVisible(false);
        host->setParentItem(nullptr);
        if (deletion == HostDeletion::now)
            delete host;
        else
            host->deleteLater();
    }
    if (router_ && route)
        route->releaseFromView();
}

void RouterViewController::hostRemoved(QQuickItem* host) {
    for (auto it = pageHosts_.begin(); it != pageHosts_.end(); ++it) {
        if (it.value() != host)
            continue;
        AppRoute* route = it.key();
        // Taken off and put back in one step: the page stays.
        if (shownPages_.contains(route))
            return;
        pageHosts_.erase(it);
        dropHost(host, route);
        return;
    }
}

bool RouterViewController::modalKeyPressed(QObject* object, int key, bool autoRepeat) {
    auto* route = qobject_cast<AppRoute*>(object);
    if (!router_ || !route || !TVRemoteKeys::isBackKey(key))
        return false;
    // A held back key closes one route, not every route under it in turn.
    if (!autoRepeat && route->backDismissible() && route->isCurrent())
        router_->pop();
    return true;
}

void RouterViewController::barrierTapped(QObject* object) {
    auto* route = qobject_cast<AppRoute*>(object);
    if (!router_ || !route || !route->barrierDismissible() || !route->isCurrent())
        return;
    router_->pop();
}

} // namespace kestro
