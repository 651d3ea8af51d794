/*
 * Defines the preferences provider from a name and a message alone; no store is opened here.
 */
#include "core/preferences/preferences_providers.h"

#include "core/preferences/preferences_store.h"

namespace kestro {

const Provider<PreferencesStore> sharedPreferencesProvider{
    "sharedPreferencesProvider",
    "sharedPreferencesProvider must be overridden in main with the opened preferences store"};

} // namespace kestro
