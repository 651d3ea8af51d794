#pragma once

#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "tamb_status/tamb_records.h"

namespace kestro {

// What page views need of a route: its name (empty when it has none) and its page name (the
// router's analytics name, "unknown" for an unnamed route).
struct TambRoute {
    QString name;
    QString pageName;
};

// Turns route changes into page views: each names its page, the route's name as title unless
// it begins with "/", and the milliseconds since the previous page change. Routes of ignored
// names ("iptv-opening") make none and leave the time of the last change as it was.
class TambNavigatorObserver {
public:
    using PageViewCallback = std::function<void(const PageViewData& view)>;

    explicit TambNavigatorObserver(PageViewCallback onPageView,
                                   QSet<QString> ignoredNames = {QStringLiteral("iptv-opening")});

    void didPush(const TambRoute& route, const std::optional<TambRoute>& previousRoute);
    void didPop(const TambRoute& route, const std::optional<TambRoute>& previousRoute);
    void didReplace(const TambRoute& newRoute, const std::optional<TambRoute>& oldRoute);

private:
    void pageChanged(const TambRoute& route);

    PageViewCallback onPageView_;
    QSet<QString> ignored_;
    std::optional<std::chrono::microseconds> lastChange_;
};

} // namespace kestro
