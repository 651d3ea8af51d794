#include "data/database/database_providers.h"

#include "data/database/app_database.h"

namespace kestro {

const Provider<AppDatabase> databaseProvider{"databaseProvider",
                                             "AppDatabase must be overridden in main"};

} // namespace kestro
