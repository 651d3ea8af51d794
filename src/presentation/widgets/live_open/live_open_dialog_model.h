#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

#include "domain/epg/live_open_progress.h"
#include "router/app_route.h"

namespace kestro {

class AppRouter;

// The progress line under the title: "Downloaded 1.50 KB", "Downloaded 1.50 KB of 3.00 KB" (a
// total below the received count is ignored), or one space while nothing has arrived, so that
// the line keeps its height.
QString liveOpenProgressLine(const std::optional<LiveOpenProgress>& progress);

// Opens the card shown while an IPTV source opens, as the modal route "iptv-opening" over the
// current route (a black barrier at 54 %, no dismissal by a tap on it). The route's completion
// is done when it is removed, whoever removes it; `progress` must outlive the route.
AppRoute* openLiveOpenDialog(AppRouter& router, LiveOpenProgressNotifier& progress,
                             const QString& name);
// Closes the dialog's route when it is still on its navigator's stack, also when other routes
// stand above it (they stay). Does nothing for a route that is gone or already closed.
void closeLiveOpenDialog(AppRoute* route);

// The state of LiveOpenDialog.qml: the card fades in only 300 ms after the dialog opened, so a
// quick opening shows nothing, and Cancel comes once the 200 ms fade has ended. Timers run on
// ViewTimers and end with the dialog or its route.
class LiveOpenDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(QObject* progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(bool cardVisible READ cardVisible NOTIFY cardVisibleChanged)
    Q_PROPERTY(bool cancelShown READ cancelShown NOTIFY cancelShownChanged)
    Q_PROPERTY(int fadeDuration READ fadeDuration CONSTANT)
public:
    static constexpr std::chrono::milliseconds kShowDelay{300};
    static constexpr std::chrono::milliseconds kFadeIn{200};

    explicit LiveOpenDialogModel(QObject* parent = nullptr);
    ~LiveOpenDialogModel() override;

    AppRoute* route() const { return route_; }
    void setRoute(AppRoute* route);
    QObject* progress() const { return progress_; }
    void setProgress(QObject* progress);
    QString progressText() const;
    bool cardVisible() const { return cardVisible_; }
    bool cancelShown() const { return cancelShown_; }
    int fadeDuration() const { return static_cast<int>(kFadeIn.count()); }

    // Cancel, or a back key: closes the dialog's route.
    Q_INVOKABLE void cancel();

signals:
    void routeChanged();
    void progressChanged();
    void cardVisibleChanged();
    void cancelShownChanged();

private:
    void showCard();
    void fadeEnded();
    void stopTimers();

    QPointer<AppRoute> route_;
    QPointer<LiveOpenProgressNotifier> progress_;
    QMetaObject::Connection progressConnection_;
    QMetaObject::Connection routeConnection_;
    bool cardVisible_ = false;
    bool cancelShown_ = false;
    std::shared_ptr<void> showTimer_;
    std::shared_ptr<void> fadeTimer_;
};

} // namespace kestro
