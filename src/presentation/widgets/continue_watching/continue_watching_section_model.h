#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <vector>

#include "domain/history/history_service.h"
#include "router/app_route.h"
#include "router/router_view_model.h"

namespace kestro {

// The state and keys of ContinueWatchingSection.qml: the continue-watching list, the page on
// screen, the backdrop it publishes for the home screen, and whether the home route is covered
// (then nothing is published). Set `route` to the route the section lies on.
class ContinueWatchingSectionModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)

public:
    // A select held at least this long opens the entry's actions instead of resuming it.
    static constexpr std::chrono::milliseconds kLongSelect{600};

    explicit ContinueWatchingSectionModel(QObject* parent = nullptr);

    // Follows the continue-watching row of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}

    QVariantList entries() const;
    int count() const { return int(items_.size()); }
    int currentPage() const { return currentPage_; }
    // The strip's page-change callback.
    void setCurrentPage(int page);
    AppRoute* route() const { return routeAware_.route(); }
    void setRoute(AppRoute* route) { routeAware_.setRoute(route); }
    bool covered() const { return covered_; }

    // The strip's key handler; true when the key is taken. Left and right ask for a page
    // through pageRequested, select resumes (short) or opens the actions (long), down moves
    // to the home screen's first source card when one is published.
    Q_INVOKABLE bool handleKey(int key, bool pressed, bool autoRepeat);
    // A tap on a page, or a short select.
    Q_INVOKABLE void resume(int index);
    // A long press on a page, or a long select: the watch-next sheet with play, mark watched
    // and remove from the row.
    Q_INVOKABLE void showItemActions(int index);

signals:
    void entriesChanged();
    void currentPageChanged();
    void routeChanged();
    void coveredChanged();
    // The strip animates to this page (300 ms, ease in-out cubic) ...
    void pageRequested(int page);
    // ... or jumps to the first one without an animation.
    void firstPageRequested();

private:
    void pushedNext();
    void poppedNext();
    void resumeItem(const HistoryItem& item);
    QCoro::Task<> runItemActions(HistoryItem item);
    QCoro::Task<> markWatched(HistoryItem item);
    void listChanged();
    void publishCurrentBackdrop();
    bool handleSelectKey(bool pressed, bool autoRepeat);

    std::vector<HistoryItem> items_;
    int currentPage_ = 0;
    bool covered_ = false;
    std::optional<std::chrono::microseconds> selectDownAt_;
    QmlRouteAware routeAware_;
};

} // namespace kestro
