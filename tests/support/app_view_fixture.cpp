/*
 * Runs the app's QML root in a 1024x768 test window, over a router and a provider container of its
 * own. The constructor builds router, window and engine hooks in that order, then loads the root.
 * Tests push QML text as pages through showPage, which returns once the transition has settled,
 * and then look up items or check the focus in the window's visual tree. Failed waits and lookups
 * are recorded as test failures, so callers still have to handle a null result.
 */
#include "support/app_view_fixture.h"

#include <functional>
#include <gtest/gtest.h>

#include "core/image_cache/kestro_image_provider.h"
#include "core/localization/locale_settings.h"
#include "router/router_qml.h"
#include "support/run_task.h"
#include "toolkit/state/engine_registry.h"

namespace kestro::test {

AppViewFixture::AppViewFixture() {
    router_ = std::make_unique<AppRouter>();
    // The scenes stand alone over an empty home route; a test of the home page shows it itself.
    router_->attachPageUrl(QStringLiteral("home"),
                           writeQml(QStringLiteral("EmptyHome.qml"), "import QtQuick\nItem {}\n"));
    router_->go(QStringLiteral("/"));
    view_ = std::make_unique<QmlWindowFixture>(QSize(1024, 768));
    // The engine hooks from here to the router go in before KestroApp loads, because its bindings
    // may use them as soon as it is created.
    setEngineRegistry(view_->engine(), container_.get());
    KestroImageProvider::install(view_->engine());
    LocaleSettings::instance().attachEngine(&view_->engine());
    exposeRouterToQml(view_->engine(), *router_);
    QQuickItem* root = view_->loadType(QStringLiteral("KestroApp"),
                                       {{QStringLiteral("app"), QVariant::fromValue<QObject*>(&app_)}});
    if (!root)
        return;
    // As AppWindow::setContent does: the root scope takes the focus and hands it on.
    root->forceActiveFocus();
    EXPECT_TRUE(view_->show()) << "the window was not shown";
}

AppViewFixture::~AppViewFixture() {
    // The engine holds a raw pointer to the container and a reference to the router, so the window
    // and its QML go first.
    view_.reset();
    router_.reset();
    container_.reset();
}

QUrl AppViewFixture::writeQml(const QString& name, const QByteArray& qml) {
    return QUrl::fromLocalFile(temp_.writeFile(name, qml));
}

QQuickItem* AppViewFixture::showPage(const QByteArray& qml, const QString& pageName) {
    // The counter gives each page its own URL, Page1.qml and then Page2.qml; the engine caches
    // components by URL and could otherwise show the earlier page's content again.
    const QUrl url = writeQml(QStringLiteral("Page%1.qml").arg(++pages_), qml);
    router_->pushPage(RouteComponent{url, {}, {}});
    QQuickItem* page = nullptr;
    const bool shown = processEventsUntil([&] {
        page = findVisualItem(view_->window().contentItem(), pageName);
        return page != nullptr;
    });
    if (!shown) {
        ADD_FAILURE() << "the page did not come";
        return nullptr;
    }
    // The navigator's StackView is busy while the push transition runs.
    QQuickItem* stack = page;
    // Ends at null when no ancestor is a StackView, and the wait below then passes at once.
    while (stack && !stack->inherits("QQuickStackView"))
        stack = stack->parentItem();
    // Software drawing on a loaded machine can stretch the transition's frames well past 5 s.
    EXPECT_TRUE(processEventsUntil([&] { return !stack || !stack->property("busy").toBool(); },
                                   std::chrono::seconds(20)))
        << "the push transition did not end";
    EXPECT_TRUE(view_->waitForFrame());
    return page;
}

QQuickItem* AppViewFixture::item(const QString& objectName) const {
    QQuickItem* found = findVisualItem(view_->window().contentItem(), objectName);
    if (!found)
        ADD_FAILURE() << "no item named " << objectName.toStdString();
    return found;
}

std::string AppViewFixture::focused() const {
    QQuickItem* item = view_->window().activeFocusItem();
    return item ? item->objectName().toStdString() : "<none>";
}

bool AppViewFixture::ringedAlone(const QString& objectName) const {
    // The borders are layers of the visual tree, not children of their controls' objects.
    const std::function<void(QQuickItem*, QList<QQuickItem*>&)> bordersIn = [&](QQuickItem* item,
                                                                               QList<QQuickItem*>& found) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == u"focusEffectBorder")
                found << child;
            bordersIn(child, found);
        }
    };
    const auto ringed = [&] {
        QQuickItem* focus = view_->window().activeFocusItem();
        if (!focus || focus->objectName() != objectName)
            return false;
        QList<QQuickItem*> borders;
        bordersIn(view_->window().contentItem(), borders);
        bool ownShown = false;
        // The focused item's own border must be fully opaque and the others fully transparent.
        // While an old ring fades, say at 0.3, this answers false and the poll goes on. A focused
        // item without a border leaves ownShown false.
        for (QQuickItem* border : borders) {
            if (border->parentItem() == focus)
                ownShown = border->opacity() == 1;
            else if (border->opacity() > 0)
                return false;
        }
        return ownShown;
    };
    if (processEventsUntil(ringed))
        return true;
    ADD_FAILURE() << "no ring on " << objectName.toStdString() << " alone; the focus is on " << focused();
    return false;
}

} // namespace kestro::test
