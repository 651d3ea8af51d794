#pragma once

#include <QCoroTask>
#include <functional>

namespace kestro::velune {

using FullscreenCallback = std::function<QCoro::Task<>()>;

// Ask the native video plug-in to enter or leave the window's native full screen. A failure
// (no plug-in on the channel included) is printed to the debug console and otherwise ignored.
QCoro::Task<> defaultEnterNativeFullscreen();
QCoro::Task<> defaultExitNativeFullscreen();

} // namespace kestro::velune
