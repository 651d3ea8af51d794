#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include "router/route_table.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class AppRouter;

// What a route shows.
enum class RouteContent {
    empty,       // nothing (the home route before its page is attached)
    page,        // its page component
    placeholder, // a centred text instead of a viewer whose object is missing
    notFound,    // the "Page not found: " page
};

// A page or overlay component with its initial properties: a type of the QML module "Kestro"
// (or a file), or a component made in QML.
struct RouteComponent {
    QUrl url;
    QPointer<QQmlComponent> component;
    QVariantMap properties;

    static RouteComponent ofType(const QString& qmlTypeName, QVariantMap properties = {});
};

// How an overlay route (a dialog or a sheet) sits over the routes below it.
struct ModalOptions {
    QString name; // the route's name, such as "iptv-opening"; empty for an unnamed route
    QColor barrierColor = QColor(0, 0, 0, 138);
    bool barrierDismissible = true; // a tap on the barrier closes the route
    bool backDismissible = true;    // a back key closes the route
};

// One entry of the navigator's stack: a page (from the route table, or pushed as a component)
// or an overlay route. It belongs to its navigator while it is on the stack.
class AppRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routes come from the Router")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString location READ location CONSTANT)
    Q_PROPERTY(QString pageKey READ pageKey CONSTANT)
    Q_PROPERTY(QVariantMap arguments READ arguments CONSTANT)
    Q_PROPERTY(QVariant extra READ extra CONSTANT)
    Q_PROPERTY(bool modal READ isModal CONSTANT)
    Q_PROPERTY(QString transition READ transitionName CONSTANT)
    Q_PROPERTY(QColor barrierColor READ barrierColor CONSTANT)
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible CONSTANT)
    Q_PROPERTY(bool backDismissible READ backDismissible CONSTANT)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(bool current READ isCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool covered READ isCovered NOTIFY coveredChanged)
public:
    ~AppRoute() override;

    // Empty for an unnamed route.
    const QString& name() const { return name_; }
    // The requested location; empty for a route pushed as a component.
    const QString& location() const { return location_; }
    const QString& pageKey() const { return pageKey_; }
    // What the page takes, by argument name.
    const QVariantMap& arguments() const { return arguments_; }
    const QVariant& extra() const { return extra_; }
    const QMap<QString, QString>& pathParameters() const { return pathParameters_; }
    const QMap<QString, QString>& queryParameters() const { return queryParameters_; }

    bool isModal() const { return modal_; }
    bool isPlaybackPage() const { return playbackPage_; }
    RouteTransition transition() const { return transition_; }
    QString transitionName() const { return toWire(transition_); }
    QColor barrierColor() const { return barrierColor_; }
    bool barrierDismissible() const { return barrierDismissible_; }
    bool backDismissible() const { return backDismissible_; }

    RouteContent content() const { return content_; }
    // The page type the route table names ("PlayerPage"); empty for other routes.
    const QString& pageType() const { return pageType_; }
    // The component the view creates, with its properties; no url and no component for an
    // empty route.
    const RouteComponent& component() const { return component_; }

    // The navigator while the route is on its stack; nullptr once it left.
    AppRouter* navigator() const { return navigator_; }
    bool isActive() const { return navigator_ != nullptr; }
    bool isCurrent() const { return current_; }
    // A page stands above this overlay route, so the overlay is out of sight.
    bool isCovered() const { return covered_; }

    // Completes with the pop result once the route has left the stack, however it left.
    SharedFuture<QVariant> completion() const { return completion_.future(); }

signals:
    void activeChanged();
    void currentChanged();
    void coveredChanged();
    // The route has left its navigator's stack.
    void removed(const QVariant& result);

private:
    friend class AppRouter;
    friend class RouterViewController;
    explicit AppRoute(QObject* parent);

    void setCurrent(bool current);
    void setCovered(bool covered);
    void finish(const QVariant& result);
    // The view keeps a route alive while it still shows it (a pop animation).
    void holdForView() { ++viewHolds_; }
    void releaseFromView();

    QString name_;
    QString location_;
    QString pageKey_;
    QVariantMap arguments_;
    QVariant extra_;
    QMap<QString, QString> pathParameters_;
    QMap<QString, QString> queryParameters_;
    bool modal_ = false;
    bool playbackPage_ = false;
    RouteTransition transition_ = RouteTransition::platformDefault;
    QColor barrierColor_;
    bool barrierDismissible_ = false;
    bool backDismissible_ = false;
    RouteContent content_ = RouteContent::empty;
    QString pageType_;
    RouteComponent component_;

    AppRouter* navigator_ = nullptr;
    bool current_ = false;
    bool covered_ = false;
    bool finished_ = false;
    int viewHolds_ = 0;
    SharedFuture<QVariant>::Promise completion_;
};

} // namespace kestro
