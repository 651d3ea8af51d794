#pragma once

// For test executables that link the native video plug-in (kestro_velune_video).
#include <QQuickItem>
#include <QString>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_view.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/video_plugin_registration.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/texture_item.h"

namespace kestro::test {

// The registry's real player session in the app's window: libmpv without sound behind the
// player page, for pages that hand their items to it. Built after the window's fixture and gone
// before it: the destructor closes a player page still shown and waits for the engine's core to
// be destroyed, so the next test starts on a fresh one.
//
//     AppViewFixture app;
//     AppPlayerSession player{app};
//     ... the page under test opens "/player" ...
//     PlayerPageController* page = player.waitUntilPlaying();
class AppPlayerSession {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
public:
    explicit AppPlayerSession(AppViewFixture& app) : app_(app) {
        static const bool prepared = [] {
            velune::Velune::ensureInitialized();
            TextureItem::registerQmlType();
            registerVideoPluginOnce();
            return true;
        }();
        (void)prepared;
        auto session = std::make_shared<PlayerNotifier>(PlayerSessionSetup{});
        runTask(native(*session).initialized().wait());
        runTask(native(*session).setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        app_.container().provide(playerProvider, session);
        notifier_ = session.get();
    }
    ~AppPlayerSession() {
        if (view())
            app_.router().popRouteAndAbove(app_.router().currentRoute());
        processEventsUntil([&] { return view() == nullptr; }, std::chrono::seconds(5));
        const SharedFuture<void> gone = native(*notifier_).coreDestroyed();
        notifier_->dispose();
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + std::chrono::seconds(10));
    }
    AppPlayerSession(const AppPlayerSession&) = delete;
    AppPlayerSession& operator=(const AppPlayerSession&) = delete;

    PlayerNotifier& notifier() { return *notifier_; }

    // The shown player page's view, or nullptr.
    PlayerPageView* view() {
        QQuickItem* page = findVisualItem(app_.window().contentItem(), QStringLiteral("playerPage"));
        return page ? page->findChild<PlayerPageView*>() : nullptr;
    }

    // Waits until a player page stands, has opened its item and played past half a second;
    // answers its controller, or nullptr with a test failure saying how far it got.
    PlayerPageController* waitUntilPlaying() {
        using namespace std::chrono_literals;
        if (!processEventsUntil([&] { return view() != nullptr; }, 20s)) {
            ADD_FAILURE() << "no player page; the route is "
                          << app_.router().currentRoute()->name().toStdString() << ", "
                          << app_.router().snackBars().current().text.toStdString();
            return nullptr;
        }
        PlayerPageController* controller = view()->controller();
        if (!processEventsUntil([&] { return controller->openPhase() == PlayerOpenPhase::started; },
                                20s)) {
            ADD_FAILURE() << "the open never started: " << int(controller->openPhase());
            return nullptr;
        }
        if (!processEventsUntil([&] { return notifier_->state().position > 500ms; }, 20s)) {
            ADD_FAILURE() << "no progress";
            return nullptr;
        }
        return controller;
    }

    // Closes the player page as its own close control does, and waits until it is gone.
    bool close(PlayerPageController* controller) {
        QMetaObject::invokeMethod(controller, "closePlayer");
        return processEventsUntil([&] { return view() == nullptr; }, std::chrono::seconds(20));
    }

private:
    static velune::NativePlayer& native(PlayerNotifier& notifier) {
        return static_cast<velune::NativePlayer&>(notifier.player().platform());
    }

    AppViewFixture& app_;
    PlayerNotifier* notifier_ = nullptr;
};

} // namespace kestro::test
