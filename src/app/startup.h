#pragma once

#include "core/startup/startup_sequence.h"

namespace kestro {

struct AppHost;
class AppWindow;
class PreferencesStore;

// App's entry: begins start-up in the host's window and returns at once. Start-up then runs
// its steps in order on the UI loop; a step that fails ends the process with exit code 1.
int startApp(AppHost& host);

// The locale of the preference "app_locale": "system" or nothing follows the device, a
// supported tag selects its locale, anything else starts in English.
void applyStoredLocale(const PreferencesStore& store);

// Takes the running app's registry from its window's views and disposes it, so that its
// services (the database's connection thread, the player) end while Qt still stands; the
// application object's post routine calls it.
void releaseAppRegistry();

// The start-up steps, in their order, for the app's window.
StartupSequence buildStartupSequence(AppWindow& window);

} // namespace kestro
