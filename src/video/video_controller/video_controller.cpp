/*
 * Creates a player's video output in the background and copies its texture id and rectangle into
 * an object the view can hold from the start. The constructor attaches to a native player and
 * spawns start(), which waits for a frame, creates the output, completes the platform promise and
 * hands the output to adopt(). The list of mirror connections is shared with the native player's
 * release callback, so either side can cut them.
 */
#include "video/video_controller/video_controller.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include "core/logging/debug_console.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "video/video_controller/native_video_controller.h"

namespace kestro::velune {

namespace {

QQuickWindow* exposedWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->isExposed())
            return quick;
    }
    return nullptr;
}

// Takes the shared list by value, so it works even after the VideoController is gone;
// disconnecting a connection that is already cut does nothing.
QCoro::Task<> removeMirrors(std::shared_ptr<std::vector<QMetaObject::Connection>> mirrors) {
    for (const QMetaObject::Connection& connection : *mirrors)
        QObject::disconnect(connection);
    mirrors->clear();
    co_return;
}

} // namespace

VideoController::VideoController(Player& player, VideoControllerConfiguration configuration)
    : player_(&player) {
    // Attached before start() is spawned, because start() ends the wait that this begins.
    if (dynamic_cast<NativePlayer*>(&player.platform()))
        player.platform().attachVideoController();
    spawn(start(QPointer<VideoController>(this), &player, std::move(configuration), platform_),
          QStringLiteral("VideoController"));
}

VideoController::~VideoController() {
    for (const QMetaObject::Connection& connection : *mirrors_)
        disconnect(connection);
}

QCoro::Task<> VideoController::start(QPointer<VideoController> self, Player* player,
                                     VideoControllerConfiguration configuration,
                                     SharedFuture<PlatformVideoController*>::Promise platform) {
    auto* native = dynamic_cast<NativePlayer*>(&player->platform());
    try {
        // After the next frame the UI draws, or at once when no window draws.
        QCoro::Task<bool> drawn = afterNextFrame(exposedWindow());
        co_await std::move(drawn);
        QCoro::Task<std::shared_ptr<NativeVideoController>> creation =
            NativeVideoController::create(*player, std::move(configuration));
        std::shared_ptr<NativeVideoController> output = co_await std::move(creation);
        platform.complete(output.get());
        // Null when the controller was destroyed during the waits above; the platform promise is
        // completed regardless.
        if (self) {
            self->adopt(output);
            if (native) {
                auto mirrors = self->mirrors_;
                native->addReleaseCallback([mirrors]() { return removeMirrors(mirrors); });
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        platform.fail(error);
        debugConsole(QStringLiteral("VideoController: ") + describeException(error));
    }
    // Outside the try block so that a failed creation reaches it too; otherwise the native
    // player's operations would keep waiting.
    if (native)
        native->completeVideoControllerReady();
}

void VideoController::adopt(std::shared_ptr<PlatformVideoController> output) {
    notifier_ = output;
    emit notifierChanged();
    PlatformVideoController* source = output.get();
    // The output can already have an id and a rectangle whose signals fired before the connections
    // below exist, so the current values are copied first.
    setId(source->id());
    setRect(source->rect());
    mirrors_->push_back(connect(source, &PlatformVideoController::idChanged, this,
                                [this, source]() { setId(source->id()); }));
    mirrors_->push_back(connect(source, &PlatformVideoController::rectChanged, this,
                                [this, source]() { setRect(source->rect()); }));
}

void VideoController::setId(std::optional<qint64> id) {
    if (id == id_)
        return;
    id_ = id;
    emit idChanged();
}

void VideoController::setRect(std::optional<QRectF> rect) {
    if (rect == rect_)
        return;
    rect_ = rect;
    emit rectChanged();
}

QCoro::Task<> VideoController::setSize(std::optional<int> width, std::optional<int> height) {
    const SharedFuture<PlatformVideoController*> output = platform();
    // Throws the creation error when the output could not be created, so setSize fails with it.
    PlatformVideoController* target = co_await output;
    co_await target->setSize(width, height);
}

} // namespace kestro::velune
