/*
 * Opens and closes the waiting card of a live source and drives what it shows. The model chains
 * two one-shot timers, the show delay and then the fade, and owns each through a handle whose
 * release cancels it. Cancelling only removes the route; the route's removed signal then stops the
 * timers.
 */
#include "presentation/widgets/live_open/live_open_dialog_model.h"

#include "core/formatting/formatters.h"
#include "core/localization/texts.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "router/app_router.h"

namespace kestro {

QString liveOpenProgressLine(const std::optional<LiveOpenProgress>& progress) {
    // A count of zero or below reads as nothing received, the same as no progress at all.
    if (!progress || progress->received <= 0)
        return QStringLiteral(" ");
    const QString received = Formatters::formatBytes(progress->received);
    // With 3000 received and a stated total of 2000, the total is dropped and only the received
    // count is shown.
    if (progress->total && *progress->total >= progress->received)
        return trId("m3u8.downloadedOf", {received, Formatters::formatBytes(*progress->total)});
    return trId("m3u8.downloaded", {received});
}

AppRoute* openLiveOpenDialog(AppRouter& router, LiveOpenProgressNotifier& progress,
                             const QString& name) {
    ModalOptions options;
    options.name = QStringLiteral("iptv-opening");
    options.barrierColor = QColor(0, 0, 0, 138);
    options.barrierDismissible = false;
    return router.openModal(
        RouteComponent::ofType(QStringLiteral("LiveOpenDialog"),
                               {{QStringLiteral("name"), name},
                                {QStringLiteral("progress"),
                                 QVariant::fromValue<QObject*>(&progress)}}),
        options);
}

void closeLiveOpenDialog(AppRoute* route) {
    if (!route || !route->isActive())
        return;
    // removeRoute pops the route when it is the current one.
    route->navigator()->removeRoute(route);
}

LiveOpenDialogModel::LiveOpenDialogModel(QObject* parent) : QObject(parent) {
    // The callback captures this, so the handle must not outlive the model; the destructor drops
    // it.
    showTimer_ = ViewTimers::start(kShowDelay, [this] { showCard(); });
}

LiveOpenDialogModel::~LiveOpenDialogModel() {
    stopTimers();
}

void LiveOpenDialogModel::setRoute(AppRoute* route) {
    if (route == route_)
        return;
    // Without this, removal of the former route would still stop the timers of a dialog that has
    // moved to another.
    disconnect(routeConnection_);
    route_ = route;
    // A dialog whose route has gone changes no more, even before the view drops it.
    if (route_)
        routeConnection_ = connect(route_, &AppRoute::removed, this, [this] { stopTimers(); });
    emit routeChanged();
}

void LiveOpenDialogModel::setProgress(QObject* progress) {
    // An object of another type casts to null and so clears the progress, as null itself does.
    auto* notifier = dynamic_cast<LiveOpenProgressNotifier*>(progress);
    if (notifier == progress_)
        return;
    disconnect(progressConnection_);
    progress_ = notifier;
    if (progress_) {
        progressConnection_ = connect(progress_, &NotifierBase::changed, this,
                                      &LiveOpenDialogModel::progressChanged);
    }
    // The text shares this signal, so it is read again at once and not only at the new notifier's
    // next change.
    emit progressChanged();
}

QString LiveOpenDialogModel::progressText() const {
    return liveOpenProgressLine(progress_ ? progress_->state() : std::nullopt);
}

void LiveOpenDialogModel::cancel() {
    // The route is held by a QPointer, so one already deleted arrives as null and nothing happens.
    closeLiveOpenDialog(route_);
}

void LiveOpenDialogModel::showCard() {
    showTimer_.reset();
    cardVisible_ = true;
    emit cardVisibleChanged();
    // The card's fade runs as long; Cancel comes once it is opaque.
    fadeTimer_ = ViewTimers::start(kFadeIn, [this] { fadeEnded(); });
}

void LiveOpenDialogModel::fadeEnded() {
    fadeTimer_.reset();
    if (!cardVisible_ || cancelShown_)
        return;
    cancelShown_ = true;
    emit cancelShownChanged();
}

void LiveOpenDialogModel::stopTimers() {
    showTimer_.reset();
    fadeTimer_.reset();
}

} // namespace kestro
