#pragma once

#include <QString>
#include <Qt>
#include <optional>

namespace kestro {

enum class AppLifecycleState { resumed, inactive, paused, hidden, detached };
QString toWire(AppLifecycleState state);

// The lifecycle state Qt reports as one of ours; none for a state we do not know.
std::optional<AppLifecycleState> lifecycleStateFromQt(Qt::ApplicationState state);

// The application's state now; none when the process has no GUI application.
std::optional<AppLifecycleState> currentAppLifecycleState();

} // namespace kestro
