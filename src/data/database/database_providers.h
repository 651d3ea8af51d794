#pragma once

#include "toolkit/state/provider_container.h"

namespace kestro {

class AppDatabase;

// The main database; start-up provides the one it created for the process.
extern const Provider<AppDatabase> databaseProvider;

} // namespace kestro
