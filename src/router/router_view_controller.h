#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QUrl>

#include "router/snack_bar_queue.h"

namespace kestro {

class AppRoute;
class AppRouter;

// Keeps RouterView.qml in step with the navigator: page routes live in its StackView, overlay
// routes in the layer above it. It decides what to push, pop and replace, with which
// transition; the QML side only carries the StackView calls out. It also hands the keyboard
// focus back: a route that gets covered remembers the item that had the focus, and gets it
// back when it is current again (Qt would otherwise leave no item focused).
class RouterViewController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* view MEMBER view_)
    Q_PROPERTY(QQuickItem* stackView MEMBER stackView_)
    Q_PROPERTY(QQuickItem* modalLayer MEMBER modalLayer_)
    Q_PROPERTY(QQmlComponent* pageHost MEMBER pageHost_)
    Q_PROPERTY(QQmlComponent* modalHost MEMBER modalHost_)
    Q_PROPERTY(kestro::SnackBarQueue* snackBars READ snackBars NOTIFY routerChanged)
public:
    explicit RouterViewController(QObject* parent = nullptr);
    ~RouterViewController() override;

    void classBegin() override {}
    void componentComplete() override;

    // Shows a router other than the engine's (tests); call before the component completes.
    void setRouter(AppRouter* router);
    // The router's snack bars, which the view shows above the pages; nullptr without a router.
    SnackBarQueue* snackBars() const;

    // Called by a page host once the StackView let go of it.
    Q_INVOKABLE void hostRemoved(QQuickItem* host);
    // A tap on an overlay route's barrier.
    Q_INVOKABLE void barrierTapped(QObject* route);
    // A key that the overlay route's content left: answers whether the route took it. A back
    // key closes the route unless it is not back-dismissible.
    Q_INVOKABLE bool modalKeyPressed(QObject* route, int key, bool autoRepeat);

signals:
    void routerChanged();
    // `target` nullptr replaces the whole stack. `transition` is "default", "none" or "fade".
    void pushRequested(QQuickItem* item, const QString& transition, bool immediate);
    void popRequested(QQuickItem* target, const QString& transition, bool immediate);
    void replaceRequested(QQuickItem* target, QQuickItem* item, const QString& transition,
                          bool immediate);

private:
    void sync();
    void syncPages(const QList<AppRoute*>& pages);
    void syncModals(const QList<AppRoute*>& modals);
    void focusRoute(AppRoute* route);
    QQuickItem* pageHostFor(AppRoute* route);
    QQuickItem* createHost(QQmlComponent* hostComponent, AppRoute* route);
    QQuickItem* createContent(AppRoute* route, QQuickItem* host, bool fill);
    QQmlComponent* componentFor(const QUrl& url);
    // A host dropped while the view stands may still be inside one of its own signals, so it goes
    // later; the view's teardown deletes its hosts at once.
    enum class HostDeletion { later, now };
    void dropHost(QQuickItem* host, AppRoute* route, HostDeletion deletion = HostDeletion::later);
    QQuickItem* hostOf(AppRoute* route) const;

    QPointer<AppRouter> router_;
    QPointer<QQuickItem> view_;
    QPointer<QQuickItem> stackView_;
    QPointer<QQuickItem> modalLayer_;
    QPointer<QQmlComponent> pageHost_;
    QPointer<QQmlComponent> modalHost_;

    QList<QPointer<AppRoute>> shownPages_;
    QHash<AppRoute*, QPointer<QQuickItem>> pageHosts_;
    QHash<AppRoute*, QPointer<QQuickItem>> modalHosts_;
    QHash<AppRoute*, QPointer<QQuickItem>> savedFocus_;
    QHash<QUrl, QQmlComponent*> components_;
    QPointer<AppRoute> shownTop_;
    bool syncing_ = false;
    bool syncAgain_ = false;
};

} // namespace kestro
