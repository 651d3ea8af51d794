#pragma once

#include "toolkit/state/provider_container.h"

namespace kestro {

class PreferencesStore;

// The preferences store; start-up provides the opened store.
extern const Provider<PreferencesStore> sharedPreferencesProvider;

} // namespace kestro
