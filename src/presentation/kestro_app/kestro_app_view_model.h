#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <chrono>
#include <functional>
#include <optional>

#include "core/lifecycle/app_lifecycle_state.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/timestamp.h"

namespace kestro {

class AppWindow;
class ProviderContainer;

// The root view's state: the theme, locale and router it shows, lifecycle handling, and the
// one-off work after the first frame.
class KestroAppViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    // How long after the first frame liked server items move to the servers' favourites.
    static constexpr std::chrono::seconds kFavoritesMigrationDelay{3};

    // `timers` run the delays of the first-frame work (QTimer ones when empty).
    KestroAppViewModel(ProviderContainer& container, QObject* parent = nullptr,
                       CancellableTimerStarter timers = {});

    QString title() const { return QStringLiteral("Kestro"); }

    void handleLifecycleState(AppLifecycleState state);
    // Runs the first-frame work: the what's-new check and the deferred migrations.
    void afterFirstFrame();
    QCoro::Task<> whatsNewCheck();
    QCoro::Task<> resumeHandling();
    // Waits kFavoritesMigrationDelay, then migrates while this view-model still stands.
    QCoro::Task<> migrateFavoritesLater();

    // The first time the view's dependencies are resolved, asks for the default orientations
    // of its size (which also settles the device type); later calls do nothing.
    void dependenciesResolved(QSizeF viewSize);
    bool orientationApplied() const { return orientationApplied_; }

    // Writes one debug-console line at the first frame after the root view is attached, then
    // calls `drawn` (start-up's work that waits for that frame).
    static void markFirstFrameOnceAttached(AppWindow& window, std::function<void()> drawn = {});

    std::optional<Timestamp> pausedAt() const { return pausedAt_; }

private:
    ProviderContainer& container_;
    CancellableTimerStarter timers_;
    std::optional<Timestamp> pausedAt_;
    bool orientationApplied_ = false;
};

} // namespace kestro
