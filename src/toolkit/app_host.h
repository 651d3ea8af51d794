#pragma once

#include "toolkit/toolkit_export.h"

class QQuickWindow;

namespace kestro {

class PluginRegistry;

// What the host hands App's entry: its one window and the plug-in registry.
struct AppHost {
    QQuickWindow* window = nullptr;
    PluginRegistry* plugins = nullptr;
};

// The symbol App exports. It returns 0 when start-up has begun; a start-up that fails later
// ends the process with a non-zero exit code itself.
using AppEntryFunction = int (*)(AppHost* host);
inline constexpr const char* kAppEntrySymbol = "kestroAppMain";

} // namespace kestro
