/*
 * Turns each full-screen request into one method call, without arguments, on the channel the
 * native video controller uses.
 */
#include "video/video/video_fullscreen.h"

#include <QDebug>

#include "toolkit/method_channel.h"
#include "video/video_controller/native_video_controller.h"

namespace kestro::velune {
namespace {

// The name is taken by value so that the coroutine owns it across the wait, where the catch may
// still need it.
QCoro::Task<> callPlugin(QString method) {
    try {
        const MethodChannel channel(QString::fromLatin1(NativeVideoController::kChannelName));
        co_await channel.invokeMethod(method);
    } catch (...) {
        qDebug().noquote() << "velune_video:" << method
                           << "failed:" << describeException(std::current_exception());
    }
}

} // namespace

QCoro::Task<> defaultEnterNativeFullscreen() {
    return callPlugin(QStringLiteral("Utils.EnterNativeFullscreen"));
}

QCoro::Task<> defaultExitNativeFullscreen() {
    return callPlugin(QStringLiteral("Utils.ExitNativeFullscreen"));
}

} // namespace kestro::velune
